#pragma once
#include <QList>
#include <QString>

#include "ledger/customreports/workbook.h"

namespace Reports {

// A formula that could not be worked out, and where it is.
struct FormulaProblem {
    QString sheet;
    int row = 0, col = 0;
    QString message; // names the formula and what is wrong with it
};

// Recalculates every ordinary cell formula ("=SUM(B3:B9)", "=C5-C6", also
// across sheets) and stores the results in the cells, as saving writes them.
// A formula that cannot be calculated gets its error text ("#NAME?",
// "#DIV/0!") and is returned, in sheet and cell order.
QList<FormulaProblem> RecalculateWorkbook(Workbook& wb);
}
