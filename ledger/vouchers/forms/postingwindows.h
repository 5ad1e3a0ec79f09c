#pragma once

// Plugs posting, reverse posting and the opening balances into the main
// window's commands: 凭证过账 and 反过账处理 (TfrmPzReg, Mode 1 and 2) and
// 期初余额 (TfrmKmye).
void RegisterPostingWindows();
