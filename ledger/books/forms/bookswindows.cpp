#include "ledger/books/forms/bookswindows.h"

#include <memory>

#include "ledger/books/forms/booksel.h"
#include "ledger/books/forms/frmbooks.h"
#include "ledger/books/forms/frmhsreports.h"
#include "ledger/books/forms/frmkmyerep.h"
#include "ledger/shell/dmmain.h"
#include "ledger/shell/forms/ledgerwindows.h"

namespace {
// Both ledgers open from the kept "帐簿浏览"; a book that fails to build
// leaves no empty window behind.
template <class Window>
void registerLedger(const QString& command, bool generalLedger)
{
    LedgerWindows::RegisterResultWindow(
        command,
        [](TdmMain& dm, QDialog& selection, QWidget* parent) -> QWidget* {
            auto& sel = static_cast<TfrmBookSel&>(selection);
            auto w = std::make_unique<Window>(dm, parent);
            w->Selection = &sel;
            w->ShowBook(sel.Choice());
            return w.release();
        },
        [generalLedger](QDialog& selection) { PrepareBookSelection(static_cast<TfrmBookSel&>(selection), generalLedger); });
}
} // namespace

void RegisterBookWindows()
{
    LedgerWindows::RegisterSelectionDialog(QStringLiteral("TfrmBookSel"), [](TdmMain& dm, QWidget* parent) -> QDialog* {
        return new TfrmBookSel(dm.conZt, dm.session, parent);
    });
    LedgerWindows::RegisterSelectionDialog(QStringLiteral("TfrmKmyeRepSel"), [](TdmMain& dm, QWidget* parent) -> QDialog* {
        return new TfrmKmyeRepSel(dm.conZt, dm.session, parent);
    });
    registerLedger<TfrmBookTotal>(QStringLiteral("mnuBookTotal"), true);
    registerLedger<TfrmBookDetail>(QStringLiteral("mnuBookDetail"), false);
    LedgerWindows::RegisterResultWindow(QStringLiteral("N44"), [](TdmMain& dm, QDialog& selection, QWidget* parent) -> QWidget* {
        auto& sel = static_cast<TfrmKmyeRepSel&>(selection);
        auto w = std::make_unique<TfrmKmyeRep>(dm, parent);
        w->Selection = &sel;
        w->RunBalanceReport(sel.Filter());
        return w.release();
    });
    RegisterHsReportWindows();
}
