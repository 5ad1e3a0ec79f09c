#pragma once
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "common/reportvalue.h"

namespace Cli {

// What every report command hands to the output: the core's report value
// (title, head lines, columns, rows). The csv and table headers are the
// columns' field names; every cell is written by its column's kind, as the
// windows draw it; a footer, when the report has one, is the last row.
using Field = ReportColumn;
using Report = ReportTable;

// --format table|csv|xlsx|pdf and -o FILE.
void AddOutputOptions(QCommandLineParser& p);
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
// Columns a text takes on a terminal: two for the wide (CJK) characters.
int DisplayWidth(const QString& s);
QByteArray TableText(const Report& r);
QByteArray CsvText(const Report& r);
void WriteXlsx(const Report& r, const QString& fileName);
void WritePdf(const Report& r, const QString& fileName);

// Prints to standard output as UTF-8.
void Print(const QByteArray& bytes);
void PrintLine(const QString& text);
void PrintError(const QString& text);

} // namespace Cli
