#include "common/widgets/gridexport.h"

#include <QFileDialog>

#include "common/config.h"
#include "common/errors.h"
#include "common/reportvalue.h"
#include "common/widgets/messages.h"
#include "common/widgets/vgrid.h"

QString XlsxFileName(const QString& chosen)
{
    if (chosen.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        return chosen;
    // Someone used to the older format types ".xls"; the file is written as
    // .xlsx, and a spreadsheet program refuses a name that says otherwise.
    if (chosen.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        return chosen + 'x';
    return chosen + QStringLiteral(".xlsx");
}

void WriteGridXlsx(const VGrid* grid, const QString& fileName, const QString& title, const QStringList& headLines)
{
    ReportSource source = grid->Source();
    source.title = title;
    source.headLines = headLines;
    WriteReportXlsx(source, fileName);
}

void ExportGridToXls(VGrid* grid, QWidget* parent, const QString& title, const QStringList& headLines)
{
    if (!grid || !grid->model())
        return;
    const QString chosen = QFileDialog::getSaveFileName(parent, QStringLiteral("导出"), VelmarHome::path(),
                                                        QStringLiteral("Excel Files(*.xlsx)"));
    if (chosen.isEmpty())
        return;
    try {
        WriteGridXlsx(grid, XlsxFileName(chosen), title, headLines);
    } catch (const VelmarError& e) {
        Messages::Error(parent, e.message());
    }
}
