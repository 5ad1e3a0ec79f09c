#include "sysadmin/forms/entermoveson.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

EnterMovesOn::EnterMovesOn(QWidget* dialog) : QObject(dialog), m_dialog(dialog)
{
    qApp->installEventFilter(this);
}

bool EnterMovesOn::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* w = static_cast<QWidget*>(watched);
    if (w->window() != m_dialog)
        return false;
    auto* k = static_cast<QKeyEvent*>(event);
    if ((k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) || k->modifiers() != Qt::NoModifier)
        return false;
    if (auto* b = qobject_cast<QPushButton*>(w)) {
        b->click();
        return true;
    }
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(w, &tab);
    return true;
}
