#include "ledger/basicdata/forms/frmhsxm.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QTableView>
#include <QTreeWidget>

#include "common/errors.h"
#include "common/routines.h"
#include "common/widgets/gridexport.h"
#include "common/widgets/gridprint.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "common/widgets/vgrid.h"
#include "ledger/basicdata/accounts.h"
#include "ledger/basicdata/forms/frmhsxmmdy.h"
#include "ledger/basicdata/forms/frmhsxmmdy2.h"
#include "ledger/basicdata/forms/frminput.h"
#include "ledger/basicdata/forms/treelistpage.h"
#include "ledger/shell/ledgercontext.h"

namespace {
// Columns: code, name, f1..f20, remark.
constexpr int kFirstField = 2;
constexpr int kRemark = kFirstField + MaxHsFields;

QList<GridColumn> itemColumns(const QStringList& fieldTitles)
{
    QList<GridColumn> cols{GridColumn::Text(QStringLiteral("项目代码"), 80), GridColumn::Text(QStringLiteral("项目名称"), 120)};
    for (int i = 0; i < MaxHsFields; ++i)
        cols << GridColumn::Text(fieldTitles.value(i, QStringLiteral("f%1").arg(i + 1)), 100);
    cols << GridColumn::Text(QStringLiteral("备注"), 160);
    return cols;
}
} // namespace

TfrmHsxm::TfrmHsxm(const LedgerContext& ctx, QWidget* parent) : MdiChildForm(parent), m_dm(ctx)
{
    setObjectName(QStringLiteral("TfrmHsxm"));
    setWindowTitle(QStringLiteral("核算项目设置"));

    BuildTreeListPage(this, toolBar(), false,
                      {QStringLiteral("核算项目"), QStringLiteral("核算项目类别"), QStringLiteral("核算项目明细")}, {200, 700},
                      false);
    tv->setRootIsDecorated(false);
    grid->setColumns(itemColumns({}));
    grid->rowsModel();

    mnuAdd = MenuEntry(PopupMenu1, "mnuAdd", QStringLiteral("增加项目(&N)"));
    mnuMdy = MenuEntry(PopupMenu1, "mnuMdy", QStringLiteral("修改项目(&M)"));
    mnuDel = MenuEntry(PopupMenu1, "mnuDel", QStringLiteral("删除项目(&D)"));
    mnuAdd2 = MenuEntry(PopupMenu2, "mnuAdd2", QStringLiteral("增加类别(&A)"));
    mnuMdy2 = MenuEntry(PopupMenu2, "mnuMdy2", QStringLiteral("修改类别(&M)"));
    mnuDel2 = MenuEntry(PopupMenu2, "mnuDel2", QStringLiteral("删除类别(&D)"));

    connect(btnAppend, &QAction::triggered, this, Guard::Slot(this, &TfrmHsxm::btnAppendClick));
    connect(btnMdy, &QAction::triggered, this, Guard::Slot(this, &TfrmHsxm::btnMdyClick));
    connect(btnDel, &QAction::triggered, this, Guard::Slot(this, &TfrmHsxm::btnDelClick));
    connect(btnRefresh, &QAction::triggered, this, Guard::Slot(this, &TfrmHsxm::btnRefreshClick));
    connect(btnPrint, &QAction::triggered, this, Guard::Slot(this, &TfrmHsxm::btnPrintClick));
    connect(btnLocate, &QAction::triggered, this, Guard::Slot(this, &TfrmHsxm::btnLocateClick));
    connect(btnExport, &QAction::triggered, this, Guard::Slot(this, &TfrmHsxm::btnExportClick));
    connect(btnClose, &QAction::triggered, this, [this] { CloseMdiChild(this); });
    connect(mnuAdd, &QAction::triggered, this, Guard::Slot(this, &TfrmHsxm::mnuAddClick));
    connect(mnuMdy, &QAction::triggered, this, Guard::Slot(this, &TfrmHsxm::mnuMdyClick));
    connect(mnuDel, &QAction::triggered, this, Guard::Slot(this, &TfrmHsxm::mnuDelClick));
    connect(mnuAdd2, &QAction::triggered, this, Guard::Slot(this, &TfrmHsxm::mnuAdd2Click));
    connect(mnuMdy2, &QAction::triggered, this, Guard::Slot(this, &TfrmHsxm::mnuMdy2Click));
    connect(mnuDel2, &QAction::triggered, this, Guard::Slot(this, &TfrmHsxm::mnuDel2Click));
    connect(PopupMenu2, &QMenu::aboutToShow, this, Guard::Slot(this, &TfrmHsxm::PopupMenu2Popup));
    connect(tv, &QTreeWidget::currentItemChanged, this, Guard::Slot(this, [this] { tvChange(); }));
    connect(grid->view(), &QAbstractItemView::doubleClicked, this, Guard::Slot(this, &TfrmHsxm::mnuMdyClick));

    resize(900, 560);
    FormCreate();
}

