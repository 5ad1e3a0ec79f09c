#include "ledger/periodend/forms/periodendcommands.h"

#include "common/ledgerrights.h"
#include "ledger/periodend/forms/frmendacc.h"
#include "ledger/periodend/forms/frmthadjust.h"
#include "ledger/periodend/forms/frmzzauto.h"
#include "ledger/vouchers/forms/frmpzreg.h"

using Commands::Opens;

LedgerCommandTable PeriodEndCommands()
{
    return {
        {{"m4", "mnuFcAdjust", "期末调汇", LedgerRight::ExchangeAdjustment, Opens::Own}, Open::ModalForm<TfrmThAdjust>()},
        {{"m4", "mnuZzAuto", "自动转帐", LedgerRight::Transfer, Opens::Own}, Open::ModalForm<TfrmZzAuto>()},
        {{"m4", "mnuEndAcc", "期末结帐", LedgerRight::Close, Opens::Own}, Open::ModalInMode<TfrmEndAcc>(1)},
        {{"m4", "N49"}},
        {{"m4", "mnuPzUnReg", "反过账处理", LedgerRight::Unpost, Opens::Own}, Open::ModalInMode<TfrmPzReg>(2)},
        {{"m4", "mnuEndAccUndo", "反结帐处理", LedgerRight::Reopen, Opens::Own}, Open::ModalInMode<TfrmEndAcc>(2)},
    };
}
