#pragma once
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QStringList>
#include <QTableView>

#include "common/widgets/vgrid.h"

// The figures of a grid's visible number columns, cells and footer, that do
// not fit their columns: "text (column c, width w)". A cell's text needs the
// item delegate's margins beside it, the footer's bold text four pixels a side.
inline QStringList ClippedFigures(const VGrid* grid)
{
    QStringList clipped;
    const QTableView* view = grid->view();
    const QFontMetrics cell = view->fontMetrics();
    QFont boldFont = grid->font();
    boldFont.setBold(true);
    const QFontMetrics bold(boldFont);
    const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1) + 1;
    auto check = [&](const QString& text, int needed, int c) {
        const int width = view->horizontalHeader()->sectionSize(c);
        if (needed > width)
            clipped << QStringLiteral("%1 (column %2, width %3)").arg(text).arg(c).arg(width);
    };
    for (int c : grid->visibleColumns()) {
        if (!grid->column(c).Numeric)
            continue;
        for (int r = 0; r < grid->rowCount(); ++r) {
            const QString t = grid->displayText(r, c);
            check(t, cell.horizontalAdvance(t) + margin, c);
        }
        if (grid->isFooterVisible()) {
            const QString t = grid->footerText(c);
            check(t, bold.horizontalAdvance(t) + 8, c);
        }
    }
    return clipped;
}
