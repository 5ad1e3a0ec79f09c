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

QList<LogEntry> LogEntriesAfter(Database& sys, qint64 lastLogNo, int limit)
{
    QList<LogEntry> rows;
    Query q = sys.exec(QStringLiteral("select xh,dt,opername,ztname,kjq,mm from xlog where xh>? order by xh limit ?"),
                       {lastLogNo, limit});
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

}
