#pragma once
#include <QList>
#include <QSet>
#include <QString>

class Database;

// Permission codes (roles.roleid, rolelist.roleid) of the ledger's commands.
namespace Permissions {

// "admin" in any letter case may do everything.
bool IsAdministrator(const QString& operatorName);
// The codes granted to the operator in rolelist.
QSet<int> GrantedCodes(Database& sys, const QString& operatorName);
// Commands nobody is offered (roles with flag 1).
QSet<int> HiddenCodes(Database& sys);
// Asked again each time a command runs, so that a right withdrawn while the
// program is running is withdrawn at once.
bool MayRun(Database& sys, const QString& operatorName, int code);

// The refusal shown when a command runs without the right to it.
QString NoRightText();
// The refusal in the log, "拒绝执行(" + program + ")：" + NoRightText() + "“" +
// the command's name + "”"; a log that cannot be written does not stop the refusal.
void LogRefusal(Database& sys, const QString& operatorName, const QString& setName, const QString& program, int code);

} // namespace Permissions

// One entry of a menu as the tidying sees it.
struct MenuEntryState {
    QString caption; // "-" for a separator
    bool visible = true;
};

// Hides separators at the top, doubled ones and a closing one; returns whether
// anything but separators stays visible (disabled entries count).
bool TidyMenuEntries(QList<MenuEntryState>& entries);
