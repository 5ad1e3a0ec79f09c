#include "ledger/vouchers/forms/postingwindows.h"

#include "common/routines.h"
#include "ledger/basicdata/forms/frmkmye.h"
#include "ledger/shell/dmmain.h"
#include "ledger/shell/forms/ledgerwindows.h"
#include "ledger/vouchers/forms/frmpz2.h"
#include "ledger/vouchers/forms/frmpzreg.h"
#include "ledger/vouchers/review.h"

namespace {
// Stands in for the voucher list's filter while there is no voucher list: it
// asks nothing, and the review window opens on the business month.
class ReviewWithoutList : public QDialog {
public:
    using QDialog::QDialog;
    int exec() override { return QDialog::Accepted; }
};
} // namespace

void RegisterPostingWindows()
{
    LedgerWindows::RegisterModal(QStringLiteral("TfrmPzReg"), [](TdmMain& dm, int mode, QWidget* parent) -> QDialog* {
        auto* f = new TfrmPzReg(dm, parent);
        f->Mode = mode;
        return f;
    });
    LedgerWindows::RegisterMdiChild(QStringLiteral("TfrmKmye"),
                                    [](TdmMain& dm, QWidget* parent) -> QWidget* { return new TfrmKmye(dm, parent); });

    // The voucher list, once it exists, opens the review window itself.
    if (LedgerWindows::selectionFactory(QStringLiteral("TfrmPzQuerySel"))
        || LedgerWindows::resultFactory(QStringLiteral("mnuPzCheck")))
        return;
    LedgerWindows::RegisterSelectionDialog(QStringLiteral("TfrmPzQuerySel"), [](TdmMain&, QWidget* parent) -> QDialog* {
        return new ReviewWithoutList(parent);
    });
    LedgerWindows::RegisterResultWindow(QStringLiteral("mnuPzCheck"), [](TdmMain& dm, QDialog& selection, QWidget*) -> QWidget* {
        TfrmPz2 w(dm.conZt, dm.conSys, dm.session, selection.parentWidget());
        w.Mode = 1;
        w.LoadVoucher(FirstVoucherToReview(dm.conZt, dm.session.AccountYear, BusinessMonth(dm.session)));
        w.exec();
        return nullptr;
    });
}
