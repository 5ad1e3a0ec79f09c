#include "common/about.h"

#include "common/config.h"
#include "common/connsettings.h"
#include "common/errors.h"

QString ProgramVersion() { return QStringLiteral(VELMAR_VERSION); }

QStringList AboutLines(const QString& program)
{
    QStringList lines;
    lines << program + QStringLiteral("  版本 ") + ProgramVersion();
    lines << QStringLiteral("Velmar 主目录：") + VelmarHome::path();
    const QString stored = StoredConnectionString();
    try {
        const ConnectionSettings s = ConnectionSettings::parse(stored);
        if (s.kind == ConnectionSettings::Kind::Embedded) {
            lines << QStringLiteral("数据库：内置数据库(SQLite)");
            lines << QStringLiteral("数据文件夹：") + (s.folder.isEmpty() ? VelmarHome::dataDir() : s.folder);
        } else {
            lines << QStringLiteral("数据库：PostgreSQL");
            lines << QStringLiteral("服务器：%1:%2").arg(s.host.isEmpty() ? QStringLiteral("localhost") : s.host)
                         .arg(s.port);
            if (!s.user.isEmpty())
                lines << QStringLiteral("用户：") + s.user;
        }
    } catch (const VelmarError&) {
        lines << QStringLiteral("数据库：未设置");
    }
    return lines;
}
