#pragma once
#include <QString>

class QLineEdit;
class QWidget;

// A password field: shows "*" for each character and offers nothing to copy.
QLineEdit* PasswordEdit(QWidget* parent, const QString& objectName);
