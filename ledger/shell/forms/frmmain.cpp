/*
 * Builds and runs the ledger's MDI main window. The constructor builds the menus and tool bar from
 * the command table, the status bar and the background, then FormCreate fills the status panels
 * and applies the operator's rights. Every menu item and tool button calls RunCommand, which finds
 * the table row, asks the right again through MayRun and calls the row's open function with the
 * data module's context and this window as its CommandHost. Opened windows go through AddMdiChild
 * and RaiseMdiChild, and selection dialogs are held in m_kept. Re-login and exit both close the
 * child windows first and give up when one refuses.
 */
#include "ledger/shell/forms/frmmain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QLinearGradient>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include "common/about.h"
#include "common/config.h"
#include "common/errors.h"
#include "common/routines.h"
#include "common/widgets/commandtable.h"
#include "common/widgets/fonts.h"
#include "common/widgets/guarded.h"
#include "common/widgets/upgradenotes.h"
#include "common/widgets/messages.h"
#include "ledger/shell/forms/frmlogin.h"
#include "ledger/shell/forms/mdichildform.h"
#include "ledger/shell/permissions.h"

namespace {

// Property name passed to Commands::Build and Commands::ApplyGrants and read back by TagOf, so
// tags are written and read under this one name.
const char* const TagProperty = "Tag";

// The picture behind the child windows when config.ini names none.
QPixmap builtInBackground()
{
    // Drawn once at a fixed 1280×800; FormResize stretches it to the viewport without keeping the
    // aspect ratio.
    QPixmap pm(1280, 800);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 800);
    g.setColorAt(0, QColor(0xe8, 0xf0, 0xf9));
    g.setColorAt(1, QColor(0xb9, 0xcd, 0xe5));
    p.fillRect(pm.rect(), g);
    p.setPen(QColor(0x8f, 0xa9, 0xc8));
    QFont f = SongTiPixels(72, true);
    p.setFont(f);
    // The text rectangles end 60 pixels short of the 1280-pixel width, so right-aligned text keeps
    // that margin from the right edge.
    p.drawText(QRect(0, 520, 1220, 110), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Velmar财务"));
    f.setPixelSize(28);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRect(0, 630, 1220, 50), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("总帐 · 凭证 · 帐簿 · 报表"));
    return pm;
}

// Uses the meta-object's class name, so a form matches by its C++ class; a null widget gives an
// empty string.
QString formClassOf(const QWidget* w)
{
    return w ? QString::fromLatin1(w->metaObject()->className()) : QString();
}

} // namespace

// A missing property converts to 0 through toInt, as does a null item, so "no code" and code 0 are
// treated alike.
int TagOf(const QObject* item) { return item ? item->property(TagProperty).toInt() : 0; }

void TidyMenu(QMenu* menu)
{
    if (TagOf(menu) == 1)
        return;
    // Separators are passed as "-" so TidyMenuEntries can tell them from items; the entries list
    // is built in the same order as actions, so index i refers to the same action afterwards.
    const QList<QAction*> actions = menu->actions();
    QList<MenuEntryState> entries;
    for (QAction* a : actions)
        entries.append({a->isSeparator() ? QStringLiteral("-") : a->text(), a->isVisible()});
    const bool hasContent = TidyMenuEntries(entries);
    // Only actions whose visibility differs from the tidied entry are touched.
    for (int i = 0; i < actions.size(); ++i)
        if (actions[i]->isVisible() != entries[i].visible)
            actions[i]->setVisible(entries[i].visible);
    // The menu's own action is hidden when nothing visible remains in it, which removes the menu
    // from the bar.
    menu->menuAction()->setVisible(hasContent);
}

