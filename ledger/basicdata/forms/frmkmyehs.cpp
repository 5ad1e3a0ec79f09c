#include "ledger/basicdata/forms/frmkmyehs.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "common/errors.h"
#include "common/routines.h"
#include "common/widgets/dialogrow.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "common/widgets/vgrid.h"
#include "ledger/basicdata/forms/balancecells.h"
#include "ledger/basicdata/forms/frmselhsxm.h"
#include "ledger/shell/ledgercontext.h"

// ---- model ---------------------------------------------------------------------------

ItemBalanceModel::ItemBalanceModel(int itemColumns, QObject* parent) : QAbstractTableModel(parent), m_items(itemColumns) {}

void ItemBalanceModel::setRowsList(QList<ItemBalanceRow> r)
{
    beginResetModel();
    rows = std::move(r);
    endResetModel();
}

void ItemBalanceModel::insertEmptyRow(int at)
{
    ItemBalanceRow row;
    for (int i = 0; i < m_items; ++i)
        row.cells << QString();
    beginInsertRows({}, at, at);
    rows.insert(at, row);
    endInsertRows();
}

void ItemBalanceModel::removeRowAt(int at)
{
    beginRemoveRows({}, at, at);
    rows.removeAt(at);
    endRemoveRows();
}

void ItemBalanceModel::setRow(int at, const ItemBalanceRow& row)
{
    rows[at] = row;
    emit dataChanged(index(at, 0), index(at, columnCount() - 1));
}

QVariant ItemBalanceModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const ItemBalanceRow& r = rows.at(index.row());
    const int c = index.column();
    if (c < m_items)
        return r.cells.value(c);
    switch (c - m_items) {
    case 0: return r.v.jje;
    case 1: return r.v.jsl;
    case 2: return r.v.dje;
    default: return r.v.dsl;
    }
}

bool ItemBalanceModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    emit rowAboutToChange(index.row());
    ItemBalanceRow& r = rows[index.row()];
    const int c = index.column();
    if (c < m_items) {
        if (r.cells[c] != value.toString())
            r.hscode.clear(); // the items now come from the cells
        r.cells[c] = value.toString();
    }
    else {
        double* v[] = {&r.v.jje, &r.v.jsl, &r.v.dje, &r.v.dsl};
        *v[c - m_items] = value.toDouble();
    }
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags ItemBalanceModel::flags(const QModelIndex& index) const
{
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

// ---- dialog --------------------------------------------------------------------------

namespace {
// Down on the last row appends a row, as in any list typed from the keyboard.
class DownFilter : public QObject {
public:
    DownFilter(QTableView* view, std::function<void()> append) : QObject(view), m_view(view), m_append(std::move(append)) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(e)->key() != Qt::Key_Down
            || EditorOpen(m_view))
            return false;
        const int rows = m_view->model() ? m_view->model()->rowCount() : 0;
        if (m_view->currentIndex().row() != rows - 1)
            return false;
        m_append();
        return true;
    }

private:
    QTableView* m_view;
    std::function<void()> m_append;
};
} // namespace

