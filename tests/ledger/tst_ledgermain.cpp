/*
 * Exercises the ledger's main window, TfrmMain, on every database engine that
 * TestEnv::addEngineRows supplies. Logged builds a system database with two account sets and logs
 * an operator in through TdmMain, so most tests start from a real session. withStandIns then
 * replaces chosen rows of the program's command table with FakeWindow or FakeDialog openers, so
 * tests can count creations, show modes and dialog runs without the real forms. Messages::Recorder
 * records the messages the window raises and answers its questions, and ModalDriver handles real
 * modal widgets. The remaining tests check helpers: menu tidying, the help guide against the
 * menus, Chinese standard buttons and column widths.
 */
#include <QtTest>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QToolBar>

#include "common/about.h"
#include "common/columnwidths.h"
#include "common/config.h"
#include "common/translations.h"
#include "common/widgets/messages.h"
#include "ledger/shell/dmmain.h"
#include "ledger/basicdata/forms/frmkmye.h"
#include "ledger/shell/forms/frmhelp.h"
#include "ledger/shell/forms/frmlogin.h"
#include "ledger/shell/forms/frmmain.h"
#include "ledger/shell/forms/ledgercommands.h"
#include "ledger/shell/forms/mdichildform.h"
#include "ledger/shell/login.h"
#include "ledger/shell/permissions.h"
#include "tests/support/ledgerfixture.h"
#include "tests/support/modaldriver.h"
#include "tests/support/testsupport.h"

// Stands in for a window of a later subsystem.
class FakeWindow : public MdiChildForm {
    Q_OBJECT
public:
    // The form class becomes the object name, and the single tool bar action gives childToolBars a
    // tool bar that has content when it checks visibility.
    FakeWindow(const QString& formClass, const QString& caption, bool maximise = true)
    {
        setObjectName(formClass);
        setWindowTitle(caption);
        // With the default true, childToolBars expects the sub-window to be maximised as soon as
        // it is added; openingPatterns passes false for its basic-data window.
        MaximiseWhenActive = maximise;
        toolBar()->addAction(QStringLiteral("打印"));
        resize(300, 200);
    }
    // Set by relogin so the window vetoes its own close, which must make a change of operator fail
    // and keep the old login.
    bool refuseClose = false;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        // Ignoring the event keeps the sub-window open; otherwise MdiChildForm's own close
        // handling runs unchanged.
        if (refuseClose)
            e->ignore();
        else
            MdiChildForm::closeEvent(e);
    }
};

// A dialog that answers at once instead of waiting for the user.
class FakeDialog : public QDialog {
    Q_OBJECT
public:
    explicit FakeDialog(QWidget* parent) : QDialog(parent) {}
    // Returns at once without an event loop, so the selection and modal openers run synchronously
    // inside RunCommand; shown counts the runs and answer chooses Accepted or Rejected.
    int exec() override
    {
        ++shown;
        return answer ? Accepted : Rejected;
    }
    // Filled by the posting opener in openingPatterns with the mode its command row was given.
    int mode = 0;
    int shown = 0;
    bool answer = true;
};

// Qt Test runs each private slot as a test, once per row of its _data slot; rows from
// TestEnv::addEngineRows carry the engine column that most tests fetch and hand to Logged.
class TstLedgerMain : public QObject {
    Q_OBJECT
private slots:
    void tidyMenu_data();
    void tidyMenu();
    void tidyLeavesReservedMenus();
    void commandsAsDesigned_data() { TestEnv::addEngineRows(); }
    void commandsAsDesigned();
    void permissions_data();
    void permissions();
    void hiddenCommandsTidyTheMenus_data() { TestEnv::addEngineRows(); }
    void hiddenCommandsTidyTheMenus();
    void rightsCheckedWhenRun_data() { TestEnv::addEngineRows(); }
    void rightsCheckedWhenRun();
    void openingPatterns_data() { TestEnv::addEngineRows(); }
    void openingPatterns();
    void everyCommandOpensItsWindow_data();
    void everyCommandOpensItsWindow();
    void childToolBars_data() { TestEnv::addEngineRows(); }
    void childToolBars();
    void relogin_data() { TestEnv::addEngineRows(); }
    void relogin();
    void exitAsks_data() { TestEnv::addEngineRows(); }
    void exitAsks();
    void backgroundPicture_data() { TestEnv::addEngineRows(); }
    void backgroundPicture();
    void setAboutAndHelp_data() { TestEnv::addEngineRows(); }
    void setAboutAndHelp();
    void guideNamesTheMenus();
    void closeButtonClosesMdiWindow_data() { TestEnv::addEngineRows(); }
    void closeButtonClosesMdiWindow();
    void chineseStandardButtons();
    void columnWidths_data();
    void columnWidths();
};

