#include "sysadmin/forms/workprogress.h"

#include <QCoreApplication>
#include <QProgressDialog>

WorkProgress::WorkProgress(QWidget* parent, const QString& title)
    : m_dlg(std::make_unique<QProgressDialog>(title, QString(), 0, 100, parent))
{
    m_dlg->setObjectName(QStringLiteral("WorkProgress"));
    m_dlg->setWindowTitle(title);
    m_dlg->setWindowModality(Qt::WindowModal);
    m_dlg->setMinimumDuration(500);
    m_dlg->setCancelButton(nullptr);
    m_dlg->setAutoClose(false);
    m_dlg->setValue(0);
}

WorkProgress::~WorkProgress() = default;

SysAdmin::Progress WorkProgress::callback()
{
    QProgressDialog* d = m_dlg.get();
    return [d](const QString& what, int done, int total) {
        d->setMaximum(qMax(1, total));
        d->setLabelText(what);
        d->setValue(qMin(done, qMax(1, total)));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
}
