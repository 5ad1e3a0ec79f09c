#include "ledger/basicdata/forms/frmselhsxm.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/widgets/guarded.h"
#include "common/routines.h"
#include "common/widgets/dialogrow.h"
#include "common/widgets/listfinder.h"
#include "ledger/basicdata/hsitems.h"

TfrmSelHsxm::TfrmSelHsxm(Database zt, QWidget* parent) : QDialog(parent), m_zt(std::move(zt))
{
    setObjectName(QStringLiteral("TfrmSelHsxm"));
    setWindowTitle(QStringLiteral("请选择核算项目"));
    auto* lay = new QVBoxLayout(this);
    GroupBox1 = new QGroupBox(QStringLiteral("项目列表"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* gl = new QVBoxLayout(GroupBox1);
    edtFind = new QLineEdit(GroupBox1);
    edtFind->setObjectName(QStringLiteral("edtFind"));
    edtFind->setPlaceholderText(QStringLiteral("输入项目代码或名称查找"));
    auto* findRow = new QHBoxLayout;
    findRow->addWidget(new QLabel(QStringLiteral("查找"), GroupBox1));
    findRow->addWidget(edtFind, 1);
    gl->addLayout(findRow);
    tv = new QTreeWidget(GroupBox1);
    tv->setObjectName(QStringLiteral("tv"));
    tv->setHeaderHidden(true);
    tv->setRootIsDecorated(false);
    tv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gl->addWidget(tv);
    lay->addWidget(GroupBox1, 1);

    lay->addLayout(OkCancelRow(this, btnOk, btnCancel, {.okCaption = QStringLiteral("选中"), .enter = DialogRow::Enter::Accepts}));

    m_finder = new ListFinder(edtFind, tv, this);
    m_finder->enter = [this] { Guard::Run(this, [this] { btnOkClick(); }); };
    setTabOrder(edtFind, tv);
    edtFind->setFocus();
    connect(btnOk, &QPushButton::clicked, this, Guard::Slot(this, &TfrmSelHsxm::btnOkClick));
    connect(tv, &QTreeWidget::itemDoubleClicked, this, Guard::Slot(this, [this](QTreeWidgetItem* item) {
        if (item)
            btnOkClick();
    }));
    resize(320, 420);
}

void TfrmSelHsxm::showEvent(QShowEvent* e)
{
    if (!m_filled) {
        m_filled = true;
        Guard::Run(this, [this] { FormShow(); });
    }
    QDialog::showEvent(e);
}

void TfrmSelHsxm::FormShow()
{
    tv->clear();
    const QString preselect = ItemCode;
    for (const HsItemRecord& it : ReadHsItems(m_zt, TypeCode)) {
        auto* node = new QTreeWidgetItem(tv, QStringList{ListItem(it.hscode, it.hsname)});
        node->setData(0, Qt::UserRole, it.hscode);
        node->setData(0, Qt::UserRole + 1, it.hsname);
        ListFinder::SetKeys(node, it.hscode, it.hsname);
        if (!preselect.isEmpty() && it.hscode == preselect)
            tv->setCurrentItem(node);
    }
    // The row that looks highlighted is the one Enter takes.
    if (!tv->currentItem() && tv->topLevelItemCount() > 0)
        tv->setCurrentItem(tv->topLevelItem(0));
}

void TfrmSelHsxm::btnOkClick()
{
    QTreeWidgetItem* node = tv->currentItem();
    if (!node || node->isHidden())
        return;
    ItemCode = node->data(0, Qt::UserRole).toString();
    ItemName = node->data(0, Qt::UserRole + 1).toString();
    accept();
}

bool TfrmSelHsxm::Choose(Database zt, const QString& typeCode, QWidget* parent, QString& code, QString& name)
{
    TfrmSelHsxm dlg(std::move(zt), parent);
    dlg.TypeCode = typeCode;
    dlg.ItemCode = code;
    if (dlg.exec() != QDialog::Accepted)
        return false;
    code = dlg.ItemCode;
    name = dlg.ItemName;
    return true;
}