namespace {

// The business year of both account sets; the default login date, the status bar texts and the
// relogin dates are all built from it.
const int Year = 2026;

// A logged-in data module on kvtsys (seeded operators, password "") and the
// account sets "000" and "001".
struct Logged : LedgerFixture {
    // Starts from an empty fixture, rewrites the ztparam rows for sets "000" and "001", creates
    // kvtdemo and kvt001 for the year, connects the data module to the system database and logs
    // operNo into "000".
    explicit Logged(const QString& engine, const QString& operNo = QStringLiteral("001"))
        : LedgerFixture(engine, LedgerFixture::Nothing)
    {
        Database sys = f.createSystem();
        // Clears ztparam first so the system database lists exactly the two sets inserted below,
        // whatever the fixture seeded.
        sys.exec("delete from ztparam");
        for (const QString& code : {QStringLiteral("000"), QStringLiteral("001")})
            sys.exec("insert into ztparam(ztcode, ztname, xyear, master, sdate, kmjs, kmc0, kmc1, kmc2, kmc3) "
                     "values(?, ?, ?, '李主管', ?, 3, 8, 4, 2, 2)",
                     {code, code == "000" ? QStringLiteral("演示帐套") : QStringLiteral("第二帐套"), QString::number(Year),
                      QStringLiteral("%1-01-01").arg(Year)});
        Database demo = f.createAccountSet("kvtdemo", Year);
        // Only kvtdemo gets this value; commandsAsDesigned reads it back in the third status
        // panel, and relogin sees that panel empty after switching to kvt001.
        demo.exec("update params set pvalue=? where pid=18", {QStringLiteral("杭州明远商贸有限公司")});
        f.createAccountSet("kvt001", Year);
        // Written before ConnectSystemDatabase so the data module finds the fixture's database; a
        // failed connection is fatal, because no test here can run without it, and notices go to
        // the test log.
        WriteIniString("System", "ConnStr", f.connectionString());
        ShellUi ui;
        ui.askConnectionString = [] { return QString(); };
        ui.report = [](const Notice& n) { qWarning() << n.text; };
        if (!dm.ConnectSystemDatabase(ui))
            qFatal("no system database");
        login(operNo, "000");
    }
    // Runs the login model without any dialog: opens the set, then Check fills r and returns an
    // error text; any non-empty text becomes nullopt. The default date, March 9 of Year, is the
    // business date commandsAsDesigned expects.
    std::optional<LoginResult> check(const QString& operNo, const QString& zt, const QDate& date = QDate(Year, 3, 9))
    {
        LoginModel m(*dm.engine, dm.conSys);
        m.OpenAccountSet(zt);
        LoginResult r;
        if (!m.Check(operNo, QString(), zt, date, r).isEmpty())
            return std::nullopt;
        return r;
    }
    // check must succeed here: operNo has to be a seeded operator whose empty password is accepted
    // for zt, or the optional is dereferenced empty.
    void login(const QString& operNo, const QString& zt) { dm.AdoptLogin(*check(operNo, zt)); }
    // Counts xlog rows whose mm equals text; tests use it to see that opening a window or exiting
    // wrote its entry exactly once.
    int logCount(const QString& text)
    {
        return dm.conSys.scalar("select count(*) from xlog where mm=?", {text}).toInt();
    }
};

// A menu from a shape: "A" a visible command, "a" a hidden one, "D" a
// disabled one, "-" a separator. Reads back the visible entries the same way.
QString shapeOf(QMenu& m)
{
    // Hidden actions are skipped, so the result lists visible entries only. Example: a tidied
    // "AB-cd" reads back "AB", since c, d and the trailing separator are hidden.
    QString s;
    for (QAction* a : m.actions()) {
        if (!a->isVisible())
            continue;
        s += a->isSeparator() ? QStringLiteral("-") : a->text();
    }
    return s;
}

// Codes of the commands on offer that are enabled (a hidden action never is).
QSet<int> enabledCodes(TfrmMain& w)
{
    // A tag above zero marks a command action; a menu entry and a tool button with the same code
    // collapse into one set entry.
    QSet<int> codes;
    for (QAction* a : w.findChildren<QAction*>())
        if (TagOf(a) > 0 && a->isVisible() && a->isEnabled())
            codes.insert(TagOf(a));
    return codes;
}

QList<QMdiSubWindow*> subWindows(TfrmMain& w) { return w.MDIClient->subWindowList(); }

// The program's own table, the named commands opening stand-ins instead.
LedgerMenuTable withStandIns(const QHash<QString, OpenWindow>& standIns)
{
    // Copies the program's table and replaces only the open function of rows whose name is a key;
    // unknown keys match nothing, and menus, captions, codes and buttons stay as declared, so
    // rights and layout still apply.
    LedgerMenuTable t = LedgerMenus();
    for (LedgerCommand& c : t.commands)
        if (standIns.contains(c.row.name))
            c.open = standIns.value(c.row.name);
    return t;
}

// Opens a new stand-in MDI window each time.
OpenWindow fakeWindow(const QString& formClass, const QString& caption)
{
    // Captures both strings by value because the callable outlives this call; each run adds a new
    // FakeWindow, so repeating a command stacks windows.
    return [formClass, caption](const LedgerContext&, CommandHost& host) {
        host.AddMdiChild(new FakeWindow(formClass, caption), 1);
    };
}

} // namespace

// Each row gives a shape as shapeOf describes it, the entries expected after TidyMenu and whether
// the menu itself stays visible. Example: "A-b-C" hides b, leaving two adjacent separators that
// collapse to one, so "A-C"; "D-D" shows disabled commands still count as content.
void TstLedgerMain::tidyMenu_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("menuVisible");
    QTest::newRow("nothing to tidy") << "AB-C" << "AB-C" << true;
    QTest::newRow("separator at the top") << "-AB" << "AB" << true;
    QTest::newRow("doubled separators") << "A--B" << "A-B" << true;
    QTest::newRow("closing separator") << "AB-" << "AB" << true;
    QTest::newRow("commands after a separator hidden") << "AB-cd" << "AB" << true;
    QTest::newRow("commands between separators hidden") << "A-b-C" << "A-C" << true;
    QTest::newRow("commands before a separator hidden") << "ab-C" << "C" << true;
    QTest::newRow("every command hidden") << "a-b" << "" << false;
    QTest::newRow("only separators") << "--" << "" << false;
    QTest::newRow("empty menu") << "" << "" << false;
    QTest::newRow("disabled commands count") << "D-D" << "D-D" << true;
}

void TstLedgerMain::tidyMenu()
{
    QFETCH(QString, shape);
    QFETCH(QString, shown);
    QFETCH(bool, menuVisible);
    QMenu m;
    // Lower case makes a hidden action and 'D' a disabled one; every action's text is the
    // upper-case letter, so hidden and visible entries read back alike.
    for (QChar c : shape) {
        if (c == '-') {
            m.addSeparator();
            continue;
        }
        QAction* a = m.addAction(QString(c.toUpper()));
        a->setVisible(c.isUpper());
        a->setEnabled(c != 'D');
    }
    // TidyMenu must hide leading, trailing and doubled separators, and hide the menu's own action
    // once no command in it is visible.
    TidyMenu(&m);
    QCOMPARE(shapeOf(m), shown);
    QCOMPARE(m.menuAction()->isVisible(), menuVisible);
}

// A menu carrying the Tag property is left as it stands: its leading separator is not hidden and
// its hidden menu action is not shown again.
void TstLedgerMain::tidyLeavesReservedMenus()
{
    QMenu m;
    m.setProperty("Tag", 1);
    m.addSeparator();
    m.addAction("A");
    m.menuAction()->setVisible(false);
    TidyMenu(&m);
    QVERIFY(!m.menuAction()->isVisible());
    QCOMPARE(shapeOf(m), QStringLiteral("-A"));
}

