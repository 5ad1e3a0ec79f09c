#include "ledger/shell/dmmain.h"

#include "common/activitylog.h"
#include "common/dbswap.h"
#include "common/config.h"
#include "common/errors.h"

TdmMain::TdmMain() = default;

TdmMain::~TdmMain()
{
    // Connections go before the engine that made them.
    conZt = Database();
    conSys = Database();
    conMaster = Database();
}

namespace {

// Connects to the server named by the string; throws VelmarError with the driver's text.
std::unique_ptr<Engine> connectServer(const QString& connStr, Database& master)
{
    std::unique_ptr<Engine> e = Engine::fromString(connStr);
    e->testConnection();
    // A restore cut off half-way is settled before any database is opened.
    DatabaseSwap::RecoverInterruptedSwap(*e);
    return e;
}

} // namespace

bool TdmMain::ConnectSystemDatabase(const ShellUi& ui)
{
    QString connStr = StoredConnectionString();
    if (connStr.isEmpty())
        connStr = ui.askConnectionString();
    if (connStr.isEmpty())
        return false;

    conMaster = Database();
    conSys = Database();
    engine.reset();
    bool systemExists = false;
    try {
        Database master;
        std::unique_ptr<Engine> e = connectServer(connStr, master);
        systemExists = e->databaseExists(QStringLiteral("kvtsys"));
        engine = std::move(e);
        conMaster = master;
    } catch (const VelmarError& err) {
        ui.report({Notice::Kind::Refuse, QStringLiteral("连接master库失败(") + err.message() + ')'});
        // A new setting takes effect at the next start, not in this run.
        if (!ui.askConnectionString().isEmpty())
            ui.report({Notice::Kind::Info, QStringLiteral("配置成功，请重新进入系统")});
        return false;
    }

    if (!systemExists) {
        ui.report({Notice::Kind::Error, QStringLiteral("系统库不存在，请运行“帐套管理”")});
        return false;
    }

    try {
        conSys = engine->open(QStringLiteral("kvtsys"));
    } catch (const VelmarError& err) {
        ui.report({Notice::Kind::Refuse, QStringLiteral("连接系统库失败(") + err.message() + ')'});
        return false;
    }
    return true;
}

bool TdmMain::DataModuleCreate(const ShellUi& ui)
{
    if (!ConnectSystemDatabase(ui))
        return false;
    std::optional<LoginResult> r = ui.login(*this);
    if (!r)
        return false;
    AdoptLogin(std::move(*r));
    Log(QStringLiteral("登陆财务系统"));
    return true;
}

void TdmMain::AdoptLogin(LoginResult result)
{
    conZt = result.zt;
    session = result.session;
}

void TdmMain::Log(const QString& text)
{
    WriteActivityLog(conSys, session.OperatorName, session.AccountSetName, text);
}

LedgerContext TdmMain::Context()
{
    return {conZt, conSys, session, [this](const QString& text) { Log(text); }};
}
