#pragma once
#include "ledger/shell/forms/ledgercommand.h"

// 【初始设置】: 会计科目 (modal), 核算项目, 结算方式, 币别设置, 摘要设置, 现金流量项目,
// 现金流量分配规则 and
// 期初余额 (one window each in the main window).
LedgerCommandTable BasicDataCommands();
