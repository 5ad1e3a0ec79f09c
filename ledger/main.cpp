#include <cstdio>
#include <cstring>

#include "common/about.h"
#include "common/config.h"
#include "common/widgets/frmoperatorpwd.h"
#include "common/widgets/guarded.h"
#include "common/widgets/upgradenotes.h"
#include "ledger/shell/dmmain.h"
#include "ledger/shell/forms/frmmain.h"
#include "ledger/shell/forms/ledgercommands.h"
#include "ledger/shell/forms/shellui.h"

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("ledger (Velmar) %s\n", ProgramVersion().toUtf8().constData());
            return 0;
        }
    GuardedApplication app(argc, argv);
    UseWindowLoginPacing();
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
    Messages::TellSchemaUpgrades(&w);
    return app.exec();
}
