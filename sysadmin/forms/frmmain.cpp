#include "sysadmin/forms/frmmain.h"

#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/about.h"
#include "common/errors.h"
#include "common/widgets/commandtable.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "sysadmin/accountsets.h"
#include "sysadmin/dmmain.h"
#include "sysadmin/forms/frmbackup.h"
#include "sysadmin/forms/frminit.h"
#include "sysadmin/forms/frmjz.h"
#include "sysadmin/forms/frmmdy.h"
#include "sysadmin/forms/frmnew.h"
#include "sysadmin/forms/frmoperator.h"
#include "common/widgets/frmoperatorpwd.h"
#include "sysadmin/forms/frmlog.h"
#include "sysadmin/operators.h"
#include "sysadmin/forms/frmoperatorrole.h"
#include "sysadmin/forms/frmrestore.h"
#include "sysadmin/logview.h"
#include "sysadmin/permissions.h"

namespace {

const char* const PermissionProperty = "PermissionCode";

const QList<Commands::Menu>& AdminMenus()
{
    static const QList<Commands::Menu> menus = {
        {"N1", "【帐 套(&Z)】"}, {"P1", "【操作员(&P)】"}, {"W1", "【维 护(&W)】"}};
    return menus;
}

// Every command is the window's own: a handler given through SetCommandHandler.
const Commands::Table& AdminCommands()
{
    using Commands::Opens;
    static const Commands::Table table = {
        {"N1", "N2", "新建(&N)", PermissionCode::NewAccountSet, Opens::Own},
        {"N1", "N11", "修改(&M)", PermissionCode::ModifyAccountSet, Opens::Own},
        {"N1", "N3", "删除(&D)", PermissionCode::DeleteAccountSet, Opens::Own},
        {"N1", "N12"},
        {"N1", "N4", "备份(&B)", PermissionCode::Backup, Opens::Own},
        {"N1", "N5", "恢复(&R)", PermissionCode::Restore, Opens::Own},
        {"P1", "N6", "操作员管理(&S)", PermissionCode::Operators, Opens::Own},
        {"P1", "N7", "权限设置(&R)", PermissionCode::OperatorRights, Opens::Own},
        // Every operator keeps his own password, whatever his rights.
        {"P1", "N8", "修改密码(&M)", 0, Opens::Own},
        {"W1", "N9", "帐套初始化(&C)", PermissionCode::InitialiseAccountSet, Opens::Own},
        {"W1", "J1", "结转下年(&J)", PermissionCode::CarryForward, Opens::Own},
        {"W1", "L1", "日志查询(&L)", 0, Opens::Own},
        {"W1", "N10"},
        {"W1", "C1", "退出管理(&E)", 0, Opens::Own},
    };
    return table;
}

} // namespace

TfrmMain::TfrmMain(TdmSys& dm, QWidget* parent) : QMainWindow(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("TfrmMain"));
    setWindowTitle(QStringLiteral("系统管理 ") + ProgramVersion());
    resize(860, 560);

    // ---- menus ----
    const Commands::Built built = Commands::Build(this, menuBar(), AdminMenus(), AdminCommands(), nullptr, PermissionProperty,
                                                  [this](const Commands::Command& c) { runCommand(c.name); });
    QAction** members[] = {&N2, &N11, &N3, &N12, &N4, &N5, &N6, &N7, &N8, &N9, &J1, &L1, &N10, &C1};
    Q_ASSERT(built.items.size() == int(std::size(members)));
    for (int i = 0; i < built.items.size(); ++i)
        *members[i] = built.items[i];

    SetCommandHandler(N2, [this] { N2Click(); });
    SetCommandHandler(N11, [this] { N11Click(); });
    SetCommandHandler(N3, [this] { N3Click(); });
    SetCommandHandler(C1, [this] { C1Click(); });
    SetCommandHandler(N6, [this] { ShowDialog<TfrmOperator>(PermissionCode::Operators); });
    SetCommandHandler(N7, [this] { ShowDialog<TfrmOperatorRole>(PermissionCode::OperatorRights); });
    SetCommandHandler(N8, [this] { N8Click(); });
    SetCommandHandler(L1, [this] { L1Click(); });
    SetCommandHandler(N4, [this] { ShowDialog<TfrmBackup>(PermissionCode::Backup); });
    SetCommandHandler(N5, [this] { N5Click(); });
    SetCommandHandler(N9, [this] { N9Click(); });
    SetCommandHandler(J1, [this] { J1Click(); });

    // ---- pages ----
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    setCentralWidget(PageControl1);

    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    ListView1 = new QTreeWidget(TabSheet1);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setHeaderLabels({QStringLiteral("操作时间"), QStringLiteral("操作员"), QStringLiteral("帐套"),
                                QStringLiteral("会计期"), QStringLiteral("操作内容")});
    const int logWidths[] = {150, 110, 110, 110, 300};
    for (int c = 0; c < 5; ++c)
        ListView1->setColumnWidth(c, logWidths[c]);
    ListView1->setStyleSheet(QStringLiteral("QTreeView::item { border-right: 1px solid #d8d8d8; border-bottom: 1px solid #d8d8d8; }"));
    auto* l1 = new QVBoxLayout(TabSheet1);
    l1->setContentsMargins(2, 2, 2, 2);
    l1->addWidget(ListView1);
    PageControl1->addTab(TabSheet1, QStringLiteral("系统信息"));

    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    ADOQuery1 = new QStandardItemModel(0, 5, this);
    ADOQuery1->setObjectName(QStringLiteral("ADOQuery1"));
    ADOQuery1->setHorizontalHeaderLabels({QStringLiteral("帐套编号"), QStringLiteral("帐套名称"), QStringLiteral("帐套年份"),
                                          QStringLiteral("会计主管"), QStringLiteral("启用日期")});
    DBGridEh1 = new QTableView(TabSheet2);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setModel(ADOQuery1);
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridEh1->verticalHeader()->setDefaultSectionSize(24);
    DBGridEh1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    const int listWidths[] = {80, 165, 100, 100, 100};
    for (int c = 0; c < 5; ++c)
        DBGridEh1->setColumnWidth(c, listWidths[c]);
    auto* l2 = new QVBoxLayout(TabSheet2);
    l2->setContentsMargins(2, 2, 2, 2);
    l2->addWidget(DBGridEh1);
    PageControl1->addTab(TabSheet2, QStringLiteral("帐套列表"));

    // ---- status bar ----
    for (int i = 0; i < 2; ++i) {
        StatusPanel[i] = new QLabel(this);
        StatusPanel[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        StatusPanel[i]->setFixedWidth(200);
        statusBar()->addWidget(StatusPanel[i]);
    }
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, Guard::Slot(this, &TfrmMain::Timer1Timer));

    FormCreate();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::runCommand(const QString& name)
{
    if (auto h = m_handlers.value(findChild<QAction*>(name)))
        Guard::Run(this, h);
}

