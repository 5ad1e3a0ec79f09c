#include "ledger/basicdata/forms/frmselkm.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/errors.h"
#include "common/routines.h"
#include "common/widgets/dialogrow.h"
#include "common/widgets/guarded.h"
#include "common/widgets/listfinder.h"
#include "common/widgets/messages.h"
#include "common/widgets/vgrid.h"
#include "ledger/basicdata/accountpicker.h"

namespace {
enum Role { KeyRole = Qt::UserRole, NameRole, TypeRole };
}

TfrmSelKm::TfrmSelKm(Database zt, const AccountCodeLayout& layout, QWidget* parent)
    : QDialog(parent), m_zt(std::move(zt)), m_layout(layout)
{
    setObjectName(QStringLiteral("TfrmSelKm"));
    setWindowTitle(QStringLiteral("请选择会计科目"));
    grpAccounts = new QGroupBox(QStringLiteral("科目列表"), this);
    grpAccounts->setObjectName(QStringLiteral("grpAccounts"));
    tv = new QTreeWidget(grpAccounts);
    tv->setObjectName(QStringLiteral("tv"));
    tv->setHeaderHidden(true);
    tv->setColumnCount(1);
    edtFind = new QLineEdit(grpAccounts);
    edtFind->setObjectName(QStringLiteral("edtFind"));
    edtFind->setPlaceholderText(QStringLiteral("输入科目代码、名称或拼音简码查找"));
    auto* inner = new QVBoxLayout(grpAccounts);
    auto* findRow = new QHBoxLayout;
    findRow->addWidget(new QLabel(QStringLiteral("查找"), grpAccounts));
    findRow->addWidget(edtFind, 1);
    inner->addLayout(findRow);
    inner->addWidget(tv);
    m_finder = new ListFinder(edtFind, tv, this);
    m_finder->selectable = [this](QTreeWidgetItem* item) { return !LeafOnly || item->childCount() == 0; };
    m_finder->enter = [this] { enterOnNode(); };
    setTabOrder(edtFind, tv);
    edtFind->setFocus();

    // Enter belongs to the tree (open a node or choose it), not to a default button.
    QHBoxLayout* buttons = OkCancelRow(this, btnOk, btnCancel, {QStringLiteral("选中")});
    btnRefresh = new QPushButton(QStringLiteral("刷新"), this);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    btnRefresh->setAutoDefault(false);
    buttons->insertWidget(0, btnRefresh);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(grpAccounts, 1);
    lay->addLayout(buttons);
    resize(380, 480);

    connect(btnOk, &QPushButton::clicked, this, Guard::Slot(this, &TfrmSelKm::btnOkClick));
    connect(btnRefresh, &QPushButton::clicked, this, Guard::Slot(this, &TfrmSelKm::btnRefreshClick));
    connect(tv, &QTreeWidget::itemDoubleClicked, this, Guard::Slot(this, &TfrmSelKm::tvDblClick));
    tv->installEventFilter(this);

    // FormCreate: the tree is read from the chart each time; a chart of a few
    // thousand accounts takes a few milliseconds, so no cache can go stale.
    BuildAccountTree();
}

void TfrmSelKm::BuildAccountTree()
{
    tv->clear();
    QList<PickerNode> nodes;
    try {
        nodes = ReadPickerTree(m_zt, m_layout);
    } catch (const VelmarError& e) {
        Messages::Error(this, e.message());
        return;
    }
    const QIcon folder = style()->standardIcon(QStyle::SP_DirClosedIcon);
    const QIcon leaf = style()->standardIcon(QStyle::SP_FileIcon);
    QList<QTreeWidgetItem*> items;
    items.reserve(nodes.size());
    for (const PickerNode& n : std::as_const(nodes)) {
        QTreeWidgetItem* item = n.parent < 0 ? new QTreeWidgetItem(tv) : new QTreeWidgetItem(items[n.parent]);
        item->setText(0, n.label());
        item->setData(0, KeyRole, n.key);
        item->setData(0, NameRole, n.name);
        item->setData(0, TypeRole, n.isType);
        item->setIcon(0, n.hasChildren || n.isType ? folder : leaf);
        if (!n.isType)
            ListFinder::SetKeys(item, n.key, n.name, n.help);
        items << item;
    }
    if (tv->topLevelItemCount() > 0)
        tv->setCurrentItem(tv->topLevelItem(0));
    if (m_finder && !edtFind->text().trimmed().isEmpty())
        m_finder->apply(edtFind->text());
}

