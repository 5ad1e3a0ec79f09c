#pragma once
#include <QString>

#include "ledger/customreports/workbook.h"

// A sheet as plain text for other programs: tab-separated text both ways and
// HTML out.
namespace Reports {

// The current sheet's shown values, one row a line, cells separated by tabs.
QString SheetAsTabText(const Workbook& wb, int sheet);
QString SheetAsHtml(const Workbook& wb, int sheet);

// Tab-separated text as one sheet named after the file: "=..." formulas,
// numbers, else text. Throws VelmarError with the bare reason.
Workbook ReadTabText(const QString& path);

} // namespace Reports
