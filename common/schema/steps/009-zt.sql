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
