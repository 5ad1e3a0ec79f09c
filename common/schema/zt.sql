-- One account set's database. One script for both engines.
create table params (
  pid integer not null primary key,
  pvalue varchar(500) not null default ''
);
create table zz_kmtype (
  tpcode varchar(10) not null primary key,
  tpname varchar(50) not null default ''
);
create table zz_kmzd (
  kmcode varchar(40) not null primary key,
  kmname varchar(100) not null default '',
  hlpcode varchar(40) not null default '',
  kmtype varchar(10) not null default '',
  fx varchar(1) not null default 'J',
  zbtype varchar(1) not null default '0',
  iscash smallint not null default 0,
  isbank smallint not null default 0,
  isqty smallint not null default 0,
  isfc smallint not null default 0,
  sfth smallint not null default 0,
  qtydw varchar(20) not null default '',
  fcdw varchar(20) not null default '',
  hscode varchar(200) not null default '',
  _havechild smallint not null default 0
);
create index zz_kmzd_hlpcode on zz_kmzd(hlpcode);
create table zz_hstype (
  tpcode varchar(20) not null primary key,
  tpname varchar(50) not null default '',
  mm varchar(200) not null default ''
);
create table zz_hszd (
  tpcode varchar(20) not null,
  xh integer not null,
  xname varchar(50) not null default '',
  primary key (tpcode, xh)
);
create table zz_hsxm (
  tpcode varchar(20) not null,
  hscode varchar(40) not null,
  hsname varchar(100) not null default '',
  f1 varchar(200), f2 varchar(200), f3 varchar(200), f4 varchar(200), f5 varchar(200),
  f6 varchar(200), f7 varchar(200), f8 varchar(200), f9 varchar(200), f10 varchar(200),
  f11 varchar(200), f12 varchar(200), f13 varchar(200), f14 varchar(200), f15 varchar(200),
  f16 varchar(200), f17 varchar(200), f18 varchar(200), f19 varchar(200), f20 varchar(200),
  mm varchar(200) not null default '',
  primary key (tpcode, hscode)
);
create table zz_bb (
  bbcode varchar(20) not null primary key,
  bbname varchar(50) not null default '',
  hl double precision not null default 1,
  zsfs integer not null default 0,
  hlfs integer not null default 0
);
-- A currency's rate at the end of each period, read by the period-end exchange
-- adjustment; a period without a row has no rate.
create table zz_bbhl (
  bbcode varchar(20) not null,
  xyear integer not null,
  xmonth integer not null,
  hl double precision not null,
  primary key (bbcode, xyear, xmonth)
);
create table zz_jstype (
  tpcode varchar(20) not null primary key,
  tpname varchar(50) not null default ''
);
create table zz_brief (
  xh integer not null primary key,
  brief varchar(200) not null default ''
);
create table zz_pztype (
  tpcode varchar(10) not null primary key,
  tpname varchar(20) not null default ''
);
create unique index zz_pztype_name on zz_pztype(tpname);
create table zz_pzno (
  pztp varchar(10) not null,
  xmonth integer not null,
  pzno integer not null default 0,
  primary key (pztp, xmonth)
);
create table zz_kjq (
  kjq integer not null primary key,
  sdt varchar(19),
  edt varchar(19),
  ended smallint not null default 0
);
create table zz_pzmaster (
  pid bigint not null primary key,
  xyear integer not null,
  xmonth integer not null,
  pztp varchar(10) not null,
  pzno varchar(20) not null,
  djdate varchar(10) not null,
  fj varchar(10) not null default '',
  jhjje double precision not null default 0,
  dhjje double precision not null default 0,
  djpsn varchar(50) not null default '',
  checkpsn varchar(50) not null default '',
  regpsn varchar(50) not null default '',
  checkflag smallint not null default 0,
  regflag smallint not null default 0,
  -- The transfer definition that generated the voucher; 0 for one entered by hand.
  jzpid integer not null default 0
);
create unique index zz_pzmaster_number on zz_pzmaster(xyear, xmonth, pztp, pzno);
-- The period index leaves the posted flag out: posting flags a whole month in
-- one transaction, and a flag in an index makes every voucher it flags a new
-- entry there. On PostgreSQL, where the flag is then in no index, the pages are
-- also left half empty, so that each flagged row's new version fits beside the
-- old one and no index of the table takes a new entry for it (a heap-only update).
create index zz_pzmaster_period on zz_pzmaster(xmonth, checkflag);
--@postgres alter table zz_pzmaster set (fillfactor=45);
-- A line's voucher period and posted flag without reading the voucher row: the
-- books join every line of an account to its voucher. SQLite only: PostgreSQL
-- joins them by hashing, and there every index of the table takes a new entry
-- for each voucher that posting flags.
--@sqlite create index zz_pzmaster_lines on zz_pzmaster(pid, xyear, xmonth, regflag);
-- The books' order of vouchers (period as year*100+period, day, type, number
-- as a number, number as text, id), as the detail ledger's statement spells
-- each key: a busy account's first block is read in this order rather than
-- sorted. The keys must stay the dialects' own expressions (digitsNumberExpr,
-- codeOrderExpr). The period leads as one key so that the lookups of a
-- year's period keep to zz_pzmaster_number.
--@sqlite create index zz_pzmaster_book on zz_pzmaster((xyear*100+xmonth), substr(djdate,9,2), pztp, (case when trim(pzno)<>'' and length(trim(pzno))<=18 and trim(pzno) not glob '*[^0-9]*' then cast(trim(pzno) as integer) else 0 end), pzno, pid);
--@postgres create index zz_pzmaster_book on zz_pzmaster((xyear*100+xmonth), substr(djdate,9,2), (pztp collate "C"), (case when trim(pzno)<>'' and length(trim(pzno))<=18 and translate(trim(pzno),'0123456789','')='' then cast(trim(pzno) as bigint) else 0 end), (pzno collate "C"), pid);
create table zz_pzdetail (
  pid bigint not null,
  xh integer not null,
  brief varchar(200) not null default '',
  kmcode varchar(40) not null,
  hscode varchar(400) not null default '',
  jstp varchar(20) not null default '',
  jsno varchar(50) not null default '',
  jje double precision not null default 0,
  dje double precision not null default 0,
  sl double precision not null default 0,
  price double precision not null default 0,
  wje double precision not null default 0,
  hl double precision not null default 0,
  -- The cash-flow item of a line on a cash or bank account; empty for none.
  xjxm varchar(20) not null default '',
  primary key (pid, xh)
);
-- The amounts ride along so that an account's lines are summed from the index alone.
create index zz_pzdetail_kmcode on zz_pzdetail(kmcode, pid, jje, dje);
-- The cash-flow statement sums the classed cash lines from this index alone;
-- the other lines, most of them, are not in it.
create index zz_pzdetail_xjxm on zz_pzdetail(xjxm, pid, kmcode, jje, dje) where xjxm<>'';
create table zz_kmye (
  xyear integer not null,
  xmonth integer not null,
  kmcode varchar(40) not null,
  jje double precision,
  jsl double precision,
  jwje double precision,
  dje double precision,
  dsl double precision,
  dwje double precision,
  primary key (xyear, xmonth, kmcode)
);
create index zz_kmye_kmcode on zz_kmye(kmcode, xyear, xmonth);
create table zz_hsye (
  xyear integer not null,
  xmonth integer not null,
  kmcode varchar(40) not null,
  hscode varchar(400) not null,
  jje double precision,
  jsl double precision,
  jwje double precision,
  dje double precision,
  dsl double precision,
  dwje double precision,
  primary key (xyear, xmonth, kmcode, hscode)
);
create index zz_hsye_kmcode on zz_hsye(kmcode, hscode, xyear, xmonth);
create table zz_jzmaster (
  pid integer not null primary key,
  brief varchar(200) not null default '',
  pztp varchar(10) not null default '',
  -- 1: closes the profit-and-loss accounts into 本年利润; the income statement
  -- leaves its vouchers out.
  jzsy smallint not null default 0
);
create table zz_jzdetail (
  pid integer not null,
  xh integer not null,
  brief varchar(200) not null default '',
  kmcode varchar(40) not null default '',
  hscode varchar(400) not null default '',
  dfx varchar(1) not null default 'J',
  skmcode varchar(40) not null default '',
  shscode varchar(400) not null default '',
  sfx varchar(1) not null default 'J',
  stype varchar(1) not null default '0',
  svalue double precision not null default 0,
  primary key (pid, xh)
);
-- The version of this schema the database has (one row): opening an older
-- database brings it up to date through the upgrade steps; see schemaversion.h.
create table velmar_schema (
  version integer not null
);
-- The cashier's bank statements: each line as the bank sends it, on the
-- bank's sides (jje paid out of the account, dje received); fileid names the
-- import it came with (0: typed by hand).
create table cn_stmt (
  id bigint not null primary key,
  kmcode varchar(40) not null,
  stdate varchar(10) not null,
  jstp varchar(50) not null default '',
  jsno varchar(50) not null default '',
  jje double precision not null default 0,
  dje double precision not null default 0,
  brief varchar(200) not null default '',
  fileid bigint not null default 0
);
create index cn_stmt_account on cn_stmt(kmcode, stdate);
-- Each statement file imported, known again by the digest of its bytes.
create table cn_stmtfile (
  fileid bigint not null primary key,
  kmcode varchar(40) not null,
  filename varchar(200) not null default '',
  digest varchar(64) not null,
  imported varchar(19) not null default '',
  nrows integer not null default 0,
  psn varchar(50) not null default ''
);
create unique index cn_stmtfile_digest on cn_stmtfile(kmcode, digest);
-- Per bank account: the statement's balance at the start of the year and
-- the column mapping its statement files were last imported with.
create table cn_bankacct (
  kmcode varchar(40) not null primary key,
  stmtopen double precision not null default 0,
  colmap varchar(200) not null default ''
);
-- Reconciliation: a match ties statement lines to voucher lines of one bank
-- account; one line belongs to one match at most.
create table cn_match (
  matchno bigint not null primary key,
  kmcode varchar(40) not null,
  manual smallint not null default 0,
  psn varchar(50) not null default '',
  mdate varchar(19) not null default ''
);
create table cn_matchstmt (
  id bigint not null primary key,
  matchno bigint not null
);
create index cn_matchstmt_no on cn_matchstmt(matchno);
create table cn_matchline (
  pid bigint not null,
  xh integer not null,
  matchno bigint not null,
  primary key (pid, xh)
);
create index cn_matchline_no on cn_matchline(matchno);
-- Voucher lines of bank accounts from earlier years not yet at the bank when
-- the year was carried forward: reconciliation takes them as the book's
-- lines (keyed -id in cn_matchline) until they are matched.
create table cn_carried (
  id bigint not null primary key,
  kmcode varchar(40) not null,
  djdate varchar(10) not null,
  voucher varchar(40) not null default '',
  brief varchar(200) not null default '',
  jsno varchar(50) not null default '',
  jje double precision not null default 0,
  dje double precision not null default 0
);
-- Cash-flow items: the lines of the set's 现金流量表 that cash and bank lines
-- are classed under. fx: J an inflow (the cash line is a debit), D an outflow.
-- lb: 1 经营, 2 投资, 3 筹资, 4 汇率变动. hc: the 行次 of the official form.
create table zz_xjxm (
  xmcode varchar(20) not null primary key,
  xmname varchar(100) not null default '',
  fx varchar(1) not null default 'J',
  lb varchar(1) not null default '1',
  hc integer not null default 0
);
-- What item a cash line is proposed from the voucher's other lines: the first
-- rule, longest account prefix first, whose prefix the counter-account starts
-- with and whose side (J money in, D money out, empty either) the cash line's is.
create table zz_xjgz (
  xh integer not null primary key,
  kmcode varchar(40) not null default '',
  fx varchar(1) not null default '',
  xmcode varchar(20) not null default ''
);
-- Fixed assets. 资产类别: the defaults of a new card (life in months, residual
-- rate in percent, method 1-4) and the accounts its cards book to.
create table fa_lb (
  lbcode varchar(20) not null primary key,
  lbname varchar(100) not null default '',
  life integer not null default 0,
  rate double precision not null default 0,
  method integer not null default 1,
  kmcode varchar(40) not null default '',
  zjkmcode varchar(40) not null default ''
);
-- 使用部门: the department item ("type:item") and the account its depreciation is charged to.
create table fa_bm (
  bmcode varchar(20) not null primary key,
  bmname varchar(100) not null default '',
  hscode varchar(400) not null default '',
  kmcode varchar(40) not null default ''
);
-- 增减方式: kind 1 an addition, 2 a reduction; kmcode the counter-account of its vouchers.
create table fa_fs (
  fscode varchar(20) not null primary key,
  fsname varchar(100) not null default '',
  kind smallint not null default 1,
  kmcode varchar(40) not null default ''
);
-- 使用状况: zjflag 1 when an asset in that state depreciates.
create table fa_zk (
  zkcode varchar(20) not null primary key,
  zkname varchar(100) not null default '',
  zjflag smallint not null default 1
);
-- Asset cards. adddate: the day the asset entered the books (it depreciates
-- from the next month); ljzj0, used0 and gzl0: accumulated depreciation,
-- months and work units brought in; bljzj and bused: where the straight-line
-- monthly amount was last worked out from. outdate: disposed of (it still
-- depreciates in that month).
create table fa_card (
  cardid integer not null primary key,
  cardno varchar(20) not null,
  cardname varchar(100) not null default '',
  lbcode varchar(20) not null default '',
  zkcode varchar(20) not null default '',
  indate varchar(10) not null default '',
  adddate varchar(10) not null default '',
  addfs varchar(20) not null default '',
  addpid bigint not null default 0,
  yz double precision not null default 0,
  ljzj0 double precision not null default 0,
  used0 integer not null default 0,
  life integer not null default 0,
  rate double precision not null default 0,
  method integer not null default 1,
  gzl double precision not null default 0,
  gzl0 double precision not null default 0,
  bljzj double precision not null default 0,
  bused integer not null default 0,
  outdate varchar(10) not null default '',
  outfs varchar(20) not null default '',
  outpid bigint not null default 0
);
create unique index fa_card_no on fa_card(cardno);
-- A card's departments and their shares in percent.
create table fa_cardbm (
  cardid integer not null,
  bmcode varchar(20) not null,
  share double precision not null default 100,
  primary key (cardid, bmcode)
);
-- Work units of a month (工作量法), entered before the month's run.
create table fa_gzl (
  xyear integer not null,
  xmonth integer not null,
  cardid integer not null,
  gzl double precision not null default 0,
  primary key (xyear, xmonth, cardid)
);
-- Depreciation of each asset in each month that it depreciated.
create table fa_zj (
  xyear integer not null,
  xmonth integer not null,
  cardid integer not null,
  zje double precision not null default 0,
  gzl double precision not null default 0,
  -- the departments and shares the month's amount was charged by, "code:share;..."
  bmtext varchar(400) not null default '',
  primary key (xyear, xmonth, cardid)
);
create index fa_zj_card on fa_zj(cardid);
-- A month's run and the voucher it made (0: nothing to book).
create table fa_run (
  xyear integer not null,
  xmonth integer not null,
  pid bigint not null default 0,
  primary key (xyear, xmonth)
);
-- Changes of a card (资产变动), effective from the month named. kind: bm
-- (departments "code:share;..."), yz (value), life, method, rate. applied
-- is set once a run has used it.
create table fa_change (
  chid integer not null primary key,
  cardid integer not null,
  xyear integer not null,
  xmonth integer not null,
  kind varchar(10) not null,
  oldvalue varchar(400) not null default '',
  newvalue varchar(400) not null default '',
  chdate varchar(10) not null default '',
  pid bigint not null default 0,
  opername varchar(50) not null default '',
  applied smallint not null default 0
)
