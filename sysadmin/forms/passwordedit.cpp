#include "sysadmin/forms/passwordedit.h"

#include <QLineEdit>

QLineEdit* PasswordEdit(QWidget* parent, const QString& objectName)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(objectName);
    e->setEchoMode(QLineEdit::Password);
    e->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    e->setMinimumWidth(180);
    return e;
}
