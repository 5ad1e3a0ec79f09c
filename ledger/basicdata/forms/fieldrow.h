#pragma once
#include <QString>

class QGridLayout;
class QLabel;
class QLineEdit;
class QWidget;

// A labelled edit on a row of a two-column grid; the label is the edit's buddy.
QLineEdit* AddEditRow(QWidget* parent, QGridLayout* grid, int row, QLabel*& label, const char* labelName,
                      const QString& text, const char* name);
