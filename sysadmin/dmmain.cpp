#include "sysadmin/dmmain.h"

#include "common/activitylog.h"
#include "common/connsettings.h"
#include "common/errors.h"
#include "common/initializer.h"
#include "common/signon.h"
#include "common/routines.h"

TdmMain::TdmMain() = default;
TdmMain::~TdmMain() = default;

QString OperatorNoOfItem(const QString& item) { return CodeOfListItem(item); }
QString OperatorNameOfItem(const QString& item) { return NameOfListItem(item); }

void TdmMain::ConnectMaster(const QString& connStr)
{
    std::unique_ptr<Engine> e = Engine::fromString(connStr);
    e->testConnection();
    ConnStr = connStr;
    conMaster = std::move(e);
}

void TdmMain::UseEngine(std::unique_ptr<Engine> engine)
{
    ConnStr = engine->settings().toString();
    conMaster = std::move(engine);
}

bool TdmMain::CreateSystemDatabasesIfMissing()
{
    Engine& e = engine();
    if (e.databaseExists(QStringLiteral("kvtsys")))
        return false;
    Initializer::CreateSystemDatabase(e);
    // A demonstration set left from an earlier system database is kept as it is.
    if (!e.databaseExists(QStringLiteral("kvtdemo"))) {
        // kvtsys lists set "000"; without its database the next start must build both again.
        HalfBuiltDatabase system(e, QStringLiteral("kvtsys"));
        Initializer::CreateDemoDatabase(e);
        system.keep();
    }
    return true;
}

void TdmMain::ConnectSystem() { conSys = engine().open(QStringLiteral("kvtsys")); }

QStringList TdmMain::OperatorItems()
{
    QStringList items;
    for (const OperatorEntry& op : OperatorList(conSys))
        items << ListItem(op.no, op.name);
    return items;
}

bool TdmMain::PasswordMatches(const QString& operNo, const QString& password)
{
    return OperatorPasswordMatches(conSys, operNo, password);
}

void TdmMain::Login(const QString& operatorItem, const QDate& loginDate)
{
    Session.OperatorNo = OperatorNoOfItem(operatorItem);
    Session.OperatorName = OperatorNameOfItem(operatorItem);
    Session.LoginDate = loginDate.toString(QStringLiteral("yyyy-MM-dd"));
    Log(QStringLiteral("登陆系统管理"));
}

Database& TdmMain::OpenAccountSet(const QString& ztcode)
{
    conZt = Database();
    conZt = engine().open(AccountSetDatabaseName(ztcode));
    return conZt;
}

void TdmMain::Log(const QString& text) { WriteActivityLog(conSys, Session.OperatorName, SysAdminLogName(), text); }
