#include "ledger/books/forms/bookcommands.h"

#include <QStyle>
#include <memory>

#include "common/ledgerrights.h"
#include "ledger/books/forms/booksel.h"
#include "ledger/books/forms/frmbooks.h"
#include "ledger/books/forms/frmhsreports.h"
#include "ledger/books/forms/frmkmyerep.h"
#include "ledger/books/forms/hsreportsel.h"

using Commands::Opens;

namespace {

// The selection dialogs of the books all take the set and the session.
template <class Dialog>
Dialog* newSelection(const LedgerContext& ctx, QWidget* parent)
{
    return new Dialog(ctx.conZt, ctx.session, parent);
}

// Both ledgers open from the kept "帐簿浏览"; a book that fails to build
// leaves no empty window behind.
template <class Window>
OpenWindow ledgerBook(bool generalLedger)
{
    return Open::WithSelection<TfrmBookSel>(
        newSelection<TfrmBookSel>,
        [](const LedgerContext& ctx, TfrmBookSel& sel) -> QWidget* {
            auto w = std::make_unique<Window>(ctx);
            w->Selection = &sel;
            w->ShowBook(sel.Choice());
            return w.release();
        },
        [generalLedger](TfrmBookSel& sel) { PrepareBookSelection(sel, generalLedger); });
}

} // namespace

LedgerCommandTable BookCommands()
{
    return {
        {{"m2", "mnuBookTotal", "总分类帐", LedgerRight::GeneralLedger, Opens::Own, "btnBookTotal", {},
          QStyle::SP_FileDialogDetailedView, true},
         ledgerBook<TfrmBookTotal>(true)},
        {{"m2", "mnuBookDetail", "明细帐", LedgerRight::DetailLedger, Opens::Own, "btnBookDetail", {},
          QStyle::SP_FileDialogListView},
         ledgerBook<TfrmBookDetail>(false)},
        {{"m2", "mnuZlRep", "帐龄分析", LedgerRight::Aging, Opens::Own},
         Open::WithSelection<TfrmZlRepSel>(newSelection<TfrmZlRepSel>, [](const LedgerContext& ctx, TfrmZlRepSel& sel) -> QWidget* {
             auto w = std::make_unique<TfrmZlRep>(ctx);
             w->Selection = &sel;
             w->RunAging(sel.Filter(), sel.TitleText());
             return w.release();
         })},

        {{"m3", "mnuHsDetail", "核算项目明细表", LedgerRight::ItemDetail, Opens::Own, "btnHsDetail", "核算项目",
          QStyle::SP_DirIcon},
         Open::WithSelection<TfrmHsDetailSel>(newSelection<TfrmHsDetailSel>,
                                              [](const LedgerContext& ctx, TfrmHsDetailSel& sel) -> QWidget* {
                                                  auto w = std::make_unique<TfrmHsDetail>(ctx);
                                                  w->Selection = &sel;
                                                  w->RunItemDetail(sel.Filter(), sel.TitleText());
                                                  return w.release();
                                              })},
        {{"m3", "mnuHsTotal", "核算项目汇总表", LedgerRight::ItemSummary, Opens::Own},
         Open::WithSelection<TfrmHsTotalSel>(newSelection<TfrmHsTotalSel>,
                                             [](const LedgerContext& ctx, TfrmHsTotalSel& sel) -> QWidget* {
                                                 auto w = std::make_unique<TfrmHsTotal>(ctx);
                                                 w->Selection = &sel;
                                                 w->RunItemSummary(sel.Filter(), sel.TitleText());
                                                 return w.release();
                                             })},
        {{"m3", "mnuKmyeRep", "科目余额表", LedgerRight::AccountBalance, Opens::Own},
         Open::WithSelection<TfrmKmyeRepSel>(newSelection<TfrmKmyeRepSel>,
                                             [](const LedgerContext& ctx, TfrmKmyeRepSel& sel) -> QWidget* {
                                                 auto w = std::make_unique<TfrmKmyeRep>(ctx);
                                                 w->Selection = &sel;
                                                 w->RunBalanceReport(sel.Filter());
                                                 return w.release();
                                             })},
    };
}
