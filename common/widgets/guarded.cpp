#include "common/widgets/guarded.h"

#include <QWidget>
#include <exception>

#include "common/errors.h"
#include "common/translations.h"
#include "common/widgets/messages.h"

namespace Guard {

QString TextOf(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const VelmarError& v) {
        return v.message();
    } catch (const std::exception& s) {
        return QString::fromUtf8(s.what());
    } catch (...) {
        return QStringLiteral("未知错误");
    }
}

bool Run(QWidget* parent, const std::function<void()>& command)
{
    try {
        command();
        return true;
    } catch (...) {
        Messages::Error(parent, TextOf(std::current_exception()));
        return false;
    }
}

} // namespace Guard

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    InstallChineseQtTexts(*this);
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // A command that was not routed through Guard::Run. Qt's own frames were
        // unwound without their clean-up, so say where it happened for the log.
        const QString text = Guard::TextOf(std::current_exception());
        qWarning("Velmar: uncaught exception delivering event %d to %s: %s", int(event ? event->type() : 0),
                 receiver ? receiver->metaObject()->className() : "?", qUtf8Printable(text));
        QWidget* parent = receiver && receiver->isWidgetType() ? static_cast<QWidget*>(receiver)->window() : nullptr;
        try {
            Messages::Error(parent, text);
        } catch (...) {
        }
        return false;
    }
}
