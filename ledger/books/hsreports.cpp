#include "ledger/books/hsreports.h"

#include <QHash>
#include <QSet>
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

// " and (<column> like ? or …)": the chosen items as whole pairs, or every
// item of the type when none is chosen.
QString itemCondition(const QString& column, const QString& type, const QStringList& items, QVariantList& params)
{
    const QString like = WrappedItems.arg(column) + Database::likeEscapeClause();
    if (items.isEmpty()) {
        params << typePattern(type);
        return QStringLiteral(" and ") + like;
    }
    QStringList alternatives;
    for (const QString& item : items) {
        params << pairPattern(type, item);
        alternatives << like;
    }
    return QStringLiteral(" and (") + alternatives.join(QStringLiteral(" or ")) + ')';
}

struct ItemLine {
    int xmonth, xday;
    QString pztpCode, pztp, pzno, brief;
    qint64 pznoNumber;
    double jje, dje;
    qint64 pid;
    int xh;
};

bool itemLineBefore(const ItemLine& a, const ItemLine& b)
{
    if (a.xmonth != b.xmonth)
        return a.xmonth < b.xmonth;
    if (a.xday != b.xday)
        return a.xday < b.xday;
    if (a.pztpCode != b.pztpCode)
        return a.pztpCode < b.pztpCode;
    return VoucherNumberBefore(a, b);
}

// One item under one account: what lies before the first period, the year's
// movement in those periods, and the lines of the range.
struct ItemBlock {
    double fwdJ = 0, fwdD = 0;   // balance sums before the first period, month 0 included
    double yearJ = 0, yearD = 0; // periods 1 .. first-1 only
    std::vector<ItemLine> lines;
};

QString balanceSide(const QString& fx, double balance)
{
    if (IsZeroAmount(balance))
        return QStringLiteral("平");
    return isDebit(fx) ? QStringLiteral("借") : QStringLiteral("贷");
}

double netOf(const QString& fx, double debit, double credit) { return isDebit(fx) ? debit - credit : credit - debit; }

} // namespace

