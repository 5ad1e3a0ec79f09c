#include "common/engine.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QFile>
#include <QSqlError>

#include "common/config.h"
#include "common/errors.h"
#include "common/schemaversion.h"

namespace {

QString driverError(const QSqlDatabase& db)
{
    QString t = db.lastError().databaseText().trimmed();
    if (t.isEmpty())
        t = db.lastError().text().trimmed();
    if (t.isEmpty())
        t = QStringLiteral("无法连接数据库");
    return t;
}

// ---- embedded: one SQLite file per database --------------------------------

class SqliteEngine final : public Engine {
public:
    explicit SqliteEngine(const ConnectionSettings& s) : Engine(s) {}

    QString folder() const
    {
        const QString f = m_settings.folder.isEmpty() ? VelmarHome::dataDir() : m_settings.folder;
        QDir().mkpath(f);
        return f;
    }
    QString fileOf(const QString& name) const { return folder() + '/' + name + QStringLiteral(".db"); }
    QString claimFileOf(const QString& name) const { return folder() + '/' + name + QStringLiteral(".claim"); }

    QString describe() const override { return QStringLiteral("内嵌数据库 ") + folder(); }

    void testConnection() override
    {
        const QString f = folder();
        QFileInfo fi(f);
        if (!fi.isDir() || !fi.isWritable())
            throw DbError(QStringLiteral("数据目录不可写：") + f);
    }

    Database open(const QString& name) override
    {
        requireValidName(name);
        // The claim comes before the file: a restore swapping files holds it.
        std::shared_ptr<void> claim;
        if (IsClaimedDatabaseName(name))
            claim = ClaimFile::shared(claimFileOf(name), name);
        const QString file = fileOf(name);
        if (!QFile::exists(file))
            throw DbError(QStringLiteral("数据库不存在：") + name);
        Database d = openFile(name, file);
        d.holdClaim(std::move(claim));
        return checkedSchema(name, std::move(d));
    }

    QString keepCopyBeforeUpgrade(Database& db, const QString& name, int version) override
    {
        const QString copy = fileOf(name) + QStringLiteral(".v%1.bak").arg(version);
        const QString part = copy + QStringLiteral(".part");
        QFile::remove(part);
        // One read transaction: the copy is the database as committed, the
        // journal's pages included, which a plain file copy would miss.
        db.exec(QStringLiteral("vacuum into ?"), {part});
        QFile::setPermissions(part, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // A copy left by an attempt that failed is older than the database now.
        QFile::remove(copy);
        if (!QFile::rename(part, copy))
            throw DbError(QStringLiteral("无法保存升级前的数据库副本：") + copy);
        return copy;
    }

    DatabaseClaim claimExclusive(const QString& name) override
    {
        requireValidName(name);
        return ClaimFile::exclusive(claimFileOf(name), name);
    }

    Database openFile(const QString& name, const QString& file)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), newConnectionName(name));
        db.setDatabaseName(file);
        // Other programs' writers make us wait rather than fail.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000"));
        if (!db.open()) {
            const QString err = driverError(db);
            const QString cn = db.connectionName();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(cn);
            throw DbError(err);
        }
        Database d(db, Dialect::Sqlite, name);
        d.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        d.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        // SQLite's default page cache of 2 MiB is read again from the file for
        // every book over a busy account; up to 32 MiB keeps a year's working set.
        d.exec(QStringLiteral("PRAGMA cache_size=-32768"));
        return d;
    }

    bool databaseExists(const QString& name) override
    {
        requireValidName(name);
        return QFile::exists(fileOf(name));
    }

    void createDatabase(const QString& name) override
    {
        requireValidName(name);
        const QString file = fileOf(name);
        if (QFile::exists(file))
            throw DbError(QStringLiteral("数据库已存在：") + name);
        openFile(name, file); // creating the connection creates the file
        // The books are nobody else's to read; SQLite gives its journal files the same mode.
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    void dropDatabase(const QString& name) override
    {
        requireValidName(name);
        endSessions(name);
        const QString file = fileOf(name);
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            if (QFile::exists(file + suffix) && !QFile::remove(file + suffix))
                throw DbError(QStringLiteral("无法删除数据库文件：") + file + suffix);
        }
    }

    void renameDatabase(const QString& from, const QString& to) override
    {
        requireValidName(from);
        requireValidName(to);
        const QString target = fileOf(to);
        if (QFile::exists(target))
            throw DbError(QStringLiteral("数据库已存在：") + to);
        endSessions(from);
        const QString source = fileOf(from);
        if (!QFile::exists(source))
            throw DbError(QStringLiteral("数据库不存在：") + from);
        // The journal files go with the file, so nothing written is lost on the way.
        for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            QFile::remove(target + suffix);
            if (QFile::exists(source + suffix) && !QFile::rename(source + suffix, target + suffix))
                throw DbError(QStringLiteral("无法改名数据库文件：") + source + suffix);
        }
        if (!QFile::rename(source, target))
            throw DbError(QStringLiteral("无法改名数据库文件：") + source);
    }

    void endSessions(const QString& name) override
    {
        requireValidName(name);
        // Other processes cannot be ended on a file; our own connections are closed.
        const QString prefix = QStringLiteral("velmar:") + name + ':';
        for (const QString& cn : QSqlDatabase::connectionNames())
            if (cn.startsWith(prefix))
                QSqlDatabase::database(cn, false).close();
    }
};

