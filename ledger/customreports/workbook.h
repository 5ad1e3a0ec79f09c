#pragma once
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

// The model comes with its texts and cell names, which every user of it needs.
#include "ledger/customreports/cellreferences.h"
#include "ledger/customreports/numberformat.h"

// The report workbook: sheets of cells with styles, merges, sizes and sheet
// settings, as the report window edits them and the month reports fill them.
// Rows and columns count from 1, as the window and its messages count them.
namespace Reports {

// A colour as 0xRRGGBB; NoColor for automatic or none.
using Color = int;
constexpr Color NoColor = -1;

enum class HAlign { General, Left, Center, Right };
enum class VAlign { Bottom, Center, Top };
enum class BorderLine { None, Thin, Medium, Thick, Dashed, Dotted, Double };

struct Border {
    BorderLine line = BorderLine::None;
    Color color = NoColor;
    friend bool operator==(const Border& a, const Border& b) { return a.line == b.line && a.color == b.color; }
};

struct CellStyle {
    QString fontName;       // empty: the workbook's default font
    double fontSize = 0;    // points; 0: the workbook's default size
    bool bold = false, italic = false, underline = false;
    Color fontColor = NoColor;
    Color fill = NoColor;
    HAlign hAlign = HAlign::General;
    VAlign vAlign = VAlign::Bottom;
    bool wrap = false;
    Border left, right, top, bottom;
    QString numberFormat;   // empty: General
    bool locked = true;

    bool isDefault() const;
    QString key() const; // equal styles give equal keys
    friend bool operator==(const CellStyle& a, const CellStyle& b) { return a.key() == b.key(); }
};

struct Cell {
    enum Kind { Empty, Text, Number, Formula };
    Kind kind = Empty;
    QString text;        // Text: the text; Formula: the formula without its leading "="
    double number = 0;   // Number: the value; Formula: the cached numeric result
    QString cachedText;  // Formula: the cached text result (when cachedIsText)
    bool cachedIsText = false;
    int style = 0;       // index into the workbook's style table; 0 is the default style

    bool isBlank() const { return kind == Empty && style == 0; }
    friend bool operator==(const Cell& a, const Cell& b);
};

struct PageSetup {
    bool landscape = false;
    int paperSize = 9;                    // the spreadsheet paper code: 9 A4, 1 Letter, 8 A3, ...
    double marginLeft = 0.7, marginRight = 0.7, marginTop = 0.75, marginBottom = 0.75; // inches
    double marginHeader = 0.3, marginFooter = 0.3;
    bool fitToWidth = false;              // scale so the columns fit one page wide
    CellRange printArea;                  // empty: the used range
    friend bool operator==(const PageSetup& a, const PageSetup& b);
};

struct SheetSettings {
    bool showGridLines = true;
    bool showZeroValues = true;
    int zoom = 100;
    bool protectedSheet = false;
    // The range the sheet is limited to; 0 means unlimited.
    int minRow = 1, minCol = 1, maxRow = 0, maxCol = 0;
    PageSetup page;
    friend bool operator==(const SheetSettings& a, const SheetSettings& b);
};

// A note attached to a cell.
struct CellComment {
    QString text;
    QString author;
    bool visible = false; // shown all the time, not only under the pointer
    friend bool operator==(const CellComment& a, const CellComment& b)
    {
        return a.text == b.text && a.author == b.author && a.visible == b.visible;
    }
};

// A look a range takes while a condition holds. Two kinds are kept: the
// cell's value compared with one or two formulas, and a formula of its own
// that holds when it is true.
struct ConditionalFormat {
    enum Type { CellValue, Expression };
    Type type = CellValue;
    // CellValue: between, notBetween, equal, notEqual, greaterThan, lessThan,
    // greaterThanOrEqual or lessThanOrEqual, as the files spell them.
    QString op;
    QStringList formulas; // without a leading "="
    CellRange range;
    // Only the font colour, bold, italic, underline, fill and number format count.
    CellStyle look;
    friend bool operator==(const ConditionalFormat& a, const ConditionalFormat& b)
    {
        return a.type == b.type && a.op == b.op && a.formulas == b.formulas && a.range == b.range && a.look == b.look;
    }
};

// A named range or expression of the workbook, or of one sheet when `sheet` is set.
struct DefinedName {
    QString name;
    QString sheet;
    QString formula; // without a leading "=": "Sheet1!$A$1:$B$4"
    friend bool operator==(const DefinedName& a, const DefinedName& b)
    {
        return a.name == b.name && a.sheet == b.sheet && a.formula == b.formula;
    }
};

class Workbook;

class Sheet {
public:
    QString name;
    SheetSettings settings;
    QMap<CellPos, Cell> cells;
    QList<CellRange> merges;
    QMap<int, double> rowHeights; // points
    QMap<int, double> colWidths;  // characters of the default font
    QSet<int> hiddenRows, hiddenCols;
    QMap<CellPos, CellComment> comments;
    QList<ConditionalFormat> conditionalFormats;

