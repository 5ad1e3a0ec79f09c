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
