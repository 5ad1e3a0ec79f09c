/*
 * Shows the chart of accounts as a tree of account types and their accounts, beside a grid listing
 * what the selected node holds. It routes add, modify and delete commands from the tool bar, both
 * popup menus and a list double click either to the TfrmKmzdMdy editor or to the delete checks.
 * Selecting a node runs tvChange, which keeps an AccountSelection in m_selection and fills tmp.
 * tmp is what the grid shows and what CurrentListCode indexes by row. Tree nodes carry their code
 * under KeyRole and a type flag under IsTypeRole, and type nodes are the only top-level items, so
 * a node without a parent is a type.
 */
#include "ledger/basicdata/forms/frmkmzd.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>

#include "common/errors.h"
#include "common/routines.h"
#include "common/widgets/frmsetup.h"
#include "common/widgets/gridexport.h"
#include "common/widgets/gridprint.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "common/widgets/vgrid.h"
#include "ledger/basicdata/forms/frminput.h"
#include "ledger/basicdata/forms/frmkmzdmdy.h"
#include "ledger/basicdata/forms/treelistpage.h"
#include "ledger/shell/ledgercontext.h"

namespace {
// Field of each list column, in column order.
const char* const kListFields[] = {"kmcode", "kmname", "hlpcode", "fx",   "zbtype", "iscash", "isbank",
                                   "isqty",  "isfc",   "qtydw",   "sfth", "fcdw2",  "hscode2"};
} // namespace

