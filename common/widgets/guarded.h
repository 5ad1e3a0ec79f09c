#pragma once
#include <QApplication>
#include <QString>
#include <functional>
#include <utility>

class QWidget;

// The one way a window command runs. Whatever the core raises on the way (a
// refused operation, a statement that failed, a server that went away) is shown
// with the program's error box, and the window stays open with what the user
// typed: a database error must never end the program or tear down a modal
// window from inside exec().
namespace Guard {

// Runs the command; false when it raised (the error has been shown).
bool Run(QWidget* parent, const std::function<void()>& command);

// The same, for a command that yields a value; fallback when it raised.
template <class T, class F>
T Value(QWidget* parent, T fallback, F&& command)
{
    T result = std::move(fallback);
    Run(parent, [&] { result = command(); });
    return result;
}

// A slot for connect(): the command wrapped in Run.
//   connect(btnOk, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnOkClick(); }));
template <class F>
auto Slot(QWidget* parent, F command)
{
    return [parent, command = std::move(command)](auto&&...) { Run(parent, command); };
}

// The text shown for what a command raised: a VelmarError's own text, else the
// exception's message.
QString TextOf(std::exception_ptr e);

} // namespace Guard

// The last line of defence: an exception that still reaches the event loop is
// reported and the program goes on. Both programs use this application class.
class GuardedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};