void TfrmHsxm::FormCreate()
{
    LoadHsTypeTree();
    if (tv->topLevelItemCount() > 0)
        tv->setCurrentItem(tv->topLevelItem(0));
    else
        tvChange();
}

void TfrmHsxm::LoadHsTypeTree()
{
    const QSignalBlocker quiet(tv);
    tv->clear();
    CodeNames types;
    try {
        types = ReadHsTypeNames(m_dm.conZt);
    } catch (const VelmarError& e) {
        Messages::Error(this, e.message());
    }
    for (const auto& t : types) {
        auto* n = new QTreeWidgetItem(tv, QStringList{t.first + '-' + t.second});
        n->setData(0, Qt::UserRole, t.first);
        n->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    }
}

QString TfrmHsxm::SelectedType() const
{
    QTreeWidgetItem* n = tv->currentItem();
    return n ? n->data(0, Qt::UserRole).toString() : QString();
}

QString TfrmHsxm::CurrentItemCode() const
{
    const int r = grid->view()->currentIndex().row();
    return r >= 0 && r < m_items.size() ? m_items[r].hscode : QString();
}

void TfrmHsxm::tvChange() { OpenItemList(); }

void TfrmHsxm::OpenItemList(int row)
{
    m_listType = SelectedType();
    m_items.clear();
    try {
        if (!m_listType.isEmpty())
            m_items = ReadHsItems(m_dm.conZt, m_listType);
    } catch (const VelmarError& e) {
        Messages::Error(this, e.message());
    }
    QList<QVariantList> values;
    for (const HsItemRecord& it : m_items) {
        QVariantList v{it.hscode, it.hsname};
        for (int i = 0; i < MaxHsFields; ++i)
            v << it.fields.value(i);
        v << it.mm;
        values << v;
    }
    grid->rowsModel()->setRows(values);
    ApplyHsFieldColumns();
    if (!m_items.isEmpty())
        grid->view()->setCurrentIndex(grid->model()->index(qBound(0, row, int(m_items.size()) - 1), 0));
}

void TfrmHsxm::ApplyHsFieldColumns()
{
    QList<QPair<int, QString>> fields;
    try {
        if (!m_listType.isEmpty())
            fields = ReadHsFields(m_dm.conZt, m_listType);
    } catch (const VelmarError& e) {
        Messages::Error(this, e.message());
    }
    QStringList titles;
    for (int i = 0; i < MaxHsFields; ++i)
        titles << QStringLiteral("f%1").arg(i + 1);
    QList<bool> shown(MaxHsFields, false);
    for (const auto& f : fields)
        if (f.first >= 1 && f.first <= MaxHsFields) {
            titles[f.first - 1] = f.second;
            shown[f.first - 1] = true;
        }
    grid->setColumns(itemColumns(titles));
    for (int i = 0; i < MaxHsFields; ++i)
        grid->setColumnVisible(kFirstField + i, shown[i]);
    grid->setColumnVisible(kRemark, true);
}

// ---- types ----

void TfrmHsxm::mnuAdd2Click()
{
    TfrmHsxmMdy2 dlg(m_dm, this);
    dlg.Mode = 1;
    dlg.setWindowTitle(QStringLiteral("增加核算项目类别"));
    try {
        dlg.edtCode->setText(NextHsTypeCode(m_dm.conZt));
    } catch (const VelmarError& e) {
        Messages::Error(this, e.message());
    }
    dlg.exec();
}

void TfrmHsxm::mnuMdy2Click()
{
    const QString type = SelectedType();
    if (type.isEmpty())
        return;
    TfrmHsxmMdy2 dlg(m_dm, this);
    dlg.Mode = 2;
    dlg.setWindowTitle(QStringLiteral("修改核算项目类别"));
    dlg.OrigTypeCode = type;
    dlg.edtCode->setText(type);
    dlg.edtCode->setEnabled(false);
    try {
        dlg.LoadType(type);
    } catch (const VelmarError& e) {
        Messages::Error(this, e.message());
        return;
    }
    if (dlg.exec() == QDialog::Accepted)
        OpenItemList(grid->view()->currentIndex().row());
}

void TfrmHsxm::mnuDel2Click()
{
    QTreeWidgetItem* n = tv->currentItem();
    if (!n)
        return;
    const QString type = n->data(0, Qt::UserRole).toString();
    try {
        if (HsTypeHasItems(m_dm.conZt, type))
            return;
        const QString refusal = HsTypeDeleteRefusal(m_dm.conZt, type);
        if (!refusal.isEmpty()) {
            Messages::Refuse(this, refusal);
            return;
        }
        if (!Messages::AskBeforeLoss(this, QStringLiteral("确认要删除类别：%1吗？").arg(n->text(0))))
            return;
        DeleteHsType(m_dm.conZt, type);
    } catch (const DbError&) {
        Messages::Refuse(this, QStringLiteral("科目删除失败！"));
        return;
    } catch (const VelmarError& e) {
        Messages::Refuse(this, e.message());
        return;
    }
    delete n;
    if (!tv->currentItem())
        tvChange();
}

