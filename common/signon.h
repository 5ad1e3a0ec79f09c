#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class Database;

// What both programs and the command line look up in the system database to
// let someone in: the operator, the password, the account sets.

struct OperatorEntry {
    QString no;
    QString name;
};

// The one password check: the typed password against the operator's stored
// hash. An operator who does not exist never matches; one without a password
// of his own has the hash of the empty text and logs in with an empty one.
bool OperatorPasswordMatches(Database& sys, const QString& operNo, const QString& password);

// The operator a script names: by name first (the lowest number when names
// repeat), then by number, as the login list shows both.
std::optional<OperatorEntry> FindOperator(Database& sys, const QString& nameOrNo);
// Every operator in number order.
QList<OperatorEntry> OperatorList(Database& sys);
// The operator's name; empty when there is no such operator.
QString OperatorName(Database& sys, const QString& operNo);

struct AccountSetEntry {
    QString code;
    QString name;
    int year = 0;
};
// The account sets in code order, as the logins list them.
QList<AccountSetEntry> AccountSetList(Database& sys);
bool AccountSetListed(Database& sys, const QString& code);

// ---- passwords ------------------------------------------------------------

constexpr int MinPasswordLength = 6;

// The refusal of a new password and its confirmation, or empty text:
// "两次输入的密码不一致", then "密码不能少于6个字符" (an empty one included).
QString NewPasswordRefusal(const QString& password, const QString& confirmation);

// The operator's own password, changed after the old one was typed: refused
// as NewPasswordRefusal says, "输入的旧密码不正确", or "新密码不能与旧密码相同";
// a password reset by an administrator counts as set again. The operator is
// the number and name together: one deleted and made again under the same
// name meanwhile is another person. Throws VelmarError with the refusal;
// logs nothing (each program logs in its own name).
void ChangeOperatorPassword(Database& sys, const QString& operNo, const QString& operName, const QString& oldPassword,
                            const QString& newPassword, const QString& confirmation);

// ---- signing on -----------------------------------------------------------

// How failed logins are paced: the clock that dates them and what waits.
// The programs wait for real; tests put in a clock and a sleeper of their own.
struct LoginPacing {
    std::function<QDateTime()> now;
    std::function<void(int seconds)> sleep;
};
LoginPacing& CurrentLoginPacing();

// The wait after the n-th failed login in a row: 1 s, 2 s, 4 s, ... at most 30 s.
int FailedLoginDelay(int failuresInRow);
// Failures further back than this are forgotten.
constexpr int LoginFailureMemoryMinutes = 60;

struct SignOnOutcome {
    bool ok = false;
    // Logged in with an empty password, or one an administrator reset: a new
    // one must be set before the program lets the operator work.
    bool mustChangePassword = false;
    // After a failure: how long the caller waits before answering.
    int waitSeconds = 0;
};

// The login check of every program. `program` ("ledger", "sysadmin",
// "velmar") and the name as typed go into the log of a failure, with the
// account set's name (the administration program's for it and the command
// line's administration). An empty operNo is a name nobody holds: it fails
// like a wrong password and is paced the same, so a stranger learns nothing
// about which names exist. A success forgets the name's failures.
SignOnOutcome SignOn(Database& sys, const QString& program, const QString& typedName, const QString& operNo,
                     const QString& password, const QString& logSetName);

// Whether the operator must set a new password: reset by an administrator,
// or still the empty one. For the CLI's refusal and the windows' second step.
bool PasswordMustBeChanged(Database& sys, const QString& operNo, const QString& password);
