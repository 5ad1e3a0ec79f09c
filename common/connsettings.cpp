#include "common/connsettings.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include "common/errors.h"

static QString enc(const QString& v)
{
    return QString::fromUtf8(QUrl::toPercentEncoding(v, QByteArray(" /:.-_~@()[]!$&'*+,"), QByteArray()));
}
static QString dec(const QString& v) { return QUrl::fromPercentEncoding(v.toUtf8()); }

QString ConnectionSettings::engineName() const
{
    return kind == Kind::Embedded ? QStringLiteral("embedded") : QStringLiteral("postgres");
}

QString ConnectionSettings::toString() const
{
    QStringList parts;
    parts << "Engine=" + engineName();
    if (kind == Kind::Embedded) {
        if (!folder.isEmpty())
            parts << "Folder=" + enc(folder);
    } else {
        parts << "Host=" + enc(host) << "Port=" + QString::number(port);
        if (!user.isEmpty())
            parts << "User=" + enc(user);
        parts << QStringLiteral("Auth=") + (osAuth ? "os" : "password");
        if (!prefix.isEmpty())
            parts << "Prefix=" + enc(prefix);
    }
    parts << "Database=" + enc(database);
    return parts.join(';');
}

ConnectionSettings ConnectionSettings::parse(const QString& text)
{
    // A setting that cannot be read whole is refused, showing what was read:
    // taken with defaults filled in, it would quietly reach another server.
    auto refuse = [&text](const QString& what) {
        return VelmarError(QStringLiteral("连接参数") + what + QStringLiteral("：") + text);
    };
    ConnectionSettings s;
    bool engineSeen = false, hostSeen = false, portSeen = false;
    for (const QString& part : text.split(';', Qt::SkipEmptyParts)) {
        const int eq = part.indexOf('=');
        if (eq <= 0)
            continue;
        const QString key = part.left(eq).trimmed().toLower();
        const QString value = dec(part.mid(eq + 1).trimmed());
        if (key == "engine") {
            engineSeen = true;
            if (value == "embedded" || value == "sqlite")
                s.kind = Kind::Embedded;
            else if (value == "postgres" || value == "postgresql")
                s.kind = Kind::Postgres;
            else
                throw VelmarError(QStringLiteral("连接参数中的数据库引擎无法识别：") + value);
        } else if (key == "folder") {
            s.folder = value;
        } else if (key == "host") {
            hostSeen = !value.isEmpty();
            s.host = value;
        } else if (key == "port") {
            bool ok = false;
            const int p = value.toInt(&ok);
            if (!ok || p <= 0 || p >= 65536)
                throw refuse(QStringLiteral("中的端口无效"));
            portSeen = true;
            s.port = p;
        } else if (key == "user") {
            s.user = value;
        } else if (key == "auth") {
            s.osAuth = value == "os";
        } else if (key == "prefix") {
            static const QRegularExpression re(QStringLiteral("^[a-z0-9_]{0,20}$"));
            if (!re.match(value).hasMatch())
                throw VelmarError(QStringLiteral("连接参数中的数据库前缀无效"));
            s.prefix = value;
        } else if (key == "database") {
            s.database = value;
        }
    }
    if (!engineSeen)
        throw refuse(QStringLiteral("无法识别"));
    if (s.kind == Kind::Postgres && !hostSeen)
        throw refuse(QStringLiteral("缺少服务器名(Host)"));
    if (s.kind == Kind::Postgres && !portSeen)
        throw refuse(QStringLiteral("缺少端口(Port)"));
    return s;
}

ConnectionSettings ConnectionSettings::forDatabase(const QString& name) const
{
    ConnectionSettings s = *this;
    s.database = name;
    return s;
}

QString AccountSetDatabaseName(const QString& ztcode)
{
    return ztcode == QLatin1String("000") ? QStringLiteral("kvtdemo") : QStringLiteral("kvt") + ztcode;
}

bool IsValidDatabaseName(const QString& name)
{
    // kvtnew… and kvtold… are the working names of a restore: the copy being built
    // and the database it replaces.
    static const QRegularExpression re(QStringLiteral("^kvt(new|old)?(sys|demo|[0-9]{1,20})$"));
    return re.match(name).hasMatch();
}
