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

#include "common/config.h"
#include "common/errors.h"
#include "common/routines.h"
#include "common/widgets/fonts.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "ledger/shell/forms/frmlogin.h"
#include "ledger/shell/forms/ledgerwindows.h"
#include "ledger/shell/forms/mdichildform.h"
#include "ledger/shell/permissions.h"

namespace {

const char* const TagProperty = "Tag";

// The picture behind the child windows when config.ini names none.
QPixmap builtInBackground()
{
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
    p.drawText(QRect(0, 520, 1220, 110), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Velmar财务"));
    f.setPixelSize(28);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRect(0, 630, 1220, 50), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("总帐 · 凭证 · 帐簿 · 报表"));
    return pm;
}

QString formClassOf(const QWidget* w)
{
    return w ? QString::fromLatin1(w->metaObject()->className()) : QString();
}

} // namespace

int TagOf(const QObject* item) { return item ? item->property(TagProperty).toInt() : 0; }

void TidyMenu(QMenu* menu)
{
    if (TagOf(menu) == 1)
        return;
    const QList<QAction*> actions = menu->actions();
    QList<MenuEntryState> entries;
    for (QAction* a : actions)
        entries.append({a->isSeparator() ? QStringLiteral("-") : a->text(), a->isVisible()});
    const bool hasContent = TidyMenuEntries(entries);
    for (int i = 0; i < actions.size(); ++i)
        if (actions[i]->isVisible() != entries[i].visible)
            actions[i]->setVisible(entries[i].visible);
    menu->menuAction()->setVisible(hasContent);
}

TfrmMain::TfrmMain(TdmMain& dm, QWidget* parent) : QMainWindow(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("TfrmMain"));
    setWindowTitle(QStringLiteral("Velmar财务管理系统【V2010】(build100723)"));
    setFont(SongTiPixels(14));
    m_loginRunner = [](TdmMain& d, QWidget* p) { return RunLoginDialog(d, p); };

    MDIClient = new QMdiArea(this);
    MDIClient->setObjectName(QStringLiteral("MDIClient"));
    MDIClient->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MDIClient->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MDIClient->viewport()->installEventFilter(this);
    setCentralWidget(MDIClient);
    connect(MDIClient, &QMdiArea::subWindowActivated, this, Guard::Slot(this, &TfrmMain::subWindowActivated));

    buildMenus();
    buildToolBar();
    // The active child window's own tool bar goes on the row below ToolBar1.
    addToolBarBreak(Qt::TopToolBarArea);

    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->setSizeGripEnabled(false);
    const int widths[3] = {200, 200, 50};
    for (int i = 0; i < 3; ++i) {
        StatusPanels[i] = new QLabel(this);
        StatusPanels[i]->setObjectName(QStringLiteral("Panel%1").arg(i));
        StatusPanels[i]->setMinimumWidth(widths[i]);
        StatusPanels[i]->setFrameShape(QFrame::StyledPanel);
        statusBar()->addWidget(StatusPanels[i], i == 2 ? 1 : 0);
    }

    resize(1024, 720);
    FormCreate();
}

TfrmMain::~TfrmMain()
{
    // Child windows close their queries before the data module goes.
    for (QMdiSubWindow* sub : MDIClient->subWindowList())
        delete sub;
}

// ---- menus and tool bar -------------------------------------------------------------

QAction* TfrmMain::item(QMenu* menu, QAction*& member, const char* name, const QString& caption, int tag,
                        void (TfrmMain::*handler)())
{
    member = menu->addAction(caption);
    member->setObjectName(QString::fromLatin1(name));
    member->setProperty(TagProperty, tag);
    if (handler)
        connect(member, &QAction::triggered, this, handler);
    return member;
}

QAction* TfrmMain::separator(QMenu* menu, QAction*& member, const char* name)
{
    member = menu->addSeparator();
    member->setObjectName(QString::fromLatin1(name));
    return member;
}

QAction* TfrmMain::button(QAction*& member, const char* name, const QString& caption, int tag,
                          void (TfrmMain::*handler)(), int icon)
{
    member = ToolBar1->addAction(style()->standardIcon(QStyle::StandardPixmap(icon)), caption);
    member->setObjectName(QString::fromLatin1(name));
    member->setProperty(TagProperty, tag);
    connect(member, &QAction::triggered, this, handler);
    if (QWidget* w = ToolBar1->widgetForAction(member)) {
        w->setObjectName(QString::fromLatin1(name));
        w->setFixedSize(60, 55);
    }
    return member;
}

