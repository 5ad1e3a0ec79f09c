-- The books' indexes: the posted flag leaves the period index (posting flags a
-- whole month; on PostgreSQL the pages are then left half empty so that the
-- flagged rows are updated in place), and an account's lines are summed from
-- the index alone. Pages written before keep their old filling.
drop index if exists zz_pzmaster_period;
create index zz_pzmaster_period on zz_pzmaster(xmonth, checkflag);
--@postgres alter table zz_pzmaster set (fillfactor=45);
--@sqlite create index zz_pzmaster_lines on zz_pzmaster(pid, xyear, xmonth, regflag);
drop index if exists zz_pzdetail_kmcode;
create index zz_pzdetail_kmcode on zz_pzdetail(kmcode, pid, jje, dje);
