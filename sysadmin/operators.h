#pragma once
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class Database;
class TdmSys;

// Operators, the permissions granted to them and their passwords. An operator's
// name is the identity the rest of the system knows: permissions, the log and
// the signatures on vouchers all hang on it, so names are unique.
namespace SysAdmin {

struct OperatorRecord {
    QString no;
    QString name;
    QString dept;
};

struct NewOperator {
    QString no;
    QString name;
    QString password;
    QString confirmation;
    QString dept;
};

struct RoleItem {
    int roleid = 0;
    QString name; // trimmed
};

// The operator who holds every right and can lose none of them; the name compared exactly.
bool IsProtectedOperator(const QString& operatorName);

QList<OperatorRecord> Operators(Database& sys);

// The creation dialog's checks, first refusal in order, or empty text.
QString CheckNewOperator(Database& sys, const NewOperator& in);
// Stores the operator with the password's hash and logs "添加操作员" + name, as one
// step. Throws VelmarError with the refusal when a check fails.
void AddOperator(TdmSys& dm, const NewOperator& in);

// "此操作员不能被删除！" for admin, else empty.
QString DeleteOperatorRefusal(const QString& operatorName);
// Removes the operator and every permission granted to the name, and logs it,
// as one step: a later operator of the same name starts without rights.
void DeleteOperator(TdmSys& dm, const QString& operNo);

// The names the permission dialog offers: every operator but admin.
QStringList RoleOperatorNames(Database& sys);
// The permissions that can be granted, in roleid order.
QList<RoleItem> GrantableRoles(Database& sys);
QSet<int> GrantedRoles(Database& sys, const QString& operatorName);
// Writes only what changed since the dialog loaded it: grants what was newly
// ticked, withdraws what was newly unticked; other rows of the name, and items
// another administrator changed meanwhile, stay as they are. One transaction,
// logged "设定操作员" + name + "的权限：" with the rights added and withdrawn.
// False when nothing needed writing (nothing is logged then).
bool SaveRoles(TdmSys& dm, const QString& operatorName, const QSet<int>& grant, const QSet<int>& withdraw);

// The logged-in operator's own password, whatever his rights. Throws
// VelmarError with the refusal (ChangeOperatorPassword); stores the new hash
// and logs "修改密码".
void ChangeOwnPassword(TdmSys& dm, const QString& oldPassword, const QString& newPassword,
                       const QString& confirmation);

// Why the logged-in administrator may not reset this operator's password, or empty.
QString ResetPasswordRefusal(const TdmSys& dm, const QString& operatorName);
// A forgotten password replaced by one the administrator gives the operator,
// who must set his own at the next login. Needs the right to manage
// operators; logs "重置操作员" + name + "的密码".
void ResetPassword(TdmSys& dm, const QString& operNo, const QString& newPassword, const QString& confirmation);

}