void TfrmMain::buildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    auto menu = [&](QMenu*& m, const char* name, const QString& caption) {
        m = bar->addMenu(caption);
        m->setObjectName(QString::fromLatin1(name));
        m->setProperty(TagProperty, 0);
    };

    menu(m1, "m1", QStringLiteral("【凭证管理】"));
    item(m1, mnuPzNew, "mnuPzNew", QStringLiteral("填制凭证"), 1001, &TfrmMain::mnuPzNewClick);
    item(m1, mnuPzCheck, "mnuPzCheck", QStringLiteral("凭证审核"), 1003, &TfrmMain::mnuPzCheckClick);
    item(m1, mnuPzReg, "mnuPzReg", QStringLiteral("凭证过账"), 1005, &TfrmMain::mnuPzRegClick);
    item(m1, mnuPzQuery, "mnuPzQuery", QStringLiteral("凭证查询"), 1007, &TfrmMain::mnuPzQueryClick);
    item(m1, mnuPjtype, "mnuPjtype", QStringLiteral("凭证汇总"), 1009, &TfrmMain::mnuPjtypeClick);

    menu(m2, "m2", QStringLiteral("【帐簿管理】"));
    item(m2, mnuBookTotal, "mnuBookTotal", QStringLiteral("总分类帐"), 1301, &TfrmMain::mnuBookTotalClick);
    item(m2, mnuBookDetail, "mnuBookDetail", QStringLiteral("明细帐"), 1303, &TfrmMain::mnuBookDetailClick);
    item(m2, N3, "N3", QStringLiteral("帐龄分析"), 1305, &TfrmMain::N3Click);

    menu(m3, "m3", QStringLiteral("【报表管理】"));
    item(m3, mnuHsDetail, "mnuHsDetail", QStringLiteral("核算项目明细表"), 1501, &TfrmMain::mnuHsDetailClick);
    item(m3, mnuXsDj, "mnuXsDj", QStringLiteral("核算项目汇总表"), 1503, &TfrmMain::mnuXsDjClick);
    item(m3, N44, "N44", QStringLiteral("科目余额表"), 1505, &TfrmMain::N44Click);
    item(m3, N32, "N32", QStringLiteral("会计报表"), 1507, &TfrmMain::N32Click);

    menu(m4, "m4", QStringLiteral("【期末处理】"));
    item(m4, mnuSaleDayRep, "mnuSaleDayRep", QStringLiteral("期末调汇"), 1701);
    mnuSaleDayRep->setVisible(false);
    item(m4, mnuSfcDayRep, "mnuSfcDayRep", QStringLiteral("自动转帐"), 1703, &TfrmMain::mnuSfcDayRepClick);
    item(m4, N38, "N38", QStringLiteral("期末结帐"), 1705, &TfrmMain::N38Click);
    separator(m4, N49, "N49");
    item(m4, N51, "N51", QStringLiteral("反过账处理"), 1709, &TfrmMain::N51Click);
    item(m4, N27, "N27", QStringLiteral("反结帐处理"), 1707, &TfrmMain::N27Click);

    // Reserved menus: never shown; their codes only hold their place in the permission tables.
    const QStringList wages = {
        QStringLiteral("工资项目设置"), QStringLiteral("职员工资档案"), QStringLiteral("工资数据录入"),
        QStringLiteral("工资计算"), QStringLiteral("个人所得税计算"), QStringLiteral("工资发放表"),
        QStringLiteral("工资汇总表"), QStringLiteral("工资费用分配"), QStringLiteral("工资转帐凭证"),
        QStringLiteral("工资月末处理")};
    menu(m5, "m5", QStringLiteral("【工资管理】"));
    m5->setProperty(TagProperty, 1);
    for (int i = 0; i < wages.size(); ++i) {
        QAction* a = m5->addAction(wages[i]);
        a->setObjectName(QStringLiteral("mnuGz%1").arg(1901 + 2 * i));
        a->setProperty(TagProperty, 1901 + 2 * i);
    }
    m5->menuAction()->setVisible(false);
    const QStringList assets = {
        QStringLiteral("资产类别"), QStringLiteral("使用部门"), QStringLiteral("增减方式"),
        QStringLiteral("使用状况"), QStringLiteral("折旧方法"), QStringLiteral("资产卡片录入"),
        QStringLiteral("资产增加"), QStringLiteral("资产减少"), QStringLiteral("资产变动"),
        QStringLiteral("计提折旧"), QStringLiteral("折旧清单"), QStringLiteral("固定资产明细帐"),
        QStringLiteral("固定资产总帐"), QStringLiteral("折旧费用分配表"), QStringLiteral("资产盘点"),
        QStringLiteral("固定资产转帐凭证"), QStringLiteral("固定资产月末结帐")};
    menu(m6, "m6", QStringLiteral("【固定资产】"));
    m6->setProperty(TagProperty, 1);
    for (int i = 0; i < assets.size(); ++i) {
        QAction* a = m6->addAction(assets[i]);
        a->setObjectName(QStringLiteral("mnuGd%1").arg(2101 + 2 * i));
        a->setProperty(TagProperty, 2101 + 2 * i);
    }
    m6->menuAction()->setVisible(false);

    menu(m7, "m7", QStringLiteral("【初始设置】"));
    item(m7, mnuKmzd, "mnuKmzd", QStringLiteral("会计科目"), 2301, &TfrmMain::mnuKmzdClick);
    item(m7, mnuKcCbAdjust, "mnuKcCbAdjust", QStringLiteral("核算项目"), 2303, &TfrmMain::mnuKcCbAdjustClick);
    item(m7, N29, "N29", QStringLiteral("结算方式"), 2305, &TfrmMain::N29Click);
    item(m7, N4, "N4", QStringLiteral("币别设置"), 2307, &TfrmMain::N4Click);
    item(m7, N7, "N7", QStringLiteral("摘要设置"), 2308, &TfrmMain::N7Click);
    separator(m7, N48, "N48");
    item(m7, N33, "N33", QStringLiteral("期初余额"), 2309, &TfrmMain::N33Click);

    menu(m8, "m8", QStringLiteral("【系统帮助】"));
    item(m8, N8, "N8", QStringLiteral("帮助主题"), 0);
    item(m8, N10, "N10", QStringLiteral("关于..."), 0);
    connect(m8, &QMenu::aboutToShow, this, &TfrmMain::fillWindowList);
}

