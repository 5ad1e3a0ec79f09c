#include "common/widgets/listfinder.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidget>

void ListFinder::SetKeys(QTreeWidgetItem* item, const QString& code, const QString& name, const QString& help)
{
    item->setData(0, KeysRole, QStringList{code, name, help});
}

bool ListFinder::Matches(const QStringList& keys, const QString& typed)
{
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return true;
    if (keys.size() < 3)
        return false;
    return keys[0].startsWith(t, Qt::CaseInsensitive) || keys[1].contains(t, Qt::CaseInsensitive)
           || (!keys[2].isEmpty() && keys[2].startsWith(t, Qt::CaseInsensitive));
}

ListFinder::ListFinder(QLineEdit* field, QTreeWidget* list, QObject* parent)
    : QObject(parent), m_field(field), m_list(list)
{
    connect(field, &QLineEdit::textChanged, this, &ListFinder::apply);
    field->installEventFilter(this);
}

void ListFinder::apply(const QString& typed)
{
    const bool all = typed.trimmed().isEmpty();
    QTreeWidgetItem* first = nullptr;
    // Depth first, in the list's order: a row is shown when it or a row under it answers.
    // The rows under one that answers answer too: typing a parent's help code offers its leaves.
    std::function<bool(QTreeWidgetItem*, bool)> walk = [&](QTreeWidgetItem* item, bool aboveAnswers) {
        const QVariant keys = item->data(0, KeysRole);
        const bool answers = keys.isValid() && (aboveAnswers || Matches(keys.toStringList(), typed));
        if (answers && !first && (!selectable || selectable(item)))
            first = item;
        bool below = false;
        for (int i = 0; i < item->childCount(); ++i)
            below = walk(item->child(i), answers) || below;
        const bool shown = all || answers || below;
        item->setHidden(!shown);
        if (!all && below)
            item->setExpanded(true);
        return shown && (answers || below);
    };
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        walk(m_list->topLevelItem(i), false);
    if (!all || !m_list->currentItem()) {
        if (first) {
            m_list->setCurrentItem(first);
            m_list->scrollToItem(first);
        } else if (!all) {
            m_list->setCurrentItem(nullptr);
        }
    }
}

bool ListFinder::eventFilter(QObject* o, QEvent* e)
{
    if (o == m_field && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        switch (k->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            // The highlight moves in the list; the typing stays in the field.
            QKeyEvent copy(QEvent::KeyPress, k->key(), k->modifiers());
            QApplication::sendEvent(m_list, &copy);
            return true;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (enter) {
                enter();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(o, e);
}