TfrmMain::TfrmMain(TdmMain& dm, LedgerMenuTable commands, QWidget* parent)
    : QMainWindow(parent), m_dm(dm), m_table(std::move(commands))
{
    setObjectName(QStringLiteral("TfrmMain"));
    setWindowTitle(QStringLiteral("Velmar财务管理系统 ") + ProgramVersion());
    setFont(SongTiPixels(14));
    // Default runner; tests swap it through setLoginRunner so re-login runs without the real
    // dialog.
    m_loginRunner = [](TdmMain& d, QWidget* p) { return RunLoginDialog(d, p); };

    MDIClient = new QMdiArea(this);
    MDIClient->setObjectName(QStringLiteral("MDIClient"));
    MDIClient->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MDIClient->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Viewport resizes reach eventFilter, which rescales the background to the new size.
    MDIClient->viewport()->installEventFilter(this);
    setCentralWidget(MDIClient);
    connect(MDIClient, &QMdiArea::subWindowActivated, this, Guard::Slot(this, &TfrmMain::subWindowActivated));

    // MainToolBar is added before the break, so it sits on the first row and child tool bars added
    // later land on the row below.
    buildCommands();
    // The active child window's own tool bar goes on the row below MainToolBar.
    addToolBarBreak(Qt::TopToolBarArea);

    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->setSizeGripEnabled(false);
    // Widths are by panel index: 0 operator, 1 date, 2 company, 3 account set.
    const int widths[4] = {200, 200, 50, 240};
    for (int i = 0; i < 4; ++i) {
        StatusPanels[i] = new QLabel(this);
        StatusPanels[i]->setObjectName(QStringLiteral("Panel%1").arg(i));
        StatusPanels[i]->setMinimumWidth(widths[i]);
        StatusPanels[i]->setFrameShape(QFrame::StyledPanel);
    }
    // The set stands beside the operator and the date, so nobody books into the wrong one.
    for (int i : {0, 1, 3, 2})
        statusBar()->addWidget(StatusPanels[i], i == 2 ? 1 : 0);

    resize(1024, 720);
    // Runs last because it needs MDIClient and StatusPanels.
    FormCreate();
}

TfrmMain::~TfrmMain()
{
    // Child windows close their queries before the data module goes.
    for (QMdiSubWindow* sub : MDIClient->subWindowList())
        delete sub;
}

// ---- menus and tool bar -------------------------------------------------------------

void TfrmMain::buildCommands()
{
    menuBar()->setObjectName(QStringLiteral("MainMenu1"));
    MainToolBar = new QToolBar(this);
    MainToolBar->setObjectName(QStringLiteral("MainToolBar"));
    MainToolBar->setMovable(false);
    MainToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    MainToolBar->setIconSize(QSize(24, 24));
    MainToolBar->setFont(SongTiPixels(12));
    addToolBar(Qt::TopToolBarArea, MainToolBar);

    Commands::Table rows;
    for (const LedgerCommand& c : std::as_const(m_table.commands))
        rows << c.row;
    // Every command's trigger comes back through RunCommand by the command's name.
    const Commands::Built built = Commands::Build(this, menuBar(), m_table.menus, rows, MainToolBar, TagProperty,
                                                  [this](const Commands::Command& c) { RunCommand(c.name); });
    // By name: the menu bar's order is the table's, not the numbering's.
    QMenu** menus[] = {&m1, &m2, &m3, &m4, &m5, &m6, &m7, &m8, &m9};
    // A menu whose name is missing from the table leaves its pointer null. Example: the table
    // lists m1, m2, m9, m3…, so built.menus[2] is m9, which is why menus are matched by
    // objectName.
    for (int i = 0; i < 9; ++i) {
        *menus[i] = nullptr;
        for (QMenu* m : built.menus)
            if (m->objectName() == QStringLiteral("m%1").arg(i + 1))
                *menus[i] = m;
    }
    // Only actions with a positive tag are collected; permission changes affect only these, and
    // untagged entries keep their state.
    for (QAction* a : built.items + built.buttons)
        if (TagOf(a) > 0)
            m_commands << a;
    // The window list in m8 is rebuilt each time that menu is about to open.
    connect(m8, &QMenu::aboutToShow, this, &TfrmMain::fillWindowList);
}

// Searches this window's whole object tree by objectName; null when nothing has that name.
QAction* TfrmMain::Action(const QString& name) const { return findChild<QAction*>(name); }

