#pragma once
#include <QString>
#include <QStringList>
#include <memory>

#include "common/claims.h"
#include "common/connsettings.h"
#include "common/database.h"

// What the programs need of a database server: open a database by its logical
// name, and create, drop and check databases. Every difference between the
// engines that is not plain SQL lives behind this interface.
class Engine {
public:
    virtual ~Engine() = default;
    static std::unique_ptr<Engine> create(const ConnectionSettings& settings);
    // From the stored text form; throws VelmarError when it cannot be read.
    static std::unique_ptr<Engine> fromString(const QString& connStr);

    const ConnectionSettings& settings() const { return m_settings; }
    const SqlDialect& dialect() const;
    // Human description for status bars: "内嵌数据库 /path" or "PostgreSQL host:port".
    virtual QString describe() const = 0;

    // Connects to the server (embedded: makes sure the data folder is usable).
    // Throws DbError with the driver's text.
    virtual void testConnection() = 0;
    // Opens a database by logical name ("kvtsys", "kvtdemo", "kvt001").
    virtual Database open(const QString& name) = 0;
    virtual bool databaseExists(const QString& name) = 0;
    // An empty database; the caller lays the schema.
    virtual void createDatabase(const QString& name) = 0;
    virtual void dropDatabase(const QString& name) = 0;
    // Gives a database another name; the new name must be free. Ends the other
    // sessions on it first.
    virtual void renameDatabase(const QString& from, const QString& to) = 0;
    // Ends every other connection to the database (before a drop or a restore).
    virtual void endSessions(const QString& name) = 0;

    // Every open of the system database or an account set holds a shared claim
    // on it for as long as the connection lives (the embedded engine: a lock
    // on a file beside the database; the server: the session itself). Whatever
    // replaces, removes or empties such a database takes this first: refused
    // with InUseRefusal while another program has it open, and until released
    // no other program can open it. This program's own connections are left
    // alone (those of the server are ended by a drop or rename, as before).
    virtual DatabaseClaim claimExclusive(const QString& name) = 0;

    // Keeps the database as it stands before an upgrade changes its schema: the
    // embedded engine copies the file to <file>.v<version>.bak beside it; the
    // server keeps none (its upgrade runs under the exclusive claim, in
    // transactions). Returns the copy's path, or "".
    virtual QString keepCopyBeforeUpgrade(Database& db, const QString& name, int version);

protected:
    explicit Engine(const ConnectionSettings& s) : m_settings(s) {}
    static void requireValidName(const QString& name);
    static QString newConnectionName(const QString& name);
    // Every open of the system database or an account set passes through here:
    // an older schema is upgraded, a newer one refused.
    Database checkedSchema(const QString& name, Database db);
    ConnectionSettings m_settings;
};

// A database being built: dropped again unless keep() is called, so that a
// creation that fails half-way leaves nothing behind. Adopts a database the
// caller has just created.
class HalfBuiltDatabase {
public:
    HalfBuiltDatabase(Engine& engine, const QString& name) : m_engine(&engine), m_name(name) {}
    HalfBuiltDatabase(HalfBuiltDatabase&& other) noexcept;
    HalfBuiltDatabase& operator=(HalfBuiltDatabase&&) = delete;
    HalfBuiltDatabase(const HalfBuiltDatabase&) = delete;
    HalfBuiltDatabase& operator=(const HalfBuiltDatabase&) = delete;
    // Drops what is left, quietly: the failure that brought us here is the one to report.
    ~HalfBuiltDatabase();
    const QString& name() const { return m_name; }
    // The database is complete (or has become another one): it stays.
    void keep() { m_engine = nullptr; }
    // Drops it now, letting a failure through.
    void drop();

private:
    Engine* m_engine;
    QString m_name;
};

// A PostgreSQL engine that uses a typed password for its connections without
// storing it (the connection dialog's test).
std::unique_ptr<Engine> makePostgresWithPassword(const ConnectionSettings& settings, const QString& password);