TfrmKmyeHs::TfrmKmyeHs(const LedgerContext& ctx, QWidget* parent) : QDialog(parent), m_dm(ctx)
{
    setObjectName(QStringLiteral("TfrmKmyeHs"));
    setWindowTitle(QStringLiteral("核算项目余额"));
    PickItem = [this](const QString& type, QString& code, QString& name) {
        return TfrmSelHsxm::Choose(m_dm.conZt, type, this, code, name);
    };

    grid = new VGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setFooterVisible(true);
    QTableView* view = grid->view();
    view->setSelectionBehavior(QAbstractItemView::SelectItems);
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                          | QAbstractItemView::AnyKeyPressed);
    m_delegate = new BalanceCellDelegate(grid);
    m_delegate->UnsignedNumbers = true;
    m_delegate->EnterInEditor = [this](QLineEdit* e, const QModelIndex& i) {
        return Guard::Value(this, true, [&] { return editorEnter(e, i); });
    };
    view->setItemDelegate(m_delegate);
    EnterMovesToNextCell(view, [this](const QModelIndex& i) { return Guard::Value(this, true, [&] { return gridEnter(i); }); });
    view->installEventFilter(new DownFilter(view, [this] { Guard::Run(this, [this] { insertRow(tmp ? tmp->rowCount() : 0); }); }));

    DBNavigator1 = new QWidget(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    auto* nav = new QHBoxLayout(DBNavigator1);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(0);
    nbFirst = navButton("nbFirst", QStringLiteral("首行"), QStyle::SP_MediaSkipBackward);
    nbPrior = navButton("nbPrior", QStringLiteral("向前"), QStyle::SP_MediaSeekBackward);
    nbNext = navButton("nbNext", QStringLiteral("向后"), QStyle::SP_MediaSeekForward);
    nbLast = navButton("nbLast", QStringLiteral("末行"), QStyle::SP_MediaSkipForward);
    nbInsert = navButton("nbInsert", QStringLiteral("插入"), QStyle::SP_FileDialogNewFolder);
    nbDelete = navButton("nbDelete", QStringLiteral("删除"), QStyle::SP_TrashIcon);
    nbEdit = navButton("nbEdit", QStringLiteral("编辑"), QStyle::SP_FileDialogDetailedView);
    nbPost = navButton("nbPost", QStringLiteral("保存"), QStyle::SP_DialogApplyButton);
    nbCancel = navButton("nbCancel", QStringLiteral("取消"), QStyle::SP_DialogCancelButton);
    nbRefresh = navButton("nbRefresh", QStringLiteral("刷新"), QStyle::SP_BrowserReload);
    for (QToolButton* b : {nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh})
        nav->addWidget(b);
    nav->addStretch();
    connect(nbFirst, &QToolButton::clicked, this, Guard::Slot(this, [this] { moveTo(0); }));
    connect(nbPrior, &QToolButton::clicked, this, Guard::Slot(this, [this] { moveTo(grid->view()->currentIndex().row() - 1); }));
    connect(nbNext, &QToolButton::clicked, this, Guard::Slot(this, [this] { moveTo(grid->view()->currentIndex().row() + 1); }));
    connect(nbLast, &QToolButton::clicked, this, Guard::Slot(this, [this] { moveTo(tmp ? tmp->rowCount() - 1 : 0); }));
    connect(nbInsert, &QToolButton::clicked, this, Guard::Slot(this, [this] { insertRow(qMax(0, grid->view()->currentIndex().row())); }));
    connect(nbDelete, &QToolButton::clicked, this, Guard::Slot(this, [this] { deleteRow(); }));
    connect(nbEdit, &QToolButton::clicked, this, [this] {
        if (grid->view()->currentIndex().isValid())
            grid->view()->edit(grid->view()->currentIndex());
    });
    connect(nbPost, &QToolButton::clicked, this, Guard::Slot(this, [this] { PostPending(); }));
    connect(nbCancel, &QToolButton::clicked, this, Guard::Slot(this, [this] { CancelPending(); }));
    connect(nbRefresh, &QToolButton::clicked, this, Guard::Slot(this, [this] {
        CancelPending();
        LoadItemBalances();
    }));

    QHBoxLayout* buttons = OkCancelRow(this, btnYes, btnCancel,
                                       {QStringLiteral("确定(&Y)"), QStringLiteral("btnYes"), QStringLiteral("取消(&C)")});
    buttons->insertWidget(0, DBNavigator1);
    connect(btnYes, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnYesClick(); }));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(grid, 1);
    lay->addLayout(buttons);
    resize(760, 420);
}

