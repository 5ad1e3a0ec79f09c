// "import vouchers": the core takes the whole sheet or nothing of it; this
// names the file and prints what it refused.
#include <QCommandLineParser>
#include <QFileInfo>

#include "cli/cli.h"
#include "cli/output.h"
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
    ctx.LoginAccountSet();
    ctx.RequireLedgerRight(LedgerRight::VoucherEntry);

    const ImportOutcome out = ImportVouchers(ctx.zt, ctx.session, ReadVoucherSheet(path), dryRun, QDate::currentDate());
    if (!out.ok()) {
        for (const ImportFault& f : out.faults)
            PrintError(QStringLiteral("第%1行：").arg(f.row) + f.message);
        PrintError(QStringLiteral("导入失败，未保存任何凭证"));
        return ExitFailed;
    }
    if (dryRun) {
        PrintLine(QStringLiteral("检查通过，共 %1 张凭证（未保存）").arg(out.saved));
        return ExitOk;
    }
    for (const QString& text : out.logTexts) {
        try {
            ctx.Log(text);
        } catch (const VelmarError& e) {
            PrintError(QStringLiteral("日志写入失败(") + e.message() + ')');
            break;
        }
    }
    PrintLine(QStringLiteral("导入成功，共 %1 张凭证").arg(out.saved));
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
                      QStringLiteral(".csv 或 .xlsx，每行一条分录：日期,类别,凭证号,摘要,科目代码,借方,贷方,核算项目(类别:项目,...),数量,外币金额,汇率,结算方式。"
                                     "日期、类别和凭证号相同的相邻行为一张凭证；凭证号为空时相邻行借贷平衡即为一张凭证。凭证号由系统编排"));
                  p.addOption({QStringLiteral("dry-run"), QStringLiteral("只检查，不保存")});
              },
              importVouchers, 1});
}

} // namespace Cli