void TfrmHsxm::PopupMenu2Popup()
{
    bool empty = false;
    try {
        const QString type = SelectedType();
        empty = !type.isEmpty() && !HsTypeHasItems(m_dm.conZt, type);
    } catch (const VelmarError&) {
    }
    mnuDel2->setEnabled(empty);
}

// ---- items ----

void TfrmHsxm::mnuAddClick()
{
    if (m_listType.isEmpty())
        return;
    TfrmHsxmMdy dlg(m_dm, this);
    dlg.Mode = 1;
    dlg.setWindowTitle(QStringLiteral("增加核算项目"));
    dlg.TypeCode = m_listType;
    try {
        dlg.FillItemRows();
        dlg.SetValue(0, NextHsItemCode(m_dm.conZt, m_listType));
    } catch (const VelmarError& e) {
        Messages::Error(this, e.message());
    }
    dlg.exec();
    OpenItemList(grid->view()->currentIndex().row());
}

void TfrmHsxm::mnuMdyClick()
{
    const QString code = CurrentItemCode();
    if (code.isEmpty())
        return;
    const int row = grid->view()->currentIndex().row();
    TfrmHsxmMdy dlg(m_dm, this);
    dlg.Mode = 2;
    dlg.setWindowTitle(QStringLiteral("修改核算项目"));
    dlg.TypeCode = m_listType;
    dlg.OrigItemCode = code;
    try {
        dlg.FillItemRows();
        dlg.LoadItem(code);
    } catch (const VelmarError& e) {
        Messages::Error(this, e.message());
        return;
    }
    if (dlg.exec() == QDialog::Accepted)
        OpenItemList(row);
}

void TfrmHsxm::mnuDelClick()
{
    const int row = grid->view()->currentIndex().row();
    if (row < 0 || row >= m_items.size())
        return;
    const HsItemRecord it = m_items[row];
    try {
        const QString refusal = HsItemDeleteRefusal(m_dm.conZt, m_listType, it.hscode);
        if (!refusal.isEmpty()) {
            Messages::Refuse(this, refusal);
            return;
        }
        if (!Messages::AskBeforeLoss(this, QStringLiteral("确认要删除项目：%1吗？").arg(it.hsname)))
            return;
        DeleteHsItem(m_dm.conZt, m_listType, it.hscode);
    } catch (const DbError&) {
        Messages::Refuse(this, QStringLiteral("项目删除失败！"));
        return;
    } catch (const VelmarError& e) {
        Messages::Refuse(this, e.message());
        return;
    }
    OpenItemList(row);
}

// ---- tool bar ----

void TfrmHsxm::btnAppendClick()
{
    if (tv->hasFocus())
        mnuAdd2Click();
    else if (grid->view()->hasFocus())
        mnuAddClick();
}

void TfrmHsxm::btnMdyClick()
{
    if (tv->hasFocus())
        mnuMdy2Click();
    else if (grid->view()->hasFocus())
        mnuMdyClick();
}

void TfrmHsxm::btnDelClick()
{
    if (tv->hasFocus())
        mnuDel2Click();
    else if (grid->view()->hasFocus())
        mnuDelClick();
}

void TfrmHsxm::btnRefreshClick()
{
    LoadHsTypeTree();
    if (tv->topLevelItemCount() > 0)
        tv->setCurrentItem(tv->topLevelItem(0));
    else
        tvChange();
}

void TfrmHsxm::btnLocateClick()
{
    if (m_items.isEmpty())
        return;
    const QString code = InputText(this, QStringLiteral("定位"), QStringLiteral("请输入项目代码"));
    if (code.isEmpty())
        return;
    for (int r = 0; r < m_items.size(); ++r)
        if (m_items[r].hscode == code) {
            grid->view()->setCurrentIndex(grid->model()->index(r, 0));
            return;
        }
    Messages::Refuse(this, QStringLiteral("项目代码不存在！"));
}

void TfrmHsxm::btnPrintClick()
{
    QTreeWidgetItem* n = tv->currentItem();
    GridPrintOptions o;
    o.PageTitle = QStringLiteral("核算项目");
    o.TitleLine = QStringLiteral("类别：") + (n ? n->text(0) : QString());
    PrintGrid(grid, o, this);
}

void TfrmHsxm::btnExportClick() { ExportGridToXls(grid, this); }