void TfrmMain::RunCommand(const QString& name)
{
    const LedgerCommand* c = nullptr;
    for (const LedgerCommand& row : std::as_const(m_table.commands))
        if (row.row.name == name || (!row.row.button.isEmpty() && row.row.button == name)) {
            c = &row;
            break;
        }
    if (!c || c->row.opens == Commands::Opens::Nothing || !c->open)
        return;
    Guard::Run(this, [&] {
        // Code 0 means no right is needed. Any other code is checked again at every run, so a
        // right withdrawn since login takes effect at once.
        if (c->row.code > 0 && !MayRun(c->row.code))
            return;
        c->open(m_dm.Context(), *this);
    });
}

// ---- creation, status bar, background ---------------------------------------------

void TfrmMain::FormCreate()
{
    // FormResize runs first so the background is set before anything else.
    FormResize();
    const SessionContext& s = m_dm.session;
    StatusPanels[0]->setText(QStringLiteral("操作员：") + s.OperatorName);
    StatusPanels[1]->setText(QStringLiteral("业务日期：") + s.BusinessDate);
    StatusPanels[3]->setText(QStringLiteral("帐套：[%1]%2").arg(s.AccountSetCode, s.AccountSetName));
    // The company comes from the account set's connection; when reading fails, the panel shows
    // only its label with an empty name.
    const QString unit = Guard::Value(this, QString(), [&] { return ReadParam(m_dm.conZt, Param::Company); });
    StatusPanels[2]->setText(QStringLiteral("使用单位：") + unit);
    // Whatever could not be read stays disabled.
    Guard::Run(this, [&] {
        // Rights are applied before hiding, so a hidden command ends up hidden whatever its
        // enabled state.
        ApplyPermissions();
        HideUnofferedCommands();
    });
}

void TfrmMain::FormResize()
{
    const QString pic = ReadIniString(QStringLiteral("System"), QStringLiteral("Picture"));
    QPixmap source;
    // The file is reloaded only when its path or modification time differs from the cached one;
    // otherwise m_bkSource is reused.
    if (!pic.isEmpty() && QFileInfo::exists(pic)) {
        const qint64 stamp = QFileInfo(pic).lastModified().toMSecsSinceEpoch();
        if (pic != m_bkPath || stamp != m_bkStamp) {
            QPixmap p;
            // A file that is not a picture leaves the built-in one.
            if (p.load(pic)) {
                m_bkSource = p;
                m_bkPath = pic;
                m_bkStamp = stamp;
            } else {
                // The path is cleared so the next call tries the file again.
                m_bkSource = QPixmap();
                m_bkPath.clear();
            }
        }
        source = m_bkSource;
    }
    if (source.isNull()) {
        // Function-local static: the built-in picture is drawn once per process.
        static const QPixmap builtIn = builtInBackground();
        source = builtIn;
    }
    const QSize size = MDIClient->viewport()->size();
    // Before the viewport has a size, bkImage is left as it was; the first real resize event
    // redraws it.
    if (size.isEmpty())
        return;
    bkImage = source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    MDIClient->setBackground(bkImage);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* e)
{
    // Only resizes of the viewport are acted on; every event still goes on to the base class.
    if (watched == MDIClient->viewport() && e->type() == QEvent::Resize)
        FormResize();
    return QMainWindow::eventFilter(watched, e);
}

// ---- permissions --------------------------------------------------------------------

void TfrmMain::DisableCommands()
{
    for (QAction* a : std::as_const(m_commands))
        a->setEnabled(false);
}

void TfrmMain::EnableCommands()
{
    for (QAction* a : std::as_const(m_commands))
        a->setEnabled(true);
}

void TfrmMain::ApplyPermissions()
{
    // Administrator status is decided by operator name; an administrator gets every tagged command
    // enabled, with no grant lookup.
    const bool admin = Permissions::IsAdministrator(m_dm.session.OperatorName);
    if (admin) {
        EnableCommands();
        return;
    }
    // Until the rights are read, nothing is offered.
    DisableCommands();
    // Starting from all disabled, only the codes granted to the operator are switched on through
    // ApplyGrants.
    Commands::ApplyGrants(m_commands, TagProperty, false,
                          Permissions::GrantedCodes(m_dm.conSys, m_dm.session.OperatorName));
}

