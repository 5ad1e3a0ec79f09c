#include "ledger/shell/permissions.h"

#include "common/activitylog.h"
#include "common/database.h"
#include "common/errors.h"

namespace Permissions {

bool IsAdministrator(const QString& operatorName)
{
    return operatorName.toLower() == QLatin1String("admin");
}

QSet<int> GrantedCodes(Database& sys, const QString& operatorName)
{
    QSet<int> codes;
    Query q = sys.exec(QStringLiteral("select roleid from rolelist where opername=? order by roleid"), {operatorName});
    while (q.next())
        codes.insert(int(q.i(0)));
    return codes;
}

QSet<int> HiddenCodes(Database& sys)
{
    QSet<int> codes;
    Query q = sys.exec(QStringLiteral("select roleid from roles where flag=1"));
    while (q.next())
        codes.insert(int(q.i(0)));
    return codes;
}

bool MayRun(Database& sys, const QString& operatorName, int code)
{
    if (IsAdministrator(operatorName))
        return true;
    return sys.exec(QStringLiteral("select roleid from rolelist where opername=? and roleid=?"), {operatorName, code})
        .next();
}

QString NoRightText() { return QStringLiteral("您没有使用该功能的权限"); }

} // namespace Permissions

bool TidyMenuEntries(QList<MenuEntryState>& entries)
{
    static const QString sep = QStringLiteral("-");
    bool hasContent = false;
    int lastVisible = -1;
    for (int i = 0; i < entries.size(); ++i) {
        MenuEntryState& e = entries[i];
        if (e.visible && e.caption != sep)
            hasContent = true;
        if (e.caption == sep && (lastVisible < 0 || entries[lastVisible].caption == sep))
            e.visible = false;
        if (e.visible)
            lastVisible = i;
    }
    if (lastVisible >= 0 && entries[lastVisible].caption == sep)
        entries[lastVisible].visible = false;
    return hasContent;
}

namespace Permissions {

void LogRefusal(Database& sys, const QString& operatorName, const QString& setName, const QString& program, int code)
{
    try {
        const QString name =
            sys.scalar(QStringLiteral("select rolename from roles where roleid=?"), {code}).toString().trimmed();
        WriteActivityLog(sys, operatorName, setName,
                         QStringLiteral("拒绝执行(%1)：").arg(program) + NoRightText() + QStringLiteral("“") + name
                             + QStringLiteral("”"));
    } catch (const VelmarError&) {
    }
}

} // namespace Permissions
