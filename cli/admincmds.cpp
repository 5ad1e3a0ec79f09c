// The commands of the administration program's side: the set list, backup
// and restore, under the operator's administration rights.
#include <QCommandLineParser>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

#include "cli/cli.h"
#include "cli/output.h"
#include "sysadmin/backup.h"
#include "sysadmin/vqaarchive.h"
#include "sysadmin/permissions.h"

namespace Cli {

namespace {

// The sets command's report and its registered output options both use this list, so they show the
// same columns.
QList<ReportColumn> setColumns()
{
    return {ReportColumn::Text(QStringLiteral("ztcode"), QStringLiteral("帐套代码")),
            ReportColumn::Text(QStringLiteral("ztname"), QStringLiteral("帐套名称")),
            ReportColumn::Text(QStringLiteral("xyear"), QStringLiteral("会计年度"))};
}

int sets(Context& ctx, QCommandLineParser& p)
{
    ctx.LoginSystem();
    Report r;
    r.title = QStringLiteral("帐套");
    r.columns = setColumns();
    for (const Context::SetRow& s : ctx.AccountSets())
        r.rows << QVariantList{s.code, s.name, s.year};
    WriteReport(r, p);
    return ExitOk;
}

// The work's progress on a terminal; a scheduled run stays quiet but for the outcome.
SysAdmin::Progress progressOnTerminal()
{
    if (!isatty(STDERR_FILENO))
        return {};
    return [](const QString& what, int done, int total) {
        // The carriage return starts the line over and ESC[K erases what remains, so "9/10 x"
        // written after a longer line leaves no tail. The result looks like "3/10 name".
        const QByteArray line = QStringLiteral("\r%1/%2 %3\x1b[K").arg(done).arg(total).arg(what).toUtf8();
        fwrite(line.constData(), 1, size_t(line.size()), stderr);
        fflush(stderr);
    };
}

// Clears the progress line on both the success and failure paths, so the next message starts on a
// clean line.
void endProgressLine()
{
    if (isatty(STDERR_FILENO))
        fputs("\r\x1b[K", stderr);
}

// An archive's password: VELMAR_BACKUP_PASSWORD, else the first line of
// --archive-password-file, else asked on the terminal (twice when it makes a
// new archive: a typing slip there would lock the archive for good). Never
// taken from the command line itself, where every user of the machine sees it.
QString archivePassword(QCommandLineParser& p, bool forNewArchive)
{
    if (qEnvironmentVariableIsSet("VELMAR_BACKUP_PASSWORD"))
        return qEnvironmentVariable("VELMAR_BACKUP_PASSWORD");
    const QString file = p.value(QStringLiteral("archive-password-file"));
    if (!file.isEmpty()) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            throw VelmarError(QStringLiteral("无法读取密码文件 ") + file);
        // Only the first line is used. Trailing CR and LF are stripped, so a file saved with CRLF
        // gives the same password, but other whitespace is kept.
        QByteArray line = f.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        return QString::fromUtf8(line);
    }
    // A UsageError from the terminal read is replaced by one that names the other two ways to give
    // the password.
    auto ask = [](const QString& prompt) {
        try {
            return ReadPasswordFromTerminal(prompt);
        } catch (const UsageError&) {
            throw UsageError(QStringLiteral("需要备份文件密码：请设置 VELMAR_BACKUP_PASSWORD 或使用 --archive-password-file"));
        }
    };
    const QString first = ask(QStringLiteral("备份文件密码："));
    if (forNewArchive && ask(QStringLiteral("再次输入备份文件密码：")) != first)
        throw VelmarError(QStringLiteral("两次输入的密码不一致"));
    return first;
}

void addArchivePasswordOption(QCommandLineParser& p)
{
    p.addOption({QStringLiteral("archive-password-file"),
                 QStringLiteral("从文件第一行读取备份文件的密码（VELMAR_BACKUP_PASSWORD 优先；都没有时在终端询问）"),
                 QStringLiteral("FILE")});
}

int verify(QCommandLineParser& p)
{
    const QString archive = p.value(QStringLiteral("verify"));
    if (!QFileInfo(archive).isFile())
        throw VelmarError(QStringLiteral("备份文件不存在：") + archive);
    const QString path = QFileInfo(archive).absoluteFilePath();
    // A password is asked for only when the archive is encrypted.
    const QString password = Vqa::IsEncrypted(path) ? archivePassword(p, false) : QString();
    QStringList checked;
    try {
        checked = SysAdmin::VerifyArchive(path, password, progressOnTerminal());
    } catch (const VelmarError& e) {
        endProgressLine();
        // The progress line is cleared before the error is rethrown with its cause.
        throw VelmarError(QStringLiteral("校验失败(") + e.message() + ')');
    }
    endProgressLine();
    for (const QString& entry : checked)
        PrintLine(entry + QStringLiteral(" 正常"));
    return ExitOk;
}

int backup(Context& ctx, QCommandLineParser& p)
{
    // --verify returns before any login or rights check and only reads the archive.
    if (p.isSet(QStringLiteral("verify")))
        return verify(p);
    const QString folder = RequiredOption(p, QStringLiteral("to"));
    // --keep is checked before login, so a bad value such as 0 or "x" fails before anything is
    // opened.
    int keep = 0;
    if (p.isSet(QStringLiteral("keep"))) {
        bool ok = false;
        keep = p.value(QStringLiteral("keep")).toInt(&ok);
        if (!ok || keep < 1)
            throw UsageError(QStringLiteral("--keep 须为正整数"));
    }
    ctx.LoginSystem();
    ctx.RequireAdminRight(PermissionCode::Backup);
    // For a new archive the password is typed twice. An empty password is refused after that.
    const QString password = p.isSet(QStringLiteral("encrypt")) ? archivePassword(p, true) : QString();
    if (p.isSet(QStringLiteral("encrypt")) && password.isEmpty())
        throw UsageError(QStringLiteral("加密备份需要非空的密码"));
    // A scheduled backup names a folder of its own; it is made the first time.
    if (!QDir().mkpath(folder)) {
        // Writing the log entry is attempted, but a log failure is swallowed so the user still
        // sees the real cause.
        try {
            ctx.LogAdmin(SysAdmin::BackupFailureLogText(QStringLiteral("备份位置不存在")));
        } catch (const VelmarError&) {
        }
        throw VelmarError(QStringLiteral("备份失败(备份位置不存在)"));
    }
    SysAdmin::BackupResult r;
    try {
        r = SysAdmin::BackupAll(ctx.engine(), ctx.sys, QDir(folder).absolutePath(), password, progressOnTerminal());
    } catch (const VelmarError& e) {
        endProgressLine();
        // A failure is logged as one, with its cause, as the window logs it.
        try {
            ctx.LogAdmin(SysAdmin::BackupFailureLogText(e.message()));
        } catch (const VelmarError&) {
        }
        throw VelmarError(QStringLiteral("备份失败(") + e.message() + ')');
    }
    endProgressLine();
    try {
        // After a successful backup, a log failure is only printed, and the command still exits
        // ExitOk.
        ctx.LogAdmin(SysAdmin::BackupLogText(r));
    } catch (const VelmarError& e) {
        PrintError(QStringLiteral("日志写入失败(") + e.message() + ')');
    }
    // The archive's path is the only thing printed on stdout.
    PrintLine(r.path);
    // Only after the new archive is complete do old ones go.
    if (keep > 0)
        for (const QString& gone : SysAdmin::KeepNewestArchives(QDir(folder).absolutePath(), keep))
            PrintError(QStringLiteral("已删除旧备份：") + gone);
    return ExitOk;
}

int restore(Context& ctx, QCommandLineParser& p)
{
    // The archive must exist before login. --items entries are trimmed, so "sys, 001" works.
    // --items made only of commas is a usage error.
    const QString archive = p.positionalArguments().value(0);
    QStringList wanted;
    for (const QString& item : p.value(QStringLiteral("items")).split(',', Qt::SkipEmptyParts))
        wanted << item.trimmed();
    if (p.isSet(QStringLiteral("items")) && wanted.isEmpty())
        throw UsageError(QStringLiteral("--items 为空"));
    if (!QFileInfo(archive).isFile())
        throw VelmarError(QStringLiteral("备份文件不存在：") + archive);
    ctx.LoginSystem();
    ctx.RequireAdminRight(PermissionCode::Restore);

    SysAdmin::RestoreRequest request;
    request.archive = QFileInfo(archive).absoluteFilePath();
    if (Vqa::IsEncrypted(request.archive))
        request.password = archivePassword(p, false);
    // What the archive offers; without --items all of it, as the window offers all checked.
    const SysAdmin::ArchiveContents offered = SysAdmin::ReadArchive(request.archive, request.password, &ctx.sys);
    QList<SysAdmin::ArchiveItem> chosen;
    // Matched codes are removed from wanted, so what remains names codes the archive lacks. For
    // example, --items sys,001,999 against an archive holding sys, 000 and 001 chooses sys and 001
    // and then fails on 999.
    for (const SysAdmin::ArchiveItem& item : offered.items) {
        if (!wanted.isEmpty() && !wanted.contains(item.code))
            continue;
        wanted.removeAll(item.code);
        chosen << item;
        if (item.isSystem())
            request.system = true;
        else
            request.codes << item.code;
    }
    if (!wanted.isEmpty())
        throw VelmarError(QStringLiteral("备份文件中没有：") + wanted.join(QStringLiteral("、")));
    // Nothing is replaced unasked: a script says so with --yes.
    if (!p.isSet(QStringLiteral("yes")))
        throw UsageError(SysAdmin::ReplaceQuestion(chosen) + QStringLiteral("（确定请加 --yes）"));
    const bool listUnlisted = p.isSet(QStringLiteral("list-unlisted"));
    QStringList refusedUnlisted;
    // The callback is captured by reference. It records which unlisted set codes were met and
    // answers with the --list-unlisted flag, and the recorded list is read again in the error
    // path.
    request.listUnlisted = [&](const QStringList& codes) {
        refusedUnlisted = codes;
        return listUnlisted;
    };
    QStringList done;
    try {
        done = SysAdmin::RestoreArchive(ctx.engine(), ctx.sys, request, progressOnTerminal());
    } catch (const VelmarError& e) {
        endProgressLine();
        try {
            // After a failed system restore the system database may be closed; it is reopened so
            // the failure can still be logged.
            if (request.system && !ctx.sys.handle().isOpen())
                ctx.sys = ctx.engine().open(QStringLiteral("kvtsys"));
            ctx.LogAdmin(QStringLiteral("恢复失败(") + e.message() + ')');
        } catch (const VelmarError&) {
        }
        // When the failure came from refusing unlisted sets, the message names them and the option
        // that would add them.
        if (!refusedUnlisted.isEmpty() && !listUnlisted)
            throw VelmarError(QStringLiteral("帐套[") + refusedUnlisted.join(QStringLiteral("]、["))
                              + QStringLiteral("]不在帐套列表中（--list-unlisted 恢复后加入帐套列表）"));
        throw VelmarError(QStringLiteral("恢复失败(") + e.message() + ')');
    }
    endProgressLine();
    // A restored system database is reopened, so the log entry below is written to it.
    if (request.system)
        ctx.sys = ctx.engine().open(QStringLiteral("kvtsys"));
    try {
        ctx.LogAdmin(SysAdmin::RestoreLogText(request.archive, done));
    } catch (const VelmarError& e) {
        PrintError(QStringLiteral("日志写入失败(") + e.message() + ')');
    }
    QStringList codes = request.codes;
    // The printout lists "sys" first, followed by the restored set codes.
    if (request.system)
        codes.prepend(QStringLiteral("sys"));
    PrintLine(QStringLiteral("恢复成功：") + codes.join(','));
    return ExitOk;
}

} // namespace

