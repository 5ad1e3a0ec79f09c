#include "ledger/books/books.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <memory>

#include "common/database.h"
#include "common/errors.h"
#include "common/routines.h"
#include "ledger/basicdata/openingbalances.h"

namespace Books {

namespace {

// "(?,?,?)" for the values, appended to params.
QString inList(const QStringList& values, QVariantList& params)
{
    for (const QString& v : values)
        params << v;
    return '(' + QStringList(values.size(), QStringLiteral("?")).join(',') + ')';
}

// A book of the account, its rows still to come.
Book emptyBook(Database& db, const QString& kmcode)
{
    Query q = db.exec(QStringLiteral("select kmname,fx,isqty,isfc from zz_kmzd where kmcode=?"), {kmcode});
    if (!q.next())
        throw VelmarError(QStringLiteral("科目代码不存在"));
    Book book;
    book.kmcode = kmcode;
    book.kmname = q.str(0);
    book.fx = q.str(1);
    book.isqty = q.i(2) != 0;
    book.isfc = q.i(3) != 0;
    return book;
}

bool isDebit(const QString& fx) { return fx == QLatin1String("J"); }
QString ownDirection(const QString& fx) { return isDebit(fx) ? QStringLiteral("借") : QStringLiteral("贷"); }

// What moves a balance in the account's own direction.
double net(const QString& fx, double debit, double credit) { return isDebit(fx) ? debit - credit : credit - debit; }

// Debit and credit totals with their balances, for one period or the year so far.
struct Accumulator {
    double jsl = 0, jje = 0, dsl = 0, dje = 0;
    double qsl = 0, qje = 0; // quantity and amount balance
    QList<double> sub;       // multi-column: one balance per sub-account
};

double ratio(double amount, double quantity) { return quantity > MoneyEpsilon ? amount / quantity : 0; }

// The unit price of a quantity, or the rate of a foreign amount in the
// currency's own direction.
double priceOf(const Book& book, double amount, double quantity)
{
    if (book.style == ForeignStyle && book.rateDivides)
        return amount > MoneyEpsilon ? quantity / amount : 0;
    return ratio(amount, quantity);
}

// "平" when nothing is left, amount and quantity alike; else the account's own side.
QString balanceSide(const QString& fx, double amount, double quantity)
{
    return IsZeroAmount(amount) && IsZeroQuantity(quantity) ? QStringLiteral("平") : ownDirection(fx);
}

// A total row: the totals of `sums` in the debit and credit columns, the
// balance of `balance` (period-end) in the balance column.
BookRow totalRow(BookRow::Kind kind, const Accumulator& sums, const Accumulator& balance, const Book& book)
{
    BookRow r;
    r.kind = kind;
    r.brief = kind == BookRow::PeriodTotal ? QStringLiteral("本期合计") : QStringLiteral("本年累计");
    r.jsl = sums.jsl;
    r.jje = sums.jje;
    r.dsl = sums.dsl;
    r.dje = sums.dje;
    r.qmsl = balance.qsl;
    r.qmje = balance.qje;
    r.fx = balanceSide(book.fx, r.qmje, r.qmsl);
    r.jprice = priceOf(book, r.jje, r.jsl);
    r.dprice = priceOf(book, r.dje, r.dsl);
    r.qmprice = priceOf(book, r.qmje, r.qmsl);
    r.f = sums.sub;
    return r;
}

// Every amount of the book to the cent as it leaves the core; quantities,
// prices and rates keep their precision (foreign amounts are money).
void roundBook(Book& book)
{
    const bool foreign = book.style == ForeignStyle;
    auto money = [](double& v) {
        if (HasValue(v))
            v = RoundMoney(v);
    };
    for (BookRow& r : book.rows) {
        money(r.jje);
        money(r.dje);
        money(r.qmje);
        if (foreign) {
            money(r.jsl);
            money(r.dsl);
            money(r.qmsl);
        }
        for (double& v : r.f)
            money(v);
    }
}

QString broughtForwardText(int fromPeriod)
{
    return fromPeriod == 1 ? QStringLiteral("上年结转......") : QStringLiteral("上期结转......");
}

// The quantity (or foreign amount) column `field` of a line summed on the
// side LineSideOf gives it; each takes the bound ZeroAmountBound.
QString debitSideSum(const char* field)
{
    return QStringLiteral("sum(case when abs(d.jje)>=? then d.%1 else 0 end)").arg(QLatin1String(field));
}
QString creditSideSum(const char* field)
{
    return QStringLiteral("sum(case when abs(d.jje)<? and abs(d.dje)>=? then d.%1 else 0 end)").arg(QLatin1String(field));
}

// What lies before the first period: the balance sums (the opening balance
// of the year, everything posted before, and, when the book includes them,
// the unposted vouchers of those periods) and the year's movement in them.
struct Forward {
    double jje = 0, dje = 0, jsl = 0, dsl = 0, jwje = 0, dwje = 0;
    double yjje = 0, ydje = 0, yjsl = 0, ydsl = 0, yjwje = 0, ydwje = 0;
};
Forward readForward(Database& db, int year, int fromPeriod, const QString& kmcode, const QStringList& codes,
                    bool includeUnposted)
{
    Forward f;
    Query q = db.exec(QStringLiteral("select sum(jje),sum(dje),sum(jsl),sum(dsl),sum(jwje),sum(dwje),"
                                     "sum(case when xmonth>0 then jje else 0 end),sum(case when xmonth>0 then dje else 0 end),"
                                     "sum(case when xmonth>0 then jsl else 0 end),sum(case when xmonth>0 then dsl else 0 end),"
                                     "sum(case when xmonth>0 then jwje else 0 end),sum(case when xmonth>0 then dwje else 0 end) "
                                     "from zz_kmye where xyear=? and xmonth<? and kmcode=?"),
                      {year, fromPeriod, kmcode});
    if (q.next())
        f = {q.d(0), q.d(1), q.d(2), q.d(3), q.d(4), q.d(5), q.d(6), q.d(7), q.d(8), q.d(9), q.d(10), q.d(11)};
    if (!includeUnposted || fromPeriod <= 1)
        return f;
    // Posting has not rolled these up yet: they are read from the lines of
    // every code the book takes in.
    QVariantList params(6, ZeroAmountBound);
    params << year << fromPeriod;
    const QString in = inList(codes, params);
    Query u = db.exec(QStringLiteral("select sum(d.jje),sum(d.dje),") + debitSideSum("sl") + ',' + creditSideSum("sl") + ','
                          + debitSideSum("wje") + ',' + creditSideSum("wje")
                          + QStringLiteral(" from zz_pzdetail d cross join zz_pzmaster m where m.pid=d.pid and m.xyear=? "
                                           "and m.xmonth<? and coalesce(m.regflag,0)<>1 and d.kmcode in ")
                          + in,
                      params);
    if (u.next()) {
        const double v[6] = {u.d(0), u.d(1), u.d(2), u.d(3), u.d(4), u.d(5)};
        f.jje += v[0], f.dje += v[1], f.jsl += v[2], f.dsl += v[3], f.jwje += v[4], f.dwje += v[5];
        f.yjje += v[0], f.ydje += v[1], f.yjsl += v[2], f.ydsl += v[3], f.yjwje += v[4], f.ydwje += v[5];
    }
    return f;
}

// The chart's codes and names, read once for every full name a report needs.
class ChartNames {
public:
    explicit ChartNames(Database& db)
    {
        Query q = db.exec(QStringLiteral("select kmcode,kmname from zz_kmzd"));
        while (q.next())
            m_names.insert(q.str(0), q.str(1));
    }
    // The names of the account and every account whose code leads it, shortest first.
    QString fullName(const QString& code) const
    {
        QStringList names;
        for (int n = 1; n <= code.size(); ++n) {
            const auto it = m_names.constFind(code.left(n));
            if (it != m_names.constEnd())
                names << *it;
        }
        return names.join('_');
    }

private:
    QHash<QString, QString> m_names;
};

} // namespace

QList<ReportColumn> BookColumns(int accountYear, int style, const QStringList& subCodes, const QStringList& subNames)
{
    const QString year = QString::number(accountYear);
    auto text = [](const char* field, const QString& caption, int width, Qt::Alignment align = Qt::AlignCenter) {
        ReportColumn c = ReportColumn::Text(QString::fromLatin1(field), caption, width);
        c.align = align;
        return c;
    };
    auto number = [](const char* field, const QString& caption, ColumnKind kind, int width = 100) {
        return ReportColumn::Number(QString::fromLatin1(field), caption, kind, width);
    };
    // Quantities and foreign amounts share their columns; the titles tell which.
    const bool twoSided = style == QuantityStyle || style == ForeignStyle;
    const QString qty = style == ForeignStyle ? QStringLiteral("外币金额") : QStringLiteral("数量");
    const QString price = style == ForeignStyle ? QStringLiteral("汇率") : QStringLiteral("单价");
    const ColumnKind priceKind = style == ForeignStyle ? ColumnKind::Rate : ColumnKind::Price;
    const ColumnKind qtyKind = style == ForeignStyle ? ColumnKind::Amount : ColumnKind::Quantity;
    const QString dr = QStringLiteral("借      方|"), cr = QStringLiteral("贷      方|"), bal = QStringLiteral("余      额|");
    QList<ReportColumn> cols{text("xmonth", year + QStringLiteral("|月"), 32),
                             text("xday", year + QStringLiteral("|日"), 32),
                             text("pztp", QStringLiteral("凭证|字"), 40),
                             text("pzno", QStringLiteral("凭证|号"), 50),
                             text("brief", QStringLiteral("摘      要"), 240, Qt::AlignLeft | Qt::AlignVCenter),
                             text("jstp", QStringLiteral("结算方式"), 70),
                             number("jsl", dr + qty, qtyKind, 80),
                             number("jprice", dr + price, priceKind, 70),
                             number("jje", twoSided ? dr + QStringLiteral("金额") : QStringLiteral("借方金额"), ColumnKind::Amount),
                             number("dsl", cr + qty, qtyKind, 80),
                             number("dprice", cr + price, priceKind, 70),
                             number("dje", twoSided ? cr + QStringLiteral("金额") : QStringLiteral("贷方金额"), ColumnKind::Amount),
                             text("fx", QStringLiteral("方向"), 40),
                             number("qmsl", bal + qty, qtyKind, 80),
                             number("qmprice", bal + price, priceKind, 70),
                             number("qmje", twoSided ? bal + QStringLiteral("金额") : QStringLiteral("余  额"), ColumnKind::Amount)};
    cols[12].kind = ColumnKind::Direction;
    cols[0].kind = cols[1].kind = ColumnKind::Integer;
    cols[5].visible = style == BankStyle;
    for (int c : {6, 7, 9, 10, 13, 14})
        cols[c].visible = twoSided;
    // A sub-account's column shows its zeros: the line moved that column by nothing.
    for (int i = 0; i < subNames.size(); ++i) {
        ReportColumn c = ReportColumn::Number(subCodes.value(i), subNames[i], ColumnKind::Amount, 100, false);
        c.align = Qt::AlignRight | Qt::AlignVCenter;
        cols << c;
    }
    return cols;
}

ReportTable BookTable(const Book& book, int accountYear)
{
    ReportTable t;
    t.columns = BookColumns(accountYear, book.style, book.subCodes, book.subNames);
    t.rows.reserve(book.rows.size());
    auto value = [](double v) { return HasValue(v) ? QVariant(v) : QVariant(); };
    for (const BookRow& b : book.rows) {
        QVariantList v{b.xmonth, b.xday, b.pztp, b.pzno, b.brief, b.jstp, b.jsl, b.jprice, value(b.jje),
                       b.dsl, b.dprice, value(b.dje), b.fx, b.qmsl, b.qmprice, value(b.qmje)};
        for (int i = 0; i < book.subCodes.size(); ++i)
            v << value(b.f.value(i, NoValue));
        t.rows << v;
    }
    return t;
}

QList<ReportColumn> BalanceColumns()
{
    QList<ReportColumn> cols{ReportColumn::Text(QStringLiteral("kmcode"), QStringLiteral("科目代码"), 160),
                             ReportColumn::Text(QStringLiteral("kmname"), QStringLiteral("科目名称"), 277),
                             ReportColumn::Text(QStringLiteral("fx"), QStringLiteral("方向"), 40)};
    const char* fields[] = {"qcjje", "qcdje", "jje", "dje", "njje", "ndje", "qmjje", "qmdje"};
    const char* captions[] = {"期初余额|借方",     "期初余额|贷方",     "本期发生额|借方", "本期发生额|贷方",
                              "本年累计发生额|借方", "本年累计发生额|贷方", "期末余额|借方",   "期末余额|贷方"};
    for (int i = 0; i < 8; ++i)
        cols << ReportColumn::Amount(QString::fromLatin1(fields[i]), QString::fromUtf8(captions[i]), 80);
    return cols;
}

ReportTable BalanceTable(const QList<BalanceRow>& rows)
{
    ReportTable t;
    t.columns = BalanceColumns();
    t.rows.reserve(rows.size());
    for (const BalanceRow& b : rows)
        t.rows << QVariantList{b.kmcode, b.kmname, b.fx, b.qcjje, b.qcdje, b.jje, b.dje, b.njje, b.ndje, b.qmjje, b.qmdje};
    return t;
}

QString BalanceDirection(const QString& fx, double balance)
{
    if (IsZeroAmount(balance))
        return QStringLiteral("平");
    // The balance is already signed in the account's direction: a credit
    // account in debit shows a negative balance with "贷".
    return ownDirection(fx);
}

QStringList BookAccountCodes(Database& db, const AccountCodeLayout& layout, const QString& kmcode)
{
    Query q = db.exec(QStringLiteral("select kmcode from zz_kmzd where kmcode like ?") + Database::likeEscapeClause(),
                      {Database::likePrefix(kmcode)});
    QStringList codes;
    while (q.next()) {
        const QString code = q.str(0);
        if (layout.RollsInto(code, kmcode))
            codes << code;
    }
    if (!codes.contains(kmcode))
        codes << kmcode;
    std::sort(codes.begin(), codes.end());
    return codes;
}

bool CountsInOneUnit(Database& db, const QStringList& codes)
{
    QVariantList params;
    const QString in = inList(codes, params);
    QSet<QString> units;
    Query q = db.exec(QStringLiteral("select qtydw from zz_kmzd where isqty=1 and kmcode in ") + in, params);
    while (q.next())
        units.insert(q.str(0).trimmed());
    return units.size() == 1;
}

QString BookTitle(Database& db, const QString& kmcode, const QString& what)
{
    return kmcode + '-' + AccountFullName(db, kmcode) + ' ' + what;
}

QString PeriodTitleLine(Database& db, const SessionContext& session, int fromPeriod, int toPeriod)
{
    QString line = QStringLiteral("单位：") + ReadParam(db, Param::Company) + QStringLiteral("        会计期：")
                   + QString::number(session.AccountYear) + QStringLiteral("年第") + QString::number(fromPeriod)
                   + QStringLiteral("期");
    if (toPeriod != fromPeriod)
        line += QStringLiteral("～第") + QString::number(toPeriod) + QStringLiteral("期");
    return line;
}

std::optional<QPair<QString, QString>> FirstAccountByCodePrefix(Database& db, const QString& typed)
{
    Query q = db.exec(QStringLiteral("select kmcode,kmname from zz_kmzd where kmcode like ?") + Database::likeEscapeClause()
                          + QStringLiteral(" order by kmcode limit 1"),
                      {Database::likePrefix(typed)});
    if (!q.next())
        return std::nullopt;
    return QPair<QString, QString>(q.str(0), q.str(1));
}

int AccountBookStyle(Database& db, const QString& kmcode)
{
    bool ok = false;
    const int style = db.scalar(QStringLiteral("select zbtype from zz_kmzd where kmcode=?"), {kmcode}).toString().trimmed().toInt(&ok);
    return ok && style >= 0 && style < int(BookStyleNames.size()) ? style : 0;
}

// ---- general ledger ----------------------------------------------------------------

Book GeneralLedger(Database& db, const SessionContext& session, const BookChoice& choice)
{
    Book book = emptyBook(db, choice.AccountCode);
    const QString& fx = book.fx;
    const QStringList accountCodes = BookAccountCodes(db, session.CodeLayout, choice.AccountCode);
    const Forward fwd =
        readForward(db, session.AccountYear, choice.FromPeriod, choice.AccountCode, accountCodes, choice.IncludeUnposted);
    // "本年累计" counts from period 1, whatever the first period shown.
    Accumulator year;
    year.jje = fwd.yjje;
    year.dje = fwd.ydje;
    year.qje = net(fx, fwd.jje, fwd.dje);
    BookRow bf;
    bf.kind = BookRow::BroughtForward;
    bf.brief = broughtForwardText(choice.FromPeriod);
    bf.qmje = year.qje;
    bf.fx = BalanceDirection(fx, year.qje);
    book.rows << bf;

    QVariantList params{session.AccountYear, choice.FromPeriod, choice.ToPeriod};
    const QString codes = inList(accountCodes, params);
    // The lines are reached through their account index and the vouchers by
    // their key ("cross join" keeps SQLite from walking every voucher of the
    // periods and probing each for the account's codes).
    Query q = db.exec(QStringLiteral("select m.xmonth,count(*),sum(d.jje),sum(d.dje) from zz_pzdetail d "
                                     "cross join zz_pzmaster m "
                                     "where m.pid=d.pid and m.xyear=? and m.xmonth>=? and m.xmonth<=? and d.kmcode in ")
                          + codes + (choice.IncludeUnposted ? QString() : QStringLiteral(" and m.regflag=1"))
                          + QStringLiteral(" group by m.xmonth order by m.xmonth"),
                      params);
    while (q.next()) {
        const double jje = q.d(2), dje = q.d(3);
        year.jje += jje;
        year.dje += dje;
        year.qje += net(fx, jje, dje);
        Accumulator period;
        period.jje = jje;
        period.dje = dje;

        BookRow turnover;
        turnover.kind = BookRow::PeriodTurnover;
        turnover.xmonth = int(q.i(0));
        turnover.brief = QStringLiteral("本期共有") + QString::number(q.i(1)) + QStringLiteral("笔发生");
        turnover.jje = jje;
        turnover.dje = dje;
        turnover.qmje = year.qje;
        turnover.fx = BalanceDirection(fx, year.qje);
        book.rows << turnover << totalRow(BookRow::PeriodTotal, period, year, book)
                  << totalRow(BookRow::YearTotal, year, year, book);
    }
    roundBook(book);
    return book;
}

// ---- detail ledger -----------------------------------------------------------------

namespace {
// The period as one key (yyyymm): the index on the books' order leads with
// it, not with the year and period columns, so that the many lookups of a
// year's period keep to the number index.
const QString kPeriodKey = QStringLiteral("m.xyear*100+m.xmonth");
} // namespace

QString VoucherBookOrder(const Database& db)
{
    return kPeriodKey + QStringLiteral(",substr(m.djdate,9,2),") + db.codeOrderExpr(QStringLiteral("m.pztp")) + ','
           + db.digitsNumberExpr(QStringLiteral("m.pzno")) + ',' + db.codeOrderExpr(QStringLiteral("m.pzno"))
           + QStringLiteral(",m.pid");
}

namespace {

// A small code table (voucher types, settlement methods) as code -> name.
QHash<QString, QString> codeNames(Database& db, const QString& table)
{
    QHash<QString, QString> names;
    Query q = db.exec(QStringLiteral("select tpcode,tpname from ") + table);
    while (q.next())
        names.insert(q.str(0), q.str(1));
    return names;
}

// Where the last line read stands in book order: the values of the order's
// keys as the statement computed them, bound again to read on after it.
struct LinePlace {
    int xmonth = 0;
    QString xday;
    QString pztp;
    qint64 pznoNumber = 0;
    QString pzno;
    qint64 pid = 0;
    int xh = 0;
};

// Book order on the statement's keys, as the statement's "order by" takes
// them: texts by code point (QString compares code units, the same order for
// every code a set holds).
bool placeBefore(const LinePlace& a, const LinePlace& b)
{
    if (a.xmonth != b.xmonth)
        return a.xmonth < b.xmonth;
    if (a.xday != b.xday)
        return a.xday < b.xday;
    if (a.pztp != b.pztp)
        return a.pztp < b.pztp;
    if (a.pznoNumber != b.pznoNumber)
        return a.pznoNumber < b.pznoNumber;
    if (a.pzno != b.pzno)
        return a.pzno < b.pzno;
    if (a.pid != b.pid)
        return a.pid < b.pid;
    return a.xh < b.xh;
}

// The statement of a book's lines in book order: period, day, voucher type,
// voucher number as a number (2 before 10), then as text, voucher and line.
// The last two make the order total, so that a block read after a place
// takes up exactly where the one before ended.
//
// A busy account's block is read in voucher order from zz_pzmaster_book,
// whose keys are the order's own: the first block stops after its lines
// instead of sorting every line of the account. An account with few lines is
// read from the account index and sorted, rather than walking every voucher
// of the periods to find them.
class LineQuery {
public:
    LineQuery(Database& db, int year, const BookChoice& choice, const QStringList& accountCodes, const Book& book)
        : m_db(db)
    {
        const bool quantities = book.style == QuantityStyle && book.isqty;
        const bool foreign = book.style == ForeignStyle && book.isfc;
        const QString extra = quantities ? QStringLiteral("d.sl,d.price") : foreign ? QStringLiteral("d.wje,d.hl") : QStringLiteral("0,0");
        const QString number = db.digitsNumberExpr(QStringLiteral("m.pzno"));
        m_voucherOrder = VoucherBookOrder(db);
        m_order = m_voucherOrder + QStringLiteral(",d.xh");
        m_year = year;
        m_from = choice.FromPeriod;
        m_to = choice.ToPeriod;
        const QString codes = inList(accountCodes, m_params);
        m_columns = QStringLiteral("select m.pid,d.xh,d.kmcode,m.xmonth,substr(m.djdate,9,2),m.pztp,") + number
                    + QStringLiteral(",m.pzno,d.brief,d.jstp,d.jje,d.dje,") + extra + QStringLiteral(",m.djdate,d.jsno");
        m_where = QStringLiteral(" where m.pid=d.pid and d.kmcode in ") + codes
                  + (choice.IncludeUnposted ? QString() : QStringLiteral(" and m.regflag=1"));
        m_typeNames = codeNames(db, QStringLiteral("zz_pztype"));
        m_methodNames = codeNames(db, QStringLiteral("zz_jstype"));
        // Counted only as far as the answer needs: the account index alone, every year.
        const QString countCodes = inList(accountCodes, m_countParams);
        m_countParams << DetailLedgerBlocks::BusyAccountLines;
        m_countSql = QStringLiteral("select count(*) from (select 1 from zz_pzdetail where kmcode in ") + countCodes
                     + QStringLiteral(" limit ?) x");
    }

