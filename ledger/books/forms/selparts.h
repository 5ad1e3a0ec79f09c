#pragma once
#include <QList>

#include "common/database.h"
#include "common/session.h"

class AccountField;
class QComboBox;
class QDialog;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QWidget;

// The pieces the book and report filter dialogs are built from.
namespace SelParts {

// "1".."12".
QComboBox* periodList(QWidget* parent, const char* name);
QLineEdit* accountEdit(QWidget* parent, const char* name);
// The two period lists side by side with "至" between them.
QHBoxLayout* monthRange(QWidget* parent, QComboBox* from, QComboBox* to);
void tabOrder(const QList<QWidget*>& widgets);
// The first period not closed in both lists.
void selectOpenPeriod(Database& zt, const SessionContext& session, QComboBox* a, QComboBox* b);
// Completes what was typed into the field, then "科目输入错误" for a field
// holding anything but "[code]name"; false then.
bool checkAccountText(QDialog* dialog, AccountField* field);

} // namespace SelParts
