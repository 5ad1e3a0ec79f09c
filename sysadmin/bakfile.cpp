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
#include <QSqlDriver>
#include <memory>
#include <sqlite3.h>

#include "common/database.h"
#include "common/engine.h"
#include "common/errors.h"
#include "common/initializer.h"
#include "common/dialect.h"
#include "common/about.h"
#include "common/bulkcopy.h"
#include "common/schemaversion.h"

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

// How long one look into a copy may take before it is given up: a copy's
// tables are plain tables bounded by the file's size, so only something
// built to stall (a query the file itself supplies) comes near it.
constexpr qint64 CopyReadSeconds = 600;
// The most manifest rows a copy may carry: a few per table and per ztparam column.
constexpr int MaxManifestRows = 10000;

int stopWhenLate(void* deadline)
{
    return QDateTime::currentMSecsSinceEpoch() > *static_cast<qint64*>(deadline) ? 1 : 0;
}

// A connection of our own to a copy file; removed with the object. Every
// statement on it is ended once the connection is older than CopyReadSeconds.
class BakConnection {
public:
    BakConnection(const QString& file, bool readOnly)
        : m_deadline(std::make_unique<qint64>(QDateTime::currentMSecsSinceEpoch() + CopyReadSeconds * 1000))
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
        const QVariant h = db.driver()->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
            if (sqlite3* handle = *static_cast<sqlite3* const*>(h.constData()))
                sqlite3_progress_handler(handle, 10000, stopWhenLate, m_deadline.get());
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
    std::unique_ptr<qint64> m_deadline;
};

// Whether every named table is an ordinary table of the file: a view or a
// virtual table standing in its place would run what the file says on every read.
QString notPlainTable(QSqlQuery& q, const QStringList& tables)
{
    for (const QString& table : tables) {
        q.prepare(QStringLiteral("select type, coalesce(sql,'') from sqlite_master where lower(name)=? limit 2"));
        q.addBindValue(table.toLower());
        if (!q.exec() || !q.next() || q.value(0).toString() != QLatin1String("table")
            || q.value(1).toString().simplified().startsWith(QLatin1String("create virtual"), Qt::CaseInsensitive))
            return table;
    }
    return {};
}

