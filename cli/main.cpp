#include <algorithm>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QRegularExpression>
#include <memory>
#include <QDate>

#include "cli/cli.h"
#include "cli/output.h"
#include "common/about.h"
#include "common/config.h"
#include "common/schemaversion.h"
#include "common/translations.h"

namespace Cli {
void RegisterReportCommands();
void RegisterPeriodCommands();
void RegisterAssetCommands();
void RegisterAdminCommands();
void RegisterJournalCommands();
void RegisterImportCommands();
void RegisterCashierCommands();
void RegisterWorkbookCommands();
void RegisterCashFlowCommands();
} // namespace Cli

using namespace Cli;

namespace {

// The parser's help names the program by the path it was started from
// ("Usage: /usr/bin/velmar [options]"): the usage line the reader needs names
// the command, "用法：velmar post [选项]", followed by its arguments.
QString CommandHelp(const QString& parserHelp, const QString& command)
{
    const QString program = QCoreApplication::arguments().value(0);
    QString first = parserHelp.section('\n', 0, 0);
    const qsizetype at = program.isEmpty() ? -1 : first.indexOf(program);
    QString rest = at < 0 ? first.section(' ', 2) : first.mid(at + program.size()).trimmed();
    rest.replace(QLatin1String("[options]"), QStringLiteral("[选项]"));
    QString body = parserHelp.section('\n', 1);
    body.replace(QRegularExpression(QStringLiteral("^Options:"), QRegularExpression::MultilineOption), QStringLiteral("选项："));
    body.replace(QRegularExpression(QStringLiteral("^Arguments:"), QRegularExpression::MultilineOption), QStringLiteral("参数："));
    return QStringLiteral("用法：velmar ") + command + (rest.isEmpty() ? QString() : ' ' + rest) + '\n' + body;
}

QString usageText()
{
    QString t = QStringLiteral(
        "用法: velmar [--home DIR] [--set CODE] [--user NAME] [--password-file FILE] [--date yyyy-MM-dd] COMMAND [ARGS]\n"
        "\n"
        "全局选项:\n"
        "  --home DIR            Velmar 主目录（默认 $VELMAR_HOME 或 ~/.local/share/velmar）\n"
        "  --set CODE            帐套代码（默认唯一的帐套，否则 000）\n"
        "  --user NAME           操作员\n"
        "  --password-file FILE  从文件第一行读取密码（VELMAR_PASSWORD 优先；都没有时在终端询问）\n"
        "  --date yyyy-MM-dd     业务日期（默认今天）\n"
        "  -h, --help            显示帮助；COMMAND --help 显示该命令的帮助\n"
        "  --version             显示版本\n"
        "\n"
        "命令:\n");
    // The summaries line up after the longest name, two spaces clear of it:
    // the shell completion reads the names off these lines.
    qsizetype width = 20;
    for (const Command& c : Commands())
        width = std::max(width, c.name.size());
    for (const Command& c : Commands())
        t += QStringLiteral("  ") + c.name.leftJustified(width + 2) + c.summary + '\n';
    return t;
}

// The command named by the words after the global options: the longest registered
// name that the words begin with ("report balance" before "report").
const Command* findCommand(const QStringList& words, int& used)
{
    const Command* best = nullptr;
    for (const Command& c : Commands()) {
        const QStringList parts = c.name.split(' ');
        if (parts.size() > words.size())
            continue;
        if (words.mid(0, parts.size()) == parts && (!best || parts.size() > used)) {
            best = &c;
            used = int(parts.size());
        }
    }
    return best;
}

int run(const QStringList& args)
{
    QCommandLineParser global;
    global.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    global.addOption({QStringLiteral("home"), QString(), QStringLiteral("DIR")});
    global.addOption({QStringLiteral("set"), QString(), QStringLiteral("CODE")});
    global.addOption({QStringLiteral("user"), QString(), QStringLiteral("NAME")});
    global.addOption({QStringLiteral("password-file"), QString(), QStringLiteral("FILE")});
    global.addOption({QStringLiteral("date"), QString(), QStringLiteral("DATE")});
    global.addOption({{QStringLiteral("h"), QStringLiteral("help")}, QString()});
    global.addOption({QStringLiteral("version"), QString()});
    global.addPositionalArgument(QStringLiteral("command"), QString());
    if (!global.parse(args)) {
        PrintError(global.errorText());
        PrintError(usageText());
        return ExitUsage;
    }
    const QStringList words = global.positionalArguments();
    if (global.isSet(QStringLiteral("version"))) {
        Print((QStringLiteral("velmar (Velmar) ") + ProgramVersion() + '\n').toUtf8());
        return ExitOk;
    }
    if (global.isSet(QStringLiteral("help")) || words.isEmpty() || words.first() == QLatin1String("help")) {
        if (words.isEmpty() && !global.isSet(QStringLiteral("help"))) {
            PrintError(usageText());
            return ExitUsage;
        }
        Print(usageText().toUtf8());
        return ExitOk;
    }
    int used = 0;
    const Command* cmd = findCommand(words, used);
    if (!cmd) {
        // "velmar report --help": the list, which shows the kinds of report.
        if (words.size() > 1 && (words.contains(QStringLiteral("--help")) || words.contains(QStringLiteral("-h")))) {
            Print(usageText().toUtf8());
            return ExitOk;
        }
        PrintError(QStringLiteral("未知命令：") + words.mid(0, 2).join(' '));
        PrintError(usageText());
        return ExitUsage;
    }

    GlobalOptions g;
    g.setCode = global.value(QStringLiteral("set"));
    g.user = global.value(QStringLiteral("user"));
    g.passwordFile = global.value(QStringLiteral("password-file"));
    g.businessDate = QDate::currentDate();
    if (global.isSet(QStringLiteral("date"))) {
        g.businessDate = QDate::fromString(global.value(QStringLiteral("date")), Qt::ISODate);
        if (!g.businessDate.isValid()) {
            PrintError(QStringLiteral("--date 应为日期 yyyy-MM-dd"));
            return ExitUsage;
        }
    }
    if (global.isSet(QStringLiteral("home")))
        VelmarHome::set(global.value(QStringLiteral("home")));

    QCommandLineParser p;
    // Not addHelpOption(): its --help-all offers Qt's own options, which are no command's.
    p.addOption({{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("显示本命令的帮助")});
    cmd->setup(p);
    QStringList rest{QStringLiteral("velmar ") + cmd->name};
    rest += words.mid(used);
    if (!p.parse(rest)) {
        PrintError(p.errorText());
        PrintError(QStringLiteral("velmar ") + cmd->name + QStringLiteral(" --help 显示用法"));
        return ExitUsage;
    }
    if (p.isSet(QStringLiteral("help"))) {
        Print((cmd->summary + '\n' + CommandHelp(p.helpText(), cmd->name)).toUtf8());
        return ExitOk;
    }
    if (p.positionalArguments().size() != cmd->positionals) {
        PrintError(p.positionalArguments().size() > cmd->positionals
                       ? QStringLiteral("多余的参数：") + p.positionalArguments().mid(cmd->positionals).join(' ')
                       : QStringLiteral("缺少参数"));
        PrintError(QStringLiteral("velmar ") + cmd->name + QStringLiteral(" --help 显示用法"));
        return ExitUsage;
    }
    if (p.optionNames().contains(QStringLiteral("format"))) {
        const QString f = p.value(QStringLiteral("format")).toLower();
        if (!QStringList{"table", "csv", "xlsx", "pdf"}.contains(f)) {
            PrintError(QStringLiteral("未知的输出格式：") + f);
            return ExitUsage;
        }
        if ((f == QLatin1String("xlsx") || f == QLatin1String("pdf")) && p.value(QStringLiteral("o")).isEmpty()) {
            PrintError(QStringLiteral("--format ") + f + QStringLiteral(" 需要 -o FILE"));
            return ExitUsage;
        }
    }

    Context ctx(g);
    try {
        return cmd->run(ctx, p);
    } catch (const UsageError& e) {
        PrintError(e.message());
        return ExitUsage;
    } catch (const VelmarError& e) {
        PrintError(e.message());
        return ExitFailed;
    } catch (const std::exception& e) {
        PrintError(QString::fromLocal8Bit(e.what()));
        return ExitFailed;
    }
}

} // namespace

// A PDF is laid out with QtGui's fonts, which only a QGuiApplication has; it
// runs on the offscreen platform, so cron and ssh need no display.
bool writesPdf(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        const QString next = i + 1 < argc ? QString::fromLocal8Bit(argv[i + 1]).toLower() : QString();
        if ((a == QLatin1String("--format") && next == QLatin1String("pdf")) || a.toLower() == QLatin1String("--format=pdf"))
            return true;
        if ((a == QLatin1String("-o") || a == QLatin1String("--output")) && next.endsWith(QLatin1String(".pdf")))
            return true;
    }
    return false;
}

int main(int argc, char** argv)
{
    std::unique_ptr<QCoreApplication> app;
    if (writesPdf(argc, argv)) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    app->setApplicationName(QStringLiteral("velmar"));
    InstallChineseQtTexts(*app);
    RegisterReportCommands();
    RegisterPeriodCommands();
    RegisterAssetCommands();
    RegisterJournalCommands();
    RegisterImportCommands();
    RegisterCashierCommands();
    RegisterWorkbookCommands();
    RegisterCashFlowCommands();
    RegisterAdminCommands();
    const int rc = run(app->arguments());
    // A database upgraded on the way is worth a line, on stderr beside the errors.
    for (const QString& note : SchemaVersion::TakeNotes())
        PrintError(note);
    return rc;
}
