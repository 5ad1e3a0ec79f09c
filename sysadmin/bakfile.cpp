#include "sysadmin/bakfile.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include "common/database.h"
#include "common/engine.h"
#include "common/errors.h"
#include "common/initializer.h"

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
QStringList commonColumns(const QSqlRecord& from, const QSqlRecord& to)
{
    QStringList cols;
    for (int i = 0; i < from.count(); ++i)
        if (to.indexOf(from.fieldName(i)) >= 0)
            cols << from.fieldName(i);
    return cols;
}

// Inserts rows in statements of many rows each: one round trip per batch keeps a
// server restore close to the speed of its own tools.
class BatchInserter {
public:
    BatchInserter(const QSqlDatabase& db, const QString& table, const QStringList& columns)
        : m_db(db), m_table(table), m_columns(columns)
    {
        m_batch = qMax(1, qMin(500, 8000 / int(qMax<qsizetype>(1, columns.size()))));
    }
    void add(const QVariantList& row)
    {
        m_values += row;
        if (++m_pending == m_batch)
            flush();
    }
    void flush()
    {
        if (m_pending == 0)
            return;
        if (m_pending != m_prepared) {
            const QString one = '(' + QStringList(m_columns.size(), QStringLiteral("?")).join(',') + ')';
            m_q = QSqlQuery(m_db);
            if (!m_q.prepare(QStringLiteral("insert into %1(%2) values %3")
                                 .arg(m_table, m_columns.join(','), QStringList(m_pending, one).join(','))))
                throw DbError(sqlError(m_q));
            m_prepared = m_pending;
        }
        for (int i = 0; i < m_values.size(); ++i)
            m_q.bindValue(i, m_values[i]);
        if (!m_q.exec())
            throw DbError(sqlError(m_q));
        m_values.clear();
        m_pending = 0;
    }

private:
    QSqlDatabase m_db;
    QString m_table;
    QStringList m_columns;
    int m_batch = 1;
    int m_pending = 0;
    int m_prepared = 0;
    QVariantList m_values;
    QSqlQuery m_q;
};

// Streams the rows of one table of a source connection into the inserter.
// PostgreSQL reads through a cursor in slices, SQLite steps its result.
qint64 copyRows(const QSqlDatabase& src, bool postgres, const QString& table, const QStringList& columns,
                BatchInserter& out)
{
    QSqlQuery q(src);
    const QString select = QStringLiteral("select %1 from %2").arg(columns.join(','), table);
    qint64 n = 0;
    auto take = [&](QSqlQuery& rows) {
        while (rows.next()) {
            QVariantList row;
            row.reserve(columns.size());
            for (int c = 0; c < columns.size(); ++c)
                row << rows.value(c);
            out.add(row);
            ++n;
        }
    };
    if (!postgres) {
        q.setForwardOnly(true);
        run(q, select);
        take(q);
    } else {
        run(q, QStringLiteral("declare velmar_copy no scroll cursor for ") + select);
        for (;;) {
            QSqlQuery slice(src);
            slice.setForwardOnly(false);
            run(slice, QStringLiteral("fetch 2000 from velmar_copy"));
            const qint64 before = n;
            take(slice);
            if (n - before < 2000)
                break;
        }
        run(q, QStringLiteral("close velmar_copy"));
    }
    out.flush();
    return n;
}

