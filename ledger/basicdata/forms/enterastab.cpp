#include "ledger/basicdata/forms/enterastab.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace {
class EnterFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        // Buttons press, multi-line texts take a new line, an open drop-down picks.
        if (!w || (qobject_cast<QAbstractButton*>(w) && !w->inherits("QCheckBox"))
            || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w))
            return false;
        if (auto* c = qobject_cast<QComboBox*>(w); c && c->view() && c->view()->isVisible())
            return false;
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &tab);
        return true;
    }
};
} // namespace

void EnterAsTab(QWidget* form)
{
    auto* filter = new EnterFilter(form);
    for (QWidget* w : form->findChildren<QWidget*>())
        w->installEventFilter(filter);
}
