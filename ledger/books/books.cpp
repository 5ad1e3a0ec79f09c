#include "ledger/books/books.h"

#include <QHash>
#include <QSet>
#include <algorithm>

#include "common/database.h"
#include "common/errors.h"
#include "common/routines.h"
#include "ledger/basicdata/openingbalances.h"
#include "ledger/books/lineorder.h"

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

struct LineRecord {
    qint64 pid;
    int xh;
    int xmonth;
    int xday;
    int typeRank; // the voucher type's place in code order
    qint64 pznoNumber;
    QString pzno;
    QString pztp; // the type's code until the names are looked up
    QString kmcode;
    QString brief;
    QString jstp;
    QString jsno;
    QString djdate;
    double jje, dje, qty, price;
};

bool lineBefore(const LineRecord& a, const LineRecord& b)
{
    if (a.xmonth != b.xmonth)
        return a.xmonth < b.xmonth;
    if (a.xday != b.xday)
        return a.xday < b.xday;
    if (a.typeRank != b.typeRank)
        return a.typeRank < b.typeRank;
    return VoucherNumberBefore(a, b);
}

// A small code table (voucher types, settlement methods) as code -> name.
QHash<QString, QString> codeNames(Database& db, const QString& table)
{
    QHash<QString, QString> names;
    Query q = db.exec(QStringLiteral("select tpcode,tpname from ") + table);
    while (q.next())
        names.insert(q.str(0), q.str(1));
    return names;
}

} // namespace

DetailLedgerInput ReadDetailLedger(Database& db, const SessionContext& session, const BookChoice& choice)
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
    const bool quantities = book.style == QuantityStyle && book.isqty;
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

    // The lines, in one statement (driven from the account index as above).
    // Type and settlement names come from their small tables read once, not
    // from a join per line; the order is set here rather than by the engine,
    // so that a voucher number is compared as a number on both.
    QVariantList params{year, choice.FromPeriod, choice.ToPeriod};
    const QString codes = inList(accountCodes, params);
    const QString extra = quantities ? QStringLiteral("d.sl,d.price") : foreign ? QStringLiteral("d.wje,d.hl") : QStringLiteral("0,0");
    Query q = db.exec(QStringLiteral("select m.pid,d.xh,d.kmcode,m.xmonth,m.djdate,m.pztp,m.pzno,d.brief,d.jstp,d.jje,d.dje,d.jsno,")
                          + extra
                          + QStringLiteral(" from zz_pzdetail d cross join zz_pzmaster m "
                                           "where m.pid=d.pid and m.xyear=? and m.xmonth>=? and m.xmonth<=? and d.kmcode in ")
                          + codes + (choice.IncludeUnposted ? QString() : QStringLiteral(" and m.regflag=1")),
                      params);
    std::vector<LineRecord> lines;
    QHash<QString, int> typeRanks;
    while (q.next()) {
        LineRecord l;
        l.pid = q.i(0);
        l.xh = int(q.i(1));
        l.kmcode = q.str(2);
        l.xmonth = int(q.i(3));
        l.djdate = q.str(4).left(10);
        l.xday = QStringView(l.djdate).mid(8, 2).toInt();
        l.pztp = q.str(5);
        l.typeRank = 0;
        l.pzno = q.str(6);
        bool numeric = false;
        const qint64 number = QStringView(l.pzno).trimmed().toLongLong(&numeric);
        l.pznoNumber = numeric ? number : 0;
        l.brief = q.str(7);
        l.jstp = q.str(8);
        l.jje = q.d(9);
        l.dje = q.d(10);
        l.jsno = q.str(11);
        l.qty = q.d(12);
        l.price = q.d(13);
        if (lines.empty() || l.pztp != lines.back().pztp)
            typeRanks.insert(l.pztp, 0);
        lines.push_back(std::move(l));
    }
    {
        QStringList typeCodes = typeRanks.keys();
        std::sort(typeCodes.begin(), typeCodes.end());
        for (int i = 0; i < typeCodes.size(); ++i)
            typeRanks[typeCodes[i]] = i;
        const QHash<QString, QString> typeNames = codeNames(db, QStringLiteral("zz_pztype"));
        const QHash<QString, QString> methodNames = codeNames(db, QStringLiteral("zz_jstype"));
        // Runs of lines share a type: it is looked up when it changes.
        QString code, name;
        int rank = 0;
        for (LineRecord& l : lines) {
            if (l.pztp != code) {
                code = l.pztp;
                rank = typeRanks.value(code);
                name = typeNames.value(code);
            }
            l.typeRank = rank;
            l.pztp = name;
            if (!l.jstp.isEmpty())
                l.jstp = methodNames.value(l.jstp);
        }
    }
    // Every key ends in the unique (pid, xh): the order is total, no stable sort needed.
    std::sort(lines.begin(), lines.end(), lineBefore);
    in.lines.reserve(qsizetype(lines.size()));
    for (LineRecord& l : lines) {
        DetailLine d;
        d.pid = l.pid;
        d.xh = l.xh;
        d.djdate = std::move(l.djdate);
        d.jsno = std::move(l.jsno);
        d.xmonth = l.xmonth;
        d.xday = l.xday;
        d.pztp = std::move(l.pztp);
        d.pzno = std::move(l.pzno);
        d.kmcode = std::move(l.kmcode);
        d.brief = std::move(l.brief);
        d.jstp = std::move(l.jstp);
        d.jje = l.jje;
        d.dje = l.dje;
        d.qty = l.qty;
        d.price = l.price;
        in.lines.append(std::move(d));
    }
    return in;
}

