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
    void add(double j, double d, double sl, double wje)
    {
        jje += j;
        dje += d;
        // Quantity and foreign amount follow the side that carries the amount.
        if (j > MoneyEpsilon) {
            jsl += sl;
            jwje += wje;
        } else if (d > MoneyEpsilon) {
            dsl += sl;
            dwje += wje;
        }
    }
    QVariantList values() const { return {jje, dje, jsl, dsl, jwje, dwje}; }
};

QString typeName(Database& db, const QString& type)
{
    return db.scalar(QStringLiteral("select tpname from zz_pztype where tpcode=?"), {type}).toString();
}

// Adds to an existing balance row or creates it.
void addToRow(Database& db, const QString& table, const QVariantList& key, const QString& keyWhere,
              const QString& keyColumns, const Sums& s)
{
    QVariantList params = s.values();
    params += key;
    Query u = db.exec(QStringLiteral("update ") + table
                          + QStringLiteral(" set jje=coalesce(jje,0)+?,dje=coalesce(dje,0)+?,jsl=coalesce(jsl,0)+?,"
                                           "dsl=coalesce(dsl,0)+?,jwje=coalesce(jwje,0)+?,dwje=coalesce(dwje,0)+? where ")
                          + keyWhere,
                      params);
    if (u.numRowsAffected() > 0)
        return;
    QVariantList ins = key;
    ins += s.values();
    QStringList marks;
    for (int i = 0; i < ins.size(); ++i)
        marks << QStringLiteral("?");
    db.exec(QStringLiteral("insert into ") + table + '(' + keyColumns + QStringLiteral(",jje,dje,jsl,dsl,jwje,dwje) values(")
                + marks.join(',') + ')',
            ins);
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
    const int width = int(TextToInt(ReadParam(db, 23)));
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

    // The fixed set: reviewed, unposted vouchers as they stand now. Their rows are
    // locked, so a voucher cannot change or be reviewed under us.
    QList<qint64> pids;
    QSet<qint64> posting;
    QHash<qint64, QString> names;
    Query m = db.exec(QStringLiteral("select m.pid, m.checkflag, m.pzno, m.pztp from zz_pzmaster m where m.xyear=? and m.xmonth=? "
                                     "and coalesce(m.regflag,0)<>1 order by m.pid") + db.forUpdateClause(),
                      {year, month});
    while (m.next()) {
        if (!m.b(QStringLiteral("checkflag")))
            continue;
        const qint64 pid = m.i(QStringLiteral("pid"));
        pids << pid;
        posting.insert(pid);
        names.insert(pid, m.str(QStringLiteral("pztp")) + '\t' + m.str(QStringLiteral("pzno")));
    }
    if (pids.isEmpty()) {
        t.commit();
        return 0;
    }

    // The chart, to check each line's account and to find its parents.
    QSet<QString> chart, parents;
    Query k = db.exec(QStringLiteral("select kmcode from zz_kmzd"));
    while (k.next())
        chart.insert(k.str(0));
    for (const QString& code : chart)
        for (int n = 1; n < code.size(); ++n)
            if (chart.contains(code.left(n)))
                parents.insert(code.left(n));

    QHash<QString, Sums> accounts;
    QHash<QPair<QString, QString>, Sums> items;
    Query d = db.exec(QStringLiteral("select d.pid, d.kmcode, d.hscode, d.jje, d.dje, d.sl, d.wje from zz_pzdetail d "
                                     "join zz_pzmaster m on m.pid=d.pid where m.xyear=? and m.xmonth=? "
                                     "and coalesce(m.regflag,0)<>1 order by d.pid, d.xh"),
                      {year, month});
    while (d.next()) {
        const qint64 pid = d.i(0);
        if (!posting.contains(pid))
            continue;
        const QString code = d.str(1);
        if (!chart.contains(code) || parents.contains(code)) {
            const QStringList n = names.value(pid).split('\t');
            throw VelmarError(QStringLiteral("凭证[%1-%2]的科目[%3]%4，过账终止")
                                  .arg(typeName(db, n.value(0)), n.value(1), code,
                                       chart.contains(code) ? QStringLiteral("不是明细科目") : QStringLiteral("不存在")));
        }
        const double j = d.d(3), c = d.d(4), sl = d.d(5), wje = d.d(6);
        for (int len = 1; len <= code.size(); ++len) {
            const QString prefix = code.left(len);
            if (chart.contains(prefix))
                accounts[prefix].add(j, c, sl, wje);
        }
        const QString hs = d.str(2);
        if (!hs.isEmpty())
            items[qMakePair(code, hs)].add(j, c, sl, wje);
    }

    for (auto it = accounts.cbegin(); it != accounts.cend(); ++it)
        addToRow(db, QStringLiteral("zz_kmye"), {year, month, it.key()},
                 QStringLiteral("xyear=? and xmonth=? and kmcode=?"), QStringLiteral("xyear,xmonth,kmcode"), it.value());
    for (auto it = items.cbegin(); it != items.cend(); ++it)
        addToRow(db, QStringLiteral("zz_hsye"), {year, month, it.key().first, it.key().second},
                 QStringLiteral("xyear=? and xmonth=? and kmcode=? and hscode=?"), QStringLiteral("xyear,xmonth,kmcode,hscode"),
                 it.value());
    updateInChunks(db, QStringLiteral("update zz_pzmaster set regflag=1,regpsn=?"), {operatorName}, pids);
    t.commit();
    return int(pids.size());
}

void UnpostPeriod(Database& db, int year, int month)
{
    Transaction t(db);
    db.lockForWrite(QStringLiteral("posting"));
    if (IsPeriodEnded(db, month))
        throw VelmarError(QStringLiteral("本期已结账"));
    db.exec(QStringLiteral("delete from zz_kmye where xyear=? and xmonth=?"), {year, month});
    db.exec(QStringLiteral("delete from zz_hsye where xyear=? and xmonth=?"), {year, month});
    db.exec(QStringLiteral("update zz_pzmaster set regflag=0,regpsn='' where xyear=? and xmonth=?"), {year, month});
    t.commit();
}

} // namespace Posting