void TstLedgerMain::commandsAsDesigned()
{
    QFETCH(QString, engine);
    Logged l(engine);
    const LedgerMenuTable declared = LedgerMenus();
    TfrmMain w(l.dm, declared);
    // A fixed caption followed by a space and ProgramVersion().
    QCOMPARE(w.windowTitle(), QStringLiteral("Velmar财务管理系统 ") + ProgramVersion());
    // Lists every action of a menu, hidden ones included, as caption:tag or "-" for a separator,
    // the same format the table rows are turned into below.
    auto items = [](QMenu* m) {
        QStringList r;
        for (QAction* a : m->actions())
            r << (a->isSeparator() ? QStringLiteral("-") : a->text() + ':' + QString::number(TagOf(a)));
        return r;
    };
    // The subsystems' rows come together in the menus' order.
    const QStringList visible = {
        "【凭证管理】填制凭证,凭证审核,凭证过账,凭证查询,凭证汇总,现金流量项目分配",
        "【帐簿管理】总分类帐,明细帐,帐龄分析",
        "【出纳管理】现金日记账,银行日记账,-,银行对账,余额调节表",
        "【报表管理】核算项目明细表,核算项目汇总表,科目余额表,会计报表",
        "【期末处理】期末调汇,自动转帐,期末结帐,-,反过账处理,反结帐处理",
        "【固定资产】资产类别,使用部门,增减方式,使用状况,折旧方法,-,资产卡片录入,资产增加,资产减少,资产变动,计提折旧,-,"
        "折旧清单,固定资产明细帐,固定资产总帐,折旧费用分配表,-,固定资产月末结帐,固定资产反结帐",
        "【初始设置】会计科目,核算项目,结算方式,币别设置,摘要设置,现金流量项目,现金流量分配规则,-,期初余额",
        "【系统帮助】修改密码,帮助主题,关于...",
    };
    QStringList shown;
    // Only menus and entries that stay visible after rights and tidying are read, in menu bar
    // order, so a hidden menu such as m5 drops out of the list.
    for (QAction* menu : w.menuBar()->actions()) {
        if (!menu->isVisible())
            continue;
        QStringList entries;
        for (QAction* a : menu->menu()->actions())
            if (a->isVisible())
                entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
        shown << menu->text() + entries.join(',');
    }
    QCOMPARE(shown, visible);
    // The menus and the tool bar are what the command table declares.
    Commands::Table table;
    // Flattens the declared commands into one table so rows can be grouped by menu in declaration
    // order.
    for (const LedgerCommand& c : declared.commands)
        table << c.row;
    // Every declared menu gets a menu bar action, visible or not.
    QCOMPARE(w.menuBar()->actions().size(), declared.menus.size());
    QStringList bar, declaredBar;
    for (const Commands::Menu& menu : declared.menus) {
        QStringList rows;
        for (const Commands::Command& c : table)
            if (c.menu == menu.name)
                rows << (c.isSeparator() ? QStringLiteral("-") : c.caption + ':' + QString::number(c.code));
        QMenu* m = w.findChild<QMenu*>(menu.name);
        QVERIFY(m);
        QCOMPARE(m->title(), menu.caption);
        // Compares only the first rows.size() actions, so actions the window adds after the
        // declared rows are not checked here.
        QCOMPARE(items(m).mid(0, rows.size()), rows);
    }
    // Every command that acts opens something.
    for (const LedgerCommand& c : declared.commands)
        QVERIFY2(c.row.opens == Commands::Opens::Nothing || c.open, qPrintable(c.row.name));
    // A row with a button adds one tool action, preceded by a separator when buttonGroup is set;
    // the tool caption falls back to the menu caption when buttonCaption is empty.
    for (const Commands::Command& c : table) {
        if (c.button.isEmpty())
            continue;
        if (c.buttonGroup)
            declaredBar << QStringLiteral("-");
        declaredBar << c.button + ':' + (c.buttonCaption.isEmpty() ? c.caption : c.buttonCaption);
    }
    for (QAction* a : w.MainToolBar->actions())
        bar << (a->isSeparator() ? QStringLiteral("-") : a->objectName() + ':' + a->text());
    QCOMPARE(bar, declaredBar);
    // Dropping each ":caption" pins the exact button order. Example: "btnPzNew:填制凭证 -
    // btnBookTotal:总分类帐" becomes "btnPzNew - btnBookTotal".
    QCOMPARE(declaredBar.join(' ').remove(QRegularExpression(":[^ ]*")),
             QStringLiteral("btnPzNew btnPzCheck btnPzReg btnPzQuery - btnBookTotal btnBookDetail btnHsDetail - btnKmzd "
                            "btnLogin btnClose"));
    // "期末调汇" shows under 期末处理; 工资管理 never shows; 固定资产 shows
    // without the two entries that keep their reserved places.
    QVERIFY(w.Action("mnuFcAdjust")->isVisible());
    // m5 stays hidden even for admin, while m6 shows with one entry visible and its two reserved
    // entries hidden.
    QVERIFY(!w.m5->menuAction()->isVisible());
    QVERIFY(w.m6->menuAction()->isVisible());
    QVERIFY(w.Action("mnuGd2119")->isVisible());
    QVERIFY(!w.Action("mnuGd2129")->isVisible());
    QVERIFY(!w.Action("mnuGd2131")->isVisible());
    QVERIFY(w.m1->menuAction()->isVisible());
    // The status bar.
    QCOMPARE(w.StatusPanels[0]->text(), QStringLiteral("操作员：admin"));
    QCOMPARE(w.StatusPanels[1]->text(), QStringLiteral("业务日期：%1-03-09").arg(Year));
    QCOMPARE(w.StatusPanels[2]->text(), QStringLiteral("使用单位：杭州明远商贸有限公司"));
}

