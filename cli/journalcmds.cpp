// "export journal": the core's journal text to standard output or a file.
#include <QCommandLineParser>
#include <QFile>

#include "cli/cli.h"
#include "cli/output.h"
#include "common/ledgerrights.h"
#include "ledger/vouchers/journalexport.h"

namespace Cli {

namespace {

int exportJournal(Context& ctx, QCommandLineParser& p)
{
    const int from = MonthOption(p, QStringLiteral("from"), 1);
    const int to = MonthOption(p, QStringLiteral("to"), 12);
    if (to < from)
        throw UsageError(QStringLiteral("--to 不能早于 --from"));
    JournalRange range;
    range.from = from;
    range.to = to;
    range.postedOnly = p.isSet(QStringLiteral("posted-only"));
    ctx.LoginAccountSet();
    ctx.RequireLedgerRight(LedgerRight::VoucherQuery);
    const QString out = JournalText(ctx.zt, ctx.session, range);
    const QString file = p.value(QStringLiteral("o"));
    if (file.isEmpty()) {
        Print(out.toUtf8());
    } else {
        QFile f(file);
        const QByteArray bytes = out.toUtf8();
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            throw VelmarError(QStringLiteral("无法写入文件 ") + file);
    }
    return ExitOk;
}

} // namespace

void RegisterJournalCommands()
{
    Register({QStringLiteral("export journal"), QStringLiteral("全部凭证导出为复式记账文本日记账（hledger、ledger 可读）"),
              [](QCommandLineParser& p) {
                  p.addOption({QStringLiteral("from"), QStringLiteral("起始会计期（默认 1）"), QStringLiteral("M")});
                  p.addOption({QStringLiteral("to"), QStringLiteral("截止会计期（默认 12）"), QStringLiteral("M")});
                  p.addOption({QStringLiteral("posted-only"), QStringLiteral("只含已过账凭证（与科目余额表一致）")});
                  p.addOption({{QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("写入文件"), QStringLiteral("FILE")});
              },
              exportJournal});
}

} // namespace Cli
