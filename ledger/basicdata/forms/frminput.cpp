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
    lblPrompt = new QLabel(this);
    lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
    edtValue = new QLineEdit(this);
    edtValue->setObjectName(QStringLiteral("edtValue"));
    lay->addWidget(lblPrompt);
    lay->addWidget(edtValue);
    lay->addLayout(OkCancelRow(this, btnOk, btnCancel, {.enter = DialogRow::Enter::Accepts}));
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    setMinimumWidth(280);
}

QString InputText(QWidget* parent, const QString& caption, const QString& prompt)
{
    TfrmInput dlg(parent);
    dlg.setWindowTitle(caption);
    dlg.lblPrompt->setText(prompt);
    if (dlg.exec() != QDialog::Accepted)
        return {};
    return dlg.edtValue->text();
}
