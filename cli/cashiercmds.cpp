// The cashier's work on the command line: the cash and bank journals, bank
// statements and their reconciliation, from the same core as the windows.
#include <QCommandLineParser>
#include <QFileInfo>
#include <QSet>
#include <cmath>

#include "cli/cli.h"
#include "cli/output.h"
#include "common/ledgerrights.h"
#include "common/routines.h"
#include "ledger/cashier/cashbook.h"
#include "ledger/cashier/reconcile.h"
#include "ledger/cashier/statements.h"

namespace Cli {

namespace {

// The login, then the right of the journal the account keeps, then the
// entry the window writes when it opens.
void loginForJournal(Context& ctx, const QString& kmcode, QString& name)
{
    // The account set must be open before the journal name can be read, and the name decides which
    // right is checked.
    ctx.LoginAccountSet();
    name = Cashier::JournalName(ctx.zt, kmcode);
    // Only the exact name of the bank journal asks for the bank-journal right; any other name asks
    // for the cash-journal right.
    ctx.RequireLedgerRight(name == QStringLiteral("银行日记账") ? LedgerRight::BankJournal : LedgerRight::CashJournal);
    try {
        ctx.Log(name);
    } catch (const VelmarError&) {
        // A log that cannot be written does not keep the book from the user.
    }
}

QDate optionalDate(const QCommandLineParser& p, const QString& name)
{
    // An invalid QDate stands for an option not given, which the cashier core receives as is.
    return p.isSet(name) ? DateOption(p, name) : QDate();
}

int cashbook(Context& ctx, QCommandLineParser& p)
{
    Cashier::JournalChoice c;
    c.AccountCode = RequiredOption(p, QStringLiteral("account"));
    c.From = optionalDate(p, QStringLiteral("from"));
    c.To = optionalDate(p, QStringLiteral("to"));
    // Unposted vouchers are included unless --posted-only is set.
    c.IncludeUnposted = !p.isSet(QStringLiteral("posted-only"));
    // Compared only when both dates were given, and before the login, so a reversed range costs no
    // password prompt.
    if (c.From.isValid() && c.To.isValid() && c.To < c.From)
        throw UsageError(QStringLiteral("--to 不能早于 --from"));
    QString name;
    loginForJournal(ctx, c.AccountCode, name);
    const Cashier::Journal j = Cashier::CashJournal(ctx.zt, ctx.session, c);
    Report r = Cashier::JournalTable(j, ctx.session.AccountYear);
    // The title is built here from the code, the full account name and the journal name that
    // loginForJournal filled in, e.g. "1002-… 银行日记账".
    r.title = j.kmcode + '-' + AccountFullName(ctx.zt, j.kmcode) + ' ' + name;
    r.headLines << Cashier::JournalTitleLine(ctx.zt, ctx.session, c);
    WriteReport(r, p);
    return ExitOk;
}

QList<ReportColumn> journalFields()
{
    // These columns are what the output options offer for the cashbook report.
    return Cashier::JournalColumns(0, true);
}

void login(Context& ctx, int right)
{
    ctx.LoginAccountSet();
    ctx.RequireLedgerRight(right);
}

// Unlike the swallowed logs of the journal, a failed entry here is reported on the error stream,
// but the command still succeeds.
void logQuietly(Context& ctx, const QString& text)
{
    try {
        ctx.Log(text);
    } catch (const VelmarError& e) {
        PrintError(QStringLiteral("日志写入失败(") + e.message() + ')');
    }
}

double amountOption(const QCommandLineParser& p, const QString& name)
{
    // An unset amount is 0, so a caller that needs the value must check for it first, as
    // bankOpening does.
    if (!p.isSet(name))
        return 0;
    bool ok = false;
    const double v = p.value(name).toDouble(&ok);
    // Text that is not a number, and values such as "inf" or "nan" that parse but are not finite,
    // are refused: "12.5" gives 12.5 and "abc" throws.
    if (!ok || !std::isfinite(v))
        throw UsageError(QStringLiteral("--") + name + QStringLiteral(" 应为金额：") + p.value(name));
    return v;
}

// "date=1,debit=4,credit=5" over the remembered mapping; --header sets the title rows.
Cashier::StatementMapping mappingOption(const QCommandLineParser& p, Cashier::StatementMapping m)
{
    // A given --map replaces the remembered mapping as a whole instead of editing it.
    if (p.isSet(QStringLiteral("map"))) {
        Cashier::StatementMapping given;
        // Every field starts at 0 and keeps it unless listed, so "date=1,debit=4" leaves method,
        // number, credit and brief at 0. Only the header rows carry over from the remembered
        // mapping.
        given.date = given.method = given.number = given.debit = given.credit = given.brief = 0;
        given.headerRows = m.headerRows;
        for (const QString& part : p.value(QStringLiteral("map")).split(',', Qt::SkipEmptyParts)) {
            const QStringList kv = part.split('=');
            bool ok = false;
            const int column = kv.value(1).trimmed().toInt(&ok);
            const QString field = kv.value(0).trimmed();
            int* target = field == QLatin1String("date")     ? &given.date
                          : field == QLatin1String("method") ? &given.method
                          : field == QLatin1String("number") ? &given.number
                          : field == QLatin1String("debit")  ? &given.debit
                          : field == QLatin1String("credit") ? &given.credit
                          : field == QLatin1String("brief")  ? &given.brief
                                                             : nullptr;
            // Each part must be exactly one known field, one "=" and a column from 0 to 100; a
            // field listed twice takes its last column.
            if (kv.size() != 2 || !ok || column < 0 || column > 100 || !target)
                throw UsageError(QStringLiteral("--map 应为 字段=列号,…（字段 date、method、number、debit、credit、brief）：") + part);
            *target = column;
        }
        m = given;
    }
    // --header is applied after --map and also works alone, changing only the header rows of the
    // remembered mapping; negative or non-numeric counts are refused.
    if (p.isSet(QStringLiteral("header"))) {
        bool ok = false;
        m.headerRows = p.value(QStringLiteral("header")).toInt(&ok);
        if (!ok || m.headerRows < 0)
            throw UsageError(QStringLiteral("--header 应为标题行数"));
    }
    return m;
}

int bankImport(Context& ctx, QCommandLineParser& p)
{
    const QString path = p.positionalArguments().value(0);
    // The suffix is lowercased, so "x.CSV" passes; type and existence are checked before the
    // login, so a wrong path asks for no password.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("csv") && suffix != QLatin1String("xlsx"))
        throw UsageError(QStringLiteral("只能导入 .csv 或 .xlsx 文件：") + path);
    if (!QFileInfo(path).isFile())
        throw VelmarError(QStringLiteral("文件不存在：") + path);
    const QString kmcode = RequiredOption(p, QStringLiteral("account"));
    login(ctx, LedgerRight::BankStatement);
    // The remembered mapping of the account is read first, so --map and --header apply on top of
    // it.
    const Cashier::StatementMapping map = mappingOption(p, Cashier::ReadStatementMapping(ctx.zt, kmcode));
    const Cashier::StatementImport in = Cashier::ImportStatement(ctx.zt, ctx.session, kmcode, path, map, ctx.operatorName);
    // On failure every fault is printed, with its row number when it has one (row > 0), and the
    // command fails without logging.
    if (!in.ok()) {
        for (const Cashier::StatementFault& f : in.faults)
            PrintError(f.row > 0 ? QStringLiteral("第%1行：").arg(f.row) + f.message : f.message);
        PrintError(QStringLiteral("导入失败，未保存任何对账单行"));
        return ExitFailed;
    }
    logQuietly(ctx, QStringLiteral("导入银行对账单 %1 %2行").arg(kmcode).arg(in.saved));
    // The mapping actually used is echoed, so the user can see which columns were read.
    PrintLine(QStringLiteral("导入成功，共 %1 行（列：%2）").arg(in.saved).arg(map.toText()));
    return ExitOk;
}

int bankAdd(Context& ctx, QCommandLineParser& p)
{
    Cashier::StatementLine l;
    l.kmcode = RequiredOption(p, QStringLiteral("account"));
    // --date is required in effect: when unset its value is empty, which DateOption rejects as an
    // invalid date.
    l.date = DateOption(p, QStringLiteral("date"));
    // Debit and credit default to 0, and method, number and brief to empty text.
    l.jje = amountOption(p, QStringLiteral("debit"));
    l.dje = amountOption(p, QStringLiteral("credit"));
    l.jstp = p.value(QStringLiteral("method"));
    l.jsno = p.value(QStringLiteral("number"));
    l.brief = p.value(QStringLiteral("brief"));
    login(ctx, LedgerRight::BankStatement);
    const qint64 id = Cashier::SaveStatementLine(ctx.zt, ctx.session, l);
    logQuietly(ctx, QStringLiteral("新增银行对账单行 %1").arg(l.kmcode));
    PrintLine(QStringLiteral("已保存，行号 %1").arg(id));
    return ExitOk;
}

int bankOpening(Context& ctx, QCommandLineParser& p)
{
    const QString kmcode = RequiredOption(p, QStringLiteral("account"));
    // Called only for its check, because amountOption would turn a missing balance into 0.
    RequiredOption(p, QStringLiteral("balance"));
    const double balance = amountOption(p, QStringLiteral("balance"));
    login(ctx, LedgerRight::BankStatement);
    Cashier::SetStatementOpening(ctx.zt, kmcode, balance);
    logQuietly(ctx, QStringLiteral("银行对账单期初余额 %1").arg(kmcode));
    PrintLine(QStringLiteral("已保存"));
    return ExitOk;
}

// The account's lines with the match each belongs to (0: none).
QList<ReportColumn> bankLineFields()
{
    // The first and last columns, the line id and the match number, are switched to integers after
    // the list is built.
    QList<ReportColumn> c{ReportColumn::Text(QStringLiteral("id"), QStringLiteral("行号"), 60)};
    c << Cashier::StatementColumns();
    c << ReportColumn::Text(QStringLiteral("matchno"), QStringLiteral("对账号"), 60);
    c.first().kind = c.last().kind = ColumnKind::Integer;
    return c;
}

int bankLines(Context& ctx, QCommandLineParser& p)
{
    const QString kmcode = RequiredOption(p, QStringLiteral("account"));
    const QDate to = optionalDate(p, QStringLiteral("to"));
    login(ctx, LedgerRight::BankStatement);
    Report r;
    r.columns = bankLineFields();
    // Each row lists its values in the order of bankLineFields: id, the statement's own columns,
    // then the match number, which is 0 for an unmatched line.
    for (const Cashier::StatementEntry& e : Cashier::ReadReconcileState(ctx.zt, ctx.session, kmcode, to).statement)
        r.rows << QVariantList{e.line.id, e.line.date.toString(Qt::ISODate), e.line.jstp, e.line.jsno, e.line.brief,
                               e.line.jje, e.line.dje, e.matchno};
    r.title = kmcode + ' ' + AccountName(ctx.zt, kmcode) + QStringLiteral(" 银行对账单");
    WriteReport(r, p);
    return ExitOk;
}

QList<ReportColumn> unmatchedFields()
{
    ReportColumn date = ReportColumn::Text(QStringLiteral("date"), QStringLiteral("日期"), 90);
    date.kind = ColumnKind::Date;
    return {ReportColumn::Text(QStringLiteral("side"), QStringLiteral("来源"), 60),
            ReportColumn::Text(QStringLiteral("ref"), QStringLiteral("行号或分录"), 90),
            date,
            ReportColumn::Text(QStringLiteral("voucher"), QStringLiteral("凭证"), 70),
            ReportColumn::Text(QStringLiteral("brief"), QStringLiteral("摘要"), 200),
            ReportColumn::Text(QStringLiteral("jsno"), QStringLiteral("结算号"), 90),
            ReportColumn::Amount(QStringLiteral("received"), QStringLiteral("收入"), 100, true),
            ReportColumn::Amount(QStringLiteral("paid"), QStringLiteral("支出"), 100, true)};
}

int bankUnmatched(Context& ctx, QCommandLineParser& p)
{
    const QString kmcode = RequiredOption(p, QStringLiteral("account"));
    const QDate to = optionalDate(p, QStringLiteral("to"));
    login(ctx, LedgerRight::BankReconcile);
    const Cashier::ReconcileState st = Cashier::ReadReconcileState(ctx.zt, ctx.session, kmcode, to);
    Report r;
    r.columns = unmatchedFields();
    // Only entries with match number 0 are listed, statement lines first and then journal lines.
    for (const Cashier::StatementEntry& e : st.statement)
        if (e.matchno == 0)
            r.rows << QVariantList{QStringLiteral("对账单"), QString::number(e.line.id), e.line.date.toString(Qt::ISODate), QString(),
                                   e.line.brief, e.line.jsno, e.line.dje, e.line.jje};
    for (const Cashier::BookLine& l : st.book)
        if (l.matchno == 0)
            r.rows << QVariantList{QStringLiteral("日记账"), QStringLiteral("%1:%2").arg(l.pid).arg(l.xh), l.date.toString(Qt::ISODate),
                                   l.pztp + '-' + l.pzno, l.brief, l.jsno, l.jje, l.dje};
    r.title = kmcode + ' ' + AccountName(ctx.zt, kmcode) + QStringLiteral(" 未达账项");
    WriteReport(r, p);
    return ExitOk;
}

// Splits comma-separated ids, skipping empty parts, so empty text gives an empty list. For
// example, "3, 7" gives 3 and 7, while "3,x" or "0" throws.
QList<qint64> idList(const QString& text, const QString& option)
{
    QList<qint64> ids;
    for (const QString& part : text.split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 id = part.trimmed().toLongLong(&ok);
        if (!ok || id <= 0)
            throw UsageError(QStringLiteral("--") + option + QStringLiteral(" 应为以逗号分隔的编号：") + part);
        ids << id;
    }
    return ids;
}

int bankMatch(Context& ctx, QCommandLineParser& p)
{
    const QString kmcode = RequiredOption(p, QStringLiteral("account"));
    // Either --statement or --lines switches to a manual match; with neither set, automatic
    // matching is used and --allow-difference has no effect.
    const bool manual = p.isSet(QStringLiteral("statement")) || p.isSet(QStringLiteral("lines"));
    int window = Cashier::DefaultMatchWindow;
    if (p.isSet(QStringLiteral("window"))) {
        bool ok = false;
        window = p.value(QStringLiteral("window")).toInt(&ok);
        // The day window is checked even when the match is manual, which never uses it.
        if (!ok || window < 0 || window > 366)
            throw UsageError(QStringLiteral("--window 应为 0 到 366 天"));
    }
    QList<qint64> ids;
    QList<QPair<qint64, int>> lines;
    if (manual) {
        ids = idList(p.value(QStringLiteral("statement")), QStringLiteral("statement"));
        // Each part needs exactly one colon between two numbers, e.g. "1024:2"; an unset
        // --statement here gives an empty id list.
        for (const QString& part : p.value(QStringLiteral("lines")).split(',', Qt::SkipEmptyParts)) {
            const QStringList px = part.split(':');
            bool ok1 = false, ok2 = false;
            const qint64 pid = px.value(0).toLongLong(&ok1);
            const int xh = px.value(1).toInt(&ok2);
            if (px.size() != 2 || !ok1 || !ok2)
                throw UsageError(QStringLiteral("--lines 应为 凭证号:分录号,…（见 bank unmatched 的“行号或分录”）：") + part);
            lines << QPair<qint64, int>(pid, xh);
        }
    }
    // All options are parsed before the login, so a malformed list fails without a password
    // prompt.
    login(ctx, LedgerRight::BankReconcile);
    if (!manual) {
        // n counts only the matches made by this run, not those already in place.
        const int n = Cashier::AutoMatch(ctx.zt, ctx.session, kmcode, window, ctx.operatorName);
        logQuietly(ctx, QStringLiteral("银行自动对账 %1").arg(kmcode));
        PrintLine(QStringLiteral("自动对账完成，新对上 %1 笔").arg(n));
        return ExitOk;
    }
    // The core receives the ids and lines together with the flag that lets unequal amounts be
    // matched, and returns the new match number.
    const qint64 no = Cashier::ManualMatch(ctx.zt, ctx.session, kmcode, ids, lines, p.isSet(QStringLiteral("allow-difference")),
                                           ctx.operatorName);
    logQuietly(ctx, QStringLiteral("银行手工对账 %1").arg(kmcode));
    PrintLine(QStringLiteral("已对账，对账号 %1").arg(no));
    return ExitOk;
}

int bankUnmatch(Context& ctx, QCommandLineParser& p)
{
    const QString kmcode = RequiredOption(p, QStringLiteral("account"));
    const QList<qint64> matches = idList(RequiredOption(p, QStringLiteral("match")), QStringLiteral("match"));
    login(ctx, LedgerRight::BankReconcile);
    // Only the account's own matches: a number of another account is refused, not undone.
    const Cashier::ReconcileState st = Cashier::ReadReconcileState(ctx.zt, ctx.session, kmcode);
    QSet<qint64> own;
    // Lines with no match add 0 to the set as well, but idList never yields 0, so it can never be
    // asked for.
    for (const Cashier::StatementEntry& e : st.statement)
        own.insert(e.matchno);
    // Every number is checked before Unmatch runs, so one foreign number cancels none of the given
    // matches.
    for (qint64 m : matches)
        if (!own.contains(m))
            throw VelmarError(QStringLiteral("对账号 %1 不是该科目的对账").arg(m));
    Cashier::Unmatch(ctx.zt, matches);
    logQuietly(ctx, QStringLiteral("取消银行对账 %1").arg(kmcode));
    PrintLine(QStringLiteral("已取消 %1 笔对账").arg(matches.size()));
    return ExitOk;
}

int reconciliation(Context& ctx, QCommandLineParser& p)
{
    const QString kmcode = RequiredOption(p, QStringLiteral("account"));
    // The date is required: an unset option is refused by DateOption.
    const QDate date = DateOption(p, QStringLiteral("date"));
    login(ctx, LedgerRight::ReconciliationStatement);
    logQuietly(ctx, QStringLiteral("余额调节表"));
    const Cashier::Reconciliation rec = Cashier::ReconciliationAt(ctx.zt, ctx.session, kmcode, date);
    Report r = Cashier::ReconciliationTable(rec);
    r.title = kmcode + '-' + AccountFullName(ctx.zt, kmcode) + QStringLiteral(" 银行存款余额调节表");
    r.headLines << Cashier::ReconciliationTitleLine(ctx.zt, rec);
    WriteReport(r, p);
    return ExitOk;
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
    // The --account option shared by the bank commands; each registration captures this lambda by
    // value.
    auto account = [](QCommandLineParser& p) {
        p.addOption({QStringLiteral("account"), QStringLiteral("银行存款科目代码"), QStringLiteral("C")});
    };
    Register({QStringLiteral("bank import"), QStringLiteral("导入银行对账单（全部保存或全部不保存）"),
              [account](QCommandLineParser& p) {
                  p.addPositionalArgument(QStringLiteral("FILE"),
                                          QStringLiteral(".csv（UTF-8 或 GBK 编码）或 .xlsx，每行一笔：日期、结算方式、结算号、借方（支出）、贷方（收入）、摘要"));
                  account(p);
                  p.addOption({QStringLiteral("map"),
                               QStringLiteral("各字段所在的列，如 date=1,brief=2,credit=3,debit=4,number=5（未列出的字段视为没有）；"
                                              "导入成功后记住，下次默认使用"),
                               QStringLiteral("MAP")});
                  p.addOption({QStringLiteral("header"), QStringLiteral("表头的行数（默认1）"), QStringLiteral("N")});
              },
              bankImport, 1});
    Register({QStringLiteral("bank add"), QStringLiteral("手工录入一行银行对账单"),
              [account](QCommandLineParser& p) {
                  account(p);
                  p.addOption({QStringLiteral("date"), QStringLiteral("日期"), QStringLiteral("yyyy-MM-dd")});
                  p.addOption({QStringLiteral("debit"), QStringLiteral("借方金额（银行支出）"), QStringLiteral("X")});
                  p.addOption({QStringLiteral("credit"), QStringLiteral("贷方金额（银行收入）"), QStringLiteral("X")});
                  p.addOption({QStringLiteral("method"), QStringLiteral("结算方式"), QStringLiteral("TEXT")});
                  p.addOption({QStringLiteral("number"), QStringLiteral("结算号"), QStringLiteral("TEXT")});
                  p.addOption({QStringLiteral("brief"), QStringLiteral("摘要"), QStringLiteral("TEXT")});
              },
              bankAdd});
    Register({QStringLiteral("bank opening"), QStringLiteral("银行对账单的年初余额"),
              [account](QCommandLineParser& p) {
                  account(p);
                  p.addOption({QStringLiteral("balance"), QStringLiteral("对账单年初余额"), QStringLiteral("X")});
              },
              bankOpening});
    Register({QStringLiteral("bank lines"), QStringLiteral("银行对账单"),
              [account](QCommandLineParser& p) {
                  account(p);
                  p.addOption({QStringLiteral("to"), QStringLiteral("截止日期"), QStringLiteral("yyyy-MM-dd")});
                  AddOutputOptions(p, bankLineFields());
              },
              bankLines});
    Register({QStringLiteral("bank unmatched"), QStringLiteral("未达账项：两边未对上的行"),
              [account](QCommandLineParser& p) {
                  account(p);
                  p.addOption({QStringLiteral("to"), QStringLiteral("截止日期"), QStringLiteral("yyyy-MM-dd")});
                  AddOutputOptions(p, unmatchedFields());
              },
              bankUnmatched});
    Register({QStringLiteral("bank match"), QStringLiteral("银行对账：自动对账，或给出 --statement 和 --lines 手工对账"),
              [account](QCommandLineParser& p) {
                  account(p);
                  p.addOption({QStringLiteral("window"), QStringLiteral("自动对账时日期相差的最多天数（默认10）"), QStringLiteral("DAYS")});
                  p.addOption({QStringLiteral("statement"), QStringLiteral("手工对账的对账单行号"), QStringLiteral("ID,…")});
                  p.addOption({QStringLiteral("lines"), QStringLiteral("手工对账的凭证分录"), QStringLiteral("PID:XH,…")});
                  p.addOption({QStringLiteral("allow-difference"), QStringLiteral("金额不等也对上（差额在余额调节表中列出）")});
              },
              bankMatch});
    Register({QStringLiteral("bank unmatch"), QStringLiteral("取消对账"),
              [account](QCommandLineParser& p) {
                  account(p);
                  p.addOption({QStringLiteral("match"), QStringLiteral("对账号"), QStringLiteral("N,…")});
              },
              bankUnmatch});
    Register({QStringLiteral("report reconciliation"), QStringLiteral("银行存款余额调节表"),
              [account](QCommandLineParser& p) {
                  account(p);
                  p.addOption({QStringLiteral("date"), QStringLiteral("调节日期"), QStringLiteral("yyyy-MM-dd")});
                  // An empty reconciliation is built only to learn the table's columns.
                  AddOutputOptions(p, Cashier::ReconciliationTable({}).columns);
              },
              reconciliation});
}

} // namespace Cli
