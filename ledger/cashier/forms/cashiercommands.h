#pragma once
#include "ledger/shell/forms/ledgercommand.h"

// The 出纳管理 menu: the journals, the bank statements, reconciliation and
// the balance reconciliation statement.
LedgerCommandTable CashierCommands();