    const Cell& cell(int row, int col) const;
    Cell& at(int row, int col); // created when missing
    void clearCell(int row, int col);

    // Extent of the cells with content or style; 0 on an empty sheet.
    int LastRow() const;
    int LastCol() const;

    // Inserting and deleting move the cells, merges, sizes and hidden marks
    // behind the point, and adjust cell references in formulas.
    void insertRows(int row, int count);
    void deleteRows(int row, int count);
    void insertCols(int col, int count);
    void deleteCols(int col, int count);
    // Cells of the range only: the cells below (shiftDown) or to the right move.
    void insertCells(const CellRange& range, bool shiftDown);
    void deleteCells(const CellRange& range, bool shiftUp);

    // The merge that covers the cell, or an empty range.
    CellRange mergeAt(int row, int col) const;

    friend bool operator==(const Sheet& a, const Sheet& b);
};

struct FindOptions {
    bool matchCase = false;
    bool wholeCell = false;
    bool inFormulas = true; // search the formula text of formula cells (else their shown value)
};

class Workbook {
public:
    Workbook(); // one empty sheet "Sheet1"
    // "新建": one sheet "模版", 宋体 12.
    static Workbook NewReportWorkbook();

    QString defaultFontName = QStringLiteral("宋体");
    double defaultFontSize = 12;

    int NumSheets() const { return int(m_sheets.size()); }
    Sheet& sheet(int index) { return m_sheets[index]; }     // index from 0
    const Sheet& sheet(int index) const { return m_sheets[index]; }
    // Index of the sheet of that name (case ignored), or -1.
    int sheetIndex(const QString& name) const;
    Sheet& insertSheet(int index, const QString& name);
    void deleteSheet(int index);
    void renameSheet(int index, const QString& name);
    void moveSheet(int from, int to);

    int current = 0; // the current sheet, from 0
    Sheet& currentSheet() { return m_sheets[current]; }

    // Style table: index 0 is the default style.
    const CellStyle& style(int index) const { return m_styles[index]; }
    int styleIndex(const CellStyle& style);
    int styleCount() const { return int(m_styles.size()); }
    const CellStyle& cellStyle(const Sheet& s, int row, int col) const { return m_styles[s.cell(row, col).style]; }
    void setCellStyle(Sheet& s, int row, int col, const CellStyle& style);

    // Copies the cells, styles and merges of a range of a sheet (of this or
    // another workbook) to a sheet of this one, the top left corner at (row, col),
    // replacing what was there.
    void copyRange(const Workbook& from, int fromSheet, const CellRange& range, int toSheet, int row, int col);
    // A whole sheet onto another: cells, merges, sizes, hidden marks and settings.
    void copySheetContent(int fromSheet, int toSheet);

    // Cells whose text (or value) matches; in row order.
    QList<CellPos> find(int sheetIndex, const QString& what, const FindOptions& options = {}) const;
    // Replaces in text and formula cells; returns the count of cells changed.
    int replace(int sheetIndex, const QString& what, const QString& with, const FindOptions& options = {});

    QList<DefinedName> names;

    // What the file it was read from held that saving cannot write back
    // ("图表", "工作表“Sheet1”：数据有效性"): named to the user before the file is
    // overwritten. Not part of the workbook's value.
    QStringList notKept;

    // Whether the workbook changed since it was loaded, created or saved.
    // The editing calls above set it; callers changing cells directly set it themselves.
    bool Modified = false;
    // The title shown in the save question: the file name without its folder.
    QString TableName;

    friend bool operator==(const Workbook& a, const Workbook& b);

private:
    QList<Sheet> m_sheets;
    QList<CellStyle> m_styles;
    QHash<QString, int> m_styleIndex;
};

} // namespace Reports
