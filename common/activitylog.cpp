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

void WriteActivityLog(Database& sys, const QString& operatorName, const QString& accountSetName,
                      const QStringList& texts)
{
    if (texts.isEmpty())
        return;
    Transaction t(sys);
    sys.lockForWrite(QStringLiteral("xlog"));
    qint64 n = sys.scalar(QStringLiteral("select coalesce(max(xh),0) from xlog")).toLongLong();
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QList<QVariantList> rows;
    for (const QString& text : texts) {
        rows.append({++n, now, operatorName, accountSetName, text});
        if (rows.size() == 1000) {
            sys.insertRows(QStringLiteral("xlog"), {"xh", "dt", "opername", "ztname", "mm"}, rows);
            rows.clear();
        }
    }
    sys.insertRows(QStringLiteral("xlog"), {"xh", "dt", "opername", "ztname", "mm"}, rows);
    t.commit();
}
