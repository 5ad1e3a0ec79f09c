#pragma once
#include <QString>

class QBoxLayout;
class QPushButton;
class QWidget;

// The row of buttons at the foot of an administration dialog, right-aligned.
// None is a default button, so that Enter moves between the fields instead.
QBoxLayout* ButtonRow(QWidget* dialog, const QList<QPair<QPushButton**, QPair<const char*, QString>>>& buttons);
