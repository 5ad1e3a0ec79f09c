#pragma once
// "会计报表" joins the main window's commands.
void RegisterCustomReportWindows();