// ---- PostgreSQL server -----------------------------------------------------

class PostgresEngine final : public Engine {
public:
    explicit PostgresEngine(const ConnectionSettings& s) : Engine(s) {}

    QString serverName(const QString& name) const
    {
        if (name == QLatin1String("master"))
            return dialect().maintenanceDatabase();
        return m_settings.prefix + name;
    }

    QString describe() const override
    {
        return QStringLiteral("PostgreSQL ") + m_settings.host + ':' + QString::number(m_settings.port);
    }

    Database connect(const QString& logical, const QString& serverDb)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), newConnectionName(logical));
        // The driver quotes these values itself; nothing is pasted into a connection string.
        db.setHostName(m_settings.host);
        db.setPort(m_settings.port);
        if (!m_settings.user.isEmpty())
            db.setUserName(m_settings.user);
        db.setDatabaseName(serverDb);
        // The session names its process, so that an exclusive claim can tell
        // this program's own sessions from everybody else's.
        QString opts = QStringLiteral("connect_timeout=10;application_name=") + processTag();
        // A connection test with typed fields uses those alone: a stored password
        // (ours or the user's ~/.pgpass) must not make a wrong or empty one pass.
        const QString pf = m_typedOnly ? VelmarHome::path() + QStringLiteral("/.no-password-file") : PasswordFile::path();
        if ((m_typedOnly || (!m_settings.osAuth && QFile::exists(pf))) && !pf.contains('\'') && !pf.contains('\\'))
            opts += QStringLiteral(";passfile='") + pf + '\'';
        db.setConnectOptions(opts);
        if (!db.open(m_settings.user, m_oneTimePassword)) {
            const QString err = driverError(db);
            const QString cn = db.connectionName();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(cn);
            throw DbError(err);
        }
        Database d(db, Dialect::Postgres, logical);
        d.exec(QStringLiteral("set client_min_messages to warning"));
        return d;
    }

    Database maintenance() { return connect(QStringLiteral("master"), dialect().maintenanceDatabase()); }

    void testConnection() override { maintenance(); }

    Database open(const QString& name) override
    {
        if (name == QLatin1String("master"))
            return connect(name, serverName(name));
        requireValidName(name);
        Database d;
        try {
            d = connect(name, serverName(name));
        } catch (const DbError&) {
            if (!IsClaimedDatabaseName(name) || !reopenAfterLostClaim(name))
                throw;
            d = connect(name, serverName(name));
        }
        return checkedSchema(name, std::move(d));
    }

    static QString processTag()
    {
        static const QString tag = QStringLiteral("velmar-%1-%2")
                                       .arg(QCoreApplication::applicationPid())
                                       .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
        return tag;
    }
    static QString claimKey(const QString& serverDb) { return QStringLiteral("velmar-claim:") + serverDb; }
    // Database names are checked against a fixed pattern before they get
    // here; one read back from the catalogue is quoted all the same.
    static QString quoted(const QString& serverDb) { return '"' + QString(serverDb).replace('"', QStringLiteral("\"\"")) + '"'; }

    // Client sessions on the database other than this program's own.
    static qint64 otherSessions(Database& m, const QString& serverDb)
    {
        return m.scalar(QStringLiteral("select count(*) from pg_stat_activity where datname=? and pid<>pg_backend_pid() "
                                       "and backend_type='client backend' and coalesce(application_name,'')<>?"),
                        {serverDb, processTag()})
            .toLongLong();
    }

    // A database closed to connections by a claim whose holder is gone (the
    // program ended without releasing it) is opened again; one whose holder is
    // still at work refuses with ClaimedRefusal. False: not closed by a claim.
    bool reopenAfterLostClaim(const QString& name)
    {
        const QString db = serverName(name);
        Database m = maintenance();
        Query q = m.exec(QStringLiteral("select datallowconn from pg_database where datname=?"), {db});
        if (!q.next() || q.value(0).toBool())
            return false;
        if (!m.scalar(QStringLiteral("select pg_try_advisory_lock(hashtext(?))"), {claimKey(db)}).toBool())
            throw VelmarError(ClaimedRefusal(name));
        m.exec(QStringLiteral("alter database %1 allow_connections true").arg(quoted(db)));
        m.exec(QStringLiteral("select pg_advisory_unlock(hashtext(?))"), {claimKey(db)});
        return true;
    }

    // The claim is an advisory lock held by a session of its own (so that it
    // ends with the program, however that ends) and the database closed to
    // new connections; it is refused while others are connected, also those
    // that came in just before it was closed.
    DatabaseClaim claimExclusive(const QString& name) override
    {
        requireValidName(name);
        const QString db = serverName(name);
        const QString key = claimKey(db);
        auto m = std::make_shared<Database>(maintenance());
        if (!m->scalar(QStringLiteral("select pg_try_advisory_lock(hashtext(?))"), {key}).toBool())
            throw VelmarError(InUseRefusal(name));
        // By its number: a restore renames the database while it holds the claim.
        const QVariant oid = m->scalar(QStringLiteral("select oid from pg_database where datname=?"), {db});
        DatabaseClaim claim([m, oid, key] {
            if (oid.isValid()) {
                const QString now =
                    m->scalar(QStringLiteral("select datname from pg_database where oid=?"), {oid}).toString();
                if (!now.isEmpty())
                    m->exec(QStringLiteral("alter database %1 allow_connections true").arg(quoted(now)));
            }
            m->exec(QStringLiteral("select pg_advisory_unlock(hashtext(?))"), {key});
        });
        if (otherSessions(*m, db) > 0)
            throw VelmarError(InUseRefusal(name));
        if (oid.isValid()) {
            m->exec(QStringLiteral("alter database %1 allow_connections false").arg(quoted(db)));
            if (otherSessions(*m, db) > 0)
                throw VelmarError(InUseRefusal(name));
        }
        return claim;
    }

    bool databaseExists(const QString& name) override
    {
        requireValidName(name);
        return maintenance().scalar(QStringLiteral("select count(*) from pg_database where datname=?"),
                                    {serverName(name)}).toLongLong() > 0;
    }

    void createDatabase(const QString& name) override
    {
        requireValidName(name);
        // An identifier cannot be bound; the name passed the fixed pattern above.
        maintenance().exec(QStringLiteral("create database \"%1\" encoding 'UTF8' template template0").arg(serverName(name)));
    }

    void dropDatabase(const QString& name) override
    {
        requireValidName(name);
        endSessions(name);
        // A session that connected after the sessions were ended would still
        // block the drop; from version 13 the server can end those itself.
        Database m = maintenance();
        const bool force = m.scalar(QStringLiteral("select current_setting('server_version_num')")).toInt() >= 130000;
        m.exec(QStringLiteral("drop database if exists \"%1\"").arg(serverName(name))
               + (force ? QStringLiteral(" with (force)") : QString()));
    }

    void renameDatabase(const QString& from, const QString& to) override
    {
        requireValidName(from);
        requireValidName(to);
        endSessions(from);
        // Identifiers cannot be bound; both names passed the fixed pattern above.
        maintenance().exec(QStringLiteral("alter database \"%1\" rename to \"%2\"").arg(serverName(from), serverName(to)));
    }

    void endSessions(const QString& name) override
    {
        requireValidName(name);
        const QString prefix = QStringLiteral("velmar:") + name + ':';
        for (const QString& cn : QSqlDatabase::connectionNames())
            if (cn.startsWith(prefix))
                QSqlDatabase::database(cn, false).close();
        maintenance().exec(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity "
                                          "where datname=? and pid<>pg_backend_pid()"),
                           {serverName(name)});
    }

    QString m_oneTimePassword; // only for a connection test with a typed password
    bool m_typedOnly = false;  // that test: no stored password either
    friend std::unique_ptr<Engine> makePostgresWithPassword(const ConnectionSettings&, const QString&);
};

} // namespace

