#pragma once
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "common/database.h"
#include "common/engine.h"
#include "common/session.h"
#include "ledger/shell/ledgercontext.h"

// A message the shell wants shown; the forms decide how.
struct Notice {
    enum class Kind {
        Info,   // caption "提示", information icon
        Refuse, // caption "提示", error icon
        Error   // caption "错误", error icon
    };
    Kind kind;
    QString text;
};

// What a successful login yields: the whole new state, adopted in one step so
// that a cancelled or refused login leaves the running state untouched.
struct LoginResult {
    SessionContext session;
    Database zt; // open on the chosen account set
    // An empty password, or one an administrator reset: a new one is set
    // before the main window opens (the command line refuses instead).
    bool mustChangePassword = false;
};

class TdmMain;

// The questions the start-up asks of the user. Supplied by the forms (real
// dialogs) or by tests (scripted answers); the core itself shows nothing.
struct ShellUi {
    // The connection dialog: the saved connection string, or empty text when cancelled.
    std::function<QString()> askConnectionString;
    std::function<void(const Notice&)> report;
    // The login dialog; nothing when it was cancelled.
    std::function<std::optional<LoginResult>(TdmMain&)> login;
};

// The ledger's data module: the engine, its three connections and the logged-in
// state. It starts the program and logs in; the windows get its Context().
class TdmMain {
public:
    TdmMain();
    ~TdmMain();
    TdmMain(const TdmMain&) = delete;
    TdmMain& operator=(const TdmMain&) = delete;

    std::unique_ptr<Engine> engine;
    // The server's maintenance database; only a PostgreSQL server has one. The
    // embedded engine has no server to connect to, so there it stays unset.
    Database conMaster;
    Database conSys; // kvtsys
    Database conZt;  // the account set logged in to
    SessionContext session;

    // Connects to the server and to kvtsys; false when the program must end
    // (everything worth saying has been reported through ui).
    bool ConnectSystemDatabase(const ShellUi& ui);
    // The whole start-up: connection, login, session, first log entry. False
    // when start-up failed or the login was cancelled.
    bool DataModuleCreate(const ShellUi& ui);

    // Replaces the session and the account-set connection together.
    void AdoptLogin(LoginResult result);
    // One activity-log entry in the name of the logged-in operator and account set.
    void Log(const QString& text);
    // What the windows work with, referring to this module's live state.
    LedgerContext Context();
};
