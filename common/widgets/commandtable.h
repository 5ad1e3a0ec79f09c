#pragma once
#include <QList>
#include <QSet>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;

// A main window's commands, declared once. Each row says where the command
// sits in the menus and on the tool bar, its caption, the permission code that
// guards it and what it opens; the menus, the tool bar, the permission states
// and the dispatch all read the rows, so a command is named in one place.
namespace Commands {

// Whether a command acts when chosen; what it does is the program's own.
enum class Opens {
    Nothing, // a menu entry without an action of its own (help, reserved menus)
    Own,     // the program runs its handler for the row
};

struct Command {
    QString menu;    // objectName of its menu; empty for a tool-bar-only command
    QString name;    // objectName of the menu item
    QString caption; // empty for a separator
    int code = 0;    // permission code; 0 for a command nobody's rights withhold
    Opens opens = Opens::Nothing;
    QString button;  // objectName of its tool button; empty when it has none
    QString buttonCaption = {}; // when the button says less than the menu
    int icon = 0;    // QStyle::StandardPixmap of the button
    bool buttonGroup = false; // a separator on the tool bar before the button
    bool hidden = false;      // never shown
    bool isSeparator() const { return caption.isEmpty(); }
};

struct Menu {
    QString name;
    QString caption;
    bool reserved = false; // never shown; its code property is 1, so the tidying leaves it alone
};

using Table = QList<Command>;

// Where the actions of a table end up once built.
struct Built {
    QList<QMenu*> menus;
    QList<QAction*> items;   // menu items (and separators), in table order
    QList<QAction*> buttons; // tool buttons (and their separators)
};

// Builds the menus, their items and (when `toolBar` is given) the tool
// buttons of the table. Every action carries its permission code in the
// property `codeProperty`; triggering one calls run with its row.
Built Build(QWidget* owner, QMenuBar* bar, const QList<Menu>& menus, const Table& table, QToolBar* toolBar,
            const char* codeProperty, const std::function<void(const Command&)>& run);

// Enables each action that carries a code as the rights say: everything for
// an administrator, else the commands of code 0 and those granted.
void ApplyGrants(const QList<QAction*>& actions, const char* codeProperty, bool administrator,
                 const QSet<int>& granted);

} // namespace Commands