QList<DetailRow> ItemDetail(Database& db, const SessionContext& session, const DetailFilter& filter)
{
    const QStringList accountCodes =
        filter.AccountCode.isEmpty() ? QStringList() : Books::BookAccountCodes(db, session.CodeLayout, filter.AccountCode);
    const QSet<QString> chosen(filter.ItemCodes.cbegin(), filter.ItemCodes.cend());
    // A block per item and account: the account asked for (its sub-accounts
    // rolled into it), else each account the item is kept on.
    std::map<std::pair<QString, QString>, ItemBlock> blocks;
    auto blockOf = [&](const QString& hscode, const QString& kmcode) -> ItemBlock* {
        const QString item = ItemCodeOfType(hscode, filter.TypeCode);
        if (item.isEmpty() || (!chosen.isEmpty() && !chosen.contains(item)))
            return nullptr;
        return &blocks[{item, filter.AccountCode.isEmpty() ? kmcode : filter.AccountCode}];
    };

    // Before the first period: the posted item balances, month 0 included.
    {
        QVariantList p{session.AccountYear, filter.FromMonth};
        QString s = QStringLiteral("select kmcode,hscode,sum(jje),sum(dje),sum(case when xmonth>0 then jje else 0 end),"
                                   "sum(case when xmonth>0 then dje else 0 end) from zz_hsye where xyear=? and xmonth<?")
                    + itemCondition(QStringLiteral("hscode"), filter.TypeCode, filter.ItemCodes, p);
        if (!filter.AccountCode.isEmpty())
            s += accountCondition(accountCodes, QStringLiteral("kmcode"), p);
        Query q = db.exec(s + QStringLiteral(" group by kmcode,hscode"), p);
        while (q.next())
            if (ItemBlock* b = blockOf(q.str(1), q.str(0))) {
                b->fwdJ += q.d(2);
                b->fwdD += q.d(3);
                b->yearJ += q.d(4);
                b->yearD += q.d(5);
            }
    }
    // The earlier periods' unposted vouchers, when the report takes them in:
    // posting has not rolled them into the balance table yet.
    if (filter.IncludeUnposted && filter.FromMonth > 1) {
        QVariantList p{session.AccountYear, filter.FromMonth};
        QString s = QStringLiteral("select d.kmcode,d.hscode,sum(d.jje),sum(d.dje) from zz_pzdetail d cross join zz_pzmaster m "
                                   "where m.pid=d.pid and m.xyear=? and m.xmonth<?")
                    + Unposted + itemCondition(QStringLiteral("d.hscode"), filter.TypeCode, filter.ItemCodes, p);
        if (!filter.AccountCode.isEmpty())
            s += accountCondition(accountCodes, QStringLiteral("d.kmcode"), p);
        Query q = db.exec(s + QStringLiteral(" group by d.kmcode,d.hscode"), p);
        while (q.next())
            if (ItemBlock* b = blockOf(q.str(1), q.str(0))) {
                b->fwdJ += q.d(2);
                b->fwdD += q.d(3);
                b->yearJ += q.d(2);
                b->yearD += q.d(3);
            }
    }
    // The lines of the range.
    {
        QVariantList p{session.AccountYear, filter.FromMonth, filter.ToMonth};
        QString s = QStringLiteral("select d.kmcode,d.hscode,m.xmonth,m.djdate,m.pztp,p.tpname,m.pzno,d.brief,d.jje,d.dje,m.pid,d.xh "
                                   "from zz_pzdetail d cross join zz_pzmaster m left join zz_pztype p on m.pztp=p.tpcode "
                                   "where m.pid=d.pid and m.xyear=? and m.xmonth>=? and m.xmonth<=?")
                    + itemCondition(QStringLiteral("d.hscode"), filter.TypeCode, filter.ItemCodes, p);
        if (!filter.AccountCode.isEmpty())
            s += accountCondition(accountCodes, QStringLiteral("d.kmcode"), p);
        if (!filter.IncludeUnposted)
            s += QStringLiteral(" and m.regflag=1");
        Query q = db.exec(s, p);
        while (q.next()) {
            ItemBlock* b = blockOf(q.str(1), q.str(0));
            if (!b)
                continue;
            const QString pzno = q.str(6);
            bool numeric = false;
            const qint64 number = pzno.trimmed().toLongLong(&numeric);
            b->lines.push_back({int(q.i(2)), QStringView(q.str(3)).mid(8, 2).toInt(), q.str(4), q.str(5), pzno, q.str(7),
                                numeric ? number : 0, q.d(8), q.d(9), q.i(10), int(q.i(11))});
        }
    }

    QList<DetailRow> rows;
    if (blocks.empty())
        return rows;
    QHash<QString, QString> itemNames, accountFx;
    {
        Query q = db.exec(QStringLiteral("select hscode,hsname from zz_hsxm where tpcode=?"), {filter.TypeCode});
        while (q.next())
            itemNames.insert(q.str(0), q.str(1));
        Query k = db.exec(QStringLiteral("select kmcode,fx from zz_kmzd"));
        while (k.next())
            accountFx.insert(k.str(0), k.str(1));
    }
    QHash<QString, QString> accountNames;
    const QString forward = filter.FromMonth == 1 ? QStringLiteral("上年结转......") : QStringLiteral("上期结转......");

    for (auto& [key, block] : blocks) {
        const auto& [item, kmcode] = key;
        const QString fx = accountFx.value(kmcode);
        auto name = accountNames.find(kmcode);
        if (name == accountNames.end())
            name = accountNames.insert(kmcode, AccountFullName(db, kmcode));
        auto row = [&](DetailRow::Kind kind) {
            DetailRow r;
            r.kind = kind;
            r.hscode = item;
            r.kmcode = kmcode;
            return r;
        };

        double balance = netOf(fx, block.fwdJ, block.fwdD);
        double yearJ = block.yearJ, yearD = block.yearD, periodJ = 0, periodD = 0;
        DetailRow bf = row(DetailRow::BroughtForward);
        bf.item = ListItem(item, itemNames.value(item));
        bf.km = ListItem(kmcode, *name);
        bf.brief = forward;
        bf.qmje = balance;
        bf.fx = balanceSide(fx, balance);
        rows << bf;

        // "本期合计" and "本年累计" as the ledgers show them: the period's and
        // the year's totals, both with the balance at the period's end.
        auto closePeriod = [&] {
            DetailRow p = row(DetailRow::PeriodTotal);
            p.brief = QStringLiteral("本期合计");
            p.jje = periodJ;
            p.dje = periodD;
            p.qmje = balance;
            p.fx = balanceSide(fx, balance);
            DetailRow y = row(DetailRow::YearTotal);
            y.brief = QStringLiteral("本年累计");
            y.jje = yearJ;
            y.dje = yearD;
            y.qmje = balance;
            y.fx = p.fx;
            rows << p << y;
            periodJ = periodD = 0;
        };
        std::sort(block.lines.begin(), block.lines.end(), itemLineBefore);
        int month = -1;
        for (const ItemLine& l : block.lines) {
            if (month != -1 && l.xmonth != month)
                closePeriod();
            month = l.xmonth;
            DetailRow r = row(DetailRow::Line);
            r.xmonth = l.xmonth;
            r.xday = l.xday;
            r.pztp = l.pztp;
            r.pzno = l.pzno;
            r.brief = l.brief;
            r.jje = l.jje;
            r.dje = l.dje;
            r.pid = l.pid;
            periodJ += l.jje;
            periodD += l.dje;
            yearJ += l.jje;
            yearD += l.dje;
            balance += netOf(fx, l.jje, l.dje);
            r.qmje = balance;
            r.fx = balanceSide(fx, balance);
            rows << r;
        }
        if (month != -1)
            closePeriod();
    }
    for (DetailRow& r : rows)
        for (double* v : {&r.jje, &r.dje, &r.qmje})
            *v = RoundMoney(*v);
    return rows;
}

