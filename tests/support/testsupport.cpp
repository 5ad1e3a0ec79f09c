#include "tests/support/testsupport.h"

#include <QAtomicInt>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <zip.h>

#include "common/config.h"
#include "common/initializer.h"
#include "common/seedloader.h"
#include "common/passwords.h"
#include "common/signon.h"

namespace {
// CTest runs each database test once per engine; the PostgreSQL run of a
// machine without a server has nothing to test and says so with the code
// CTest counts as skipped, before any test case starts.
[[maybe_unused]] const bool engineAvailable = [] {
    if (qEnvironmentVariable("VELMAR_TEST_ENGINE") == QLatin1String("postgres")
        && qEnvironmentVariable("VELMAR_TEST_PG").isEmpty()) {
        std::fputs("VELMAR_TEST_PG names no PostgreSQL server: skipped\n", stderr);
        std::exit(77);
    }
    return true;
}();
} // namespace

QStringList TestEnv::engines()
{
    // One engine when CTest chose it; run by hand, every engine available.
    const QString only = qEnvironmentVariable("VELMAR_TEST_ENGINE");
    if (!only.isEmpty())
        return {only};
    QStringList e{QStringLiteral("sqlite")};
    if (!qEnvironmentVariable("VELMAR_TEST_PG").isEmpty())
        e << QStringLiteral("postgres");
    return e;
}

void TestEnv::addEngineColumn() { QTest::addColumn<QString>("engine"); }

void TestEnv::addEngineRows()
{
    addEngineColumn();
    for (const QString& e : engines())
        QTest::newRow(qPrintable(e)) << e;
}

QList<int>& TestLoginWaits()
{
    static QList<int> waits;
    return waits;
}

TestFixture::TestFixture(const QString& engineName)
{
    VelmarHome::set(m_home.path());
    // Failed logins in tests are counted, not waited for.
    CurrentLoginPacing().sleep = [](int seconds) { TestLoginWaits() << seconds; };
    ConnectionSettings s;
    if (engineName == QLatin1String("postgres")) {
        s = ConnectionSettings::parse(qEnvironmentVariable("VELMAR_TEST_PG"));
        // Each fixture works in databases of its own on the shared test server.
        static QAtomicInt counter;
        s.prefix = QStringLiteral("t%1_%2_").arg(QCoreApplication::applicationPid()).arg(counter.fetchAndAddRelaxed(1));
    } else {
        s.kind = ConnectionSettings::Kind::Embedded;
        s.folder = m_home.path() + QStringLiteral("/data");
    }
    m_engine = Engine::create(s);
}

TestFixture::~TestFixture()
{
    if (m_engine->dialect().kind() == Dialect::Postgres) {
        for (const QString& name : {QStringLiteral("kvtsys"), QStringLiteral("kvtdemo")})
            m_created << name;
        for (const QString& name : m_created) {
            try {
                if (m_engine->databaseExists(name))
                    m_engine->dropDatabase(name);
            } catch (...) {
            }
        }
    }
}

namespace {
// The first run gives the password to admin alone; the fixtures give it to
// every seeded operator, so that a test logs in as whom it needs.
void giveEveryonePassword(Engine& engine, const QString& password)
{
    Database sys = engine.open(QStringLiteral("kvtsys"));
    Query q = sys.exec(QStringLiteral("select operno from operator where opername<>'admin'"));
    QStringList numbers;
    while (q.next())
        numbers << q.str(0);
    for (const QString& no : numbers)
        sys.exec(QStringLiteral("update operator set pwd=? where operno=?"), {HashPassword(password), no});
}
} // namespace

Database TestFixture::createSystem(const QString& adminPassword)
{
    Initializer::SetInitialPassword(adminPassword);
    Initializer::CreateSystemDatabase(*m_engine);
    giveEveryonePassword(*m_engine, adminPassword);
    return m_engine->open(QStringLiteral("kvtsys"));
}

void TestFixture::createSystemAndDemo(const QString& adminPassword)
{
    Initializer::SetInitialPassword(adminPassword);
    Initializer::EnsureSystemDatabases(*m_engine);
    giveEveryonePassword(*m_engine, adminPassword);
}

Database TestFixture::createAccountSet(const QString& dbName, int year)
{
    m_engine->createDatabase(dbName);
    m_created << dbName;
    Database db = m_engine->open(dbName);
    Transaction t(db);
    Initializer::LayAccountSetTemplate(db, year);
    t.commit();
    return db;
}

