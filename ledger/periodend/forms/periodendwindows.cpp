#include "ledger/periodend/forms/periodendwindows.h"

#include "ledger/periodend/forms/frmendacc.h"
#include "ledger/periodend/forms/frmzzauto.h"
#include "ledger/shell/forms/ledgerwindows.h"

void RegisterPeriodEndWindows()
{
    LedgerWindows::RegisterModal(QStringLiteral("TfrmZzAuto"), [](TdmMain& dm, int, QWidget* parent) -> QDialog* {
        return new TfrmZzAuto(dm, parent);
    });
    LedgerWindows::RegisterModal(QStringLiteral("TfrmEndAcc"), [](TdmMain& dm, int mode, QWidget* parent) -> QDialog* {
        auto* f = new TfrmEndAcc(dm, parent);
        f->Mode = mode;
        return f;
    });
}
