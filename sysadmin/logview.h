#pragma once
#include <QList>
#include <QString>

class Database;

// What the live log on the main window reads. The poll asks only for entries
// newer than the last one shown, so it stays quick however long xlog grows.
namespace SysAdmin {

constexpr int LogViewSize = 100;

struct LogEntry {
    qint64 xh = 0;
    QString dt;
    QString opername;
    QString ztname;
    QString kjq; // neither program fills it; NULL shows empty
    QString mm;
};

// The lastLogNo from which the next poll shows the newest LogViewSize entries.
qint64 LogResetNumber(Database& sys);
// At most `limit` entries with xh > lastLogNo, oldest first.
QList<LogEntry> LogEntriesAfter(Database& sys, qint64 lastLogNo, int limit = LogViewSize);

}
