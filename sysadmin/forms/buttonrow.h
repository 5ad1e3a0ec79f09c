#pragma once
#include <QString>

class QBoxLayout;
class QPushButton;
class QWidget;

// The row of buttons at the foot of an administration dialog, right-aligned.
// None is a default button, so that Enter moves between the fields instead.
QBoxLayout* ButtonRow(QWidget* dialog, const QList<QPair<QPushButton**, QPair<const char*, QString>>>& buttons);
// Two buttons, the usual case: ok (objectName okName) and cancel (objectName cancelName).
QBoxLayout* OkCancelRow(QWidget* dialog, QPushButton*& ok, const char* okName, const QString& okText,
                        QPushButton*& cancel, const char* cancelName, const QString& cancelText);