    // The lines after `after` (from the first when null), at most `limit` of
    // them (every one left when 0); `last` becomes the place of the last one read.
    QList<DetailLine> read(const LinePlace* after, int limit, LinePlace& last)
    {
        if (limit > 0 && m_busy < 0)
            m_busy = m_db.scalar(m_countSql, m_countParams).toLongLong() >= DetailLedgerBlocks::BusyAccountLines ? 1 : 0;
        // SQLite joins in the order written; the server plans its own order.
        const bool byVoucher = m_busy > 0 && limit > 0;
        QString sql = m_columns
                      + (byVoucher ? QStringLiteral(" from zz_pzmaster m cross join zz_pzdetail d")
                                   : QStringLiteral(" from zz_pzdetail d cross join zz_pzmaster m"))
                      + m_where;
        QVariantList params = m_params;
        const qint64 period = after ? qint64(m_year) * 100 + after->xmonth : 0;
        if (byVoucher) {
            // The periods by their one key only: the year and period columns
            // would lead SQLite to the number index and a sort of every line.
            // The place's period is where the index is entered (the server
            // takes the whole row of keys), the line's keeps out what was read.
            sql += QStringLiteral(" and ") + kPeriodKey + QStringLiteral(">=? and ") + kPeriodKey + QStringLiteral("<=?");
            params << (after ? period : qint64(m_year) * 100 + m_from) << qint64(m_year) * 100 + m_to;
            if (after) {
                sql += QStringLiteral(" and (") + m_voucherOrder + QStringLiteral(")>=(?,?,?,?,?,?) and (") + m_order
                       + QStringLiteral(")>(?,?,?,?,?,?,?)");
                params << period << after->xday << after->pztp << after->pznoNumber << after->pzno << after->pid << period
                       << after->xday << after->pztp << after->pznoNumber << after->pzno << after->pid << after->xh;
            }
        } else {
            sql += QStringLiteral(" and m.xyear=? and m.xmonth>=? and m.xmonth<=?");
            params << m_year << m_from << m_to;
            if (after) {
                // "+": the period must not lead the planner to take the voucher
                // table by its number index for every line instead of by its id.
                sql += QStringLiteral(" and (+") + m_order + QStringLiteral(") > (?,?,?,?,?,?,?)");
                params << period << after->xday << after->pztp << after->pznoNumber << after->pzno << after->pid
                       << after->xh;
            }
        }
        // The whole book is ordered here, on the keys the statement computes,
        // in the order the statement would give: sorting every line is the
        // engine's slowest part of the read.
        const bool sortHere = !after && limit <= 0;
        if (!sortHere)
            sql += QStringLiteral(" order by ") + m_order;
        if (limit > 0) {
            sql += QStringLiteral(" limit ?");
            params << limit;
        }
        QList<DetailLine> lines;
        std::vector<LinePlace> places;
        if (limit > 0)
            lines.reserve(limit);
        Query q = m_db.exec(sql, params);
        // Runs of lines share a type: its name is looked up when it changes.
        QString typeCode, typeName;
        while (q.next()) {
            DetailLine l;
            if (sortHere && !lines.isEmpty())
                places.push_back(last);
            last.pid = l.pid = q.i(0);
            last.xh = l.xh = int(q.i(1));
            l.kmcode = q.str(2);
            last.xmonth = l.xmonth = int(q.i(3));
            last.xday = q.str(4);
            l.xday = last.xday.toInt();
            last.pztp = q.str(5);
            if (last.pztp != typeCode) {
                typeCode = last.pztp;
                typeName = m_typeNames.value(typeCode);
            }
            l.pztp = typeName;
            last.pznoNumber = q.i(6);
            last.pzno = l.pzno = q.str(7);
            l.brief = q.str(8);
            l.jstp = q.str(9);
            if (!l.jstp.isEmpty())
                l.jstp = m_methodNames.value(l.jstp);
            l.jje = q.d(10);
            l.dje = q.d(11);
            l.qty = q.d(12);
            l.price = q.d(13);
            l.djdate = q.str(14).left(10);
            l.jsno = q.str(15);
            lines.append(std::move(l));
        }
        if (!sortHere || lines.size() < 2)
            return lines;
        places.push_back(last);
        std::vector<int> order(places.size());
        for (int i = 0; i < int(order.size()); ++i)
            order[i] = i;
        // Every key ends in the unique (pid, xh): the order is total, no stable sort needed.
        std::sort(order.begin(), order.end(), [&](int a, int b) { return placeBefore(places[a], places[b]); });
        QList<DetailLine> sorted;
        sorted.reserve(lines.size());
        for (int i : order)
            sorted.append(std::move(lines[i]));
        last = places[order.back()];
        return sorted;
    }

private:
    Database& m_db;
    QString m_columns, m_where, m_voucherOrder, m_order;
    QVariantList m_params;
    int m_year = 0, m_from = 0, m_to = 0;
    QString m_countSql;
    QVariantList m_countParams;
    int m_busy = -1; // whether blocks go in voucher order; -1 until a block is read
    QHash<QString, QString> m_typeNames, m_methodNames;
};

// The account, its style and sub-accounts, and the sums before the first
// period; the query of its lines is made ready in `lineQuery`.
DetailLedgerInput readLedgerHead(Database& db, const SessionContext& session, const BookChoice& choice,
                                 std::unique_ptr<LineQuery>& lineQuery)
{
    DetailLedgerInput in;
    in.fromPeriod = choice.FromPeriod;
    Book& book = in.book;
    book = emptyBook(db, choice.AccountCode);
    book.style = qBound(0, choice.BookStyle, int(BookStyleNames.size()) - 1);
    const int year = session.AccountYear;
    const AccountCodeLayout& layout = session.CodeLayout;
    const QStringList accountCodes = BookAccountCodes(db, layout, choice.AccountCode);
    if (book.style == QuantityStyle)
        book.isqty = CountsInOneUnit(db, accountCodes);
    const bool foreign = book.style == ForeignStyle && book.isfc;

    // Multi-column style: one column per direct sub-account. An account at the
    // last level has none.
    if (book.style == MultiColumnStyle) {
        const int level = layout.AccountLevel(choice.AccountCode);
        if (level > 0 && level < layout.LevelCount) {
            const int subLength = layout.CumulativeLength[level + 1];
            Query q = db.exec(QStringLiteral("select kmcode,kmname from zz_kmzd where kmcode like ?")
                                  + Database::likeEscapeClause() + QStringLiteral(" and length(kmcode)=? order by kmcode"),
                              {Database::likePrefix(choice.AccountCode), subLength});
            while (q.next()) {
                if (!q.str(0).startsWith(choice.AccountCode))
                    continue;
                book.subCodes << q.str(0);
                book.subNames << q.str(1);
            }
        }
    }

    if (foreign)
        book.rateDivides =
            db.scalar(QStringLiteral("select b.zsfs from zz_kmzd k join zz_bb b on b.bbcode=k.fcdw where k.kmcode=?"),
                      {choice.AccountCode})
                .toInt()
            != 0;

    const Forward fwd = readForward(db, year, choice.FromPeriod, choice.AccountCode, accountCodes, choice.IncludeUnposted);
    in.jje = fwd.jje;
    in.dje = fwd.dje;
    in.jsl = fwd.jsl;
    in.dsl = fwd.dsl;
    in.jwje = fwd.jwje;
    in.dwje = fwd.dwje;
    in.yjje = fwd.yjje;
    in.ydje = fwd.ydje;
    in.yjsl = fwd.yjsl;
    in.ydsl = fwd.ydsl;
    in.yjwje = fwd.yjwje;
    in.ydwje = fwd.ydwje;
    in.subForward.fill({0.0, 0.0}, book.subCodes.size());
    if (!book.subCodes.isEmpty()) {
        QHash<QString, int> subIndex;
        for (int i = 0; i < book.subCodes.size(); ++i)
            subIndex.insert(book.subCodes[i], i);
        QVariantList params{year, choice.FromPeriod};
        const QString in_ = inList(book.subCodes, params);
        Query q = db.exec(QStringLiteral("select kmcode,sum(jje),sum(dje) from zz_kmye where xyear=? and xmonth<? and kmcode in ")
                              + in_ + QStringLiteral(" group by kmcode"),
                          params);
        while (q.next())
            in.subForward[subIndex.value(q.str(0))] = {q.d(1), q.d(2)};
        if (choice.IncludeUnposted && choice.FromPeriod > 1) {
            // A line's code falls in the column of its cut at the sub-accounts' level.
            const qsizetype subLength = book.subCodes.first().size();
            QVariantList p{year, choice.FromPeriod};
            const QString codesIn = inList(accountCodes, p);
            Query u = db.exec(QStringLiteral("select d.kmcode,sum(d.jje),sum(d.dje) from zz_pzdetail d cross join zz_pzmaster m "
                                             "where m.pid=d.pid and m.xyear=? and m.xmonth<? and coalesce(m.regflag,0)<>1 "
                                             "and d.kmcode in ")
                                  + codesIn + QStringLiteral(" group by d.kmcode"),
                              p);
            while (u.next()) {
                const int column = subIndex.value(u.str(0).left(subLength), -1);
                if (column < 0)
                    continue;
                in.subForward[column].first += u.d(1);
                in.subForward[column].second += u.d(2);
            }
        }
    }

    lineQuery = std::make_unique<LineQuery>(db, year, choice, accountCodes, book);
    return in;
}

// Amounts to the cent as they leave the core; quantities, prices and rates
// keep their precision (foreign amounts are money).
void roundRow(BookRow& r, bool foreign)
{
    auto money = [](double& v) {
        if (HasValue(v))
            v = RoundMoney(v);
    };
    money(r.jje);
    money(r.dje);
    money(r.qmje);
    if (foreign) {
        money(r.jsl);
        money(r.dsl);
        money(r.qmsl);
    }
    for (double& v : r.f)
        money(v);
}

// The running sums of a detail ledger as its lines pass: the period's and the
// year's totals and the balance. A line's row depends only on the rows before
// it, so lines folded in blocks give the rows of the lines folded at once.
class LedgerFold {
public:
    LedgerFold(const Book& book, const DetailLedgerInput& in) : m_book(book), m_fromPeriod(in.fromPeriod)
    {
        m_fx = book.fx;
        m_quantities = book.style == QuantityStyle && book.isqty;
        m_foreign = book.style == ForeignStyle && book.isfc;
        for (int i = 0; i < book.subCodes.size(); ++i)
            m_subIndex.insert(book.subCodes[i], i);
        m_subCount = book.subCodes.size();
        // The sub-accounts are one level below the account: their codes share a length.
        m_subLength = m_subCount > 0 ? book.subCodes.first().size() : 0;
        m_year.sub.fill(0, m_subCount);
        m_period.sub.fill(0, m_subCount);
        // Brought forward; the year's totals start with the periods before the first one shown.
        m_year.qje = net(m_fx, in.jje, in.dje);
        m_year.jje = in.yjje;
        m_year.dje = in.ydje;
        // The foreign balance comes from the posted foreign amounts, not from quantities.
        if (m_quantities) {
            m_year.qsl = net(m_fx, in.jsl, in.dsl);
            m_year.jsl = in.yjsl;
            m_year.dsl = in.ydsl;
        } else if (m_foreign) {
            m_year.qsl = net(m_fx, in.jwje, in.dwje);
            m_year.jsl = in.yjwje;
            m_year.dsl = in.ydwje;
        }
        for (qsizetype i = 0; i < m_subCount && i < in.subForward.size(); ++i)
            m_year.sub[i] = net(m_fx, in.subForward[i].first, in.subForward[i].second);
    }

