#include "ledger/books/hsreports.h"

#include <QHash>
#include <algorithm>
#include <map>
#include <vector>

#include "common/database.h"
#include "common/errors.h"
#include "common/routines.h"
#include "ledger/books/books.h"
#include "ledger/books/lineorder.h"

namespace HsReports {

namespace {

bool isDebit(const QString& fx) { return fx == QLatin1String("J"); }

// A balance (debit, credit) netted to one side: the account's own side when
// its direction is known, otherwise the side the balance lies on.
void netToAccount(const QString& fx, double debit, double credit, double& j, double& d)
{
    if (isDebit(fx)) {
        j = debit - credit;
        d = 0;
    } else {
        d = credit - debit;
        j = 0;
    }
}
void netBySign(double debit, double credit, double& j, double& d)
{
    if (debit - credit >= ZeroAmountBound) {
        j = debit - credit;
        d = 0;
    } else {
        d = credit - debit;
        j = 0;
    }
}

// The item string between commas, so that a whole pair is found by "contains
// ,type:code," and a type by "contains ,type:" on both engines.
const QString WrappedItems = QStringLiteral("(',' || %1 || ',') like ?");
QString pairPattern(const QString& type, const QString& code) { return Database::likeContains(',' + type + ':' + code + ','); }
QString typePattern(const QString& type) { return Database::likeContains(',' + type + ':'); }

// " and <column> in (?,…)" over the codes of an account: the account and what
// rolls into it, as the books take them (Books::BookAccountCodes, read once per report).
QString accountCondition(const QStringList& codes, const QString& column, QVariantList& params)
{
    for (const QString& c : codes)
        params << c;
    return QStringLiteral(" and ") + column + QStringLiteral(" in (") + QStringList(codes.size(), QStringLiteral("?")).join(',')
           + ')';
}

// Vouchers not yet posted: posting has not rolled them into the balance tables.
const QString Unposted = QStringLiteral(" and coalesce(m.regflag,0)<>1");

} // namespace

QString ItemCodeOfType(const QString& hscode, const QString& type)
{
    for (const QStringView pair : QStringView(hscode).split(u',')) {
        const qsizetype colon = pair.indexOf(u':');
        if (colon >= 0 && pair.left(colon) == type)
            return pair.mid(colon + 1).toString();
    }
    return {};
}

bool HasItem(const QString& hscode, const QString& type, const QString& code)
{
    const QString pair = type + ':' + code;
    for (const QStringView p : QStringView(hscode).split(u','))
        if (p == pair)
            return true;
    return false;
}

// ---- item detail ------------------------------------------------------------------

namespace {

struct DetailLine {
    QString kmcode, fx, djdate, pztpCode, pztp, pzno;
    qint64 pznoNumber;
    double jje, dje;
    qint64 pid;
    int xh;
};

bool detailBefore(const DetailLine& a, const DetailLine& b)
{
    if (a.kmcode != b.kmcode)
        return a.kmcode < b.kmcode;
    if (a.djdate != b.djdate)
        return a.djdate < b.djdate;
    if (a.pztpCode != b.pztpCode)
        return a.pztpCode < b.pztpCode;
    return VoucherNumberBefore(a, b);
}

} // namespace

QList<DetailRow> ItemDetail(Database& db, const SessionContext& session, const DetailFilter& filter)
{
    const QStringList accountCodes =
        filter.AccountCode.isEmpty() ? QStringList() : Books::BookAccountCodes(db, session.CodeLayout, filter.AccountCode);
    const QString wrapped = WrappedItems.arg(QStringLiteral("d.hscode")) + Database::likeEscapeClause();
    QVariantList params{session.AccountYear, filter.FromMonth, filter.ToMonth, pairPattern(filter.TypeCode, filter.ItemCode)};
    QString sql = QStringLiteral("select d.kmcode,k.fx,m.djdate,m.pztp,p.tpname,m.pzno,d.jje,d.dje,m.pid,d.xh "
                                 "from zz_pzdetail d cross join zz_pzmaster m "
                                 "join zz_kmzd k on d.kmcode=k.kmcode left join zz_pztype p on m.pztp=p.tpcode "
                                 "where m.pid=d.pid and m.xyear=? and m.xmonth>=? and m.xmonth<=? and ")
                  + wrapped;
    if (!filter.AccountCode.isEmpty())
        sql += accountCondition(accountCodes, QStringLiteral("d.kmcode"), params);
    if (!filter.IncludeUnposted)
        sql += QStringLiteral(" and m.regflag=1");
    std::vector<DetailLine> lines;
    {
        Query q = db.exec(sql, params);
        while (q.next()) {
            const QString pzno = q.str(5);
            bool numeric = false;
            const qint64 number = pzno.trimmed().toLongLong(&numeric);
            lines.push_back({q.str(0), q.str(1), q.str(2), q.str(3), q.str(4), pzno, numeric ? number : 0, q.d(6), q.d(7),
                             q.i(8), int(q.i(9))});
        }
    }
    QList<DetailRow> rows;
    if (lines.empty())
        return rows;
    std::stable_sort(lines.begin(), lines.end(), detailBefore);

    // Openings: the posted item balances before the first period, month 0
    // included, and the earlier unposted vouchers when the report includes them.
    QHash<QString, QPair<double, double>> openings;
    {
        QVariantList p{session.AccountYear, filter.FromMonth, pairPattern(filter.TypeCode, filter.ItemCode)};
        QString s = QStringLiteral("select kmcode,sum(jje),sum(dje) from zz_hsye where xyear=? and xmonth<? and ")
                    + WrappedItems.arg(QStringLiteral("hscode")) + Database::likeEscapeClause();
        if (!filter.AccountCode.isEmpty())
            s += accountCondition(accountCodes, QStringLiteral("kmcode"), p);
        Query q = db.exec(s + QStringLiteral(" group by kmcode"), p);
        while (q.next())
            openings.insert(q.str(0), {q.d(1), q.d(2)});
    }
    if (filter.IncludeUnposted && filter.FromMonth > 1) {
        QVariantList p{session.AccountYear, filter.FromMonth, pairPattern(filter.TypeCode, filter.ItemCode)};
        QString s = QStringLiteral("select d.kmcode,sum(d.jje),sum(d.dje) from zz_pzdetail d cross join zz_pzmaster m "
                                   "where m.pid=d.pid and m.xyear=? and m.xmonth<? and ")
                    + wrapped + Unposted;
        if (!filter.AccountCode.isEmpty())
            s += accountCondition(accountCodes, QStringLiteral("d.kmcode"), p);
        Query q = db.exec(s + QStringLiteral(" group by d.kmcode"), p);
        while (q.next()) {
            QPair<double, double>& o = openings[q.str(0)];
            o.first += q.d(1);
            o.second += q.d(2);
        }
    }

    rows.reserve(qsizetype(lines.size()) + 16);
    double accJ = 0, accD = 0, totJ = 0, totD = 0;
    double runJ = 0, runD = 0;
    bool subtotals = false;
    QString current, currentFx;
    auto closeAccount = [&] {
        DetailRow s;
        s.kind = DetailRow::Subtotal;
        s.km = QStringLiteral("小计");
        s.jje = accJ;
        s.dje = accD;
        s.fx = currentFx;
        netToAccount(currentFx, runJ, runD, s.qmjje, s.qmdje);
        rows << s;
    };
    for (const DetailLine& l : lines) {
        DetailRow r;
        if (l.kmcode != current) {
            if (!current.isEmpty()) {
                closeAccount();
                subtotals = true;
            }
            current = l.kmcode;
            currentFx = l.fx;
            accJ = accD = 0;
            const QPair<double, double> o = openings.value(l.kmcode);
            runJ = o.first;
            runD = o.second;
            r.kmcode = l.kmcode;
            r.km = l.kmcode + '-' + AccountFullName(db, l.kmcode);
        }
        r.djdate = l.djdate;
        r.pztp = l.pztp + '-' + l.pzno;
        r.jje = l.jje;
        r.dje = l.dje;
        r.fx = l.fx;
        r.pid = l.pid;
        netToAccount(l.fx, runJ, runD, r.qcjje, r.qcdje);
        runJ += l.jje;
        runD += l.dje;
        netToAccount(l.fx, runJ, runD, r.qmjje, r.qmdje);
        accJ += l.jje;
        accD += l.dje;
        totJ += l.jje;
        totD += l.dje;
        rows << r;
    }
    // A single account has no "小计": its closing shows on its last line.
    if (subtotals)
        closeAccount();
    DetailRow t;
    t.kind = DetailRow::Total;
    t.km = QStringLiteral("合计");
    t.jje = totJ;
    t.dje = totD;
    t.fx = currentFx;
    rows << t;
    for (DetailRow& r : rows)
        for (double* v : {&r.qcjje, &r.qcdje, &r.jje, &r.dje, &r.qmjje, &r.qmdje})
            *v = RoundMoney(*v);
    return rows;
}

QString DetailTitleLine(Database& db, const SessionContext& session, const DetailFilter& filter, const QString& itemText,
                        const QString& accountText)
{
    QString line = Books::PeriodTitleLine(db, session, filter.FromMonth, filter.ToMonth) + QStringLiteral("        核算项目：")
                   + itemText;
    if (!filter.AccountCode.isEmpty())
        line += QStringLiteral("        会计科目：") + accountText;
    return line;
}

// ---- item summary -----------------------------------------------------------------

namespace {

struct TotalKey {
    QStringList codes;
    QString kmcode;
    int month = 0;
    bool operator<(const TotalKey& o) const
    {
        if (codes != o.codes)
            return codes < o.codes;
        if (kmcode != o.kmcode)
            return kmcode < o.kmcode;
        return month < o.month;
    }
};

// The item codes of the chosen types in the item string; false when one is missing.
bool codesOf(const QString& hscode, const QStringList& types, QStringList& codes)
{
    codes.clear();
    const QList<QStringView> pairs = QStringView(hscode).split(u',');
    for (const QString& t : types) {
        bool found = false;
        for (const QStringView pair : pairs) {
            const qsizetype colon = pair.indexOf(u':');
            if (colon >= 0 && pair.left(colon) == t) {
                codes << pair.mid(colon + 1).toString();
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    return true;
}

} // namespace

QList<TotalRow> ItemSummary(Database& db, const SessionContext& session, const TotalFilter& filter)
{
    const QStringList accountCodes =
        filter.AccountCode.isEmpty() ? QStringList() : Books::BookAccountCodes(db, session.CodeLayout, filter.AccountCode);
    // Grouped by the whole item string, account and month in the database;
    // the item codes of the chosen types are then taken from each group's
    // item string and the groups merged here. No work table is made, so a
    // failed run leaves nothing behind for the next one.
    const QString escape = Database::likeEscapeClause();
    auto conditions = [&](const QString& hscodeColumn, const QString& kmcodeColumn, QVariantList& params) {
        QString s;
        for (const QString& t : filter.TypeCodes) {
            s += QStringLiteral(" and ") + WrappedItems.arg(hscodeColumn) + escape;
            params << typePattern(t);
        }
        if (!filter.AccountCode.isEmpty())
            s += accountCondition(accountCodes, kmcodeColumn, params);
        return s;
    };

    std::map<TotalKey, TotalRow> groups;
    QHash<QString, QString> fxOf;
    {
        QVariantList params{session.AccountYear, filter.FromMonth, filter.ToMonth};
        QString sql = QStringLiteral("select d.hscode,d.kmcode,k.fx,m.xmonth,sum(d.jje),sum(d.dje) "
                                     "from zz_pzdetail d cross join zz_pzmaster m join zz_kmzd k on d.kmcode=k.kmcode "
                                     "where m.pid=d.pid and m.xyear=? and m.xmonth>=? and m.xmonth<=?")
                      + conditions(QStringLiteral("d.hscode"), QStringLiteral("d.kmcode"), params);
        if (!filter.IncludeUnposted)
            sql += QStringLiteral(" and m.regflag=1");
        sql += QStringLiteral(" group by d.hscode,d.kmcode,k.fx,m.xmonth");
        Query q = db.exec(sql, params);
        QStringList codes;
        while (q.next()) {
            if (!codesOf(q.str(0), filter.TypeCodes, codes))
                continue;
            TotalKey key{codes, filter.ShowAccount ? q.str(1) : QString(), int(q.i(3))};
            TotalRow& r = groups[key];
            if (r.codes.isEmpty()) {
                r.codes = codes;
                r.month = key.month;
                if (filter.ShowAccount) {
                    r.kmcode = key.kmcode;
                    r.fx = q.str(2);
                }
            }
            r.jje += q.d(4);
            r.dje += q.d(5);
        }
    }

    // Openings: the posted item balances before each row's month (month 0
    // included), per item combination (and account), read in one pass.
    QMap<TotalKey, QList<QPair<double, double>>> byMonth; // key without month -> sums of months 0..12
    if (!groups.empty()) {
        QVariantList params{session.AccountYear, filter.ToMonth};
        QString sql = QStringLiteral("select kmcode,hscode,xmonth,sum(jje),sum(dje) from zz_hsye where xyear=? and xmonth<?")
                      + conditions(QStringLiteral("hscode"), QStringLiteral("kmcode"), params)
                      + QStringLiteral(" group by kmcode,hscode,xmonth");
        // Unposted vouchers of the months before are not in the balance
        // table: they come from the lines, when the report includes them.
        if (filter.IncludeUnposted && filter.ToMonth > 1) {
            sql += QStringLiteral(" union all select d.kmcode,d.hscode,m.xmonth,sum(d.jje),sum(d.dje) "
                                  "from zz_pzdetail d cross join zz_pzmaster m where m.pid=d.pid and m.xyear=? and m.xmonth<?")
                   + Unposted;
            params << session.AccountYear << filter.ToMonth;
            sql += conditions(QStringLiteral("d.hscode"), QStringLiteral("d.kmcode"), params)
                   + QStringLiteral(" group by d.kmcode,d.hscode,m.xmonth");
        }
        Query q = db.exec(sql, params);
        QStringList codes;
        while (q.next()) {
            const int month = int(q.i(2));
            if (month < 0 || month > 12 || !codesOf(q.str(1), filter.TypeCodes, codes))
                continue;
            auto& sums = byMonth[TotalKey{codes, filter.ShowAccount ? q.str(0) : QString(), 0}];
            if (sums.isEmpty())
                sums.fill({0, 0}, 13);
            sums[month].first += q.d(3);
            sums[month].second += q.d(4);
        }
    }

    QList<QHash<QString, QString>> itemNames;
    for (const QString& t : filter.TypeCodes) {
        QHash<QString, QString> names;
        Query q = db.exec(QStringLiteral("select hscode,hsname from zz_hsxm where tpcode=?"), {t});
        while (q.next())
            names.insert(q.str(0), q.str(1));
        itemNames << names;
    }
    QHash<QString, QString> accountNames;

    QList<TotalRow> rows;
    rows.reserve(qsizetype(groups.size()) + 1);
    TotalRow total;
    total.total = true;
    for (auto& [key, r] : groups) {
        for (int i = 0; i < r.codes.size(); ++i)
            r.names << ListItem(r.codes[i], itemNames[i].value(r.codes[i]));
        if (filter.ShowAccount) {
            auto it = accountNames.find(r.kmcode);
            if (it == accountNames.end())
                it = accountNames.insert(r.kmcode, AccountFullName(db, r.kmcode));
            r.kmname = ListItem(r.kmcode, *it);
        }
        r.xmonth = QString::number(session.AccountYear) + '.' + QStringLiteral("%1").arg(r.month, 2, 10, QChar('0'));

        double j = 0, d = 0;
        const auto sums = byMonth.constFind(TotalKey{key.codes, key.kmcode, 0});
        if (sums != byMonth.constEnd())
            for (int m = 0; m < r.month && m < 13; ++m) {
                j += (*sums)[m].first;
                d += (*sums)[m].second;
            }
        if (filter.ShowAccount) {
            netToAccount(r.fx, j, d, r.qcjje, r.qcdje);
            netToAccount(r.fx, r.qcjje + r.jje, r.qcdje + r.dje, r.qmjje, r.qmdje);
        } else {
            netBySign(j, d, r.qcjje, r.qcdje);
            netBySign(r.qcjje + r.jje, r.qcdje + r.dje, r.qmjje, r.qmdje);
        }
        for (double* v : {&r.qcjje, &r.qcdje, &r.jje, &r.dje, &r.qmjje, &r.qmdje})
            *v = RoundMoney(*v);
        total.jje += r.jje;
        total.dje += r.dje;
        rows << r;
    }
    total.names << QStringLiteral("合计");
    total.jje = RoundMoney(total.jje);
    total.dje = RoundMoney(total.dje);
    rows << total;
    return rows;
}

QString TotalTitleLine(Database& db, const SessionContext& session, const TotalFilter& filter, const QString& accountText)
{
    QString line = Books::PeriodTitleLine(db, session, filter.FromMonth, filter.ToMonth);
    if (!filter.AccountCode.isEmpty())
        line += QStringLiteral("        会计科目：") + accountText;
    return line + QStringLiteral("        项目类别：") + filter.TypeNames.join('/');
}

// ---- aging ------------------------------------------------------------------------

QList<Interval> ComputeIntervals(const QDate& cutOff, int width, const QString& unit, int count)
{
    QList<Interval> out;
    if (width < 1 || count < 1 || !cutOff.isValid())
        return out;
    const int f = unit == QStringLiteral("月") ? 30 : 1;
    const int span = width * f;
    auto day = [](const QDate& d) { return d.toString(QStringLiteral("yyyy.MM.dd")); };
    if (count == 1) {
        // One interval cannot be both the latest and the open-ended one: it
        // holds everything up to the cut-off.
        Interval all;
        all.end = cutOff;
        all.title = QStringLiteral("全部");
        all.listLine = all.title + QStringLiteral("(～") + day(all.end) + ')';
        return {all};
    }
    Interval first;
    first.start = cutOff.addDays(-span + 1);
    first.end = cutOff;
    first.title = QString::number(width) + unit + QStringLiteral("以内");
    first.listLine = first.title + '(' + (span == 1 ? day(first.end) : day(first.start) + QStringLiteral("～") + day(first.end)) + ')';
    out << first;
    for (int i = 1; i <= count - 2; ++i) {
        Interval v;
        v.start = cutOff.addDays(-qint64(i + 1) * span + 1);
        v.end = cutOff.addDays(-qint64(i) * span);
        v.title = width != 1 ? QString::number(i * width + 1) + QStringLiteral("～") + QString::number((i + 1) * width) + unit
                             : QString::number(i + 1) + unit;
        v.listLine = v.title + '(' + (v.start == v.end ? day(v.end) : day(v.start) + QStringLiteral("～") + day(v.end)) + ')';
        out << v;
    }
    Interval last;
    last.end = cutOff.addDays(-qint64(count - 1) * span);
    last.title = QString::number((count - 1) * width + 1) + unit + QStringLiteral("以上");
    last.listLine = last.title + QStringLiteral("(～") + day(last.end) + ')';
    out << last;
    return out;
}

namespace {

// One amount still owed, dated by the day it arose.
struct OpenLot {
    QDate date;
    qint64 cents;
};

qint64 toCents(double v) { return qRound64(RoundMoney(v) * 100); }

// The interval holding the date: the first one whose span takes it in; the
// last one is open towards the past, so every amount lands somewhere.
qsizetype intervalOf(const QList<Interval>& intervals, const QDate& date)
{
    const qsizetype n = intervals.size();
    qsizetype i = 0;
    while (i < n - 1 && !(date.isValid() && intervals[i].start <= date && date <= intervals[i].end))
        ++i;
    return i;
}

// An item's movements in date order, settled oldest first: amounts on the
// account's side open lots, amounts on the other side settle the oldest open
// lots; what is settled beyond every lot is carried as a balance on the other
// side and taken up by the next amounts that arise.
struct OpenItems {
    std::vector<OpenLot> lots; // oldest first
    qint64 other = 0;          // balance on the other side, in cents

    void arise(const QDate& date, qint64 cents)
    {
        const qint64 offset = std::min(cents, other);
        other -= offset;
        cents -= offset;
        if (cents > 0)
            lots.push_back({date, cents});
    }
    void settle(qint64 cents)
    {
        auto it = lots.begin();
        while (cents > 0 && it != lots.end()) {
            const qint64 take = std::min(cents, it->cents);
            it->cents -= take;
            cents -= take;
            if (it->cents == 0)
                ++it;
            else
                break;
        }
        lots.erase(lots.begin(), it);
        other += cents;
    }
    // Own-side and other-side amounts of one day; a negative amount counts
    // on the opposite side. The day's new amounts are open before its
    // settlements apply, and the settlements still go to the oldest first.
    void day(const QDate& date, qint64 own, qint64 otherSide)
    {
        if (own < 0) {
            otherSide -= own;
            own = 0;
        }
        if (otherSide < 0) {
            own -= otherSide;
            otherSide = 0;
        }
        arise(date, own);
        settle(otherSide);
    }
};

} // namespace

QString AgingOtherSideCaption(const QString& fx)
{
    if (fx == QLatin1String("J"))
        return QStringLiteral("预收");
    if (fx == QLatin1String("D"))
        return QStringLiteral("预付");
    // An account of no stated direction is read as a credit one (the side
    // the aging nets it to), so its other side is the debit.
    return QStringLiteral("借方余额");
}

AgingTable Aging(Database& db, const AccountCodeLayout& layout, const AgingFilter& filter)
{
    AgingTable table;
    table.intervals = ComputeIntervals(filter.CutOff, filter.Width, filter.Unit, filter.Count);
    const QVariant fxValue = db.scalar(QStringLiteral("select fx from zz_kmzd where kmcode=?"), {filter.AccountCode});
    if (!fxValue.isValid())
        throw VelmarError(QStringLiteral("科目代码不存在"));
    const QString fx = fxValue.toString();
    table.otherSideCaption = AgingOtherSideCaption(fx);
    if (table.intervals.isEmpty())
        return table;
    const bool debit = isDebit(fx);
    const QStringList accountCodes = Books::BookAccountCodes(db, layout, filter.AccountCode);

    // The year's item opening balances are dated the day before its first
    // period, so they age from there like any amount that arose then.
    QDate openingDate;
    int year = filter.CutOff.year();
    {
        Query q = db.exec(QStringLiteral("select sdt from zz_kjq where kjq=?"), {1});
        if (q.next()) {
            const QDate first = QDate::fromString(q.str(0).left(10), Qt::ISODate);
            if (first.isValid()) {
                openingDate = first.addDays(-1);
                year = first.year();
            }
        }
    }

    const QString escape = Database::likeEscapeClause();
    const QString itemPattern = filter.ItemCode.isEmpty() ? typePattern(filter.TypeCode) : pairPattern(filter.TypeCode, filter.ItemCode);
    std::map<QString, OpenItems> items;
    auto apply = [&](const QString& hscode, const QDate& date, double jje, double dje) {
        const QString code = ItemCodeOfType(hscode, filter.TypeCode);
        const qint64 j = toCents(jje), d = toCents(dje);
        items[code].day(date, debit ? j : d, debit ? d : j);
    };
    {
        QVariantList params{year, itemPattern};
        QString sql = QStringLiteral("select hscode,sum(jje),sum(dje) from zz_hsye where xyear=? and xmonth=0 and ")
                      + WrappedItems.arg(QStringLiteral("hscode")) + escape
                      + accountCondition(accountCodes, QStringLiteral("kmcode"), params)
                      + QStringLiteral(" group by hscode");
        Query q = db.exec(sql, params);
        while (q.next())
            apply(q.str(0), openingDate, q.d(1), q.d(2));
    }

    // Grouped by day and item string: a busy customer account has many lines
    // a day, and only the day decides the interval.
    QVariantList params{filter.CutOff.toString(Qt::ISODate), itemPattern};
    QString sql = QStringLiteral("select m.djdate,d.hscode,sum(d.jje),sum(d.dje) from zz_pzdetail d cross join zz_pzmaster m "
                                 "where m.pid=d.pid and m.djdate<=? and ")
                  + WrappedItems.arg(QStringLiteral("d.hscode")) + escape
                  + accountCondition(accountCodes, QStringLiteral("d.kmcode"), params);
    if (!filter.IncludeUnposted)
        sql += QStringLiteral(" and m.regflag=1");
    sql += QStringLiteral(" group by m.djdate,d.hscode order by m.djdate");
    {
        Query q = db.exec(sql, params);
        while (q.next())
            apply(q.str(1), QDate::fromString(q.str(0), Qt::ISODate), q.d(2), q.d(3));
    }

    const qsizetype n = table.intervals.size();
    for (const auto& [code, open] : items) {
        AgingRow r;
        r.hscode = code;
        r.hsname = HsItemName(db, filter.TypeCode, code);
        QList<qint64> cents(n, 0);
        qint64 owed = 0;
        for (const OpenLot& lot : open.lots) {
            cents[intervalOf(table.intervals, lot.date)] += lot.cents;
            owed += lot.cents;
        }
        for (qint64 c : cents)
            r.amounts << double(c) / 100;
        r.otherSide = double(open.other) / 100;
        r.balance = double(owed - open.other) / 100;
        table.rows << r;
    }
    return table;
}

QString AgingTitleLine(Database& db, const AgingFilter& filter, const QString& typeText, const QString& itemText)
{
    QString line = QStringLiteral("单位：") + ReadParam(db, 18) + QStringLiteral("        截至日期：")
                   + filter.CutOff.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("        会计科目：[") + filter.AccountCode
                   + ']' + AccountFullName(db, filter.AccountCode) + QStringLiteral("        项目类别：") + typeText;
    if (!itemText.isEmpty())
        line += QStringLiteral("        核算项目：") + itemText;
    return line;
}

// ---- the reports as values -----------------------------------------------------------

namespace {

ReportColumn centred(const QString& field, const QString& caption, int width)
{
    ReportColumn c = ReportColumn::Text(field, caption, width);
    c.align = Qt::AlignCenter;
    return c;
}

const char* const AmountFields[] = {"qcjje", "qcdje", "jje", "dje", "qmjje", "qmdje"};
const char* const AmountCaptions[] = {"期初余额|借方", "期初余额|贷方", "本期发生额|借方", "本期发生额|贷方", "期末余额|借方", "期末余额|贷方"};

void addAmounts(QList<ReportColumn>& cols, int width)
{
    for (int i = 0; i < 6; ++i)
        cols << ReportColumn::Amount(QString::fromLatin1(AmountFields[i]), QString::fromUtf8(AmountCaptions[i]), width);
}

} // namespace

QList<ReportColumn> ItemDetailColumns()
{
    QList<ReportColumn> cols{ReportColumn::Text(QStringLiteral("km"), QStringLiteral("科目名称"), 173),
                             ReportColumn::Text(QStringLiteral("kmcode"), QStringLiteral("科目代码"), 80),
                             ReportColumn::Text(QStringLiteral("djdate"), QStringLiteral("凭证日期"), 80),
                             ReportColumn::Text(QStringLiteral("pztp"), QStringLiteral("凭证字号"), 80)};
    cols[DetailDate].kind = ColumnKind::Date;
    addAmounts(cols, 90);
    return cols;
}

ReportTable ItemDetailTable(const QList<DetailRow>& rows)
{
    ReportTable t;
    t.columns = ItemDetailColumns();
    t.rows.reserve(rows.size());
    for (const DetailRow& d : rows) {
        const bool opening = d.showsOpening(), closing = d.showsClosing();
        t.rows << QVariantList{d.km,
                               d.kmcode,
                               d.djdate,
                               d.pztp,
                               opening ? QVariant(d.qcjje) : QVariant(),
                               opening ? QVariant(d.qcdje) : QVariant(),
                               d.jje,
                               d.dje,
                               closing ? QVariant(d.qmjje) : QVariant(),
                               closing ? QVariant(d.qmdje) : QVariant()};
    }
    return t;
}

QList<ReportColumn> ItemSummaryColumns(const TotalFilter& filter)
{
    QList<ReportColumn> cols;
    for (int i = 0; i < filter.TypeCodes.size(); ++i) {
        const QString& t = filter.TypeCodes[i];
        const QString name = filter.TypeNames.value(i);
        cols << centred(QStringLiteral("hscode_") + t, name + QStringLiteral("代码"), 80)
             << centred(QStringLiteral("hsname_") + t, name, 160);
    }
    if (filter.ShowAccount)
        cols << centred(QStringLiteral("kmcode"), QStringLiteral("科目代码"), 80)
             << centred(QStringLiteral("kmname"), QStringLiteral("科目名称"), 230);
    cols << centred(QStringLiteral("xmonth"), QStringLiteral("会计期间"), 80);
    addAmounts(cols, 80);
    return cols;
}

ReportTable ItemSummaryTable(const TotalFilter& filter, const QList<TotalRow>& rows)
{
    ReportTable t;
    t.columns = ItemSummaryColumns(filter);
    t.rows.reserve(rows.size());
    for (const TotalRow& r : rows) {
        QVariantList v;
        for (int i = 0; i < filter.TypeCodes.size(); ++i)
            v << r.codes.value(i) << r.names.value(i);
        if (filter.ShowAccount)
            v << r.kmcode << r.kmname;
        v << r.xmonth;
        if (r.total)
            v << QVariant() << QVariant() << r.jje << r.dje << QVariant() << QVariant();
        else
            v << r.qcjje << r.qcdje << r.jje << r.dje << r.qmjje << r.qmdje;
        t.rows << v;
    }
    return t;
}

ReportTable AgingReport(const AgingTable& table)
{
    ReportTable t;
    t.columns = {ReportColumn::Text(QStringLiteral("hscode"), QStringLiteral("项目代码"), 120),
                 ReportColumn::Text(QStringLiteral("hsname"), QStringLiteral("项目名称"), 200),
                 ReportColumn::Amount(QStringLiteral("balance"), QStringLiteral("余额"), 100, true)};
    for (const Interval& i : table.intervals)
        t.columns << ReportColumn::Amount(i.title, i.title, 100, true);
    t.columns << ReportColumn::Amount(QStringLiteral("otherside"), table.otherSideCaption, 100, true);
    t.footerTexts.insert(1, QStringLiteral("合计："));
    t.rows.reserve(table.rows.size());
    for (const AgingRow& a : table.rows) {
        QVariantList v{a.hscode, a.hsname, a.balance};
        for (double x : a.amounts)
            v << x;
        v << a.otherSide;
        t.rows << v;
    }
    return t;
}

} // namespace HsReports