// The schema script on a copy file: statements split at ";", comment lines dropped.
void runScript(const QSqlDatabase& db, const QString& script)
{
    QString cleaned;
    for (const QString& line : script.split('\n'))
        if (!line.trimmed().startsWith(QLatin1String("--")))
            cleaned += line + '\n';
    QSqlQuery q(db);
    for (const QString& stmt : cleaned.split(';'))
        if (!stmt.trimmed().isEmpty())
            run(q, stmt.trimmed());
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

    Database source = engine.open(dbName);
    const bool postgres = source.isPostgres();
    QSqlDatabase src = source.handle();
    QSqlQuery s(src);
    // One snapshot for every table of the database.
    run(s, postgres ? QStringLiteral("begin transaction isolation level repeatable read read only")
                    : QStringLiteral("begin"));
    try {
        BakConnection bak(file, false);
        QSqlDatabase out = bak.db();
        QSqlQuery b(out);
        run(b, QStringLiteral("pragma journal_mode=off"));
        run(b, QStringLiteral("pragma synchronous=off"));
        run(b, QStringLiteral("begin"));
        runScript(out, Initializer::SchemaScript(kind));
        run(b, QStringLiteral("create table %1 (item varchar(200) not null primary key, value text)").arg(ManifestTable));

        QMap<QString, QString> items;
        items.insert(QStringLiteral("format"), QString::number(BakFormat));
        items.insert(QStringLiteral("kind"), kind);
        items.insert(QStringLiteral("engine"), engine.settings().engineName());
        items.insert(QStringLiteral("database"), dbName);
        items.insert(QStringLiteral("created"), QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        for (auto it = listing.begin(); it != listing.end(); ++it)
            items.insert(QStringLiteral("ztparam.") + it.key(), it.value());

        for (int t = 0; t < tables.size(); ++t) {
            const QString& table = tables[t];
            if (progress)
                progress(dbName + '.' + table, t, int(tables.size()));
            const QStringList cols = commonColumns(src.record(table), out.record(table));
            if (cols.isEmpty())
                throw VelmarError(QStringLiteral("数据库%1缺少表%2").arg(dbName, table));
            BatchInserter ins(out, table, cols);
            items.insert(QStringLiteral("rows.") + table, QString::number(copyRows(src, postgres, table, cols, ins)));
        }
        QSqlQuery m(out);
        if (!m.prepare(QStringLiteral("insert into %1(item,value) values(?,?)").arg(ManifestTable)))
            throw DbError(sqlError(m));
        for (auto it = items.begin(); it != items.end(); ++it) {
            m.bindValue(0, it.key());
            m.bindValue(1, it.value());
            if (!m.exec())
                throw DbError(sqlError(m));
        }
        run(b, QStringLiteral("commit"));
        if (progress)
            progress(dbName, int(tables.size()), int(tables.size()));
    } catch (...) {
        QSqlQuery(src).exec(QStringLiteral("rollback"));
        QFile::remove(file);
        throw;
    }
    QSqlQuery(src).exec(QStringLiteral("rollback"));
}

// ---- check -----------------------------------------------------------------------

BakInfo CheckBak(const QString& file, const QString& expectedKind)
{
    const QString name = QFileInfo(file).fileName();
    auto refuse = [&](const QString& why) { return VelmarError(name + QStringLiteral("不是有效的帐套备份(") + why + ')'); };
    if (!QFile::exists(file))
        throw refuse(QStringLiteral("文件不存在"));
    BakInfo info;
    try {
        BakConnection bak(file, true);
        QSqlDatabase db = bak.db();
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("pragma quick_check")) || !q.next() || q.value(0).toString() != QLatin1String("ok"))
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

// ---- load ------------------------------------------------------------------------

void LoadBak(Engine& engine, const QString& file, const QString& dbName, const Progress& progress)
{
    const QString kind = SchemaKindOf(dbName);
    const BakInfo info = CheckBak(file, kind);
    const QStringList tables = SchemaTables(kind);
    engine.createDatabase(dbName);
    try {
        Database target = engine.open(dbName);
        Transaction t(target);
        target.execScript(Initializer::SchemaScript(kind));
        BakConnection bak(file, true);
        QSqlDatabase in = bak.db();
        for (int i = 0; i < tables.size(); ++i) {
            const QString& table = tables[i];
            if (progress)
                progress(dbName + '.' + table, i, int(tables.size()));
            const QStringList cols = commonColumns(in.record(table), target.handle().record(table));
            BatchInserter ins(target.handle(), table, cols);
            const qint64 n = copyRows(in, false, table, cols, ins);
            if (n != info.rows.value(table))
                throw VelmarError(QStringLiteral("表%1的行数与备份不符").arg(table));
        }
        t.commit();
        if (progress)
            progress(dbName, int(tables.size()), int(tables.size()));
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
