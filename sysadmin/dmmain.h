#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>

#include "common/database.h"
#include "common/engine.h"
#include "common/session.h"
#include "common/signon.h"

// The administration program's connections and logged-in state: the server
// (conMaster), the system database (conSys) and the one account set a dialog
// is working on (conZt). Windows reach the databases only through here.
class TdmSys {
public:
    TdmSys();
    ~TdmSys();
    TdmSys(const TdmSys&) = delete;
    TdmSys& operator=(const TdmSys&) = delete;

    // Connects to the server the connection string names. Throws VelmarError
    // with the driver's text.
    void ConnectMaster(const QString& connStr);
    // Uses an engine made elsewhere (tests, the first-run path).
    void UseEngine(std::unique_ptr<Engine> engine);
    Engine& engine() { return *conMaster; }
    bool isConnected() const { return conMaster != nullptr; }

    // First use: lays kvtsys and kvtdemo from the compiled-in templates when
    // kvtsys is missing; true when it did. A first run that fails half-way leaves
    // no system database behind, so the next start tries again from the start.
    bool CreateSystemDatabasesIfMissing();
    // Throws VelmarError with the driver's text.
    void ConnectSystem();

    // "[operno]opername" for every operator, in operno order.
    QStringList OperatorItems();
    // The typed password against the stored hash. An operator without a stored
    // password logs in with an empty one; an operator who no longer exists never does.
    bool PasswordMatches(const QString& operNo, const QString& password);
    // The administration program's login check (the one shared by every
    // program): paced and logged on failure.
    SignOnOutcome SignOn(const QString& operatorItem, const QString& password);
    // Fills the session from the chosen list item and date, and logs the login.
    void Login(const QString& operatorItem, const QDate& loginDate);

    // Points conZt at the account set's database ("000" is kvtdemo).
    Database& OpenAccountSet(const QString& ztcode);
    // One activity-log entry of this program, by the logged-in operator.
    void Log(const QString& text);

    QString ConnStr;
    std::unique_ptr<Engine> conMaster;
    Database conSys;
    Database conZt;
    AdminSession Session;
};

// The operator number of a login list item: the text between the leading "["
// and the first "]"; the name is everything after that "]".
QString OperatorNoOfItem(const QString& item);
QString OperatorNameOfItem(const QString& item);
