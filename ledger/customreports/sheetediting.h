#pragma once
#include <QList>
#include <QString>
#include <Qt>

#include "ledger/customreports/workbook.h"

// Editing a sheet as the report window edits it, without the window: what a
// typed entry makes of a cell, the clipboard's text form of a range, the
// format dialog's change, the next match of a search.
namespace Reports {

// Sets a cell from what the user typed: "=..." a formula, a number, else text.
void SetCellFromInput(Cell& cell, const QString& input);
// What the edit bar shows for a cell: text as it stands (with its "?"), numbers in general form, "=" formulas.
QString RawText(const Cell& cell);

// The raw content of a range as the clipboard holds it: rows a line, cells
// separated by tabs; tabs and line breaks inside a cell become spaces.
QString RangeAsTabText(const Sheet& sheet, const CellRange& range);
// Tab-separated text entered cell by cell from (row, col), as typing each
// field would; a field that leaves a cell blank removes it.
void PasteTabText(Sheet& sheet, int row, int col, const QString& text);
// The match after `here`, row by row; after the last one, the first again.
// `found` is in row order and not empty.
CellPos NextFound(const QList<CellPos>& found, const CellPos& here);

// What the format-cells dialog changes: only the fields the user touched, so
// that a selection of differently formatted cells keeps what was left alone.
struct FormatChange {
    enum Field {
        NumberFormat = 1 << 0,
        HAlignField = 1 << 1,
        VAlignField = 1 << 2,
        Wrap = 1 << 3,
        FontName = 1 << 4,
        FontSize = 1 << 5,
        Bold = 1 << 6,
        Italic = 1 << 7,
        Underline = 1 << 8,
        FontColor = 1 << 9,
        Fill = 1 << 10,
        Locked = 1 << 11,
    };
    int fields = 0;
    CellStyle style; // the values of the touched fields

    // Borders of the selection: for each edge of the range (and its inside lines)
    // set the line, take it away, or leave it (Qt::PartiallyChecked).
    enum Edge { Top, Bottom, Left, Right, InsideH, InsideV, EdgeCount };
    Qt::CheckState edges[EdgeCount] = {Qt::PartiallyChecked, Qt::PartiallyChecked, Qt::PartiallyChecked,
                                       Qt::PartiallyChecked, Qt::PartiallyChecked, Qt::PartiallyChecked};
    Border line{BorderLine::Thin, NoColor};

    // Merging the range: PartiallyChecked leaves the merges alone.
    Qt::CheckState merge = Qt::PartiallyChecked;

    bool isEmpty() const;
};

// Applies the change to every cell of the range of the sheet, with the edges of
// the range's borders, neighbours' facing borders taken away with them, and the merge.
void ApplyFormatChange(Workbook& wb, Sheet& sheet, const CellRange& range, const FormatChange& change);

} // namespace Reports