    BookRow broughtForward() const
    {
        BookRow bf;
        bf.kind = BookRow::BroughtForward;
        bf.brief = broughtForwardText(m_fromPeriod);
        bf.qmje = m_year.qje;
        bf.qmsl = m_year.qsl;
        bf.qmprice = priceOf(m_book, bf.qmje, bf.qmsl);
        bf.fx = balanceSide(m_fx, bf.qmje, bf.qmsl);
        bf.f = m_year.sub;
        return bf;
    }

    // The line's row, after the totals of the period before when it opens a new one.
    void add(DetailLine&& l, QList<BookRow>& out)
    {
        if (m_month != -1 && l.xmonth != m_month)
            closePeriod(out);
        m_month = l.xmonth;
        BookRow r;
        r.kind = BookRow::Line;
        r.pid = l.pid;
        r.xmonth = l.xmonth;
        r.xday = l.xday;
        r.pztp = std::move(l.pztp);
        r.pzno = std::move(l.pzno);
        r.brief = std::move(l.brief);
        r.jstp = std::move(l.jstp);
        r.jje = l.jje;
        r.dje = l.dje;
        const LineSide side = LineSideOf(l.jje, l.dje);
        if ((m_quantities || m_foreign) && side != LineSide::None) {
            (side == LineSide::Debit ? r.jsl : r.dsl) = l.qty;
            (side == LineSide::Debit ? r.jprice : r.dprice) = l.price;
        }
        int column = -1;
        double subValue = 0;
        if (m_subCount > 0) {
            r.f.fill(NoValue, m_subCount);
            if (l.kmcode.size() >= m_subLength) {
                column = m_subIndex.value(l.kmcode.left(m_subLength), -1);
                if (column >= 0) {
                    subValue = net(m_fx, l.jje, l.dje);
                    r.f[column] = subValue;
                }
            }
        }
        for (Accumulator* a : {&m_period, &m_year}) {
            a->jsl += r.jsl;
            a->dsl += r.dsl;
            a->jje += l.jje;
            a->dje += l.dje;
            a->qje += net(m_fx, l.jje, l.dje);
            a->qsl += net(m_fx, r.jsl, r.dsl);
            if (column >= 0)
                a->sub[column] += subValue;
        }
        // The running balance, as an accountant reads a three-column book line by line.
        r.qmje = m_year.qje;
        r.qmsl = m_year.qsl;
        r.qmprice = priceOf(m_book, r.qmje, r.qmsl);
        r.fx = balanceSide(m_fx, r.qmje, r.qmsl);
        out.append(std::move(r));
    }

