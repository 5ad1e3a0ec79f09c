// "import vouchers": the core takes the whole sheet or nothing of it; this
// names the file and prints what it refused.
#include <QCommandLineParser>
#include <QFileInfo>

#include "cli/cli.h"
#include "cli/output.h"
#include "common/activitylog.h"
#include "common/ledgerrights.h"
#include "ledger/vouchers/voucherimport.h"

namespace Cli {

namespace {

int importVouchers(Context& ctx, QCommandLineParser& p)
{
    const QString path = p.positionalArguments().value(0);
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("csv") && suffix != QLatin1String("xlsx"))
        throw UsageError(QStringLiteral("只能导入 .csv 或 .xlsx 文件：") + path);
    if (!QFileInfo(path).isFile())
        throw VelmarError(QStringLiteral("文件不存在：") + path);
    const bool dryRun = p.isSet(QStringLiteral("dry-run"));
    const bool allowRepeat = p.isSet(QStringLiteral("allow-repeat"));
    ctx.LoginAccountSet();
    ctx.RequireLedgerRight(LedgerRight::VoucherEntry);

    // The sheet is read as the import goes; a file that cannot be read ends it
    // with nothing saved, named as before.
    QString unreadable;
    const SheetSource sheet = [&](const std::function<void(SheetRow&)>& take) {
        try {
            ReadVoucherSheet(path, take);
        } catch (const VelmarError& e) {
            unreadable = e.message();
            throw;
        }
    };
    ImportOutcome out;
    try {
        out = ImportVouchersFrom(ctx.zt, ctx.session, sheet, dryRun, QDate::currentDate(), allowRepeat);
    } catch (const VelmarError&) {
        if (unreadable.isEmpty())
            throw;
        PrintError(unreadable);
        PrintError(QStringLiteral("导入失败，未保存任何凭证"));
        return ExitFailed;
    }
    if (!out.ok()) {
        for (const ImportFault& f : out.faults)
            PrintError(QStringLiteral("第%1行：").arg(f.row) + f.message);
        if (!out.repeats.isEmpty() && !allowRepeat)
            PrintError(QStringLiteral("确实要再次导入时请加 --allow-repeat"));
        PrintError(QStringLiteral("导入失败，未保存任何凭证"));
        return ExitFailed;
    }
    if (dryRun) {
        for (const ImportFault& f : out.repeats)
            PrintLine(QStringLiteral("第%1行：").arg(f.row) + f.message);
        PrintLine(QStringLiteral("检查通过，共 %1 张凭证（未保存）").arg(out.saved));
        return ExitOk;
    }
    // A year's sheet makes a hundred thousand entries: written together, not one each.
    try {
        WriteActivityLog(ctx.sys, ctx.session.OperatorName, ctx.session.AccountSetName, out.logTexts);
    } catch (const VelmarError& e) {
        PrintError(QStringLiteral("日志写入失败(") + e.message() + ')');
    }
    if (out.repeats.isEmpty())
        PrintLine(QStringLiteral("导入成功，共 %1 张凭证").arg(out.saved));
    else
        PrintLine(QStringLiteral("导入成功，共 %1 张凭证（其中 %2 张与已有凭证相同）").arg(out.saved).arg(out.repeats.size()));
    return ExitOk;
}

} // namespace

void RegisterImportCommands()
{
    Register({QStringLiteral("import vouchers"),
              QStringLiteral("从表格导入凭证（全部保存或全部不保存）"),
              [](QCommandLineParser& p) {
                  p.addPositionalArgument(
                      QStringLiteral("FILE"),
                      QStringLiteral(".csv（UTF-8 或 GBK 编码）或 .xlsx，每行一条分录：日期,类别,凭证号,摘要,科目代码,借方,贷方,核算项目(类别:项目,...),数量,外币金额,汇率,结算方式。"
                                     "日期、类别和凭证号相同的相邻行为一张凭证；凭证号为空时相邻行借贷平衡即为一张凭证。凭证号由系统编排"));
                  p.addOption({QStringLiteral("dry-run"), QStringLiteral("只检查，不保存；列出与已有凭证相同的凭证")});
                  p.addOption({QStringLiteral("allow-repeat"),
                               QStringLiteral("与已有凭证日期、类别、分录和金额都相同的凭证也导入（默认视为重复导入而拒绝整个文件）")});
              },
              importVouchers, 1});
}

} // namespace Cli
