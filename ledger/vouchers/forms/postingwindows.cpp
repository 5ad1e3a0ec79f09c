/*
 * Registers two window factories with the shell: a modal TfrmPzReg that is given the caller's
 * mode, and an MDI child TfrmKmye, each built on the data module with the given parent.
 */
#include "ledger/vouchers/forms/postingwindows.h"

#include "ledger/basicdata/forms/frmkmye.h"
#include "ledger/shell/dmmain.h"
#include "ledger/shell/forms/ledgerwindows.h"
#include "ledger/vouchers/forms/frmpzreg.h"

void RegisterPostingWindows()
{
    LedgerWindows::RegisterModal(QStringLiteral("TfrmPzReg"), [](TdmMain& dm, int mode, QWidget* parent) -> QDialog* {
        auto* f = new TfrmPzReg(dm, parent);
        f->Mode = mode;
        return f;
    });
    LedgerWindows::RegisterMdiChild(QStringLiteral("TfrmKmye"),
                                    [](TdmMain& dm, QWidget* parent) -> QWidget* { return new TfrmKmye(dm, parent); });
}
