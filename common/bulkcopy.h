#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <QStringList>
#include <utility>

struct sqlite3;

// The bulk paths of a database copy, below QtSql: a copy file through the SQLite
// library on a connection of its own, and a PostgreSQL connection's COPY stream.
// A backup or restore of a large set spends nearly all its time here, and a
// value wrapped and unwrapped per field costs more than the copy itself.
namespace Bulk {

// An SQLite file opened by this process alone (a copy being written or read).
class SqliteFile {
public:
    enum class Mode { ReadOnly, ReadWrite, Create };
    SqliteFile(const QString& file, Mode mode); // throws DbError
    ~SqliteFile();
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    // Runs statements that carry no values.
    void exec(const QString& sql);
    // A single integer result of a statement without values.
    qint64 scalar(const QString& sql);
    // The columns of a table in their order; empty when there is no such table.
    QStringList columns(const QString& table);
    // Inserts (item, value) pairs into a two-column table.
    void insertPairs(const QString& table, const QList<std::pair<QString, QString>>& pairs);
    // One line per table and index ("table|name|..." with columns, types,
    // defaults, keys and definition; "index|name|table|..." with definition,
    // uniqueness and columns), view and trigger (with its text), but those named
    // in skip or on a table named there: two files with equal lines match.
    QStringList schemaSignature(const QStringList& skip = {});

    sqlite3* handle() const { return m_db; }
    QString error() const;

private:
    sqlite3* m_db = nullptr;
};

// Copies the rows of a PostgreSQL table (as the connection sees it, inside its
// current transaction) into the same columns of a table of the file. Returns
// the rows copied.
qint64 PostgresToSqlite(const QSqlDatabase& pg, const QString& table, const QStringList& columns, SqliteFile& out);

// Writes rows of values into the columns of a PostgreSQL table through COPY
// on the driver's connection,
// inside the connection's current transaction: an invalid value is NULL, a
// null text is empty text, doubles travel in their shortest exact form.
void CopyRowsToPostgres(const QSqlDriver* pg, const QString& table, const QStringList& columns,
                        const QList<QVariantList>& rows);

// Inserts rows of values into the columns of a table of an SQLite database
// open through the Qt driver, with the SQLite library's own statements on
// the driver's connection, inside its current transaction: an invalid value
// is NULL, a null text is empty text. False, with nothing done, when the
// driver gives no SQLite connection.
bool InsertRowsToSqlite(const QSqlDriver* sqlite, const QString& table, const QStringList& columns,
                        const QList<QVariantList>& rows);

// Copies the rows of a table of the file into the same columns of a
// PostgreSQL table, inside the connection's current transaction.
qint64 SqliteToPostgres(SqliteFile& in, const QString& table, const QStringList& columns, const QSqlDatabase& pg);

}
