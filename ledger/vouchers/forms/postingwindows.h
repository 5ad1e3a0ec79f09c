#pragma once

// Plugs posting, reverse posting, review and the opening balances into the
// main window's commands: 凭证过账 and 反过账处理 (TfrmPzReg, Mode 1 and 2),
// 期初余额 (TfrmKmye) and 凭证审核 (TfrmPz2 in review mode).
void RegisterPostingWindows();
