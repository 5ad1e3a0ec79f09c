#include "ledger/vouchers/forms/pzwindows.h"

#include "ledger/basicdata/forms/frmkmzd.h"
#include "ledger/shell/dmmain.h"
#include "ledger/shell/forms/ledgerwindows.h"
#include "ledger/vouchers/forms/frmpz.h"

void RegisterVoucherEntryWindows()
{
    LedgerWindows::RegisterModal(QStringLiteral("TfrmPz"), [](TdmMain& dm, int, QWidget* parent) -> QDialog* {
        PzServices services = TfrmPz::DefaultServices(dm.conZt, dm.session);
        services.showChart = [&dm](QWidget* p) {
            TfrmKmzd chart(dm, p);
            chart.exec();
        };
        return new TfrmPz(dm.conZt, dm.conSys, dm.session, parent, services);
    });
}