QToolButton* TfrmKmyeHs::navButton(const char* name, const QString& hint, int icon)
{
    auto* b = new QToolButton(DBNavigator1);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setIcon(style()->standardIcon(QStyle::StandardPixmap(icon)));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

void TfrmKmyeHs::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        Guard::Run(this, [this] { FormShow(); });
    }
}

void TfrmKmyeHs::FormShow()
{
    BuildItemTable();
    LoadItemBalances();
    grid->view()->setFocus();
}

void TfrmKmyeHs::BuildItemTable()
{
    m_types = SplitItemTypes(HsTypes);
    m_titles.clear();
    QList<GridColumn> columns;
    for (const QString& t : std::as_const(m_types)) {
        m_titles << HsTypeName(m_dm.conZt, t);
        GridColumn c = GridColumn::Text(m_titles.last(), 150);
        c.Align = Qt::AlignCenter;
        columns << c;
    }
    const QString format = QStringLiteral("0.00;;#");
    columns << GridColumn::Number(QStringLiteral("借方余额"), 100, format, true)
            << GridColumn::Number(QStringLiteral("借方数量"), 100, format, true)
            << GridColumn::Number(QStringLiteral("贷方余额"), 100, format, true)
            << GridColumn::Number(QStringLiteral("贷方数量"), 100, format, true);
    delete tmp;
    tmp = new ItemBalanceModel(int(m_types.size()), this);
    tmp->setObjectName(QStringLiteral("tmp"));
    connect(tmp, &ItemBalanceModel::rowAboutToChange, this, [this](int row) {
        if (m_pending == row)
            return;
        m_pending = row;
        m_pendingNew = false;
        m_original = tmp->rows.at(row);
    });
    grid->setColumns(columns);
    grid->setModel(tmp);
    connect(grid->view()->selectionModel(), &QItemSelectionModel::currentChanged, this, Guard::Slot(this, &TfrmKmyeHs::currentRowChanged));
}

void TfrmKmyeHs::LoadItemBalances()
{
    m_pending = -1;
    const QList<ItemBalanceRow> rows =
        ::LoadItemBalances(m_dm.conZt, m_dm.session.AccountYear, AccountCode, m_types);
    m_loadedAny = !rows.isEmpty();
    tmp->setRowsList(rows);
    if (rows.isEmpty())
        insertRow(0); // somewhere to type the first row into; dropped again if left empty
    else
        grid->view()->setCurrentIndex(tmp->index(0, 0));
}

void TfrmKmyeHs::currentRowChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (m_moving || m_pending < 0 || !previous.isValid() || current.row() == m_pending)
        return;
    const QScopedValueRollback<bool> guard(m_moving, true);
    if (pendingUntouched()) {
        // A row inserted and left empty is dropped, not refused.
        const int gone = m_pending;
        m_pending = -1;
        const int target = current.row() > gone ? current.row() - 1 : current.row();
        tmp->removeRowAt(gone);
        if (target >= 0 && target < tmp->rowCount())
            grid->view()->setCurrentIndex(tmp->index(target, qMax(0, current.column())));
        return;
    }
    if (!PostPending())
        grid->view()->setCurrentIndex(tmp->index(m_pending, qMax(0, previous.column())));
}

bool TfrmKmyeHs::pendingUntouched() const
{
    return m_pending >= 0 && m_pendingNew && tmp->rows.at(m_pending).cells.join(QString()).isEmpty()
        && tmp->rows.at(m_pending).v.sameAs({});
}

