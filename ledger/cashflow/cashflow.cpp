/*
 * Keeps the cash-flow items (zz_xjxm) and the rules that map counter-account prefixes to items
 * (zz_xjgz). It proposes an item for each cash or bank voucher line, writes those proposals into
 * zz_pzdetail.xjxm, and builds the 现金流量表 from the classed lines. A Proposer holds the cash
 * accounts and the sorted rules, read once. linesNeedingItem walks the vouchers through
 * forEachVoucher and asks the Proposer about each voucher that still has unclassed cash lines, and
 * WriteAssignments stores the chosen items in batches. Statement reads item amounts through an
 * Amounts object that loads the year on first use, and closes the gap to the 货币资金 balances with a
 * 未指定项目 line.
 */
#include "ledger/cashflow/cashflow.h"

#include <QMap>
#include <algorithm>

#include "common/database.h"
#include "common/errors.h"
#include "common/routines.h"
#include "ledger/customreports/statements.h"

namespace CashFlow {

namespace {

// The first-level accounts of 货币资金 in both charts.
const QStringList& moneyAccounts()
{
    // Built once; CashAccounts matches these as prefixes, while moneyBalance reads them as exact
    // first-level codes in zz_kmye.
    static const QStringList codes{QStringLiteral("1001"), QStringLiteral("1002"), QStringLiteral("1012")};
    return codes;
}

// RoundMoney's result is compared with 0 so that a rounded -0.0 comes back as 0.0, and a tiny
// negative leftover never prints as a signed zero.
double cents(double v)
{
    const double r = RoundMoney(v);
    return r == 0 ? 0.0 : r;
}

// Any nonzero debit makes the line J, otherwise D, so a line with both amounts zero counts as a
// credit.
QString sideOf(const ProposalLine& l) { return l.jje != 0 ? QStringLiteral("J") : QStringLiteral("D"); }

} // namespace

// ---- items ------------------------------------------------------------------------

QList<Item> ReadItems(Database& zt)
{
    QList<Item> out;
    // Sorted by section, then 行次, then code: the order in which Statement prints the items within
    // each section.
    Query q = zt.exec(QStringLiteral("select xmcode,xmname,fx,lb,hc from zz_xjxm order by lb,hc,xmcode"));
    while (q.next())
        out << Item{q.str(0), q.str(1), q.str(2), q.str(3), int(q.i(4))};
    return out;
}

// Any value other than "D", empty included, reads as 流入.
QString DirectionName(const QString& fx) { return fx == QLatin1String("D") ? QStringLiteral("流出") : QStringLiteral("流入"); }

// Any value outside 2..4 falls to 经营活动.
QString SectionName(const QString& lb)
{
    if (lb == QLatin1String("2"))
        return QStringLiteral("投资活动");
    if (lb == QLatin1String("3"))
        return QStringLiteral("筹资活动");
    if (lb == QLatin1String("4"))
        return QStringLiteral("汇率变动");
    return QStringLiteral("经营活动");
}

// Takes the Chinese name or the letter in either case after trimming, so " j " gives "J".
QString DirectionCode(const QString& text)
{
    const QString t = text.trimmed();
    if (t == QLatin1String("流入") || t.compare(QLatin1String("J"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("J");
    if (t == QLatin1String("流出") || t.compare(QLatin1String("D"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("D");
    return QString();
}

QString SectionCode(const QString& text)
{
    const QString t = text.trimmed();
    // Tries 1..4 in turn, taking the digit itself or any leading part of the section name, so "投资"
    // gives "2". The emptiness test matters because every name starts with the empty string, so
    // without it blank text would give "1".
    for (const char* c : {"1", "2", "3", "4"})
        if (!t.isEmpty() && (t == QLatin1String(c) || SectionName(QLatin1String(c)).startsWith(t)))
            return QLatin1String(c);
    return QString();
}

QString CheckItemSave(Database& zt, bool isNew, const QString& origCode, const Item& item)
{
    const QString code = item.code.trimmed();
    if (code.isEmpty())
        return QStringLiteral("项目代码不能为空");
    // The limit counts QString characters (UTF-16 units), not bytes.
    if (code.size() > 20)
        return QStringLiteral("项目代码不能超过20位");
    if (item.name.trimmed().isEmpty())
        return QStringLiteral("项目名称不能为空");
    if (item.fx != QLatin1String("J") && item.fx != QLatin1String("D"))
        return QStringLiteral("方向应为流入或流出");
    if (!QStringList{"1", "2", "3", "4"}.contains(item.lb))
        return QStringLiteral("类别应为经营活动、投资活动、筹资活动或汇率变动");
    // The duplicate test runs only for a new row or a changed code, so re-saving an item under its
    // own code does not find itself.
    if ((isNew || code != origCode)
        && zt.scalar(QStringLiteral("select count(*) from zz_xjxm where xmcode=?"), {code}).toLongLong() > 0)
        return QStringLiteral("项目代码重复");
    // The report workbooks are shared by every set of the chart in this home, so
    // they cannot follow one set's new code: the reports are changed first.
    if (!isNew && code != origCode) {
        // Only a rename is checked, and against the old code, since that is what existing formulas
        // still name.
        QStringList books = Reports::WorkbooksCalling(zt, {QStringLiteral("xjl"), QStringLiteral("xjll")}, origCode);
        if (!books.isEmpty()) {
            for (QString& b : books)
                b = QStringLiteral("“%1”").arg(b);
            // Each workbook is quoted and joined with 、, followed by the old code and the new one
            // the formulas should use.
            return QStringLiteral("报表%1使用项目代码“%2”，不能修改代码；请先将报表公式中的代码改为“%3”")
                .arg(books.join(QStringLiteral("、")), origCode, code);
        }
    }
    return QString();
}

void SaveItem(Database& zt, bool isNew, const QString& origCode, const Item& item)
{
    // The same check as CheckItemSave runs again here, so a caller that skipped it still gets the
    // refusal as a VelmarError before anything is written.
    const QString refusal = CheckItemSave(zt, isNew, origCode, item);
    if (!refusal.isEmpty())
        throw VelmarError(refusal);
    const QString code = item.code.trimmed();
    Transaction t(zt);
    if (isNew) {
        zt.exec(QStringLiteral("insert into zz_xjxm(xmcode,xmname,fx,lb,hc) values(?,?,?,?,?)"),
                {code, item.name.trimmed(), item.fx, item.lb, item.hc});
    } else {
        zt.exec(QStringLiteral("update zz_xjxm set xmcode=?,xmname=?,fx=?,lb=?,hc=? where xmcode=?"),
                {code, item.name.trimmed(), item.fx, item.lb, item.hc, origCode});
        if (code != origCode) {
            // On a rename, the voucher lines and rules follow the code inside the same
            // transaction. Left behind, the lines would keep a code that ReadItems no longer
            // lists, and Statement would show their cash under 未指定项目.
            zt.exec(QStringLiteral("update zz_pzdetail set xjxm=? where xjxm=?"), {code, origCode});
            zt.exec(QStringLiteral("update zz_xjgz set xmcode=? where xmcode=?"), {code, origCode});
        }
    }
    t.commit();
}

QString ItemDeleteRefusal(Database& zt, const QString& code)
{
    // limit 1 because only existence matters; the voucher check runs before the rule check.
    if (zt.exec(QStringLiteral("select pid from zz_pzdetail where xjxm=? limit 1"), {code}).next())
        return QStringLiteral("该项目已在凭证中使用，不能删除");
    if (zt.exec(QStringLiteral("select xh from zz_xjgz where xmcode=? limit 1"), {code}).next())
        return QStringLiteral("该项目已在分配规则中使用，不能删除");
    return QString();
}

void DeleteItem(Database& zt, const QString& code)
{
    // The check runs after the transaction opens, so the refusal and the delete are one unit of
    // work, committed only when nothing refers to the code.
    Transaction t(zt);
    const QString refusal = ItemDeleteRefusal(zt, code);
    if (!refusal.isEmpty())
        throw VelmarError(refusal);
    zt.exec(QStringLiteral("delete from zz_xjxm where xmcode=?"), {code});
    t.commit();
}

// ---- rules ------------------------------------------------------------------------

QList<Rule> ReadRules(Database& zt)
{
    QList<Rule> out;
    // Read in rule order; Proposer re-sorts them, keeping xh as the tie-break.
    Query q = zt.exec(QStringLiteral("select xh,kmcode,fx,xmcode from zz_xjgz order by xh"));
    while (q.next())
        out << Rule{int(q.i(0)), q.str(1), q.str(2), q.str(3)};
    return out;
}

QString CheckRuleSave(Database& zt, const Rule& rule)
{
    // An empty fx is allowed and means the rule fits either side. kmcode is not checked: an empty
    // prefix matches every counter-account.
    if (!rule.fx.isEmpty() && rule.fx != QLatin1String("J") && rule.fx != QLatin1String("D"))
        return QStringLiteral("方向应为流入、流出或空白");
    if (rule.xmcode.trimmed().isEmpty())
        return QStringLiteral("现金流量项目不能为空");
    if (zt.scalar(QStringLiteral("select count(*) from zz_xjxm where xmcode=?"), {rule.xmcode.trimmed()}).toLongLong() == 0)
        return QStringLiteral("现金流量项目不存在");
    return QString();
}

int SaveRule(Database& zt, const Rule& rule)
{
    const QString refusal = CheckRuleSave(zt, rule);
    if (!refusal.isEmpty())
        throw VelmarError(refusal);
    Transaction t(zt);
    int xh = rule.xh;
    if (xh <= 0) {
        // xh of 0 or less marks a new rule, which takes max+1, or 1 when the table is empty.
        xh = int(zt.scalar(QStringLiteral("select coalesce(max(xh),0)+1 from zz_xjgz")).toLongLong());
        zt.exec(QStringLiteral("insert into zz_xjgz(xh,kmcode,fx,xmcode) values(?,?,?,?)"),
                {xh, rule.kmcode.trimmed(), rule.fx, rule.xmcode.trimmed()});
    } else {
        zt.exec(QStringLiteral("update zz_xjgz set kmcode=?,fx=?,xmcode=? where xh=?"),
                {rule.kmcode.trimmed(), rule.fx, rule.xmcode.trimmed(), xh});
    }
    t.commit();
    // Returns the number actually used, so a caller learns the xh given to a new rule.
    return xh;
}

// An xh that does not exist deletes nothing.
void DeleteRule(Database& zt, int xh) { zt.exec(QStringLiteral("delete from zz_xjgz where xh=?"), {xh}); }

// ---- proposing --------------------------------------------------------------------

QSet<QString> CashAccounts(Database& zt)
{
    QSet<QString> out;
    // A code counts as cash if it is flagged iscash or isbank, or starts with a 货币资金 code, so
    // every sub-account such as 100201 is included.
    Query q = zt.exec(QStringLiteral("select kmcode,iscash,isbank from zz_kmzd"));
    while (q.next()) {
        const QString code = q.str(0);
        bool cash = q.i(1) != 0 || q.i(2) != 0;
        for (const QString& m : moneyAccounts())
            cash = cash || code.startsWith(m);
        if (cash)
            out.insert(code);
    }
    return out;
}

Proposer::Proposer(QSet<QString> cashAccounts, QList<Rule> rules) : m_cash(std::move(cashAccounts)), m_rules(std::move(rules))
{
    // Longer prefixes come first so that match returns the most specific rule. Given "66" and
    // "6601", an account "660101" meets "6601" first. Equal lengths keep xh order, and an empty
    // catch-all prefix sorts last.
    std::stable_sort(m_rules.begin(), m_rules.end(), [](const Rule& a, const Rule& b) {
        if (a.kmcode.size() != b.kmcode.size())
            return a.kmcode.size() > b.kmcode.size();
        return a.xh < b.xh;
    });
}

// Reads the cash accounts and rules once; the object then serves any number of vouchers without
// further queries.
Proposer::Proposer(Database& zt) : Proposer(CashAccounts(zt), ReadRules(zt)) {}

QString Proposer::match(const QString& kmcode, const QString& fx) const
{
    // Returns the first rule whose side fits and whose prefix starts kmcode, which, given the
    // constructor's sort, is the longest matching prefix.
    for (const Rule& r : m_rules)
        if ((r.fx.isEmpty() || r.fx == fx) && kmcode.startsWith(r.kmcode))
            return r.xmcode;
    return QString();
}

QStringList Proposer::propose(const QList<ProposalLine>& lines) const
{
    QStringList out;
    QList<int> others;
    // out starts with one empty entry per line. others collects the non-cash lines that have an
    // account, the fallback counter set.
    for (int i = 0; i < lines.size(); ++i) {
        out << QString();
        if (!lines[i].kmcode.isEmpty() && !m_cash.contains(lines[i].kmcode))
            others << i;
    }
    // A voucher with no non-cash line is a move between cash accounts, so every proposal stays
    // empty.
    if (others.isEmpty())
        return out;
    // Both sides are taken as absolute values, so a red (negative) entry still weighs by its size.
    auto amountOf = [&](int k) { return qAbs(lines[k].jje) + qAbs(lines[k].dje); };
    // Sums amounts per matched item in first-seen order. A later item wins only when it exceeds
    // the current best by more than 0.004, so near-ties go to the earliest line. With
    // counter-lines of 100 to item X and 100.003 to item Y, X stays.
    auto classBy = [&](const QList<int>& counter, const QString& fx) {
        QStringList order;
        QHash<QString, double> share;
        for (int k : counter) {
            const QString item = match(lines[k].kmcode, fx);
            if (item.isEmpty())
                continue;
            if (!share.contains(item))
                order << item;
            share[item] += amountOf(k);
        }
        QString best;
        for (const QString& item : order)
            if (best.isEmpty() || share.value(item) > share.value(best) + 0.004)
                best = item;
        return best;
    };
    // A cash line facing only cash lines is the other end of a move between
    // cash accounts (a currency sold, a transfer less its bank fee): it takes
    // the item of the cash line it faces, so that within that item the move
    // cancels and only what left or entered the books' cash remains.
    QList<int> transferEnds;
    for (int i = 0; i < lines.size(); ++i) {
        // Only cash lines receive a proposal; non-cash entries stay empty.
        if (!m_cash.contains(lines[i].kmcode))
            continue;
        const QString fx = sideOf(lines[i]);
        QList<int> counter;
        bool facesCash = false;
        for (int k = 0; k < lines.size(); ++k) {
            // Counter-lines are those on the opposite side that have an account; same-side lines
            // never classify each other.
            if (lines[k].kmcode.isEmpty() || sideOf(lines[k]) == fx)
                continue;
            if (m_cash.contains(lines[k].kmcode))
                facesCash = true;
            else
                counter << k;
        }
        // A cash line whose opposite side holds only cash lines is deferred to the second pass,
        // when the lines it faces already have items to copy.
        if (counter.isEmpty() && facesCash) {
            transferEnds << i;
            continue;
        }
        // With no opposite line at all, the cash line is classed by all non-cash lines of the
        // voucher.
        out[i] = classBy(counter.isEmpty() ? others : counter, fx);
    }
    // Example: a bank line credit 1000 against a cash line debit 995 and a fee debit 5. The bank
    // line was classed by the fee. The cash line faces only the bank line and takes the bank
    // line's item, so that item nets to -5, the fee.
    for (int i : transferEnds) {
        const QString fx = sideOf(lines[i]);
        int facing = -1;
        for (int k = 0; k < lines.size(); ++k)
            if (m_cash.contains(lines[k].kmcode) && sideOf(lines[k]) != fx && !out[k].isEmpty()
                && (facing < 0 || amountOf(k) > amountOf(facing) + 0.004))
                facing = k;
        // Picks the largest opposite-side cash line that already holds an item, keeping the
        // earliest within 0.004. If none holds one, it falls back to the non-cash lines.
        out[i] = facing >= 0 ? out[facing] : classBy(others, fx);
    }
    return out;
}

// ---- assigning afterwards ---------------------------------------------------------

namespace {

// One stored line: its line number, account and amounts, its current item (empty for none) and its
// summary.
struct StoredLine {
    int xh = 0;
    ProposalLine line;
    QString xjxm;
    QString brief;
};

// Walks the year's vouchers of months from..to, one voucher at a time with its lines.
void forEachVoucher(Database& zt, int year, int from, int to,
                    const std::function<void(qint64 pid, int month, const QString& pzword, const QString& djdate,
                                             const QList<StoredLine>& lines)>& visit)
{
    // Maps type codes to names; a code with no name is shown as the code itself.
    QHash<QString, QString> typeNames;
    {
        Query t = zt.exec(QStringLiteral("select tpcode,tpname from zz_pztype"));
        while (t.next())
            typeNames.insert(t.str(0), t.str(1));
    }
    // Headers and lines in two reads, both in voucher order, walked side by side:
    // a voucher's header is converted once rather than once for each of its lines.
    Query h = zt.exec(QStringLiteral("select pid,xmonth,pztp,pzno,djdate from zz_pzmaster "
                                     "where xyear=? and xmonth>=? and xmonth<=? order by pid"),
                      {year, from, to});
    // Both reads use the same year and month filter and ascend by pid, so they can be walked in
    // step.
    Query q = zt.exec(QStringLiteral("select d.pid,d.xh,d.kmcode,d.jje,d.dje,d.xjxm,d.brief "
                                     "from zz_pzmaster m join zz_pzdetail d on d.pid=m.pid "
                                     "where m.xyear=? and m.xmonth>=? and m.xmonth<=? order by d.pid,d.xh"),
                      {year, from, to});
    qint64 pid = -1;
    qint64 headerPid = -1;
    int month = 0;
    QString pzword, djdate;
    QList<StoredLine> lines;
    // Hands the collected voucher to visit and clears the list; the pid test skips the call before
    // the first voucher.
    auto flush = [&] {
        if (pid >= 0 && !lines.isEmpty())
            visit(pid, month, pzword, djdate, lines);
        lines.clear();
    };
    while (q.next()) {
        const qint64 p = q.i(0);
        if (p != pid) {
            flush();
            pid = p;
            // The header cursor only moves forward. Every line's pid comes from a header of the
            // same filter, so the cursor stops on the header of p.
            while (headerPid < p && h.next())
                headerPid = h.i(0);
            month = int(h.i(1));
            // Type name, a hyphen, then the voucher number, as in "记-0003".
            pzword = typeNames.value(h.str(2), h.str(2)) + '-' + h.str(3);
            djdate = h.str(4);
        }
        StoredLine l;
        l.xh = int(q.i(1));
        l.line = ProposalLine{q.str(2), q.d(3), q.d(4)};
        l.xjxm = q.str(5);
        l.brief = q.str(6);
        lines << l;
    }
    // The last voucher has no following pid to trigger a flush, so it is flushed here.
    flush();
}

QList<Assignment> linesNeedingItem(Database& zt, int year, int from, int to, bool withProposal)
{
    // The Proposer and both name maps are built once for the whole walk, not once per voucher.
    const Proposer proposer(zt);
    QHash<QString, QString> itemNames;
    for (const Item& i : ReadItems(zt))
        itemNames.insert(i.code, i.name);
    QHash<QString, QString> accountNames;
    {
        Query k = zt.exec(QStringLiteral("select kmcode,kmname from zz_kmzd"));
        while (k.next())
            accountNames.insert(k.str(0), k.str(1));
    }
    QList<Assignment> out;
    forEachVoucher(zt, year, from, to,
                   [&](qint64 pid, int month, const QString& pzword, const QString& djdate, const QList<StoredLine>& lines) {
                       // Vouchers in which every cash line already has an item are skipped.
                       bool open = false;
                       for (const StoredLine& l : lines)
                           open = open || (l.xjxm.isEmpty() && proposer.isCash(l.line.kmcode));
                       if (!open)
                           return;
                       QList<ProposalLine> plain;
                       bool anyOther = false;
                       for (const StoredLine& l : lines) {
                           plain << l.line;
                           anyOther = anyOther || !proposer.isCash(l.line.kmcode);
                       }
                       // Money moved between cash and bank accounts alone needs no item.
                       if (!anyOther)
                           return;
                       // Proposals use all the voucher's lines, including cash lines that already
                       // have an item, so index i lines up with lines.
                       const QStringList proposals = withProposal ? proposer.propose(plain) : QStringList();
                       for (int i = 0; i < lines.size(); ++i) {
                           const StoredLine& l = lines[i];
                           // Only cash lines without an item become rows; lines already classed
                           // keep their item.
                           if (!l.xjxm.isEmpty() || !proposer.isCash(l.line.kmcode))
                               continue;
                           Assignment a;
                           a.pid = pid;
                           a.xh = l.xh;
                           a.month = month;
                           a.pzword = pzword;
                           a.djdate = djdate;
                           a.brief = l.brief;
                           a.kmcode = l.line.kmcode;
                           a.kmname = accountNames.value(a.kmcode);
                           a.jje = l.line.jje;
                           a.dje = l.line.dje;
                           if (withProposal) {
                               // Without proposals, xmcode stays empty and the item column is
                               // blank.
                               a.xmcode = proposals.value(i);
                               a.xmname = itemNames.value(a.xmcode);
                           }
                           out << a;
                       }
                   });
    return out;
}

} // namespace

QList<Assignment> ProposeAssignments(Database& zt, int year, int from, int to)
{
    return linesNeedingItem(zt, year, from, to, true);
}

int WriteAssignments(Database& zt, const QList<Assignment>& rows)
{
    // Grouped by item and line number, a few hundred vouchers to a statement: a
    // hundred thousand one-line updates are a hundred thousand round trips to a
    // server, and a list of vouchers with one line number is what both engines
    // look up fastest through the primary key.
    QMap<QPair<QString, int>, QList<qint64>> groups;
    // Rows without an item are dropped. QMap keeps the keys sorted, so the statements run item by
    // item, then by line number.
    for (const Assignment& a : rows)
        if (!a.xmcode.isEmpty())
            groups[qMakePair(a.xmcode, a.xh)] << a.pid;
    // Each statement binds the item, the line number and up to 400 pids, so a group of 1000 pids
    // takes statements of 400, 400 and 200.
    constexpr int Batch = 400;
    int written = 0;
    // An unknown item code throws before commit, so none of the updates are committed.
    QSet<QString> known;
    for (const Item& i : ReadItems(zt))
        known.insert(i.code);
    Transaction t(zt);
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        if (!known.contains(it.key().first))
            throw VelmarError(QStringLiteral("现金流量项目不存在：") + it.key().first);
        const QList<qint64>& pids = it.value();
        for (int start = 0; start < pids.size(); start += Batch) {
            const int n = qMin(Batch, int(pids.size()) - start);
            QVariantList values{it.key().first, it.key().second};
            for (int k = 0; k < n; ++k)
                values << pids[start + k];
            // The placeholders are ours; every value is bound.
            Query q = zt.exec(QStringLiteral("update zz_pzdetail set xjxm=? where xh=? and xjxm='' and pid in (%1)")
                                  .arg(QStringList(n, QStringLiteral("?")).join(',')),
                              values);
            // Counts the rows actually changed, which can be fewer than the rows asked for.
            written += int(q.numRowsAffected());
        }
    }
    t.commit();
    return written;
}

ReportTable AssignmentTable(const QList<Assignment>& rows, int year, int from, int to)
{
    ReportTable t;
    t.title = QStringLiteral("现金流量项目分配");
    t.headLines << QStringLiteral("%1年%2月至%3月").arg(year).arg(from).arg(to);
    t.columns = {ReportColumn::Text(QStringLiteral("date"), QStringLiteral("日期"), 80),
                 ReportColumn::Text(QStringLiteral("voucher"), QStringLiteral("凭证号"), 80),
                 ReportColumn::Text(QStringLiteral("brief"), QStringLiteral("摘要"), 160),
                 ReportColumn::Text(QStringLiteral("account"), QStringLiteral("科目"), 140),
                 ReportColumn::Amount(QStringLiteral("debit"), QStringLiteral("借方金额"), 100, true),
                 ReportColumn::Amount(QStringLiteral("credit"), QStringLiteral("贷方金额"), 100, true),
                 ReportColumn::Text(QStringLiteral("item"), QStringLiteral("现金流量项目"), 240)};
    // Amounts pass through cents so float leftovers print as 0. A row without a proposal shows an
    // empty item cell.
    for (const Assignment& a : rows)
        t.rows << QVariantList{a.djdate,
                               a.pzword,
                               a.brief,
                               '[' + a.kmcode + ']' + a.kmname,
                               cents(a.jje),
                               cents(a.dje),
                               a.xmcode.isEmpty() ? QString() : '[' + a.xmcode + ']' + a.xmname};
    t.footer = true;
    t.footerTexts.insert(0, QStringLiteral("合计"));
    return t;
}

ReportTable LinesWithoutItem(Database& zt, int year, int from, int to)
{
    // Lists the same lines as ProposeAssignments without computing proposals, then retitles the
    // table and drops the item column.
    ReportTable t = AssignmentTable(linesNeedingItem(zt, year, from, to, false), year, from, to);
    t.title = QStringLiteral("未指定现金流量项目的现金银行分录");
    t.removeColumns({QStringLiteral("item")});
    return t;
}

// ---- amounts ----------------------------------------------------------------------

Amounts::Amounts(Database& zt, int year) : m_zt(zt), m_year(year) {}

void Amounts::load()
{
    // Loads on the first item() call only; later calls reuse the sums.
    if (m_loaded)
        return;
    // Each item's direction, which item() uses to set the sign.
    for (const Item& i : ReadItems(m_zt))
        m_fx.insert(i.code, i.fx);
    // Posted lines only, as the balances the statement reconciles with.
    const QSet<QString> cash = CashAccounts(m_zt);
    // The classed lines are a small part of the year: read from their partial
    // index, each looking up its voucher, and not the year's vouchers each
    // reading all its lines. SQLite takes a cross join in the order written,
    // and a grouping led by the item keeps it on that index (led by the
    // account, it prefers walking the account index, every line of the year).
    Query q = m_zt.exec(QStringLiteral("select d.xjxm,m.xmonth,d.kmcode,sum(d.jje),sum(d.dje) "
                                       "from zz_pzdetail d cross join zz_pzmaster m "
                                       "where m.pid=d.pid and m.xyear=? and m.regflag=1 and d.xjxm<>'' "
                                       "group by d.xjxm,m.xmonth,d.kmcode"),
                        {m_year});
    while (q.next()) {
        // Only lines of cash accounts count; a non-cash line that carries an item adds nothing.
        if (!cash.contains(q.str(2)))
            continue;
        const int m = int(q.i(1));
        // Months outside 1..12 are skipped, so net[m] can be indexed by month directly and net[0]
        // stays unused.
        if (m < 1 || m > 12)
            continue;
        // Debit less credit per item and month, summed over all cash accounts.
        m_byItem[q.str(0)].net[m] += q.d(3) - q.d(4);
    }
    m_loaded = true;
}

double Amounts::item(const QString& code, int a, int b)
{
    load();
    auto it = m_byItem.constFind(code);
    if (it == m_byItem.constEnd())
        return 0;
    double s = 0;
    // The range is clamped to 1..12, and a > b sums nothing. For item(code,1,3), net[1..3] are
    // added.
    for (int m = qMax(1, a); m <= qMin(12, b); ++m)
        s += it->net[m];
    // Outflow items are negated to read positive: a net of -500 on a D item gives 500.
    return cents(m_fx.value(code) == QLatin1String("D") ? -s : s);
}

// ---- the statement ----------------------------------------------------------------

namespace {

// 货币资金 at the end of month m (0: the opening of the year), posted.
double moneyBalance(Database& zt, int year, int m)
{
    // Debit less credit of each code over months 0..m, where month 0 is the opening, so m = 0
    // gives the year's opening balance.
    double s = 0;
    for (const QString& code : moneyAccounts())
        s += zt.scalar(QStringLiteral("select coalesce(sum(jje),0)-coalesce(sum(dje),0) from zz_kmye "
                                      "where xyear=? and kmcode=? and xmonth>=0 and xmonth<=?"),
                       {year, code, m})
                 .toDouble();
    return cents(s);
}

} // namespace

QList<ReportColumn> StatementColumns()
{
    return {ReportColumn::Text(QStringLiteral("item"), QStringLiteral("项目"), 320),
            ReportColumn::Number(QStringLiteral("line"), QStringLiteral("行次"), ColumnKind::Integer, 40),
            ReportColumn::Amount(QStringLiteral("period"), QStringLiteral("本期金额"), 120),
            ReportColumn::Amount(QStringLiteral("year"), QStringLiteral("本年累计金额"), 120)};
}

ReportTable Statement(Database& zt, int year, int from, int to)
{
    ReportTable t;
    t.title = QStringLiteral("现金流量表");
    t.headLines << QStringLiteral("%1年%2月至%3月").arg(year).arg(from).arg(to);
    t.columns = StatementColumns();
    Amounts amounts(zt, year);
    const QList<Item> items = ReadItems(zt);
    // hc 0 leaves 行次 blank; headings and totals use it.
    auto add = [&](const QString& label, int hc, const QVariant& p, const QVariant& y) {
        t.rows << QVariantList{label, hc > 0 ? QVariant(hc) : QVariant(), p, y};
    };
    double netPeriod = 0, netYear = 0;
    // Entry 0 is a placeholder so headings[lb] lines up with lb 1..4.
    static const char* const headings[] = {"", "一、经营活动产生的现金流量：", "二、投资活动产生的现金流量：",
                                           "三、筹资活动产生的现金流量：", "四、汇率变动对现金的影响："};
    for (int lb = 1; lb <= 4; ++lb) {
        const QString code = QString::number(lb);
        double sp = 0, sy = 0;
        bool any = false;
        for (const Item& i : items) {
            if (i.lb != code)
                continue;
            // A section's heading appears before its first item; a section with no items prints
            // nothing at all.
            if (!any)
                add(QString::fromUtf8(headings[lb]), 0, {}, {});
            any = true;
            // The period column covers from..to, the year column 1..to.
            const double p = amounts.item(i.code, from, to), y = amounts.item(i.code, 1, to);
            add(i.name, i.hc, p, y);
            // Item amounts are positive in both directions, so outflows are subtracted here:
            // inflow 1000 and outflow 300 give a section net of 700.
            const int sign = i.fx == QLatin1String("D") ? -1 : 1;
            sp += sign * p;
            sy += sign * y;
        }
        if (!any)
            continue;
        // 汇率变动 gets no net line of its own, though its items still count toward the overall net.
        if (lb < 4)
            add(SectionName(code) + QStringLiteral("产生的现金流量净额"), 0, cents(sp), cents(sy));
        netPeriod += sp;
        netYear += sy;
    }
    // The period's opening is the end of month from-1, so from = 1 uses the year's opening.
    const double openPeriod = moneyBalance(zt, year, from - 1), openYear = moneyBalance(zt, year, 0);
    const double close = moneyBalance(zt, year, to);
    // What the items leave unexplained stands on a line of its own, so that
    // the statement always agrees with 货币资金 and nothing is hidden.
    const double unPeriod = cents(close - openPeriod - netPeriod), unYear = cents(close - openYear - netYear);
    add(QStringLiteral("未指定项目"), 0, unPeriod, unYear);
    add(QStringLiteral("现金及现金等价物净增加额"), 0, cents(close - openPeriod), cents(close - openYear));
    add(QStringLiteral("加：期初现金及现金等价物余额"), 0, openPeriod, openYear);
    // The closing balance is the same in both columns, since both periods end at month to.
    add(QStringLiteral("期末现金及现金等价物余额"), 0, close, close);
    return t;
}

} // namespace CashFlow
