/*
 * Turns a table of command rows into Qt menus, menu items and tool buttons, then enables them from
 * a set of granted codes. Build first creates every menu, so each row can find its menu by
 * objectName, then walks the rows in order, adding a menu item and, when the row names a button, a
 * tool button. Every action stores its permission code under the caller's property name, which
 * ApplyGrants later reads back, so both calls must be given the same name.
 */
#include "common/widgets/commandtable.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>

namespace Commands {

Built Build(QWidget* owner, QMenuBar* bar, const QList<Menu>& menus, const Table& table, QToolBar* toolBar,
            const char* codeProperty, const std::function<void(const Command&)>& run)
{
    Built built;
    for (const Menu& m : menus) {
        QMenu* menu = bar->addMenu(m.caption);
        menu->setObjectName(m.name);
        // Menus carry the code property as well: 1 for a reserved menu and 0 for the others.
        menu->setProperty(codeProperty, m.reserved ? 1 : 0);
        if (m.reserved)
            menu->menuAction()->setVisible(false);
        built.menus << menu;
    }
    auto menuNamed = [&](const QString& name) -> QMenu* {
        for (QMenu* m : std::as_const(built.menus))
            if (m->objectName() == name)
                return m;
        return nullptr;
    };
    for (const Command& c : table) {
        // A row with an empty menu, or one naming no built menu, gets no menu item; it can still
        // get a tool button below.
        if (QMenu* menu = c.menu.isEmpty() ? nullptr : menuNamed(c.menu)) {
            QAction* a = c.isSeparator() ? menu->addSeparator() : menu->addAction(c.caption);
            a->setObjectName(c.name);
            if (!c.isSeparator()) {
                a->setProperty(codeProperty, c.code);
                // Rows that open nothing get no handler; the lambda holds its own copy of the row,
                // so it does not depend on the table living on.
                if (c.opens != Opens::Nothing)
                    QObject::connect(a, &QAction::triggered, owner, [run, c] { run(c); });
            }
            if (c.hidden)
                a->setVisible(false);
            built.items << a;
        }
        if (toolBar && !c.button.isEmpty()) {
            // The separator is kept in built.buttons too, beside the buttons themselves.
            if (c.buttonGroup)
                built.buttons << toolBar->addSeparator();
            QAction* b = toolBar->addAction(owner->style()->standardIcon(QStyle::StandardPixmap(c.icon)),
                                            c.buttonCaption.isEmpty() ? c.caption : c.buttonCaption);
            b->setObjectName(c.button);
            b->setProperty(codeProperty, c.code);
            QObject::connect(b, &QAction::triggered, owner, [run, c] { run(c); });
            if (QWidget* w = toolBar->widgetForAction(b)) {
                w->setObjectName(c.button);
                w->setFixedSize(60, 55);
            }
            built.buttons << b;
        }
    }
    return built;
}

void ApplyGrants(const QList<QAction*>& actions, const char* codeProperty, bool administrator,
                 const QSet<int>& granted)
{
    for (QAction* a : actions) {
        if (a->isSeparator())
            continue;
        const int code = a->property(codeProperty).toInt();
        // Example: code 0 is enabled for everyone; code 12 only for an administrator or when 12 is
        // in granted.
        a->setEnabled(administrator || code == 0 || granted.contains(code));
    }
}

} // namespace Commands
