#include "ledger/shell/forms/ledgercommands.h"

#include <QStyle>

#include "common/ledgerrights.h"

using Commands::Command;
using Commands::Opens;

namespace {

Commands::Table build()
{
    // {menu, name, caption, code, opens, form, mode, button, buttonCaption, icon, buttonGroup, hidden}
    Commands::Table t = {
        {"m1", "mnuPzNew", "填制凭证", LedgerRight::VoucherEntry, Opens::Modal, "TfrmPz", 0, "btnPzNew", {}, QStyle::SP_FileIcon},
        {"m1", "mnuPzCheck", "凭证审核", LedgerRight::Review, Opens::WithSelection, "TfrmPzQuerySel", 0, "btnPzCheck", {},
         QStyle::SP_DialogApplyButton},
        {"m1", "mnuPzReg", "凭证过账", LedgerRight::Post, Opens::Modal, "TfrmPzReg", 1, "btnPzReg", {}, QStyle::SP_DialogSaveButton},
        {"m1", "mnuPzQuery", "凭证查询", LedgerRight::VoucherQuery, Opens::WithSelection, "TfrmPzQuerySel", 0, "btnPzQuery", {},
         QStyle::SP_FileDialogContentsView},
        {"m1", "mnuPjtype", "凭证汇总", LedgerRight::VoucherSummary, Opens::WithSelection, "TfrmPzSumSel"},

        {"m2", "mnuBookTotal", "总分类帐", LedgerRight::GeneralLedger, Opens::WithSelection, "TfrmBookSel", 0, "btnBookTotal", {},
         QStyle::SP_FileDialogDetailedView, true},
        {"m2", "mnuBookDetail", "明细帐", LedgerRight::DetailLedger, Opens::WithSelection, "TfrmBookSel", 0, "btnBookDetail", {},
         QStyle::SP_FileDialogListView},
        {"m2", "N3", "帐龄分析", LedgerRight::Aging, Opens::WithSelection, "TfrmZlRepSel"},

        {"m3", "mnuHsDetail", "核算项目明细表", LedgerRight::ItemDetail, Opens::WithSelection, "TfrmHsDetailSel", 0, "btnHsDetail",
         "核算项目", QStyle::SP_DirIcon},
        {"m3", "mnuXsDj", "核算项目汇总表", LedgerRight::ItemSummary, Opens::WithSelection, "TfrmHsTotalSel"},
        {"m3", "N44", "科目余额表", LedgerRight::AccountBalance, Opens::WithSelection, "TfrmKmyeRepSel"},
        {"m3", "N32", "会计报表", LedgerRight::Reports, Opens::Modal, "TfrmMyRep", 0},

        {"m4", "mnuSaleDayRep", "期末调汇", LedgerRight::ExchangeAdjustment, Opens::Nothing, {}, 0, {}, {}, 0, false, true},
        {"m4", "mnuSfcDayRep", "自动转帐", LedgerRight::Transfer, Opens::Modal, "TfrmZzAuto", 0},
        {"m4", "N38", "期末结帐", LedgerRight::Close, Opens::Modal, "TfrmEndAcc", 1},
        {"m4", "N49"},
        {"m4", "N51", "反过账处理", LedgerRight::Unpost, Opens::Modal, "TfrmPzReg", 2},
        {"m4", "N27", "反结帐处理", LedgerRight::Reopen, Opens::Modal, "TfrmEndAcc", 2},
    };

    // The wages and fixed-asset menus are reserved: never shown, their codes
    // only hold their place in the permission tables.
    const char* const wages[] = {"工资项目设置", "职员工资档案", "工资数据录入", "工资计算", "个人所得税计算",
                                 "工资发放表", "工资汇总表", "工资费用分配", "工资转帐凭证", "工资月末处理"};
    const char* const assets[] = {"资产类别", "使用部门", "增减方式", "使用状况", "折旧方法", "资产卡片录入",
                                  "资产增加", "资产减少", "资产变动", "计提折旧", "折旧清单", "固定资产明细帐",
                                  "固定资产总帐", "折旧费用分配表", "资产盘点", "固定资产转帐凭证",
                                  "固定资产月末结帐"};
    auto reserved = [&t](const char* menu, const char* prefix, int first, const auto& captions) {
        int code = first;
        for (const char* caption : captions) {
            t.append({menu, QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(code), QString::fromUtf8(caption), code});
            code += 2;
        }
    };
    reserved("m5", "mnuGz", 1901, wages);
    reserved("m6", "mnuGd", 2101, assets);

    t += Commands::Table{
        {"m7", "mnuKmzd", "会计科目", LedgerRight::Accounts, Opens::Modal, "TfrmKmzd", 0, "btnKmzd", {}, QStyle::SP_FileDialogInfoView, true},
        {"m7", "mnuKcCbAdjust", "核算项目", LedgerRight::Items, Opens::MdiChild, "TfrmHsxm", 2},
        {"m7", "N29", "结算方式", LedgerRight::SettlementMethods, Opens::MdiChild, "TfrmJsType", 1},
        {"m7", "N4", "币别设置", LedgerRight::Currencies, Opens::MdiChild, "TfrmBbType", 2},
        {"m7", "N7", "摘要设置", LedgerRight::Abstracts, Opens::MdiChild, "TfrmBrief", 1},
        {"m7", "N48"},
        {"m7", "N33", "期初余额", LedgerRight::OpeningBalances, Opens::MdiChild, "TfrmKmye", 2},

        {"m8", "N8", "帮助主题", 0, Opens::Own},
        {"m8", "N10", "关于...", 0, Opens::Own},

        // On the tool bar only; the main window's own slots btnLoginClick and btnCloseClick.
        {{}, "btnLogin", "重新登陆", 0, Opens::Own, {}, 0, "btnLogin", {}, QStyle::SP_BrowserReload},
        {{}, "btnClose", "退出系统", 0, Opens::Own, {}, 0, "btnClose", {}, QStyle::SP_DialogCloseButton},
    };
    return t;
}

} // namespace

const QList<Commands::Menu>& LedgerMenus()
{
    static const QList<Commands::Menu> menus = {
        {"m1", "【凭证管理】"}, {"m2", "【帐簿管理】"}, {"m3", "【报表管理】"},     {"m4", "【期末处理】"},
        {"m5", "【工资管理】", true}, {"m6", "【固定资产】", true}, {"m7", "【初始设置】"}, {"m8", "【系统帮助】"},
    };
    return menus;
}

const Commands::Table& LedgerCommands()
{
    static const Commands::Table table = build();
    return table;
}
