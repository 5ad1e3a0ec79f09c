#pragma once

// Plugs the basic-data windows into the main window's commands:
// 会计科目 (TfrmKmzd, modal), 核算项目 (TfrmHsxm), 结算方式 (TfrmJsType),
// 币别设置 (TfrmBbType) and 摘要设置 (TfrmBrief).
void RegisterBasicDataWindows();
