#pragma once
#include "ledger/shell/forms/ledgercommand.h"

// 【凭证管理】 现金流量项目分配 (the items and rules are in 【初始设置】 with the code lists).
LedgerCommandTable CashFlowVoucherCommands();
