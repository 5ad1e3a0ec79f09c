#include "ledger/periodend/transfer.h"

#include <algorithm>
#include <cmath>

#include <QHash>
#include <QSet>

#include "common/database.h"
#include "common/errors.h"
#include "common/routines.h"
#include "ledger/periodend/revaluation.h"
#include "ledger/vouchers/voucher.h"

namespace {

QString withoutTrailingStar(const QString& code) { return code.endsWith('*') ? code.chopped(1) : code; }

// A prefix is an account when some account begins with it and it has the
// length of a level of the code layout.
bool isAccountPrefix(Database& zt, const AccountCodeLayout& layout, const QString& code)
{
    if (code.isEmpty() || layout.AccountLevel(code) == 0)
        return false;
    return zt.exec(QStringLiteral("select kmcode from zz_kmzd where kmcode like ?") + Database::likeEscapeClause()
                       + QStringLiteral(" limit 1"),
                   {Database::likePrefix(code)})
        .next();
}

struct BalanceRow {
    QString kmcode;
    QString hscode;
};

// Every account and item combination below the prefix that has balance rows,
// in code order. Sorted here rather than by the server, whose collation may
// order the item codes' punctuation differently on each engine.
QList<BalanceRow> balanceRowsBelow(Database& zt, const QString& prefix)
{
    const QString like = Database::likePrefix(prefix);
    Query q = zt.exec(QStringLiteral("select distinct kmcode, '' hscode from zz_kmye where kmcode like ?")
                          + Database::likeEscapeClause()
                          + QStringLiteral(" union select distinct kmcode, hscode from zz_hsye where kmcode like ?")
                          + Database::likeEscapeClause(),
                      {like, like});
    QList<BalanceRow> rows;
    while (q.next())
        rows << BalanceRow{q.str(0), q.str(1)};
    std::sort(rows.begin(), rows.end(), [](const BalanceRow& a, const BalanceRow& b) {
        return a.kmcode != b.kmcode ? a.kmcode < b.kmcode : a.hscode < b.hscode;
    });
    return rows;
}

struct Balance {
    double debit = 0, credit = 0, debitQty = 0, creditQty = 0;
};

struct SourceBalances {
    QHash<QString, Balance> sums; // "kmcode\nhscode" (hscode empty for the account's own balance)
    QSet<QString> withQuantities; // sources kept with quantities
};

// The posted balances (opening included) through the month of every source the
// lines read, a few statements for the lot instead of two per line.
SourceBalances readSourceBalances(Database& zt, const QList<TransferLine>& lines, int year, int month)
{
    QStringList accounts, items; // distinct source codes, by what the lines read
    for (const TransferLine& l : lines) {
        QStringList& list = l.hscode.isEmpty() ? accounts : items;
        if (!list.contains(l.skmcode))
            list << l.skmcode;
    }
    SourceBalances out;
    constexpr int chunk = 200;
    auto read = [&](const QStringList& codes, bool byItem) {
        for (int i = 0; i < codes.size(); i += chunk) {
            const QStringList part = codes.mid(i, chunk);
            QVariantList params{year, month};
            for (const QString& c : part)
                params << c;
            const QString marks = QStringList(part.size(), QStringLiteral("?")).join(',');
            Query q = zt.exec(byItem ? QStringLiteral("select kmcode,hscode,sum(jje),sum(dje),sum(jsl),sum(dsl) from zz_hsye "
                                                      "where xyear=? and xmonth<=? and kmcode in (%1) group by kmcode,hscode")
                                           .arg(marks)
                                     : QStringLiteral("select kmcode,'',sum(jje),sum(dje),sum(jsl),sum(dsl) from zz_kmye "
                                                      "where xyear=? and xmonth<=? and kmcode in (%1) group by kmcode")
                                           .arg(marks),
                              params);
            while (q.next())
                out.sums.insert(q.str(0) + '\n' + q.str(1), Balance{q.d(2), q.d(3), q.d(4), q.d(5)});
        }
    };
    read(accounts, false);
    read(items, true);
    Query q = zt.exec(QStringLiteral("select kmcode from zz_kmzd where isqty<>0"));
    while (q.next())
        out.withQuantities.insert(q.str(0));
    return out;
}

TransferLine lineFrom(const TransferDefLine& d)
{
    TransferLine l;
    l.brief = d.brief;
    l.kmcode = d.kmcode;
    l.hscode = d.hscode;
    l.dfx = d.dfx;
    l.skmcode = d.skmcode;
    l.sfx = d.sfx;
    l.stype = d.stype;
    l.svalue = d.svalue;
    return l;
}

QString money(double v) { return QString::number(RoundDecimals(v, 2), 'f', 2); }

TransferOutcome refused(TransferOutcome::Kind kind, const QString& message)
{
    TransferOutcome out;
    out.kind = kind;
    out.message = message;
    return out;
}

} // namespace

