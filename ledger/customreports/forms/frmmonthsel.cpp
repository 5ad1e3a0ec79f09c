#include "ledger/customreports/forms/frmmonthsel.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/widgets/dialogrow.h"

TfrmMonthSel::TfrmMonthSel(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmMonthSel"));
    setWindowTitle(QStringLiteral("请选择月份"));
    rg = new QGroupBox(QStringLiteral("月份列表"), this);
    rg->setObjectName(QStringLiteral("rg"));
    rgItems = new QButtonGroup(this);
    auto* grid = new QGridLayout(rg);
    const QStringList names{"一月", "二月", "三月", "四月", "五月", "六月", "七月", "八月", "九月", "十月", "十一月", "十二月"};
    // Three columns, filled down each column first.
    for (int i = 0; i < names.size(); ++i) {
        auto* b = new QRadioButton(names[i], rg);
        b->setObjectName(QStringLiteral("rgItem%1").arg(i + 1));
        rgItems->addButton(b, i);
        grid->addWidget(b, i % 4, i / 4);
    }
    rgItems->button(0)->setChecked(true);

    DialogRow row;
    row.enter = DialogRow::Enter::Accepts;
    QHBoxLayout* buttons = OkCancelRow(this, btnOk, btnCancel, row);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rg);
    layout->addLayout(buttons);
}

int TfrmMonthSel::Month() const { return rgItems->checkedId() + 1; }

void TfrmMonthSel::setMonth(int month)
{
    if (QAbstractButton* b = rgItems->button(qBound(1, month, 12) - 1))
        b->setChecked(true);
}
