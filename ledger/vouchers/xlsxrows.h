#pragma once
#include <QList>
#include <QString>
#include <functional>

// The rows of an .xlsx file's first sheet read as a stream: the sheet's XML
// is inflated and parsed a block at a time, so that a sheet of a year's
// vouchers costs no more memory than its shared strings. Only what a cell
// holds is read (its value, or a formula's last result), never its look.

struct XlsxCell {
    enum Kind { Empty, Text, Number };
    Kind kind = Empty;
    QString text;
    double number = 0; // a date as the spreadsheet counts it, days from 1899-12-30
};

// Calls take with the row's number (from 1) and its first columnCount cells,
// for each row that has any of them. Throws VelmarError
// "工作簿<path>无法读取(<reason>)" for a file that is not a readable workbook.
void ReadXlsxRows(const QString& path, int columnCount, const std::function<void(int row, const QList<XlsxCell>& cells)>& take);
