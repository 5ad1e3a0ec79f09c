#include "sysadmin/operators.h"

#include <algorithm>

#include "common/database.h"
#include "common/errors.h"
#include "common/passwords.h"
#include "common/signon.h"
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
    const QString weak = NewPasswordRefusal(in.password, in.confirmation);
    if (!weak.isEmpty())
        return weak;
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

bool SaveRoles(TdmSys& dm, const QString& operatorName, const QSet<int>& grant, const QSet<int>& withdraw)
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
    auto held = [&](int id) {
        return sys.scalar(QStringLiteral("select count(*) from rolelist where opername=? and roleid=?"), {operatorName, id})
                   .toLongLong()
            > 0;
    };
    QList<int> added, removed;
    for (int id : withdraw)
        if (held(id)) {
            sys.exec(QStringLiteral("delete from rolelist where opername=? and roleid=?"), {operatorName, id});
            removed << id;
        }
    // Only grantable codes; another administrator may have granted the same item meanwhile.
    for (int id : grant) {
        const bool grantable =
            sys.scalar(QStringLiteral("select count(*) from roles where roleid=? and flag=0"), {id}).toLongLong() > 0;
        if (grantable && !held(id)) {
            sys.exec(QStringLiteral("insert into rolelist(opername,roleid) values(?,?)"), {operatorName, id});
            added << id;
        }
    }
    if (added.isEmpty() && removed.isEmpty())
        return false;
    std::sort(added.begin(), added.end());
    std::sort(removed.begin(), removed.end());
    auto names = [&](const QList<int>& ids) {
        QStringList r;
        for (int id : ids)
            r << sys.scalar(QStringLiteral("select rolename from roles where roleid=?"), {id}).toString().trimmed();
        return r.join(QStringLiteral("、"));
    };
    QStringList what;
    if (!added.isEmpty())
        what << QStringLiteral("增加") + names(added);
    if (!removed.isEmpty())
        what << QStringLiteral("取消") + names(removed);
    dm.Log(QStringLiteral("设定操作员") + operatorName + QStringLiteral("的权限：") + what.join(QStringLiteral("；")));
    t.commit();
    return true;
}

// ---- own password ----------------------------------------------------------------

void ChangeOwnPassword(TdmSys& dm, const QString& oldPassword, const QString& newPassword,
                       const QString& confirmation)
{
    // Every operator keeps his own password, whatever else he may do.
    ChangeOperatorPassword(dm.conSys, dm.Session.OperatorNo, dm.Session.OperatorName, oldPassword, newPassword,
                           confirmation);
    dm.Log(QStringLiteral("修改密码"));
}

QString ResetPasswordRefusal(const TdmSys& dm, const QString& operatorName)
{
    // admin holds every right: a password others could set would hand them all of it.
    if (IsProtectedOperator(operatorName))
        return QStringLiteral("admin的密码只能由本人修改");
    if (operatorName == dm.Session.OperatorName)
        return QStringLiteral("请用“修改密码”修改自己的密码");
    return {};
}

void ResetPassword(TdmSys& dm, const QString& operNo, const QString& newPassword, const QString& confirmation)
{
    Database& sys = dm.conSys;
    RequireRight(sys, dm.Session.OperatorName, PermissionCode::Operators);
    const QString weak = NewPasswordRefusal(newPassword, confirmation);
    if (!weak.isEmpty())
        throw VelmarError(weak);
    const QString hash = HashPassword(newPassword);
    Transaction t(sys);
    sys.lockForWrite(QStringLiteral("operator"));
    Query q = sys.exec(QStringLiteral("select opername from operator where operno=?"), {operNo});
    if (!q.next())
        throw VelmarError(QStringLiteral("操作员不存在"));
    const QString name = q.str(0);
    const QString refusal = ResetPasswordRefusal(dm, name);
    if (!refusal.isEmpty())
        throw VelmarError(refusal);
    sys.exec(QStringLiteral("update operator set pwd=?, pwdreset=1 where operno=?"), {hash, operNo});
    // A forgotten password's owner is no longer kept waiting by his own failures.
    sys.exec(QStringLiteral("delete from loginfail where opername=?"), {name});
    dm.Log(QStringLiteral("重置操作员") + name + QStringLiteral("的密码"));
    t.commit();
}

}
