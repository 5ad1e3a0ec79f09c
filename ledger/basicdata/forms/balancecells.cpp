#include "ledger/basicdata/forms/balancecells.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTableView>

#include "common/widgets/vgrid.h"

BalanceCellDelegate::BalanceCellDelegate(VGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

bool BalanceCellDelegate::isNumber(int column) const
{
    return column >= 0 && column < m_grid->columnCount() && m_grid->column(column).Numeric;
}

void BalanceCellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() >= m_grid->columnCount())
        return;
    const GridColumn& c = m_grid->column(index.column());
    const QVariant v = index.data(Qt::DisplayRole);
    option->text = c.Numeric && !v.isNull() ? FormatFloat(c.Format, v.toDouble()) : v.toString();
    option->features |= QStyleOptionViewItem::HasDisplay;
    option->displayAlignment = (c.Align ? c.Align : (c.Numeric ? Qt::AlignRight : Qt::AlignLeft)) | Qt::AlignVCenter;
}

QWidget* BalanceCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* e = new QLineEdit(parent);
    e->setFrame(false);
    if (isNumber(index.column())) {
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        const QString pattern = UnsignedNumbers ? QStringLiteral("[0-9]*\\.?[0-9]*") : QStringLiteral("-?[0-9]*\\.?[0-9]*");
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), e));
    }
    return e;
}

void BalanceCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* e = static_cast<QLineEdit*>(editor);
    const QVariant v = index.data(Qt::EditRole);
    if (isNumber(index.column()))
        e->setText(v.isNull() || v.toDouble() == 0 ? QString() : QString::number(v.toDouble(), 'g', 15));
    else
        e->setText(v.toString());
}

void BalanceCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const QString text = static_cast<QLineEdit*>(editor)->text().trimmed();
    if (!isNumber(index.column())) {
        model->setData(index, text);
        return;
    }
    bool ok = false;
    const double v = text.isEmpty() || text == QLatin1String("-") || text == QLatin1String(".") ? 0 : text.toDouble(&ok);
    if (ok || text.isEmpty() || text == QLatin1String("-") || text == QLatin1String("."))
        model->setData(index, v);
}

bool BalanceCellDelegate::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        auto* editor = qobject_cast<QLineEdit*>(watched);
        if (editor && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            auto* view = qobject_cast<QTableView*>(m_grid->view());
            const QModelIndex index = view ? view->currentIndex() : QModelIndex();
            if (EnterInEditor && EnterInEditor(editor, index))
                return true;
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::EditNextItem);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(watched, e);
}

bool EditorOpen(const QTableView* view) { return view->indexWidget(view->currentIndex()) != nullptr; }

QModelIndex NextEditableCell(const QTableView* view)
{
    const QAbstractItemModel* m = view->model();
    const QModelIndex cur = view->currentIndex();
    if (!m || !cur.isValid())
        return cur;
    int r = cur.row(), c = cur.column();
    for (;;) {
        if (++c >= m->columnCount()) {
            c = 0;
            if (++r >= m->rowCount())
                return cur;
        }
        const QModelIndex i = m->index(r, c);
        if (!view->isColumnHidden(c) && (m->flags(i) & Qt::ItemIsEditable))
            return i;
    }
}

namespace {
class EnterFilter : public QObject {
public:
    EnterFilter(QTableView* view, std::function<bool(const QModelIndex&)> before)
        : QObject(view), m_view(view), m_before(std::move(before))
    {
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        if (EditorOpen(m_view))
            return false;
        if (m_before && m_before(m_view->currentIndex()))
            return true;
        m_view->setCurrentIndex(NextEditableCell(m_view));
        return true;
    }

private:
    QTableView* m_view;
    std::function<bool(const QModelIndex&)> m_before;
};
} // namespace

void EnterMovesToNextCell(QTableView* view, std::function<bool(const QModelIndex&)> before)
{
    view->installEventFilter(new EnterFilter(view, std::move(before)));
}
