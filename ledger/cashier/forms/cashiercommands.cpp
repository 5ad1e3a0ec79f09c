/*
 * Registers the cashier menu commands: cash journal, bank journal, a separator entry, bank
 * reconciliation and the reconciliation statement. The two journals use one selection dialog
 * class, through two subclasses that fix its bank flag, and one factory, journal<Sel>, which
 * builds a TfrmCashJournal, links it to its dialog and shows the dialog's choice. Each builder
 * holds its new window in a unique_ptr and releases it only after the set-up call returns, so a
 * throw from ShowJournal, Refresh or ShowStatement frees the window.
 */
#include "ledger/cashier/forms/cashiercommands.h"

#include <QStyle>
#include <memory>

#include "common/ledgerrights.h"
#include "ledger/cashier/forms/frmbankrecon.h"
#include "ledger/cashier/forms/frmcashjournal.h"

using Commands::Opens;

namespace {

// Each journal keeps its own selection dialog: one lists cash accounts, the other bank accounts.
class TfrmCashSel : public TfrmCashJournalSel {
    Q_OBJECT
public:
    // false makes the dialog list cash accounts; the bank subclass passes true.
    TfrmCashSel(const LedgerContext& ctx, QWidget* parent) : TfrmCashJournalSel(ctx.conZt, ctx.session, false, parent) {}
};
class TfrmBankSel : public TfrmCashJournalSel {
    Q_OBJECT
public:
    TfrmBankSel(const LedgerContext& ctx, QWidget* parent) : TfrmCashJournalSel(ctx.conZt, ctx.session, true, parent) {}
};

// Sel is both the dialog type created and the type handed to the window builder, and bank chooses
// the journal kind.
template <class Sel>
OpenWindow journal(bool bank)
{
    return Open::WithSelection<Sel>([](const LedgerContext& ctx, QWidget* parent) { return new Sel(ctx, parent); },
                                    [bank](const LedgerContext& ctx, Sel& sel) -> QWidget* {
                                        auto w = std::make_unique<TfrmCashJournal>(ctx, bank);
                                        // The window keeps a pointer to its selection dialog.
                                        w->Selection = &sel;
                                        w->ShowJournal(sel.Choice());
                                        return w.release();
                                    });
}

} // namespace

LedgerCommandTable CashierCommands()
{
    return {
        {{"m9", "mnuCashJournal", "现金日记账", LedgerRight::CashJournal, Opens::Own}, journal<TfrmCashSel>(false)},
        {{"m9", "mnuBankJournal", "银行日记账", LedgerRight::BankJournal, Opens::Own}, journal<TfrmBankSel>(true)},
        {{"m9", "N91"}},
        {{"m9", "mnuBankRecon", "银行对账", LedgerRight::BankReconcile, Opens::Own},
         Open::MdiChild(QStringLiteral("TfrmBankRecon"), 1, [](const LedgerContext& ctx) -> QWidget* {
             auto w = std::make_unique<TfrmBankRecon>(ctx);
             // The reconciliation window loads its data before it is handed over.
             w->Refresh();
             return w.release();
         })},
        {{"m9", "mnuReconRep", "余额调节表", LedgerRight::ReconciliationStatement, Opens::Own},
         Open::WithSelection<TfrmReconSel>([](const LedgerContext& ctx, QWidget* parent) {
                                               return new TfrmReconSel(ctx.conZt, ctx.session, parent);
                                           },
                                           [](const LedgerContext& ctx, TfrmReconSel& sel) -> QWidget* {
                                               auto w = std::make_unique<TfrmReconRep>(ctx);
                                               w->Selection = &sel;
                                               // The statement is shown for the account and date
                                               // chosen in the dialog.
                                               w->ShowStatement(sel.Account(), sel.Date());
                                               return w.release();
                                           })},
    };
}

#include "cashiercommands.moc"
