#pragma once
#include <QString>

// How the workbook's numbers and cells read as text: the general number form
// and the spreadsheet number formats the report workbooks use.
namespace Reports {

struct Cell;
class Sheet;
class Workbook;

// Text shown for a cell: numbers in their general form, formulas by their result.
QString DisplayText(const Cell& cell);
// A cell's value as the text and HTML exports write it: DisplayText, but a
// number its format shows as a date written as one ("2026-03-01", with
// " 12:30:00" when it has a time of day), as other programs read dates in text.
QString ExportText(const Workbook& wb, const Cell& cell);
// A number shown with a spreadsheet number format: "#,##0.00", "0.00", "0",
// "0%", sections for negative and zero values ("#,##0.00;-#,##0.00;\"\""), quoted
// literal text. Formats it does not understand show the general form.
QString FormatNumber(double value, const QString& format);
// What a cell of a sheet shows: its number format applied, zeros hidden when
// the sheet hides them.
QString ShownText(const Workbook& wb, const Sheet& sheet, int row, int col);
// The column width, in characters, that shows the longest shown text of the
// column (counted in the bytes of the local encoding, so wide characters count
// double), between 2 and 100.
int FittingColumnWidth(const Workbook& wb, const Sheet& sheet, int col);
// The formats a spreadsheet file names by number alone (0 to 49), as a
// Chinese-language spreadsheet shows them; empty for a number it does not know.
// Numbers that show the same format give the same text.
QString BuiltinNumberFormat(int id);
// The lowest number that stands for the format, or -1 for a format of its own.
int BuiltinNumberFormatId(const QString& format);
// Whether the format shows a number as a date or a time (y, m, d, h, s outside quotes).
bool IsDateFormat(const QString& format);
// A date (and time) as the serial day number the files keep: days since 1899-12-30.
double DateSerial(int year, int month, int day, int hour = 0, int minute = 0, double second = 0);

// A number in its general text form (up to 15 significant digits, no exponent for ordinary amounts).
QString GeneralNumber(double value);

} // namespace Reports
