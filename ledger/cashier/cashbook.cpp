/*
 * Builds the cash and bank journals from the detail ledger. CashJournal maps the chosen dates to
 * account periods with PeriodOfDate and YearDates, reads the account's brought-forward sums and
 * lines through Books::ReadDetailLedger, and walks the lines in order with a running balance and
 * day, month and year sums. Lines of the first period dated before From feed the balance and sums
 * but are not shown, and total rows are emitted when the date or period changes and once more at
 * the end. voucherAccounts and otherSide fill the 对方科目 text from each voucher's lines outside the
 * book. JournalColumns and JournalTable turn a Journal into a report table whose values follow the
 * column order.
 */
#include "ledger/cashier/cashbook.h"

#include <QHash>
#include <QSet>

#include "common/database.h"
#include "common/errors.h"
#include "common/routines.h"
#include "ledger/books/books.h"

namespace Cashier {

namespace {

// Only direction "J" counts as debit; any other value is handled as credit-normal.
bool isDebit(const QString& fx) { return fx == QLatin1String("J"); }
// Net movement in the account's own direction: debit 100 and credit 30 give +70 on a "J" account
// and −70 on any other.
double net(const QString& fx, double debit, double credit) { return isDebit(fx) ? debit - credit : credit - debit; }

// Debit and credit sums for one day, one period or the year.
struct Sums {
    double jje = 0, dje = 0;
};

// For each voucher of the journal's lines, the names of the accounts on the
// other side of each journal line: the voucher's lines outside the book on
// the opposite side, or, where there are none, every line outside the book.
QHash<qint64, QList<QPair<QString, int>>> voucherAccounts(Database& db, const SessionContext& session,
                                                          const QStringList& bookCodes, int fromPeriod, int toPeriod)
{
    // Parameters run year, from-period, to-period and then one per book code, matching the
    // placeholder order of the query.
    QVariantList params{session.AccountYear, fromPeriod, toPeriod};
    QString in;
    for (const QString& c : bookCodes) {
        params << c;
        in += in.isEmpty() ? QStringLiteral("?") : QStringLiteral(",?");
    }
    // The subquery picks vouchers of the period range that touch a book account, and the outer
    // query returns every line of those vouchers in voucher and line order.
    Query q = db.exec(QStringLiteral("select o.pid,o.kmcode,o.jje,o.dje from zz_pzdetail o where o.pid in "
                                     "(select d.pid from zz_pzdetail d cross join zz_pzmaster m where m.pid=d.pid "
                                     "and m.xyear=? and m.xmonth>=? and m.xmonth<=? and d.kmcode in (")
                          + in + QStringLiteral(")) order by o.pid,o.xh"),
                      params);
    const QSet<QString> book(bookCodes.cbegin(), bookCodes.cend());
    QHash<qint64, QList<QPair<QString, int>>> out;
    while (q.next()) {
        const QString code = q.str(1);
        // The book's own lines are skipped, so only counter-accounts are collected.
        if (book.contains(code))
            continue;
        const LineSide side = LineSideOf(q.d(2), q.d(3));
        // Each outside line is stored under its voucher pid with its side encoded as 1 for debit,
        // −1 for credit and 0 for neither.
        out[q.i(0)] << QPair<QString, int>(code, side == LineSide::Debit ? 1 : side == LineSide::Credit ? -1 : 0);
    }
    return out;
}

QString otherSide(const QList<QPair<QString, int>>& lines, LineSide own, const QHash<QString, QString>& names)
{
    // A debit journal line looks for credit (−1) lines and a credit line for debit (1) lines. A
    // line with neither side gets 0, which the loop never accepts.
    const int opposite = own == LineSide::Debit ? -1 : own == LineSide::Credit ? 1 : 0;
    QStringList codes;
    for (const auto& [code, side] : lines)
        if (side == opposite && opposite != 0 && !codes.contains(code))
            codes << code;
    // With no opposite-side line, every outside account of the voucher is listed, each once.
    if (codes.isEmpty())
        for (const auto& [code, side] : lines)
            if (!codes.contains(code))
                codes << code;
    // One account shows as code, space and name; several show names only, joined by "、", with the
    // code used where a name is missing. An empty list gives an empty string.
    if (codes.size() == 1)
        return codes.first() + ' ' + names.value(codes.first());
    QStringList shown;
    for (const QString& c : codes)
        shown << names.value(c, c);
    return shown.join(QStringLiteral("、"));
}

} // namespace

int PeriodOfDate(Database& db, const QDate& date)
{
    // Period bounds are compared as ISO date text, which orders the same way as the dates.
    const QString day = date.toString(Qt::ISODate);
    Query q = db.exec(QStringLiteral("select kjq,substr(sdt,1,10),substr(edt,1,10) from zz_kjq order by kjq"));
    int first = 0, last = 0;
    QString firstStart;
    while (q.next()) {
        const int kjq = int(q.i(0));
        // Periods arrive in ascending order, so the first row is the lowest period and its start
        // is kept for the clamp below.
        if (first == 0) {
            first = kjq;
            firstStart = q.str(1);
        }
        last = kjq;
        if (q.str(1) <= day && day <= q.str(2))
            return kjq;
    }
    // With no period rows, the calendar month is returned as the period.
    if (first == 0)
        return date.month();
    // A date inside no period goes to the first period if it is before the first start, otherwise
    // to the last. For example, a date falling in a gap between two periods' ranges goes to the
    // last period.
    return day < firstStart ? first : last;
}

QPair<QDate, QDate> YearDates(Database& db, const SessionContext& session)
{
    // The year spans the earliest period start to the latest period end.
    Query q = db.exec(QStringLiteral("select min(substr(sdt,1,10)),max(substr(edt,1,10)) from zz_kjq"));
    QDate from, to;
    if (q.next()) {
        from = QDate::fromString(q.str(0), Qt::ISODate);
        to = QDate::fromString(q.str(1), Qt::ISODate);
    }
    // If either bound is missing or does not parse, the session's calendar year is used.
    if (!from.isValid() || !to.isValid())
        return {QDate(session.AccountYear, 1, 1), QDate(session.AccountYear, 12, 31)};
    return {from, to};
}

QList<QPair<QString, QString>> CashierAccounts(Database& db, bool bank)
{
    Query q = db.exec(bank ? QStringLiteral("select kmcode,kmname from zz_kmzd where isbank=1 order by kmcode")
                           : QStringLiteral("select kmcode,kmname from zz_kmzd where iscash=1 order by kmcode"));
    QList<QPair<QString, QString>> out;
    while (q.next())
        out << QPair<QString, QString>(q.str(0), q.str(1));
    return out;
}

QString JournalName(Database& db, const QString& kmcode)
{
    // An unknown code throws. The bank flag is checked before the cash flag, so an account marked
    // both gets the bank journal.
    Query q = db.exec(QStringLiteral("select iscash,isbank from zz_kmzd where kmcode=?"), {kmcode});
    if (!q.next())
        throw VelmarError(QStringLiteral("科目代码不存在"));
    if (q.i(1) != 0)
        return QStringLiteral("银行日记账");
    if (q.i(0) != 0)
        return QStringLiteral("现金日记账");
    throw VelmarError(QStringLiteral("%1 不是现金或银行存款科目").arg(kmcode));
}

Journal CashJournal(Database& db, const SessionContext& session, const JournalChoice& choice)
{
    // JournalName also throws for an unknown or non-cashier account, before any other read.
    const bool bank = JournalName(db, choice.AccountCode) == QStringLiteral("银行日记账");
    const auto [yearFrom, yearTo] = YearDates(db, session);
    // Unset dates default to the first and last day of the year.
    const QDate from = choice.From.isValid() ? choice.From : yearFrom;
    const QDate to = choice.To.isValid() ? choice.To : yearTo;
    if (to < from)
        throw VelmarError(QStringLiteral("截止日期不能早于起始日期"));
    // The detail ledger is read by whole periods; lines of those periods outside From..To are
    // handled in the loops below.
    const int fromPeriod = PeriodOfDate(db, from);
    const int toPeriod = PeriodOfDate(db, to);

    // The detail ledger's reading of the periods: its brought-forward sums and
    // its lines in book order. Lines before From roll into the balance here.
    Books::BookChoice bc;
    bc.AccountCode = choice.AccountCode;
    bc.FromPeriod = fromPeriod;
    bc.ToPeriod = toPeriod;
    bc.BookStyle = Books::PlainStyle;
    bc.IncludeUnposted = choice.IncludeUnposted;
    Books::DetailLedgerInput in = Books::ReadDetailLedger(db, session, bc);

    Journal j;
    j.kmcode = in.book.kmcode;
    j.kmname = in.book.kmname;
    j.fx = in.book.fx;
    j.bank = bank;
    const QString& fx = j.fx;

    // These codes, worked out with session.CodeLayout, decide which voucher lines are the book's
    // own and which are counter-accounts.
    const QStringList bookCodes = Books::BookAccountCodes(db, session.CodeLayout, choice.AccountCode);
    const auto others = voucherAccounts(db, session, bookCodes, fromPeriod, toPeriod);
    QHash<QString, QString> names;
    {
        // Account names are loaded once for every otherSide call.
        Query q = db.exec(QStringLiteral("select kmcode,kmname from zz_kmzd"));
        while (q.next())
            names.insert(q.str(0), q.str(1));
    }

    const QString fromText = from.toString(Qt::ISODate), toText = to.toString(Qt::ISODate);
    // The balance starts from the sums brought forward to the first period, and the year sums
    // start from in.yjje and in.ydje.
    double balance = net(fx, in.jje, in.dje);
    Sums year{in.yjje, in.ydje}, month, day;
    // Lines of the first period dated before From: in the balance and the
    // period's and year's totals, not shown.
    int firstShown = 0;
    // The loop stops at the first line dated on or after From, so only a leading run of lines is
    // hidden.
    for (; firstShown < in.lines.size() && in.lines[firstShown].djdate < fromText; ++firstShown) {
        const Books::DetailLine& l = in.lines[firstShown];
        balance += net(fx, l.jje, l.dje);
        // Hidden lines count in the month and year sums but not the day sum, since no day total is
        // shown for them.
        for (Sums* s : {&year, &month}) {
            s->jje += l.jje;
            s->dje += l.dje;
        }
    }
    JournalRow bf;
    bf.kind = JournalRow::BroughtForward;
    // The opening row reads 上年结转 only when From is the year's first day; any later From gives 承前页.
    bf.brief = fromText == yearFrom.toString(Qt::ISODate) ? QStringLiteral("上年结转") : QStringLiteral("承前页");
    bf.qmje = balance;
    // The direction is judged on the rounded balance.
    bf.fx = Books::BalanceDirection(fx, RoundMoney(balance));
    j.rows << bf;

    // Each total row carries the running balance at the moment it is emitted.
    auto total = [&](JournalRow::Kind kind, const Sums& s) {
        JournalRow r;
        r.kind = kind;
        r.brief = kind == JournalRow::DayTotal     ? QStringLiteral("本日合计")
                  : kind == JournalRow::MonthTotal ? QStringLiteral("本月合计")
                                                   : QStringLiteral("本年累计");
        r.jje = s.jje;
        r.dje = s.dje;
        r.qmje = balance;
        r.fx = Books::BalanceDirection(fx, RoundMoney(balance));
        j.rows << r;
    };
    QString date;
    // A first period with lines before From only still closes with its totals.
    int period = firstShown > 0 ? in.lines[firstShown - 1].xmonth : -1;
    auto closeDay = [&] {
        total(JournalRow::DayTotal, day);
        day = {};
    };
    auto closePeriod = [&] {
        total(JournalRow::MonthTotal, month);
        total(JournalRow::YearTotal, year);
        month = {};
    };
    for (qsizetype i = firstShown; i < in.lines.size(); ++i) {
        Books::DetailLine& l = in.lines[i];
        // Lines after To are skipped rather than ending the loop, and they enter neither the
        // balance nor the sums.
        if (l.djdate > toText)
            continue;
        // A day also closes when the period changes while the date text stays the same.
        if (!date.isEmpty() && (l.djdate != date || l.xmonth != period))
            closeDay();
        // The day closes before the period, so 本日合计 comes before 本月合计 and 本年累计.
        if (period != -1 && l.xmonth != period)
            closePeriod();
        date = l.djdate;
        period = l.xmonth;
        balance += net(fx, l.jje, l.dje);
        for (Sums* s : {&year, &month, &day}) {
            s->jje += l.jje;
            s->dje += l.dje;
        }
        JournalRow r;
        r.kind = JournalRow::Line;
        r.pid = l.pid;
        // The month shown is the calendar month from characters 5–6 of the ISO date, not the
        // period number.
        r.xmonth = QStringView(l.djdate).mid(5, 2).toInt();
        r.xday = l.xday;
        r.pztp = std::move(l.pztp);
        r.pzno = std::move(l.pzno);
        r.brief = std::move(l.brief);
        r.jstp = std::move(l.jstp);
        r.jsno = std::move(l.jsno);
        // A voucher with no outside lines gives an empty list and so an empty 对方科目.
        r.dfkm = otherSide(others.value(l.pid), LineSideOf(l.jje, l.dje), names);
        r.jje = l.jje;
        r.dje = l.dje;
        r.qmje = balance;
        r.fx = Books::BalanceDirection(fx, RoundMoney(balance));
        j.rows << r;
    }
    // When nothing was shown and no earlier line set a period, only the brought-forward row
    // remains.
    if (!date.isEmpty())
        closeDay();
    if (period != -1)
        closePeriod();
    // Amounts are rounded once at the end, so the running sums themselves are never rounded line
    // by line.
    for (JournalRow& r : j.rows) {
        r.jje = RoundMoney(r.jje);
        r.dje = RoundMoney(r.dje);
        r.qmje = RoundMoney(r.qmje);
    }
    return j;
}

QString JournalTitleLine(Database& db, const SessionContext& session, const JournalChoice& choice)
{
    // The same date defaults as CashJournal, so the title matches the journal body.
    const auto [yearFrom, yearTo] = YearDates(db, session);
    const QDate from = choice.From.isValid() ? choice.From : yearFrom;
    const QDate to = choice.To.isValid() ? choice.To : yearTo;
    return QStringLiteral("单位：") + ReadParam(db, Param::Company) + QStringLiteral("        日期：")
           + from.toString(Qt::ISODate) + QStringLiteral("～") + to.toString(Qt::ISODate);
}

QList<ReportColumn> JournalColumns(int accountYear, bool bank)
{
    const QString year = QString::number(accountYear);
    auto text = [](const char* field, const QString& caption, int width, Qt::Alignment align = Qt::AlignCenter) {
        ReportColumn c = ReportColumn::Text(QString::fromLatin1(field), caption, width);
        c.align = align;
        return c;
    };
    QList<ReportColumn> cols{text("xmonth", year + QStringLiteral("|月"), 32),
                             text("xday", year + QStringLiteral("|日"), 32),
                             text("pztp", QStringLiteral("凭证|字"), 40),
                             text("pzno", QStringLiteral("凭证|号"), 50),
                             text("brief", QStringLiteral("摘      要"), 220, Qt::AlignLeft | Qt::AlignVCenter),
                             text("jstp", QStringLiteral("结算|方式"), 70),
                             text("jsno", QStringLiteral("结算|号码"), 90),
                             text("dfkm", QStringLiteral("对方科目"), 160, Qt::AlignLeft | Qt::AlignVCenter),
                             ReportColumn::Amount(QStringLiteral("jje"), QStringLiteral("借方金额")),
                             ReportColumn::Amount(QStringLiteral("dje"), QStringLiteral("贷方金额")),
                             text("fx", QStringLiteral("方向"), 40),
                             ReportColumn::Number(QStringLiteral("qmje"), QStringLiteral("余  额"), ColumnKind::Amount, 100, false)};
    // Indices follow the list above: 0–1 are month and day, 10 is direction, and 5–6 are the
    // settlement columns shown only for bank journals.
    cols[0].kind = cols[1].kind = ColumnKind::Integer;
    cols[10].kind = ColumnKind::Direction;
    cols[5].visible = cols[6].visible = bank;
    return cols;
}

ReportTable JournalTable(const Journal& journal, int accountYear)
{
    ReportTable t;
    t.columns = JournalColumns(accountYear, journal.bank);
    t.rows.reserve(journal.rows.size());
    for (const JournalRow& r : journal.rows)
        t.rows << QVariantList{r.xmonth, r.xday, r.pztp, r.pzno, r.brief, r.jstp, r.jsno, r.dfkm, r.jje, r.dje, r.fx, r.qmje};
    return t;
}

} // namespace Cashier
