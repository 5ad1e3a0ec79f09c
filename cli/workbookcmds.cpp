// A month of a report workbook, generated without the workbook window.
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include "cli/cli.h"
#include "cli/output.h"
#include "common/config.h"
#include "common/ledgerrights.h"
#include "ledger/customreports/monthreport.h"
#include "ledger/customreports/recalc.h"
#include "ledger/customreports/statements.h"
#include "ledger/customreports/workbookfiles.h"

namespace Cli {

namespace {

int workbook(Context& ctx, QCommandLineParser& p)
{
    QString file = p.positionalArguments().value(0);
    const int month = MonthOption(p, QStringLiteral("month"));
    const QString out = RequiredOption(p, QStringLiteral("o"));
    ctx.LoginAccountSet();
    ctx.RequireLedgerRight(LedgerRight::Reports);
    // A bare name is looked for in the set's report folder, where the window keeps its
    // workbooks and the statements of the set's chart, then in the home's rep/.
    if (!QFileInfo(file).exists() && !file.contains('/')) {
        const QString own = QDir(Reports::ReportFolder(ctx.zt, [&ctx](const QString& t) {
            try {
                ctx.Log(t);
            } catch (const VelmarError&) {
            }
        })).filePath(file);
        const QString shared = QDir(VelmarHome::subDir(QStringLiteral("rep"))).filePath(file);
        file = QFileInfo::exists(own) || !QFileInfo::exists(shared) ? own : shared;
    }
    try {
        ctx.Log(QStringLiteral("会计报表"));
    } catch (const VelmarError&) {
    }
    Reports::Workbook wb = Reports::ReadWorkbook(file);
    Reports::AccountingFunctions fn(ctx.zt, ctx.session.AccountYear, ctx.session.CodeLayout);
    fn.month = month;
    QStringList errors;
    QList<Reports::FormulaProblem> problems;
    auto warn = [](const Reports::FormulaProblem& f) {
        PrintError(QStringLiteral("警告：工作表“%1”%2：%3").arg(f.sheet, Reports::CellName(f.row, f.col), f.message));
    };
    // The output is a new file: a month sheet already in the workbook is generated afresh.
    const Reports::MonthReportCallbacks cb{[](const QString&) { return true; },
                                           [&errors](const QString& m) { errors << m; },
                                           [&problems](const Reports::FormulaProblem& f) { problems << f; }};
    switch (Reports::GenerateMonthReport(wb, fn, cb)) {
    case Reports::MonthReportOutcome::NoTemplate:
        throw VelmarError(QStringLiteral("工作簿中没有“模版”表：") + file);
    case Reports::MonthReportOutcome::Failed:
        for (const auto& f : std::as_const(problems))
            warn(f);
        throw VelmarError(errors.isEmpty() ? QStringLiteral("报表生成失败") : errors.join('\n'));
    default: break;
    }
    // The template keeps its "?" functions as text, so its own totals over
    // them cannot be calculated there; only the sheets it makes are reports.
    for (const Reports::FormulaProblem& f : Reports::RecalculateWorkbook(wb))
        if (f.sheet != QStringLiteral("模版"))
            problems << f;
    for (const auto& f : std::as_const(problems))
        warn(f);
    for (const QString& what : Reports::WhatSavingLoses(wb))
        PrintError(QStringLiteral("警告：保存时不能保留：%1").arg(what));
    if (p.isSet(QStringLiteral("strict")) && !problems.isEmpty())
        throw VelmarError(QStringLiteral("报表中有%1个公式错误，未生成报表").arg(problems.size()));
    Reports::WriteWorkbook(wb, out, Reports::FileType::Xlsx);
    PrintLine(QDir(out).absolutePath());
    return ExitOk;
}

} // namespace

void RegisterWorkbookCommands()
{
    Register({QStringLiteral("report workbook"), QStringLiteral("会计报表：由报表工作簿的模版生成一个月的报表"),
              [](QCommandLineParser& p) {
                  p.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("报表工作簿（.xlsx；只写文件名时先在主目录 rep/ 下帐套会计制度的文件夹中查找，再在 rep/ 中查找）"));
                  p.addOption({QStringLiteral("month"), QStringLiteral("报表月份"), QStringLiteral("M")});
                  p.addOption({{QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("输出的 .xlsx 文件"), QStringLiteral("FILE")});
                  p.addOption({QStringLiteral("strict"), QStringLiteral("有公式错误时失败，不生成报表")});
              },
              workbook, 1});
}

} // namespace Cli
