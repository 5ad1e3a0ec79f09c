#pragma once
#include <QString>

#include "ledger/customreports/workbookfiles.h"

// Spreadsheet files read through liborcus: .xlsx (with the sheet settings the
// import interface leaves out), .ods and .csv.
namespace Reports {

// Fills `wb` with the sheets of the file and returns how many the file held.
// Throws what the reader throws (std::exception) when the file cannot be read;
// the caller names the file.
int ImportSpreadsheet(const QString& path, FileType type, Workbook& wb);

} // namespace Reports
