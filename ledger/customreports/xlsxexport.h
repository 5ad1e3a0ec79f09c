#pragma once
#include <QString>

#include "ledger/customreports/workbook.h"

// The native .xlsx writer, through libxlsxwriter: every sheet with its cells,
// styles, merges, sizes, hidden marks, view, protection and page setup.
namespace Reports {

// Writes through a temporary file beside the target renamed over it, so a
// failed write leaves the previous file as it was. Throws VelmarError with the
// bare reason; the caller names the file.
void WriteXlsx(const Workbook& wb, const QString& path);

} // namespace Reports
