#pragma once
#include <QString>

// The stored connection setting ("ConnStr" of config.ini), in our own
// "Key=value;Key=value" form. Values are percent-encoded where they hold
// "%", ";" or "=", so a host or user name can never add or change an attribute.
// It never holds a password.
//
//   Engine=embedded;Folder=/home/u/.local/share/velmar/data;Database=master
//   Engine=postgres;Host=db1;Port=5432;User=velmar;Auth=password;Database=master
struct ConnectionSettings {
    enum class Kind { Embedded, Postgres };
    Kind kind = Kind::Embedded;
    QString folder;          // embedded: where the <name>.db files live (empty: the home's data/)
    QString host;            // postgres
    int port = 5432;         // postgres
    QString user;            // postgres; empty with operating-system authentication
    bool osAuth = false;     // postgres: no password, the server trusts the system user
    QString prefix;          // postgres: prepended to every database name on the server
    QString database = QStringLiteral("master");

    QString toString() const;
    // Throws VelmarError for a string that names no known engine.
    static ConnectionSettings parse(const QString& text);
    // The setting for one database: only the database attribute changes.
    ConnectionSettings forDatabase(const QString& name) const;
    QString engineName() const;
};

// The logical name of an account set's database: "kvtdemo" for "000", else "kvt" + code.
QString AccountSetDatabaseName(const QString& ztcode);
// "kvtsys", "kvtdemo" or "kvt" followed by digits, each also with "new" or "old"
// after "kvt" (a restore's working names); nothing else reaches a statement.
bool IsValidDatabaseName(const QString& name);
