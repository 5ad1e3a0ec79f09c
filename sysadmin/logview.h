#pragma once
#include <QDate>
#include <QList>
#include <QStringList>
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

// What the log window asks for: the days from..to (both included), one
// operator (empty: all), a text the entry contains (empty: any).
struct LogFilter {
    QDate from;
    QDate to;
    QString opername;
    QString text;
};
// The entries that pass the filter, oldest first.
QList<LogEntry> FindLogEntries(Database& sys, const LogFilter& filter);
// Every name the log holds, sorted, for the operator choice.
QStringList LogOperatorNames(Database& sys);

}
