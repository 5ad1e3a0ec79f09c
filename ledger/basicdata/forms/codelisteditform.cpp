#include "ledger/basicdata/forms/codelisteditform.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "common/errors.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "common/widgets/vgrid.h"
#include "ledger/basicdata/codelists.h"
#include "ledger/basicdata/forms/smallwindow.h"

// ---- RowEditModel ----

RowEditModel::RowEditModel(int columns, QObject* parent) : QAbstractTableModel(parent), m_columns(columns) {}

void RowEditModel::setRows(QList<Row> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_state = State::Browse;
    m_editRow = -1;
    endResetModel();
    emit stateChanged();
}

void RowEditModel::setState(State s, int row)
{
    m_state = s;
    m_editRow = row;
    emit stateChanged();
}

bool RowEditModel::beginEdit(int r)
{
    if (r < 0 || r >= m_rows.size())
        return false;
    if (m_state != State::Browse)
        return m_editRow == r;
    m_original = m_rows[r];
    setState(State::Edit, r);
    return true;
}

int RowEditModel::append()
{
    const int r = int(m_rows.size());
    beginInsertRows({}, r, r);
    m_rows << Row{QVariant(), QStringList(QList<QString>(m_columns))};
    endInsertRows();
    m_original = m_rows[r];
    setState(State::Insert, r);
    return r;
}

void RowEditModel::cancel()
{
    if (m_state == State::Insert) {
        beginRemoveRows({}, m_editRow, m_editRow);
        m_rows.removeAt(m_editRow);
        endRemoveRows();
    } else if (m_state == State::Edit) {
        m_rows[m_editRow] = m_original;
        emit dataChanged(index(m_editRow, 0), index(m_editRow, m_columns - 1));
    }
    setState(State::Browse, -1);
}

void RowEditModel::posted(const QVariant& key)
{
    if (m_editRow >= 0)
        m_rows[m_editRow].key = key;
    setState(State::Browse, -1);
}

int RowEditModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }
int RowEditModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_columns; }

QVariant RowEditModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return m_rows[index.row()].values.value(index.column());
}

bool RowEditModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    if (!beginEdit(index.row()))
        return false;
    m_rows[index.row()].values[index.column()] = value.toString();
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags RowEditModel::flags(const QModelIndex& index) const
{
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

// ---- CodeListEditForm ----

namespace {
// Typing into a cell starts editing its row, as the buttons must follow at once.
class RowEditDelegate : public QStyledItemDelegate {
public:
    RowEditDelegate(RowEditModel* model, QList<int> maxLengths, QObject* parent)
        : QStyledItemDelegate(parent), m_model(model), m_maxLengths(std::move(maxLengths))
    {
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!m_model->beginEdit(index.row()))
            return nullptr;
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor); line && m_maxLengths.value(index.column()) > 0)
            line->setMaxLength(m_maxLengths.value(index.column()));
        return editor;
    }

private:
    RowEditModel* m_model;
    QList<int> m_maxLengths;
};
} // namespace

