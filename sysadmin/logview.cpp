#include "sysadmin/logview.h"

#include "common/database.h"

namespace SysAdmin {

qint64 LogResetNumber(Database& sys)
{
    Query q = sys.exec(QStringLiteral("select xh from xlog order by xh desc limit ?"), {LogViewSize});
    qint64 oldest = 0;
    bool any = false;
    while (q.next()) {
        oldest = q.i(0);
        any = true;
    }
    return any ? oldest - 1 : 0;
}

namespace {
QList<LogEntry> readEntries(Query& q)
{
    QList<LogEntry> rows;
    while (q.next()) {
        LogEntry e;
        e.xh = q.i(QStringLiteral("xh"));
        e.dt = q.str(QStringLiteral("dt"));
        e.opername = q.str(QStringLiteral("opername"));
        e.ztname = q.str(QStringLiteral("ztname"));
        e.kjq = q.str(QStringLiteral("kjq"));
        e.mm = q.str(QStringLiteral("mm"));
        rows << e;
    }
    return rows;
}
} // namespace

QList<LogEntry> LogEntriesAfter(Database& sys, qint64 lastLogNo, int limit)
{
    Query q = sys.exec(QStringLiteral("select xh,dt,opername,ztname,kjq,mm from xlog where xh>? order by xh limit ?"),
                       {lastLogNo, limit});
    return readEntries(q);
}

QList<LogEntry> FindLogEntries(Database& sys, const LogFilter& filter)
{
    QString sql = QStringLiteral("select xh,dt,opername,ztname,kjq,mm from xlog where 1=1");
    QVariantList params;
    // dt is text "yyyy-MM-dd HH:mm:ss": a day's entries sort from "yyyy-MM-dd" to before the next day.
    if (filter.from.isValid()) {
        sql += QStringLiteral(" and dt>=?");
        params << filter.from.toString(Qt::ISODate);
    }
    if (filter.to.isValid()) {
        sql += QStringLiteral(" and dt<?");
        params << filter.to.addDays(1).toString(Qt::ISODate);
    }
    if (!filter.opername.isEmpty()) {
        sql += QStringLiteral(" and opername=?");
        params << filter.opername;
    }
    if (!filter.text.isEmpty()) {
        sql += QStringLiteral(" and mm like ?") + Database::likeEscapeClause();
        params << Database::likeContains(filter.text);
    }
    sql += QStringLiteral(" order by xh");
    Query q = sys.exec(sql, params);
    return readEntries(q);
}

QStringList LogOperatorNames(Database& sys)
{
    QStringList names;
    Query q = sys.exec(QStringLiteral("select distinct opername from xlog where opername is not null"));
    while (q.next())
        names << q.str(0);
    // The same order on every engine, whatever the server's collation.
    names.sort();
    return names;
}

}
