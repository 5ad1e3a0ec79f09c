// Fixed assets on the command line: the month's depreciation and its voucher,
// the module's month end, and the module's reports, through the same cores
// and texts as the windows.
#include <QCommandLineParser>

#include "cli/cli.h"
#include "cli/output.h"
#include "common/ledgerrights.h"
#include "common/routines.h"
#include "ledger/assets/assets.h"

namespace Cli {

namespace {

void addMonth(QCommandLineParser& p) { p.addOption({QStringLiteral("month"), QStringLiteral("会计期"), QStringLiteral("M")}); }

void login(Context& ctx, int right, const QString& logText = {})
{
    ctx.LoginAccountSet();
    ctx.RequireLedgerRight(right);
    if (logText.isEmpty())
        return;
    try {
        ctx.Log(logText);
    } catch (const VelmarError& e) {
        PrintError(QStringLiteral("日志写入失败(") + e.message() + ')');
    }
}

int monthOf(Context& ctx, const QCommandLineParser& p)
{
    return p.isSet(QStringLiteral("month")) ? MonthOption(p, QStringLiteral("month"))
                                            : AssetMonth(ctx.zt, ctx.session);
}

int finish(Context& ctx, const ProcedureOutcome& out)
{
    if (!out.done())
        throw VelmarError(out.message.isEmpty() ? QStringLiteral("未执行") : out.message);
    if (!out.logText.isEmpty()) {
        try {
            ctx.Log(out.logText);
        } catch (const VelmarError& e) {
            PrintError(QStringLiteral("日志写入失败(") + e.message() + ')');
        }
    }
    PrintLine(out.reference.isEmpty() ? out.message : out.message + ' ' + out.reference);
    return ExitOk;
}

int depreciate(Context& ctx, QCommandLineParser& p)
{
    login(ctx, LedgerRight::Depreciate);
    DepreciationRequest r;
    r.month = monthOf(ctx, p);
    r.pztp = p.value(QStringLiteral("type")).trimmed();
    r.again = p.isSet(QStringLiteral("again"));
    ProcedureUi ui;
    ui.ask = [](const QString& question) {
        PrintError(question + QStringLiteral("否（--again 则是）"));
        return false;
    };
    return finish(ctx, RunDepreciation(ctx.zt, &ctx.sys, ctx.session, r, QDate::currentDate(), ui));
}

int closeMonth(Context& ctx, QCommandLineParser&)
{
    login(ctx, LedgerRight::AssetMonthEnd);
    return finish(ctx, CloseAssetMonth(ctx.zt, ctx.session));
}

int list(Context& ctx, QCommandLineParser& p)
{
    login(ctx, LedgerRight::DepreciationList, QStringLiteral("折旧清单"));
    WriteReport(DepreciationListReport(ctx.zt, ctx.session.AccountYear, monthOf(ctx, p)), p);
    return ExitOk;
}

int allocation(Context& ctx, QCommandLineParser& p)
{
    login(ctx, LedgerRight::DepreciationAllocation, QStringLiteral("折旧费用分配表"));
    WriteReport(AllocationReport(ctx.zt, ctx.session.AccountYear, monthOf(ctx, p)), p);
    return ExitOk;
}

int general(Context& ctx, QCommandLineParser& p)
{
    login(ctx, LedgerRight::AssetGeneralLedger, QStringLiteral("固定资产总帐"));
    WriteReport(AssetGeneralLedgerReport(ctx.zt, ctx.session.AccountYear, monthOf(ctx, p)), p);
    return ExitOk;
}

int ledger(Context& ctx, QCommandLineParser& p)
{
    const QString card = p.value(QStringLiteral("card")).trimmed();
    if (card.isEmpty())
        throw UsageError(QStringLiteral("缺少 --card"));
    login(ctx, LedgerRight::AssetLedger, QStringLiteral("固定资产明细帐"));
    WriteReport(AssetLedgerReport(ctx.zt, card, ctx.session.AccountYear), p);
    return ExitOk;
}

int reconcile(Context& ctx, QCommandLineParser& p)
{
    login(ctx, LedgerRight::AssetCards);
    const int month = monthOf(ctx, p);
    const ReportTable t = ReconciliationReport(ctx.zt, ctx.session.AccountYear, std::min(month, 12));
    WriteReport(t, p);
    for (const QVariantList& row : t.rows)
        if (!IsZeroAmount(row.at(4).toDouble()))
            throw VelmarError(QStringLiteral("卡片与帐簿不符"));
    return ExitOk;
}

} // namespace

void RegisterAssetCommands()
{
    Register({QStringLiteral("depreciate"), QStringLiteral("计提折旧：固定资产当前期间的折旧，生成凭证"),
              [](QCommandLineParser& p) {
                  addMonth(p);
                  p.addOption({QStringLiteral("type"), QStringLiteral("凭证类型（默认上次所用的类型）"), QStringLiteral("T")});
                  p.addOption({QStringLiteral("again"), QStringLiteral("该期已计提时重新计提（替换其未审核的折旧凭证）")});
              },
              depreciate});
    Register({QStringLiteral("assets close"), QStringLiteral("固定资产月末结帐"), [](QCommandLineParser&) {},
              closeMonth});
    Register({QStringLiteral("report depreciation"), QStringLiteral("折旧清单"),
              [](QCommandLineParser& p) {
                  addMonth(p);
                  AddOutputOptions(p, DepreciationListColumns());
              },
              list});
    Register({QStringLiteral("report depreciation-allocation"), QStringLiteral("折旧费用分配表"),
              [](QCommandLineParser& p) {
                  addMonth(p);
                  AddOutputOptions(p, AllocationColumns());
              },
              allocation});
    Register({QStringLiteral("report assets"), QStringLiteral("固定资产总帐"),
              [](QCommandLineParser& p) {
                  addMonth(p);
                  AddOutputOptions(p, AssetGeneralLedgerColumns());
              },
              general});
    Register({QStringLiteral("report asset"), QStringLiteral("固定资产明细帐"),
              [](QCommandLineParser& p) {
                  p.addOption({QStringLiteral("card"), QStringLiteral("卡片编号"), QStringLiteral("CODE")});
                  AddOutputOptions(p, AssetLedgerColumns());
              },
              ledger});
    Register({QStringLiteral("report assets-check"), QStringLiteral("固定资产卡片与1601/1602对帐（有差额时退出码非0）"),
              [](QCommandLineParser& p) {
                  addMonth(p);
                  AddOutputOptions(p, ReconciliationColumns());
              },
              reconcile});
}

} // namespace Cli
