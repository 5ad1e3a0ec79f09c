#pragma once
#include "ledger/shell/forms/ledgercommand.h"

// The commands of 【固定资产】, in their menu order.
LedgerCommandTable AssetCommands();
