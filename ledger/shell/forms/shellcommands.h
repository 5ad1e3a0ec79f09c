#pragma once
#include "ledger/shell/forms/ledgercommand.h"

// The wages and fixed-asset menus: reserved, never shown; their codes only
// hold their place in the permission tables.
LedgerCommandTable ReservedCommands();
// 【系统帮助】 (帮助主题, 关于...) and the tool bar's 重新登陆 and 退出系统.
LedgerCommandTable ShellCommands();