void TstLedgerMain::permissions_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<int>>("granted");
    QTest::addColumn<bool>("everything");
    for (const QString& e : TestEnv::engines()) {
        // newRow returns a stream by reference; returning its address lets each line below stream
        // its columns, and the bracketed engine keeps row names unique across engines.
        auto row = [&](const char* n) { return &QTest::newRow(qPrintable(QString("%1 [%2]").arg(n, e))); };
        *row("admin may do everything") << e << "admin" << QList<int>{} << true;
        *row("admin in any letter case") << e << "Admin" << QList<int>{} << true;
        *row("no rights") << e << "王五" << QList<int>{} << false;
        *row("two rights") << e << "王五" << QList<int>{1001, 2303} << false;
        *row("a right without a command") << e << "王五" << QList<int>{1305, 9999} << false;
    }
}

void TstLedgerMain::permissions()
{
    QFETCH(QString, engine);
    QFETCH(QString, name);
    QFETCH(QList<int>, granted);
    QFETCH(bool, everything);
    Logged l(engine);
    // The operator row gives the rolelist rows an owner; rights are keyed by operator name, not by
    // operno.
    l.dm.conSys.exec("insert into operator(operno, opername, pwd) values('009', '王五', '')");
    for (int code : granted)
        l.dm.conSys.exec("insert into rolelist(opername, roleid) values(?, ?)", {name, code});
    // Only the session's name changes, with no new login, so the rights TfrmMain applies on
    // construction are that name's.
    l.dm.session.OperatorName = name;
    TfrmMain w(l.dm, LedgerMenus());
    QSet<int> all;
    for (QAction* a : w.findChildren<QAction*>())
        if (TagOf(a) > 0 && a->isVisible())
            all.insert(TagOf(a));
    // Admin, in any letter case, gets every visible command; anyone else gets the granted codes
    // that have a visible command, so a code like 9999 drops out of the expectation.
    QSet<int> expected = everything ? all : QSet<int>(granted.begin(), granted.end()) & all;
    QCOMPARE(enabledCodes(w), expected);
    // A granted command is enabled in the menu and on the tool bar alike.
    if (granted.contains(1001))
        QVERIFY(w.Action("btnPzNew")->isEnabled() && w.Action("mnuPzNew")->isEnabled());
    // Help, re-login and exit are nobody's to withhold.
    for (QAction* a : {w.Action("btnLogin"), w.Action("btnClose"), w.Action("mnuHelp"), w.Action("mnuAbout")})
        QVERIFY(a->isEnabled());
    // Hidden commands stay hidden, for admin too; disabled ones stay in the menus.
    QVERIFY(!w.m5->menuAction()->isVisible());
    // mnuFcAdjust stays visible in every case but is enabled only for admin or with right 1701, so
    // a disabled entry keeps its place.
    QCOMPARE(w.Action("mnuFcAdjust")->isEnabled(), everything || granted.contains(1701));
    QVERIFY(w.m2->menuAction()->isVisible());
    QVERIFY(w.Action("mnuPzCheck")->isVisible());
}

void TstLedgerMain::hiddenCommandsTidyTheMenus()
{
    QFETCH(QString, engine);
    Logged l(engine);
    // flag=1 on these five roles hides their commands: m2 vanishes, as do both book buttons, and
    // m4 loses the separator N49 and the two entries after it, leaving three entries.
    l.dm.conSys.exec("update roles set flag=1 where roleid in (1301, 1303, 1305, 1707, 1709)");
    TfrmMain w(l.dm, LedgerMenus());
    QVERIFY(!w.m2->menuAction()->isVisible());
    QVERIFY(!w.Action("btnBookTotal")->isVisible());
    QVERIFY(!w.Action("btnBookDetail")->isVisible());
    QVERIFY(w.m4->menuAction()->isVisible());
    QVERIFY(!w.Action("N49")->isVisible());
    QCOMPARE(shapeOf(*w.m4), QStringLiteral("期末调汇自动转帐期末结帐"));
    // A re-login re-applies rights but shows nothing hidden again.
    w.FormCreate();
    QVERIFY(!w.m2->menuAction()->isVisible());
}

void TstLedgerMain::rightsCheckedWhenRun()
{
    QFETCH(QString, engine);
    Logged l(engine, "002"); // 张会计: no review
    Messages::Recorder rec;
    TfrmMain w(l.dm, withStandIns({{"mnuPzNew", fakeWindow("TfrmPz", "填制凭证")},
                                   {"mnuPzCheck", fakeWindow("TfrmPzQuery", "凭证审核")}}));
    // RunCommand bypasses the disabled menu entry, so the right must be checked again when the
    // command runs: a Refusal with NoRightText and no window.
    QVERIFY(!w.Action("mnuPzCheck")->isEnabled());
    w.RunCommand("mnuPzCheck");
    QCOMPARE(rec.last(), Permissions::NoRightText());
    QCOMPARE(rec.records.last().kind, Messages::Kind::Refusal);
    QVERIFY(subWindows(w).isEmpty());

    // A right withdrawn while the window is open is withdrawn at once.
    l.dm.conSys.exec("delete from rolelist where opername=? and roleid=1001", {QStringLiteral("张会计")});
    // The menu still shows the entry enabled because menus are not refreshed here; triggering it
    // must read the current rolelist and refuse.
    QVERIFY(w.Action("mnuPzNew")->isEnabled());
    rec.clear();
    w.Action("mnuPzNew")->trigger();
    QCOMPARE(rec.last(), Permissions::NoRightText());
    QVERIFY(subWindows(w).isEmpty());

    // And one granted meanwhile works before the menus catch up.
    l.dm.conSys.exec("insert into rolelist(opername, roleid) values(?, 1003)", {QStringLiteral("张会计")});
    rec.clear();
    w.RunCommand("mnuPzCheck");
    QVERIFY(rec.records.isEmpty());
    QCOMPARE(subWindows(w).size(), 1);
}

