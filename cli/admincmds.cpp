// The commands of the administration program's side: the set list, backup
// and restore, under the operator's administration rights.
#include <QCommandLineParser>

#include <QDir>
#include <QFileInfo>
#include <unistd.h>

#include "cli/cli.h"
#include "cli/output.h"
#include "sysadmin/backup.h"
#include "sysadmin/permissions.h"

namespace Cli {

namespace {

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
        const QByteArray line = QStringLiteral("\r%1/%2 %3\x1b[K").arg(done).arg(total).arg(what).toUtf8();
        fwrite(line.constData(), 1, size_t(line.size()), stderr);
        fflush(stderr);
    };
}

void endProgressLine()
{
    if (isatty(STDERR_FILENO))
        fputs("\r\x1b[K", stderr);
}

int backup(Context& ctx, QCommandLineParser& p)
{
    const QString folder = RequiredOption(p, QStringLiteral("to"));
    ctx.LoginSystem();
    ctx.RequireAdminRight(PermissionCode::Backup);
    // A scheduled backup names a folder of its own; it is made the first time.
    if (!QDir().mkpath(folder))
        throw VelmarError(QStringLiteral("备份失败(备份位置不存在)"));
    SysAdmin::BackupResult r;
    try {
        r = SysAdmin::BackupAll(ctx.engine(), ctx.sys, QDir(folder).absolutePath(), progressOnTerminal());
    } catch (const VelmarError& e) {
        endProgressLine();
        // Logged whether it succeeded or not, as the window logs it.
        try {
            ctx.LogAdmin(QStringLiteral("备份帐套"));
        } catch (const VelmarError&) {
        }
        throw VelmarError(QStringLiteral("备份失败(") + e.message() + ')');
    }
    endProgressLine();
    try {
        ctx.LogAdmin(QStringLiteral("备份帐套"));
    } catch (const VelmarError& e) {
        PrintError(QStringLiteral("日志写入失败(") + e.message() + ')');
    }
    PrintLine(r.path);
    return ExitOk;
}

int restore(Context& ctx, QCommandLineParser& p)
{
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

    // What the archive offers; without --items all of it, as the window offers all checked.
    const QStringList offered = SysAdmin::UnpackArchive(QFileInfo(archive).absoluteFilePath());
    bool system = false;
    QStringList codes;
    for (const QString& item : offered) {
        const bool isSystem = item == SysAdmin::SystemRestoreItem();
        const QString code = isSystem ? QStringLiteral("sys") : item.mid(1, item.size() - 2);
        if (!wanted.isEmpty() && !wanted.contains(code))
            continue;
        wanted.removeAll(code);
        if (isSystem)
            system = true;
        else
            codes << code;
    }
    if (!wanted.isEmpty())
        throw VelmarError(QStringLiteral("备份文件中没有：") + wanted.join(QStringLiteral("、")));
    const QStringList unlisted = SysAdmin::UnlistedCodes(ctx.sys, codes, system);
    const bool listUnlisted = p.isSet(QStringLiteral("list-unlisted"));
    if (!unlisted.isEmpty() && !listUnlisted)
        throw VelmarError(QStringLiteral("帐套[") + unlisted.join(QStringLiteral("]、["))
                          + QStringLiteral("]不在帐套列表中（--list-unlisted 恢复后加入帐套列表）"));
    try {
        SysAdmin::RestoreFromFolder(ctx.engine(), ctx.sys, system, codes, listUnlisted, progressOnTerminal());
    } catch (const VelmarError& e) {
        endProgressLine();
        throw VelmarError(QStringLiteral("恢复失败(") + e.message() + ')');
    }
    endProgressLine();
    QStringList done = codes;
    if (system)
        done.prepend(QStringLiteral("sys"));
    PrintLine(QStringLiteral("恢复成功：") + done.join(','));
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
              },
              backup});
    Register({QStringLiteral("restore"), QStringLiteral("从备份文件恢复系统库和帐套"),
              [](QCommandLineParser& p) {
                  p.addPositionalArgument(QStringLiteral("ARCHIVE"), QStringLiteral("备份文件（.vqa）"));
                  p.addOption({QStringLiteral("items"), QStringLiteral("要恢复的项目，sys 为系统库，其余为帐套代码（默认全部）"),
                               QStringLiteral("sys,000,...")});
                  p.addOption({QStringLiteral("list-unlisted"), QStringLiteral("不在帐套列表中的帐套恢复后加入列表")});
              },
              restore, 1});
}

} // namespace Cli
