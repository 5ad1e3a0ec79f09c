#pragma once
#include <QString>
#include <QStringList>
#include <Qt>

// The arithmetic of the money cells, kept apart from painting so that it can
// be checked by tables: where the cells and their lines lie, what each cell
// shows for a value, and how a key changes the value and the cursor.

struct AmountCellOptions {
    int digitalNumber = 10;  // cells
    int decimalNumber = 2;   // the rightmost cells hold the decimals
    int maxLength = 18;      // most integer digits the user may type
    int cellWidth = -1;      // below 0: the cells share the width
    int gridLineWidth = 1;
    QString currencySymbol = QStringLiteral("￥");
    bool currencySymbolAligned = false;
    bool showNegativeSign = true;
    bool zeroEmpty = true;

    int unitsCell() const { return digitalNumber - decimalNumber - 1; }
    int firstDecimalCell() const { return digitalNumber - decimalNumber; }
};

struct AmountCellGeometry {
    int cellWidth = 0;
    int margin = 0; // leftover pixels, added to the first cell at the left
    int lineWidth = 1;
    int cellStart(int i) const { return margin + i * (cellWidth + lineWidth); }
    // x of the line drawn before cell i (1 .. cells-1)
    int lineBefore(int i) const { return cellStart(i) - lineWidth; }
    // The cell under x; -1 left of the cells.
    int cellAt(int x, int cells) const;
};
AmountCellGeometry ComputeAmountCellGeometry(int width, const AmountCellOptions& o);
// The client width a control with a fixed cell width gives itself.
int AmountCellsFixedWidth(const AmountCellOptions& o);

enum class AmountLine { Grid, Kilobit, Decimal };
// The kind of line before cell i.
AmountLine AmountLineBefore(int i, const AmountCellOptions& o);

// What each cell shows for the value (one entry per cell; empty for a blank
// cell). focused: the control has the focus, so zero is shown even with zeroEmpty.
struct AmountCellContent {
    QStringList cells;
    int symbolCell = -1;
    bool overflow = false;
};
AmountCellContent AmountCellTexts(double value, const AmountCellOptions& o, bool focused);
// The value's magnitude in the cells' format: "0.00" for two decimals, no grouping.
QString AmountMagnitudeText(double value, int decimals);

// The editable state: the amount as typed ("2600", "53.75", "26.", "" for
// zero; at most decimalNumber decimals, no leading zeros), the caret's place in
// that text, the sign, and whether the whole amount is selected (as it is when
// the cell is entered: a typed digit then replaces it). Keys act on the text as
// typed, so BackSpace takes back the last digit typed and a point taken away
// takes its decimals with it: no stray decimals are left behind.
struct AmountEditState {
    QString text;
    int caret = 0;
    int sign = 1;
    bool selected = false;
    bool hasPoint() const { return text.contains('.'); }
    int integerCount() const { return hasPoint() ? int(text.indexOf('.')) : int(text.size()); }
};
AmountEditState AmountStateFromValue(double value, const AmountCellOptions& o);
double AmountStateValue(const AmountEditState& s);
// The cell where the next digit lands (where the caret is drawn).
int AmountCursorCell(const AmountEditState& s, const AmountCellOptions& o);
// The cell just left of the number's first digit.
int AmountInsertionCell(const AmountEditState& s, const AmountCellOptions& o);

struct AmountKeyResult {
    bool handled = false;  // the key belongs to the cells
    bool changed = false;  // the value changed (a change by the user)
    bool moveOut = false;  // the key leaves the control
    bool tooLong = false;  // a digit refused: the integer part would pass maxLength
};
// One key press. editLocked: keys that change the value are ignored.
AmountKeyResult ApplyAmountKey(AmountEditState& s, int key, Qt::KeyboardModifiers mods, const AmountCellOptions& o,
                               bool editLocked, bool moveOutAllowed);
// The caret after a click on a cell of a focused control; the selection goes.
void AmountClickCaret(AmountEditState& s, const AmountCellOptions& o, int cell);
