#include "ledger/cashflow/forms/cashflowcommands.h"

#include "common/ledgerrights.h"
#include "ledger/cashflow/forms/frmxjfp.h"

using Commands::Opens;

LedgerCommandTable CashFlowVoucherCommands()
{
    // Classing lines changes no amount, but it does change vouchers: the right to enter them.
    return {{{"m1", "mnuXjfp", "现金流量项目分配", LedgerRight::VoucherEntry, Opens::Own}, Open::MdiForm<TfrmXjfp>(2)}};
}
