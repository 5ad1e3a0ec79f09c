#include "ledger/periodend/forms/frminputdt.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/widgets/dialogrow.h"

TfrmInputDt::TfrmInputDt(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TfrmInputDt"));
    setWindowTitle(QStringLiteral("输入"));
    lblPrompt = new QLabel(this);
    lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
    edtDt = new QDateEdit(this);
    edtDt->setObjectName(QStringLiteral("edtDt"));
    edtDt->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edtDt->setCalendarPopup(true);
    edtDt->installEventFilter(this);
    DialogRow row;
    row.enter = DialogRow::Enter::Accepts;
    QHBoxLayout* buttons = OkCancelRow(this, btnOk, btnCancel, row);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(lblPrompt);
    lay->addWidget(edtDt);
    lay->addSpacing(6);
    lay->addLayout(buttons);
    lay->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(240);

    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
}

bool TfrmInputDt::eventFilter(QObject* watched, QEvent* e)
{
    // Enter in the date moves on to "确定" rather than accepting at once.
    if (watched == edtDt && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btnOk->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

bool InputDate(QWidget* parent, const QString& caption, const QString& prompt, QDate& date)
{
    TfrmInputDt dlg(parent);
    dlg.setWindowTitle(caption);
    dlg.lblPrompt->setText(prompt);
    dlg.edtDt->setDate(date.isValid() ? date : QDate::currentDate());
    dlg.edtDt->setFocus();
    if (dlg.exec() != QDialog::Accepted)
        return false;
    date = dlg.edtDt->date();
    return true;
}
