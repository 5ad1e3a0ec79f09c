#include "common/widgets/picklist.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/widgets/dialogrow.h"
#include "common/widgets/guarded.h"
#include "common/widgets/listfinder.h"

namespace {
constexpr int IndexRole = Qt::UserRole + 41;
}

TfrmPickList::TfrmPickList(const QString& title, const QStringList& headers, const QList<Row>& rows, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmPickList"));
    setWindowTitle(title);
    edtFind = new QLineEdit(this);
    edtFind->setObjectName(QStringLiteral("edtFind"));
    edtFind->setPlaceholderText(QStringLiteral("输入代码、名称或拼音简码查找"));
    tv = new QTreeWidget(this);
    tv->setObjectName(QStringLiteral("tv"));
    tv->setRootIsDecorated(false);
    tv->setColumnCount(int(headers.size()));
    tv->setHeaderLabels(headers);
    tv->setHeaderHidden(headers.size() < 2);
    tv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tv->setFocusProxy(edtFind);
    for (int i = 0; i < rows.size(); ++i) {
        auto* item = new QTreeWidgetItem(tv, rows[i].cells);
        item->setData(0, IndexRole, i);
        ListFinder::SetKeys(item, rows[i].cells.value(0), rows[i].cells.value(1, rows[i].cells.value(0)), rows[i].help);
    }
    if (tv->topLevelItemCount() > 0)
        tv->setCurrentItem(tv->topLevelItem(0));
    tv->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    auto* find = new QHBoxLayout;
    find->addWidget(new QLabel(QStringLiteral("查找"), this));
    find->addWidget(edtFind, 1);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(find);
    lay->addWidget(tv, 1);
    // Enter belongs to the search field (it takes the highlighted row).
    lay->addLayout(OkCancelRow(this, btnOk, btnCancel, {.okCaption = QStringLiteral("选中")}));
    resize(380, 420);

    m_finder = new ListFinder(edtFind, tv, this);
    m_finder->enter = [this] { Guard::Run(this, [this] { btnOkClick(); }); };
    connect(btnOk, &QPushButton::clicked, this, Guard::Slot(this, &TfrmPickList::btnOkClick));
    connect(tv, &QTreeWidget::itemDoubleClicked, this, Guard::Slot(this, [this](QTreeWidgetItem* item) {
        if (item) {
            tv->setCurrentItem(item);
            btnOkClick();
        }
    }));
}

void TfrmPickList::btnOkClick()
{
    QTreeWidgetItem* item = tv->currentItem();
    if (!item || item->isHidden())
        return;
    Chosen = item->data(0, IndexRole).toInt();
    accept();
}

bool TfrmPickList::Choose(QWidget* parent, const QString& title, const QStringList& headers, const QList<Row>& rows,
                          const QString& typed, int& chosen)
{
    TfrmPickList dlg(title, headers, rows, parent);
    dlg.edtFind->setText(typed);
    dlg.edtFind->setFocus();
    if (dlg.exec() != QDialog::Accepted)
        return false;
    chosen = dlg.Chosen;
    return true;
}