void TfrmMain::buildToolBar()
{
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->setIconSize(QSize(24, 24));
    ToolBar1->setFont(SongTiPixels(12));
    addToolBar(Qt::TopToolBarArea, ToolBar1);

    button(btnPzNew, "btnPzNew", QStringLiteral("填制凭证"), 1001, &TfrmMain::mnuPzNewClick, QStyle::SP_FileIcon);
    button(btnPzCheck, "btnPzCheck", QStringLiteral("凭证审核"), 1003, &TfrmMain::mnuPzCheckClick,
           QStyle::SP_DialogApplyButton);
    button(btnPzReg, "btnPzReg", QStringLiteral("凭证过账"), 1005, &TfrmMain::mnuPzRegClick,
           QStyle::SP_DialogSaveButton);
    button(btnPzQuery, "btnPzQuery", QStringLiteral("凭证查询"), 1007, &TfrmMain::mnuPzQueryClick,
           QStyle::SP_FileDialogContentsView);
    ToolBar1->addSeparator();
    button(btnBookTotal, "btnBookTotal", QStringLiteral("总分类帐"), 1301, &TfrmMain::mnuBookTotalClick,
           QStyle::SP_FileDialogDetailedView);
    button(btnBookDetail, "btnBookDetail", QStringLiteral("明细帐"), 1303, &TfrmMain::mnuBookDetailClick,
           QStyle::SP_FileDialogListView);
    button(btnHsDetail, "btnHsDetail", QStringLiteral("核算项目"), 1501, &TfrmMain::mnuHsDetailClick,
           QStyle::SP_DirIcon);
    ToolBar1->addSeparator();
    button(btnKmzd, "btnKmzd", QStringLiteral("会计科目"), 2301, &TfrmMain::mnuKmzdClick,
           QStyle::SP_FileDialogInfoView);
    button(btnLogin, "btnLogin", QStringLiteral("重新登陆"), 0, &TfrmMain::btnLoginClick, QStyle::SP_BrowserReload);
    button(btnClose, "btnClose", QStringLiteral("退出系统"), 0, &TfrmMain::btnCloseClick,
           QStyle::SP_DialogCloseButton);
}

QList<QAction*> TfrmMain::commandItems() const
{
    QList<QAction*> r;
    for (QMenu* m : {m1, m2, m3, m4, m5, m6, m7, m8})
        for (QAction* a : m->actions())
            if (TagOf(a) > 0)
                r << a;
    return r;
}

