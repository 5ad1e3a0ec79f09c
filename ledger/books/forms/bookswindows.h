#pragma once

// Registers the books and the account balance report with the main window's
// commands "总分类帐", "明细帐" and "科目余额表", and the item reports.
void RegisterBookWindows();
