#include "sysadmin/operators.h"

#include "common/database.h"
#include "common/errors.h"
#include "common/passwords.h"
#include "sysadmin/dmmain.h"
#include "sysadmin/permissions.h"

namespace SysAdmin {

bool IsProtectedOperator(const QString& operatorName) { return operatorName == QLatin1String("admin"); }

QList<OperatorRecord> Operators(Database& sys)
{
    QList<OperatorRecord> rows;
    Query q = sys.exec(QStringLiteral("select operno,opername,dept from operator order by operno"));
    while (q.next())
        rows << OperatorRecord{q.str(0), q.str(1), q.str(2)};
    return rows;
}

// ---- create ----------------------------------------------------------------------

QString CheckNewOperator(Database& sys, const NewOperator& in)
{
    if (in.name.isEmpty())
        return QStringLiteral("请输入操作员名称");
    if (in.password != in.confirmation)
        return QStringLiteral("两次输入的密码不一致");
    if (in.no.isEmpty())
        return QStringLiteral("请输入操作员编码");
    if (sys.scalar(QStringLiteral("select count(*) from operator where operno=?"), {in.no}).toLongLong() > 0)
        return QStringLiteral("编码已存在！");
    // A name differing only in letter case would pass the unique index yet be taken
    // for the same person by a reader of the log, and "ADMIN" for the administrator.
    if (sys.scalar(QStringLiteral("select count(*) from operator where lower(opername)=lower(?)"), {in.name}).toLongLong()
        > 0)
        return QStringLiteral("操作员名称已存在");
    return {};
}

void AddOperator(TdmSys& dm, const NewOperator& in)
{
    Database& sys = dm.conSys;
    RequireRight(sys, dm.Session.OperatorName, PermissionCode::Operators);
    // Hashing takes a moment; it is done before the writer lock is taken.
    const QString hash = HashPassword(in.password);
    Transaction t(sys);
    sys.lockForWrite(QStringLiteral("operator"));
    const QString refusal = CheckNewOperator(sys, in);
    if (!refusal.isEmpty())
        throw VelmarError(refusal);
    // Rights left under this name by an older system database are not inherited.
    sys.exec(QStringLiteral("delete from rolelist where opername=?"), {in.name});
    sys.exec(QStringLiteral("insert into operator(operno,opername,pwd,dept) values(?,?,?,?)"),
             {in.no, in.name, hash, in.dept});
    dm.Log(QStringLiteral("添加操作员") + in.name);
    t.commit();
}

// ---- delete ----------------------------------------------------------------------

QString DeleteOperatorRefusal(const QString& operatorName)
{
    return IsProtectedOperator(operatorName) ? QStringLiteral("此操作员不能被删除！") : QString();
}

void DeleteOperator(TdmSys& dm, const QString& operNo)
{
    Database& sys = dm.conSys;
    RequireRight(sys, dm.Session.OperatorName, PermissionCode::Operators);
    Transaction t(sys);
    sys.lockForWrite(QStringLiteral("operator"));
    Query q = sys.exec(QStringLiteral("select opername from operator where operno=?"), {operNo});
    if (!q.next())
        throw VelmarError(QStringLiteral("操作员不存在"));
    const QString name = q.str(0);
    const QString refusal = DeleteOperatorRefusal(name);
    if (!refusal.isEmpty())
        throw VelmarError(refusal);
    // Vouchers keep their signers' names as text: nothing else refers to the row.
    sys.exec(QStringLiteral("delete from operator where operno=?"), {operNo});
    sys.exec(QStringLiteral("delete from rolelist where opername=?"), {name});
    dm.Log(QStringLiteral("删除操作员") + name);
    t.commit();
}

// ---- permissions -----------------------------------------------------------------

QStringList RoleOperatorNames(Database& sys)
{
    QStringList names;
    Query q = sys.exec(QStringLiteral("select opername from operator where opername<>? order by operno"),
                       {QStringLiteral("admin")});
    while (q.next())
        names << q.str(0);
    return names;
}

QList<RoleItem> GrantableRoles(Database& sys)
{
    QList<RoleItem> roles;
    Query q = sys.exec(QStringLiteral("select roleid,rolename from roles where flag=0 order by roleid"));
    while (q.next())
        roles << RoleItem{int(q.i(0)), q.str(1).trimmed()};
    return roles;
}

QSet<int> GrantedRoles(Database& sys, const QString& operatorName)
{
    QSet<int> ids;
    Query q = sys.exec(QStringLiteral("select roleid from rolelist where opername=? order by roleid"), {operatorName});
    while (q.next())
        ids.insert(int(q.i(0)));
    return ids;
}

void SaveRoles(TdmSys& dm, const QString& operatorName, const QSet<int>& grant, const QSet<int>& withdraw)
{
    Database& sys = dm.conSys;
    RequireRight(sys, dm.Session.OperatorName, PermissionCode::OperatorRights);
    if (IsProtectedOperator(operatorName))
        throw VelmarError(QStringLiteral("此操作员的权限不能修改"));
    Transaction t(sys);
    sys.lockForWrite(QStringLiteral("operator"));
    // Rows written for a name nobody holds would wait for the next operator of that name.
    if (sys.scalar(QStringLiteral("select count(*) from operator where opername=?"), {operatorName}).toLongLong() == 0)
        throw VelmarError(QStringLiteral("操作员不存在"));
    for (int id : withdraw)
        sys.exec(QStringLiteral("delete from rolelist where opername=? and roleid=?"), {operatorName, id});
    // Only grantable codes; another administrator may have granted the same item meanwhile.
    for (int id : grant)
        sys.exec(QStringLiteral("insert into rolelist(opername,roleid) select ?,roleid from roles r where roleid=? "
                                "and flag=0 and not exists (select 1 from rolelist l where l.opername=? and "
                                "l.roleid=r.roleid)"),
                 {operatorName, id, operatorName});
    dm.Log(QStringLiteral("设定操作员") + operatorName + QStringLiteral("的权限"));
    t.commit();
}

// ---- own password ----------------------------------------------------------------

void ChangeOwnPassword(TdmSys& dm, const QString& oldPassword, const QString& newPassword,
                       const QString& confirmation)
{
    Database& sys = dm.conSys;
    if (newPassword != confirmation)
        throw VelmarError(QStringLiteral("两次输入的密码不一致"));
    RequireRight(sys, dm.Session.OperatorName, PermissionCode::ChangePassword);
    const QString hash = HashPassword(newPassword);
    Transaction t(sys);
    sys.lockForWrite(QStringLiteral("operator"));
    // The session's number and name together: an operator deleted and recreated
    // under the same name meanwhile is another person.
    if (sys.scalar(QStringLiteral("select count(*) from operator where operno=? and opername=?"),
                   {dm.Session.OperatorNo, dm.Session.OperatorName})
            .toLongLong()
        == 0)
        throw VelmarError(QStringLiteral("操作员不存在"));
    if (!dm.PasswordMatches(dm.Session.OperatorNo, oldPassword))
        throw VelmarError(QStringLiteral("输入的旧密码不正确"));
    sys.exec(QStringLiteral("update operator set pwd=? where operno=?"), {hash, dm.Session.OperatorNo});
    dm.Log(QStringLiteral("修改密码"));
    t.commit();
}

}
