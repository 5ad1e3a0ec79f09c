#include "ledger/customreports/forms/reportwindows.h"

#include "ledger/customreports/forms/frmmyrep.h"
#include "ledger/shell/forms/ledgerwindows.h"

void RegisterCustomReportWindows()
{
    LedgerWindows::RegisterModal(QStringLiteral("TfrmMyRep"),
                                 [](TdmMain& dm, int, QWidget* parent) -> QDialog* { return new TfrmMyRep(dm, parent); });
}