void TstLedgerMain::openingPatterns()
{
    QFETCH(QString, engine);
    Logged l(engine);
    Messages::Recorder rec;

    // A basic-data window: one instance, brought to the front, in the show mode asked for.
    int made = 0;
    QString madeFor;
    // The factory runs only when no such window is open; madeFor records the context's set
    // connection name and operator, proving the window was made for the current login.
    auto basicData = Open::MdiChild("TfrmHsxm", 2, [&](const LedgerContext& ctx) {
        ++made;
        madeFor = ctx.conZt.name() + ' ' + ctx.session.OperatorName;
        return new FakeWindow("TfrmHsxm", "核算项目", false);
    });

    // A selection dialog kept for the run, a new result window for each OK;
    // commands of the same dialog class share it.
    int dialogs = 0;
    QPointer<FakeDialog> kept;
    QString prepared;
    auto makeDialog = [&](const LedgerContext&, QWidget* p) {
        ++dialogs;
        kept = new FakeDialog(p);
        return kept.data();
    };
    auto book = [&](const QString& formClass, const QString& caption) {
        return Open::WithSelection<FakeDialog>(
            makeDialog, [formClass, caption](const LedgerContext&, FakeDialog&) { return new FakeWindow(formClass, caption); },
            [&prepared, caption](FakeDialog&) { prepared = caption; });
    };

    // A modal form: created with its mode, shown, freed.
    QList<int> modes;
    QList<QPointer<FakeDialog>> modals;
    auto posting = [&](int mode) {
        return Open::Modal<FakeDialog>([&, mode](const LedgerContext&, QWidget* p) {
            auto* d = new FakeDialog(p);
            d->mode = mode;
            modes << mode;
            modals << d;
            return d;
        });
    };

    TfrmMain w(l.dm, withStandIns({{"mnuHsxm", basicData},
                                   {"mnuBookDetail", book("TfrmBookDetail", "明细帐")},
                                   {"mnuBookTotal", book("TfrmBookTotal", "总分类帐")},
                                   {"mnuPzReg", posting(1)},
                                   {"mnuPzUnReg", posting(2)}}));
    w.show();

    w.RunCommand("mnuHsxm");
    // Showing the window normal first means the second run must bring back the existing window
    // maximised instead of creating another.
    subWindows(w)[0]->showNormal();
    w.RunCommand("mnuHsxm");
    QCOMPARE(made, 1);
    QCOMPARE(madeFor, QStringLiteral("kvtdemo admin"));
    QCOMPARE(subWindows(w).size(), 1);
    QVERIFY(subWindows(w)[0]->isMaximized());
    // One log entry for two runs: the entry follows the window actually created.
    QCOMPARE(l.logCount("核算项目"), 1);

    w.RunCommand("mnuBookDetail");
    w.RunCommand("mnuBookDetail");
    // Two accepted runs add two result windows to the basic-data window, making three; the dialog
    // is made once and kept.
    QCOMPARE(subWindows(w).size(), 3);
    QCOMPARE(prepared, QStringLiteral("明细帐"));
    w.RunCommand("mnuBookTotal");
    QCOMPARE(prepared, QStringLiteral("总分类帐"));
    QCOMPARE(subWindows(w).size(), 4);
    // mnuBookTotal shares the kept dialog because both rows use the FakeDialog class, so dialogs
    // stays 1 while shown reaches 3, and prepared holds the caption of the last command to prepare
    // it.
    QCOMPARE(dialogs, 1);
    QCOMPARE(kept->shown, 3);
    QCOMPARE(w.SelectionDialog("FakeDialog"), kept.data());
    // A rejected selection opens and logs nothing: the 明细帐 entries stay at the two accepted runs.
    kept->answer = false;
    w.RunCommand("mnuBookDetail");
    QCOMPARE(subWindows(w).size(), 4);
    QCOMPARE(l.logCount("明细帐"), 2);

    w.RunCommand("mnuPzReg");
    w.RunCommand("btnPzReg"); // the tool button runs the same row
    w.RunCommand("mnuPzUnReg");
    // Each run builds a new dialog with its row's mode; the tool button name runs the mnuPzReg
    // row, hence 1, 1, 2.
    QCOMPARE(modes, (QList<int>{1, 1, 2}));
    // Every modal dialog is deleted after it runs, so all three guarded pointers are null and no
    // sub-window was added.
    QVERIFY(modals[0].isNull() && modals[1].isNull() && modals[2].isNull());
    QCOMPARE(subWindows(w).size(), 4);
    QVERIFY(rec.records.isEmpty());
}

void TstLedgerMain::everyCommandOpensItsWindow_data()
{
    QTest::addColumn<QString>("command");
    // Several commands share one selection form, such as TfrmBookSel for both books, and
    // btnHsDetail shows a tool button name runs a command too.
    QTest::addColumn<QString>("window"); // the modal form or selection dialog shown, or the MDI window opened
    const char* const rows[][2] = {
        {"mnuPzNew", "TfrmPz"},          {"mnuPzCheck", "TfrmPzQuerySel"}, {"mnuPzReg", "TfrmPzReg"},
        {"mnuPzQuery", "TfrmPzQuerySel"}, {"mnuPzSum", "TfrmPzSumSel"},    {"mnuBookTotal", "TfrmBookSel"},
        {"mnuBookDetail", "TfrmBookSel"}, {"mnuZlRep", "TfrmZlRepSel"},    {"mnuHsDetail", "TfrmHsDetailSel"},
        {"mnuHsTotal", "TfrmHsTotalSel"}, {"mnuKmyeRep", "TfrmKmyeRepSel"}, {"mnuMyRep", "TfrmMyRep"},
        {"mnuZzAuto", "TfrmZzAuto"},      {"mnuEndAcc", "TfrmEndAcc"},      {"mnuPzUnReg", "TfrmPzReg"},
        {"mnuEndAccUndo", "TfrmEndAcc"},  {"mnuKmzd", "TfrmKmzd"},          {"mnuHsxm", "TfrmHsxm"},
        {"mnuJsType", "TfrmJsType"},      {"mnuBbType", "TfrmBbType"},      {"mnuBrief", "TfrmBrief"},
        {"mnuKmye", "TfrmKmye"},          {"btnHsDetail", "TfrmHsDetailSel"}, {"mnuXjfp", "TfrmXjfp"},
        {"mnuXjxm", "TfrmXjxm"},          {"mnuXjgz", "TfrmXjgz"},
    };
    for (const auto& r : rows)
        QTest::newRow(r[0]) << r[0] << r[1];
}