void TfrmMain::SetCommandHandler(QAction* command, std::function<void()> handler)
{
    m_handlers.insert(command, std::move(handler));
}

void TfrmMain::FormCreate()
{
    StatusPanel[0]->setText(QStringLiteral("操作员：") + m_dm.Session.OperatorName);
    StatusPanel[1]->setText(QStringLiteral("登陆日期：")
                            + QDate::fromString(m_dm.Session.LoginDate, Qt::ISODate).toString(QStringLiteral("yyyy-MM-dd")));
    ReloadAccountSets();
    PageControl1->setCurrentWidget(TabSheet1);
    ApplyRights();
    ResetLogView();
    Timer1Timer();
    Timer1->start();
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}

bool TfrmMain::allowed(int permissionCode)
{
    if (permissionCode == 0)
        return true;
    try {
        const QString refusal = SysAdmin::RightRefusal(m_dm.conSys, m_dm.Session.OperatorName, permissionCode);
        if (refusal.isEmpty())
            return true;
        SysAdmin::LogRefusal(m_dm.conSys, m_dm.Session.OperatorName, QStringLiteral("sysadmin"), refusal);
        Messages::Refuse(this, refusal);
    } catch (const VelmarError& e) {
        Messages::Error(this, e.message());
    }
    return false;
}

void TfrmMain::ApplyRights()
{
    QSet<int> granted;
    const bool admin = SysAdmin::IsAdministrator(m_dm.Session.OperatorName);
    if (!admin) {
        try {
            granted = SysAdmin::GrantedCommands(m_dm.conSys, m_dm.Session.OperatorName);
        } catch (const VelmarError& e) {
            Messages::Error(this, e.message());
        }
    }
    const QList<QAction*> commands = {N2, N11, N3, N4, N5, N6, N7, N8, N9, J1, L1, C1};
    Commands::ApplyGrants(commands, PermissionProperty, admin, granted);
    // The commands of dialogs not yet offered stay disabled.
    for (QAction* a : commands)
        if (!m_handlers.contains(a))
            a->setEnabled(false);
}

// ---- account-set list ----

QString TfrmMain::SelectedCode() const
{
    const QModelIndex cur = DBGridEh1->currentIndex();
    if (ADOQuery1->rowCount() == 0)
        return {};
    const int row = cur.isValid() ? cur.row() : 0;
    return ADOQuery1->item(row, 0)->text();
}

void TfrmMain::ReloadAccountSets(const QString& code)
{
    QList<SysAdmin::AccountSetRecord> rows;
    try {
        rows = SysAdmin::AccountSets(m_dm.conSys);
    } catch (const VelmarError& e) {
        Messages::Error(this, e.message());
    }
    ADOQuery1->setRowCount(0);
    int current = 0;
    for (const SysAdmin::AccountSetRecord& r : rows) {
        QList<QStandardItem*> items;
        for (const QString& t : {r.code, r.name, r.xyear, r.master, r.sdate})
            items << new QStandardItem(t);
        if (r.code == code)
            current = ADOQuery1->rowCount();
        ADOQuery1->appendRow(items);
    }
    if (ADOQuery1->rowCount() > 0)
        DBGridEh1->setCurrentIndex(ADOQuery1->index(current, 0));
}

