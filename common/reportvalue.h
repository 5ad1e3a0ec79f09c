#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

// ---- the money rule --------------------------------------------------------------

// An amount to the cent, half away from zero. A figure that was meant to be
// x.xx5 but is held as x.xx4999… in binary still rounds up: the nudge is far
// below a cent and far above what double arithmetic loses on books' sums.
double RoundMoney(double v);

// ---- what a column holds, and how each kind is written -----------------------------

enum class ColumnKind {
    Text,      // as it comes
    Date,      // yyyy-MM-dd
    Direction, // 借, 贷, 平
    Integer,   // months, days, counts: empty for 0
    Amount,    // two decimals, half away from zero
    Quantity,  // two decimals, as the windows show quantities and foreign amounts
    Price,     // two decimals
    Rate,      // two decimals
};

// Is the kind drawn as a number (right-aligned, a numeric spreadsheet cell)?
bool IsNumberKind(ColumnKind kind);

// An amount's text: "1234.56", "-0.50"; zero is empty when blankZero, else
// "0.00"; never "-0.00"; NaN is empty. grouped puts "," between thousands.
QString FormatAmount(double v, bool blankZero = true, bool grouped = false);
QString FormatQuantity(double v, bool blankZero = true);
QString FormatPrice(double v, bool blankZero = true);
QString FormatRate(double v, bool blankZero = true);
QString FormatInteger(qint64 v);
QString FormatDate(const QVariant& v);

// ---- a report value ----------------------------------------------------------------

struct ReportColumn {
    // The column's name as the rows' fields name it (the command line's header).
    QString field;
    // "组|列" puts the group title over the column; neighbours with the same
    // group share one merged title.
    QString caption;
    ColumnKind kind = ColumnKind::Text;
    int width = 80; // pixels on screen; renderers scale it
    // A number that is zero shows empty (else 0.00).
    bool blankZero = true;
    // Summed into the footer row.
    bool sum = false;
    // Left out where the report is rendered (a book style's unused columns).
    bool visible = true;
    // Empty: right for numbers, left for text.
    Qt::Alignment align = {};

    static ReportColumn Text(const QString& field, const QString& caption, int width = 80);
    static ReportColumn Number(const QString& field, const QString& caption, ColumnKind kind, int width = 100,
                               bool blankZero = true, bool sum = false);
    static ReportColumn Amount(const QString& field, const QString& caption, int width = 100, bool sum = false);

    QString groupTitle() const;
    QString leafTitle() const;
    Qt::Alignment alignment() const;
};

// A cell as every renderer writes it: through its column's kind. Empty for
// an invalid or null value, and for an empty or NaN number.
QString FormatValue(ColumnKind kind, bool blankZero, const QVariant& value);
inline QString FormatCell(const ReportColumn& column, const QVariant& value)
{
    return FormatValue(column.kind, column.blankZero, value);
}
// The number a numeric cell holds (an amount rounded to the cent); false for
// an empty, non-numeric or NaN value, and for the kinds that are not numbers.
bool CellNumber(ColumnKind kind, const QVariant& value, double& out);
inline bool CellNumber(const ReportColumn& column, const QVariant& value, double& out)
{
    return CellNumber(column.kind, value, out);
}
// The spreadsheet number format that shows a numeric cell as FormatCell
// writes it (grouped thousands); empty for text.
QByteArray SpreadsheetFormat(const ReportColumn& column);

// A book, report or list: its title and head lines, one column description,
// its rows in column order and, when it has one, a footer row (fixed texts
// beside the sums of the summed columns).
struct ReportTable {
    QString title;
    QStringList headLines;
    QList<ReportColumn> columns;
    QList<QVariantList> rows;
    bool footer = false;
    // The footer's sums show 0.00 where their column leaves a zero blank.
    bool footerShowsZero = false;
    QHash<int, QString> footerTexts;

    // The columns rendered, in order.
    QList<int> visibleColumns() const;
    // Drops the named columns and their cells (a window that shows fewer than
    // the command line writes).
    void removeColumns(const QStringList& fields);
    bool hasTwoLevelTitles() const;
    double footerSum(int c) const;
    QString footerText(int c) const;
};

// What a renderer reads: a ReportTable, or a grid over rows it does not copy.
struct ReportSource {
    // Written above the table when given: the title, then each head line (the period line).
    QString title;
    QStringList headLines;
    QList<ReportColumn> columns; // only those to render, in order
    int rowCount = 0;
    std::function<QVariant(int row, int column)> cell;
    bool footer = false;
    // One per column: the footer's text; a summed column's cell holds its number.
    QStringList footerTexts;
    QList<double> footerSums;
    QList<bool> footerIsSum;

    static ReportSource Of(const ReportTable& table);
};

// Writes the source into an .xlsx file: the report's title and head lines
// above the table, each merged over its width, the titles (groups merged over their
// columns), every row (numbers as numeric cells with the column's number
// format, text as text), and the footer. A file is replaced only when the new
// one is whole. Throws VelmarError when it cannot be written.
void WriteReportXlsx(const ReportSource& source, const QString& fileName);