// The program's own table on the demonstration set: each command opens the
// window its menu item names.
void TstLedgerMain::everyCommandOpensItsWindow()
{
    QFETCH(QString, command);
    QFETCH(QString, window);
    // Uses the fixture directly instead of Logged and only sets the operator name to admin, so
    // every right is held without running a login.
    LedgerFixture l(QStringLiteral("sqlite"));
    l.dm.session.OperatorName = QStringLiteral("admin");
    Messages::Recorder rec;
    TfrmMain w(l.dm, LedgerMenus());
    w.show();
    QString modal;
    // Called for each modal widget shown: it climbs to the widget whose parent is the main window
    // to name the form, and rejects that form when the modal was a dialog stacked over it, so the
    // command can return.
    ModalDriver driver([&](QWidget* dlg) {
        // 会计报表 asks for its workbook at once, in a dialog over its own.
        QWidget* form = dlg;
        while (form->parentWidget() && form->parentWidget() != &w)
            form = form->parentWidget();
        modal = QString::fromLatin1(form->metaObject()->className());
        if (auto* d = qobject_cast<QDialog*>(form); d && form != dlg)
            d->reject();
    });
    w.RunCommand(command);
    // A command that leaves an MDI window is judged by that widget's class; otherwise by the last
    // modal seen, which stays empty if none appeared.
    const QString opened = subWindows(w).isEmpty()
                               ? modal
                               : QString::fromLatin1(subWindows(w)[0]->widget()->metaObject()->className());
    QCOMPARE(opened, window);
    QVERIFY2(rec.records.isEmpty(), qPrintable(rec.texts().join(" | ")));
}

void TstLedgerMain::childToolBars()
{
    QFETCH(QString, engine);
    Logged l(engine);
    TfrmMain w(l.dm, LedgerMenus());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* a = new FakeWindow("TfrmPzQuery", "凭证查询");
    auto* b = new FakeWindow("TfrmBookDetail", "明细帐");
    QPointer<QToolBar> barA = a->toolBar(), barB = b->toolBar();
    w.AddMdiChild(a);
    // AddMdiChild moves the child's tool bar into the main window, and only the active child's bar
    // is visible.
    QCOMPARE(barA->parentWidget(), &w);
    QVERIFY(barA->isVisible());
    QVERIFY(a->parentWidget()->isMaximized()); // list windows fill the area when active
    w.AddMdiChild(b);
    QVERIFY(barB->isVisible());
    QVERIFY(!barA->isVisible());
    w.MDIClient->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(a->parentWidget()));
    QVERIFY(barA->isVisible());
    QVERIFY(!barB->isVisible());
    // A closed window takes its tool bar with it.
    b->parentWidget()->close();
    // QTRY_VERIFY lets pending events run until the closed window's tool bar is gone.
    QTRY_VERIFY(barB.isNull());
    a->parentWidget()->close();
    QTRY_VERIFY(barA.isNull());
    // The one 凭证查询 window leaves exactly one log entry once it has been added and closed.
    QCOMPARE(l.logCount("凭证查询"), 1);
}

void TstLedgerMain::relogin()
{
    QFETCH(QString, engine);
    Logged l(engine);
    Messages::Recorder rec;
    // The result window keeps the context it was made with.
    std::optional<LedgerContext> windowContext;
    TfrmMain w(l.dm, withStandIns({{"mnuBookDetail", Open::WithSelection<FakeDialog>(
                                                         [](const LedgerContext&, QWidget* p) { return new FakeDialog(p); },
                                                         [&](const LedgerContext& ctx, FakeDialog&) {
                                                             // This copy still reports the new date after the
                                                             // later re-login, so the context must read the
                                                             // shared session rather than hold a date of its own.
                                                             windowContext.emplace(ctx);
                                                             return new FakeWindow("TfrmBookDetail", "明细帐");
                                                         })}}));
    w.show();
    w.RunCommand("mnuBookDetail");
    QCOMPARE(subWindows(w).size(), 1);
    // Recorded so the cancelled login can be shown to keep the same open connection, and so the
    // end can prove no re-login wrote to xlog.
    const QString connection = l.dm.conZt.handle().connectionName();
    const int logged = l.dm.conSys.scalar("select count(*) from xlog").toInt();

    // Cancelled: nothing changes, not even the account set's connection.
    bool asked = false;
    w.setLoginRunner([&](TdmMain& dm, QWidget*) -> std::optional<LoginResult> {
        asked = true;
        // The dialog switches its own connection as the user picks account sets.
        TfrmLogin dlg(dm);
        dlg.FormShow();
        dlg.cboZt->setCurrentIndex(dlg.cboZt->findData("001"));
        // Returning nullopt after the dialog moved to set "001" counts as cancel; the checks below
        // require the original connection, still open, and the old session.
        return std::nullopt;
    });
    w.Action("btnLogin")->trigger();
    QVERIFY(asked);
    QCOMPARE(l.dm.conZt.handle().connectionName(), connection);
    QVERIFY(l.dm.conZt.handle().isOpen());
    QCOMPARE(l.dm.session.AccountSetCode, QStringLiteral("000"));
    QCOMPARE(l.dm.session.OperatorName, QStringLiteral("admin"));
    QCOMPARE(subWindows(w).size(), 1);

    // Same operator and set on another date: the windows stay, the status bar follows.
    w.setLoginRunner([&](TdmMain&, QWidget*) { return l.check("001", "000", QDate(Year, 7, 1)); });
    w.btnLoginClick();
    QCOMPARE(subWindows(w).size(), 1);
    QCOMPARE(w.StatusPanels[1]->text(), QStringLiteral("业务日期：%1-07-01").arg(Year));
    // A window left open reads the new date, as the status bar does.
    QVERIFY(windowContext);
    QCOMPARE(windowContext->BusinessDate(), QDate(Year, 7, 1));

    // A window that will not close keeps the old login.
    qobject_cast<FakeWindow*>(subWindows(w)[0]->widget())->refuseClose = true;
    w.setLoginRunner([&](TdmMain&, QWidget*) { return l.check("002", "000"); });
    w.btnLoginClick();
    QCOMPARE(l.dm.session.OperatorName, QStringLiteral("admin"));
    qobject_cast<FakeWindow*>(subWindows(w)[0]->widget())->refuseClose = false;

    // Another operator: the windows opened under the old rights close first.
    w.btnLoginClick();
    QTRY_VERIFY(subWindows(w).isEmpty());
    QCOMPARE(l.dm.session.OperatorName, QStringLiteral("张会计"));
    QCOMPARE(w.StatusPanels[0]->text(), QStringLiteral("操作员：张会计"));
    QVERIFY(w.Action("mnuPzNew")->isEnabled());
    QVERIFY(!w.Action("mnuPzCheck")->isEnabled());
    QVERIFY(w.SelectionDialog("FakeDialog")); // same set: the choices are still good

    // Another account set: its selection dialogs are made anew.
    w.setLoginRunner([&](TdmMain&, QWidget*) { return l.check("002", "001"); });
    // A different set changes the connection and drops the kept selection dialogs; kvt001 has no
    // unit name set, so panel 2 shows an empty name.
    w.btnLoginClick();
    QCOMPARE(l.dm.conZt.name(), QStringLiteral("kvt001"));
    QCOMPARE(l.dm.session.AccountSetName, QStringLiteral("第二帐套"));
    QCOMPARE(w.StatusPanels[2]->text(), QStringLiteral("使用单位："));
    QVERIFY(!w.SelectionDialog("FakeDialog"));
    // The re-login itself writes no entry.
    QCOMPARE(l.dm.conSys.scalar("select count(*) from xlog").toInt(), logged);
    QVERIFY(rec.records.isEmpty());
}

