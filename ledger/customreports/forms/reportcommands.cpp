#include "ledger/customreports/forms/reportcommands.h"

#include "common/ledgerrights.h"
#include "ledger/customreports/forms/frmmyrep.h"

LedgerCommandTable CustomReportCommands()
{
    return {
        {{"m3", "mnuMyRep", "会计报表", LedgerRight::Reports, Commands::Opens::Own}, Open::ModalForm<TfrmMyRep>()},
    };
}
