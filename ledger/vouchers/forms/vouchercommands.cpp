#include "ledger/vouchers/forms/vouchercommands.h"

#include <QStyle>
#include <memory>

#include "common/ledgerrights.h"
#include "ledger/basicdata/forms/frmkmzd.h"
#include "ledger/vouchers/forms/frmpz.h"
#include "ledger/vouchers/forms/frmpzquery.h"
#include "ledger/vouchers/forms/frmpzquerysel.h"
#include "ledger/vouchers/forms/frmpzreg.h"
#include "ledger/vouchers/forms/frmpzsum.h"

using Commands::Opens;

namespace {

QDialog* newVoucherEntry(const LedgerContext& ctx, QWidget* parent)
{
    PzServices services = TfrmPz::DefaultServices(ctx.conZt, ctx.session);
    services.showChart = [ctx](QWidget* p) {
        TfrmKmzd chart(ctx, p);
        chart.exec();
    };
    return new TfrmPz(ctx.conZt, ctx.conSys, ctx.session, parent, services);
}

// Review and query share the filter dialog and differ in the list's mode.
OpenWindow voucherList(int mode)
{
    return Open::WithSelection<TfrmPzQuerySel>(
        [](const LedgerContext& ctx, QWidget* parent) { return new TfrmPzQuerySel(ctx, parent); },
        [mode](const LedgerContext& ctx, TfrmPzQuerySel& sel) -> QWidget* {
            auto w = std::make_unique<TfrmPzQuery>(ctx);
            w->SetMode(mode);
            w->QuerySel = &sel;
            w->OpenFromSelection(sel);
            return w.release();
        });
}

} // namespace

LedgerCommandTable VoucherCommands()
{
    return {
        {{"m1", "mnuPzNew", "填制凭证", LedgerRight::VoucherEntry, Opens::Own, "btnPzNew", {}, QStyle::SP_FileIcon},
         Open::Modal<QDialog>(newVoucherEntry)},
        {{"m1", "mnuPzCheck", "凭证审核", LedgerRight::Review, Opens::Own, "btnPzCheck", {}, QStyle::SP_DialogApplyButton},
         voucherList(1)},
        {{"m1", "mnuPzReg", "凭证过账", LedgerRight::Post, Opens::Own, "btnPzReg", {}, QStyle::SP_DialogSaveButton},
         Open::ModalInMode<TfrmPzReg>(1)},
        {{"m1", "mnuPzQuery", "凭证查询", LedgerRight::VoucherQuery, Opens::Own, "btnPzQuery", {},
          QStyle::SP_FileDialogContentsView},
         voucherList(2)},
        {{"m1", "mnuPzSum", "凭证汇总", LedgerRight::VoucherSummary, Opens::Own},
         Open::WithSelection<TfrmPzSumSel>(
             [](const LedgerContext& ctx, QWidget* parent) { return new TfrmPzSumSel(ctx, parent); },
             [](const LedgerContext& ctx, TfrmPzSumSel& sel) -> QWidget* {
                 auto w = std::make_unique<TfrmPzSum>(ctx);
                 w->SumSel = &sel;
                 w->OpenFromSelection(sel);
                 return w.release();
             })},
    };
}
