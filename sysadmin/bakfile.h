#pragma once
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

class Engine;

// The portable copy of one database: an SQLite file holding every table of the
// database row for row, under the same schema (a copy taken from the server
// leaves the secondary indexes out; loading builds them), plus a manifest
// (format, source engine, database, row counts, time). Written from either
// engine and loaded into either, so a set backed up on the embedded engine
// restores onto a server and back. Streams rows; never holds a table in memory.
namespace SysAdmin {

// Reports the work: a text naming the table, and the tables done of all.
using Progress = std::function<void(const QString& what, int done, int total)>;

// "sys" for kvtsys, "zt" for an account set: which schema the copy holds.
QString SchemaKindOf(const QString& dbName);
// The tables of a schema, in the order they are created.
QStringList SchemaTables(const QString& kind);

struct BakInfo {
    int format = 0;
    QString kind;     // "sys" or "zt"
    QString engine;   // "embedded" or "postgres": where it was taken
    QString database; // the logical name it was taken from
    QString created;  // yyyy-MM-dd HH:mm:ss
    QString program;  // the version of the program that wrote it ("" before it was recorded)
    int schema = 1;   // the schema version of its database
    QMap<QString, qint64> rows;  // per table
    QMap<QString, QString> listing; // an account set's ztparam row, column -> value (NULL absent)
};

constexpr int BakFormat = 1;

// Copies the database into a new file (replaced when it exists) from one
// consistent snapshot: a repeatable-read transaction on PostgreSQL, VACUUM INTO
// (one read transaction) on SQLite, so a posting under way is wholly in or out.
// listing, when given, is kept in the manifest (an account set's ztparam row).
void WriteBak(Engine& engine, const QString& dbName, const QString& file,
              const QMap<QString, QString>& listing = {}, const Progress& progress = {});

// Reads and checks a copy: an SQLite file that passes its own check, carries
// the manifest of a known format and kind, and holds every table of that kind
// with the row counts the manifest gives. Throws VelmarError naming what is wrong.
// Without wholeFile the page-by-page check of the file is left out: a quick
// look before LoadBak, which always makes it.
BakInfo CheckBak(const QString& file, const QString& expectedKind, bool wholeFile = true);

// Creates dbName (which must not exist) from a checked copy (one of an older
// schema is first upgraded where it lies), in one
// transaction; on any failure the new database is dropped again. On SQLite a
// copy with exactly this program's schema becomes the database file itself,
// checked where it lies.
void LoadBak(Engine& engine, const QString& file, const QString& dbName, const Progress& progress = {});

}

namespace SysAdmin {
// The account-set codes a copy of the system database lists.
QStringList BakListedCodes(const QString& sysBakFile);
}
