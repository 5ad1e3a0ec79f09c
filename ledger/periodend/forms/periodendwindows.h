#pragma once

// Registers the period-end windows with the main window: "自动转帐",
// "期末结帐" and "反结帐处理".
void RegisterPeriodEndWindows();
