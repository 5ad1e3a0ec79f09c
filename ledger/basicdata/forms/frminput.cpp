#include "ledger/basicdata/forms/frminput.h"
#include "common/widgets/dialogrow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmInput::TfrmInput(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmInput"));
    auto* lay = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    lay->addWidget(Label1);
    lay->addWidget(Edit1);
    lay->addLayout(OkCancelRow(this, btnOk, btnCancel, {.enter = DialogRow::Enter::Accepts}));
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    setMinimumWidth(280);
}

QString InputText(QWidget* parent, const QString& caption, const QString& prompt)
{
    TfrmInput dlg(parent);
    dlg.setWindowTitle(caption);
    dlg.Label1->setText(prompt);
    if (dlg.exec() != QDialog::Accepted)
        return {};
    return dlg.Edit1->text();
}
