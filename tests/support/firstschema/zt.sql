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
  regflag smallint not null default 0
);
create unique index zz_pzmaster_number on zz_pzmaster(xyear, xmonth, pztp, pzno);
create index zz_pzmaster_period on zz_pzmaster(xmonth, regflag, checkflag);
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
  primary key (pid, xh)
);
create index zz_pzdetail_kmcode on zz_pzdetail(kmcode, pid);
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
  pztp varchar(10) not null default ''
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
)
