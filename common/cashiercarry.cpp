#include "common/cashiercarry.h"

#include <QHash>
#include <QSet>

#include "common/database.h"
#include "common/reportvalue.h"

void CarryCashierItems(Database& zt)
{
    const QString oldYearStart = zt.scalar(QStringLiteral("select min(substr(sdt,1,10)) from zz_kjq")).toString();
    // A match holds when a line of each side is still there; lines of one
    // that does not are outstanding again.
    QSet<qint64> withStatement, withLine;
    {
        Query q = zt.exec(QStringLiteral("select distinct m.matchno from cn_matchstmt m join cn_stmt s on s.id=m.id"));
        while (q.next())
            withStatement.insert(q.i(0));
        Query l = zt.exec(QStringLiteral("select distinct m.matchno from cn_matchline m where exists (select 1 from zz_pzdetail d "
                                         "where d.pid=m.pid and d.xh=m.xh) or exists (select 1 from cn_carried c where "
                                         "m.pid<0 and c.id=-m.pid)"));
        while (l.next())
            withLine.insert(l.i(0));
    }
    auto holds = [&](qint64 matchno) { return withStatement.contains(matchno) && withLine.contains(matchno); };

    // The statements' balances move on by the year's lines.
    {
        Query q = zt.exec(QStringLiteral("select kmcode,coalesce(sum(dje),0)-coalesce(sum(jje),0) from cn_stmt where stdate>=? "
                                         "group by kmcode"),
                          {oldYearStart});
        QList<QPair<QString, double>> moves;
        while (q.next())
            moves << QPair<QString, double>(q.str(0), q.d(1));
        for (const auto& [kmcode, move] : moves)
            if (zt.exec(QStringLiteral("update cn_bankacct set stmtopen=? where kmcode=?"),
                        {RoundMoney(zt.scalar(QStringLiteral("select stmtopen from cn_bankacct where kmcode=?"), {kmcode}).toDouble() + move),
                         kmcode})
                    .numRowsAffected()
                == 0)
                zt.exec(QStringLiteral("insert into cn_bankacct(kmcode,stmtopen,colmap) values(?,?,'')"), {kmcode, RoundMoney(move)});
    }

    QSet<qint64> matchedLines; // pid * 100000 + xh
    QList<qint64> matchedStatement;
    {
        Query q = zt.exec(QStringLiteral("select pid,xh,matchno from cn_matchline"));
        while (q.next())
            if (holds(q.i(2)))
                matchedLines.insert(q.i(0) * 100000 + q.i(1));
        Query s = zt.exec(QStringLiteral("select id,matchno from cn_matchstmt"));
        while (s.next())
            if (holds(s.i(1)))
                matchedStatement << s.i(0);
    }
    for (qint64 id : matchedStatement)
        zt.exec(QStringLiteral("delete from cn_stmt where id=?"), {id});
    // Carried items of earlier years now matched are done with.
    {
        QList<qint64> done;
        Query q = zt.exec(QStringLiteral("select id from cn_carried"));
        while (q.next())
            if (matchedLines.contains(-q.i(0) * 100000))
                done << q.i(0);
        for (qint64 id : done)
            zt.exec(QStringLiteral("delete from cn_carried where id=?"), {id});
    }
    // The year's bank lines not yet at the bank.
    QHash<QString, QString> types;
    {
        Query q = zt.exec(QStringLiteral("select tpcode,tpname from zz_pztype"));
        while (q.next())
            types.insert(q.str(0), q.str(1));
    }
    qint64 next = zt.scalar(QStringLiteral("select coalesce(max(id),0) from cn_carried")).toLongLong();
    QList<QVariantList> rows;
    Query q = zt.exec(QStringLiteral("select d.pid,d.xh,d.kmcode,m.djdate,m.pztp,m.pzno,d.brief,d.jsno,d.jje,d.dje "
                                     "from zz_pzdetail d join zz_pzmaster m on m.pid=d.pid "
                                     "where d.kmcode in (select kmcode from zz_kmzd where isbank=1) order by m.djdate,d.pid,d.xh"));
    while (q.next()) {
        if (matchedLines.contains(q.i(0) * 100000 + q.i(1)))
            continue;
        rows << QVariantList{++next, q.str(2), q.str(3).left(10), types.value(q.str(4), q.str(4)) + '-' + q.str(5), q.str(6), q.str(7),
                             RoundMoney(q.d(8)), RoundMoney(q.d(9))};
    }
    zt.insertRows(QStringLiteral("cn_carried"),
                  {QStringLiteral("id"), QStringLiteral("kmcode"), QStringLiteral("djdate"), QStringLiteral("voucher"),
                   QStringLiteral("brief"), QStringLiteral("jsno"), QStringLiteral("jje"), QStringLiteral("dje")},
                  rows);
    for (const char* table : {"cn_matchline", "cn_matchstmt", "cn_match"})
        zt.exec(QStringLiteral("delete from ") + QLatin1String(table));
}