void TfrmSelKm::setFind(const QString& typed)
{
    edtFind->setText(typed.trimmed());
    m_finder->apply(edtFind->text());
}

void TfrmSelKm::enterOnNode()
{
    QTreeWidgetItem* node = tv->currentItem();
    // Searched for where any account may be chosen: the parent found is the one wanted.
    const bool takeParent = !LeafOnly && !edtFind->text().trimmed().isEmpty() && node
                            && !node->data(0, TypeRole).toBool();
    if (node && node->childCount() > 0 && !takeParent) {
        // Opened on purpose: all of it shows, whatever the search left out.
        for (int i = 0; i < node->childCount(); ++i)
            node->child(i)->setHidden(false);
        node->setExpanded(true);
        tv->setCurrentItem(node->child(0));
    } else if (node) {
        Guard::Run(this, [this] { btnOkClick(); });
    }
}

void TfrmSelKm::btnRefreshClick() { BuildAccountTree(); }

void TfrmSelKm::btnOkClick()
{
    QTreeWidgetItem* node = tv->currentItem();
    if (!node || node->isHidden() || node->data(0, TypeRole).toBool())
        return;
    if (LeafOnly && node->childCount() > 0)
        return;
    ChosenCode = node->data(0, KeyRole).toString();
    ChosenName = node->data(0, NameRole).toString();
    accept();
}

void TfrmSelKm::tvDblClick(QTreeWidgetItem* item)
{
    if (item && item->childCount() == 0) {
        tv->setCurrentItem(item);
        btnOkClick();
    }
}

bool TfrmSelKm::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == tv && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            enterOnNode();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

// ---- help-code picker -----------------------------------------------------------------

TfrmSelKm2::TfrmSelKm2(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmSelKm2"));
    setWindowTitle(QStringLiteral("请选择拼音简码重复的会计科目"));
    grpAccounts = new QGroupBox(QStringLiteral("科目列表"), this);
    grpAccounts->setObjectName(QStringLiteral("grpAccounts"));
    grid = new VGrid(grpAccounts);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setColumns({GridColumn::Text(QStringLiteral("拼音简码"), 80),
                           GridColumn::Text(QStringLiteral("科目代码"), 114),
                           GridColumn::Text(QStringLiteral("科目名称"), 222)});
    grid->rowsModel();
    auto* inner = new QVBoxLayout(grpAccounts);
    inner->addWidget(grid);

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(grpAccounts, 1);
    lay->addLayout(OkCancelRow(this, btnOk, btnCancel, {.okCaption = QStringLiteral("选中"), .enter = DialogRow::Enter::Accepts}));
    resize(480, 320);

    connect(btnOk, &QPushButton::clicked, this, Guard::Slot(this, &TfrmSelKm2::btnOkClick));
    connect(grid->view(), &QTableView::doubleClicked, this, Guard::Slot(this, &TfrmSelKm2::btnOkClick));
}

int TfrmSelKm2::Open(Database zt, const QString& typed)
{
    m_zt = std::move(zt);
    QList<QVariantList> rows;
    for (const HelpCodeAccount& a : AccountsByHelpCode(m_zt, typed))
        rows.append({a.hlpcode, a.kmcode, a.kmname});
    grid->rowsModel()->setRows(rows);
    if (!rows.isEmpty())
        grid->view()->setCurrentIndex(grid->model()->index(0, 0));
    return int(rows.size());
}

void TfrmSelKm2::btnOkClick()
{
    // With nothing listed there is nothing to hand back.
    const QModelIndex current = grid->view()->currentIndex();
    if (grid->rowCount() == 0 || !current.isValid())
        return;
    const QString code = grid->value(current.row(), 1).toString();
    try {
        if (LeafOnly && HasSubAccounts(m_zt, code)) {
            Messages::Refuse(this, QStringLiteral("请选择末级科目"));
            return;
        }
    } catch (const VelmarError& e) {
        Messages::Error(this, e.message());
        return;
    }
    ChosenCode = code;
    ChosenName = grid->value(current.row(), 2).toString();
    accept();
}