void TstLedgerMain::exitAsks()
{
    QFETCH(QString, engine);
    Logged l(engine);
    Messages::Recorder rec;
    TfrmMain w(l.dm, LedgerMenus());
    w.show();
    // Answered No, close() returns false, the window stays shown and nothing is logged; the
    // recorded question has Yes as its default.
    rec.answer(false);
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    QCOMPARE(rec.records.size(), 1);
    QCOMPARE(rec.records[0].kind, Messages::Kind::Question);
    QCOMPARE(rec.records[0].caption, QStringLiteral("询问"));
    QCOMPARE(rec.records[0].text, QStringLiteral("确认要退出吗？"));
    QVERIFY(rec.records[0].defaultYes);
    QCOMPARE(l.logCount("退出财务系统"), 0);

    rec.answer(true);
    // Answered Yes, the btnClose action closes the window, the second question brings the records
    // to two, and exactly one exit entry is logged.
    w.Action("btnClose")->trigger();
    QVERIFY(!w.isVisible());
    QCOMPARE(rec.records.size(), 2);
    QCOMPARE(l.logCount("退出财务系统"), 1);
}

void TstLedgerMain::backgroundPicture()
{
    QFETCH(QString, engine);
    Logged l(engine);
    TfrmMain w(l.dm, LedgerMenus());
    w.resize(800, 600);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The built-in picture's colour at (10,10) is the reference for both fallback cases below; the
    // picture is scaled to the viewport size.
    const QColor builtIn = w.bkImage.toImage().pixelColor(10, 10);
    QCOMPARE(w.bkImage.size(), w.MDIClient->viewport()->size());

    const QString file = QDir(l.f.home()).filePath("bk.png");
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(file));
    // The ini path is read again on FormResize; the 40x30 red image is stretched to the viewport,
    // so pixel (10,10) turns red.
    WriteIniString("System", "Picture", file);
    w.FormResize();
    QCOMPARE(w.bkImage.toImage().pixelColor(10, 10), QColor(Qt::red));
    QCOMPARE(w.bkImage.size(), w.MDIClient->viewport()->size()); // stretched

    // A missing or unreadable file leaves the built-in picture.
    WriteIniString("System", "Picture", file + ".missing");
    w.FormResize();
    QCOMPARE(w.bkImage.toImage().pixelColor(10, 10), builtIn);
    // A file that exists but is not an image falls back to the built-in picture, as a missing one
    // does.
    QFile junk(file);
    QVERIFY(junk.open(QIODevice::WriteOnly | QIODevice::Truncate));
    junk.write("not a picture");
    junk.close();
    WriteIniString("System", "Picture", file);
    w.FormResize();
    QCOMPARE(w.bkImage.toImage().pixelColor(10, 10), builtIn);
}

