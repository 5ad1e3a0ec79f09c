#pragma once
#include "common/widgets/commandtable.h"

// The ledger main window's menus and every command in them: the one place
// that says which permission code guards a command and which window it opens
// in which way. A window of a subsystem plugs in by registering its form class
// (ledgerwindows.h); the row already names the class.
const QList<Commands::Menu>& LedgerMenus();
const Commands::Table& LedgerCommands();