void RegisterAdminCommands()
{
    Register({QStringLiteral("sets"), QStringLiteral("帐套列表（代码、名称、年度）"), [](QCommandLineParser& p) { AddOutputOptions(p, setColumns()); },
              sets});
    Register({QStringLiteral("backup"), QStringLiteral("备份系统库和全部帐套到一个备份文件"),
              [](QCommandLineParser& p) {
                  p.addOption({QStringLiteral("to"), QStringLiteral("备份文件所在的文件夹"), QStringLiteral("DIR")});
                  p.addOption({QStringLiteral("keep"), QStringLiteral("备份成功后只保留该文件夹中最新的 N 个备份文件"),
                               QStringLiteral("N")});
                  p.addOption({QStringLiteral("encrypt"), QStringLiteral("以 AES-256 加密备份文件（恢复时需输入密码）")});
                  p.addOption({QStringLiteral("verify"), QStringLiteral("不备份，只校验备份文件中的每个帐套备份，不写入任何数据库"),
                               QStringLiteral("FILE")});
                  addArchivePasswordOption(p);
              },
              backup});
    Register({QStringLiteral("restore"), QStringLiteral("从备份文件恢复系统库和帐套"),
              [](QCommandLineParser& p) {
                  p.addPositionalArgument(QStringLiteral("ARCHIVE"), QStringLiteral("备份文件（.vqa）"));
                  p.addOption({QStringLiteral("items"), QStringLiteral("要恢复的项目，sys 为系统库，其余为帐套代码（默认全部）"),
                               QStringLiteral("sys,000,...")});
                  p.addOption({QStringLiteral("list-unlisted"), QStringLiteral("不在帐套列表中的帐套恢复后加入列表")});
                  p.addOption({QStringLiteral("yes"), QStringLiteral("确认以备份替换现有的系统库和帐套")});
                  addArchivePasswordOption(p);
              },
              restore, 1});
}

} // namespace Cli
