#pragma once
#include <QString>

#include "ledger/customreports/workbook.h"

namespace Reports {
// What the spreadsheet reader leaves out of an .xlsx file: each sheet's view
// (grid lines, zero values, zoom), protection and print setup, and the
// wrap-text mark of the cell formats. Fills them into the workbook read from
// the same file; a part it cannot read leaves the defaults.
void ReadXlsxSheetSettings(const QString& path, Workbook& wb);
}
