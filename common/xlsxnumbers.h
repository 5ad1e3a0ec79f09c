#pragma once
#include <QString>

// The .xlsx writer prints every number with 16 significant digits, which
// turns a figure like 73040.29 (stored a hair below) into 73040.28999999999
// in the file. Spreadsheets work to 15 digits: each number of the written
// worksheets is rewritten as the shortest text of its 15-digit value, so the
// cell holds exactly the figure shown. Throws VelmarError when the file
// cannot be rewritten.
void TidyXlsxNumbers(const QString& fileName);
// One number's text as TidyXlsxNumbers writes it ("73040.28999999999" -> "73040.29").
QString TidyNumberText(const QString& text);
