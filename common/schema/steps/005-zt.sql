-- A currency's rate at the end of each period, read by the period-end exchange adjustment.
create table zz_bbhl (
  bbcode varchar(20) not null,
  xyear integer not null,
  xmonth integer not null,
  hl double precision not null,
  primary key (bbcode, xyear, xmonth)
);
