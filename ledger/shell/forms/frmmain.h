#pragma once
#include <QHash>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <functional>
#include <optional>

#include "ledger/shell/dmmain.h"
#include "ledger/shell/forms/ledgercommand.h"

class QAction;
class QDialog;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;
class MdiChildForm;

// Hides a menu's needless separators and the menu itself when none of its
// commands is visible; a menu whose "Tag" is 1 is left as it is.
void TidyMenu(QMenu* menu);
// The permission code of a menu item, tool button or menu (its "Tag"); 0 when none.
int TagOf(const QObject* item);

// The ledger's MDI frame: menus, tool bar, status bar, permissions,
// re-login and exit. It shows the command table it is given (LedgerMenus()
// for the program) and runs a command's own function inside the guarded entry.
class TfrmMain : public QMainWindow, public CommandHost {
    Q_OBJECT
public:
    TfrmMain(TdmMain& dm, LedgerMenuTable commands, QWidget* parent = nullptr);
    ~TfrmMain() override;

    TdmMain& dm() { return m_dm; }

    // The re-login's dialog; replaced by tests.
    using LoginRunner = std::function<std::optional<LoginResult>(TdmMain&, QWidget* parent)>;
    void setLoginRunner(LoginRunner runner) { m_loginRunner = std::move(runner); }

    // ---- what the commands' windows are given (CommandHost) ----
    QWidget* HostWindow() override { return this; }
    QWidget* RaiseMdiChild(const QString& formClass, int showMode) override;
    QMdiSubWindow* AddMdiChild(QWidget* window, int showMode = 1) override;
    QPointer<QWidget>& Kept(const QString& formClass) override;
    void Relogin() override { btnLoginClick(); }
    // The kept selection dialog of that class, when it has been created.
    QDialog* SelectionDialog(const QString& dialogClass) const;
    // Closes every MDI child; false when one of them refused.
    bool CloseAllChildren();

    // ---- permissions ----
    void DisableCommands();
    void EnableCommands();
    void ApplyPermissions();
    void HideUnofferedCommands();
    // Whether the operator may run the command now; says so when not.
    bool MayRun(int code);

    void FormCreate();
    void FormResize();

    // Runs a command of the table by the name of its menu item or tool
    // button: the right is asked again, then its window opens the way its row
    // says. Menus and tool buttons run their commands through here.
    void RunCommand(const QString& name);
    // A menu item or tool button of the table by its objectName.
    QAction* Action(const QString& name) const;

    // Menus.
    QMenu *m1, *m2, *m3, *m4, *m5, *m6, *m7, *m8;
    QMenu* m9; // 【出纳管理】, shown after 【帐簿管理】
    QToolBar* MainToolBar;
    QMdiArea* MDIClient;
    // Operator, business date, company, and the open account set.
    QLabel* StatusPanels[4];
    QPixmap bkImage;

public slots:
    void btnLoginClick();
    void btnCloseClick();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildCommands();
    QList<QAction*> commandActions() const;

    QMdiSubWindow* findChildWindow(const QString& name) const;
    void DropKeptWindows();
    void subWindowActivated(QMdiSubWindow* sub);
    void fillWindowList();

    TdmMain& m_dm;
    LedgerMenuTable m_table;
    LoginRunner m_loginRunner;
    QList<QAction*> m_commands;
    QHash<QString, QPointer<QWidget>> m_kept;
    QPointer<MdiChildForm> m_activeChild;
    QList<QAction*> m_windowListItems;
    QPixmap m_bkSource;
    QString m_bkPath;
    qint64 m_bkStamp = -1;
};
