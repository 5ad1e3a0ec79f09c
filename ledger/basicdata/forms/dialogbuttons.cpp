#include "ledger/basicdata/forms/dialogbuttons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

QHBoxLayout* SaveCancelRow(QDialog* dialog, QPushButton*& yes, QPushButton*& cancel)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    yes = new QPushButton(QStringLiteral("保存"), dialog);
    yes->setObjectName(QStringLiteral("btnYes"));
    cancel = new QPushButton(QStringLiteral("取消"), dialog);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    yes->setAutoDefault(false);
    cancel->setAutoDefault(false);
    buttons->addWidget(yes);
    buttons->addWidget(cancel);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return buttons;
}