QList<QAction*> TfrmMain::commandButtons() const
{
    QList<QAction*> r;
    for (QAction* a : ToolBar1->actions())
        if (TagOf(a) > 0)
            r << a;
    return r;
}

// ---- creation, status bar, background ---------------------------------------------

void TfrmMain::FormCreate()
{
    FormResize();
    const SessionContext& s = m_dm.session;
    StatusPanels[0]->setText(QStringLiteral("操作员：") + s.OperatorName);
    StatusPanels[1]->setText(QStringLiteral("业务日期：") + s.BusinessDate);
    const QString unit = Guard::Value(this, QString(), [&] { return ReadParam(m_dm.conZt, 18); });
    StatusPanels[2]->setText(QStringLiteral("使用单位：") + unit);
    // Whatever could not be read stays disabled.
    Guard::Run(this, [&] {
        ApplyPermissions();
        HideUnofferedCommands();
    });
}

void TfrmMain::FormResize()
{
    const QString pic = ReadIniString(QStringLiteral("System"), QStringLiteral("Picture"));
    QPixmap source;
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
                m_bkSource = QPixmap();
                m_bkPath.clear();
            }
        }
        source = m_bkSource;
    }
    if (source.isNull()) {
        static const QPixmap builtIn = builtInBackground();
        source = builtIn;
    }
    const QSize size = MDIClient->viewport()->size();
    if (size.isEmpty())
        return;
    bkImage = source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    MDIClient->setBackground(bkImage);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == MDIClient->viewport() && e->type() == QEvent::Resize)
        FormResize();
    return QMainWindow::eventFilter(watched, e);
}

// ---- permissions --------------------------------------------------------------------

void TfrmMain::DisableCommands()
{
    for (QAction* a : commandItems() + commandButtons())
        a->setEnabled(false);
}

void TfrmMain::EnableCommands()
{
    for (QAction* a : commandItems() + commandButtons())
        a->setEnabled(true);
}

void TfrmMain::ApplyPermissions()
{
    if (Permissions::IsAdministrator(m_dm.session.OperatorName)) {
        EnableCommands();
        return;
    }
    DisableCommands();
    const QList<QAction*> items = commandItems();
    const QList<QAction*> buttons = commandButtons();
    QList<int> codes = Permissions::GrantedCodes(m_dm.conSys, m_dm.session.OperatorName).values();
    std::sort(codes.begin(), codes.end());
    for (int code : codes) {
        for (const QList<QAction*>* list : {&items, &buttons}) {
            for (QAction* a : *list) {
                if (TagOf(a) == code) {
                    a->setEnabled(true);
                    break;
                }
            }
        }
    }
}

void TfrmMain::HideUnofferedCommands()
{
    const QSet<int> hidden = Permissions::HiddenCodes(m_dm.conSys);
    const QList<QAction*> items = commandItems();
    const QList<QAction*> buttons = commandButtons();
    for (int code : hidden) {
        for (const QList<QAction*>* list : {&items, &buttons}) {
            for (QAction* a : *list) {
                if (TagOf(a) == code) {
                    a->setVisible(false);
                    break;
                }
            }
        }
    }
    for (QMenu* m : {m1, m2, m3, m4, m5, m6, m7, m8})
        TidyMenu(m);
}

bool TfrmMain::MayRun(int code)
{
    return Guard::Value(this, false, [&] {
        if (Permissions::MayRun(m_dm.conSys, m_dm.session.OperatorName, code))
            return true;
        Messages::Refuse(this, Permissions::NoRightText());
        return false;
    });
}

// ---- opening patterns ---------------------------------------------------------------

QMdiSubWindow* TfrmMain::findChildWindow(const QString& name) const
{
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
    sub->setAttribute(Qt::WA_DeleteOnClose);
    Guard::Run(this, [&] { m_dm.Log(window->windowTitle()); });
    if (showMode == 1)
        sub->show();
    else
        sub->showMaximized();
    MDIClient->setActiveSubWindow(sub);
    return sub;
}

QWidget* TfrmMain::ShowMdiChild(const QString& formClass, int showMode)
{
    if (QMdiSubWindow* sub = findChildWindow(formClass)) {
        if (showMode == 1)
            sub->showNormal();
        else
            sub->showMaximized();
        MDIClient->setActiveSubWindow(sub);
        return sub->widget();
    }
    LedgerWindows::MdiFactory f = LedgerWindows::mdiFactory(formClass);
    if (!f)
        return nullptr;
    QWidget* w = Guard::Value<QWidget*>(this, nullptr, [&] { return f(m_dm, nullptr); });
    if (w)
        AddMdiChild(w, showMode);
    return w;
}

