#pragma once
#include <QString>
#include <QStringList>

// The Velmar home: config.ini, data/, rep/, backup/, restore/.
// Chosen by --home DIR, else $VELMAR_HOME, else ~/.local/share/velmar.
namespace VelmarHome {
// Reads --home from the program's arguments (and removes it); call before anything else.
void initFromArguments(QStringList& args);
void set(const QString& dir);
QString path();
QString dataDir();
QString configFile();
QString subDir(const QString& name); // created when missing
}

// config.ini routines; each call opens and closes the file.
QString ReadIniString(const QString& section, const QString& key, const QString& defaultValue = QString());
// Throws VelmarError when the file cannot be written.
void WriteIniString(const QString& section, const QString& key, const QString& value);

// Source with the first occurrence of oldText replaced; case matters.
QString ReplaceFirst(const QString& source, const QString& oldText, const QString& newText);

// The stored connection setting, or empty text.
QString StoredConnectionString();

// The libpq password file kept beside config.ini, readable by its owner only.
namespace PasswordFile {
QString path();
// Adds or replaces the entry for host:port:user. Throws VelmarError on failure.
void store(const QString& host, int port, const QString& user, const QString& password);
}