Book FoldDetailLedger(DetailLedgerInput in)
{
    Book book = std::move(in.book);
    const QString fx = book.fx;
    // Quantities show in the quantity style of a quantity account, foreign
    // amounts in the foreign style of a foreign-currency account; elsewhere
    // those columns stay empty.
    const bool quantities = book.style == QuantityStyle && book.isqty;
    const bool foreign = book.style == ForeignStyle && book.isfc;

    QHash<QString, int> subIndex;
    for (int i = 0; i < book.subCodes.size(); ++i)
        subIndex.insert(book.subCodes[i], i);
    const qsizetype subCount = book.subCodes.size();
    // The sub-accounts are one level below the account: their codes share a length.
    const qsizetype subLength = subCount > 0 ? book.subCodes.first().size() : 0;

    Accumulator yearAcc, periodAcc;
    yearAcc.sub.fill(0, subCount);
    periodAcc.sub.fill(0, subCount);

    // Brought forward; the year's totals start with the periods before the first one shown.
    yearAcc.qje = net(fx, in.jje, in.dje);
    yearAcc.jje = in.yjje;
    yearAcc.dje = in.ydje;
    // The foreign balance comes from the posted foreign amounts, not from quantities.
    if (quantities) {
        yearAcc.qsl = net(fx, in.jsl, in.dsl);
        yearAcc.jsl = in.yjsl;
        yearAcc.dsl = in.ydsl;
    } else if (foreign) {
        yearAcc.qsl = net(fx, in.jwje, in.dwje);
        yearAcc.jsl = in.yjwje;
        yearAcc.dsl = in.ydwje;
    }
    for (qsizetype i = 0; i < subCount && i < in.subForward.size(); ++i)
        yearAcc.sub[i] = net(fx, in.subForward[i].first, in.subForward[i].second);
    BookRow bf;
    bf.kind = BookRow::BroughtForward;
    bf.brief = broughtForwardText(in.fromPeriod);
    bf.qmje = yearAcc.qje;
    bf.qmsl = yearAcc.qsl;
    bf.qmprice = priceOf(book, bf.qmje, bf.qmsl);
    bf.fx = balanceSide(fx, bf.qmje, bf.qmsl);
    bf.f = yearAcc.sub;
    book.rows << bf;

    book.rows.reserve(book.rows.size() + in.lines.size() + 2 * 12);
    auto closePeriod = [&] {
        book.rows << totalRow(BookRow::PeriodTotal, periodAcc, yearAcc, book)
                  << totalRow(BookRow::YearTotal, yearAcc, yearAcc, book);
        periodAcc = Accumulator();
        periodAcc.sub.fill(0, subCount);
    };
    int month = -1;
    // The lines are not needed after this: their texts move into the rows.
    for (DetailLine& l : in.lines) {
        if (month != -1 && l.xmonth != month)
            closePeriod();
        month = l.xmonth;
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
        if ((quantities || foreign) && side != LineSide::None) {
            (side == LineSide::Debit ? r.jsl : r.dsl) = l.qty;
            (side == LineSide::Debit ? r.jprice : r.dprice) = l.price;
        }
        int column = -1;
        double subValue = 0;
        if (subCount > 0) {
            r.f.fill(NoValue, subCount);
            if (l.kmcode.size() >= subLength) {
                column = subIndex.value(l.kmcode.left(subLength), -1);
                if (column >= 0) {
                    subValue = net(fx, l.jje, l.dje);
                    r.f[column] = subValue;
                }
            }
        }
        for (Accumulator* a : {&periodAcc, &yearAcc}) {
            a->jsl += r.jsl;
            a->dsl += r.dsl;
            a->jje += l.jje;
            a->dje += l.dje;
            a->qje += net(fx, l.jje, l.dje);
            a->qsl += net(fx, r.jsl, r.dsl);
            if (column >= 0)
                a->sub[column] += subValue;
        }
        // The running balance, as an accountant reads a three-column book line by line.
        r.qmje = yearAcc.qje;
        r.qmsl = yearAcc.qsl;
        r.qmprice = priceOf(book, r.qmje, r.qmsl);
        r.fx = balanceSide(fx, r.qmje, r.qmsl);
        book.rows.append(std::move(r));
    }
    if (month != -1)
        closePeriod();
    roundBook(book);
    return book;
}

Book DetailLedger(Database& db, const SessionContext& session, const BookChoice& choice)
{
    return FoldDetailLedger(ReadDetailLedger(db, session, choice));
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
