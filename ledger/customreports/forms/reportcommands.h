#pragma once
#include "ledger/shell/forms/ledgercommand.h"

// 会计报表, the last command of 【报表管理】.
LedgerCommandTable CustomReportCommands();
