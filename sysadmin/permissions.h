#pragma once
#include <QSet>
#include <QString>

class Database;

// The administration commands that can be granted (roles 3001-3503). The menu
// items carry these codes; each command checks them again before it acts, so a
// stale menu never lets an operator through.
namespace PermissionCode {
constexpr int NewAccountSet = 3001;
constexpr int ModifyAccountSet = 3002;
constexpr int DeleteAccountSet = 3003;
constexpr int Backup = 3005;
constexpr int Restore = 3007;
constexpr int Operators = 3301;
constexpr int OperatorRights = 3303;
constexpr int ChangePassword = 3305;
constexpr int InitialiseAccountSet = 3501;
constexpr int CarryForward = 3503;
}

namespace SysAdmin {
// "admin" in any letter case holds every command, as in the ledger.
bool IsAdministrator(const QString& operatorName);
// The administration codes granted to the operator in rolelist.
QSet<int> GrantedCommands(Database& sys, const QString& operatorName);
bool MayUse(Database& sys, const QString& operatorName, int code);
// Empty when the operator may use the command, else the refusal to show.
QString RightRefusal(Database& sys, const QString& operatorName, int code);
// A refused command in the log: "拒绝执行(" + program + ")：" + the refusal.
// A log that cannot be written does not stop the refusal.
void LogRefusal(Database& sys, const QString& operatorName, const QString& program, const QString& refusal);
// Throws VelmarError with the refusal, logged first.
void RequireRight(Database& sys, const QString& operatorName, int code,
                  const QString& program = QStringLiteral("sysadmin"));
}
