#pragma once
#include <QApplication>
#include <QString>
#include <exception>
#include <functional>
#include <tuple>
#include <type_traits>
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

namespace detail {
// Calls the command with as many of the signal's leading arguments as it
// takes, as connect() itself does.
template <class F, class Tuple, std::size_t N = std::tuple_size_v<Tuple>>
void CallWithLeading(const F& command, Tuple& given)
{
    constexpr bool fits = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::is_invocable_v<const F&, std::tuple_element_t<I, Tuple>...>;
    }(std::make_index_sequence<N>{});
    if constexpr (fits) {
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            command(std::get<I>(given)...);
        }(std::make_index_sequence<N>{});
    } else {
        static_assert(N > 0, "the command cannot take the signal's arguments");
        CallWithLeading<F, Tuple, N - 1>(command, given);
    }
}
} // namespace detail

// A slot for connect(): the command wrapped in Run. The signal's arguments are
// passed on when the command takes them.
//   connect(btnOk, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnOkClick(); }));
//   connect(view, &QAbstractItemView::clicked, this, Guard::Slot(this, &TfrmKmye::gridCellClick));
template <class F>
auto Slot(QWidget* parent, F command)
{
    return [parent, command = std::move(command)](auto&&... args) {
        Run(parent, [&] {
            auto given = std::forward_as_tuple(std::forward<decltype(args)>(args)...);
            detail::CallWithLeading(command, given);
        });
    };
}

// A member function of the window as the command (its own arguments taken
// from the signal's, like connect() does).
template <class W, class C, class R, class... A>
auto Slot(W* window, R (C::*handler)(A...))
{
    static_assert(std::is_base_of_v<C, W>);
    return [window, handler](auto&&... args) {
        Run(window, [&] {
            auto given = std::forward_as_tuple(std::forward<decltype(args)>(args)...);
            [&]<std::size_t... I>(std::index_sequence<I...>) {
                (window->*handler)(std::get<I>(given)...);
            }(std::make_index_sequence<sizeof...(A)>{});
        });
    };
}

// The text shown for what a command raised: a VelmarError's own text, else the
// exception's message.
QString TextOf(std::exception_ptr e);

} // namespace Guard

// The last line of defence: an exception that still reaches the event loop is
// reported and the program goes on. Both programs use this application class.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
