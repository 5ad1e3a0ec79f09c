#include "sysadmin/sysadmincore.h"

#include "common/config.h"
#include "common/connsettings.h"
#include "common/dbswap.h"
#include "common/engine.h"
#include "common/errors.h"
#include "common/initializer.h"

namespace SysAdmin {

void TakePasswordArgument(QStringList& args)
{
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--admin-password") && i + 1 < args.size()) {
            Initializer::SetInitialPassword(args[i + 1]);
            args.remove(i, 2);
            return;
        }
        if (args[i].startsWith(QLatin1String("--admin-password="))) {
            Initializer::SetInitialPassword(args[i].mid(17));
            args.remove(i);
            return;
        }
    }
}

QString InitWithoutWindow()
{
    QString conn = StoredConnectionString();
    if (conn.isEmpty()) {
        conn = ConnectionSettings().toString();
        WriteIniString(QStringLiteral("System"), QStringLiteral("ConnStr"), conn);
    }
    std::unique_ptr<Engine> engine = Engine::fromString(conn);
    engine->testConnection();
    DatabaseSwap::RecoverInterruptedSwap(*engine);
    const bool created = Initializer::EnsureSystemDatabases(*engine);
    return (created ? QStringLiteral("已创建系统库和演示帐套：") : QStringLiteral("系统库已存在：")) + engine->describe();
}

} // namespace SysAdmin
