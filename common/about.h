#pragma once
#include <QStringList>

// The version of the programs, as the build declares it ("1.0.0").
QString ProgramVersion();

// What "关于" tells: the program and its version, the home, and the engine
// and server the home is set up for. The password never appears.
QStringList AboutLines(const QString& program);
