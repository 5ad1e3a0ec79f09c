#pragma once
#include <QDialog>
#include <QList>
#include <QPointer>
#include <functional>
#include <memory>

#include "common/widgets/commandtable.h"
#include "ledger/shell/ledgercontext.h"

class QMdiSubWindow;

// What the main window offers the commands that open windows in it.
class CommandHost {
public:
    virtual ~CommandHost() = default;
    // The main window itself: the parent of modal forms and selection dialogs.
    virtual QWidget* HostWindow() = 0;
    // The open MDI window whose class or object name is formClass (in any
    // letter case), brought to the front in that show mode; null when none is open.
    virtual QWidget* RaiseMdiChild(const QString& formClass, int showMode) = 0;
    // A new MDI child (shown normally for show mode 1, maximised otherwise);
    // its caption goes to the activity log.
    virtual QMdiSubWindow* AddMdiChild(QWidget* window, int showMode) = 0;
    // Where a window kept for the run is held, by its class name; the main
    // window drops them all when the account set changes.
    virtual QPointer<QWidget>& Kept(const QString& formClass) = 0;
    // Logs in again (the tool bar's 重新登陆).
    virtual void Relogin() = 0;
};

// Opens a command's window: given what windows work with and the main window.
using OpenWindow = std::function<void(const LedgerContext& ctx, CommandHost& host)>;

// One command of the ledger's main window: its place in the menus and on the
// tool bar, its right (the row's code), and what it opens.
struct LedgerCommand {
    Commands::Command row;
    OpenWindow open = {}; // empty for separators and entries without an action
};
using LedgerCommandTable = QList<LedgerCommand>;

// The ledger's menus with every command in them, as the main window shows them.
struct LedgerMenuTable {
    QList<Commands::Menu> menus;
    LedgerCommandTable commands;
};

// The ways a command opens its window. Each is typed on the form it opens,
// so nothing needs to guess what a stored window is.
namespace Open {

// A modal form, run with exec() and freed afterwards.
template <class Form>
OpenWindow Modal(std::function<Form*(const LedgerContext&, QWidget* parent)> make)
{
    return [make](const LedgerContext& ctx, CommandHost& host) {
        std::unique_ptr<Form> form(make(ctx, host.HostWindow()));
        if (form)
            form->exec();
    };
}

// A modal form made by its constructor (context, parent), its Mode set first.
template <class Form>
OpenWindow ModalInMode(int mode)
{
    return Modal<Form>([mode](const LedgerContext& ctx, QWidget* parent) {
        auto* f = new Form(ctx, parent);
        f->Mode = mode;
        return f;
    });
}

// A modal form made by its constructor (context, parent).
template <class Form>
OpenWindow ModalForm()
{
    return Modal<Form>([](const LedgerContext& ctx, QWidget* parent) { return new Form(ctx, parent); });
}

// One MDI window under that name for the whole main window: the open one is
// brought to the front, else make gives a new one.
inline OpenWindow MdiChild(const QString& formClass, int showMode,
                           std::function<QWidget*(const LedgerContext&)> make)
{
    return [formClass, showMode, make](const LedgerContext& ctx, CommandHost& host) {
        if (host.RaiseMdiChild(formClass, showMode))
            return;
        if (QWidget* w = make(ctx))
            host.AddMdiChild(w, showMode);
    };
}

// The same for a form made by its constructor (context), named by its class.
template <class Form>
OpenWindow MdiForm(int showMode)
{
    return MdiChild(QString::fromLatin1(Form::staticMetaObject.className()), showMode,
                    [](const LedgerContext& ctx) -> QWidget* { return new Form(ctx); });
}

// A selection dialog kept for the run (it shows the previous choices again),
// prepared before each showing, then a new result window for every OK. The
// dialog is kept under its class name, so commands that share a dialog class
// share the dialog.
template <class Dialog>
OpenWindow WithSelection(std::function<Dialog*(const LedgerContext&, QWidget* parent)> makeDialog,
                         std::function<QWidget*(const LedgerContext&, Dialog&)> makeResult,
                         std::function<void(Dialog&)> prepare = {})
{
    return [makeDialog, makeResult, prepare](const LedgerContext& ctx, CommandHost& host) {
        QPointer<QWidget>& kept = host.Kept(QString::fromLatin1(Dialog::staticMetaObject.className()));
        auto* dialog = qobject_cast<Dialog*>(kept.data());
        if (!dialog) {
            delete kept.data();
            dialog = makeDialog(ctx, host.HostWindow());
            kept = dialog;
            if (!dialog)
                return;
        }
        if (prepare)
            prepare(*dialog);
        if (dialog->exec() != QDialog::Accepted)
            return;
        if (QWidget* w = makeResult(ctx, *dialog))
            host.AddMdiChild(w, 1);
    };
}

} // namespace Open
