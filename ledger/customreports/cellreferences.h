#pragma once
#include <QString>

// Cell positions and ranges, their names ("B7", "$B$7"), and the rewriting of
// the references in formulas when rows or columns move under them or a formula
// is copied elsewhere.
namespace Reports {

struct CellPos {
    int row = 0;
    int col = 0;
    friend bool operator<(const CellPos& a, const CellPos& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; }
    friend bool operator==(const CellPos& a, const CellPos& b) { return a.row == b.row && a.col == b.col; }
};

struct CellRange {
    int top = 0, left = 0, bottom = 0, right = 0;
    bool isEmpty() const { return top <= 0 || left <= 0 || bottom < top || right < left; }
    bool contains(int r, int c) const { return r >= top && r <= bottom && c >= left && c <= right; }
    bool intersects(const CellRange& o) const
    {
        return !(o.left > right || o.right < left || o.top > bottom || o.bottom < top);
    }
    friend bool operator==(const CellRange& a, const CellRange& b)
    {
        return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
    }
};

// "B7" for (7, 2); "$B$7" with absolute marks.
QString CellName(int row, int col);
QString ColumnName(int col);
// Parses "B7" (with or without "$"); false when it is not a cell name.
bool ParseCellName(const QString& name, int& row, int& col);

// Moves the cell references of a formula: references at or behind `at` (a row
// or column, by `rows`) shift by `delta`; references into deleted rows or
// columns become #REF!. Sheet-qualified references move only when their sheet
// is `sheetName`; unqualified ones always.
QString ShiftFormulaReferences(const QString& formula, bool rows, int at, int delta);
// Moves every relative reference of a formula by the offset, as copying a
// formula cell does; absolute parts ("$") stay.
QString OffsetFormula(const QString& formula, int rowOffset, int colOffset);
// A range after rows or columns [at, at + |delta|) are inserted (delta > 0) or
// deleted (delta < 0); false when nothing of it is left.
bool ShiftRange(CellRange& range, bool rows, int at, int delta);

} // namespace Reports
