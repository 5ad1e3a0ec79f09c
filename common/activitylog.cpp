#include "common/activitylog.h"

#include <QDateTime>

#include "common/database.h"

void WriteActivityLog(Database& sys, const QString& operatorName, const QString& accountSetName,
                      const QString& text)
{
    Transaction t(sys);
    sys.lockForWrite(QStringLiteral("xlog"));
    const qint64 n = sys.scalar(QStringLiteral("select coalesce(max(xh),0) from xlog")).toLongLong();
    sys.exec(QStringLiteral("insert into xlog(xh,dt,opername,ztname,mm) values(?,?,?,?,?)"),
             {n + 1, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
              operatorName, accountSetName, text});
    t.commit();
}
