#include "sysadmin/permissions.h"

#include "common/activitylog.h"
#include "common/database.h"
#include "common/errors.h"

namespace SysAdmin {

bool IsAdministrator(const QString& operatorName)
{
    return operatorName.toLower() == QLatin1String("admin");
}

QSet<int> GrantedCommands(Database& sys, const QString& operatorName)
{
    QSet<int> codes;
    Query q = sys.exec(QStringLiteral("select roleid from rolelist where opername=? and roleid between 3000 and 3999"),
                       {operatorName});
    while (q.next())
        codes.insert(int(q.i(0)));
    return codes;
}

bool MayUse(Database& sys, const QString& operatorName, int code)
{
    if (IsAdministrator(operatorName))
        return true;
    return sys.scalar(QStringLiteral("select count(*) from rolelist where opername=? and roleid=?"), {operatorName, code})
               .toLongLong()
        > 0;
}

QString RightRefusal(Database& sys, const QString& operatorName, int code)
{
    if (MayUse(sys, operatorName, code))
        return {};
    const QString name = sys.scalar(QStringLiteral("select rolename from roles where roleid=?"), {code}).toString().trimmed();
    return QStringLiteral("您没有") + (name.isEmpty() ? QStringLiteral("此项操作") : "“" + name + "”")
        + QStringLiteral("的权限");
}

void LogRefusal(Database& sys, const QString& operatorName, const QString& program, const QString& refusal)
{
    try {
        WriteActivityLog(sys, operatorName, SysAdminLogName(), QStringLiteral("拒绝执行(%1)：").arg(program) + refusal);
    } catch (const VelmarError&) {
        // The refusal stands whether or not it could be logged.
    }
}

void RequireRight(Database& sys, const QString& operatorName, int code, const QString& program)
{
    const QString refusal = RightRefusal(sys, operatorName, code);
    if (refusal.isEmpty())
        return;
    LogRefusal(sys, operatorName, program, refusal);
    throw VelmarError(refusal);
}

} // namespace SysAdmin
