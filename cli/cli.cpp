/*
 * Holds the list of commands and the Context that each command uses to reach the databases, sign
 * in and check rights. Connect opens the engine and the system database, then LoginSystem or
 * LoginAccountSet finds the operator and checks the password. LoginAccountSet also fills session
 * and zt for the chosen account set. The password is read once, from the environment, a file or
 * the terminal, and kept for later checks. The option helpers at the end turn parser values into
 * months, dates and required text, throwing UsageError on bad input.
 */
#include "cli/cli.h"

#include <QFile>
#include <QTextStream>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

#include "common/activitylog.h"
#include "cli/output.h"
#include "common/dbswap.h"
#include "common/config.h"
#include "common/signon.h"
#include "ledger/shell/login.h"
#include "ledger/shell/permissions.h"
#include "sysadmin/permissions.h"

namespace Cli {

namespace {
QList<Command>& registry()
{
    // A function-local static, so Register can be called from other files' start-up code without
    // depending on the order in which they start.
    static QList<Command> commands;
    return commands;
}
} // namespace

void Register(Command c) { registry().append(std::move(c)); }
const QList<Command>& Commands() { return registry(); }

Context::~Context()
{
    // Connections go before the engine that made them.
    zt = Database();
    // Both handles are reset before m_engine, since the engine made them.
    sys = Database();
    m_engine.reset();
}

void Context::Connect()
{
    // Without stored settings the command stops here and names the configuration file to fix.
    const QString connStr = StoredConnectionString();
    if (connStr.isEmpty())
        throw VelmarError(QStringLiteral("没有数据库连接设置，请先运行“帐套管理”(") + VelmarHome::configFile() + ')');
    bool systemExists = false;
    try {
        m_engine = Engine::fromString(connStr);
        m_engine->testConnection();
        // A restore cut off half-way is settled before any database is opened.
        const QString recovered = DatabaseSwap::RecoverInterruptedSwap(*m_engine);
        if (!recovered.isEmpty())
            PrintError(recovered);
        // Any engine failure is rewrapped as a failure of the master connection; a missing system
        // database is reported separately below.
        systemExists = m_engine->databaseExists(QStringLiteral("kvtsys"));
    } catch (const VelmarError& err) {
        throw VelmarError(QStringLiteral("连接master库失败(") + err.message() + ')');
    }
    if (!systemExists)
        throw VelmarError(QStringLiteral("系统库不存在，请运行“帐套管理”"));
    try {
        sys = m_engine->open(QStringLiteral("kvtsys"));
    } catch (const VelmarError& err) {
        throw VelmarError(QStringLiteral("连接系统库失败(") + err.message() + ')');
    }
}

QString ReadPasswordFromTerminal(const QString& prompt)
{
    // The terminal is opened directly, so the prompt works even when standard input and output are
    // redirected; without a terminal the user is told the other ways to give a password.
    FILE* tty = std::fopen("/dev/tty", "r+");
    if (!tty)
        throw UsageError(QStringLiteral("需要密码：请设置 VELMAR_PASSWORD 或使用 --password-file"));
    const int fd = fileno(tty);
    termios old{};
    const bool isTerm = tcgetattr(fd, &old) == 0;
    if (isTerm) {
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // Echo is turned off but ECHONL keeps the newline echoed, so the output after the prompt
        // starts on a new line. If the stream is not a terminal, echo is left alone.
        quiet.c_lflag |= ECHONL;
        tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    std::fputs(prompt.toLocal8Bit().constData(), tty);
    std::fflush(tty);
    QByteArray line;
    int ch;
    while ((ch = std::fgetc(tty)) != EOF && ch != '\n')
        line.append(char(ch));
    if (isTerm)
        tcsetattr(fd, TCSAFLUSH, &old);
    std::fclose(tty);
    // A trailing carriage return from a CRLF line end is removed, so "abc\r" gives "abc".
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromLocal8Bit(line);
}

QString Context::password()
{
    // The password is asked for at most once per Context, even when both the login and
    // requireOwnPassword need it.
    if (m_havePassword)
        return m_password;
    // Set even to the empty text, the variable is the password: a script for
    // an operator without one must not stop at a prompt.
    if (qEnvironmentVariableIsSet("VELMAR_PASSWORD")) {
        m_password = qEnvironmentVariable("VELMAR_PASSWORD");
    } else if (!m_options.passwordFile.isEmpty()) {
        QFile f(m_options.passwordFile);
        if (!f.open(QIODevice::ReadOnly))
            throw VelmarError(QStringLiteral("无法读取密码文件 ") + m_options.passwordFile);
        // The first line is the password; the line end an editor adds is not part of it.
        QByteArray line = f.readLine();
        // Every trailing CR and LF is removed, so "pw\r\n" gives "pw", but spaces are kept.
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        m_password = QString::fromUtf8(line);
    } else {
        m_password = ReadPasswordFromTerminal(QStringLiteral("密码："));
    }
    m_havePassword = true;
    return m_password;
}

void Context::findOperator()
{
    if (m_options.user.isEmpty())
        throw UsageError(QStringLiteral("请用 --user 指定操作员"));
    const std::optional<OperatorEntry> op = FindOperator(sys, m_options.user);
    // An unknown name leaves operatorNo and operatorName empty instead of throwing, so its refusal
    // comes later through refuseLogin, like a wrong password.
    operatorNo = op ? op->no : QString();
    operatorName = op ? op->name : QString();
}

void Context::refuseLogin(int waitSeconds)
{
    // The same answer, after the same wait, whether the name or the password
    // was wrong: a stranger learns nothing of which names exist.
    CurrentLoginPacing().sleep(waitSeconds);
    throw VelmarError(QStringLiteral("操作员或密码不正确"));
}

void Context::requireOwnPassword()
{
    if (PasswordMustBeChanged(sys, operatorNo, password()))
        throw VelmarError(QStringLiteral("操作员") + operatorName
                          + QStringLiteral("还没有自己的密码（未设置或已被管理员重置），"
                                           "请先在“财务系统”或“系统管理”中登陆并设置新密码"));
}

void Context::LoginSystem()
{
    if (!sys.isValid())
        Connect();
    findOperator();
    const SignOnOutcome outcome =
        SignOn(sys, QStringLiteral("velmar"), m_options.user, operatorNo, password(), SysAdminLogName());
    if (!outcome.ok)
        refuseLogin(outcome.waitSeconds);
    requireOwnPassword();
}

QString Context::ChosenSetCode()
{
    if (!m_options.setCode.isEmpty())
        return m_options.setCode;
    const QList<SetRow> sets = AccountSets();
    // Without --set, a single account set is chosen for the user; with none or several, code "000"
    // is used.
    return sets.size() == 1 ? sets.first().code : QStringLiteral("000");
}

void Context::LoginAccountSet()
{
    if (!sys.isValid())
        Connect();
    findOperator();
    const QString code = ChosenSetCode();
    if (!AccountSetListed(sys, code))
        throw VelmarError(QStringLiteral("帐套不存在：") + code);
    // For an unknown operator, SignOn still runs with an empty number, and its wait is served
    // before the refusal, the same as for a wrong password.
    if (operatorNo.isEmpty())
        refuseLogin(SignOn(sys, QStringLiteral("velmar"), m_options.user, QString(), password(),
                           sys.scalar(QStringLiteral("select ztname from ztparam where ztcode=?"), {code}).toString())
                        .waitSeconds);
    LoginModel model(*m_engine, sys);
    model.SetProgram(QStringLiteral("velmar"));
    LoginResult r;
    const QString refusal = model.Check(operatorNo, password(), code, m_options.businessDate, r);
    // A wait takes precedence over any refusal text and ends in the general refusal.
    if (model.WaitSeconds() > 0)
        refuseLogin(model.WaitSeconds());
    if (!refusal.isEmpty())
        throw VelmarError(refusal);
    if (r.mustChangePassword)
        requireOwnPassword();
    // session and zt are set only after every check has passed.
    session = r.session;
    zt = r.zt;
}

void Context::RequireLedgerRight(int code)
{
    if (Permissions::MayRun(sys, operatorName, code))
        return;
    // A refusal is logged in the system database before the error is thrown.
    Permissions::LogRefusal(sys, operatorName, session.AccountSetName, QStringLiteral("velmar"), code);
    throw VelmarError(Permissions::NoRightText());
}

void Context::RequireAdminRight(int code) { SysAdmin::RequireRight(sys, operatorName, code, QStringLiteral("velmar")); }

// Uses the names kept in the session, so it is meant for use after LoginAccountSet; LogAdmin below
// uses the operator and the system-administration log name instead.
void Context::Log(const QString& text) { WriteActivityLog(sys, session.OperatorName, session.AccountSetName, text); }

void Context::LogAdmin(const QString& text) { WriteActivityLog(sys, operatorName, SysAdminLogName(), text); }

QList<Context::SetRow> Context::AccountSets()
{
    QList<SetRow> rows;
    for (const AccountSetEntry& e : AccountSetList(sys))
        rows.append({e.code, e.name, e.year});
    return rows;
}

int MonthOption(const QCommandLineParser& p, const QString& name, int fallback)
{
    // A positive fallback stands in for an unset option; otherwise the option is required.
    if (!p.isSet(name)) {
        if (fallback > 0)
            return fallback;
        throw UsageError(QStringLiteral("缺少 --") + name);
    }
    bool ok = false;
    const int m = p.value(name).toInt(&ok);
    // Only whole months 1 to 12 pass, so "13" and "3.5" are refused.
    if (!ok || m < 1 || m > 12)
        throw UsageError(QStringLiteral("--") + name + QStringLiteral(" 应为 1 到 12 的月份：") + p.value(name));
    return m;
}

QDate DateOption(const QCommandLineParser& p, const QString& name)
{
    const QDate d = QDate::fromString(p.value(name), Qt::ISODate);
    if (!d.isValid())
        throw UsageError(QStringLiteral("--") + name + QStringLiteral(" 应为日期 yyyy-MM-dd：") + p.value(name));
    return d;
}

QString RequiredOption(const QCommandLineParser& p, const QString& name)
{
    // An option given with empty text counts as missing.
    if (!p.isSet(name) || p.value(name).isEmpty())
        throw UsageError(QStringLiteral("缺少 --") + name);
    return p.value(name);
}

} // namespace Cli
