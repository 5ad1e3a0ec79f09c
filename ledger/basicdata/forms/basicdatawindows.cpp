#include "ledger/basicdata/forms/basicdatawindows.h"

#include "ledger/basicdata/forms/frmbbtype.h"
#include "ledger/basicdata/forms/frmbrief.h"
#include "ledger/basicdata/forms/frmhsxm.h"
#include "ledger/basicdata/forms/frmjstype.h"
#include "ledger/basicdata/forms/frmkmzd.h"
#include "ledger/shell/forms/ledgerwindows.h"

void RegisterBasicDataWindows()
{
    LedgerWindows::RegisterModal(QStringLiteral("TfrmKmzd"),
                                 [](TdmMain& dm, int, QWidget* p) -> QDialog* { return new TfrmKmzd(dm, p); });
    LedgerWindows::RegisterMdiChild(QStringLiteral("TfrmHsxm"),
                                    [](TdmMain& dm, QWidget* p) -> QWidget* { return new TfrmHsxm(dm, p); });
    LedgerWindows::RegisterMdiChild(QStringLiteral("TfrmJsType"),
                                    [](TdmMain& dm, QWidget* p) -> QWidget* { return new TfrmJsType(dm, p); });
    LedgerWindows::RegisterMdiChild(QStringLiteral("TfrmBbType"),
                                    [](TdmMain& dm, QWidget* p) -> QWidget* { return new TfrmBbType(dm, p); });
    LedgerWindows::RegisterMdiChild(QStringLiteral("TfrmBrief"),
                                    [](TdmMain& dm, QWidget* p) -> QWidget* { return new TfrmBrief(dm, p); });
}
