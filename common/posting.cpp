#include "common/posting.h"

#include <QHash>
#include <QSet>

#include "common/database.h"
#include "common/errors.h"
#include "common/routines.h"

namespace Posting {

Sums& Sums::operator+=(const Sums& o)
{
    jje += o.jje;
    dje += o.dje;
    jsl += o.jsl;
    dsl += o.dsl;
    jwje += o.jwje;
    dwje += o.dwje;
    return *this;
}

namespace {

QString typeName(Database& db, const QString& type)
{
    return db.scalar(QStringLiteral("select tpname from zz_pztype where tpcode=?"), {type}).toString();
}

// Adds the sums to the period's balance rows (zz_kmye by account, zz_hsye by
// account and item combination, keyed "kmcode\nhscode"), creating the missing
// ones. A period holds at most a few thousand rows: they are read once, the
// rows that change are replaced, and the rest is left alone — a handful of
// statements instead of one per account.
void addToPeriodRows(Database& db, const QString& table, int year, int month, QHash<QString, Sums> sums)
{
    if (sums.isEmpty())
        return;
    const bool items = table == QLatin1String("zz_hsye");
    auto keyOf = [items](const Query& q) { return items ? q.str(0) + '\n' + q.str(1) : q.str(0); };
    QList<QStringList> replaced; // (kmcode[, hscode]) of the rows read
    {
        Query q = db.exec(QStringLiteral("select ") + (items ? QStringLiteral("kmcode,hscode,") : QStringLiteral("kmcode,'',"))
                              + QStringLiteral("jje,dje,jsl,dsl,jwje,dwje from ") + table + QStringLiteral(" where xyear=? and xmonth=?"),
                          {year, month});
        while (q.next()) {
            auto it = sums.find(keyOf(q));
            if (it == sums.end())
                continue;
            Sums stored;
            stored.jje = q.d(2);
            stored.dje = q.d(3);
            stored.jsl = q.d(4);
            stored.dsl = q.d(5);
            stored.jwje = q.d(6);
            stored.dwje = q.d(7);
            it.value() += stored;
            replaced << QStringList{q.str(0), q.str(1)};
        }
    }
    constexpr int chunk = 50;
    for (int i = 0; i < replaced.size(); i += chunk) {
        QVariantList params{year, month};
        QStringList marks;
        for (int k = i; k < qMin<qsizetype>(replaced.size(), i + chunk); ++k) {
            params << replaced[k][0];
            if (items) {
                params << replaced[k][1];
                marks << QStringLiteral("(kmcode=? and hscode=?)");
            } else
                marks << QStringLiteral("kmcode=?");
        }
        db.exec(QStringLiteral("delete from ") + table + QStringLiteral(" where xyear=? and xmonth=? and (")
                    + marks.join(QStringLiteral(" or ")) + ')',
                params);
    }
    QStringList columns{QStringLiteral("xyear"), QStringLiteral("xmonth"), QStringLiteral("kmcode")};
    if (items)
        columns << QStringLiteral("hscode");
    columns << QStringLiteral("jje") << QStringLiteral("dje") << QStringLiteral("jsl") << QStringLiteral("dsl")
            << QStringLiteral("jwje") << QStringLiteral("dwje");
    QList<QVariantList> rows;
    rows.reserve(sums.size());
    for (auto it = sums.cbegin(); it != sums.cend(); ++it) {
        QVariantList row{year, month};
        if (items) {
            const int cut = int(it.key().indexOf('\n'));
            row << it.key().left(cut) << it.key().mid(cut + 1);
        } else
            row << it.key();
        // Sums of cents drift by a binary fraction; the balance rows hold cents.
        const Sums& v = it.value();
        row << RoundDecimals(v.jje, 2) << RoundDecimals(v.dje, 2) << v.jsl << v.dsl << RoundDecimals(v.jwje, 2)
            << RoundDecimals(v.dwje, 2);
        rows << row;
    }
    db.insertRows(table, columns, rows);
}

void updateInChunks(Database& db, const QString& head, const QVariantList& leading, const QList<qint64>& pids)
{
    constexpr int chunk = 400;
    for (int i = 0; i < pids.size(); i += chunk) {
        QVariantList params = leading;
        QStringList marks;
        for (int k = i; k < qMin<qsizetype>(pids.size(), i + chunk); ++k) {
            params << pids[k];
            marks << QStringLiteral("?");
        }
        db.exec(head + QStringLiteral(" where pid in (") + marks.join(',') + ')', params);
    }
}

} // namespace

bool HasVouchersToPost(Database& db, int year, int month)
{
    return db.exec(QStringLiteral("select pid from zz_pzmaster where coalesce(regflag,0)<>1 and xyear=? and xmonth=? limit 1"),
                   {year, month})
        .next();
}

QList<QPair<QString, QString>> NumberingGaps(Database& db, int year, int month)
{
    QList<QPair<QString, QString>> gaps;
    Query q = db.exec(QStringLiteral("select m.pztp, max(p.tpname) tpname, count(*) n, count(distinct cast(m.pzno as bigint)) d, "
                                     "max(cast(m.pzno as bigint)) top, min(cast(m.pzno as bigint)) low "
                                     "from zz_pzmaster m left join zz_pztype p on m.pztp=p.tpcode "
                                     "where m.xyear=? and m.xmonth=? group by m.pztp order by m.pztp"),
                      {year, month});
    while (q.next()) {
        const qint64 n = q.i(QStringLiteral("n"));
        if (n != q.i(QStringLiteral("top")) || n != q.i(QStringLiteral("d")) || q.i(QStringLiteral("low")) != 1)
            gaps << qMakePair(q.str(QStringLiteral("pztp")), q.str(QStringLiteral("tpname")));
    }
    return gaps;
}

void RenumberVouchers(Database& db, int year, int month, const QString& type)
{
    Transaction t(db);
    db.lockForWrite(QStringLiteral("voucher-number"));
    const int width = int(TextToInt(ReadParam(db, Param::VoucherNumberWidth)));
    QList<qint64> pids;
    Query q = db.exec(QStringLiteral("select pid from zz_pzmaster where xyear=? and xmonth=? and pztp=? "
                                     "order by cast(pzno as bigint), pid") + db.forUpdateClause(),
                      {year, month, type});
    while (q.next())
        pids << q.i(0);
    // Numbers are unique per type and period: park every voucher on a number no
    // real one has before handing out the final ones.
    updateInChunks(db, QStringLiteral("update zz_pzmaster set pzno='~'||cast(pid as varchar(20))"), {}, pids);
    for (int i = 0; i < pids.size(); ++i) {
        const QString number = width <= 0 ? QString::number(i + 1) : ZeroPad(i + 1, width);
        db.exec(QStringLiteral("update zz_pzmaster set pzno=? where pid=?"), {number, pids[i]});
    }
    Query u = db.exec(QStringLiteral("update zz_pzno set pzno=? where pztp=? and xmonth=?"), {pids.size(), type, month});
    if (u.numRowsAffected() == 0)
        db.exec(QStringLiteral("insert into zz_pzno(pztp,xmonth,pzno) values(?,?,?)"), {type, month, pids.size()});
    t.commit();
}

QStringList UnreviewedVouchers(Database& db, int year, int month)
{
    QStringList list;
    Query q = db.exec(QStringLiteral("select p.tpname, m.pzno from zz_pzmaster m left join zz_pztype p on m.pztp=p.tpcode "
                                     "where coalesce(m.checkflag,0)<>1 and m.xyear=? and m.xmonth=? "
                                     "order by m.pztp, cast(m.pzno as bigint)"),
                      {year, month});
    while (q.next())
        list << q.str(0) + '-' + q.str(1);
    return list;
}

QString UnreviewedVouchersText(const QStringList& vouchers)
{
    QString text = QStringLiteral("本期发现未审核凭证：\n\n");
    for (const QString& v : vouchers)
        text += v + '\n';
    return text + QStringLiteral("\n过账终止");
}

Fold FoldPeriod(const AccountCodeLayout& layout, const QHash<QString, QString>& chart, const QList<LineGroup>& groups)
{
    QSet<QString> codes;
    for (auto it = chart.cbegin(); it != chart.cend(); ++it)
        codes.insert(it.key());
    const AccountTree tree(layout, codes);
    Fold fold;
    for (const LineGroup& g : groups) {
        const QString& code = g.account;
        if (!chart.contains(code) || tree.HasChildren(code)) {
            if (!fold.notPostable.contains(code))
                fold.notPostable << code;
        } else if (!ItemPairsFitTypes(chart.value(code), g.items) && !fold.itemsUnfit.contains(code)) {
            fold.itemsUnfit << code;
        }
        if (chart.contains(code))
            fold.accounts[code] += g.sums;
        for (const QString& parent : tree.Ancestors(code))
            fold.accounts[parent] += g.sums;
        if (!g.items.isEmpty())
            fold.items[code + '\n' + g.items] += g.sums;
    }
    return fold;
}

namespace {

// The chart: every account and the item types it keeps.
QHash<QString, QString> readChart(Database& db)
{
    QHash<QString, QString> chart;
    Query k = db.exec(QStringLiteral("select kmcode,hscode from zz_kmzd"));
    while (k.next())
        chart.insert(k.str(0), k.str(1));
    return chart;
}

// Sums per account and item combination of the set's lines, in one pass.
// Quantity and foreign amount go to the side LineSideOf gives, decided at the
// cent as there: debit when the debit amount is not zero (a red amount is
// negative and still carries its quantity), else credit when the credit amount
// is not zero, else nowhere. A line stored with both sides before they were
// refused counts on the debit side only, never twice.
QList<LineGroup> readLineGroups(Database& db)
{
    QList<LineGroup> groups;
    const double cent = ZeroAmountBound;
    Query q = db.exec(QStringLiteral("select d.kmcode, d.hscode, sum(d.jje), sum(d.dje), "
                                     "sum(case when d.sl=0 then 0 when abs(d.jje)>=? then d.sl else 0 end), "
                                     "sum(case when d.sl=0 then 0 when abs(d.jje)>=? then 0 when abs(d.dje)>=? then d.sl else 0 end), "
                                     "sum(case when d.wje=0 then 0 when abs(d.jje)>=? then d.wje else 0 end), "
                                     "sum(case when d.wje=0 then 0 when abs(d.jje)>=? then 0 when abs(d.dje)>=? then d.wje else 0 end) ")
                          + db.dialect().postingLinesJoin() + QStringLiteral("group by d.kmcode, d.hscode"),
                      QVariantList(6, cent));
    while (q.next()) {
        LineGroup g;
        g.account = q.str(0);
        g.items = q.str(1);
        g.sums.jje = q.d(2);
        g.sums.dje = q.d(3);
        g.sums.jsl = q.d(4);
        g.sums.dsl = q.d(5);
        g.sums.jwje = q.d(6);
        g.sums.dwje = q.d(7);
        groups << g;
    }
    return groups;
}

// The refusal naming the first voucher, and its first line, on one of the
// accounts that cannot be posted.
VelmarError refusal(Database& db, const QHash<QString, QString>& chart, const Fold& fold)
{
    const bool items = fold.notPostable.isEmpty();
    const QStringList& codes = items ? fold.itemsUnfit : fold.notPostable;
    QStringList marks;
    QVariantList params;
    for (const QString& code : codes) {
        marks << QStringLiteral("?");
        params << code;
    }
    Query q = db.exec(QStringLiteral("select m.pztp, m.pzno, d.kmcode, d.hscode from zz_pzdetail d join zz_pzmaster m on m.pid=d.pid "
                                     "where d.pid in (select pid from posting_set) and d.kmcode in (")
                          + marks.join(',') + QStringLiteral(") order by m.pid, d.xh"),
                      params);
    QString type, number, code;
    while (q.next())
        if (!items || !ItemPairsFitTypes(chart.value(q.str(2)), q.str(3))) {
            type = q.str(0);
            number = q.str(1);
            code = q.str(2);
            break;
        }
    // A line whose items do not name exactly its account's item types would
    // leave the item balances disagreeing with the account's.
    if (items)
        return VelmarError(QStringLiteral("凭证[%1-%2]的科目[%3]请选择核算项目，过账终止").arg(typeName(db, type), number, code));
    return VelmarError(QStringLiteral("凭证[%1-%2]的科目[%3]%4，过账终止")
                           .arg(typeName(db, type), number, code,
                                chart.contains(code) ? QStringLiteral("不是明细科目") : QStringLiteral("不存在")));
}

} // namespace

int PostPeriod(Database& db, const AccountCodeLayout& layout, int year, int month, const QString& operatorName)
{
    Transaction t(db);
    // One posting of an account set at a time, from whichever program.
    db.lockForWrite(QStringLiteral("posting"));
    if (IsPeriodEnded(db, month))
        throw VelmarError(QStringLiteral("本期已结账"));
    const SqlDialect& dialect = db.dialect();
    dialect.preparePosting(db);

    // The fixed set: the reviewed, unposted vouchers as they stand now, kept in
    // a table of this connection alone. Their rows are locked, so a voucher in
    // the set cannot be changed or un-reviewed under us, and one committed
    // later is not in it. The table is emptied, never dropped: SQLite refuses
    // to drop a table while any statement of the connection is still open.
    db.exec(QStringLiteral("create temporary table if not exists posting_set (pid bigint not null primary key)"));
    db.exec(QStringLiteral("delete from posting_set"));
    const QString unposted = QStringLiteral("xyear=? and xmonth=? and coalesce(regflag,0)<>1 and coalesce(checkflag,0)=1");
    const QVariantList period{year, month};
    const qint64 count = dialect.takePostingSet(db, unposted, period, operatorName);
    if (count <= 0) {
        t.commit();
        return 0;
    }

    const QHash<QString, QString> chart = readChart(db);
    const Fold fold = FoldPeriod(layout, chart, readLineGroups(db));
    if (!fold.notPostable.isEmpty() || !fold.itemsUnfit.isEmpty())
        throw refusal(db, chart, fold);
    addToPeriodRows(db, QStringLiteral("zz_kmye"), year, month, fold.accounts);
    addToPeriodRows(db, QStringLiteral("zz_hsye"), year, month, fold.items);

    dialect.flagPostedSet(db, unposted, period, operatorName);
    db.exec(QStringLiteral("delete from posting_set"));
    t.commit();
    return int(count);
}

void UnpostPeriod(Database& db, int year, int month)
{
    Transaction t(db);
    db.lockForWrite(QStringLiteral("posting"));
    if (IsPeriodEnded(db, month))
        throw VelmarError(QStringLiteral("本期已结账"));
    db.exec(QStringLiteral("delete from zz_kmye where xyear=? and xmonth=?"), {year, month});
    db.exec(QStringLiteral("delete from zz_hsye where xyear=? and xmonth=?"), {year, month});
    // Vouchers already unposted are left as they are rather than written again.
    db.exec(QStringLiteral("update zz_pzmaster set regflag=0,regpsn='' where xyear=? and xmonth=? "
                           "and (coalesce(regflag,0)<>0 or regpsn<>'')"),
            {year, month});
    t.commit();
}

} // namespace Posting
