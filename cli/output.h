#pragma once
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "common/reportvalue.h"

namespace Cli {

// What every report command hands to the output: the core's report value
// (title, head lines, columns, rows). The table, .xlsx and PDF are for people
// and carry the windows' captions; a CSV is for programs and spreadsheets and
// keeps the field names unless --captions asks for the captions. Every cell is
// written by its column's kind, as the windows draw it; a footer, when the
// report has one, is the last row.
using Field = ReportColumn;
using Report = ReportTable;

// --format table|csv|xlsx|pdf, -o FILE and --captions; fields, when given,
// lists the CSV's field names in the command's --help, with a note after them.
void AddOutputOptions(QCommandLineParser& p, const QList<ReportColumn>& fields = {}, const QString& note = {});
// The help text of the fields: one line each, name and caption.
QString FieldsHelp(const QList<ReportColumn>& fields, const QString& note = {});
// A caption on one line: a group over its column joined to the column's own
// title ("期初余额借方"), a year over its columns left out, the spaces that
// spread a caption in a window dropped; the field's name when it has none.
QString FlatCaption(const ReportColumn& column);
// A caption's text without the spaces that spread it in a window ("余  额").
QString PlainCaption(const QString& caption);
// The header of the columns given: neighbours under one group share a span;
// a column without a group is a span of its own with an empty group.
struct HeaderSpan {
    QString group;
    int first = 0;
    int count = 1;
};
QList<HeaderSpan> HeaderSpans(const QList<ReportColumn>& columns);
// The visible columns, each with a caption (its field's name when it had none).
QList<ReportColumn> CaptionedColumns(const Report& r);
// Writes the report where and how the options say: table on a terminal, csv
// when piped, or as the output file's ending says. Throws UsageError for a
// format that needs a file and has none, VelmarError when writing fails.
void WriteReport(const Report& r, const QCommandLineParser& p);

// An amount as the formats write it: two decimals, half away from zero,
// "0.00" for zero, empty for NaN.
QString AmountText(double v);
// The report's cells as text, rows then the footer, in rendered column order.
QList<QStringList> CellTexts(const Report& r);
QString CsvLine(const QStringList& values);
// A text cell that a spreadsheet would take for a formula (=, +, -, @, a tab
// or a carriage return first) with an apostrophe before it; a number is left
// as it is.
QString FormulaSafe(const QString& text);
// Columns a text takes on a terminal: two for the wide (CJK) characters.
int DisplayWidth(const QString& s);
// Title, head lines, the captions (two lines where groups stand over
// columns), a rule and the rows, aligned for a terminal.
QByteArray TableText(const Report& r);
// With captions the header holds the flat captions, else the field names.
// Text cells are formula-safe; no byte-order mark (WriteReport adds it to a file).
QByteArray CsvText(const Report& r, bool captions = false);
void WriteXlsx(const Report& r, const QString& fileName);
void WritePdf(const Report& r, const QString& fileName);

// Prints to standard output as UTF-8.
void Print(const QByteArray& bytes);
void PrintLine(const QString& text);
void PrintError(const QString& text);

} // namespace Cli
