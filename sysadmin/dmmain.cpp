/*
 * Holds the administration program's connections and login state. ConnectMaster or UseEngine must
 * set conMaster first, because engine() dereferences it for every later call.
 * CreateSystemDatabasesIfMissing and ConnectSystem then work through that engine. The operator
 * list, password check, sign-on and activity log all run on conSys, so they need ConnectSystem to
 * have run. Login fills Session, and each Log entry carries its OperatorName, while OpenAccountSet
 * keeps a single account-set connection in conZt.
 */
#include "sysadmin/dmmain.h"

#include "common/activitylog.h"
#include "common/connsettings.h"
#include "common/dbswap.h"
#include "common/errors.h"
#include "common/initializer.h"
#include "common/signon.h"
#include "common/routines.h"

TdmSys::TdmSys() = default;
TdmSys::~TdmSys() = default;

QString OperatorNoOfItem(const QString& item) { return CodeOfListItem(item); }
QString OperatorNameOfItem(const QString& item) { return NameOfListItem(item); }

void TdmSys::ConnectMaster(const QString& connStr)
{
    // The new engine is tested before anything is stored: if testConnection throws, ConnStr and
    // conMaster keep their previous values.
    std::unique_ptr<Engine> e = Engine::fromString(connStr);
    e->testConnection();
    ConnStr = connStr;
    conMaster = std::move(e);
}

void TdmSys::UseEngine(std::unique_ptr<Engine> engine)
{
    // ConnStr is rebuilt from the engine's own settings, so it always describes the engine
    // actually in use.
    ConnStr = engine->settings().toString();
    conMaster = std::move(engine);
}

bool TdmSys::CreateSystemDatabasesIfMissing()
{
    Engine& e = engine();
    // A restore cut off between the renames of kvtsys must not look like a first start.
    DatabaseSwap::RecoverInterruptedSwap(e);
    // An existing kvtsys means nothing is created and the call reports false.
    if (e.databaseExists(QStringLiteral("kvtsys")))
        return false;
    Initializer::CreateSystemDatabase(e);
    // A demonstration set left from an earlier system database is kept as it is.
    if (!e.databaseExists(QStringLiteral("kvtdemo"))) {
        // kvtsys lists set "000"; without its database the next start must build both again.
        HalfBuiltDatabase system(e, QStringLiteral("kvtsys"));
        Initializer::CreateDemoDatabase(e);
        // keep() is reached only after the demo set was created; if CreateDemoDatabase throws, the
        // guard leaves scope without it.
        system.keep();
    }
    return true;
}

void TdmSys::ConnectSystem() { conSys = engine().open(QStringLiteral("kvtsys")); }

QStringList TdmSys::OperatorItems()
{
    QStringList items;
    for (const OperatorEntry& op : OperatorList(conSys))
        items << ListItem(op.no, op.name);
    return items;
}

bool TdmSys::PasswordMatches(const QString& operNo, const QString& password)
{
    return OperatorPasswordMatches(conSys, operNo, password);
}

SignOnOutcome TdmSys::SignOn(const QString& operatorItem, const QString& password)
{
    return ::SignOn(conSys, QStringLiteral("sysadmin"), OperatorNameOfItem(operatorItem), OperatorNoOfItem(operatorItem),
                    password, SysAdminLogName());
}

void TdmSys::Login(const QString& operatorItem, const QDate& loginDate)
{
    Session.OperatorNo = OperatorNoOfItem(operatorItem);
    Session.OperatorName = OperatorNameOfItem(operatorItem);
    Session.LoginDate = loginDate.toString(QStringLiteral("yyyy-MM-dd"));
    Log(QStringLiteral("登陆系统管理"));
}

Database& TdmSys::OpenAccountSet(const QString& ztcode)
{
    // The old connection is dropped first, so if open throws, conZt is left empty rather than
    // still pointing at the previous account set.
    conZt = Database();
    conZt = engine().open(AccountSetDatabaseName(ztcode));
    return conZt;
}

void TdmSys::Log(const QString& text) { WriteActivityLog(conSys, Session.OperatorName, SysAdminLogName(), text); }