// ---- activity log ----

void TfrmMain::ResetLogView()
{
    ListView1->clear();
    try {
        lastLogNo = SysAdmin::LogResetNumber(m_dm.conSys);
    } catch (const VelmarError& e) {
        lastLogNo = 0;
        Messages::Error(this, e.message());
    }
}

void TfrmMain::Timer1Timer()
{
    // An error box shown from here must not be stacked by the next ticks.
    if (m_polling)
        return;
    m_polling = true;
    try {
        const QList<SysAdmin::LogEntry> rows = SysAdmin::LogEntriesAfter(m_dm.conSys, lastLogNo);
        QTreeWidgetItem* last = nullptr;
        for (const SysAdmin::LogEntry& e : rows) {
            last = new QTreeWidgetItem(ListView1, {e.dt, e.opername, e.ztname, e.kjq, e.mm});
            lastLogNo = e.xh;
        }
        while (ListView1->topLevelItemCount() > SysAdmin::LogViewSize)
            delete ListView1->takeTopLevelItem(0);
        if (last)
            ListView1->scrollToItem(last);
    } catch (const VelmarError& e) {
        Messages::Error(this, e.message());
    }
    m_polling = false;
}

// ---- commands ----

void TfrmMain::N2Click()
{
    if (!allowed(PermissionCode::NewAccountSet))
        return;
    PageControl1->setCurrentWidget(TabSheet2);
    TfrmNew dlg(m_dm, this);
    if (dlg.exec() == QDialog::Accepted)
        ReloadAccountSets(dlg.CreatedCode());
}

void TfrmMain::N11Click()
{
    if (!allowed(PermissionCode::ModifyAccountSet))
        return;
    PageControl1->setCurrentWidget(TabSheet2);
    const QString code = SelectedCode();
    if (code.isEmpty())
        return;
    TfrmMdy dlg(m_dm, this);
    try {
        dlg.FormShow(code);
    } catch (const VelmarError& e) {
        Messages::Error(this, e.message());
        return;
    }
    // The list shows the changed name and layout at once, on the same row.
    if (dlg.exec() == QDialog::Accepted)
        ReloadAccountSets(code);
}

void TfrmMain::N3Click()
{
    if (!allowed(PermissionCode::DeleteAccountSet))
        return;
    PageControl1->setCurrentWidget(TabSheet2);
    if (ADOQuery1->rowCount() < 2) {
        Messages::Refuse(this, QStringLiteral("至少要保留一个帐套"));
        return;
    }
    const QString code = SelectedCode();
    if (!Messages::AskBeforeLoss(this, QStringLiteral("删除帐套[") + code + QStringLiteral("]将同时删除其全部数据，确认吗？")))
        return;
    try {
        SysAdmin::DeleteAccountSet(m_dm, code);
        Messages::Info(this, QStringLiteral("帐套删除成功"));
    } catch (const VelmarError& e) {
        Messages::Error(this, QStringLiteral("帐套删除失败(") + e.message() + ')');
    }
    ReloadAccountSets();
}

void TfrmMain::N5Click()
{
    if (!allowed(PermissionCode::Restore))
        return;
    TfrmRestore dlg(m_dm, this);
    dlg.exec();
    // The system database and this program's connections may have changed under it.
    if (dlg.Restored())
        close();
}

void TfrmMain::N9Click()
{
    if (!allowed(PermissionCode::InitialiseAccountSet))
        return;
    TfrmInit dlg(m_dm, this);
    dlg.exec();
    // The log may have been emptied.
    ResetLogView();
    Timer1Timer();
}

void TfrmMain::J1Click()
{
    if (!allowed(PermissionCode::CarryForward))
        return;
    PageControl1->setCurrentWidget(TabSheet2);
    TfrmJz dlg(m_dm, SelectedCode(), this);
    if (dlg.exec() == QDialog::Accepted)
        ReloadAccountSets(dlg.CreatedCode());
}

void TfrmMain::N8Click()
{
    TfrmOperatorPwd dlg(m_dm.Session.OperatorName,
                        [this](const QString& oldPwd, const QString& newPwd, const QString& confirmation) {
                            SysAdmin::ChangeOwnPassword(m_dm, oldPwd, newPwd, confirmation);
                        },
                        this);
    dlg.exec();
}

void TfrmMain::L1Click()
{
    TfrmLog dlg(m_dm, this);
    dlg.exec();
}

void TfrmMain::C1Click()
{
    if (Messages::Ask(this, QStringLiteral("确认要退出吗？")))
        close();
}

void TfrmMain::closeEvent(QCloseEvent* e)
{
    FormClose();
    QMainWindow::closeEvent(e);
}

void TfrmMain::FormClose()
{
    if (m_closed)
        return;
    m_closed = true;
    Timer1->stop();
    try {
        m_dm.Log(QStringLiteral("退出系统管理"));
    } catch (const VelmarError& e) {
        Messages::Error(this, e.message());
    }
}
