// The commands of the administration program's side: the set list, backup
// and restore, under the operator's administration rights.
#include <QCommandLineParser>

#include "cli/cli.h"
#include "cli/output.h"

namespace Cli {

namespace {

int sets(Context& ctx, QCommandLineParser& p)
{
    ctx.LoginSystem();
    Report r;
    r.title = QStringLiteral("帐套");
    r.fields = {{QStringLiteral("ztcode")}, {QStringLiteral("ztname")}, {QStringLiteral("xyear")}};
    for (const Context::SetRow& s : ctx.AccountSets())
        r.rows << QVariantList{s.code, s.name, s.year};
    WriteReport(r, p);
    return ExitOk;
}

} // namespace

void RegisterAdminCommands()
{
    Register({QStringLiteral("sets"), QStringLiteral("帐套列表（代码、名称、年度）"), [](QCommandLineParser& p) { AddOutputOptions(p); },
              sets});
}

void WritePdf(const Report&, const QString&) { throw VelmarError(QStringLiteral("pdf 输出尚未提供")); }

} // namespace Cli