CodeListForm::CodeListForm(const LedgerContext& ctx, const QString& formClass, const QString& caption, const QString& groupTitle,
                           QWidget* parent)
    : MdiChildForm(parent), m_dm(ctx)
{
    setObjectName(formClass);
    setWindowTitle(caption);
    MaximiseWhenActive = false;

    grpList = new QGroupBox(groupTitle, this);
    grpList->setObjectName(QStringLiteral("grpList"));
    grid = new VGrid(grpList);
    grid->setObjectName(QStringLiteral("grid"));
    auto* gl = new QVBoxLayout(grpList);
    gl->addWidget(grid);

    m_buttons = new QVBoxLayout;
    btnClose = new QPushButton(QStringLiteral("退出"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    m_buttons->addWidget(btnClose);
    m_buttons->addStretch();
    btnAppend = addButton("btnAppend", QStringLiteral("添加"));
    btnMdy = addButton("btnMdy", QStringLiteral("修改"));
    btnDel = addButton("btnDel", QStringLiteral("删除"));

    auto* lay = new QHBoxLayout(this);
    lay->addWidget(grpList, 1);
    lay->addLayout(m_buttons);
    connect(btnClose, &QPushButton::clicked, this, [this] { CloseMdiChild(this); });
}

QPushButton* CodeListForm::addButton(const char* name, const QString& text)
{
    auto* b = new QPushButton(text, this);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    m_buttons->insertWidget(m_buttons->indexOf(btnClose), b);
    return b;
}

void CodeListForm::showEvent(QShowEvent* e)
{
    if (!m_placed) {
        m_placed = true;
        PlaceAtTopLeft(this);
    }
    MdiChildForm::showEvent(e);
}

void CodeListForm::FormActivate() { ShowNormalSize(this); }

CodeListEditForm::CodeListEditForm(const LedgerContext& ctx, const QString& formClass, const QString& caption,
                                   const QString& groupTitle, QWidget* parent)
    : CodeListForm(ctx, formClass, caption, groupTitle, parent)
{
    btnSave = addButton("btnSave", QStringLiteral("保存"));
    btnCancel = addButton("btnCancel", QStringLiteral("取消"));
    connect(btnAppend, &QPushButton::clicked, this, Guard::Slot(this, &CodeListEditForm::btnAppendClick));
    connect(btnMdy, &QPushButton::clicked, this, Guard::Slot(this, &CodeListEditForm::btnMdyClick));
    connect(btnDel, &QPushButton::clicked, this, Guard::Slot(this, &CodeListEditForm::btnDelClick));
    connect(btnSave, &QPushButton::clicked, this, Guard::Slot(this, &CodeListEditForm::btnSaveClick));
    connect(btnCancel, &QPushButton::clicked, this, Guard::Slot(this, &CodeListEditForm::btnCancelClick));
}

void CodeListEditForm::setColumns(const QList<EditColumn>& columns)
{
    QList<GridColumn> cols;
    QList<int> maxLengths;
    for (const auto& c : columns) {
        cols << GridColumn::Text(c.title, c.width);
        maxLengths << c.maxLength;
    }
    grid->setColumns(cols);
    m_model = new RowEditModel(int(columns.size()), this);
    grid->setModel(m_model);
    QTableView* v = grid->view();
    v->setSelectionBehavior(QAbstractItemView::SelectItems);
    v->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                       | QAbstractItemView::AnyKeyPressed);
    v->setItemDelegate(new RowEditDelegate(m_model, maxLengths, v));
    connect(m_model, &RowEditModel::stateChanged, this, Guard::Slot(this, &CodeListEditForm::DataSource1StateChange));
    connect(v->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            Guard::Slot(this, [this](const QModelIndex& cur, const QModelIndex& prev) {
                currentRowChanged(cur.row(), prev.row());
            }));
    DataSource1StateChange();
}

void CodeListEditForm::Reload(const QVariant& currentKey)
{
    QList<RowEditModel::Row> rows;
    try {
        rows = ReadRows();
    } catch (const VelmarError& e) {
        Messages::Error(this, e.message());
    }
    m_moving = true;
    m_model->setRows(rows);
    int current = rows.isEmpty() ? -1 : 0;
    for (int r = 0; currentKey.isValid() && r < rows.size(); ++r)
        if (rows[r].key == currentKey)
            current = r;
    if (current >= 0)
        grid->view()->setCurrentIndex(m_model->index(current, 0));
    m_moving = false;
}

void CodeListEditForm::DataSource1StateChange()
{
    const bool browsing = m_model && m_model->state() == RowEditModel::State::Browse;
    btnAppend->setEnabled(browsing);
    btnMdy->setEnabled(browsing);
    btnSave->setEnabled(!browsing);
    btnCancel->setEnabled(!browsing);
}

void CodeListEditForm::PostPendingEdit()
{
    QTableView* v = grid->view();
    if (QWidget* editor = v->indexWidget(v->currentIndex())) {
        emit v->itemDelegate()->commitData(editor);
        emit v->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

bool CodeListEditForm::Post()
{
    PostPendingEdit();
    if (m_model->state() == RowEditModel::State::Browse)
        return true;
    const bool isNew = m_model->state() == RowEditModel::State::Insert;
    const RowEditModel::Row row = m_model->row(m_model->editRow());
    QVariant key;
    try {
        const QString refusal = BeforePost(row, isNew, m_model->original());
        if (!refusal.isEmpty()) {
            Messages::Refuse(this, refusal);
            return false;
        }
        key = WriteRow(row, isNew, m_model->original());
    } catch (const VelmarError& e) {
        Messages::Error(this, e.message());
        return false;
    }
    m_model->posted(key);
    Reload(key);
    return true;
}

void CodeListEditForm::currentRowChanged(int current, int previous)
{
    // Leaving a pending row saves it, as a book-keeper moving on expects; a
    // refused row keeps the cursor.
    if (m_moving || m_model->state() == RowEditModel::State::Browse || previous != m_model->editRow()
        || current == previous)
        return;
    QTimer::singleShot(0, this, [this, previous] {
        if (m_model->state() == RowEditModel::State::Browse || m_model->editRow() != previous)
            return;
        m_moving = true;
        const bool ok = Post();
        if (!ok && m_model->editRow() >= 0)
            grid->view()->setCurrentIndex(m_model->index(m_model->editRow(), 0));
        m_moving = false;
    });
}

void CodeListEditForm::btnAppendClick()
{
    if (m_model->state() != RowEditModel::State::Browse)
        return;
    m_moving = true;
    const int r = m_model->append();
    QTableView* v = grid->view();
    v->setFocus();
    v->setCurrentIndex(m_model->index(r, 0));
    m_moving = false;
    v->edit(m_model->index(r, 0));
}

void CodeListEditForm::btnMdyClick()
{
    QTableView* v = grid->view();
    const QModelIndex cur = v->currentIndex();
    if (!cur.isValid() || !m_model->beginEdit(cur.row()))
        return;
    v->setFocus();
    v->edit(cur);
}

void CodeListEditForm::btnSaveClick() { Post(); }

void CodeListEditForm::btnCancelClick()
{
    QTableView* v = grid->view();
    if (QWidget* editor = v->indexWidget(v->currentIndex()))
        emit v->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    m_moving = true;
    m_model->cancel();
    m_moving = false;
}

void CodeListEditForm::btnDelClick()
{
    QTableView* v = grid->view();
    const QModelIndex cur = v->currentIndex();
    if (m_model->rowCount() == 0 || !cur.isValid())
        return;
    if (!Messages::AskBeforeLoss(this, QStringLiteral("确定要删除吗？")))
        return;
    // A row not yet written only needs to be dropped.
    if (m_model->state() != RowEditModel::State::Browse) {
        const bool wasNew = m_model->state() == RowEditModel::State::Insert && m_model->editRow() == cur.row();
        btnCancelClick();
        if (wasNew)
            return;
    }
    const RowEditModel::Row row = m_model->row(v->currentIndex().row());
    try {
        const QString refusal = DeleteRefusal(row);
        if (!refusal.isEmpty()) {
            Messages::Refuse(this, refusal);
            return;
        }
        DeleteRow(row);
    } catch (const VelmarError&) {
        Messages::Refuse(this, InUseDeleteText());
        return;
    }
    const int at = v->currentIndex().row();
    Reload();
    if (m_model->rowCount() > 0)
        v->setCurrentIndex(m_model->index(qMin(at, m_model->rowCount() - 1), 0));
}

void CodeListEditForm::closeEvent(QCloseEvent* e)
{
    // A save that fails on the way keeps the window open with what was typed.
    const bool close = Guard::Value(this, false, [&] {
        PostPendingEdit();
        if (m_model && m_model->state() != RowEditModel::State::Browse) {
            switch (Messages::AskSave(this, QStringLiteral("数据已修改，是否保存？"))) {
            case Messages::Answer::Cancel: return false; // back to the row as typed
            case Messages::Answer::No: btnCancelClick(); break;
            case Messages::Answer::Yes:
                if (!Post())
                    return false;
                break;
            }
        }
        return true;
    });
    if (!close) {
        e->ignore();
        return;
    }
    MdiChildForm::closeEvent(e);
}
