#include "common/widgets/gridfind.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "common/widgets/vgrid.h"

TfrmFind::TfrmFind(VGrid* grid) : QDialog(grid), m_grid(grid)
{
    setObjectName(QStringLiteral("TfrmFind"));
    setWindowTitle(QStringLiteral("查找"));
    edtText = new QLineEdit(this);
    edtText->setObjectName(QStringLiteral("edtText"));
    edtText->setMinimumWidth(220);
    chkColumn = new QCheckBox(QStringLiteral("只查当前列"), this);
    chkColumn->setObjectName(QStringLiteral("chkColumn"));
    chkCase = new QCheckBox(QStringLiteral("区分大小写"), this);
    chkCase->setObjectName(QStringLiteral("chkCase"));
    btnFind = new QPushButton(QStringLiteral("查找下一个"), this);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    btnFind->setDefault(true);
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("查找内容："), edtText);
    auto* options = new QHBoxLayout;
    options->addWidget(chkColumn);
    options->addWidget(chkCase);
    options->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnFind);
    buttons->addWidget(btnClose);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(options);
    lay->addLayout(buttons);

    connect(btnFind, &QPushButton::clicked, this, Guard::Slot(this, &TfrmFind::btnFindClick));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
}

bool TfrmFind::btnFindClick()
{
    const QString what = edtText->text();
    if (what.isEmpty())
        return false;
    QTableView* view = m_grid->view();
    const QModelIndex found = m_grid->FindNext(what, view->currentIndex(), chkColumn->isChecked(), chkCase->isChecked());
    if (!found.isValid()) {
        Messages::Info(this, QStringLiteral("找不到“%1”").arg(what));
        return false;
    }
    view->setCurrentIndex(found);
    view->scrollTo(found);
    return true;
}
