#pragma once
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "common/database.h"
#include "common/engine.h"
#include "common/session.h"

// The code layout of the demo set and of every chart the tests build (4-2-2).
inline AccountCodeLayout TestLayout() { return AccountCodeLayout::fromLevels({4, 2, 2}); }

// Engines the tests run on: the one VELMAR_TEST_ENGINE names (CTest runs each
// database test once per engine), else "sqlite" always and "postgres" when the
// test run names a server in VELMAR_TEST_PG (./run test starts a throw-away one).
namespace TestEnv {
QStringList engines();
// Adds an "engine" column and one row per engine, named "<prefix> [engine]"
// (call inside a _data() function after the other columns are added; use addRows instead
// when there are no other columns).
void addEngineColumn();
void addEngineRows();
}

// A fresh Velmar home (config.ini, data/) for one test, removed afterwards, and
// an engine of the given kind whose databases belong to this fixture alone.
// The waits of failed logins asked for in this test program, in order (the
// fixture puts a sleeper in that only records them).
QList<int>& TestLoginWaits();

class TestFixture {
public:
    explicit TestFixture(const QString& engineName);
    ~TestFixture();
    TestFixture(const TestFixture&) = delete;

    Engine& engine() { return *m_engine; }
    QString home() const { return m_home.path(); }
    QString connectionString() const { return m_engine->settings().toString(); }

    // kvtsys with its seed rows (operators get the password given).
    Database createSystem(const QString& adminPassword = QString());
    // kvtsys and kvtdemo as the first run leaves them.
    void createSystemAndDemo(const QString& adminPassword = QString());
    // An empty account-set database from the template, for the year.
    Database createAccountSet(const QString& dbName = QStringLiteral("kvt001"), int year = 2026);
    // kvtsys and the account set kvt001 as the first schema, from before databases
    // recorded their version, left them (tests/support/firstschema): laid on
    // connections that are never upgraded, so that the next open finds version 1.
    void createFirstSchemaHome();
    // That fixture's folder.
    static QString firstSchemaDir();
    // A session for an account set with the given level lengths.
    static SessionContext session(const QList<int>& levels = {4, 2, 2}, int year = 2026, int startMonth = 1);
    // The connection goes away under the program's feet: PostgreSQL ends its
    // session on the server (as a restart would), the embedded engine closes it.
    void cutConnection(Database& db);
    // After cutConnection: the server is back. PostgreSQL's next statement
    // connects again by itself; an embedded connection is opened again here.
    static void restoreConnection(Database& db);

private:
    QTemporaryDir m_home;
    std::unique_ptr<Engine> m_engine;
    QStringList m_created;
};

// Another program holding a database open: a child process that opens it
// through the engine, as the programs do, and keeps it until stopped.
class OtherProgram {
public:
    OtherProgram() = default;
    ~OtherProgram() { stop(); }
    OtherProgram(const OtherProgram&) = delete;
    // "open" once it holds the database, else "refused " and the reason.
    QString open(const QString& connectionString, const QString& dbName);
    // Lets go of the database and waits for the process to end.
    void stop();

private:
    std::unique_ptr<QProcess> m_process;
};

// Packs the files under a folder into a zip archive, their paths relative to
// it: an .xlsx written part by part, as another spreadsheet program writes it.
bool ZipFolder(const QString& folder, const QString& target);
