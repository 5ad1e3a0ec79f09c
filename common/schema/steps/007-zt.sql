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