QString TestFixture::firstSchemaDir() { return QStringLiteral(VELMAR_FIRSTSCHEMA_DIR); }

void TestFixture::createFirstSchemaHome()
{
    for (const auto& [name, kind] : {std::pair{QStringLiteral("kvtsys"), QStringLiteral("sys")},
                                     std::pair{QStringLiteral("kvt001"), QStringLiteral("zt")}}) {
        m_engine->createDatabase(name);
        m_created << name;
        // An empty database is no database of its kind yet: this open upgrades nothing.
        Database db = m_engine->open(name);
        QFile script(firstSchemaDir() + '/' + kind + QStringLiteral(".sql"));
        if (!script.open(QIODevice::ReadOnly))
            throw VelmarError(QStringLiteral("missing ") + script.fileName());
        Transaction t(db);
        db.execScript(QString::fromUtf8(script.readAll()));
        QDirIterator rows(firstSchemaDir() + '/' + kind, {QStringLiteral("*.tsv")}, QDir::Files);
        while (rows.hasNext()) {
            const QFileInfo f(rows.next());
            SeedLoader::loadTable(db, f.filePath(), f.completeBaseName(), 2026);
        }
        t.commit();
    }
}

SessionContext TestFixture::session(const QList<int>& levels, int year, int startMonth)
{
    SessionContext s;
    s.OperatorNo = QStringLiteral("001");
    s.OperatorName = QStringLiteral("admin");
    s.BusinessDate = QStringLiteral("%1-%2-15").arg(year).arg(startMonth, 2, 10, QLatin1Char('0'));
    s.AccountSetCode = QStringLiteral("001");
    s.AccountSetName = QStringLiteral("测试帐套");
    s.AccountYear = year;
    s.StartMonth = startMonth;
    s.SupervisorName = QStringLiteral("admin");
    s.CodeLayout = AccountCodeLayout::fromLevels(levels);
    return s;
}

void TestFixture::cutConnection(Database& db)
{
    if (!db.isPostgres()) {
        db.close();
        return;
    }
    qint64 pid = 0;
    try {
        pid = db.scalar(QStringLiteral("select pg_backend_pid()")).toLongLong();
    } catch (const DbError&) {
        // Cut before and not used since: this statement connects it again.
        pid = db.scalar(QStringLiteral("select pg_backend_pid()")).toLongLong();
    }
    Database other = db.name() == QLatin1String("master") ? m_engine->open(QStringLiteral("master")) : m_engine->open(db.name());
    other.exec(QStringLiteral("select pg_terminate_backend(?)"), {pid});
    // The server ends the session asynchronously; wait until it is gone.
    for (int i = 0; i < 100; ++i) {
        if (other.scalar(QStringLiteral("select count(*) from pg_stat_activity where pid=?"), {pid}).toInt() == 0)
            return;
        QThread::msleep(20);
    }
}

void TestFixture::restoreConnection(Database& db)
{
    if (!db.isPostgres() && !db.handle().isOpen()) {
        QSqlDatabase h = db.handle();
        h.open();
    }
}

bool ZipFolder(const QString& folder, const QString& target)
{
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(target).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return false;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly)) {
            zip_discard(z);
            return false;
        }
        const QByteArray data = f.readAll();
        void* copy = malloc(size_t(qMax<qsizetype>(data.size(), 1)));
        memcpy(copy, data.constData(), size_t(data.size()));
        zip_source_t* src = zip_source_buffer(z, copy, zip_uint64_t(data.size()), 1);
        const QByteArray name = QDir(folder).relativeFilePath(f.fileName()).toUtf8();
        if (!src || zip_file_add(z, name.constData(), src, ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
    }
    return zip_close(z) == 0;
}

QString OtherProgram::open(const QString& connectionString, const QString& dbName)
{
    stop();
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(QStringLiteral(VELMAR_HOLDDB), {connectionString, dbName});
    if (!m_process->waitForStarted(30000))
        return QStringLiteral("not started");
    while (!m_process->canReadLine())
        if (!m_process->waitForReadyRead(30000))
            break;
    return QString::fromUtf8(m_process->readLine()).trimmed();
}

void OtherProgram::stop()
{
    if (!m_process)
        return;
    m_process->closeWriteChannel();
    if (!m_process->waitForFinished(30000))
        m_process->kill();
    m_process->waitForFinished(5000);
    m_process.reset();
}
