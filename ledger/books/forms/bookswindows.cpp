#include "ledger/books/forms/bookswindows.h"

#include <memory>

#include "ledger/books/forms/booksel.h"
#include "ledger/books/forms/frmbooks.h"
#include "ledger/books/forms/frmkmyerep.h"
#include "ledger/shell/dmmain.h"
#include "ledger/shell/forms/ledgerwindows.h"

void RegisterBookWindows()
{
    LedgerWindows::RegisterSelectionDialog(QStringLiteral("TfrmBookSel"), [](TdmMain& dm, QWidget* parent) -> QDialog* {
        return new TfrmBookSel(dm.conZt, dm.session, parent);
    });
    LedgerWindows::RegisterSelectionDialog(QStringLiteral("TfrmKmyeRepSel"), [](TdmMain& dm, QWidget* parent) -> QDialog* {
        return new TfrmKmyeRepSel(dm.conZt, dm.session, parent);
    });
    LedgerWindows::RegisterResultWindow(
        QStringLiteral("mnuBookTotal"),
        [](TdmMain& dm, QDialog& selection, QWidget* parent) -> QWidget* {
            auto& sel = static_cast<TfrmBookSel&>(selection);
            auto w = std::make_unique<TfrmBookTotal>(dm, parent);
            w->Selection = &sel;
            w->ShowBook(sel.Choice());
            return w.release();
        },
        [](QDialog& selection) { PrepareBookSelection(static_cast<TfrmBookSel&>(selection), true); });
    LedgerWindows::RegisterResultWindow(
        QStringLiteral("mnuBookDetail"),
        [](TdmMain& dm, QDialog& selection, QWidget* parent) -> QWidget* {
            auto& sel = static_cast<TfrmBookSel&>(selection);
            auto w = std::make_unique<TfrmBookDetail>(dm, parent);
            w->Selection = &sel;
            w->ShowBook(sel.Choice());
            return w.release();
        },
        [](QDialog& selection) { PrepareBookSelection(static_cast<TfrmBookSel&>(selection), false); });
    LedgerWindows::RegisterResultWindow(QStringLiteral("N44"), [](TdmMain& dm, QDialog& selection, QWidget* parent) -> QWidget* {
        auto& sel = static_cast<TfrmKmyeRepSel&>(selection);
        // A report that fails to run leaves no empty window behind.
        auto w = std::make_unique<TfrmKmyeRep>(dm, parent);
        w->Selection = &sel;
        w->RunBalanceReport(sel.Filter());
        return w.release();
    });
}