    // The last period's totals, once every line has passed.
    void finish(QList<BookRow>& out)
    {
        if (m_month != -1)
            closePeriod(out);
        m_month = -1;
    }

private:
    void closePeriod(QList<BookRow>& out)
    {
        out << totalRow(BookRow::PeriodTotal, m_period, m_year, m_book) << totalRow(BookRow::YearTotal, m_year, m_year, m_book);
        m_period = Accumulator();
        m_period.sub.fill(0, m_subCount);
    }

    const Book& m_book;
    int m_fromPeriod;
    QString m_fx;
    bool m_quantities = false, m_foreign = false;
    QHash<QString, int> m_subIndex;
    qsizetype m_subCount = 0, m_subLength = 0;
    Accumulator m_year, m_period;
    int m_month = -1;
};

} // namespace

DetailLedgerInput ReadDetailLedger(Database& db, const SessionContext& session, const BookChoice& choice)
{
    std::unique_ptr<LineQuery> lineQuery;
    DetailLedgerInput in = readLedgerHead(db, session, choice, lineQuery);
    LinePlace last;
    in.lines = lineQuery->read(nullptr, 0, last);
    return in;
}

Book FoldDetailLedger(DetailLedgerInput in)
{
    Book book = std::move(in.book);
    in.book = Book();
    LedgerFold fold(book, in);
    QList<BookRow> rows;
    rows.reserve(in.lines.size() + 1 + 2 * 12);
    rows << fold.broughtForward();
    // The lines are not needed after this: their texts move into the rows.
    for (DetailLine& l : in.lines)
        fold.add(std::move(l), rows);
    fold.finish(rows);
    const bool foreign = book.style == ForeignStyle;
    for (BookRow& r : rows)
        roundRow(r, foreign);
    book.rows = std::move(rows);
    return book;
}

Book DetailLedger(Database& db, const SessionContext& session, const BookChoice& choice)
{
    return FoldDetailLedger(ReadDetailLedger(db, session, choice));
}

// ---- the detail ledger a block at a time --------------------------------------------

struct DetailLedgerBlocks::State {
    Database db;
    std::unique_ptr<LineQuery> lines;
    Book book;
    std::unique_ptr<LedgerFold> fold;
    LinePlace last;
    bool started = false; // the brought-forward row and a first block have gone out
    bool read = false;    // a line has been read: `last` holds its place
    bool done = false;
};

DetailLedgerBlocks::DetailLedgerBlocks(Database db, const SessionContext& session, const BookChoice& choice)
    : d(std::make_unique<State>())
{
    d->db = db;
    DetailLedgerInput in = readLedgerHead(d->db, session, choice, d->lines);
    d->book = std::move(in.book);
    d->fold = std::make_unique<LedgerFold>(d->book, in);
}

DetailLedgerBlocks::~DetailLedgerBlocks() = default;

const Book& DetailLedgerBlocks::book() const { return d->book; }

bool DetailLedgerBlocks::atEnd() const { return d->done; }

QList<BookRow> DetailLedgerBlocks::next(int lines)
{
    QList<BookRow> rows;
    if (d->done)
        return rows;
    QList<DetailLine> read = d->lines->read(d->read ? &d->last : nullptr, std::max(0, lines), d->last);
    d->read = d->read || !read.isEmpty();
    rows.reserve(read.size() + 3);
    if (!d->started)
        rows << d->fold->broughtForward();
    d->started = true;
    for (DetailLine& l : read)
        d->fold->add(std::move(l), rows);
    if (lines <= 0 || read.size() < lines) {
        d->fold->finish(rows);
        d->done = true;
    }
    const bool foreign = d->book.style == ForeignStyle;
    for (BookRow& r : rows)
        roundRow(r, foreign);
    return rows;
}


// ---- account balance report --------------------------------------------------------

QList<BalanceRow> AccountBalanceReport(Database& db, const SessionContext& session, const BalanceFilter& filter)
{
    const int level1 = session.CodeLayout.LevelLength[1];
    auto select = [&](bool items) {
        // One grouped pass over the balance table; month 0 (the opening
        // balance) falls before every range.
        QVariantList params{filter.FromMonth, filter.FromMonth, filter.FromMonth, filter.ToMonth, filter.FromMonth,
                            filter.ToMonth,   filter.ToMonth,   filter.ToMonth,   session.AccountYear};
        QString sql = QStringLiteral("select y.kmcode,") + (items ? QStringLiteral("y.hscode,") : QStringLiteral("'' hscode,"))
                      + QStringLiteral("k.fx,"
                                       "sum(case when y.xmonth<? then coalesce(y.jje,0) else 0 end),"
                                       "sum(case when y.xmonth<? then coalesce(y.dje,0) else 0 end),"
                                       "sum(case when y.xmonth>=? and y.xmonth<=? then coalesce(y.jje,0) else 0 end),"
                                       "sum(case when y.xmonth>=? and y.xmonth<=? then coalesce(y.dje,0) else 0 end),"
                                       "sum(case when y.xmonth>0 and y.xmonth<=? then coalesce(y.jje,0) else 0 end),"
                                       "sum(case when y.xmonth>0 and y.xmonth<=? then coalesce(y.dje,0) else 0 end) from ")
                      + (items ? QStringLiteral("zz_hsye") : QStringLiteral("zz_kmye"))
                      + QStringLiteral(" y join zz_kmzd k on y.kmcode=k.kmcode where y.xyear=?");
        if (!filter.FromCode.isEmpty()) {
            sql += QStringLiteral(" and y.kmcode>=?");
            params << filter.FromCode;
        }
        // The upper bound takes its own sub-accounts in (1002 takes 100201):
        // a bound too, but one the rows are held to as they are read.
        if (!filter.ToCode.isEmpty()) {
            sql += QStringLiteral(" and (y.kmcode<=? or y.kmcode like ?") + Database::likeEscapeClause() + ')';
            params << filter.ToCode << Database::likePrefix(filter.ToCode);
        }
        if (!filter.WithSubAccounts) {
            sql += QStringLiteral(" and length(y.kmcode)=?");
            params << level1;
        }
        sql += items ? QStringLiteral(" group by y.kmcode,y.hscode,k.fx") : QStringLiteral(" group by y.kmcode,k.fx");
        return db.exec(sql, params);
    };
    auto inRange = [&](const QString& kmcode) {
        return filter.ToCode.isEmpty() || kmcode <= filter.ToCode || session.CodeLayout.RollsInto(kmcode, filter.ToCode);
    };
    auto read = [](Query& q, BalanceRow& r) {
        r.fx = q.str(2);
        const double qcj = q.d(3), qcd = q.d(4);
        if (isDebit(r.fx))
            r.qcjje = qcj - qcd;
        else
            r.qcdje = qcd - qcj;
        r.jje = q.d(5);
        r.dje = q.d(6);
        r.njje = q.d(7);
        r.ndje = q.d(8);
    };

    const ChartNames names(db);
    QList<BalanceRow> rows;
    {
        Query q = select(false);
        while (q.next()) {
            if (!inRange(q.str(0)))
                continue;
            BalanceRow r;
            r.kmcode = q.str(0);
            r.kmname = names.fullName(r.kmcode);
            read(q, r);
            rows << r;
        }
    }
    auto byCode = [](const BalanceRow& a, const BalanceRow& b) {
        return QString::compare(a.kmcode, b.kmcode, Qt::CaseInsensitive) < 0;
    };
    std::sort(rows.begin(), rows.end(), byCode);
    MarkParentRowsOf(rows, session.CodeLayout);

    if (filter.WithItems) {
        QHash<QString, QString> itemNames; // "type:code" -> name
        {
            Query q = db.exec(QStringLiteral("select tpcode,hscode,hsname from zz_hsxm"));
            while (q.next())
                itemNames.insert(q.str(0) + ':' + q.str(1), q.str(2));
        }
        Query q = select(true);
        while (q.next()) {
            if (!inRange(q.str(0)))
                continue;
            BalanceRow r;
            r.kind = BalanceRow::Item;
            const QString hscode = q.str(1);
            r.kmcode = q.str(0) + '/' + QString(hscode).replace(',', '/');
            QStringList parts{names.fullName(q.str(0))};
            for (const QString& pair : hscode.split(',', Qt::SkipEmptyParts))
                parts << itemNames.value(pair);
            r.kmname = parts.join('/');
            read(q, r);
            rows << r;
        }
        // "/" sorts before the digits, so an item line follows its account.
        std::stable_sort(rows.begin(), rows.end(), byCode);
    }

    BalanceRow total;
    total.kind = BalanceRow::Total;
    total.kmcode = QStringLiteral("合计");
    // Each figure to the cent as it leaves; the total adds what is shown.
    auto roundRow = [](BalanceRow& r) {
        for (double* v : {&r.qcjje, &r.qcdje, &r.jje, &r.dje, &r.njje, &r.ndje, &r.qmjje, &r.qmdje})
            *v = RoundMoney(*v);
    };
    for (BalanceRow& r : rows) {
        r.qmjje = r.qcjje + r.jje;
        r.qmdje = r.qcdje + r.dje;
        if (isDebit(r.fx)) {
            r.qmjje -= r.qmdje;
            r.qmdje = 0;
        } else {
            r.qmdje -= r.qmjje;
            r.qmjje = 0;
        }
        roundRow(r);
        // The total adds the level-1 accounts only: item lines and
        // sub-accounts are already inside them.
        if (r.kind == BalanceRow::Account && r.kmcode.size() == level1) {
            total.qcjje += r.qcjje;
            total.qcdje += r.qcdje;
            total.jje += r.jje;
            total.dje += r.dje;
            total.njje += r.njje;
            total.ndje += r.ndje;
            total.qmjje += r.qmjje;
            total.qmdje += r.qmdje;
        }
    }
    roundRow(total);
    rows << total;
    return rows;
}

QString BalanceTitleLine(Database& db, const SessionContext& session, const BalanceFilter& filter)
{
    QString line = PeriodTitleLine(db, session, filter.FromMonth, filter.ToMonth);
    if (filter.FromCode.isEmpty() && filter.ToCode.isEmpty())
        return line;
    line += QStringLiteral("        会计科目：");
    if (!filter.FromCode.isEmpty())
        line += '[' + filter.FromCode + ']' + AccountFullName(db, filter.FromCode);
    line += QStringLiteral("～");
    if (!filter.ToCode.isEmpty() && filter.ToCode != filter.FromCode)
        line += '[' + filter.ToCode + ']' + AccountFullName(db, filter.ToCode);
    return line;
}

} // namespace Books
