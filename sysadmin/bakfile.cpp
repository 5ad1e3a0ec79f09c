#include "sysadmin/bakfile.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "common/database.h"
#include "common/engine.h"
#include "common/errors.h"
#include "common/initializer.h"
#include "common/schemascript.h"
#include "sysadmin/bulkcopy.h"

namespace SysAdmin {

namespace {

const char* const ManifestTable = "velmar_manifest";

QString sqlError(const QSqlQuery& q)
{
    QString t = q.lastError().databaseText().trimmed();
    return t.isEmpty() ? q.lastError().text().trimmed() : t;
}

void run(QSqlQuery& q, const QString& sql)
{
    if (!q.exec(sql))
        throw DbError(sqlError(q));
}

// A connection of our own to a copy file; removed with the object.
class BakConnection {
public:
    BakConnection(const QString& file, bool readOnly)
    {
        static QAtomicInt counter;
        m_name = QStringLiteral("velmar-bak:%1").arg(counter.fetchAndAddRelaxed(1));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        if (readOnly)
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            const QString err = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            m_name.clear();
            throw DbError(err);
        }
    }
    ~BakConnection()
    {
        if (m_name.isEmpty())
            return;
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    BakConnection(const BakConnection&) = delete;
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

// The columns both sides have, in the source's order.
QStringList commonColumns(const QStringList& from, const QStringList& to)
{
    QStringList cols;
    for (const QString& c : from)
        if (to.contains(c))
            cols << c;
    return cols;
}

QStringList columnsOf(const QSqlRecord& record)
{
    QStringList cols;
    for (int i = 0; i < record.count(); ++i)
        cols << record.fieldName(i);
    return cols;
}

// A schema script's statements for one engine: the tables first, then the
// indexes (with their names), which are built once the rows are in - faster
// than kept up row by row.
struct SchemaStatements {
    QStringList tables;
    QStringList indexes;
    QStringList indexNames;
};

SchemaStatements schemaStatements(const QString& kind, Dialect dialect)
{
    static const QRegularExpression index(QStringLiteral("^create\\s+(?:unique\\s+)?index\\s+([a-z_0-9]+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    SchemaStatements s;
    for (const QString& stmt : ScriptStatements(Initializer::SchemaScript(kind), dialect)) {
        const QRegularExpressionMatch m = index.match(stmt);
        if (m.hasMatch()) {
            s.indexes << stmt;
            s.indexNames << m.captured(1).toLower();
        } else {
            s.tables << stmt;
        }
    }
    return s;
}

// Whether a copy's schema (its signature) is the one this program lays, but
// for secondary indexes it leaves out; statements gets what builds those. A
// table or column that differs, or anything this program does not lay (a
// trigger, a view, an index of its own), and it is not.
bool fitsSchema(const QStringList& copy, const QString& kind, QStringList& statements)
{
    const SchemaStatements schema = schemaStatements(kind, Dialect::Sqlite);
    Bulk::SqliteFile mem(QStringLiteral(":memory:"), Bulk::SqliteFile::Mode::Create);
    for (const QString& stmt : schema.tables + schema.indexes)
        mem.exec(stmt);
    const QStringList reference = mem.schemaSignature();
    for (const QString& line : copy)
        if (!reference.contains(line))
            return false;
    for (const QString& line : reference) {
        if (copy.contains(line))
            continue;
        const int i = line.startsWith(QLatin1String("index|")) ? schema.indexNames.indexOf(line.section('|', 1, 1).toLower())
                                                               : -1;
        if (i < 0)
            return false;
        statements << schema.indexes[i];
    }
    return true;
}

void writeManifest(Bulk::SqliteFile& out, const QMap<QString, QString>& items)
{
    out.exec(QStringLiteral("create table %1 (item varchar(200) not null primary key, value text)").arg(ManifestTable));
    QList<std::pair<QString, QString>> pairs;
    for (auto it = items.begin(); it != items.end(); ++it)
        pairs.append({it.key(), it.value()});
    out.insertPairs(QString::fromLatin1(ManifestTable), pairs);
}

void report(const Progress& progress, const QString& what, qsizetype done, qsizetype total)
{
    if (progress)
        progress(what, int(done), int(total));
}

// The embedded engine: VACUUM INTO reads the database in one read transaction
// and writes it afresh (compact, in rollback-journal mode) - the online snapshot
// at the speed of a file copy. The row counts are taken from the copy itself.
void snapshotSqlite(Database& source, const QString& dbName, const QStringList& tables, const QString& file,
                    QMap<QString, QString>& items, const Progress& progress)
{
    report(progress, dbName, 0, tables.size());
    source.exec(QStringLiteral("vacuum into ?"), {file});
    Bulk::SqliteFile out(file, Bulk::SqliteFile::Mode::ReadWrite);
    out.exec(QStringLiteral("pragma journal_mode=off; pragma synchronous=off; begin"));
    for (int t = 0; t < tables.size(); ++t) {
        const QString& table = tables[t];
        report(progress, dbName + '.' + table, t, tables.size());
        if (out.columns(table).isEmpty())
            throw VelmarError(QStringLiteral("数据库%1缺少表%2").arg(dbName, table));
        items.insert(QStringLiteral("rows.") + table,
                     QString::number(out.scalar(QStringLiteral("select count(*) from ") + table)));
    }
    writeManifest(out, items);
    out.exec(QStringLiteral("commit"));
}

// The server: every table read through COPY inside one repeatable-read
// transaction, written by the SQLite library straight into a fresh file.
void copyPostgres(Database& source, const QString& dbName, const QString& kind, const QStringList& tables,
                  const QString& file, QMap<QString, QString>& items, const Progress& progress)
{
    QSqlDatabase src = source.handle();
    QSqlQuery s(src);
    run(s, QStringLiteral("begin transaction isolation level repeatable read read only"));
    try {
        // Doubles in their shortest exact text, also on servers older than 12.
        run(s, QStringLiteral("set local extra_float_digits to 3"));
        Bulk::SqliteFile out(file, Bulk::SqliteFile::Mode::Create);
        out.exec(QStringLiteral("pragma journal_mode=off; pragma synchronous=off; begin"));
        const SchemaStatements schema = schemaStatements(kind, Dialect::Sqlite);
        for (const QString& stmt : schema.tables)
            out.exec(stmt);
        for (int t = 0; t < tables.size(); ++t) {
            const QString& table = tables[t];
            report(progress, dbName + '.' + table, t, tables.size());
            const QStringList cols = commonColumns(columnsOf(src.record(table)), out.columns(table));
            if (cols.isEmpty())
                throw VelmarError(QStringLiteral("数据库%1缺少表%2").arg(dbName, table));
            items.insert(QStringLiteral("rows.") + table, QString::number(Bulk::PostgresToSqlite(src, table, cols, out)));
        }
        // The secondary indexes are left out: they hold nothing the rows do not,
        // a restore builds them anyway, and they are a quarter of the file to
        // write and compress.
        writeManifest(out, items);
        out.exec(QStringLiteral("commit"));
    } catch (...) {
        QSqlQuery(src).exec(QStringLiteral("rollback"));
        throw;
    }
    QSqlQuery(src).exec(QStringLiteral("rollback"));
}

} // namespace

QString SchemaKindOf(const QString& dbName)
{
    // kvtsys, and the working names of its restore (kvtnewsys, kvtoldsys).
    return dbName.endsWith(QLatin1String("sys")) ? QStringLiteral("sys") : QStringLiteral("zt");
}

QStringList SchemaTables(const QString& kind)
{
    static const QRegularExpression re(QStringLiteral("create table\\s+([a-z_0-9]+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    QStringList tables;
    auto it = re.globalMatch(Initializer::SchemaScript(kind));
    while (it.hasNext())
        tables << it.next().captured(1).toLower();
    return tables;
}

// ---- write -----------------------------------------------------------------------

void WriteBak(Engine& engine, const QString& dbName, const QString& file, const QMap<QString, QString>& listing,
              const Progress& progress)
{
    const QString kind = SchemaKindOf(dbName);
    const QStringList tables = SchemaTables(kind);
    if (QFile::exists(file) && !QFile::remove(file))
        throw VelmarError(QStringLiteral("无法覆盖文件：") + file);

    QMap<QString, QString> items;
    items.insert(QStringLiteral("format"), QString::number(BakFormat));
    items.insert(QStringLiteral("kind"), kind);
    items.insert(QStringLiteral("engine"), engine.settings().engineName());
    items.insert(QStringLiteral("database"), dbName);
    items.insert(QStringLiteral("created"), QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    for (auto it = listing.begin(); it != listing.end(); ++it)
        items.insert(QStringLiteral("ztparam.") + it.key(), it.value());

    Database source = engine.open(dbName);
    try {
        if (source.isPostgres())
            copyPostgres(source, dbName, kind, tables, file, items, progress);
        else
            snapshotSqlite(source, dbName, tables, file, items, progress);
    } catch (...) {
        QFile::remove(file);
        throw;
    }
    report(progress, dbName, tables.size(), tables.size());
}

// ---- check -----------------------------------------------------------------------

namespace {

// The check of a copy lying at file, its messages naming it by name.
BakInfo checkBak(const QString& file, const QString& name, const QString& expectedKind, bool wholeFile = true)
{
    auto refuse = [&](const QString& why) { return VelmarError(name + QStringLiteral("不是有效的帐套备份(") + why + ')'); };
    if (!QFile::exists(file))
        throw refuse(QStringLiteral("文件不存在"));
    BakInfo info;
    try {
        BakConnection bak(file, true);
        QSqlDatabase db = bak.db();
        QSqlQuery q(db);
        if (wholeFile
            && (!q.exec(QStringLiteral("pragma quick_check")) || !q.next()
                || q.value(0).toString() != QLatin1String("ok")))
            throw refuse(QStringLiteral("文件已损坏"));
        if (!q.exec(QStringLiteral("select item,value from %1").arg(ManifestTable)))
            throw refuse(QStringLiteral("缺少清单"));
        QMap<QString, QString> items;
        while (q.next())
            items.insert(q.value(0).toString(), q.value(1).toString());
        info.format = items.value(QStringLiteral("format")).toInt();
        info.kind = items.value(QStringLiteral("kind"));
        info.engine = items.value(QStringLiteral("engine"));
        info.database = items.value(QStringLiteral("database"));
        info.created = items.value(QStringLiteral("created"));
        if (info.format != BakFormat)
            throw refuse(QStringLiteral("格式版本不支持"));
        if (info.kind != expectedKind)
            throw refuse(QStringLiteral("数据库类型不符"));
        for (auto it = items.begin(); it != items.end(); ++it)
            if (it.key().startsWith(QLatin1String("ztparam.")))
                info.listing.insert(it.key().mid(8), it.value());
        for (const QString& table : SchemaTables(expectedKind)) {
            const QString key = QStringLiteral("rows.") + table;
            if (!items.contains(key) || db.record(table).isEmpty())
                throw refuse(QStringLiteral("缺少表") + table);
            if (!q.exec(QStringLiteral("select count(*) from ") + table) || !q.next())
                throw refuse(QStringLiteral("无法读取表") + table);
            const qint64 n = q.value(0).toLongLong();
            if (n != items.value(key).toLongLong())
                throw refuse(QStringLiteral("表%1的行数与清单不符").arg(table));
            info.rows.insert(table, n);
        }
    } catch (const DbError& e) {
        throw refuse(e.message());
    }
    return info;
}

} // namespace

BakInfo CheckBak(const QString& file, const QString& expectedKind, bool wholeFile)
{
    return checkBak(file, QFileInfo(file).fileName(), expectedKind, wholeFile);
}

// ---- load ------------------------------------------------------------------------

namespace {

// The embedded engine: a copy with this program's schema is already a database
// file. It is copied into place under the new name, checked there - the file
// that will be used is the one checked - its manifest dropped and the indexes
// it leaves out built. A copy of another schema (an older program's, or one
// carrying anything more) is not taken whole: false, and nothing is left behind.
bool loadSqliteByFile(Engine& engine, const QString& file, const QString& dbName, const QString& kind)
{
    engine.createDatabase(dbName);
    try {
        QString path;
        {
            Database made = engine.open(dbName);
            path = made.handle().databaseName();
        }
        engine.endSessions(dbName);
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(path + suffix);
        if (!QFile::copy(file, path))
            throw VelmarError(QStringLiteral("无法写入文件：") + path);
        checkBak(path, QFileInfo(file).fileName(), kind);
        bool fits = false;
        {
            Bulk::SqliteFile db(path, Bulk::SqliteFile::Mode::ReadWrite);
            QStringList complete;
            fits = fitsSchema(db.schemaSignature({QString::fromLatin1(ManifestTable)}), kind, complete);
            if (fits) {
                db.exec(QStringLiteral("begin"));
                db.exec(QStringLiteral("drop table ") + ManifestTable);
                for (const QString& stmt : complete)
                    db.exec(stmt);
                db.exec(QStringLiteral("commit"));
            }
        }
        if (!fits)
            engine.dropDatabase(dbName);
        return fits;
    } catch (...) {
        try {
            engine.dropDatabase(dbName);
        } catch (...) {
        }
        throw;
    }
}

// Rows of every table of the copy into the freshly laid schema of target, in
// its open transaction: the server through COPY, the embedded engine by a
// plain insert-select from the copy attached to the connection.
void loadRows(Database& target, const QString& file, const QStringList& tables, const BakInfo& info,
              const Progress& progress)
{
    const QString dbName = target.name();
    auto check = [&](const QString& table, qint64 n) {
        if (n != info.rows.value(table))
            throw VelmarError(QStringLiteral("表%1的行数与备份不符").arg(table));
    };
    if (target.isPostgres()) {
        Bulk::SqliteFile in(file, Bulk::SqliteFile::Mode::ReadOnly);
        for (int i = 0; i < tables.size(); ++i) {
            const QString& table = tables[i];
            report(progress, dbName + '.' + table, i, tables.size());
            const QStringList cols = commonColumns(in.columns(table), columnsOf(target.handle().record(table)));
            check(table, Bulk::SqliteToPostgres(in, table, cols, target.handle()));
        }
        return;
    }
    for (int i = 0; i < tables.size(); ++i) {
        const QString& table = tables[i];
        report(progress, dbName + '.' + table, i, tables.size());
        QStringList copied;
        Query names = target.exec(QStringLiteral("select name from pragma_table_info(?, 'bak') order by cid"), {table});
        while (names.next())
            copied << names.str(0);
        const QStringList cols = commonColumns(copied, columnsOf(target.handle().record(table)));
        const QString list = cols.join(',');
        check(table, target.exec(QStringLiteral("insert into main.%1(%2) select %2 from bak.%1").arg(table, list))
                         .numRowsAffected());
    }
}

} // namespace

void LoadBak(Engine& engine, const QString& file, const QString& dbName, const Progress& progress)
{
    const QString kind = SchemaKindOf(dbName);
    const QStringList tables = SchemaTables(kind);
    report(progress, dbName, 0, tables.size());
    if (engine.dialect() == Dialect::Sqlite && loadSqliteByFile(engine, file, dbName, kind)) {
        report(progress, dbName, tables.size(), tables.size());
        return;
    }
    const BakInfo info = CheckBak(file, kind);
    engine.createDatabase(dbName);
    try {
        Database target = engine.open(dbName);
        const bool postgres = target.isPostgres();
        if (!postgres)
            target.exec(QStringLiteral("attach database ? as bak"), {file});
        {
            Transaction t(target);
            // One transaction that either makes the whole database or nothing:
            // waiting for each flush to disk buys nothing.
            if (postgres)
                target.exec(QStringLiteral("set local synchronous_commit to off"));
            const SchemaStatements schema = schemaStatements(kind, target.dialect());
            for (const QString& stmt : schema.tables)
                target.exec(stmt);
            loadRows(target, file, tables, info, progress);
            for (const QString& stmt : schema.indexes)
                target.exec(stmt);
            t.commit();
        }
        if (!postgres)
            target.exec(QStringLiteral("detach database bak"));
        report(progress, dbName, tables.size(), tables.size());
    } catch (...) {
        try {
            engine.dropDatabase(dbName);
        } catch (...) {
        }
        throw;
    }
}

}

namespace SysAdmin {

QStringList BakListedCodes(const QString& sysBakFile)
{
    BakConnection bak(sysBakFile, true);
    QSqlQuery q(bak.db());
    run(q, QStringLiteral("select ztcode from ztparam order by ztcode"));
    QStringList codes;
    while (q.next())
        codes << q.value(0).toString();
    return codes;
}

}
