/*
 * Pairs bank statement lines with the bank account's voucher lines and builds the balance
 * reconciliation statement. ReadReconcileState gathers the statement lines, the book lines (the
 * year's vouchers plus carried lines, in voucher order), and the stored matches that still have
 * lines on both sides. AutoMatch and ManualMatch re-read that state inside a transaction with
 * cn_match locked for writing, drop matches left one-sided, and write new matches numbered past
 * the current maximum. MatchLines holds the pairing rules on plain items: equal amount, then
 * settlement number, then nearest date. ReconciliationAt turns the whole-year state into the items
 * still outstanding at a date and the adjusted balances, which ReconciliationTable lays out.
 */
#include "ledger/cashier/reconcile.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>

#include "common/database.h"
#include "common/errors.h"
#include "common/routines.h"
#include "ledger/books/books.h"
#include "ledger/cashier/cashbook.h"

namespace Cashier {

namespace {

// Rounds to money before converting, so that a value such as 1233.9999 cents cannot land one cent
// off. 12.34 gives 1234.
qint64 cents(double v) { return std::llround(RoundMoney(v) * 100); }

// Appends each value as a bound parameter and returns the matching placeholders: three codes give
// "(?,?,?)". The caller must already have added any parameters that appear earlier in the SQL.
QString inList(const QStringList& values, QVariantList& params)
{
    for (const QString& v : values)
        params << v;
    return '(' + QStringList(values.size(), QStringLiteral("?")).join(',') + ')';
}

// Throws when the code is unknown or its isbank flag is 0. Every public entry except Unmatch
// starts with this check.
void requireBank(Database& db, const QString& kmcode)
{
    Query q = db.exec(QStringLiteral("select isbank from zz_kmzd where kmcode=?"), {kmcode});
    if (!q.next())
        throw VelmarError(QStringLiteral("科目代码不存在"));
    if (q.i(0) == 0)
        throw VelmarError(QStringLiteral("%1 不是银行存款科目").arg(kmcode));
}

// Packs a voucher line into one number, for example pid 42 and xh 3 give 4200003. Carried lines
// have a negative pid and xh 0, so their keys are negative.
qint64 lineKey(qint64 pid, int xh) { return pid * 100000 + xh; }

// "yyyy-MM-dd" as the books store it, read without the general parser: a
// year's reconciliation reads tens of thousands.
QDate isoDate(QStringView t)
{
    if (t.size() < 10 || t[4] != '-' || t[7] != '-')
        return QDate::fromString(t.toString(), Qt::ISODate);
    auto n = [&](int from, int len) {
        int v = 0;
        for (int i = from; i < from + len; ++i) {
            const char16_t c = t[i].unicode();
            if (c < '0' || c > '9')
                return -1;
            v = v * 10 + (c - '0');
        }
        return v;
    };
    return QDate(n(0, 4), n(5, 2), n(8, 2));
}

// Both maps give the match number that one side's line belongs to; a line with no entry counts as
// unmatched.
struct Matches {
    QHash<qint64, qint64> byStatement; // statement id -> match
    QHash<qint64, qint64> byLine;      // lineKey -> match
};

// The account's matches that still hold a line on both sides among the lines given.
Matches readMatches(Database& db, const QString& kmcode, const QSet<qint64>& statementIds, const QSet<qint64>& lineKeys)
{
    Matches m;
    QHash<qint64, qint64> stmt, line;
    QSet<qint64> withStatement, withLine;
    {
        Query q = db.exec(QStringLiteral("select s.id,s.matchno from cn_matchstmt s join cn_match m on m.matchno=s.matchno "
                                         "where m.kmcode=?"),
                          {kmcode});
        while (q.next())
            if (statementIds.contains(q.i(0))) {
                stmt.insert(q.i(0), q.i(1));
                withStatement.insert(q.i(1));
            }
    }
    {
        Query q = db.exec(QStringLiteral("select l.pid,l.xh,l.matchno from cn_matchline l join cn_match m on m.matchno=l.matchno "
                                         "where m.kmcode=?"),
                          {kmcode});
        while (q.next()) {
            const qint64 k = lineKey(q.i(0), int(q.i(1)));
            if (lineKeys.contains(k)) {
                line.insert(k, q.i(2));
                withLine.insert(q.i(2));
            }
        }
    }
    for (auto it = stmt.cbegin(); it != stmt.cend(); ++it)
        if (withLine.contains(it.value()))
            m.byStatement.insert(it.key(), it.value());
    for (auto it = line.cbegin(); it != line.cend(); ++it)
        if (withStatement.contains(it.value()))
            m.byLine.insert(it.key(), it.value());
    return m;
}

// The voucher lines of the account's book of the year, up to a date.
QList<BookLine> readBookLines(Database& db, const SessionContext& session, const QString& kmcode, const QDate& upTo)
{
    // The bound parameters must follow the placeholder order: year, then the optional date, then
    // the account codes appended by inList.
    QVariantList params{session.AccountYear};
    QString sql = QStringLiteral("select m.pid,d.xh,m.djdate,t.tpname,m.pztp,m.pzno,d.brief,d.jstp,d.jsno,d.jje,d.dje "
                                 "from zz_pzdetail d cross join zz_pzmaster m left join zz_pztype t on t.tpcode=m.pztp "
                                 "where m.pid=d.pid and m.xyear=?");
    if (upTo.isValid()) {
        sql += QStringLiteral(" and m.djdate<=?");
        params << upTo.toString(Qt::ISODate);
    }
    sql += QStringLiteral(" and d.kmcode in ") + inList(Books::BookAccountCodes(db, session.CodeLayout, kmcode), params);
    // Maps settlement type codes to names. An unknown code is shown as the code itself.
    QHash<QString, QString> methods;
    {
        Query q = db.exec(QStringLiteral("select tpcode,tpname from zz_jstype"));
        while (q.next())
            methods.insert(q.str(0), q.str(1));
    }
    // Sorting uses the voucher type code and a numeric voucher number, while pztp shows the type
    // name. A non-numeric number sorts as 0, with ties broken by its text, so "10" follows "9".
    struct Sorted {
        BookLine l;
        QString typeCode;
        qint64 number;
    };
    std::vector<Sorted> rows;
    Query q = db.exec(sql, params);
    while (q.next()) {
        Sorted s;
        s.l.pid = q.i(0);
        s.l.xh = int(q.i(1));
        s.l.date = isoDate(q.str(2));
        s.l.pztp = q.str(3);
        s.typeCode = q.str(4);
        s.l.pzno = q.str(5);
        s.l.brief = q.str(6);
        s.l.jstp = methods.value(q.str(7), q.str(7));
        s.l.jsno = q.str(8);
        s.l.jje = RoundMoney(q.d(9));
        s.l.dje = RoundMoney(q.d(10));
        bool numeric = false;
        const qint64 n = s.l.pzno.trimmed().toLongLong(&numeric);
        s.number = numeric ? n : 0;
        rows.push_back(std::move(s));
    }
    {
        // Carried lines are told apart by a negated id with xh 0. Their stored voucher text is
        // split at the first dash, so "A-15" gives type "A" and number "15", and text without a
        // dash is all type. Their empty type code sorts them ahead of same-day vouchers that have
        // a type.
        QVariantList p;
        QString carried = QStringLiteral("select id,djdate,voucher,brief,jsno,jje,dje from cn_carried where kmcode in ")
                          + inList(Books::BookAccountCodes(db, session.CodeLayout, kmcode), p);
        if (upTo.isValid()) {
            carried += QStringLiteral(" and djdate<=?");
            p << upTo.toString(Qt::ISODate);
        }
        Query c = db.exec(carried, p);
        while (c.next()) {
            Sorted s;
            s.l.pid = -c.i(0);
            s.l.xh = 0;
            s.l.date = isoDate(c.str(1));
            const QString voucher = c.str(2);
            const qsizetype dash = voucher.indexOf('-');
            s.l.pztp = dash < 0 ? voucher : voucher.left(dash);
            s.l.pzno = dash < 0 ? QString() : voucher.mid(dash + 1);
            s.l.brief = c.str(3);
            s.l.jsno = c.str(4);
            s.l.jje = RoundMoney(c.d(5));
            s.l.dje = RoundMoney(c.d(6));
            s.number = 0;
            rows.push_back(std::move(s));
        }
    }
    std::sort(rows.begin(), rows.end(), [](const Sorted& a, const Sorted& b) {
        return std::tie(a.l.date, a.typeCode, a.number, a.l.pzno, a.l.pid, a.l.xh)
               < std::tie(b.l.date, b.typeCode, b.number, b.l.pzno, b.l.pid, b.l.xh);
    });
    QList<BookLine> out;
    out.reserve(qsizetype(rows.size()));
    for (Sorted& s : rows)
        out << std::move(s.l);
    return out;
}

// Settlement numbers are compared trimmed and upper-cased: " ab12 " matches "AB12".
QString normalisedNumber(const QString& jsno) { return jsno.trimmed().toUpper(); }

// One past the largest existing number, or 1 on an empty table. The callers take it under the
// write lock on cn_match.
qint64 nextMatchNo(Database& db) { return db.scalar(QStringLiteral("select coalesce(max(matchno),0) from cn_match")).toLongLong() + 1; }

QString now() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// Matches left with no line on one side (their lines deleted or moved to
// another account) are dropped before new ones are made, so that their other
// lines are free again. The state read them as none already.
void dropBrokenMatches(Database& db, const QString& kmcode, const ReconcileState& st)
{
    // The state marks only matches that keep a line on both sides, so any other match of the
    // account is deleted here through Unmatch.
    QSet<qint64> valid;
    for (const StatementEntry& e : st.statement)
        if (e.matchno != 0)
            valid.insert(e.matchno);
    QList<qint64> broken;
    Query q = db.exec(QStringLiteral("select matchno from cn_match where kmcode=?"), {kmcode});
    while (q.next())
        if (!valid.contains(q.i(0)))
            broken << q.i(0);
    if (!broken.isEmpty())
        Unmatch(db, broken);
}

// Each group gets the next number in turn, starting at firstNo. Its statement ids and voucher
// lines are then written under that number. All rows go out in three batch inserts.
void writeMatches(Database& db, const QString& kmcode, const QList<QPair<QList<qint64>, QList<QPair<qint64, int>>>>& groups,
                  bool manual, const QString& operatorName, qint64 firstNo)
{
    QList<QVariantList> matchRows, stmtRows, lineRows;
    const QString when = now();
    qint64 no = firstNo;
    for (const auto& [ids, lines] : groups) {
        matchRows << QVariantList{no, kmcode, manual ? 1 : 0, operatorName, when};
        for (qint64 id : ids)
            stmtRows << QVariantList{id, no};
        for (const auto& [pid, xh] : lines)
            lineRows << QVariantList{pid, xh, no};
        ++no;
    }
    db.insertRows(QStringLiteral("cn_match"),
                  {QStringLiteral("matchno"), QStringLiteral("kmcode"), QStringLiteral("manual"), QStringLiteral("psn"),
                   QStringLiteral("mdate")},
                  matchRows);
    db.insertRows(QStringLiteral("cn_matchstmt"), {QStringLiteral("id"), QStringLiteral("matchno")}, stmtRows);
    db.insertRows(QStringLiteral("cn_matchline"), {QStringLiteral("pid"), QStringLiteral("xh"), QStringLiteral("matchno")},
                  lineRows);
}

} // namespace

// Pairs items one to one and returns (statement key, book key) pairs. Both sides' cents must
// already carry the same sign for the same effect on the account. A book item whose amount no
// statement item has is never considered.
QList<QPair<qint64, qint64>> MatchLines(const QList<MatchItem>& statement, const QList<MatchItem>& book, int windowDays)
{
    // Lines that do the same to the account, grouped by that amount.
    QHash<qint64, QPair<QList<int>, QList<int>>> groups;
    for (int i = 0; i < statement.size(); ++i)
        groups[statement[i].cents].first << i;
    for (int i = 0; i < book.size(); ++i) {
        auto it = groups.find(book[i].cents);
        if (it != groups.end())
            it->second << i;
    }
    QList<QPair<qint64, qint64>> pairs;
    std::vector<char> bookTaken(size_t(book.size()), 0);
    auto byDayThenKey = [](const QList<MatchItem>& items) {
        return [&items](int a, int b) { return std::tie(items[a].day, items[a].key) < std::tie(items[b].day, items[b].key); };
    };
    for (auto g = groups.begin(); g != groups.end(); ++g) {
        QList<int>& s = g->first;
        QList<int>& b = g->second;
        if (b.isEmpty())
            continue;
        // Sorting by day, then key, makes the result independent of input order and lets the
        // window search below move forward only.
        std::sort(s.begin(), s.end(), byDayThenKey(statement));
        std::sort(b.begin(), b.end(), byDayThenKey(book));
        std::vector<char> stmtTaken(size_t(s.size()), 0);
        // The settlement number first: of the voucher lines with the
        // statement line's number, the nearest in date.
        QHash<QString, QList<int>> byNumber; // number -> positions in b
        for (int j = 0; j < b.size(); ++j) {
            const QString n = normalisedNumber(book[b[j]].jsno);
            if (!n.isEmpty())
                byNumber[n] << j;
        }
        if (!byNumber.isEmpty())
            for (int i = 0; i < s.size(); ++i) {
                const MatchItem& si = statement[s[i]];
                const QString n = normalisedNumber(si.jsno);
                if (n.isEmpty())
                    continue;
                const auto it = byNumber.constFind(n);
                if (it == byNumber.constEnd())
                    continue;
                // Matching by settlement number ignores the date window. Among free voucher lines
                // with the same number, the nearest date wins, and on equal gaps the earlier one
                // in sorted order wins.
                int best = -1;
                qint64 bestGap = 0;
                for (int j : *it) {
                    if (bookTaken[size_t(b[j])])
                        continue;
                    const qint64 gap = std::abs(book[b[j]].day - si.day);
                    if (best < 0 || gap < bestGap) {
                        best = j;
                        bestGap = gap;
                    }
                }
                if (best >= 0) {
                    bookTaken[size_t(b[best])] = 1;
                    stmtTaken[size_t(i)] = 1;
                    pairs << QPair<qint64, qint64>(si.key, book[b[best]].key);
                }
            }
        // Then the nearest dates within the window, the nearest pairs first.
        struct Candidate {
            qint64 gap, day, stmtKey, bookKey;
            int i, j;
        };
        std::vector<Candidate> candidates;
        int lo = 0;
        // Because s is sorted by day, the lower edge of the window never moves back. lo therefore
        // only advances, and skipped book items are never needed again.
        for (int i = 0; i < s.size(); ++i) {
            if (stmtTaken[size_t(i)])
                continue;
            const MatchItem& si = statement[s[i]];
            while (lo < b.size() && book[b[lo]].day < si.day - windowDays)
                ++lo;
            for (int j = lo; j < b.size() && book[b[j]].day <= si.day + windowDays; ++j)
                if (!bookTaken[size_t(b[j])])
                    candidates.push_back({std::abs(book[b[j]].day - si.day), si.day, si.key, book[b[j]].key, i, j});
        }
        // The closest pairs are taken first, greedily. For example, a statement day 100 with free
        // book days 98 and 103 and a window of 3 gives gaps 2 and 3, so day 98 is chosen. The
        // earlier statement day and then the smaller keys break ties.
        std::sort(candidates.begin(), candidates.end(), [](const Candidate& x, const Candidate& y) {
            return std::tie(x.gap, x.day, x.stmtKey, x.bookKey) < std::tie(y.gap, y.day, y.stmtKey, y.bookKey);
        });
        for (const Candidate& c : candidates) {
            if (stmtTaken[size_t(c.i)] || bookTaken[size_t(b[c.j])])
                continue;
            stmtTaken[size_t(c.i)] = 1;
            bookTaken[size_t(b[c.j])] = 1;
            pairs << QPair<qint64, qint64>(c.stmtKey, c.bookKey);
        }
    }
    return pairs;
}

ReconcileState ReadReconcileState(Database& db, const SessionContext& session, const QString& kmcode, const QDate& upTo)
{
    requireBank(db, kmcode);
    ReconcileState st;
    const auto [yearFrom, yearTo] = YearDates(db, session);
    // Lines before the year are those carried forward unreconciled.
    const QList<StatementLine> lines = StatementLines(db, kmcode, {}, upTo.isValid() ? upTo : yearTo);
    st.book = readBookLines(db, session, kmcode, upTo);
    // Matches are judged on every line of the year: one whose other side
    // lies after upTo still holds.
    QSet<qint64> statementIds, lineKeys;
    for (const StatementLine& l : lines)
        statementIds.insert(l.id);
    // When upTo cuts the book short, a second read of the whole year supplies the keys, so a match
    // whose voucher side falls after upTo still counts. Without upTo, the book already read
    // serves.
    for (const BookLine& l : upTo.isValid() ? readBookLines(db, session, kmcode, {}) : st.book)
        lineKeys.insert(lineKey(l.pid, l.xh));
    const Matches m = readMatches(db, kmcode, statementIds, lineKeys);
    for (const StatementLine& l : lines)
        st.statement << StatementEntry{l, m.byStatement.value(l.id)};
    for (BookLine& l : st.book)
        l.matchno = m.byLine.value(lineKey(l.pid, l.xh));
    return st;
}

int AutoMatch(Database& db, const SessionContext& session, const QString& kmcode, int windowDays, const QString& operatorName)
{
    requireBank(db, kmcode);
    // The transaction and the write lock cover reading the state, dropping broken matches and
    // numbering new ones, so two runs at once cannot take the same numbers or the same lines. The
    // state is read for the whole year.
    Transaction tx(db);
    db.lockForWrite(QStringLiteral("cn_match"));
    const ReconcileState st = ReadReconcileState(db, session, kmcode);
    dropBrokenMatches(db, kmcode, st);
    QList<MatchItem> s, b;
    QHash<qint64, QPair<qint64, int>> lines;
    for (const StatementEntry& e : st.statement)
        if (e.matchno == 0)
            s << MatchItem{e.line.id, e.line.date.toJulianDay(), cents(e.line.dje) - cents(e.line.jje), e.line.jsno};
    for (const BookLine& l : st.book)
        if (l.matchno == 0) {
            const qint64 key = lineKey(l.pid, l.xh);
            lines.insert(key, {l.pid, l.xh});
            // Statement cents are credit minus debit and book cents debit minus credit, so a
            // 500.00 bank receipt and its 500.00 voucher debit both give 50000.
            b << MatchItem{key, l.date.toJulianDay(), cents(l.jje) - cents(l.dje), l.jsno};
        }
    const QList<QPair<qint64, qint64>> pairs = MatchLines(s, b, windowDays);
    QList<QPair<QList<qint64>, QList<QPair<qint64, int>>>> groups;
    groups.reserve(pairs.size());
    // Each pair becomes its own match, so n pairs use n consecutive numbers.
    for (const auto& [stmtId, key] : pairs)
        groups.append({QList<qint64>{stmtId}, QList<QPair<qint64, int>>{lines.value(key)}});
    if (!groups.isEmpty())
        writeMatches(db, kmcode, groups, false, operatorName, nextMatchNo(db));
    tx.commit();
    return int(pairs.size());
}

qint64 ManualMatch(Database& db, const SessionContext& session, const QString& kmcode, const QList<qint64>& statementIds,
                   const QList<QPair<qint64, int>>& lines, bool allowDifference, const QString& operatorName)
{
    requireBank(db, kmcode);
    // An empty side is refused before the transaction starts.
    if (statementIds.isEmpty() || lines.isEmpty())
        throw VelmarError(QStringLiteral("请在对账单和日记账中各选择至少一行"));
    Transaction tx(db);
    db.lockForWrite(QStringLiteral("cn_match"));
    const ReconcileState st = ReadReconcileState(db, session, kmcode);
    dropBrokenMatches(db, kmcode, st);
    QHash<qint64, const StatementEntry*> stmt;
    for (const StatementEntry& e : st.statement)
        stmt.insert(e.line.id, &e);
    QHash<qint64, const BookLine*> book;
    for (const BookLine& l : st.book)
        book.insert(lineKey(l.pid, l.xh), &l);
    qint64 stmtCents = 0, bookCents = 0;
    // Duplicate ids are counted once. A line from another account, or one already matched, throws
    // before anything is written.
    for (qint64 id : QSet<qint64>(statementIds.cbegin(), statementIds.cend())) {
        const StatementEntry* e = stmt.value(id);
        if (!e)
            throw VelmarError(QStringLiteral("对账单行 %1 不属于该科目").arg(id));
        if (e->matchno != 0)
            throw VelmarError(QStringLiteral("对账单行 %1 已对账").arg(id));
        stmtCents += cents(e->line.dje) - cents(e->line.jje);
    }
    QList<QPair<qint64, int>> distinctLines;
    for (const auto& line : lines) {
        if (distinctLines.contains(line))
            continue;
        distinctLines << line;
        const BookLine* l = book.value(lineKey(line.first, line.second));
        if (!l)
            throw VelmarError(QStringLiteral("凭证分录 %1:%2 不是该科目本年的分录").arg(line.first).arg(line.second));
        if (l->matchno != 0)
            throw VelmarError(QStringLiteral("凭证分录 %1:%2 已对账").arg(line.first).arg(line.second));
        bookCents += cents(l->jje) - cents(l->dje);
    }
    // Unequal totals pass only with allowDifference; otherwise the message shows both totals.
    if (stmtCents != bookCents && !allowDifference)
        throw VelmarError(QStringLiteral("对账单金额 %1 与日记账金额 %2 不相等")
                              .arg(FormatAmount(stmtCents / 100.0, false), FormatAmount(bookCents / 100.0, false)));
    const qint64 no = nextMatchNo(db);
    // Ids are sorted and deduplicated so each statement line is written once.
    QList<qint64> ids(statementIds.cbegin(), statementIds.cend());
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    writeMatches(db, kmcode, {{ids, distinctLines}}, true, operatorName, no);
    tx.commit();
    return no;
}

// For each number, deletes the statement and voucher links first and then the match itself, all in
// one transaction. A number with no rows deletes nothing.
void Unmatch(Database& db, const QList<qint64>& matchnos)
{
    Transaction tx(db);
    for (qint64 no : matchnos) {
        db.exec(QStringLiteral("delete from cn_matchstmt where matchno=?"), {no});
        db.exec(QStringLiteral("delete from cn_matchline where matchno=?"), {no});
        db.exec(QStringLiteral("delete from cn_match where matchno=?"), {no});
    }
    tx.commit();
}

Reconciliation ReconciliationAt(Database& db, const SessionContext& session, const QString& kmcode, const QDate& date)
{
    requireBank(db, kmcode);
    if (!date.isValid())
        throw VelmarError(QStringLiteral("请输入日期"));
    Reconciliation r;
    r.kmcode = kmcode;
    r.kmname = AccountName(db, kmcode);
    r.date = date;
    // The whole-year state is used even for an earlier date, so that a match completed later still
    // shows its lines as outstanding at the date.
    const ReconcileState st = ReadReconcileState(db, session, kmcode);
    const QDate yearFrom = YearDates(db, session).first;
    // The latest date of each match's lines on each side.
    QHash<qint64, QDate> stmtLast, bookLast;
    for (const StatementEntry& e : st.statement)
        if (e.matchno != 0 && e.line.date > stmtLast.value(e.matchno))
            stmtLast[e.matchno] = e.line.date;
    for (const BookLine& l : st.book)
        if (l.matchno != 0 && l.date > bookLast.value(l.matchno))
            bookLast[l.matchno] = l.date;

    // The book balance as the bank journal has it at the date: the opening
    // balance and every voucher line of the year up to it.
    qint64 book = cents(db.scalar(QStringLiteral("select coalesce(sum(jje),0)-coalesce(sum(dje),0) from zz_kmye "
                                                  "where xyear=? and xmonth=0 and kmcode=?"),
                                  {session.AccountYear, kmcode})
                            .toDouble());
    qint64 bank = cents(StatementOpening(db, kmcode));
    qint64 sums[4] = {0, 0, 0, 0};
    for (const StatementEntry& e : st.statement) {
        if (e.line.date > date)
            continue;
        const qint64 amount = cents(e.line.dje) - cents(e.line.jje);
        // Lines carried from an earlier year are in the statement's opening balance.
        if (e.line.date >= yearFrom)
            bank += amount;
        // A matched statement line is left out of the list only when every voucher line of its
        // match is dated on or before the date.
        if (e.matchno != 0 && bookLast.value(e.matchno) <= date)
            continue;
        ReconItem item{e.line.date, e.line.brief, e.line.jsno, std::abs(amount) / 100.0};
        (amount >= 0 ? r.bankReceived : r.bankPaid) << item;
        sums[amount >= 0 ? 0 : 1] += std::abs(amount);
    }
    for (const BookLine& l : st.book) {
        if (l.date > date)
            continue;
        const qint64 amount = cents(l.jje) - cents(l.dje);
        // So are carried voucher lines in the book's.
        if (l.pid > 0)
            book += amount;
        // The same test from the other side: a matched voucher line stays outstanding while any of
        // its statement lines lies after the date.
        if (l.matchno != 0 && stmtLast.value(l.matchno) <= date)
            continue;
        ReconItem item{l.date, l.pztp + '-' + l.pzno + ' ' + l.brief, l.jsno, std::abs(amount) / 100.0};
        (amount >= 0 ? r.bookReceived : r.bookPaid) << item;
        sums[amount >= 0 ? 2 : 3] += std::abs(amount);
    }
    r.bookBalance = book / 100.0;
    r.bankBalance = bank / 100.0;
    r.bankReceivedSum = sums[0] / 100.0;
    r.bankPaidSum = sums[1] / 100.0;
    r.bookReceivedSum = sums[2] / 100.0;
    r.bookPaidSum = sums[3] / 100.0;
    // Each side is adjusted by the other side's open items. For example, with book 10000.00, bank
    // 10500.00 and a 500.00 book payment the bank has not yet made, book adjusted is 10000.00,
    // bank adjusted is 10500.00 − 500.00 = 10000.00, and the difference is 0.
    const qint64 bookAdjusted = book + sums[0] - sums[1];
    const qint64 bankAdjusted = bank + sums[2] - sums[3];
    r.bookAdjusted = bookAdjusted / 100.0;
    r.bankAdjusted = bankAdjusted / 100.0;
    r.difference = (bookAdjusted - bankAdjusted) / 100.0;
    return r;
}

ReportTable ReconciliationTable(const Reconciliation& r)
{
    ReportTable t;
    t.columns = {ReportColumn::Text(QStringLiteral("bookitem"), QStringLiteral("企业日记账|项目"), 260),
                 ReportColumn::Number(QStringLiteral("bookamount"), QStringLiteral("企业日记账|金额"), ColumnKind::Amount, 110, false),
                 ReportColumn::Text(QStringLiteral("bankitem"), QStringLiteral("银行对账单|项目"), 260),
                 ReportColumn::Number(QStringLiteral("bankamount"), QStringLiteral("银行对账单|金额"), ColumnKind::Amount, 110, false)};
    const QVariant none;
    t.rows << QVariantList{QStringLiteral("银行存款日记账余额"), r.bookBalance, QStringLiteral("银行对账单余额"), r.bankBalance};
    // Writes a heading row with the two sums, then the items of both sides side by side. If the
    // book side has 2 items and the bank side 3, three rows follow, and the third has empty book
    // cells.
    auto section = [&](const QString& bookHead, double bookSum, const QList<ReconItem>& bookItems, const QString& bankHead,
                       double bankSum, const QList<ReconItem>& bankItems) {
        t.rows << QVariantList{bookHead, bookSum, bankHead, bankSum};
        auto text = [](const ReconItem& i) {
            return QStringLiteral("    ") + i.date.toString(Qt::ISODate) + ' ' + i.text + (i.jsno.isEmpty() ? QString() : ' ' + i.jsno);
        };
        for (qsizetype n = 0; n < std::max(bookItems.size(), bankItems.size()); ++n)
            t.rows << QVariantList{n < bookItems.size() ? QVariant(text(bookItems[n])) : none,
                                   n < bookItems.size() ? QVariant(bookItems[n].amount) : none,
                                   n < bankItems.size() ? QVariant(text(bankItems[n])) : none,
                                   n < bankItems.size() ? QVariant(bankItems[n].amount) : none};
    };
    // Bank items are placed in the book columns and book items in the bank columns, because each
    // side's open items adjust the other side's balance.
    section(QStringLiteral("加：银行已收企业未收"), r.bankReceivedSum, r.bankReceived, QStringLiteral("加：企业已收银行未收"),
            r.bookReceivedSum, r.bookReceived);
    section(QStringLiteral("减：银行已付企业未付"), r.bankPaidSum, r.bankPaid, QStringLiteral("减：企业已付银行未付"),
            r.bookPaidSum, r.bookPaid);
    t.rows << QVariantList{QStringLiteral("调节后的存款余额"), r.bookAdjusted, QStringLiteral("调节后的存款余额"), r.bankAdjusted};
    // The difference row appears only when the two adjusted balances differ.
    if (!IsZeroAmount(r.difference))
        t.rows << QVariantList{QStringLiteral("差额"), r.difference, none, none};
    return t;
}

QString ReconciliationTitleLine(Database& db, const Reconciliation& r)
{
    // Combines the company name parameter with the reconciliation date.
    return QStringLiteral("单位：") + ReadParam(db, Param::Company) + QStringLiteral("        日期：") + r.date.toString(Qt::ISODate);
}

} // namespace Cashier
