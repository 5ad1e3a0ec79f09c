/*
 * Builds the menu table of the fixed-asset module. Each entry pairs a menu item, its caption and
 * the right it needs with a function that opens its window or runs its command. Code lists, cards,
 * disposals, changes and the depreciation run open as modal dialogs, and the reports open as child
 * windows of the host. The month-end close and reopen run directly under a guard, with the host
 * window as parent.
 */
#include "ledger/assets/forms/assetcommands.h"

#include "common/ledgerrights.h"
#include "common/widgets/guarded.h"
#include "ledger/assets/forms/frmfa.h"

using Commands::Opens;

namespace {

OpenWindow codes(TfrmFaCodes::List list)
{
    return Open::Modal<TfrmFaCodes>(
        [list](const LedgerContext& ctx, QWidget* parent) { return new TfrmFaCodes(ctx, list, parent); });
}

// The mode goes to the form's constructor: TfrmFaCard takes 1 for opening card entry and 2 for
// additions, TfrmFaChange 1 for disposals and 2 for changes.
template <class Form>
OpenWindow modalIn(int mode)
{
    return Open::Modal<Form>([mode](const LedgerContext& ctx, QWidget* parent) { return new Form(ctx, mode, parent); });
}

// A report window per opening, as the books open.
OpenWindow report(TfrmFaReport::Report r)
{
    return [r](const LedgerContext& ctx, CommandHost& host) { host.AddMdiChild(new TfrmFaReport(ctx, r), 2); };
}

} // namespace

// Entries with an empty caption are menu separators; the two with a right but no opener only hold
// their menu places.
LedgerCommandTable AssetCommands()
{
    namespace R = LedgerRight;
    using L = TfrmFaCodes::List;
    using Rep = TfrmFaReport::Report;
    // 资产盘点 (2129) and 固定资产转帐凭证 (2131) keep their reserved places:
    // every voucher of the module is made where its money moves.
    return {
        {{"m6", "mnuGd2101", "资产类别", R::AssetCategories, Opens::Own}, codes(L::Categories)},
        {{"m6", "mnuGd2103", "使用部门", R::AssetDepartments, Opens::Own}, codes(L::Departments)},
        {{"m6", "mnuGd2105", "增减方式", R::AssetWays, Opens::Own}, codes(L::Ways)},
        {{"m6", "mnuGd2107", "使用状况", R::AssetStatuses, Opens::Own}, codes(L::Statuses)},
        {{"m6", "mnuGd2109", "折旧方法", R::DepreciationMethods, Opens::Own}, codes(L::Methods)},
        {{"m6", "mnuGdSep1", ""}},
        {{"m6", "mnuGd2111", "资产卡片录入", R::AssetCards, Opens::Own}, modalIn<TfrmFaCard>(1)},
        {{"m6", "mnuGd2113", "资产增加", R::AssetAddition, Opens::Own}, modalIn<TfrmFaCard>(2)},
        {{"m6", "mnuGd2115", "资产减少", R::AssetDisposal, Opens::Own}, modalIn<TfrmFaChange>(1)},
        {{"m6", "mnuGd2117", "资产变动", R::AssetChange, Opens::Own}, modalIn<TfrmFaChange>(2)},
        {{"m6", "mnuGd2119", "计提折旧", R::Depreciate, Opens::Own}, Open::ModalForm<TfrmFaDepr>()},
        {{"m6", "mnuGdSep2", ""}},
        {{"m6", "mnuGd2121", "折旧清单", R::DepreciationList, Opens::Own}, report(Rep::List)},
        {{"m6", "mnuGd2123", "固定资产明细帐", R::AssetLedger, Opens::Own}, report(Rep::Ledger)},
        {{"m6", "mnuGd2125", "固定资产总帐", R::AssetGeneralLedger, Opens::Own}, report(Rep::General)},
        {{"m6", "mnuGd2127", "折旧费用分配表", R::DepreciationAllocation, Opens::Own}, report(Rep::Allocation)},
        {{"m6", "mnuGd2129", "资产盘点", R::AssetCount}},
        {{"m6", "mnuGd2131", "固定资产转帐凭证", R::AssetVouchers}},
        {{"m6", "mnuGdSep3", ""}},
        {{"m6", "mnuGd2133", "固定资产月末结帐", R::AssetMonthEnd, Opens::Own},
         [](const LedgerContext& ctx, CommandHost& host) {
             // The host window parents the command's questions and messages, and Guard::Run wraps
             // the call as the forms' slots are wrapped.
             QWidget* parent = host.HostWindow();
             Guard::Run(parent, [&] { CloseAssetMonthCommand(ctx, parent); });
         }},
        // Reopening is the same right as closing, as the ledger's 反结帐处理 goes with its 期末结帐.
        {{"m6", "mnuGdReopen", "固定资产反结帐", R::AssetMonthEnd, Opens::Own},
         [](const LedgerContext& ctx, CommandHost& host) {
             QWidget* parent = host.HostWindow();
             Guard::Run(parent, [&] { ReopenAssetMonthCommand(ctx, parent); });
         }},
    };
}
