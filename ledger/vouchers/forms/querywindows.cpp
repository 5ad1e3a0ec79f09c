#include "ledger/vouchers/forms/querywindows.h"

#include <memory>

#include "ledger/shell/dmmain.h"
#include "ledger/shell/forms/ledgerwindows.h"
#include "ledger/vouchers/forms/frmpzquery.h"
#include "ledger/vouchers/forms/frmpzquerysel.h"
#include "ledger/vouchers/forms/frmpzsum.h"

namespace {

LedgerWindows::ResultFactory voucherList(int mode)
{
    return [mode](TdmMain& dm, QDialog& selection, QWidget* parent) -> QWidget* {
        auto& sel = static_cast<TfrmPzQuerySel&>(selection);
        auto w = std::make_unique<TfrmPzQuery>(dm, parent);
        w->SetMode(mode);
        w->QuerySel = &sel;
        w->OpenFromSelection(sel);
        return w.release();
    };
}

} // namespace

void RegisterVoucherQueryWindows()
{
    LedgerWindows::RegisterSelectionDialog(QStringLiteral("TfrmPzQuerySel"), [](TdmMain& dm, QWidget* parent) -> QDialog* {
        return new TfrmPzQuerySel(dm, parent);
    });
    LedgerWindows::RegisterResultWindow(QStringLiteral("mnuPzCheck"), voucherList(1));
    LedgerWindows::RegisterResultWindow(QStringLiteral("mnuPzQuery"), voucherList(2));

    LedgerWindows::RegisterSelectionDialog(QStringLiteral("TfrmPzSumSel"), [](TdmMain& dm, QWidget* parent) -> QDialog* {
        return new TfrmPzSumSel(dm, parent);
    });
    LedgerWindows::RegisterResultWindow(QStringLiteral("mnuPjtype"), [](TdmMain& dm, QDialog& selection, QWidget* parent) -> QWidget* {
        auto& sel = static_cast<TfrmPzSumSel&>(selection);
        auto w = std::make_unique<TfrmPzSum>(dm, parent);
        w->SumSel = &sel;
        w->OpenFromSelection(sel);
        return w.release();
    });
}
