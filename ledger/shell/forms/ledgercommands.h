#pragma once
#include "ledger/shell/forms/ledgercommand.h"

// The ledger's menus and every command in them, in menu order: each
// subsystem's own rows, put together here. This is the one place of the shell
// that knows the subsystems; the main window shows whatever table it is given.
LedgerMenuTable LedgerMenus();
