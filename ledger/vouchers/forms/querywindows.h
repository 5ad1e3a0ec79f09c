#pragma once

// Plugs the voucher list and the voucher summary into the main window:
// "凭证审核" (the list in review mode), "凭证查询" (query mode) and "凭证汇总".
void RegisterVoucherQueryWindows();