// ---- definitions ---------------------------------------------------------------------

QList<TransferDefinition> TransferDefinitions(Database& zt)
{
    QList<TransferDefinition> list;
    Query q = zt.exec(QStringLiteral("select m.pid, m.brief, m.pztp, t.tpname, m.jzsy from zz_jzmaster m "
                                     "left join zz_pztype t on t.tpcode=m.pztp order by m.pid"));
    while (q.next())
        list << TransferDefinition{int(q.i(0)), q.str(1), q.str(2), q.str(3), q.i(4) != 0};
    return list;
}

QList<TransferDefLine> TransferDefinitionLines(Database& zt, int pid)
{
    QList<TransferDefLine> lines;
    Query q = zt.exec(QStringLiteral("select pid,xh,brief,kmcode,hscode,dfx,skmcode,sfx,stype,svalue from zz_jzdetail "
                                     "where pid=? order by xh"),
                      {pid});
    while (q.next()) {
        TransferDefLine l;
        l.pid = int(q.i(0));
        l.xh = int(q.i(1));
        l.brief = q.str(2);
        l.kmcode = q.str(3);
        l.hscode = q.str(4);
        l.dfx = q.str(5);
        l.skmcode = q.str(6);
        l.sfx = q.str(7);
        l.stype = q.str(8);
        l.svalue = q.d(9);
        lines << l;
    }
    return lines;
}

int AppendTransferDefinition(Database& zt)
{
    Transaction t(zt);
    zt.lockForWrite(QStringLiteral("zz_jzmaster"));
    const int pid = int(zt.scalar(QStringLiteral("select coalesce(max(pid),0) from zz_jzmaster")).toLongLong()) + 1;
    const QString type = zt.scalar(QStringLiteral("select tpcode from zz_pztype order by tpcode limit 1")).toString();
    zt.exec(QStringLiteral("insert into zz_jzmaster(pid,brief,pztp) values(?,'',?)"), {pid, type});
    t.commit();
    return pid;
}

QString CycleTransferType(Database& zt, int pid)
{
    QStringList types;
    Query q = zt.exec(QStringLiteral("select tpcode from zz_pztype order by tpcode"));
    while (q.next())
        types << q.str(0);
    if (types.isEmpty())
        return {};
    const QString current = zt.scalar(QStringLiteral("select pztp from zz_jzmaster where pid=?"), {pid}).toString();
    const qsizetype at = types.indexOf(current);
    const QString next = at < 0 || at + 1 >= types.size() ? types.first() : types.at(at + 1);
    zt.exec(QStringLiteral("update zz_jzmaster set pztp=? where pid=?"), {next, pid});
    return next;
}

bool ToggleTransferProfitAndLoss(Database& zt, int pid)
{
    zt.exec(QStringLiteral("update zz_jzmaster set jzsy=case when jzsy=0 then 1 else 0 end where pid=?"), {pid});
    return zt.scalar(QStringLiteral("select jzsy from zz_jzmaster where pid=?"), {pid}).toInt() != 0;
}

