-- The books' order of vouchers led by the period as one key, so that the
-- lookups of a year's period keep to the number index.
drop index if exists zz_pzmaster_book;
--@sqlite create index zz_pzmaster_book on zz_pzmaster((xyear*100+xmonth), substr(djdate,9,2), pztp, (case when trim(pzno)<>'' and length(trim(pzno))<=18 and trim(pzno) not glob '*[^0-9]*' then cast(trim(pzno) as integer) else 0 end), pzno, pid);
--@postgres create index zz_pzmaster_book on zz_pzmaster((xyear*100+xmonth), substr(djdate,9,2), (pztp collate "C"), (case when trim(pzno)<>'' and length(trim(pzno))<=18 and translate(trim(pzno),'0123456789','')='' then cast(trim(pzno) as bigint) else 0 end), (pzno collate "C"), pid);
-- The server plans by the statistics of the index's period key, which it
-- gathers only when the table is analysed.
--@postgres analyze zz_pzmaster;