QWidget* TfrmMain::OpenPlaceholder(const QString& key, const QString& command)
{
    if (QMdiSubWindow* sub = findChildWindow(key)) {
        MDIClient->setActiveSubWindow(sub);
        return sub->widget();
    }
    auto* a = findChild<QAction*>(command);
    auto* w = new TfrmPlaceholder(a ? a->text() : command, key);
    AddMdiChild(w, 1);
    return w;
}

void TfrmMain::OpenModal(const QString& command, const QString& formClass, int mode)
{
    LedgerWindows::ModalFactory f = LedgerWindows::modalFactory(formClass);
    if (!f) {
        OpenPlaceholder(command, command);
        return;
    }
    Guard::Run(this, [&] {
        std::unique_ptr<QDialog> dlg(f(m_dm, mode, this));
        if (dlg)
            dlg->exec();
    });
}

void TfrmMain::OpenMdi(const QString& command, const QString& formClass, int showMode)
{
    if (!LedgerWindows::mdiFactory(formClass)) {
        OpenPlaceholder(formClass, command);
        return;
    }
    ShowMdiChild(formClass, showMode);
}

void TfrmMain::OpenWithSelection(const QString& command, const QString& dialogClass)
{
    LedgerWindows::SelectionFactory makeDialog = LedgerWindows::selectionFactory(dialogClass);
    LedgerWindows::ResultFactory makeResult = LedgerWindows::resultFactory(command);
    if (!makeDialog || !makeResult) {
        OpenPlaceholder(command, command);
        return;
    }
    Guard::Run(this, [&] {
        QPointer<QDialog>& kept = m_selection[dialogClass.toLower()];
        if (!kept) {
            kept = makeDialog(m_dm, this);
            if (!kept)
                return;
        }
        if (LedgerWindows::BeforeSelection before = LedgerWindows::beforeSelection(command))
            before(*kept);
        if (kept->exec() != QDialog::Accepted)
            return;
        if (QWidget* w = makeResult(m_dm, *kept, nullptr))
            AddMdiChild(w, 1);
    });
}

QDialog* TfrmMain::SelectionDialog(const QString& dialogClass) const
{
    return m_selection.value(dialogClass.toLower());
}

void TfrmMain::DropSelectionDialogs()
{
    for (const QPointer<QDialog>& d : std::as_const(m_selection))
        delete d.data();
    m_selection.clear();
}

bool TfrmMain::CloseAllChildren()
{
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
    if (now == m_activeChild)
        return;
    if (m_activeChild) {
        if (m_activeChild->hasToolBar())
            m_activeChild->toolBar()->hide();
        m_activeChild->FormDeactivate();
    }
    m_activeChild = now;
    if (now) {
        if (now->hasToolBar()) {
            QToolBar* tb = now->toolBar();
            if (tb->parentWidget() != this)
                addToolBar(Qt::TopToolBarArea, tb);
            tb->show();
        }
        now->FormActivate();
    }
}

void TfrmMain::fillWindowList()
{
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
        QAction* a = m8->addAction(QStringLiteral("%1 %2").arg(n++).arg(sub->windowTitle()));
        a->setCheckable(true);
        a->setChecked(sub == MDIClient->activeSubWindow());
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
    if (!Guard::Run(this, [&] { r = m_loginRunner(m_dm, this); }))
        return;
    if (!r)
        return;
    const bool otherSet = r->session.AccountSetCode != m_dm.session.AccountSetCode;
    const bool otherOperator = r->session.OperatorNo != m_dm.session.OperatorNo;
    // Open windows hold the old set's data and were opened under the old
    // operator's rights. When one will not close, nothing changes.
    if ((otherSet || otherOperator) && !CloseAllChildren())
        return;
    if (otherSet)
        DropSelectionDialogs();
    m_dm.AdoptLogin(std::move(*r));
    FormCreate();
}

void TfrmMain::btnCloseClick() { close(); }

void TfrmMain::closeEvent(QCloseEvent* e)
{
    if (!Messages::Ask(this, QStringLiteral("确认要退出吗？"))) {
        e->ignore();
        return;
    }
    if (!CloseAllChildren()) {
        e->ignore();
        return;
    }
    Guard::Run(this, [&] { m_dm.Log(QStringLiteral("退出财务系统")); });
    e->accept();
}

