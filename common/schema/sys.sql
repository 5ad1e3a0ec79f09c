-- The system database: account sets, operators, permissions, activity log,
-- chart-of-accounts templates. One script for both engines.
create table ztparam (
  ztcode varchar(20) not null primary key,
  ztname varchar(100) not null default '',
  xyear varchar(4) not null default '',
  master varchar(50) not null default '',
  sdate varchar(19),
  kmjs integer not null default 0,
  kmc0 integer not null default 0,
  kmc1 integer, kmc2 integer, kmc3 integer, kmc4 integer, kmc5 integer, kmc6 integer,
  pztype integer not null default 0
);
create table sites (
  siteno varchar(20) not null primary key,
  sitename varchar(100) not null default ''
);
create table operator (
  operno varchar(20) not null primary key,
  opername varchar(50) not null,
  pwd varchar(200) not null default '',
  dept varchar(100) not null default '',
  siteno varchar(20),
  pwdreset integer not null default 0
);
create unique index operator_name on operator(opername);
-- Failed logins in a row per name typed (known or not), for the growing wait.
create table loginfail (
  opername varchar(50) not null primary key,
  fails integer not null default 0,
  lastdt varchar(19)
);
create table roles (
  roleid integer not null primary key,
  rolename varchar(100) not null default '',
  flag integer not null default 0
);
create table rolelist (
  opername varchar(50) not null,
  roleid integer not null,
  primary key (opername, roleid)
);
create table xlog (
  xh bigint not null primary key,
  dt varchar(19),
  opername varchar(50),
  ztname varchar(100),
  kjq integer,
  mm varchar(500)
);
create table kmclass (
  clsid integer not null primary key,
  clsname varchar(100) not null default '',
  kmfj integer not null default 4
);
create table kmtype (
  clsid integer not null,
  tpcode varchar(10) not null,
  tpname varchar(50) not null default '',
  primary key (clsid, tpcode)
);
create table kmdata (
  clsid integer not null,
  kmcode varchar(40) not null,
  kmname varchar(100) not null default '',
  hlpcode varchar(40) not null default '',
  kmtype varchar(10) not null default '',
  fx varchar(1) not null default 'J',
  primary key (clsid, kmcode)
);
-- The version of this schema the database has (one row): opening an older
-- database brings it up to date through the upgrade steps; see schemaversion.h.
create table velmar_schema (
  version integer not null
);
