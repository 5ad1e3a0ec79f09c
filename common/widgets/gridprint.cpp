#include "common/widgets/gridprint.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>

#include "common/config.h"
#include "common/errors.h"
#include "common/widgets/fonts.h"
#include "common/widgets/guarded.h"
#include "common/widgets/vgrid.h"

namespace {

// Everything below is measured in screen pixels (96 per inch) and scaled onto
// the printer, so the print keeps the proportions of the grid on the screen.
constexpr qreal ScreenDpi = 96.0;
constexpr qreal PageHeaderHeight = 34;
constexpr qreal TitleLineHeight = 26;
constexpr qreal RowHeight = 22;
constexpr qreal PageFooterHeight = 24;
constexpr qreal CellPadding = 3;

struct Layout {
    QList<int> cols;
    QList<qreal> x; // left edge of each printed column; one more for the right edge
    qreal width = 0;
    int titleRows = 1;
};

Layout layoutOf(const VGrid* grid)
{
    Layout l;
    l.cols = grid->visibleColumns();
    qreal x = 0;
    for (int c : l.cols) {
        l.x << x;
        x += grid->column(c).Width;
    }
    l.x << x;
    l.width = x;
    l.titleRows = grid->hasTwoLevelTitles() ? 2 : 1;
    return l;
}

void drawCell(QPainter& p, const QRectF& r, const QString& text, Qt::Alignment align)
{
    p.drawRect(r);
    if (text.isEmpty())
        return;
    const QRectF inner = r.adjusted(CellPadding, 0, -CellPadding, 0);
    const QString shown = p.fontMetrics().elidedText(text, Qt::ElideRight, int(inner.width()));
    p.drawText(inner, int(align | Qt::AlignVCenter), shown);
}

void drawTitles(QPainter& p, const VGrid* grid, const Layout& l, qreal top)
{
    p.setFont(SongTiPixels(12, true));
    const qreal h = RowHeight * l.titleRows;
    for (int i = 0; i < l.cols.size();) {
        const QString group = l.titleRows == 2 ? grid->groupTitle(l.cols[i]) : QString();
        if (group.isEmpty()) {
            drawCell(p, QRectF(l.x[i], top, l.x[i + 1] - l.x[i], h), grid->leafTitle(l.cols[i]), Qt::AlignHCenter);
            ++i;
            continue;
        }
        int j = i;
        while (j + 1 < l.cols.size() && grid->groupTitle(l.cols[j + 1]) == group)
            ++j;
        drawCell(p, QRectF(l.x[i], top, l.x[j + 1] - l.x[i], RowHeight), group, Qt::AlignHCenter);
        for (int k = i; k <= j; ++k)
            drawCell(p, QRectF(l.x[k], top + RowHeight, l.x[k + 1] - l.x[k], RowHeight), grid->leafTitle(l.cols[k]),
                     Qt::AlignHCenter);
        i = j + 1;
    }
}

Qt::Alignment alignOf(const GridColumn& c)
{
    if (c.Align)
        return c.Align;
    return c.Numeric ? Qt::AlignRight : Qt::AlignLeft;
}

} // namespace

