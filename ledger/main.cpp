#include "common/config.h"
#include "common/widgets/guarded.h"
#include "ledger/shell/dmmain.h"
#include "ledger/shell/forms/frmmain.h"
#include "ledger/shell/forms/ledgercommands.h"
#include "ledger/shell/forms/shellui.h"

int main(int argc, char** argv)
{
    GuardedApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Velmar财务"));
    app.setWindowIcon(LedgerIcon());
    QStringList args = app.arguments();
    VelmarHome::initFromArguments(args);

    TdmMain dm;
    bool started = false;
    if (!Guard::Run(nullptr, [&] { started = dm.DataModuleCreate(LedgerShellUi()); }))
        return 1;
    if (!started)
        return 0;

    TfrmMain w(dm, LedgerMenus());
    w.showMaximized();
    return app.exec();
}
