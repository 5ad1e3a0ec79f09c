#pragma once
#include "ledger/shell/forms/ledgercommand.h"

// 【凭证管理】: 填制凭证, 凭证审核 and 凭证查询 (the voucher list in review and
// query mode, from one kept filter dialog), 凭证过账 and 凭证汇总.
LedgerCommandTable VoucherCommands();
