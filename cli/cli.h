#pragma once
#include <QCommandLineParser>
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "common/database.h"
#include "common/engine.h"
#include "common/errors.h"
#include "common/session.h"

namespace Cli {

// Exit statuses: 0 done, 1 refused or failed (the system's message on standard
// error), 2 the command line itself was wrong.
constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

// A command line that cannot be carried out as written.
class UsageError : public VelmarError {
public:
    using VelmarError::VelmarError;
};

// What stands before the command.
struct GlobalOptions {
    QString setCode;      // empty: the only set, else "000"
    QString user;
    QString passwordFile;
    QDate businessDate;   // the login's business date; today unless given
};

// The logged-in state of one run: the system database, the account set (for
// ledger commands) and the session the cores are handed.
class Context {
public:
    explicit Context(GlobalOptions options) : m_options(std::move(options)) {}
    ~Context();

    // The home's stored connection, the server and kvtsys, with the ledger's texts.
    void Connect();
    // The operator's password checked as the administration program checks it.
    // Throws VelmarError with the refusal.
    void LoginSystem();
    // The ledger's login: operator, password, account set and business date.
    void LoginAccountSet();
    // Throws VelmarError with the ledger's refusal unless the operator may run the command.
    void RequireLedgerRight(int code);
    // The administration program's rights.
    void RequireAdminRight(int code);

    // One activity-log entry by the operator in the account set's name.
    void Log(const QString& text);
    // One activity-log entry of the administration program.
    void LogAdmin(const QString& text);

    // The account sets as the login lists them: code, name, year.
    struct SetRow {
        QString code, name;
        int year = 0;
    };
    QList<SetRow> AccountSets();

    Engine& engine() { return *m_engine; }
    Database sys;
    Database zt;
    SessionContext session;
    QString operatorNo, operatorName;
    const GlobalOptions& options() const { return m_options; }
    // The account set the run works on: --set, else the only one, else "000".
    QString ChosenSetCode();

private:
    QString password();
    void findOperator();
    [[noreturn]] void refuseLogin(int waitSeconds);
    void requireOwnPassword();
    GlobalOptions m_options;
    std::unique_ptr<Engine> m_engine;
    QString m_password;
    bool m_havePassword = false;
};

// One command: how it reads its arguments and what it does.
struct Command {
    QString name;    // "report balance"
    QString summary;
    // Adds the command's options and positional arguments.
    std::function<void(QCommandLineParser&)> setup;
    // Runs after the command line was read; returns the exit status.
    std::function<int(Context&, QCommandLineParser&)> run;
    // How many positional arguments it takes ("restore ARCHIVE" one); all are required.
    int positionals = 0;
};

void Register(Command c);
const QList<Command>& Commands();

// Options read by several commands.
int MonthOption(const QCommandLineParser& p, const QString& name, int fallback = 0);
QDate DateOption(const QCommandLineParser& p, const QString& name);
QString RequiredOption(const QCommandLineParser& p, const QString& name);
// The password, read from a terminal without echo. Throws UsageError when there is none.
QString ReadPasswordFromTerminal(const QString& prompt);

} // namespace Cli
