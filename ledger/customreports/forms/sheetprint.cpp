/*
 * Prints one sheet with QPainter alone. PrintSheet measures the print area's columns and rows in
 * points, cuts the rows into pages and paints each visible cell's fill, text and borders, scaled
 * from points to device pixels. ApplyPageSetup must run on the printer first, so that the paint
 * rectangle PrintSheet reads already has the sheet's paper, orientation and margins. SaveSheetPdf
 * runs the two on a PDF printer and checks that a file came out.
 */
#include "ledger/customreports/forms/sheetprint.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include "common/errors.h"

using namespace Reports;

namespace {
// Color keeps red, green and blue in its low 24 bits; the top byte is forced to 0xFF, so every
// printed colour is opaque.
QColor qcolor(Color c) { return QColor::fromRgb(QRgb(0xFF000000u | quint32(c))); }

// Any code other than the five listed, including 0, falls back to A4.
QPageSize paperOf(int code)
{
    switch (code) {
    case 1: return QPageSize(QPageSize::Letter);
    case 5: return QPageSize(QPageSize::Legal);
    case 8: return QPageSize(QPageSize::A3);
    case 11: return QPageSize(QPageSize::A5);
    case 13: return QPageSize(QPageSize::B5);
    default: return QPageSize(QPageSize::A4);
    }
}
} // namespace

void ApplyPageSetup(const Sheet& sheet, QPrinter* printer)
{
    const PageSetup& p = sheet.settings.page;
    // Margins are taken as inches and turned into millimetres, the unit the layout is given in;
    // 0.75 becomes 19.05 mm.
    const QMarginsF margins(p.marginLeft * 25.4, p.marginTop * 25.4, p.marginRight * 25.4, p.marginBottom * 25.4);
    printer->setPageLayout(QPageLayout(paperOf(p.paperSize), p.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                       margins, QPageLayout::Millimeter));
}