// ---- commands -----------------------------------------------------------------------

void TfrmMain::mnuPzNewClick()
{
    if (MayRun(1001))
        OpenModal(QStringLiteral("mnuPzNew"), QStringLiteral("TfrmPz"), 0);
}
void TfrmMain::mnuPzCheckClick()
{
    if (MayRun(1003))
        OpenWithSelection(QStringLiteral("mnuPzCheck"), QStringLiteral("TfrmPzQuerySel"));
}
void TfrmMain::mnuPzRegClick()
{
    if (MayRun(1005))
        OpenModal(QStringLiteral("mnuPzReg"), QStringLiteral("TfrmPzReg"), 1);
}
void TfrmMain::mnuPzQueryClick()
{
    if (MayRun(1007))
        OpenWithSelection(QStringLiteral("mnuPzQuery"), QStringLiteral("TfrmPzQuerySel"));
}
void TfrmMain::mnuPjtypeClick()
{
    if (MayRun(1009))
        OpenWithSelection(QStringLiteral("mnuPjtype"), QStringLiteral("TfrmPzSumSel"));
}
void TfrmMain::mnuBookTotalClick()
{
    if (MayRun(1301))
        OpenWithSelection(QStringLiteral("mnuBookTotal"), QStringLiteral("TfrmBookSel"));
}
void TfrmMain::mnuBookDetailClick()
{
    if (MayRun(1303))
        OpenWithSelection(QStringLiteral("mnuBookDetail"), QStringLiteral("TfrmBookSel"));
}
void TfrmMain::N3Click()
{
    if (MayRun(1305))
        OpenWithSelection(QStringLiteral("N3"), QStringLiteral("TfrmZlRepSel"));
}
void TfrmMain::mnuHsDetailClick()
{
    if (MayRun(1501))
        OpenWithSelection(QStringLiteral("mnuHsDetail"), QStringLiteral("TfrmHsDetailSel"));
}
void TfrmMain::mnuXsDjClick()
{
    if (MayRun(1503))
        OpenWithSelection(QStringLiteral("mnuXsDj"), QStringLiteral("TfrmHsTotalSel"));
}
void TfrmMain::N44Click()
{
    if (MayRun(1505))
        OpenWithSelection(QStringLiteral("N44"), QStringLiteral("TfrmKmyeRepSel"));
}
void TfrmMain::N32Click()
{
    if (MayRun(1507))
        OpenModal(QStringLiteral("N32"), QStringLiteral("TfrmMyRep"), 0);
}
void TfrmMain::mnuSfcDayRepClick()
{
    if (MayRun(1703))
        OpenModal(QStringLiteral("mnuSfcDayRep"), QStringLiteral("TfrmZzAuto"), 0);
}
void TfrmMain::N38Click()
{
    if (MayRun(1705))
        OpenModal(QStringLiteral("N38"), QStringLiteral("TfrmEndAcc"), 1);
}
void TfrmMain::N51Click()
{
    if (MayRun(1709))
        OpenModal(QStringLiteral("N51"), QStringLiteral("TfrmPzReg"), 2);
}
void TfrmMain::N27Click()
{
    if (MayRun(1707))
        OpenModal(QStringLiteral("N27"), QStringLiteral("TfrmEndAcc"), 2);
}
void TfrmMain::mnuKmzdClick()
{
    if (MayRun(2301))
        OpenModal(QStringLiteral("mnuKmzd"), QStringLiteral("TfrmKmzd"), 0);
}
void TfrmMain::mnuKcCbAdjustClick()
{
    if (MayRun(2303))
        OpenMdi(QStringLiteral("mnuKcCbAdjust"), QStringLiteral("TfrmHsxm"), 2);
}
void TfrmMain::N29Click()
{
    if (MayRun(2305))
        OpenMdi(QStringLiteral("N29"), QStringLiteral("TfrmJsType"), 1);
}
void TfrmMain::N4Click()
{
    if (MayRun(2307))
        OpenMdi(QStringLiteral("N4"), QStringLiteral("TfrmBbType"), 2);
}
void TfrmMain::N7Click()
{
    if (MayRun(2308))
        OpenMdi(QStringLiteral("N7"), QStringLiteral("TfrmBrief"), 1);
}
void TfrmMain::N33Click()
{
    if (MayRun(2309))
        OpenMdi(QStringLiteral("N33"), QStringLiteral("TfrmKmye"), 2);
}