int RenderGrid(const VGrid* grid, const GridPrintOptions& options, QPrinter* printer)
{
    // The page as the printer has it now: the user may have turned it in the
    // preview, the page setup or the print dialog since it was first set.
    const Layout l = layoutOf(grid);
    const QRect pageRect(QPoint(0, 0), printer->pageLayout().paintRectPixels(printer->resolution()).size());
    const qreal natural = printer->resolution() / ScreenDpi;
    // Fitted to the page width: narrowed when wider, never widened.
    qreal scale = natural;
    if (l.width * natural > pageRect.width() && l.width > 0)
        scale = pageRect.width() / l.width;
    const qreal pageW = pageRect.width() / scale;
    const qreal pageH = pageRect.height() / scale;

    grid->FetchAllRows();
    const int rows = grid->rowCount();
    const bool footer = grid->isFooterVisible();
    const qreal titlesH = RowHeight * l.titleRows;
    // Rows on each page; the title line takes room on the first page only.
    QList<int> pageRows;
    int done = 0;
    bool first = true;
    while (true) {
        const qreal room = pageH - PageHeaderHeight - PageFooterHeight - titlesH - (first ? TitleLineHeight : 0);
        const int fit = qMax(1, int(room / RowHeight));
        const int take = qMin(fit, rows - done);
        done += take;
        pageRows << take;
        first = false;
        // The footer row needs a line of its own after the last row.
        if (done >= rows && (!footer || take < fit))
            break;
        if (done >= rows && footer) {
            pageRows << 0;
            break;
        }
    }
    const int pages = int(pageRows.size());

    QPainter p(printer);
    if (!p.isActive())
        return 0;
    p.scale(scale, scale);
    QPen pen(Qt::black);
    pen.setWidthF(0.6);
    p.setPen(pen);

    int row = 0;
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            printer->newPage();
        qreal y = 0;
        p.setFont(SongTiPixels(16, true));
        p.drawText(QRectF(0, 0, pageW, PageHeaderHeight), Qt::AlignCenter, options.PageTitle);
        y += PageHeaderHeight;
        if (page == 0) {
            p.setFont(SongTiPixels(15));
            p.drawText(QRectF(0, y, pageW, TitleLineHeight), Qt::AlignLeft | Qt::AlignVCenter, options.TitleLine);
            y += TitleLineHeight;
        }
        drawTitles(p, grid, l, y);
        y += titlesH;
        p.setFont(SongTiPixels(12));
        for (int k = 0; k < pageRows[page]; ++k, ++row, y += RowHeight) {
            for (int i = 0; i < l.cols.size(); ++i) {
                const int c = l.cols[i];
                drawCell(p, QRectF(l.x[i], y, l.x[i + 1] - l.x[i], RowHeight), grid->displayText(row, c),
                         alignOf(grid->column(c)));
            }
        }
        if (footer && page == pages - 1) {
            p.setFont(SongTiPixels(12, true));
            for (int i = 0; i < l.cols.size(); ++i) {
                const int c = l.cols[i];
                drawCell(p, QRectF(l.x[i], y, l.x[i + 1] - l.x[i], RowHeight), grid->footerText(c),
                         alignOf(grid->column(c)));
            }
        }
        p.setFont(SongTiPixels(11));
        p.drawText(QRectF(0, pageH - PageFooterHeight, pageW, PageFooterHeight), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("第 %1 页  共 %2 页").arg(page + 1).arg(pages));
    }
    return pages;
}

void SaveGridPdf(const VGrid* grid, const GridPrintOptions& options, const QString& fileName)
{
    // A file left from before must not pass for this one.
    QFile::remove(fileName);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    printer.setPageOrientation(options.Orientation);
    RenderGrid(grid, options, &printer);
    if (!QFileInfo(fileName).isFile() || QFileInfo(fileName).size() == 0)
        throw VelmarError(QStringLiteral("文件保存失败(") + fileName + ')');
}

void PrintGrid(VGrid* grid, const GridPrintOptions& options, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(options.Orientation); // the first choice only
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(QStringLiteral("打印预览"));
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [grid, options](QPrinter* pr) { RenderGrid(grid, options, pr); });
    AddSavePdfAction(preview, [grid, options](const QString& name) { SaveGridPdf(grid, options, name); });
    preview.exec();
}

void AddSavePdfAction(QPrintPreviewDialog& preview, std::function<void(const QString&)> save, std::function<QString()> chooseFile)
{
    auto* bar = preview.findChild<QToolBar*>();
    if (!bar)
        return;
    QAction* pdf = bar->addAction(QStringLiteral("保存PDF"));
    pdf->setObjectName(QStringLiteral("btnPdf"));
    QObject::connect(pdf, &QAction::triggered, &preview, Guard::Slot(&preview, [&preview, save, chooseFile] {
        QString name = chooseFile ? chooseFile()
                                  : QFileDialog::getSaveFileName(&preview, QStringLiteral("保存PDF"), VelmarHome::path(),
                                                                 QStringLiteral("PDF(*.pdf)"));
        if (name.isEmpty())
            return;
        if (!name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
            name += QStringLiteral(".pdf");
        save(name);
    }));
}