bool TfrmKmyeHs::PostPending()
{
    QTableView* view = grid->view();
    if (QWidget* editor = view->indexWidget(view->currentIndex())) {
        QMetaObject::invokeMethod(view, "commitData", Q_ARG(QWidget*, editor));
        QMetaObject::invokeMethod(view, "closeEditor", Q_ARG(QWidget*, editor),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    }
    if (m_pending < 0)
        return true;
    if (pendingUntouched()) {
        const QScopedValueRollback<bool> guard(m_moving, true);
        tmp->removeRowAt(std::exchange(m_pending, -1));
        return true;
    }
    const QString refusal = CheckItemBalanceRow(m_dm.conZt, m_types, m_titles, tmp->rows.at(m_pending).cells);
    if (!refusal.isEmpty()) {
        Messages::Error(this, refusal);
        return false;
    }
    m_pending = -1;
    return true;
}

void TfrmKmyeHs::CancelPending()
{
    if (m_pending < 0)
        return;
    const int row = m_pending;
    m_pending = -1;
    const QScopedValueRollback<bool> guard(m_moving, true);
    if (m_pendingNew)
        tmp->removeRowAt(row);
    else
        tmp->setRow(row, m_original);
}

void TfrmKmyeHs::moveTo(int row)
{
    if (!tmp || row < 0 || row >= tmp->rowCount())
        return;
    grid->view()->setCurrentIndex(tmp->index(row, qMax(0, grid->view()->currentIndex().column())));
}

void TfrmKmyeHs::insertRow(int at)
{
    if (!PostPending())
        return;
    const QScopedValueRollback<bool> guard(m_moving, true);
    at = qBound(0, at, tmp->rowCount());
    tmp->insertEmptyRow(at);
    m_pending = at;
    m_pendingNew = true;
    grid->view()->setCurrentIndex(tmp->index(at, 0));
}

void TfrmKmyeHs::deleteRow()
{
    const int row = grid->view()->currentIndex().row();
    if (row < 0)
        return;
    const QScopedValueRollback<bool> guard(m_moving, true);
    if (m_pending == row)
        m_pending = -1;
    else if (m_pending > row)
        --m_pending;
    tmp->removeRowAt(row);
    if (tmp->rowCount() > 0)
        grid->view()->setCurrentIndex(tmp->index(qMin(row, tmp->rowCount() - 1), 0));
}

bool TfrmKmyeHs::gridEnter(const QModelIndex& index)
{
    if (!index.isValid() || index.column() >= tmp->itemColumns() || !tmp->rows.at(index.row()).cells[index.column()].isEmpty())
        return false;
    QString code, name;
    if (!PickItem(m_types.at(index.column()), code, name))
        return true;
    tmp->setData(index, ListItem(code, name));
    return false;
}

bool TfrmKmyeHs::editorEnter(QLineEdit* editor, const QModelIndex& index)
{
    if (!index.isValid() || index.column() >= tmp->itemColumns())
        return false;
    const QString text = editor->text().trimmed();
    const QString type = m_types.at(index.column());
    if (text.isEmpty()) {
        QString code, name;
        if (!PickItem(type, code, name))
            return true;
        editor->setText(ListItem(code, name));
        return false;
    }
    if (!text.at(0).isDigit())
        return false;
    const QString found = FindItemByPrefix(m_dm.conZt, type, text);
    if (found.isEmpty()) {
        Messages::Error(this, QStringLiteral("项目代码错误"));
        editor->clear();
        return true;
    }
    editor->setText(found);
    return false;
}

void TfrmKmyeHs::btnYesClick()
{
    if (!tmp || !PostPending())
        return;
    // An empty list saves nothing, unless it is empty because stored rows were removed.
    if (tmp->rows.isEmpty() && !m_loadedAny)
        return;
    try {
        const OpeningValues total = SaveItemBalances(m_dm.conZt, m_dm.session.CodeLayout, m_dm.session.AccountYear, AccountCode, m_types, tmp->rows);
        TotalJje = total.jje;
        TotalJsl = total.jsl;
        TotalDje = total.dje;
        TotalDsl = total.dsl;
    } catch (const DbError& e) {
        Messages::Error(this, QStringLiteral("保存失败(") + e.message() + ')');
        return;
    } catch (const VelmarError& e) {
        Messages::Error(this, e.message()); // a refusal, in its own words
        return;
    }
    accept();
}