// Whether a copy's schema (its signature) is the one this program lays, but
// for secondary indexes it leaves out; statements gets what builds those. A
// table or column that differs, or anything this program does not lay (a
// trigger, a view, an index of its own), and it is not.
bool fitsSchema(const QStringList& copy, const QString& kind, QStringList& statements)
{
    const SchemaStatements schema = BackupFileSchema(kind);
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
    items.insert(QStringLiteral("program"), ProgramVersion());
    items.insert(QStringLiteral("schema"), QString::number(SchemaVersion::Current()));
    for (auto it = listing.begin(); it != listing.end(); ++it)
        items.insert(QStringLiteral("ztparam.") + it.key(), it.value());

    Database source = engine.open(dbName);
    report(progress, dbName, 0, tables.size());
    try {
        source.dialect().writeCopy(
            source, kind, tables, file, [&](int done) { report(progress, dbName + '.' + tables[done], done, tables.size()); },
            [&](Bulk::SqliteFile& out, const QMap<QString, qint64>& rows) {
                for (auto it = rows.begin(); it != rows.end(); ++it)
                    items.insert(QStringLiteral("rows.") + it.key(), QString::number(it.value()));
                writeManifest(out, items);
            });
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
        const QString odd = notPlainTable(q, {QString::fromLatin1(ManifestTable)});
        if (!odd.isEmpty())
            throw refuse(QStringLiteral("缺少清单"));
        if (!q.exec(QStringLiteral("select item,value from %1 limit %2").arg(ManifestTable).arg(MaxManifestRows + 1)))
            throw refuse(QStringLiteral("缺少清单"));
        QMap<QString, QString> items;
        int manifestRows = 0;
        while (q.next()) {
            if (++manifestRows > MaxManifestRows)
                throw refuse(QStringLiteral("清单过大"));
            items.insert(q.value(0).toString(), q.value(1).toString());
        }
        if (q.lastError().isValid())
            throw refuse(QStringLiteral("缺少清单"));
        info.format = items.value(QStringLiteral("format")).toInt();
        info.kind = items.value(QStringLiteral("kind"));
        info.engine = items.value(QStringLiteral("engine"));
        info.database = items.value(QStringLiteral("database"));
        info.created = items.value(QStringLiteral("created"));
        info.program = items.value(QStringLiteral("program"));
        if (info.format != BakFormat)
            throw refuse(QStringLiteral("格式版本不支持"));
        if (info.kind != expectedKind)
            throw refuse(QStringLiteral("数据库类型不符"));
        for (auto it = items.begin(); it != items.end(); ++it)
            if (it.key().startsWith(QLatin1String("ztparam.")))
                info.listing.insert(it.key().mid(8), it.value());
        // The schema version the copy holds; a copy from before versions were
        // recorded has the first schema.
        info.schema = 1;
        if (!db.record(QStringLiteral("velmar_schema")).isEmpty()) {
            if (!notPlainTable(q, {QStringLiteral("velmar_schema")}).isEmpty())
                throw refuse(QStringLiteral("velmar_schema不是数据表"));
            if (!q.exec(QStringLiteral("select max(version) from velmar_schema")) || !q.next())
                throw refuse(QStringLiteral("无法读取表velmar_schema"));
            info.schema = q.value(0).isNull() ? 1 : q.value(0).toInt();
        }
        if (info.schema > SchemaVersion::Current())
            throw refuse(QStringLiteral("数据库结构版本为%1，本程序只能恢复版本%2及以前的备份，请安装新版本的程序")
                             .arg(info.schema)
                             .arg(SchemaVersion::Current()));
        // A copy of today's schema holds every table of it; an older one the
        // tables its manifest counts, which loading brings up to date.
        QStringList tables = SchemaTables(expectedKind);
        if (info.schema < SchemaVersion::Current()) {
            const QStringList known = tables;
            tables.clear();
            for (auto it = items.begin(); it != items.end(); ++it) {
                if (!it.key().startsWith(QLatin1String("rows.")))
                    continue;
                // Only names this program knows reach a statement.
                if (!known.contains(it.key().mid(5)))
                    throw refuse(QStringLiteral("清单中有未知的表"));
                tables << it.key().mid(5);
            }
            if (tables.isEmpty())
                throw refuse(QStringLiteral("缺少清单"));
        }
        const QString notTable = notPlainTable(q, tables);
        if (!notTable.isEmpty())
            throw refuse(notTable + QStringLiteral("不是数据表"));
        for (const QString& table : tables) {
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

// A copy lying at path as the database file itself: checked there, its
// manifest dropped and the indexes it leaves out built. A copy of another
// schema (an older program's, or one carrying anything more) is not taken
// whole.
bool completeAsDatabase(const QString& path, const QString& file, const QString& kind)
{
    checkBak(path, QFileInfo(file).fileName(), kind);
    Bulk::SqliteFile db(path, Bulk::SqliteFile::Mode::ReadWrite);
    QStringList complete;
    if (!fitsSchema(db.schemaSignature({QString::fromLatin1(ManifestTable)}), kind, complete))
        return false;
    db.exec(QStringLiteral("begin"));
    db.exec(QStringLiteral("drop table ") + ManifestTable);
    for (const QString& stmt : complete)
        db.exec(stmt);
    db.exec(QStringLiteral("commit"));
    return true;
}

// A copy of an older schema is brought up to date where it lies (a working
// file of the restore), through the same steps as a database, and its
// manifest counts the rows again; then it loads as any copy of today's schema.
void upgradeCopy(const QString& file, const QString& kind)
{
    const QString name = QFileInfo(file).fileName();
    if (checkBak(file, name, kind, false).schema >= SchemaVersion::Current())
        return;
    checkBak(file, name, kind, true);
    BakConnection bak(file, false);
    {
        QSqlQuery q(bak.db());
        // The steps write into the copy: nothing of the file's own may run with them.
        run(q, QStringLiteral("select count(*) from sqlite_master where type in ('trigger','view')"));
        if (q.next() && q.value(0).toLongLong() > 0)
            throw VelmarError(name + QStringLiteral("不是有效的帐套备份(含有触发器或视图)"));
    }
    {
        Database copy(bak.db(), Dialect::Sqlite, QStringLiteral("kvtbak"));
        const SchemaVersion::Kind which = kind == QLatin1String("sys") ? SchemaVersion::Kind::System
                                                                       : SchemaVersion::Kind::AccountSet;
        SchemaVersion::Upgrade(copy, which);
        Transaction t(copy);
        for (const QString& table : SchemaTables(kind))
            copy.exec(QStringLiteral("insert or replace into %1(item,value) values(?,?)").arg(ManifestTable),
                      {QStringLiteral("rows.") + table,
                       QString::number(copy.scalar(QStringLiteral("select count(*) from ") + table).toLongLong())});
        t.commit();
    }
}

} // namespace

void LoadBak(Engine& engine, const QString& file, const QString& dbName, const Progress& progress)
{
    const QString kind = SchemaKindOf(dbName);
    upgradeCopy(file, kind);
    const QStringList tables = SchemaTables(kind);
    report(progress, dbName, 0, tables.size());
    const SqlDialect& dialect = engine.dialect();
    if (dialect.adoptCopyFile(engine, file, dbName,
                              [&](const QString& path) { return completeAsDatabase(path, file, kind); })) {
        report(progress, dbName, tables.size(), tables.size());
        return;
    }
    const BakInfo info = CheckBak(file, kind);
    engine.createDatabase(dbName);
    HalfBuiltDatabase made(engine, dbName);
    {
        Database target = engine.open(dbName);
        dialect.loadCopy(
            target, file, kind, tables, [&](int done) { report(progress, dbName + '.' + tables[done], done, tables.size()); },
            [&](const QString& table, qint64 n) {
                if (n != info.rows.value(table))
                    throw VelmarError(QStringLiteral("表%1的行数与备份不符").arg(table));
            });
    }
    made.keep();
    report(progress, dbName, tables.size(), tables.size());
}

}

namespace SysAdmin {

QStringList BakListedCodes(const QString& sysBakFile)
{
    BakConnection bak(sysBakFile, true);
    QSqlQuery q(bak.db());
    if (!notPlainTable(q, {QStringLiteral("ztparam")}).isEmpty())
        throw VelmarError(QFileInfo(sysBakFile).fileName() + QStringLiteral("不是有效的帐套备份(ztparam不是数据表)"));
    run(q, QStringLiteral("select ztcode from ztparam order by ztcode limit 100000"));
    QStringList codes;
    while (q.next())
        codes << q.value(0).toString();
    return codes;
}

}