TfrmKmzd::TfrmKmzd(const LedgerContext& ctx, QWidget* parent) : QDialog(parent), m_dm(ctx)
{
    setObjectName(QStringLiteral("TfrmKmzd"));
    setWindowTitle(QStringLiteral("会计科目设置"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->setMovable(false);
    BuildTreeListPage(this, ToolBar1, true, {QStringLiteral("会计科目"), QStringLiteral("科目分类"), QStringLiteral("科目列表")},
                      {300, 800}, true);
    // Long account names scroll sideways instead of being cut off.
    tv->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tv->header()->setStretchLastSection(false);
    grid->SetupKey = QStringLiteral("Kmzd");
    // Thirteen columns, one per kListFields entry in the same order, since ShowRows fills each row
    // field by field from that array.
    grid->setColumns({GridColumn::Text(QStringLiteral("科目代码"), 90), GridColumn::Text(QStringLiteral("科目名称"), 150),
                      GridColumn::Text(QStringLiteral("拼音简码"), 70), GridColumn::Text(QStringLiteral("余额方向"), 64),
                      GridColumn::Text(QStringLiteral("帐簿类型"), 84), GridColumn::Text(QStringLiteral("现金"), 40),
                      GridColumn::Text(QStringLiteral("银行"), 40), GridColumn::Text(QStringLiteral("数量"), 40),
                      GridColumn::Text(QStringLiteral("外币"), 40), GridColumn::Text(QStringLiteral("数量单位"), 64),
                      GridColumn::Text(QStringLiteral("是否调汇"), 64), GridColumn::Text(QStringLiteral("外币类别"), 70),
                      GridColumn::Text(QStringLiteral("核算项目"), 140)});
    grid->rowsModel();

    mnuChild = MenuEntry(PopupMenu1, "mnuChild", QStringLiteral("增加下级科目(&N)"));
    mnuSame = MenuEntry(PopupMenu1, "mnuSame", QStringLiteral("增加同级科目(&A)"));
    mnuMdy = MenuEntry(PopupMenu1, "mnuMdy", QStringLiteral("修改科目(&M)"));
    mnuDel = MenuEntry(PopupMenu1, "mnuDel", QStringLiteral("删除科目(&D)"));
    mnuChild2 = MenuEntry(PopupMenu2, "mnuChild2", QStringLiteral("增加下级科目(&N)"));
    mnuSame2 = MenuEntry(PopupMenu2, "mnuSame2", QStringLiteral("增加同级科目(&A)"));
    mnuMdy2 = MenuEntry(PopupMenu2, "mnuMdy2", QStringLiteral("修改科目(&M)"));
    mnuDel2 = MenuEntry(PopupMenu2, "mnuDel2", QStringLiteral("删除科目(&D)"));

    // The tool bar's add button adds under the current tree node, like the tree menu's child
    // entry.
    connect(btnAppend, &QAction::triggered, this, Guard::Slot(this, &TfrmKmzd::mnuChild2Click));
    connect(btnMdy, &QAction::triggered, this, Guard::Slot(this, &TfrmKmzd::btnMdyClick));
    connect(btnDel, &QAction::triggered, this, Guard::Slot(this, &TfrmKmzd::btnDelClick));
    connect(btnRefresh, &QAction::triggered, this, Guard::Slot(this, &TfrmKmzd::btnRefreshClick));
    connect(btnPrint, &QAction::triggered, this, Guard::Slot(this, &TfrmKmzd::btnPrintClick));
    connect(btnLocate, &QAction::triggered, this, Guard::Slot(this, &TfrmKmzd::btnLocateClick));
    connect(btnSetup, &QAction::triggered, this, Guard::Slot(this, &TfrmKmzd::btnSetupClick));
    connect(btnExport, &QAction::triggered, this, Guard::Slot(this, &TfrmKmzd::btnExportClick));
    connect(btnClose, &QAction::triggered, this, &QDialog::reject);
    connect(mnuChild, &QAction::triggered, this, Guard::Slot(this, &TfrmKmzd::mnuChildClick));
    // The list menu's same-level entry also runs mnuChild2Click: it proposes a code under the
    // current tree node, whose contents the list shows.
    connect(mnuSame, &QAction::triggered, this, Guard::Slot(this, &TfrmKmzd::mnuChild2Click));
    connect(mnuMdy, &QAction::triggered, this, Guard::Slot(this, &TfrmKmzd::mnuMdyClick));
    connect(mnuDel, &QAction::triggered, this, Guard::Slot(this, &TfrmKmzd::mnuDelClick));
    connect(mnuChild2, &QAction::triggered, this, Guard::Slot(this, &TfrmKmzd::mnuChild2Click));
    connect(mnuSame2, &QAction::triggered, this, Guard::Slot(this, &TfrmKmzd::mnuSame2Click));
    connect(mnuMdy2, &QAction::triggered, this, Guard::Slot(this, &TfrmKmzd::mnuMdy2Click));
    connect(mnuDel2, &QAction::triggered, this, Guard::Slot(this, &TfrmKmzd::mnuDel2Click));
    connect(PopupMenu2, &QMenu::aboutToShow, this, Guard::Slot(this, &TfrmKmzd::PopupMenu2Popup));
    // The lambdas drop signal arguments the handlers do not take; expanding and collapsing only
    // swap the folder icon.
    connect(tv, &QTreeWidget::currentItemChanged, this, Guard::Slot(this, [this] { tvChange(); }));
    connect(tv, &QTreeWidget::itemExpanded, this, Guard::Slot(this, [this](QTreeWidgetItem* n) { SetNodeIcon(n); }));
    connect(tv, &QTreeWidget::itemCollapsed, this, Guard::Slot(this, [this](QTreeWidgetItem* n) { SetNodeIcon(n); }));
    connect(grid->view(), &QAbstractItemView::doubleClicked, this, Guard::Slot(this, &TfrmKmzd::mnuMdyClick));

    resize(1000, 640);
    // The earlier resize sets the size the dialog returns to when restored from maximized.
    setWindowState(Qt::WindowMaximized);
    FormCreate();
}

void TfrmKmzd::FormCreate()
{
    // LoadAccountTree blocks the tree's signals, so the list stays empty until this selection
    // fires currentItemChanged and tvChange fills it.
    LoadAccountTree();
    if (tv->topLevelItemCount() > 0)
        tv->setCurrentItem(tv->topLevelItem(0));
    ApplyColumnSetup(grid->SetupKey, grid);
    // A failed log entry is reported but does not stop the dialog from opening.
    try {
        m_dm.Log(windowTitle());
    } catch (const VelmarError& e) {
        Messages::Error(this, e.message());
    }
}

void TfrmKmzd::SetNodeIcon(QTreeWidgetItem* node) const
{
    // Only nodes with children get a folder, open or closed by their expand state; leaves get a
    // file icon, so the icon must be reset whenever a node gains or loses its last child.
    if (node->childCount() > 0)
        node->setIcon(0, style()->standardIcon(node->isExpanded() ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon));
    else
        node->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
}

void TfrmKmzd::LoadAccountTree()
{
    // Blocking keeps clear and rebuild from firing currentItemChanged for each passing current
    // item; callers select a node afterwards.
    const QSignalBlocker quiet(tv);
    tv->clear();
    for (const AccountTreeType& t : ReadAccountTree(m_dm.conZt, m_dm.session.CodeLayout)) {
        auto* typeNode = new QTreeWidgetItem(tv, QStringList{t.tpcode + '-' + t.tpname});
        typeNode->setData(0, KeyRole, t.tpcode);
        typeNode->setData(0, IsTypeRole, true);
        QList<QTreeWidgetItem*> nodes;
        for (const AccountTreeEntry& a : t.accounts) {
            // a.parent indexes the accounts already read for this type, so ReadAccountTree must
            // list each parent before its children; a negative index hangs the account under the
            // type node. E.g. parent 2 puts the account under the third account read for this
            // type.
            QTreeWidgetItem* parentNode = a.parent < 0 ? typeNode : nodes[a.parent];
            auto* n = new QTreeWidgetItem(parentNode, QStringList{a.code + '-' + a.name});
            n->setData(0, KeyRole, a.code);
            n->setData(0, IsTypeRole, false);
            nodes << n;
        }
        // Icons are set only once all nodes exist, because each depends on the final child count.
        SetNodeIcon(typeNode);
        for (QTreeWidgetItem* n : nodes)
            SetNodeIcon(n);
    }
    tv->collapseAll();
}

QList<AccountListRow> TfrmKmzd::DecoratedRows(const AccountSelection& s)
{
    QList<AccountListRow> rows = AccountListRows(m_dm.conZt, s);
    DecorateAccountRows(rows, ReadHsTypeNames(m_dm.conZt), ReadCurrencyNames(m_dm.conZt));
    return rows;
}

void TfrmKmzd::ShowRows(const QList<AccountListRow>& rows)
{
    QList<QVariantList> values;
    for (const AccountListRow& r : rows) {
        QVariantList v;
        for (const char* f : kListFields)
            v << r.field(QLatin1String(f));
        values << v;
    }
    grid->rowsModel()->setRows(values);
    // The first row becomes current so list commands have a target; an empty list leaves no
    // current row, and CurrentListCode then returns an empty code.
    if (!rows.isEmpty())
        grid->view()->setCurrentIndex(grid->model()->index(0, 0));
}

void TfrmKmzd::tvChange()
{
    QTreeWidgetItem* n = tv->currentItem();
    // With no current node the selection is reset and the list emptied rather than left showing
    // the previous node's rows.
    if (!n) {
        m_selection = {};
        tmp.clear();
        ShowRows(tmp);
        return;
    }
    // The selection depends on whether the node is a type, its code, and whether it has children.
    m_selection = ListSelectionFor(m_dm.session.CodeLayout, n->data(0, IsTypeRole).toBool(),
                                   n->data(0, KeyRole).toString(), n->childCount() > 0);
    ReloadList();
}

void TfrmKmzd::ReloadList()
{
    try {
        tmp = DecoratedRows(m_selection);
    } catch (const VelmarError& e) {
        // On a read error the grid shows nothing rather than the previous rows.
        tmp.clear();
        Messages::Error(this, e.message());
    }
    ShowRows(tmp);
}

QString TfrmKmzd::CurrentListCode() const
{
    // Indexes tmp by the grid's current row; no current row (-1) or a row past tmp yields an empty
    // code, which the list commands treat as nothing to do.
    const int row = grid->view()->currentIndex().row();
    return row >= 0 && row < tmp.size() ? tmp[row].kmcode : QString();
}

QTreeWidgetItem* TfrmKmzd::RootOf(QTreeWidgetItem* node) const
{
    while (node && node->parent())
        node = node->parent();
    return node;
}

QTreeWidgetItem* TfrmKmzd::FindNode(const QString& label) const
{
    // Breadth first over every node, collapsed branches included; the first match in that order
    // wins.
    QList<QTreeWidgetItem*> pending;
    for (int i = 0; i < tv->topLevelItemCount(); ++i)
        pending << tv->topLevelItem(i);
    while (!pending.isEmpty()) {
        QTreeWidgetItem* n = pending.takeFirst();
        // The whole label is compared, so the caller must build the same code-name text that
        // LoadAccountTree gives a node.
        if (n->text(0).compare(label, Qt::CaseInsensitive) == 0)
            return n;
        for (int i = 0; i < n->childCount(); ++i)
            pending << n->child(i);
    }
    return nullptr;
}

// ---- adding ----

void TfrmKmzd::OpenAddDialog(const QString& code)
{
    // Mode 1 makes the editor add; its result is not used here.
    TfrmKmzdMdy dlg(m_dm, this);
    dlg.Mode = 1;
    dlg.setWindowTitle(QStringLiteral("增加科目"));
    dlg.edtCode->setText(code);
    // The type of the current tree branch is preselected; with no current node the editor keeps
    // its default type.
    if (QTreeWidgetItem* root = RootOf(tv->currentItem()))
        dlg.SelectType(root->data(0, KeyRole).toString());
    dlg.exec();
}

void TfrmKmzd::AddChildTo(const QString& key, bool typeNode)
{
    try {
        // Type nodes skip the refusal check; for an account, a non-empty refusal text means no
        // child may be added and is shown instead of the editor.
        if (!typeNode) {
            const QString refusal = ChildAccountRefusal(m_dm.conZt, m_dm.session.CodeLayout, key);
            if (!refusal.isEmpty()) {
                Messages::Refuse(this, refusal);
                return;
            }
        }
        OpenAddDialog(ProposeAccountCode(m_dm.conZt, m_dm.session.CodeLayout, key));
    } catch (const VelmarError& e) {
        Messages::Error(this, e.message());
    }
}

void TfrmKmzd::mnuChild2Click()
{
    QTreeWidgetItem* n = tv->currentItem();
    if (!n)
        return;
    AddChildTo(n->data(0, KeyRole).toString(), n->data(0, IsTypeRole).toBool());
}

void TfrmKmzd::mnuChildClick()
{
    const QString code = CurrentListCode();
    if (!code.isEmpty())
        AddChildTo(code, false);
}

void TfrmKmzd::mnuSame2Click()
{
    QTreeWidgetItem* n = tv->currentItem();
    // Type nodes have no parent and no same-level add; an account's sibling is proposed under its
    // parent, which may be the type node, passing the type code.
    if (!n || !n->parent())
        return;
    try {
        OpenAddDialog(ProposeAccountCode(m_dm.conZt, m_dm.session.CodeLayout, n->parent()->data(0, KeyRole).toString()));
    } catch (const VelmarError& e) {
        Messages::Error(this, e.message());
    }
}

// ---- modifying ----

bool TfrmKmzd::OpenModifyDialog(const QString& code)
{
    TfrmKmzdMdy dlg(m_dm, this);
    // Mode 2 edits the given account: the code field is locked, OrigCode is passed on to the check
    // and the save, and LoadAccount fills the fields before exec.
    dlg.Mode = 2;
    dlg.setWindowTitle(QStringLiteral("修改科目"));
    dlg.edtCode->setText(code);
    dlg.edtCode->setEnabled(false);
    dlg.OrigCode = code;
    dlg.LoadAccount(code);
    return dlg.exec() == QDialog::Accepted;
}

void TfrmKmzd::mnuMdyClick()
{
    const QString code = CurrentListCode();
    if (code.isEmpty())
        return;
    if (!OpenModifyDialog(code))
        return;
    // The list is reloaded to show the saved values, and the edited row is made current again by
    // finding its code.
    ReloadList();
    for (int r = 0; r < tmp.size(); ++r)
        if (tmp[r].kmcode == code)
            grid->view()->setCurrentIndex(grid->model()->index(r, 0));
}

void TfrmKmzd::mnuMdy2Click()
{
    QTreeWidgetItem* n = tv->currentItem();
    if (!n || !n->parent())
        return;
    OpenModifyDialog(n->data(0, KeyRole).toString());
}

void TfrmKmzd::btnMdyClick()
{
    // Focus picks the target: the tree when it has focus, else the list; with focus elsewhere
    // nothing happens.
    if (tv->hasFocus())
        mnuMdy2Click();
    else if (grid->view()->hasFocus())
        mnuMdyClick();
}

// ---- deleting ----

bool TfrmKmzd::DeleteWithQuestion(const QString& code)
{
    try {
        // An account with sub-accounts is refused without a message; the tree callers already skip
        // nodes with children.
        if (HasSubAccounts(m_dm.conZt, code))
            return false;
        const QString refusal = AccountDeleteRefusal(m_dm.conZt, code);
        if (!refusal.isEmpty()) {
            Messages::Refuse(this, refusal);
            return false;
        }
        if (!Messages::AskBeforeLoss(this, QStringLiteral("确认要删除科目：%1-%2吗？").arg(code, AccountName(m_dm.conZt, code))))
            return false;
        DeleteAccount(m_dm.conZt, code);
        return true;
    } catch (const DbError&) {
        Messages::Refuse(this, QStringLiteral("科目删除失败！"));
    } catch (const VelmarError& e) {
        Messages::Refuse(this, e.message());
    }
    return false;
}

void TfrmKmzd::mnuDel2Click()
{
    QTreeWidgetItem* n = tv->currentItem();
    // Only leaf account nodes can be deleted from the tree, matching what PopupMenu2Popup enables.
    if (!n || !n->parent() || n->childCount() > 0)
        return;
    if (!DeleteWithQuestion(n->data(0, KeyRole).toString()))
        return;
    QTreeWidgetItem* parentNode = n->parent();
    delete n; // the selection moves on and the list follows it
    // The parent may now be a leaf and need its file icon.
    SetNodeIcon(parentNode);
    // If the deletion left no current item, the parent is selected, which reloads the list through
    // tvChange.
    if (tv->currentItem() == nullptr)
        tv->setCurrentItem(parentNode);
}

void TfrmKmzd::mnuDelClick()
{
    const QString code = CurrentListCode();
    if (code.isEmpty())
        return;
    if (DeleteWithQuestion(code))
        ReloadList();
}

void TfrmKmzd::btnDelClick()
{
    if (tv->hasFocus())
        mnuDel2Click();
    else if (grid->view()->hasFocus())
        mnuDelClick();
}

void TfrmKmzd::PopupMenu2Popup()
{
    QTreeWidgetItem* n = tv->currentItem();
    // A node with a parent is an account; on a type node only adding a child stays enabled, and
    // delete also requires a leaf.
    const bool account = n && n->parent();
    mnuSame2->setEnabled(account);
    mnuMdy2->setEnabled(account);
    mnuDel2->setEnabled(account && n->childCount() == 0);
}

// ---- the rest of the tool bar ----

void TfrmKmzd::btnRefreshClick()
{
    try {
        LoadAccountTree();
    } catch (const VelmarError& e) {
        Messages::Error(this, e.message());
    }
    // The load cleared the tree quietly, so with no top-level item nothing fires
    // currentItemChanged and tvChange is called directly to empty the list.
    if (tv->topLevelItemCount() > 0)
        tv->setCurrentItem(tv->topLevelItem(0));
    else
        tvChange();
}

void TfrmKmzd::btnLocateClick()
{
    const QString code = InputText(this, QStringLiteral("定位"), QStringLiteral("请输入科目代码"));
    if (code.isEmpty())
        return;
    QString name;
    try {
        name = AccountName(m_dm.conZt, code);
    } catch (const VelmarError& e) {
        Messages::Error(this, e.message());
        return;
    }
    // An empty name means the code does not exist.
    if (name.isEmpty()) {
        Messages::Refuse(this, QStringLiteral("科目代码不存在！"));
        return;
    }
    // The label is rebuilt as code-name to match the tree; if no node matches, nothing is selected
    // and no message is shown.
    if (QTreeWidgetItem* n = FindNode(code + '-' + name)) {
        tv->setCurrentItem(n);
        tv->scrollToItem(n);
    }
}

void TfrmKmzd::btnPrintClick()
{
    QTreeWidgetItem* n = tv->currentItem();
    if (!n)
        return;
    QList<AccountListRow> rows;
    try {
        // The print covers the whole branch of the current node as chosen by PrintSelectionFor,
        // not the list's own selection; a read error leaves the list untouched.
        rows = DecoratedRows(PrintSelectionFor(n->data(0, IsTypeRole).toBool(), n->data(0, KeyRole).toString()));
    } catch (const VelmarError& e) {
        Messages::Error(this, e.message());
        return;
    }
    // The list shows the whole branch for the print and its own rows again afterwards.
    const int current = grid->view()->currentIndex().row();
    ShowRows(rows);
    GridPrintOptions o;
    o.PageTitle = QStringLiteral("会计科目");
    o.TitleLine = QStringLiteral("科目：") + n->text(0);
    PrintGrid(grid, o, this);
    // tmp was never replaced, so restoring it brings back the node's own rows and keeps
    // CurrentListCode in step; the earlier current row is restored if it still fits.
    ShowRows(tmp);
    if (current >= 0 && current < tmp.size())
        grid->view()->setCurrentIndex(grid->model()->index(current, 0));
}

// Edits the column layout kept under the key that FormCreate applied.
void TfrmKmzd::btnSetupClick() { TfrmSetup::Run(grid->SetupKey, grid, this); }

void TfrmKmzd::btnExportClick() { ExportGridToXls(grid, this); }
