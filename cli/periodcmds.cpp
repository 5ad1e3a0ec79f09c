// Review, posting, closing and automatic transfer on the command line: the
// same cores, checks in the same order and the same texts as the windows, each
// logged as the window logs it. Where a window asks, the command line has an
// option, and without it the answer is the safe "no".
#include <QCommandLineParser>

#include "cli/cli.h"
#include "cli/output.h"
#include "common/database.h"
#include "common/ledgerrights.h"
#include "common/posting.h"
#include "common/routines.h"
#include "ledger/periodend/closing.h"
#include "ledger/periodend/transfer.h"
#include "ledger/vouchers/review.h"
#include "ledger/vouchers/voucherquery.h"

namespace Cli {

namespace {

void addMonth(QCommandLineParser& p) { p.addOption({QStringLiteral("month"), QStringLiteral("会计期"), QStringLiteral("M")}); }

int requiredMonth(const QCommandLineParser& p)
{
    if (!p.isSet(QStringLiteral("month")))
        throw UsageError(QStringLiteral("缺少 --month"));
    return MonthOption(p, QStringLiteral("month"));
}

void loginFor(Context& ctx, int right)
{
    ctx.LoginAccountSet();
    ctx.RequireLedgerRight(right);
}

// The work is committed: an activity log that cannot be written must not make
// it look as if it were not.
void logDone(Context& ctx, const QString& text)
{
    try {
        ctx.Log(text);
    } catch (const VelmarError& e) {
        PrintError(QStringLiteral("日志写入失败(") + e.message() + ')');
    }
}

void requireOpeningConfirmed(Context& ctx)
{
    if (ReadParam(ctx.zt, 0) == QLatin1String("0"))
        throw VelmarError(QStringLiteral("期初余额尚未进行平衡确认"));
}

int review(Context& ctx, QCommandLineParser& p)
{
    const int month = requiredMonth(p);
    const bool undo = p.isSet(QStringLiteral("undo"));
    loginFor(ctx, LedgerRight::Review);
    // The voucher list of the month, as the reviewer's list shows it; the batch
    // passes over what the own-voucher rule or a posting forbids.
    VoucherFilter f;
    f.monthFrom = f.monthTo = month;
    const auto dates = PeriodDates(ctx.zt, month);
    f.dateFrom = dates.first;
    f.dateTo = dates.second;
    f.checked = undo ? FlagFilter::On : FlagFilter::Off;
    QList<qint64> pids;
    for (const VoucherListKey& k : VoucherListKeys(ctx.zt, f))
        pids << k.pid;
    const int changed = BatchReview(ctx.zt, ctx.session, pids, !undo);
    if (changed > 0)
        logDone(ctx, QStringLiteral("第%1期凭证%2，共 %3 张").arg(month).arg(undo ? QStringLiteral("批弃") : QStringLiteral("批审")).arg(changed));
    PrintLine(BatchReviewMessage(!undo, changed));
    return ExitOk;
}

int post(Context& ctx, QCommandLineParser& p)
{
    const int month = requiredMonth(p);
    const bool renumber = p.isSet(QStringLiteral("renumber"));
    loginFor(ctx, LedgerRight::Post);
    requireOpeningConfirmed(ctx);
    Database& zt = ctx.zt;
    const int year = ctx.session.AccountYear;
    if (!Posting::HasVouchersToPost(zt, year, month))
        throw VelmarError(QStringLiteral("本期未发现要过账的凭证，过账终止"));
    for (const auto& [type, name] : Posting::NumberingGaps(zt, year, month)) {
        if (!renumber)
            throw VelmarError(QStringLiteral("本期[") + name + QStringLiteral("]类凭证号不连续（--renumber 自动更正为连续），")
                              + QStringLiteral("凭证号不连续，过账终止"));
        Posting::RenumberVouchers(zt, year, month, type);
    }
    const QStringList unreviewed = Posting::UnreviewedVouchers(zt, year, month);
    if (!unreviewed.isEmpty())
        throw VelmarError(Posting::UnreviewedVouchersText(unreviewed));
    if (IsPeriodEnded(zt, month))
        throw VelmarError(QStringLiteral("本期已结账"));
    int posted = 0;
    try {
        posted = Posting::PostPeriod(zt, year, month, ctx.session.OperatorName);
    } catch (const VelmarError& e) {
        throw VelmarError(QStringLiteral("过账失败(") + e.message() + ')');
    }
    if (posted == 0)
        throw VelmarError(QStringLiteral("本期没有已审核未过账的凭证，未过账任何凭证"));
    logDone(ctx, QStringLiteral("第%1期凭证过账").arg(month));
    PrintLine(QStringLiteral("过账成功，共过账%1张凭证").arg(posted));
    return ExitOk;
}

int unpost(Context& ctx, QCommandLineParser& p)
{
    const int month = requiredMonth(p);
    loginFor(ctx, LedgerRight::Unpost);
    requireOpeningConfirmed(ctx);
    if (IsPeriodEnded(ctx.zt, month))
        throw VelmarError(QStringLiteral("本期已结账"));
    try {
        Posting::UnpostPeriod(ctx.zt, ctx.session.AccountYear, month);
    } catch (const VelmarError& e) {
        throw VelmarError(QStringLiteral("反过账失败(") + e.message() + ')');
    }
    logDone(ctx, QStringLiteral("第%1期凭证反过账").arg(month));
    PrintLine(QStringLiteral("反过账成功"));
    return ExitOk;
}

int closePeriod(Context& ctx, QCommandLineParser& p)
{
    const int month = requiredMonth(p);
    loginFor(ctx, LedgerRight::Close);
    requireOpeningConfirmed(ctx);
    const QString unposted = UnpostedVouchersRefusal(ctx.zt, ctx.session.AccountYear, month);
    if (!unposted.isEmpty())
        throw VelmarError(unposted);
    QString refusal;
    try {
        // The core closes only the first open period and says so otherwise.
        refusal = ClosePeriod(ctx.zt, ctx.session, month);
    } catch (const VelmarError& e) {
        throw VelmarError(QStringLiteral("结账失败(") + e.message() + ')');
    }
    if (!refusal.isEmpty())
        throw VelmarError(refusal);
    logDone(ctx, QStringLiteral("第%1期末结帐").arg(month));
    PrintLine(QStringLiteral("结帐成功"));
    return ExitOk;
}

int reopen(Context& ctx, QCommandLineParser& p)
{
    loginFor(ctx, LedgerRight::Reopen);
    requireOpeningConfirmed(ctx);
    const int period = PeriodToReopen(ctx.zt, ctx.session);
    if (period == 0)
        throw VelmarError(QStringLiteral("没有已结帐的会计期"));
    QString refusal;
    try {
        refusal = ReopenPeriod(ctx.zt, ctx.session, period);
    } catch (const VelmarError& e) {
        throw VelmarError(QStringLiteral("结账失败(") + e.message() + ')');
    }
    if (!refusal.isEmpty())
        throw VelmarError(refusal);
    logDone(ctx, QStringLiteral("第%1期末反结帐").arg(period));
    PrintLine(QStringLiteral("第%1期反结帐成功").arg(period));
    return ExitOk;
}

int transfer(Context& ctx, QCommandLineParser& p)
{
    bool ok = false;
    const int pid = RequiredOption(p, QStringLiteral("definition")).toInt(&ok);
    if (!ok || pid < 1)
        throw UsageError(QStringLiteral("--definition 应为转帐定义的编号"));
    QDate date = ctx.options().businessDate;
    if (p.isSet(QStringLiteral("date")))
        date = DateOption(p, QStringLiteral("date"));
    loginFor(ctx, LedgerRight::Transfer);
    logDone(ctx, QStringLiteral("自动转帐"));
    requireOpeningConfirmed(ctx);
    bool known = false;
    for (const TransferDefinition& d : TransferDefinitions(ctx.zt))
        known = known || d.pid == pid;
    if (!known)
        throw VelmarError(QStringLiteral("转帐定义不存在：%1").arg(pid));
    // The voucher's own "新增凭证" entry is written by the save, as from the window.
    const TransferOutcome out = ExecuteTransfer(ctx.zt, &ctx.sys, ctx.session, pid, date, QDate::currentDate());
    if (!out.done())
        throw VelmarError(out.message);
    PrintLine(out.message + ' ' + out.pzno);
    return ExitOk;
}

} // namespace

void RegisterPeriodCommands()
{
    Register({QStringLiteral("review"), QStringLiteral("批量审核一期的凭证（制证和审核不能是同一人）"),
              [](QCommandLineParser& p) {
                  addMonth(p);
                  p.addOption({QStringLiteral("undo"), QStringLiteral("批弃：取消审核")});
              },
              review});
    Register({QStringLiteral("post"), QStringLiteral("凭证过账"),
              [](QCommandLineParser& p) {
                  addMonth(p);
                  p.addOption({QStringLiteral("renumber"), QStringLiteral("凭证号不连续时自动更正为连续")});
              },
              post});
    Register({QStringLiteral("unpost"), QStringLiteral("凭证反过账"), addMonth, unpost});
    Register({QStringLiteral("close"), QStringLiteral("期末结帐"), addMonth, closePeriod});
    Register({QStringLiteral("reopen"), QStringLiteral("期末反结帐（最后一个已结帐的期间）"), [](QCommandLineParser&) {}, reopen});
    Register({QStringLiteral("transfer"), QStringLiteral("自动转帐：按转帐定义生成凭证"),
              [](QCommandLineParser& p) {
                  p.addOption({QStringLiteral("definition"), QStringLiteral("转帐定义编号"), QStringLiteral("N")});
                  p.addOption({QStringLiteral("date"), QStringLiteral("凭证日期（默认业务日期）"), QStringLiteral("yyyy-MM-dd")});
              },
              transfer});
}

} // namespace Cli
