// Cash-flow items on the command line: assigning them to the lines kept
// without, the check, and the 现金流量表 — the core's rows, as the windows show them.
#include <QCommandLineParser>

#include "cli/cli.h"
#include "cli/output.h"
#include "common/database.h"
#include "common/ledgerrights.h"
#include "common/routines.h"
#include "ledger/cashflow/cashflow.h"

namespace Cli {

namespace {

void addRange(QCommandLineParser& p)
{
    p.addOption({QStringLiteral("from"), QStringLiteral("起始会计期（默认第一个未结账期，全部结账时为最后一期）"), QStringLiteral("M")});
    p.addOption({QStringLiteral("to"), QStringLiteral("截止会计期（默认同起始期）"), QStringLiteral("M")});
}

// The months given, checked before the login; the defaults after it, as the windows take them.
QPair<int, int> range(const QCommandLineParser& p)
{
    // A month not given stays 0 here, so the defaults can wait for fill, after the login has
    // opened the account set.
    int from = p.isSet(QStringLiteral("from")) ? MonthOption(p, QStringLiteral("from")) : 0;
    int to = p.isSet(QStringLiteral("to")) ? MonthOption(p, QStringLiteral("to")) : 0;
    // Only two given months can be compared before the login. For example, --from 5 --to 3 is
    // refused at once, with no password asked.
    if (from > 0 && to > 0 && to < from)
        throw UsageError(QStringLiteral("--to 不能早于 --from"));
    return {from, to};
}

// Runs after the login. An unset start becomes the default period and an unset end becomes the
// start, so --from 4 alone means months 4 to 4.
void fill(Context& ctx, QPair<int, int>& r)
{
    if (r.first == 0)
        r.first = DefaultPeriod(ctx.zt, ctx.session);
    if (r.second == 0)
        r.second = r.first;
    // Checked again because a default start can pass a given end: with default period 6 and --to 3
    // the range would run from 6 to 3.
    if (r.second < r.first)
        throw UsageError(QStringLiteral("--to 不能早于 --from"));
}

// Option errors surface before the login and the right check before any reading; the proposed rows
// are then either only shown (--dry-run) or written.
int assign(Context& ctx, QCommandLineParser& p)
{
    QPair<int, int> r = range(p);
    const bool dryRun = p.isSet(QStringLiteral("dry-run"));
    ctx.LoginAccountSet();
    ctx.RequireLedgerRight(LedgerRight::VoucherEntry);
    fill(ctx, r);
    const int year = ctx.session.AccountYear;
    const QList<CashFlow::Assignment> rows = CashFlow::ProposeAssignments(ctx.zt, year, r.first, r.second);
    // A row counts as assignable only when the proposal gave it an item code; the others stay
    // without one.
    int proposed = 0;
    for (const CashFlow::Assignment& a : rows)
        proposed += a.xmcode.isEmpty() ? 0 : 1;
    if (dryRun) {
        WriteReport(CashFlow::AssignmentTable(rows, year, r.first, r.second), p);
        PrintError(QStringLiteral("未指定项目的现金银行分录 %1 条，可分配 %2 条（未写入）").arg(rows.size()).arg(proposed));
        return ExitOk;
    }
    // written may fall short of rows.size(), and the difference is reported as the lines that
    // could not be assigned: 10 rows with 7 written prints 3.
    const int written = CashFlow::WriteAssignments(ctx.zt, rows);
    try {
        ctx.Log(QStringLiteral("分配现金流量项目%1月至%2月，%3条").arg(r.first).arg(r.second).arg(written));
    } catch (const VelmarError&) {
        // The items are written; a log that cannot be written does not undo them.
    }
    PrintLine(QStringLiteral("已分配现金流量项目 %1 条，未能分配 %2 条").arg(written).arg(rows.size() - written));
    return ExitOk;
}

int check(Context& ctx, QCommandLineParser& p)
{
    QPair<int, int> r = range(p);
    ctx.LoginAccountSet();
    ctx.RequireLedgerRight(LedgerRight::VoucherQuery);
    fill(ctx, r);
    WriteReport(CashFlow::LinesWithoutItem(ctx.zt, ctx.session.AccountYear, r.first, r.second), p);
    return ExitOk;
}

int statement(Context& ctx, QCommandLineParser& p)
{
    QPair<int, int> r = range(p);
    ctx.LoginAccountSet();
    ctx.RequireLedgerRight(LedgerRight::Reports);
    fill(ctx, r);
    try {
        // The log is tried before the statement is built, and its failure is swallowed, so the
        // report still follows.
        ctx.Log(QStringLiteral("现金流量表"));
    } catch (const VelmarError&) {
        // As in the window: a log that cannot be written does not keep the report from the user.
    }
    Report rep = CashFlow::Statement(ctx.zt, ctx.session.AccountYear, r.first, r.second);
    const QString company = ReadParam(ctx.zt, Param::Company);
    // The company line goes above the head lines the statement brought; with no company name set,
    // nothing is added.
    if (!company.isEmpty())
        rep.headLines.prepend(QStringLiteral("编制单位：") + company);
    WriteReport(rep, p);
    return ExitOk;
}

} // namespace

void RegisterCashFlowCommands()
{
    Register({QStringLiteral("cashflow assign"), QStringLiteral("按分配规则为未指定现金流量项目的现金银行分录分配项目"),
              [](QCommandLineParser& p) {
                  addRange(p);
                  p.addOption({QStringLiteral("dry-run"), QStringLiteral("只列出将分配的项目，不写入")});
                  // An empty table for months 1 to 1 is built only to learn its columns; the note
                  // tells the user the output options matter only with --dry-run, since a real run
                  // prints one line.
                  AddOutputOptions(p, CashFlow::AssignmentTable({}, 0, 1, 1).columns, QStringLiteral("只在 --dry-run 时输出。"));
              },
              assign});
    Register({QStringLiteral("cashflow check"), QStringLiteral("列出未指定现金流量项目的现金银行分录"),
              [](QCommandLineParser& p) {
                  addRange(p);
                  // The check offers every column of the assignment table except the last.
                  QList<ReportColumn> fields = CashFlow::AssignmentTable({}, 0, 1, 1).columns;
                  fields.removeLast();
                  AddOutputOptions(p, fields);
              },
              check});
    Register({QStringLiteral("report cashflow"), QStringLiteral("现金流量表"),
              [](QCommandLineParser& p) {
                  addRange(p);
                  AddOutputOptions(p, CashFlow::StatementColumns());
              },
              statement});
}

} // namespace Cli
