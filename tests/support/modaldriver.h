#pragma once
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

// Acts on the next modal window the code under test opens (exec() blocks the
// test otherwise). Nothing happens when none opens while this object lives.
class ModalDriver : public QObject {
public:
    explicit ModalDriver(std::function<void(QWidget*)> act) : m_act(std::move(act))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || !w->isVisible())
                return;
            m_timer.stop();
            m_seen = w->objectName();
            QPointer<QWidget> guard(w);
            m_act(w);
            // A failed check inside the act must not leave the test waiting on the window.
            if (guard && guard->isVisible())
                if (auto* d = qobject_cast<QDialog*>(guard.data()))
                    d->reject();
        });
        m_timer.start();
    }
    // The objectName of the window that was handled; empty when none opened.
    QString seen() const { return m_seen; }

private:
    std::function<void(QWidget*)> m_act;
    QTimer m_timer;
    QString m_seen;
};