void DeleteTransferDefinition(Database& zt, int pid)
{
    Transaction t(zt);
    zt.exec(QStringLiteral("delete from zz_jzdetail where pid=?"), {pid});
    zt.exec(QStringLiteral("delete from zz_jzmaster where pid=?"), {pid});
    t.commit();
}

bool FinishTransferDefinition(Database& zt, int pid)
{
    const QList<TransferDefLine> lines = TransferDefinitionLines(zt, pid);
    if (lines.size() < 2) {
        DeleteTransferDefinition(zt, pid);
        return false;
    }
    zt.exec(QStringLiteral("update zz_jzmaster set brief=? where pid=?"), {lines.first().brief, pid});
    return true;
}

QString ToggleTransferSide(const QString& side) { return side == QLatin1String("J") ? QStringLiteral("D") : QStringLiteral("J"); }

QString NextTransferLineType(const QString& stype)
{
    static const QStringList order{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    const qsizetype at = order.indexOf(stype);
    return at < 0 ? order.first() : order.at((at + 1) % order.size());
}

QString TransferLineTypeName(const QString& stype)
{
    static const QStringList names{QStringLiteral("全额"), QStringLiteral("常数"), QStringLiteral("比率"), QStringLiteral("汇兑")};
    bool ok = false;
    const int n = stype.toInt(&ok);
    return ok && n >= 0 && n < names.size() ? names.at(n) : QString();
}

QString CheckTransferLine(Database& zt, const AccountCodeLayout& layout, TransferDefLine& line)
{
    line.kmcode = line.kmcode.trimmed();
    line.skmcode = line.skmcode.trimmed();
    if (line.kmcode.isEmpty() || line.skmcode.isEmpty())
        return QStringLiteral("必须填写科目和来源科目");
    if (AccountHsTypes(zt, line.kmcode).isEmpty())
        line.hscode.clear();
    if (!line.kmcode.contains('*')) {
        if (HasSubAccounts(zt, line.kmcode))
            return QStringLiteral("凭证分录科目必须是末级，非末级请在末尾加*");
        if (line.skmcode.contains('*'))
            return QStringLiteral("凭证分录没有*，来源科目也不能有*");
    }
    if (!isAccountPrefix(zt, layout, withoutTrailingStar(line.kmcode)))
        return QStringLiteral("科目不存在");
    if (!isAccountPrefix(zt, layout, withoutTrailingStar(line.skmcode)))
        return QStringLiteral("来源科目不存在");
    if ((line.stype == QLatin1String("1") || line.stype == QLatin1String("2")) && IsZeroQuantity(line.svalue))
        return QStringLiteral("请填写常数或比率的数值");
    return {};
}

QString SaveTransferLine(Database& zt, const AccountCodeLayout& layout, TransferDefLine& line, int oldXh)
{
    const QString refusal = CheckTransferLine(zt, layout, line);
    if (!refusal.isEmpty())
        return refusal;
    Transaction t(zt);
    zt.lockForWrite(QStringLiteral("zz_jzdetail"));
    if (oldXh > 0)
        zt.exec(QStringLiteral("delete from zz_jzdetail where pid=? and xh=?"), {line.pid, oldXh});
    line.xh = int(zt.scalar(QStringLiteral("select coalesce(max(xh),0) from zz_jzdetail where pid=?"), {line.pid}).toLongLong()) + 1;
    zt.exec(QStringLiteral("insert into zz_jzdetail(pid,xh,brief,kmcode,hscode,dfx,skmcode,shscode,sfx,stype,svalue) "
                           "values(?,?,?,?,?,?,?,'',?,?,?)"),
            {line.pid, line.xh, line.brief, line.kmcode, line.hscode, line.dfx, line.skmcode, line.sfx, line.stype,
             line.svalue});
    t.commit();
    return {};
}

void DeleteTransferLine(Database& zt, int pid, int xh)
{
    zt.exec(QStringLiteral("delete from zz_jzdetail where pid=? and xh=?"), {pid, xh});
}

// ---- execution -----------------------------------------------------------------------

QList<TransferLine> BuildTransferLines(Database& zt, int pid)
{
    QList<TransferLine> out;
    for (const TransferDefLine& d : TransferDefinitionLines(zt, pid)) {
        if (!d.kmcode.contains('*')) {
            out << lineFrom(d);
            continue;
        }
        const QString p = withoutTrailingStar(d.kmcode), s = withoutTrailingStar(d.skmcode);
        const QList<BalanceRow> targets = balanceRowsBelow(zt, p);
        const QList<BalanceRow> sources = p == s ? targets : balanceRowsBelow(zt, s);
        // Target and source are paired by position: lists of different length
        // would pair the wrong accounts or drop some, so the transfer stops.
        if (targets.size() != sources.size())
            throw VelmarError(QStringLiteral("第%1笔分录：科目%2有%3个明细余额，来源科目%4有%5个，不能逐一对应，转帐失败")
                                  .arg(d.xh)
                                  .arg(d.kmcode)
                                  .arg(targets.size())
                                  .arg(d.skmcode)
                                  .arg(sources.size()));
        for (int i = 0; i < targets.size(); ++i) {
            const BalanceRow& row = targets.at(i);
            // A row counts when it is an item combination, or a leaf account
            // (the next row is not below it).
            const bool leaf = i + 1 >= targets.size() || !targets.at(i + 1).kmcode.startsWith(row.kmcode);
            if (row.hscode.isEmpty() && !leaf)
                continue;
            TransferLine l = lineFrom(d);
            l.kmcode = row.kmcode;
            l.hscode = row.hscode;
            l.skmcode = sources.at(i).kmcode;
            out << l;
        }
    }
    return out;
}

TransferTotals ComputeTransferAmounts(Database& zt, QList<TransferLine>& lines, int year, int month)
{
    const SourceBalances balances = readSourceBalances(zt, lines, year, month);
    TransferTotals totals;
    for (TransferLine& l : lines) {
        l.jje = l.dje = l.sl = l.dj = 0;
        const Balance b = balances.sums.value(l.skmcode + '\n' + l.hscode);
        double a = b.debit - b.credit, qty = b.debitQty - b.creditQty;
        if (l.sfx != QLatin1String("J")) {
            a = -a;
            qty = -qty;
        }
        double price = 0;
        if (balances.withQuantities.contains(l.skmcode))
            price = qty > 0 ? a / qty : 0;
        else
            qty = 0;

        double amount = 0;
        const bool hasPrice = !IsZeroQuantity(price), hasQty = !IsZeroQuantity(qty);
        if (l.stype == QLatin1String("0")) {
            l.dj = hasPrice ? price : 0;
            l.sl = hasQty ? qty : 0;
            amount = a;
        } else if (l.stype == QLatin1String("1")) {
            l.dj = hasPrice ? price : 0;
            l.sl = hasPrice && hasQty ? l.svalue / price : 0;
            amount = l.svalue;
        } else if (l.stype == QLatin1String("2")) {
            l.dj = hasPrice ? price : 0;
            l.sl = hasQty ? l.svalue * qty : 0;
            amount = l.svalue * a;
        } else if (l.stype == QLatin1String("3")) {
            // The exchange difference of the source at the month's period-end
            // rate, as the exchange adjustment books it.
            const double d = RevaluationDifference(zt, l.skmcode, l.hscode, year, month);
            amount = l.sfx == QLatin1String("J") ? d : -d;
        }
        // Vouchers carry cents: a ratio's fractions of a cent would make lines
        // that do not add up to the totals the books show.
        amount = RoundDecimals(amount, 2);
        if (l.dfx == QLatin1String("J"))
            l.jje = amount;
        else
            l.dje = amount;
        totals.debit += l.jje;
        totals.credit += l.dje;
    }
    totals.debit = RoundDecimals(totals.debit, 2);
    totals.credit = RoundDecimals(totals.credit, 2);
    return totals;
}

TransferOutcome SaveTransferVoucher(Database& zt, Database* sys, const SessionContext& session, const QString& pztp,
                                    const QDate& date, const QList<TransferLine>& lines, const QDate& today,
                                    int definitionPid)
{
    VoucherDraft draft;
    draft.mode = 1;
    draft.transferPid = definitionPid;
    draft.date = date;
    draft.pztp = pztp;
    draft.fj = QStringLiteral("0");
    draft.djpsn = session.OperatorName;
    draft.generated = true;
    QString brief;
    for (int i = 0; i < lines.size(); ++i) {
        const TransferLine& t = lines.at(i);
        // Only the first line of a definition must have a summary; the lines
        // after it without one repeat the one above, as a book-keeper writes them.
        if (!t.brief.trimmed().isEmpty())
            brief = t.brief;
        VoucherLine l;
        l.xh = i + 1;
        l.brief = brief;
        l.kmcode = t.kmcode;
        // Entry's line check reads the code between the brackets; the name is for display only.
        l.km = ListItem(t.kmcode, QString());
        l.hscode = t.hscode;
        l.jje = t.jje;
        l.dje = t.dje;
        l.sl = t.sl;
        l.price = t.dj;
        draft.lines << l;
    }
    const SaveOutcome saved = SaveVoucher(zt, sys, session, draft, today);
    if (!saved.saved) {
        if (saved.dbFailure)
            return refused(TransferOutcome::Kind::Refusal, saved.message);
        QString message = saved.message;
        if (saved.line >= 0 && saved.line < lines.size())
            message = QStringLiteral("第%1笔分录[%2]：").arg(saved.line + 1).arg(lines.at(saved.line).kmcode) + message;
        return refused(TransferOutcome::Kind::Error, message);
    }
    TransferOutcome out;
    out.message = QStringLiteral("转帐成功！");
    out.pid = saved.pid;
    out.pzno = saved.pzno;
    if (saved.logPending)
        out.pendingLog = saved.logText;
    return out;
}

TransferOutcome ExecuteTransfer(Database& zt, Database* sys, const SessionContext& session, int pid, const QDate& date,
                                const QDate& today)
{
    using Kind = TransferOutcome::Kind;
    if (date.year() != session.AccountYear)
        return refused(Kind::Error, QStringLiteral("年份错误"));
    const int month = date.month();
    if (IsPeriodEnded(zt, month))
        return refused(Kind::Error, QStringLiteral("第%1期已结账").arg(month));
    const QString pztp = zt.scalar(QStringLiteral("select pztp from zz_jzmaster where pid=?"), {pid}).toString();
    // A voucher stored under a type the set does not have would be lost to every list by type.
    if (!zt.exec(QStringLiteral("select tpcode from zz_pztype where tpcode=?"), {pztp}).next())
        return refused(Kind::Error, QStringLiteral("凭证类型不存在，请先选择转帐凭证的类型"));

    QList<TransferLine> lines;
    try {
        lines = BuildTransferLines(zt, pid);
    } catch (const DbError&) {
        throw;
    } catch (const VelmarError& e) {
        return refused(Kind::Error, e.message());
    }
    // The balance of the voucher's own period: balances posted in a later month
    // do not belong in this month's transfer.
    TransferTotals totals;
    try {
        totals = ComputeTransferAmounts(zt, lines, session.AccountYear, month);
    } catch (const DbError&) {
        throw;
    } catch (const VelmarError& e) {
        return refused(Kind::Error, e.message());
    }
    if (IsZeroAmount(totals.debit) && IsZeroAmount(totals.credit))
        return refused(Kind::Error, QStringLiteral("科目余额为零，转帐失败"));
    if (std::fabs(totals.debit - totals.credit) > MoneyEpsilon)
        return refused(Kind::Error, QStringLiteral("借贷不平衡：借方合计%1，贷方合计%2，相差%3，转帐失败")
                                        .arg(money(totals.debit), money(totals.credit),
                                             money(totals.debit - totals.credit)));
    return SaveTransferVoucher(zt, sys, session, pztp, date, lines, today, pid);
}
