#pragma once
#include "ledger/customreports/workbook.h"

namespace Reports {
// Recalculates every ordinary cell formula ("=SUM(B3:B9)", "=C5-C6", also
// across sheets) and stores the results in the cells, as saving writes them.
// A formula that cannot be calculated gets its error text ("#NAME?", "#DIV/0!").
void RecalculateWorkbook(Workbook& wb);
}
