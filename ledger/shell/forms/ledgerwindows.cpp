/*
 * Keeps a per-process registry of window factories in four tables: modal forms, MDI children,
 * selection dialogs and result windows. Keys are lowercased class or command names, so lookups
 * ignore letter case. Subsystems fill the registry through the Register functions, all called from
 * RegisterLedgerWindows. Lookups return an empty std::function when nothing is registered, so
 * callers must test the result before calling it. Clear replaces the whole registry with an empty
 * one.
 */
#include "ledger/shell/forms/ledgerwindows.h"

#include <QHash>

#include "ledger/basicdata/forms/basicdatawindows.h"
#include "ledger/books/forms/bookswindows.h"
#include "ledger/vouchers/forms/pzwindows.h"
#include "ledger/vouchers/forms/postingwindows.h"
#include "ledger/periodend/forms/periodendwindows.h"
#include "ledger/vouchers/forms/querywindows.h"
#include "ledger/customreports/forms/reportwindows.h"

namespace LedgerWindows {

namespace {
// A result window's factory paired with its optional preparation of the selection dialog.
struct Result {
    ResultFactory factory;
    BeforeSelection before;
};
struct Registry {
    QHash<QString, ModalFactory> modal;
    QHash<QString, MdiFactory> mdi;
    QHash<QString, SelectionFactory> selection;
    QHash<QString, Result> result;
};
Registry& registry()
{
    // Function-local static: built on first use, shared by every registration and lookup.
    static Registry r;
    return r;
}
// Form classes are matched without regard to letter case, as the open windows are.
QString key(const QString& name) { return name.toLower(); }
} // namespace

// A later registration under the same key replaces the earlier one.
void RegisterModal(const QString& formClass, ModalFactory f) { registry().modal[key(formClass)] = std::move(f); }
void RegisterMdiChild(const QString& formClass, MdiFactory f) { registry().mdi[key(formClass)] = std::move(f); }
void RegisterSelectionDialog(const QString& dialogClass, SelectionFactory f)
{
    registry().selection[key(dialogClass)] = std::move(f);
}
void RegisterResultWindow(const QString& command, ResultFactory f, BeforeSelection before)
{
    registry().result[key(command)] = {std::move(f), std::move(before)};
}

// value() gives a default-constructed, empty function for an unknown key.
ModalFactory modalFactory(const QString& formClass) { return registry().modal.value(key(formClass)); }
MdiFactory mdiFactory(const QString& formClass) { return registry().mdi.value(key(formClass)); }
SelectionFactory selectionFactory(const QString& dialogClass)
{
    return registry().selection.value(key(dialogClass));
}
// For an unknown command both the factory and the preparation come back empty.
ResultFactory resultFactory(const QString& command) { return registry().result.value(key(command)).factory; }
BeforeSelection beforeSelection(const QString& command) { return registry().result.value(key(command)).before; }

void Clear() { registry() = Registry(); }

} // namespace LedgerWindows

// Order matters only when two subsystems register the same key: the last call wins.
void RegisterLedgerWindows()
{
    // Each subsystem adds its registration function here as its windows land.
    RegisterBasicDataWindows();
    RegisterVoucherEntryWindows();
    RegisterPostingWindows();
    RegisterPeriodEndWindows();
    RegisterBookWindows();
    RegisterVoucherQueryWindows();
    RegisterCustomReportWindows();
}