void PrintSheet(const Workbook& wb, int sheetIndex, QPrinter* printer)
{
    const Sheet& s = wb.sheet(sheetIndex);
    // An empty print area prints from A1 to the last used cell, and at least one cell even on an
    // empty sheet.
    CellRange area = s.settings.page.printArea;
    if (area.isEmpty())
        area = {1, 1, qMax(1, s.LastRow()), qMax(1, s.LastCol())};
    // Sizes in points, as the sheet keeps them.
    QList<double> colX{0}, rowH;
    // colX holds running left edges, one more than the columns, so colX[i+1]-colX[i] is column i's
    // width; the default width 8.43 gives 8.43*5.6+4 = 51.208 points. Hidden columns and rows keep
    // a zero-size slot so indexes stay aligned with the area.
    for (int c = area.left; c <= area.right; ++c)
        colX << colX.last() + (s.hiddenCols.contains(c) ? 0 : s.colWidths.value(c, 8.43) * 5.6 + 4);
    for (int r = area.top; r <= area.bottom; ++r)
        rowH << (s.hiddenRows.contains(r) ? 0 : s.rowHeights.value(r, 15));

    QPainter p(printer);
    // An inactive painter prints nothing and reports nothing here; SaveSheetPdf notices it from
    // the missing file.
    if (!p.isActive())
        return;
    const QRectF page = printer->pageLayout().paintRectPixels(printer->resolution());
    const double dpi = printer->resolution();
    double scale = dpi / 72.0; // points to device pixels
    // Fit to width only ever shrinks: a 600-point sheet on a 9000-pixel paint width gets scale 15
    // instead of dpi/72. Pages are cut by rows only, so without it wide columns run past the right
    // edge.
    if (s.settings.page.fitToWidth && colX.last() * scale > page.width())
        scale = page.width() / colX.last();
    // Page height in points, the unit of the row heights, so rows are compared without converting
    // each one.
    const double pageHeight = page.height() / scale;

    int first = 0;
    while (first < rowH.size()) {
        // The rows of this page.
        double used = 0;
        int last = first;
        // A row taller than the whole page still goes alone on its own page, so the loop always
        // advances; zero-height hidden rows fit anywhere.
        while (last < rowH.size() && (used + rowH[last] <= pageHeight || last == first))
            used += rowH[last++];
        p.save();
        p.scale(scale, scale);
        double y = 0;
        for (int i = first; i < last; ++i) {
            const int r = area.top + i;
            if (rowH[i] <= 0)
                continue;
            for (int c = area.left; c <= area.right; ++c) {
                const int ci = c - area.left;
                const CellRange m = s.mergeAt(r, c);
                // Cells covered by a merge are skipped and the merge is painted once from its
                // top-left cell; a merge whose top-left lies outside the area prints nothing.
                if (!m.isEmpty() && (m.top != r || m.left != c))
                    continue;
                double w = colX[ci + 1] - colX[ci], h = rowH[i];
                if (!m.isEmpty()) {
                    // A merge is clipped to the print area on the right and bottom; its height is
                    // the sum of its rows, hidden ones counting zero.
                    w = colX[qMin(m.right, area.right) - area.left + 1] - colX[ci];
                    h = 0;
                    for (int k = r; k <= qMin(m.bottom, area.bottom); ++k)
                        h += rowH[k - area.top];
                }
                // Hidden columns, or a merge over hidden columns only, give zero width and are not
                // drawn.
                if (w <= 0)
                    continue;
                const QRectF rect(colX[ci], y, w, h);
                const Cell& cell = s.cell(r, c);
                const CellStyle& st = wb.style(cell.style);
                if (st.fill != NoColor)
                    p.fillRect(rect, qcolor(st.fill));
                const QString text = ShownText(wb, s, r, c);
                if (!text.isEmpty()) {
                    QFont f(st.fontName.isEmpty() ? wb.defaultFontName : st.fontName);
                    f.setPointSizeF(st.fontSize > 0 ? st.fontSize : wb.defaultFontSize);
                    f.setBold(st.bold);
                    f.setItalic(st.italic);
                    f.setUnderline(st.underline);
                    // The painter is scaled to points; fonts are sized in points on this device.
                    f.setPointSizeF(f.pointSizeF() * 72.0 / dpi);
                    p.setFont(f);
                    p.setPen(st.fontColor == NoColor ? QColor(Qt::black) : qcolor(st.fontColor));
                    // A formula counts as a number unless its cached result is text, so General
                    // alignment puts it right as on the sheet.
                    const bool number = cell.kind == Cell::Number || (cell.kind == Cell::Formula && !cell.cachedIsText);
                    int align = st.hAlign == HAlign::Center ? Qt::AlignHCenter
                              : st.hAlign == HAlign::Right || (st.hAlign == HAlign::General && number) ? Qt::AlignRight
                                                                                                     : Qt::AlignLeft;
                    align |= st.vAlign == VAlign::Top ? Qt::AlignTop : st.vAlign == VAlign::Center ? Qt::AlignVCenter : Qt::AlignBottom;
                    QRectF textRect = rect;
                    if (st.wrap)
                        align |= Qt::TextWordWrap;
                    else if ((align & Qt::AlignLeft) && m.isEmpty()) {
                        // Left-aligned text runs on over the empty cells to its right, as on the sheet.
                        for (int k = c + 1; k <= area.right && s.cell(r, k).kind == Cell::Empty && s.mergeAt(r, k).isEmpty(); ++k)
                            textRect.setRight(colX[k - area.left + 1]);
                    }
                    // Two points of padding at the sides and one at top and bottom keep text off
                    // the grid lines.
                    p.drawText(textRect.adjusted(2, 1, -2, -1), align, text);
                }
                // Borders are drawn after fill and text so they stay on top; each cell draws all
                // four of its own edges, so a shared edge is drawn by both neighbours and the
                // later one shows. Widths are in points, as the painter is scaled.
                auto line = [&](const Border& b, QPointF a, QPointF z) {
                    if (b.line == BorderLine::None)
                        return;
                    QPen pen(b.color == NoColor ? QColor(Qt::black) : qcolor(b.color));
                    // Any line style other than Medium and Thick is drawn thin at 0.6 points.
                    pen.setWidthF(b.line == BorderLine::Medium ? 1.5 : b.line == BorderLine::Thick ? 2.5 : 0.6);
                    p.setPen(pen);
                    p.drawLine(a, z);
                };
                line(st.left, rect.topLeft(), rect.bottomLeft());
                line(st.right, rect.topRight(), rect.bottomRight());
                line(st.top, rect.topLeft(), rect.topRight());
                line(st.bottom, rect.bottomLeft(), rect.bottomRight());
            }
            y += rowH[i];
        }
        // Undoes the scale so every page starts from the same painter state.
        p.restore();
        first = last;
        // A new page only between pages, never after the last, so no blank page trails.
        if (first < rowH.size())
            printer->newPage();
    }
}

void SaveSheetPdf(const Workbook& wb, int sheet, const QString& fileName)
{
    // A file left from before must not pass for this one.
    QFile::remove(fileName);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    ApplyPageSetup(wb.sheet(sheet), &printer);
    PrintSheet(wb, sheet, &printer);
    // The file must exist and hold data; an inactive painter or a failed print leaves it missing,
    // and that becomes the thrown error.
    if (!QFileInfo(fileName).isFile() || QFileInfo(fileName).size() == 0)
        throw VelmarError(QStringLiteral("文件保存失败(") + fileName + ')');
}
