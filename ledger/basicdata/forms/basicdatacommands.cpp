#include "ledger/basicdata/forms/basicdatacommands.h"

#include <QStyle>

#include "common/ledgerrights.h"
#include "ledger/basicdata/forms/frmbbtype.h"
#include "ledger/basicdata/forms/frmbrief.h"
#include "ledger/basicdata/forms/frmhsxm.h"
#include "ledger/basicdata/forms/frmjstype.h"
#include "ledger/basicdata/forms/frmkmye.h"
#include "ledger/basicdata/forms/frmkmzd.h"
#include "ledger/cashflow/forms/frmxjxm.h"

using Commands::Opens;

LedgerCommandTable BasicDataCommands()
{
    // Show mode 1 keeps a window's own size, 2 fills the main window.
    return {
        {{"m7", "mnuKmzd", "会计科目", LedgerRight::Accounts, Opens::Own, "btnKmzd", {}, QStyle::SP_FileDialogInfoView, true},
         Open::ModalForm<TfrmKmzd>()},
        {{"m7", "mnuHsxm", "核算项目", LedgerRight::Items, Opens::Own}, Open::MdiForm<TfrmHsxm>(2)},
        {{"m7", "mnuJsType", "结算方式", LedgerRight::SettlementMethods, Opens::Own}, Open::MdiForm<TfrmJsType>(1)},
        {{"m7", "mnuBbType", "币别设置", LedgerRight::Currencies, Opens::Own}, Open::MdiForm<TfrmBbType>(2)},
        {{"m7", "mnuBrief", "摘要设置", LedgerRight::Abstracts, Opens::Own}, Open::MdiForm<TfrmBrief>(1)},
        // The cash-flow items belong with the chart of accounts, and its right.
        {{"m7", "mnuXjxm", "现金流量项目", LedgerRight::Accounts, Opens::Own}, Open::MdiForm<TfrmXjxm>(1)},
        {{"m7", "mnuXjgz", "现金流量分配规则", LedgerRight::Accounts, Opens::Own}, Open::MdiForm<TfrmXjgz>(1)},
        {{"m7", "N48"}},
        {{"m7", "mnuKmye", "期初余额", LedgerRight::OpeningBalances, Opens::Own}, Open::MdiForm<TfrmKmye>(2)},
    };
}
