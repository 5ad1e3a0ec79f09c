-- Transfers that close the profit-and-loss accounts are marked, and a voucher
-- records the transfer that generated it. Existing definitions stay unmarked:
-- which of them close 损益 is the accountant's to say (自动转帐).
alter table zz_pzmaster add column jzpid integer not null default 0;
alter table zz_jzmaster add column jzsy smallint not null default 0;
