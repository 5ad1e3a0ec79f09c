// Review, posting, closing and automatic transfer on the command line: the
// same cores, checks in the same order and the same texts as the windows, each
// logged as the window logs it. Where a window asks, the command line has an
// option, and without it the answer is the safe "no".
#include <QCommandLineParser>

#include "cli/cli.h"
#include "cli/output.h"
#include "common/ledgerrights.h"
#include "ledger/periodend/periodprocedures.h"
#include "ledger/periodend/revaluation.h"
#include "ledger/vouchers/voucherquery.h"
#include "ledger/vouchers/voucherprocedures.h"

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

// The procedure's questions on the command line: the command itself is the
// go-ahead; a choice is answered by its option and said on standard error.
ProcedureUi questionsAnsweredBy(bool yes, const QString& option)
{
    ProcedureUi ui;
    ui.ask = [yes, option](const QString& question) {
        QString q = question;
        q.remove('\r');
        PrintError(q + (yes ? QStringLiteral("是") : QStringLiteral("否（") + option + QStringLiteral(" 则是）")));
        return yes;
    };
    return ui;
}

// How a procedure ended: done is logged and printed, anything else fails the run with its text.
int finish(Context& ctx, const ProcedureOutcome& out)
{
    if (!out.done())
        throw VelmarError(out.message.isEmpty() ? QStringLiteral("未执行") : out.message);
    if (!out.logText.isEmpty())
        logDone(ctx, out.logText);
    PrintLine(out.reference.isEmpty() ? out.message : out.message + ' ' + out.reference);
    return ExitOk;
}

int review(Context& ctx, QCommandLineParser& p)
{
    const int month = requiredMonth(p);
    const bool undo = p.isSet(QStringLiteral("undo"));
    loginFor(ctx, LedgerRight::Review);
    // The voucher list of the month, as the reviewer's list shows it; the batch
    // passes over what the own-voucher rule or a posting forbids.
    const QList<qint64> pids = PeriodVouchersToReview(ctx.zt, month, !undo);
    ProcedureOutcome out = RunBatchReview(ctx.zt, ctx.session, pids, !undo, {});
    if (out.count > 0)
        out.logText = QStringLiteral("第%1期凭证%2，共 %3 张").arg(month).arg(undo ? QStringLiteral("批弃") : QStringLiteral("批审")).arg(out.count);
    return finish(ctx, out);
}

int post(Context& ctx, QCommandLineParser& p)
{
    const int month = requiredMonth(p);
    const bool renumber = p.isSet(QStringLiteral("renumber"));
    loginFor(ctx, LedgerRight::Post);
    return finish(ctx, RunPosting(ctx.zt, ctx.session, month, questionsAnsweredBy(renumber, QStringLiteral("--renumber"))));
}

int unpost(Context& ctx, QCommandLineParser& p)
{
    const int month = requiredMonth(p);
    loginFor(ctx, LedgerRight::Unpost);
    return finish(ctx, RunUnposting(ctx.zt, ctx.session, month, {}));
}

int closePeriod(Context& ctx, QCommandLineParser& p)
{
    const int month = requiredMonth(p);
    loginFor(ctx, LedgerRight::Close);
    // The core closes only the first open period and says so otherwise.
    return finish(ctx, RunClosing(ctx.zt, ctx.session, month,
                                  questionsAnsweredBy(p.isSet(QStringLiteral("ignore-pnl")), QStringLiteral("--ignore-pnl"))));
}

int reopen(Context& ctx, QCommandLineParser&)
{
    loginFor(ctx, LedgerRight::Reopen);
    return finish(ctx, RunReopening(ctx.zt, ctx.session, {}));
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
    // As the window is logged when it opens.
    logDone(ctx, QStringLiteral("自动转帐"));
    ProcedureUi ui;
    ui.askDate = [date](QDate& d) {
        d = date;
        return true;
    };
    // The voucher's own "新增凭证" entry is written by the save, as from the window.
    return finish(ctx, RunTransfer(ctx.zt, &ctx.sys, ctx.session, pid, QDate::currentDate(), ui));
}

