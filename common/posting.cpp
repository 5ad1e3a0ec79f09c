#include "common/posting.h"

#include <QHash>
#include <QSet>

#include "common/database.h"
#include "common/errors.h"
#include "common/routines.h"

namespace Posting {

namespace {

struct Sums {
    double jje = 0, dje = 0, jsl = 0, dsl = 0, jwje = 0, dwje = 0;
    Sums& operator+=(const Sums& o)
    {
        jje += o.jje;
        dje += o.dje;
        jsl += o.jsl;
        dsl += o.dsl;
        jwje += o.jwje;
        dwje += o.dwje;
        return *this;
    }
};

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
        const Sums& v = it.value();
        row << v.jje << v.dje << v.jsl << v.dsl << v.jwje << v.dwje;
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
    QString text = QStringLiteral("本期发现未审核凭证：\r\r");
    for (const QString& v : vouchers)
        text += v + '\r';
    return text + QStringLiteral("\r过账终止");
}

int PostPeriod(Database& db, int year, int month, const QString& operatorName)
{
    Transaction t(db);
    // One posting of an account set at a time, from whichever program.
    db.lockForWrite(QStringLiteral("posting"));
    if (IsPeriodEnded(db, month))
        throw VelmarError(QStringLiteral("本期已结账"));
    // Each statement here runs for a fraction of a second: compiling it to
    // machine code first, as PostgreSQL does for what it thinks costly, would
    // take longer than it saves.
    if (db.isPostgres())
        db.exec(QStringLiteral("set local jit = off"));

    // The fixed set: the reviewed, unposted vouchers as they stand now, kept in
    // a table of this connection alone. Their rows are locked, so a voucher in
    // the set cannot be changed or un-reviewed under us, and one committed
    // later is not in it. The table is emptied, never dropped: SQLite refuses
    // to drop a table while any statement of the connection is still open.
    db.exec(QStringLiteral("create temporary table if not exists posting_set (pid bigint not null primary key)"));
    db.exec(QStringLiteral("delete from posting_set"));
    const QString unposted = QStringLiteral("xyear=? and xmonth=? and coalesce(regflag,0)<>1 and coalesce(checkflag,0)=1");
    // On PostgreSQL flagging the vouchers is what fixes the set: the update
    // locks each row it flags and hands on exactly those, one pass over the
    // vouchers instead of a locking read and a second write. SQLite's writer
    // transaction holds the whole file, so there the set is read and the
    // vouchers flagged at the end.
    const qint64 count =
        db.isPostgres()
            ? db.exec(QStringLiteral("with flagged as (update zz_pzmaster set regflag=1,regpsn=? where ") + unposted
                          + QStringLiteral(" returning pid) insert into posting_set(pid) select pid from flagged"),
                      {operatorName, year, month})
                  .numRowsAffected()
            : db.exec(QStringLiteral("insert into posting_set(pid) select pid from zz_pzmaster where ") + unposted, {year, month})
                  .numRowsAffected();
    if (count <= 0) {
        t.commit();
        return 0;
    }

    // The chart, to check each line's account and to find its parents.
    QSet<QString> chart, parents;
    QHash<QString, QString> itemTypes; // the accounts that keep items
    {
        Query k = db.exec(QStringLiteral("select kmcode,hscode from zz_kmzd"));
        while (k.next()) {
            chart.insert(k.str(0));
            if (!k.str(1).isEmpty())
                itemTypes.insert(k.str(0), k.str(1));
        }
    }
    for (const QString& code : std::as_const(chart))
        for (int n = 1; n < code.size(); ++n)
            if (chart.contains(code.left(n)))
                parents.insert(code.left(n));

    // Sums per account and item combination in one pass over the lines;
    // quantity and foreign amount go to each side whose amount is not zero (a
    // red amount is negative and still carries its quantity), and a line with
    // neither brings none.
    QList<QPair<QPair<QString, QString>, Sums>> groups;
    QStringList bad, badItems;
    {
        const QVariantList eps(4, MoneyEpsilon);
        Query q = db.exec(QStringLiteral(
                              "select d.kmcode, d.hscode, sum(d.jje), sum(d.dje), "
                              "sum(case when d.sl=0 then 0 when abs(d.jje)>? then d.sl else 0 end), "
                              "sum(case when d.sl=0 then 0 when abs(d.dje)>? then d.sl else 0 end), "
                              "sum(case when d.wje=0 then 0 when abs(d.jje)>? then d.wje else 0 end), "
                              "sum(case when d.wje=0 then 0 when abs(d.dje)>? then d.wje else 0 end) "
                              "from posting_set p cross join ")
                              // Each voucher's lines through the line key, voucher by voucher:
                              // the month's lines are a small part of the year's, and PostgreSQL,
                              // with no figures for the set, would read every line of the year
                              // to hash them ("offset 0" keeps it from folding the subquery
                              // back into such a join).
                              + (db.isPostgres() ? QStringLiteral("lateral (select kmcode,hscode,jje,dje,sl,wje from zz_pzdetail "
                                                                  "where pid=p.pid offset 0) d ")
                                                 : QStringLiteral("zz_pzdetail d where d.pid=p.pid "))
                              + QStringLiteral("group by d.kmcode, d.hscode"),
                          eps);
        while (q.next()) {
            Sums v;
            v.jje = q.d(2);
            v.dje = q.d(3);
            v.jsl = q.d(4);
            v.dsl = q.d(5);
            v.jwje = q.d(6);
            v.dwje = q.d(7);
            const QString code = q.str(0);
            if ((!chart.contains(code) || parents.contains(code)) && !bad.contains(code))
                bad << code;
            else if (!ItemPairsFitTypes(itemTypes.value(code), q.str(1)) && !badItems.contains(code))
                badItems << code;
            groups << qMakePair(qMakePair(code, q.str(1)), v);
        }
    }
    if (bad.isEmpty() && !badItems.isEmpty()) {
        // A line whose items do not name exactly its account's item types would
        // leave the item balances disagreeing with the account's.
        QStringList marks;
        QVariantList params;
        for (const QString& code : std::as_const(badItems)) {
            marks << QStringLiteral("?");
            params << code;
        }
        Query q = db.exec(QStringLiteral("select m.pztp, m.pzno, d.kmcode, d.hscode from zz_pzdetail d join zz_pzmaster m on m.pid=d.pid "
                                         "where d.pid in (select pid from posting_set) and d.kmcode in (")
                              + marks.join(',') + QStringLiteral(") order by m.pid, d.xh"),
                          params);
        QString type, number, code;
        while (q.next())
            if (!ItemPairsFitTypes(itemTypes.value(q.str(2)), q.str(3))) {
                type = q.str(0);
                number = q.str(1);
                code = q.str(2);
                break;
            }
        throw VelmarError(QStringLiteral("凭证[%1-%2]的科目[%3]请选择核算项目，过账终止").arg(typeName(db, type), number, code));
    }
    if (!bad.isEmpty()) {
        // Name the first voucher, and its first line, that cannot be posted.
        QStringList marks;
        QVariantList params;
        for (const QString& code : std::as_const(bad)) {
            marks << QStringLiteral("?");
            params << code;
        }
        Query q = db.exec(QStringLiteral("select m.pztp, m.pzno, d.kmcode from zz_pzdetail d join zz_pzmaster m on m.pid=d.pid "
                                         "where d.pid in (select pid from posting_set) and d.kmcode in (")
                              + marks.join(',') + QStringLiteral(") order by m.pid, d.xh limit 1"),
                          params);
        q.next();
        const QString type = q.str(0), number = q.str(1), code = q.str(2);
        throw VelmarError(QStringLiteral("凭证[%1-%2]的科目[%3]%4，过账终止")
                              .arg(typeName(db, type), number, code,
                                   chart.contains(code) ? QStringLiteral("不是明细科目") : QStringLiteral("不存在")));
    }

    QHash<QString, Sums> accounts;
    QHash<QString, Sums> items; // key: kmcode + '\n' + hscode
    for (const auto& [key, v] : std::as_const(groups)) {
        const QString& code = key.first;
        for (int len = 1; len <= code.size(); ++len)
            if (chart.contains(code.left(len)))
                accounts[code.left(len)] += v;
        if (!key.second.isEmpty())
            items[code + '\n' + key.second] += v;
    }
    addToPeriodRows(db, QStringLiteral("zz_kmye"), year, month, accounts);
    addToPeriodRows(db, QStringLiteral("zz_hsye"), year, month, items);

    // SQLite: the writer transaction taken before the set was read still
    // holds the file, so the same condition still names exactly the set.
    if (!db.isPostgres())
        db.exec(QStringLiteral("update zz_pzmaster set regflag=1,regpsn=? where ") + unposted, {operatorName, year, month});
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
