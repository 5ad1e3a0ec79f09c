#include "ledger/basicdata/forms/smallwindow.h"

#include <QMdiSubWindow>

void PlaceAtTopLeft(QWidget* form)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget()))
        sub->move(0, 0);
}

void ShowNormalSize(QWidget* form)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget()); sub && (sub->isMaximized() || sub->isMinimized()))
        sub->showNormal();
}
