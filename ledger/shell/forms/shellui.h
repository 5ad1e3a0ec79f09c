#pragma once
#include "ledger/shell/dmmain.h"

class QIcon;
class QWidget;

// Shows a notice of the core in the message box its kind calls for.
void ShowNotice(QWidget* parent, const Notice& notice);
// The real dialogs of the start-up: connection dialog, message boxes, login.
ShellUi LedgerShellUi();
// The program's icon: on the task bar, the windows and the maximised child windows.
QIcon LedgerIcon();