void TstLedgerMain::setAboutAndHelp()
{
    QFETCH(QString, engine);
    Logged l(engine);
    Messages::Recorder rec;
    TfrmMain w(l.dm, LedgerMenus());
    w.show();
    // The open set stands beside the operator and the date.
    QCOMPARE(w.StatusPanels[3]->text(), QStringLiteral("帐套：[000]演示帐套"));
    w.Action("mnuAbout")->trigger();
    QCOMPARE(rec.records.size(), 1);
    QCOMPARE(rec.records[0].caption, QStringLiteral("关于"));
    const QString about = rec.records[0].text;
    QVERIFY2(about.contains(QStringLiteral("Velmar财务")), qPrintable(about));
    // The about text must name the home path and the engine in use, PostgreSQL or SQLite.
    QVERIFY2(about.contains(VelmarHome::path()), qPrintable(about));
    QVERIFY2(about.contains(engine == "postgres" ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite")), qPrintable(about));
    w.Action("mnuHelp")->trigger();
    // mnuHelp opens a TfrmHelp child of the main window; triggering it again must reuse that
    // window, leaving exactly one.
    auto* help = w.findChild<TfrmHelp*>();
    QVERIFY(help && help->isVisible());
    QVERIFY(help->Browser->toPlainText().contains(QStringLiteral("填制凭证")));
    w.Action("mnuHelp")->trigger();
    QCOMPARE(w.findChildren<TfrmHelp*>().size(), 1);
}

void TstLedgerMain::guideNamesTheMenus()
{
    QFile file(QStringLiteral(":/help/guide.html"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Tags are stripped so a reference split by markup still matches.
    const QString guide = QString::fromUtf8(file.readAll()).remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    const LedgerMenuTable table = LedgerMenus();
    // The administration program's menus, as its main window names them
    // (without the accelerators); the ledger does not link that program.
    const QHash<QString, QStringList> admin{
        {QStringLiteral("【帐 套】"), {"新建", "修改", "删除", "备份", "恢复"}},
        {QStringLiteral("【操作员】"), {"操作员管理", "权限设置", "修改密码"}},
        {QStringLiteral("【维 护】"), {"帐套初始化", "结转下年", "退出管理"}},
    };
    int places = 0;
    // Matches 【menu】→“command” references; administration menus are checked against the fixed
    // list, and any other menu must be a declared caption holding a command row of that caption.
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("(【[^】]+】)→“([^”]+)”")).globalMatch(guide);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString menu = m.captured(1), command = m.captured(2);
        ++places;
        if (admin.contains(menu)) {
            QVERIFY2(admin[menu].contains(command), qPrintable(menu + command));
            continue;
        }
        QString menuName;
        for (const Commands::Menu& x : table.menus)
            if (x.caption == menu)
                menuName = x.name;
        QVERIFY2(!menuName.isEmpty(), qPrintable(QStringLiteral("no menu ") + menu));
        bool found = false;
        for (const LedgerCommand& c : table.commands)
            found = found || (c.row.menu == menuName && c.row.caption == command);
        QVERIFY2(found, qPrintable(menu + "→" + command));
    }
    // At least eight references must be found, so a guide that stopped using the arrow form fails
    // instead of passing with nothing checked.
    QVERIFY(places >= 8);
    // A list of what a menu holds: "【帐簿管理】：总分类帐、明细帐、帐龄分析，…".
    it = QRegularExpression(QStringLiteral("(【[^】]+】)：([^，。；]+)")).globalMatch(guide);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QString menuName;
        for (const Commands::Menu& x : table.menus)
            if (x.caption == m.captured(1))
                menuName = x.name;
        QVERIFY2(!menuName.isEmpty(), qPrintable(m.captured(1)));
        // The list ends at the first ，, 。 or ；; joining on 和 first lets one split handle both
        // separators. Example: "A、B和C" becomes "A和B和C", then A, B and C.
        for (const QString& command : m.captured(2).split(QStringLiteral("、")).join(QStringLiteral("和")).split(QStringLiteral("和"))) {
            bool found = false;
            for (const LedgerCommand& c : table.commands)
                found = found || (c.row.menu == menuName && c.row.caption == command.trimmed());
            QVERIFY2(found, qPrintable(m.captured(1) + command));
        }
    }
    // "工具栏“填制凭证”": a tool button of that caption.
    it = QRegularExpression(QStringLiteral("工具栏“([^”]+)”")).globalMatch(guide);
    while (it.hasNext()) {
        const QString button = it.next().captured(1);
        bool found = false;
        for (const LedgerCommand& c : table.commands)
            found = found || (!c.row.button.isEmpty() && (c.row.buttonCaption.isEmpty() ? c.row.caption : c.row.buttonCaption) == button);
        QVERIFY2(found, qPrintable(button));
    }
}

void TstLedgerMain::closeButtonClosesMdiWindow()
{
    QFETCH(QString, engine);
    Logged l(engine);
    Messages::Recorder rec;
    TfrmMain w(l.dm, LedgerMenus());
    w.show();
    w.RunCommand("mnuKmye");
    auto* kmye = w.findChild<TfrmKmye*>();
    QVERIFY(kmye);
    QCOMPARE(w.MDIClient->subWindowList().size(), 1);
    // The form's own close action must close its sub-window frame as well; QTRY_COMPARE waits for
    // the frame to be removed.
    kmye->btnClose->trigger();
    // No empty frame titled 期初余额 is left behind.
    QTRY_COMPARE(w.MDIClient->subWindowList().size(), 0);
}

void TstLedgerMain::chineseStandardButtons()
{
    InstallChineseQtTexts(*qApp);
    const QString yes = QCoreApplication::translate("QPlatformTheme", "&Yes");
    // An untranslated "&Yes" means no Chinese Qt catalogue was loaded, so the test is skipped
    // rather than failed.
    if (yes == QLatin1String("&Yes"))
        QSKIP("Qt's Chinese translations are not installed");
    QVERIFY2(yes.contains(QStringLiteral("是")), qPrintable(yes));
    QVERIFY(QCoreApplication::translate("QPlatformTheme", "Cancel").contains(QStringLiteral("取消")));
    // The real box: Chinese buttons, Enter on "是" when confirming a command,
    // on "否" before a step that cannot be taken back.
    auto defaultButtonOf = [](const std::function<bool()>& ask) {
        QString text;
        ModalDriver driver([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            QVERIFY(box);
            QVERIFY(box->button(QMessageBox::No)->text().contains(QStringLiteral("否")));
            text = box->defaultButton() ? box->defaultButton()->text() : QString();
            QTest::keyClick(box, Qt::Key_Return);
        });
        const bool answer = ask();
        return qMakePair(text, answer);
    };
    const auto confirm = defaultButtonOf([] { return Messages::Ask(nullptr, QStringLiteral("开始过账吗？")); });
    QVERIFY2(confirm.first.contains(QStringLiteral("是")), qPrintable(confirm.first));
    QVERIFY(confirm.second);
    // AskBeforeLoss defaults to No, so Return declines.
    const auto loss = defaultButtonOf([] { return Messages::AskBeforeLoss(nullptr, QStringLiteral("确定要删除吗？")); });
    QVERIFY2(loss.first.contains(QStringLiteral("否")), qPrintable(loss.first));
    QVERIFY(!loss.second);
}

void TstLedgerMain::columnWidths_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("width");
    // Table and column names match in any letter case; a column that is not a varchar, or does not
    // exist, gives 0.
    QTest::newRow("account name") << "zz_kmzd" << "kmname" << 100;
    QTest::newRow("abstract") << "zz_brief" << "brief" << 200;
    QTest::newRow("set code") << "ztparam" << "ztcode" << 20;
    QTest::newRow("case folded") << "ZZ_KMZD" << "KMCODE" << 40;
    QTest::newRow("not a varchar") << "zz_kmye" << "jje" << 0;
    QTest::newRow("no such column") << "zz_kmzd" << "nothing" << 0;
}

void TstLedgerMain::columnWidths()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(int, width);
    QCOMPARE(ColumnWidth(table, column), width);
}

// Creates the application object that widget tests need and runs every private slot in declaration
// order.
QTEST_MAIN(TstLedgerMain)
#include "tst_ledgermain.moc"