QString ChosenItemsText(const QStringList& chosen, const QString& typeName)
{
    return chosen.isEmpty() ? QStringLiteral("全部") + typeName : chosen.join(QStringLiteral("；"));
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
    bool operator<(const TotalKey& o) const
    {
        if (codes != o.codes)
            return codes < o.codes;
        return kmcode < o.kmcode;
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

// What one row adds up: the sums before the first period and the movement of the range.
struct TotalSums {
    QString fx;
    double openJ = 0, openD = 0, jje = 0, dje = 0;
};

} // namespace

QList<TotalRow> ItemSummary(Database& db, const SessionContext& session, const TotalFilter& filter)
{
    const QStringList accountCodes =
        filter.AccountCode.isEmpty() ? QStringList() : Books::BookAccountCodes(db, session.CodeLayout, filter.AccountCode);
    // Grouped by the whole item string and account in the database; the item
    // codes of the chosen types are then taken from each group's item string
    // and the groups merged here.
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

    std::map<TotalKey, TotalSums> groups;
    QStringList codes;
    auto add = [&](const QString& hscode, const QString& kmcode, const QString& fx, double j, double d, bool opening) {
        if (!codesOf(hscode, filter.TypeCodes, codes))
            return;
        TotalSums& g = groups[TotalKey{codes, filter.ShowAccount ? kmcode : QString()}];
        g.fx = fx;
        (opening ? g.openJ : g.jje) += j;
        (opening ? g.openD : g.dje) += d;
    };
    // Every item with a balance before the range, so that an item without
    // movement in it still shows its balance: the posted item balances
    // (month 0 included) and, when the report takes them in, the earlier
    // periods' unposted vouchers.
    {
        QVariantList params{session.AccountYear, filter.FromMonth};
        QString sql = QStringLiteral("select y.hscode,y.kmcode,k.fx,sum(y.jje),sum(y.dje) from zz_hsye y "
                                     "join zz_kmzd k on y.kmcode=k.kmcode where y.xyear=? and y.xmonth<?")
                      + conditions(QStringLiteral("y.hscode"), QStringLiteral("y.kmcode"), params)
                      + QStringLiteral(" group by y.hscode,y.kmcode,k.fx");
        Query q = db.exec(sql, params);
        while (q.next())
            add(q.str(0), q.str(1), q.str(2), q.d(3), q.d(4), true);
    }
    auto lines = [&](bool opening) {
        QVariantList params{session.AccountYear};
        QString sql = QStringLiteral("select d.hscode,d.kmcode,k.fx,sum(d.jje),sum(d.dje) "
                                     "from zz_pzdetail d cross join zz_pzmaster m join zz_kmzd k on d.kmcode=k.kmcode "
                                     "where m.pid=d.pid and m.xyear=?");
        if (opening) {
            sql += QStringLiteral(" and m.xmonth<?") + Unposted;
            params << filter.FromMonth;
        } else {
            sql += QStringLiteral(" and m.xmonth>=? and m.xmonth<=?");
            params << filter.FromMonth << filter.ToMonth;
            if (!filter.IncludeUnposted)
                sql += QStringLiteral(" and m.regflag=1");
        }
        sql += conditions(QStringLiteral("d.hscode"), QStringLiteral("d.kmcode"), params)
               + QStringLiteral(" group by d.hscode,d.kmcode,k.fx");
        Query q = db.exec(sql, params);
        while (q.next())
            add(q.str(0), q.str(1), q.str(2), q.d(3), q.d(4), opening);
    };
    if (filter.IncludeUnposted && filter.FromMonth > 1)
        lines(true);
    lines(false);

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
    for (const auto& [key, g] : groups) {
        TotalRow r;
        r.codes = key.codes;
        for (int i = 0; i < r.codes.size(); ++i)
            r.names << ListItem(r.codes[i], itemNames[i].value(r.codes[i]));
        if (filter.ShowAccount) {
            r.kmcode = key.kmcode;
            r.fx = g.fx;
            auto it = accountNames.find(r.kmcode);
            if (it == accountNames.end())
                it = accountNames.insert(r.kmcode, AccountFullName(db, r.kmcode));
            r.kmname = ListItem(r.kmcode, *it);
            netToAccount(r.fx, g.openJ, g.openD, r.qcjje, r.qcdje);
            netToAccount(r.fx, g.openJ + g.jje, g.openD + g.dje, r.qmjje, r.qmdje);
        } else {
            // Accounts of both sides merged: each balance on the side it lies.
            netBySign(g.openJ, g.openD, r.qcjje, r.qcdje);
            netBySign(g.openJ + g.jje, g.openD + g.dje, r.qmjje, r.qmdje);
        }
        r.jje = g.jje;
        r.dje = g.dje;
        for (double* v : {&r.qcjje, &r.qcdje, &r.jje, &r.dje, &r.qmjje, &r.qmdje})
            *v = RoundMoney(*v);
        // The total adds what the rows show.
        total.qcjje += r.qcjje;
        total.qcdje += r.qcdje;
        total.jje += r.jje;
        total.dje += r.dje;
        total.qmjje += r.qmjje;
        total.qmdje += r.qmdje;
        rows << r;
    }
    total.names << QStringLiteral("合计");
    for (double* v : {&total.qcjje, &total.qcdje, &total.jje, &total.dje, &total.qmjje, &total.qmdje})
        *v = RoundMoney(*v);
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

QList<ReportColumn> ItemDetailColumns(int accountYear)
{
    const QString year = QString::number(accountYear);
    QList<ReportColumn> cols{ReportColumn::Text(QStringLiteral("hscode"), QStringLiteral("项目代码"), 80),
                             ReportColumn::Text(QStringLiteral("item"), QStringLiteral("核算项目"), 140),
                             ReportColumn::Text(QStringLiteral("kmcode"), QStringLiteral("科目代码"), 80),
                             ReportColumn::Text(QStringLiteral("km"), QStringLiteral("会计科目"), 140),
                             centred(QStringLiteral("xmonth"), year + QStringLiteral("|月"), 32),
                             centred(QStringLiteral("xday"), year + QStringLiteral("|日"), 32),
                             centred(QStringLiteral("pztp"), QStringLiteral("凭证|字"), 40),
                             centred(QStringLiteral("pzno"), QStringLiteral("凭证|号"), 50),
                             ReportColumn::Text(QStringLiteral("brief"), QStringLiteral("摘      要"), 220),
                             ReportColumn::Amount(QStringLiteral("jje"), QStringLiteral("借方金额"), 100),
                             ReportColumn::Amount(QStringLiteral("dje"), QStringLiteral("贷方金额"), 100),
                             centred(QStringLiteral("fx"), QStringLiteral("方向"), 40),
                             ReportColumn::Amount(QStringLiteral("qmje"), QStringLiteral("余  额"), 100)};
    cols[DetailMonth].kind = cols[DetailDay].kind = ColumnKind::Integer;
    cols[DetailFx].kind = ColumnKind::Direction;
    return cols;
}

ReportTable ItemDetailTable(const QList<DetailRow>& rows, int accountYear)
{
    ReportTable t;
    t.columns = ItemDetailColumns(accountYear);
    t.rows.reserve(rows.size());
    auto number = [](int v) { return v ? QVariant(v) : QVariant(); };
    for (const DetailRow& d : rows)
        t.rows << QVariantList{d.hscode, d.item,  d.kmcode, d.km,   number(d.xmonth), number(d.xday), d.pztp,
                               d.pzno,   d.brief, d.jje,    d.dje,  d.fx,             d.qmje};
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
    addAmounts(cols, 100);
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
