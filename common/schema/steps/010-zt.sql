-- Cash-flow items: the item a cash or bank line is classed under, the set's
-- items and the rules that propose them (their rows are laid by the step).
alter table zz_pzdetail add column xjxm varchar(20) not null default '';
create index zz_pzdetail_xjxm on zz_pzdetail(xjxm, pid, kmcode, jje, dje) where xjxm<>'';
create table zz_xjxm (
  xmcode varchar(20) not null primary key,
  xmname varchar(100) not null default '',
  fx varchar(1) not null default 'J',
  lb varchar(1) not null default '1',
  hc integer not null default 0
);
create table zz_xjgz (
  xh integer not null primary key,
  kmcode varchar(40) not null default '',
  fx varchar(1) not null default '',
  xmcode varchar(20) not null default ''
);
