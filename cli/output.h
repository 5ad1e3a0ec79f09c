#pragma once
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace Cli {

// One column of a report: its field name as the windows' rows name it, and
// whether it holds an amount (two decimals, "." as the point).
struct Field {
    QString name;
    bool amount = false;
};

// What every report command hands to the output: a title, the lines under it
// that say what was chosen, and rows of values in field order. An amount that
// is NaN or invalid stays empty, as the window leaves the cell empty.
struct Report {
    QString title;
    QStringList headLines;
    QList<Field> fields;
    QList<QVariantList> rows;
};

// --format table|csv|xlsx|pdf and -o FILE.
void AddOutputOptions(QCommandLineParser& p);
// Writes the report where and how the options say: table on a terminal, csv
// when piped, or as the output file's ending says. Throws UsageError for a
// format that needs a file and has none, VelmarError when writing fails.
void WriteReport(const Report& r, const QCommandLineParser& p);

// The texts as the formats write them.
QString AmountText(double v);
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
