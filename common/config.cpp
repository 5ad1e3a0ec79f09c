#include "common/config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#include "common/errors.h"

namespace {
QString g_home;
}

void VelmarHome::initFromArguments(QStringList& args)
{
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--home") && i + 1 < args.size()) {
            set(args[i + 1]);
            args.remove(i, 2);
            return;
        }
        if (args[i].startsWith(QLatin1String("--home="))) {
            set(args[i].mid(7));
            args.remove(i);
            return;
        }
    }
}

void VelmarHome::set(const QString& dir) { g_home = QDir(dir).absolutePath(); }

QString VelmarHome::path()
{
    if (g_home.isEmpty()) {
        const QString env = qEnvironmentVariable("VELMAR_HOME");
        if (!env.isEmpty())
            g_home = QDir(env).absolutePath();
        else
            g_home = QDir::homePath() + QStringLiteral("/.local/share/velmar");
    }
    QDir().mkpath(g_home);
    return g_home;
}

QString VelmarHome::subDir(const QString& name)
{
    const QString d = path() + '/' + name;
    // Databases, copies and working folders live here: made for the owner alone.
    if (!QFileInfo::exists(d) && QDir().mkpath(d))
        QFile::setPermissions(d, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return d;
}

QString VelmarHome::dataDir() { return subDir(QStringLiteral("data")); }
QString VelmarHome::configFile() { return path() + QStringLiteral("/config.ini"); }

QString ReadIniString(const QString& section, const QString& key, const QString& defaultValue)
{
    QSettings ini(VelmarHome::configFile(), QSettings::IniFormat);
    return ini.value(section + '/' + key, defaultValue).toString();
}

void WriteIniString(const QString& section, const QString& key, const QString& value)
{
    QSettings ini(VelmarHome::configFile(), QSettings::IniFormat);
    ini.setValue(section + '/' + key, value);
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw VelmarError(QStringLiteral("无法写入配置文件 ") + VelmarHome::configFile());
}

QString ReplaceFirst(const QString& source, const QString& oldText, const QString& newText)
{
    const int at = oldText.isEmpty() ? -1 : source.indexOf(oldText, 0, Qt::CaseSensitive);
    if (at < 0)
        return source;
    return source.left(at) + newText + source.mid(at + oldText.size());
}

namespace {
// The value of a key as it stands on its line of the file, unquoted and unescaped.
QString rawIniValue(const QString& section, const QString& key)
{
    QFile f(VelmarHome::configFile());
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    bool inSection = false;
    for (const QString& raw : QString::fromUtf8(f.readAll()).split('\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith('[')) {
            inSection = line.compare('[' + section + ']', Qt::CaseInsensitive) == 0;
            continue;
        }
        const int eq = line.indexOf('=');
        if (inSection && eq > 0 && line.left(eq).trimmed() == key)
            return line.mid(eq + 1).trimmed();
    }
    return {};
}
} // namespace

QString StoredConnectionString()
{
    const QString read = ReadIniString(QStringLiteral("System"), QStringLiteral("ConnStr"));
    // Written by hand without quotes, the INI reader takes the first ";" for the
    // start of a comment and keeps only what stands before it; the line holds it whole.
    const QString line = rawIniValue(QStringLiteral("System"), QStringLiteral("ConnStr"));
    if (!line.startsWith('"') && line.contains(';') && line.startsWith(read))
        return line;
    return read;
}

// ---- libpq password file ---------------------------------------------------

QString PasswordFile::path() { return VelmarHome::path() + QStringLiteral("/pgpass"); }

static QString pgpassEscape(const QString& v)
{
    QString r;
    for (QChar c : v) {
        if (c == ':' || c == '\\')
            r += '\\';
        r += c;
    }
    return r;
}

void PasswordFile::store(const QString& host, int port, const QString& user, const QString& password)
{
    if (password.contains('\n') || user.contains('\n') || host.contains('\n'))
        throw VelmarError(QStringLiteral("用户名或密码中不能含有换行符"));
    const QString head = pgpassEscape(host) + ':' + QString::number(port) + QStringLiteral(":*:") + pgpassEscape(user) + ':';
    QStringList lines;
    QFile old(path());
    if (old.open(QIODevice::ReadOnly)) {
        for (const QString& l : QString::fromUtf8(old.readAll()).split('\n', Qt::SkipEmptyParts))
            if (!l.startsWith(head))
                lines << l;
    }
    // An empty password is no password: the entry goes, rather than an empty one
    // that would be sent to the server.
    if (!password.isEmpty())
        lines << head + pgpassEscape(password);
    QSaveFile f(path());
    if (!f.open(QIODevice::WriteOnly))
        throw VelmarError(QStringLiteral("无法写入密码文件 ") + path());
    // Owner-only before the secret is written, so it is never readable by others.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write((lines.join('\n') + '\n').toUtf8());
    if (!f.commit())
        throw VelmarError(QStringLiteral("无法写入密码文件 ") + path());
    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