void TfrmMain::HideUnofferedCommands()
{
    // Hidden codes come from the system database and are hidden for every operator, administrators
    // included.
    const QSet<int> hidden = Permissions::HiddenCodes(m_dm.conSys);
    for (QAction* a : std::as_const(m_commands))
        if (hidden.contains(TagOf(a)))
            a->setVisible(false);
    // Each menu is tidied after hiding, so a menu left without visible commands disappears.
    for (QMenu* m : {m1, m2, m3, m4, m5, m6, m7, m8, m9})
        TidyMenu(m);
}

bool TfrmMain::MayRun(int code)
{
    // If the check itself fails, Guard::Value yields false, so the command does not run.
    return Guard::Value(this, false, [&] {
        if (Permissions::MayRun(m_dm.conSys, m_dm.session.OperatorName, code))
            return true;
        // A refusal is logged with the operator, the account set name and the module "ledger"
        // before the operator is told.
        Permissions::LogRefusal(m_dm.conSys, m_dm.session.OperatorName, m_dm.session.AccountSetName,
                                QStringLiteral("ledger"), code);
        Messages::Refuse(this, Permissions::NoRightText());
        return false;
    });
}

// ---- opening patterns ---------------------------------------------------------------

QMdiSubWindow* TfrmMain::findChildWindow(const QString& name) const
{
    // Returns the first sub-window whose form's class or object name equals name in any letter
    // case; sub-windows without a widget are skipped.
    for (QMdiSubWindow* sub : MDIClient->subWindowList()) {
        QWidget* w = sub->widget();
        if (!w)
            continue;
        if (formClassOf(w).compare(name, Qt::CaseInsensitive) == 0
            || w->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return sub;
    }
    return nullptr;
}

QMdiSubWindow* TfrmMain::AddMdiChild(QWidget* window, int showMode)
{
    QMdiSubWindow* sub = MDIClient->addSubWindow(window);
    // Closing the sub-window deletes it along with its form.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // Logging the caption is guarded, so a failed write does not stop the window from showing.
    Guard::Run(this, [&] { m_dm.Log(window->windowTitle()); });
    // Show mode 1 shows the window normally; any other value maximises it.
    if (showMode == 1)
        sub->show();
    else
        sub->showMaximized();
    MDIClient->setActiveSubWindow(sub);
    return sub;
}

QWidget* TfrmMain::RaiseMdiChild(const QString& formClass, int showMode)
{
    QMdiSubWindow* sub = findChildWindow(formClass);
    // Null tells the caller nothing was open, so it creates a new window.
    if (!sub)
        return nullptr;
    if (showMode == 1)
        sub->showNormal();
    else
        sub->showMaximized();
    MDIClient->setActiveSubWindow(sub);
    return sub->widget();
}

QPointer<QWidget>& TfrmMain::Kept(const QString& formClass)
{
    // Class names are matched without regard to letter case, as the open windows are.
    return m_kept[formClass.toLower()];
}

QDialog* TfrmMain::SelectionDialog(const QString& dialogClass) const
{
    // value() does not insert; null when the dialog was never made, has been destroyed, or is not
    // a QDialog.
    return qobject_cast<QDialog*>(m_kept.value(dialogClass.toLower()).data());
}

void TfrmMain::DropKeptWindows()
{
    // QPointer already reads null for dialogs destroyed elsewhere, and deleting null does nothing;
    // clearing afterwards makes the next use create a fresh dialog.
    for (const QPointer<QWidget>& d : std::as_const(m_kept))
        delete d.data();
    m_kept.clear();
}

bool TfrmMain::CloseAllChildren()
{
    // Stops at the first refusal; windows closed before it stay closed.
    for (QMdiSubWindow* sub : MDIClient->subWindowList())
        if (!sub->close())
            return false;
    return true;
}

void TfrmMain::subWindowActivated(QMdiSubWindow* sub)
{
    // While a dialog has the focus the area reports no active window; the
    // child that was active stays so, with its tool bar.
    if (!sub)
        sub = MDIClient->currentSubWindow();
    MdiChildForm* now = sub ? qobject_cast<MdiChildForm*>(sub->widget()) : nullptr;
    // Re-activating the same child does nothing, so FormDeactivate/FormActivate are not called
    // twice.
    if (now == m_activeChild)
        return;
    // m_activeChild is a QPointer, so a child already destroyed reads null and gets no calls.
    if (m_activeChild) {
        if (m_activeChild->hasToolBar())
            m_activeChild->toolBar()->hide();
        m_activeChild->FormDeactivate();
    }
    m_activeChild = now;
    if (now) {
        if (now->hasToolBar()) {
            QToolBar* tb = now->toolBar();
            // A child's tool bar joins the main window on its first activation only; later
            // activations just show it again.
            if (tb->parentWidget() != this)
                addToolBar(Qt::TopToolBarArea, tb);
            tb->show();
        }
        now->FormActivate();
    }
}

void TfrmMain::fillWindowList()
{
    // Removes the entries added last time, separator included, before adding the current ones.
    for (QAction* a : std::as_const(m_windowListItems)) {
        m8->removeAction(a);
        delete a;
    }
    m_windowListItems.clear();
    const QList<QMdiSubWindow*> subs = MDIClient->subWindowList();
    if (subs.isEmpty())
        return;
    m_windowListItems << m8->addSeparator();
    int n = 1;
    for (QMdiSubWindow* sub : subs) {
        // Entries are numbered from 1 in the area's list order, e.g. "1 Caption"; the active
        // window's entry is checked.
        QAction* a = m8->addAction(QStringLiteral("%1 %2").arg(n++).arg(sub->windowTitle()));
        a->setCheckable(true);
        a->setChecked(sub == MDIClient->activeSubWindow());
        // The QPointer capture makes an entry do nothing if its window closed while the menu was
        // open.
        connect(a, &QAction::triggered, this, [this, sub = QPointer<QMdiSubWindow>(sub)] {
            if (sub)
                MDIClient->setActiveSubWindow(sub);
        });
        m_windowListItems << a;
    }
}

// ---- re-login and exit --------------------------------------------------------------

void TfrmMain::btnLoginClick()
{
    std::optional<LoginResult> r;
    // A failing runner is treated like a cancelled login: nothing changes.
    if (!Guard::Run(this, [&] { r = m_loginRunner(m_dm, this); }))
        return;
    if (!r)
        return;
    // With the same set and operator, open windows stay and only the session, such as the business
    // date, is replaced.
    const bool otherSet = r->session.AccountSetCode != m_dm.session.AccountSetCode;
    const bool otherOperator = r->session.OperatorNo != m_dm.session.OperatorNo;
    // Open windows hold the old set's data and were opened under the old
    // operator's rights. When one will not close, nothing changes.
    if ((otherSet || otherOperator) && !CloseAllChildren())
        return;
    // Kept selection dialogs hold choices from the old set, so they go only when the set changes.
    if (otherSet)
        DropKeptWindows();
    m_dm.AdoptLogin(std::move(*r));
    // Refills the status panels and re-applies rights for the adopted session.
    FormCreate();
    // The set logged in to may have been one of an older version.
    Messages::TellSchemaUpgrades(this);
}

void TfrmMain::btnCloseClick() { close(); }

void TfrmMain::closeEvent(QCloseEvent* e)
{
    // The question comes first; a No or a child that refuses to close cancels the exit.
    if (!Messages::Ask(this, QStringLiteral("确认要退出吗？"))) {
        e->ignore();
        return;
    }
    if (!CloseAllChildren()) {
        e->ignore();
        return;
    }
    // Guarded, so a failed log write does not block the exit.
    Guard::Run(this, [&] { m_dm.Log(QStringLiteral("退出财务系统")); });
    e->accept();
}
