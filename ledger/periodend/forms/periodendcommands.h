#pragma once
#include "ledger/shell/forms/ledgercommand.h"

// 【期末处理】: 期末调汇, 自动转帐, 期末结帐, and the two steps
// back: 反过账处理 (the posting window in its reverse mode) and 反结帐处理.
LedgerCommandTable PeriodEndCommands();
