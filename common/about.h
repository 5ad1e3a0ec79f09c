#pragma once
#include <QStringList>

// What "关于" tells: the program and its version, the home, and the engine
// and server the home is set up for. The password never appears.
QStringList AboutLines(const QString& program);