int revalue(Context& ctx, QCommandLineParser& p)
{
    const int month = requiredMonth(p);
    loginFor(ctx, LedgerRight::ExchangeAdjustment);
    RevaluationRequest request;
    // The adjustment values the balances at the period's end: its voucher is dated there.
    request.date = p.isSet(QStringLiteral("date")) ? DateOption(p, QStringLiteral("date"))
                                                   : PeriodDates(ctx.zt, month).second;
    if (!request.date.isValid())
        request.date = QDate(ctx.session.AccountYear, month, 1).addMonths(1).addDays(-1);
    if (request.date.month() != month)
        throw UsageError(QStringLiteral("--date 应在第%1期内").arg(month));
    request.lossAccount = p.isSet(QStringLiteral("account")) ? p.value(QStringLiteral("account")).trimmed()
                                                             : RevaluationAccount(ctx.zt);
    request.pztp = RevaluationVoucherType(ctx.zt);
    request.again = p.isSet(QStringLiteral("again"));
    request.unposted = p.isSet(QStringLiteral("unposted"));
    // As the window is logged when it opens.
    logDone(ctx, QStringLiteral("期末调汇"));
    ProcedureUi ui;
    ui.ask = [](const QString& question) {
        const QString option = question.contains(QStringLiteral("再次")) ? QStringLiteral("--again")
                                                                        : QStringLiteral("--unposted");
        PrintError(question + QStringLiteral("否（") + option + QStringLiteral(" 则是）"));
        return false;
    };
    const RevaluationOutcome out = RunRevaluation(ctx.zt, &ctx.sys, ctx.session, request, QDate::currentDate(), ui);
    if (out.plan.hasAccounts())
        WriteReport(RevaluationReport(out.plan, ctx.session.AccountYear, month), p);
    return finish(ctx, out.outcome);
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
    Register({QStringLiteral("close"), QStringLiteral("期末结帐"),
              [](QCommandLineParser& p) {
                  addMonth(p);
                  p.addOption({QStringLiteral("ignore-pnl"), QStringLiteral("年末尚未结转损益或本年利润时仍然结帐")});
              },
              closePeriod});
    Register({QStringLiteral("reopen"), QStringLiteral("期末反结帐（最后一个已结帐的期间）"), [](QCommandLineParser&) {}, reopen});
    Register({QStringLiteral("transfer"), QStringLiteral("自动转帐：按转帐定义生成凭证"),
              [](QCommandLineParser& p) {
                  p.addOption({QStringLiteral("definition"), QStringLiteral("转帐定义编号"), QStringLiteral("N")});
                  p.addOption({QStringLiteral("date"), QStringLiteral("凭证日期（默认业务日期）"), QStringLiteral("yyyy-MM-dd")});
              },
              transfer});
    Register({QStringLiteral("revalue"), QStringLiteral("期末调汇：按期末汇率调整外币科目的本位币余额，生成凭证"),
              [](QCommandLineParser& p) {
                  addMonth(p);
                  p.addOption({QStringLiteral("account"), QStringLiteral("汇兑损益科目（默认上次所用的科目）"), QStringLiteral("CODE")});
                  p.addOption({QStringLiteral("date"), QStringLiteral("凭证日期（默认该期最后一天）"), QStringLiteral("yyyy-MM-dd")});
                  p.addOption({QStringLiteral("again"), QStringLiteral("该期已做过期末调汇时再次调汇")});
                  p.addOption({QStringLiteral("unposted"), QStringLiteral("有未过账的凭证时仍按已过账的余额调汇")});
                  AddOutputOptions(p, RevaluationReport({}, 0, 0).columns);
              },
              revalue});
}

} // namespace Cli
