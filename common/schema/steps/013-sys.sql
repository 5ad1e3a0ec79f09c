-- An operator whose password an administrator reset sets his own at the next login.
alter table operator add column pwdreset integer not null default 0;
-- Failed logins in a row per name typed (known or not), for the growing wait.
create table loginfail (
  opername varchar(50) not null primary key,
  fails integer not null default 0,
  lastdt varchar(19)
);
