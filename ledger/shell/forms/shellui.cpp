#include "ledger/shell/forms/shellui.h"

#include "common/widgets/frmconn.h"
#include "common/widgets/messages.h"
#include "ledger/shell/forms/frmlogin.h"

void ShowNotice(QWidget* parent, const Notice& n)
{
    switch (n.kind) {
    case Notice::Kind::Info:
        Messages::Info(parent, n.text);
        break;
    case Notice::Kind::Refuse:
        Messages::Refuse(parent, n.text);
        break;
    case Notice::Kind::Error:
        Messages::Error(parent, n.text);
        break;
    }
}

ShellUi LedgerShellUi()
{
    ShellUi ui;
    ui.askConnectionString = [] { return AskConnectionString(nullptr); };
    ui.report = [](const Notice& n) { ShowNotice(nullptr, n); };
    ui.login = [](TdmMain& dm) { return RunLoginDialog(dm, nullptr); };
    return ui;
}
