/*
 * Assembles the ledger's full menu table: the nine menus in the order the menu bar shows them, and
 * every subsystem's command rows joined together in the order listed below.
 */
#include "ledger/shell/forms/ledgercommands.h"

#include "ledger/assets/forms/assetcommands.h"
#include "ledger/basicdata/forms/basicdatacommands.h"
#include "ledger/books/forms/bookcommands.h"
#include "ledger/cashier/forms/cashiercommands.h"
#include "ledger/cashflow/forms/cashflowcommands.h"
#include "ledger/customreports/forms/reportcommands.h"
#include "ledger/periodend/forms/periodendcommands.h"
#include "ledger/shell/forms/shellcommands.h"
#include "ledger/vouchers/forms/vouchercommands.h"

LedgerMenuTable LedgerMenus()
{
    LedgerMenuTable t;
    // The bar follows this list, not the numbering, so m9 appears between m2 and m3.
    t.menus = {
        {"m1", "【凭证管理】"}, {"m2", "【帐簿管理】"}, {"m9", "【出纳管理】"}, {"m3", "【报表管理】"}, {"m4", "【期末处理】"},
        {"m5", "【工资管理】", true}, {"m6", "【固定资产】"}, {"m7", "【初始设置】"}, {"m8", "【系统帮助】"},
    };
    // Rows are joined in this order; the remarks name the menus each group fills.
    t.commands = VoucherCommands()         // m1
                 + CashFlowVoucherCommands() // m1
                 + BookCommands()          // m2, m3
                 + CashierCommands()       // m9
                 + CustomReportCommands()  // m3
                 + PeriodEndCommands()     // m4
                 + ReservedCommands()      // m5
                 + AssetCommands()         // m6
                 + BasicDataCommands()     // m7
                 + ShellCommands();        // m8 and the tool bar's last buttons
    return t;
}
