#include <QApplication>

#include "common/config.h"
#include "common/errors.h"
#include "common/widgets/messages.h"
#include "ledger/shell/dmmain.h"
#include "ledger/shell/forms/frmmain.h"
#include "ledger/shell/forms/ledgerwindows.h"
#include "ledger/shell/forms/shellui.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Velmar财务"));
    app.setWindowIcon(LedgerIcon());
    QStringList args = app.arguments();
    VelmarHome::initFromArguments(args);

    TdmMain dm;
    try {
        if (!dm.DataModuleCreate(LedgerShellUi()))
            return 0;
    } catch (const VelmarError& e) {
        Messages::Error(nullptr, e.message());
        return 1;
    }

    RegisterLedgerWindows();
    TfrmMain w(dm);
    w.showMaximized();
    return app.exec();
}
