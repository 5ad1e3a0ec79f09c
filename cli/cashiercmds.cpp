// The cashier's work on the command line: the cash and bank journals, bank
// statements and their reconciliation, from the same core as the windows.
#include <QCommandLineParser>

#include "cli/cli.h"
#include "cli/output.h"
#include "common/ledgerrights.h"
#include "common/routines.h"
#include "ledger/cashier/cashbook.h"

namespace Cli {

namespace {

// The login, then the right of the journal the account keeps, then the
// entry the window writes when it opens.
void loginForJournal(Context& ctx, const QString& kmcode, QString& name)
{
    ctx.LoginAccountSet();
    name = Cashier::JournalName(ctx.zt, kmcode);
    ctx.RequireLedgerRight(name == QStringLiteral("银行日记账") ? LedgerRight::BankJournal : LedgerRight::CashJournal);
    try {
        ctx.Log(name);
    } catch (const VelmarError&) {
        // A log that cannot be written does not keep the book from the user.
    }
}

QDate optionalDate(const QCommandLineParser& p, const QString& name)
{
    return p.isSet(name) ? DateOption(p, name) : QDate();
}

int cashbook(Context& ctx, QCommandLineParser& p)
{
    Cashier::JournalChoice c;
    c.AccountCode = RequiredOption(p, QStringLiteral("account"));
    c.From = optionalDate(p, QStringLiteral("from"));
    c.To = optionalDate(p, QStringLiteral("to"));
    c.IncludeUnposted = !p.isSet(QStringLiteral("posted-only"));
    if (c.From.isValid() && c.To.isValid() && c.To < c.From)
        throw UsageError(QStringLiteral("--to 不能早于 --from"));
    QString name;
    loginForJournal(ctx, c.AccountCode, name);
    const Cashier::Journal j = Cashier::CashJournal(ctx.zt, ctx.session, c);
    Report r = Cashier::JournalTable(j, ctx.session.AccountYear);
    r.title = j.kmcode + '-' + AccountFullName(ctx.zt, j.kmcode) + ' ' + name;
    r.headLines << Cashier::JournalTitleLine(ctx.zt, ctx.session, c);
    WriteReport(r, p);
    return ExitOk;
}

QList<ReportColumn> journalFields()
{
    return Cashier::JournalColumns(0, true);
}

} // namespace

void RegisterCashierCommands()
{
    Register({QStringLiteral("report cashbook"), QStringLiteral("现金日记账、银行日记账"),
              [](QCommandLineParser& p) {
                  p.addOption({QStringLiteral("account"), QStringLiteral("现金或银行存款科目代码"), QStringLiteral("C")});
                  p.addOption({QStringLiteral("from"), QStringLiteral("起始日期（默认会计年度第一天）"), QStringLiteral("yyyy-MM-dd")});
                  p.addOption({QStringLiteral("to"), QStringLiteral("截止日期（默认会计年度最后一天）"), QStringLiteral("yyyy-MM-dd")});
                  p.addOption({QStringLiteral("posted-only"), QStringLiteral("只含已过账凭证")});
                  AddOutputOptions(p, journalFields(), QStringLiteral("jstp、jsno 只在银行日记账"));
              },
              cashbook});
}

} // namespace Cli