std::unique_ptr<Engine> Engine::create(const ConnectionSettings& settings)
{
    if (settings.kind == ConnectionSettings::Kind::Postgres)
        return std::make_unique<PostgresEngine>(settings);
    return std::make_unique<SqliteEngine>(settings);
}

std::unique_ptr<Engine> Engine::fromString(const QString& connStr)
{
    return create(ConnectionSettings::parse(connStr));
}

std::unique_ptr<Engine> makePostgresWithPassword(const ConnectionSettings& s, const QString& password)
{
    auto e = std::make_unique<PostgresEngine>(s);
    e->m_oneTimePassword = password;
    e->m_typedOnly = true;
    return e;
}

const SqlDialect& Engine::dialect() const
{
    return SqlDialect::of(m_settings.kind == ConnectionSettings::Kind::Postgres ? Dialect::Postgres : Dialect::Sqlite);
}

void Engine::requireValidName(const QString& name)
{
    if (!IsValidDatabaseName(name))
        throw DbError(QStringLiteral("数据库名称无效：") + name);
}

QString Engine::keepCopyBeforeUpgrade(Database&, const QString&, int)
{
    return {};
}

Database Engine::checkedSchema(const QString& name, Database db)
{
    // Working copies of a restore are loaded from checked copies; only the
    // databases the programs use by name are upgraded.
    if (IsClaimedDatabaseName(name))
        SchemaVersion::OnOpen(*this, name, db);
    return db;
}

QString Engine::newConnectionName(const QString& name)
{
    static QAtomicInt counter;
    return QStringLiteral("velmar:") + name + ':' + QString::number(counter.fetchAndAddRelaxed(1));
}

HalfBuiltDatabase::HalfBuiltDatabase(HalfBuiltDatabase&& other) noexcept
    : m_engine(other.m_engine), m_name(std::move(other.m_name))
{
    other.m_engine = nullptr;
}

HalfBuiltDatabase::~HalfBuiltDatabase()
{
    if (!m_engine)
        return;
    try {
        m_engine->dropDatabase(m_name);
    } catch (...) {
        // Left behind; whoever builds this name again drops it first.
    }
}

void HalfBuiltDatabase::drop()
{
    if (!m_engine)
        return;
    m_engine->dropDatabase(m_name);
    m_engine = nullptr;
}
