/*
 * Builds a dialog's right-aligned accepting and cancel buttons, handing both back through the
 * reference parameters; only cancel is wired here, to reject.
 */
#include "common/widgets/dialogrow.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

QHBoxLayout* OkCancelRow(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel, const DialogRow& row)
{
    ok = new QPushButton(row.okCaption, dialog);
    ok->setObjectName(row.okName);
    cancel = new QPushButton(row.cancelCaption, dialog);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // PressesFocused changes neither default nor autoDefault.
    if (row.enter == DialogRow::Enter::Accepts) {
        ok->setDefault(true);
    } else if (row.enter == DialogRow::Enter::MovesOn) {
        ok->setAutoDefault(false);
        cancel->setAutoDefault(false);
    }
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* layout = new QHBoxLayout;
    layout->addStretch();
    layout->addWidget(ok);
    layout->addWidget(cancel);
    return layout;
}
