#pragma once
#include <QString>
#include <QStringList>

namespace SysAdmin {
// Reads --admin-password (and removes it) from the arguments.
void TakePasswordArgument(QStringList& args);
// First-run creation without a window: makes sure a connection setting exists
// (the embedded engine when none is stored) and that kvtsys and kvtdemo exist.
// Returns the text to print; throws VelmarError on failure.
QString InitWithoutWindow();
}
