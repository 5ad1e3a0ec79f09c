/*
 * Qt Test cases that drive the system-administration main window, TfrmMain, and the account-set
 * dialogs TfrmNew and TfrmMdy. Each case builds an AdminFixture database. It runs once per engine
 * row where a _data slot supplies the rows, and on sqlite otherwise. Most cases stop Timer1 right
 * away, so the log view changes only when the test itself calls Timer1Timer. Messages::Recorder
 * captures every message box, and its answer() setting supplies the reply to questions.
 * ModalDriver receives each modal dialog in a callback that fills it in, and its seen() is
 * compared with the dialog's class name. Results are checked in the widgets and by querying the
 * system and account-set databases.
 */
#include <QtTest>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>

#include "common/about.h"
#include "common/activitylog.h"
#include "common/routines.h"
#include "common/widgets/messages.h"
#include "sysadmin/accountsets.h"
#include "sysadmin/forms/frmmain.h"
#include "sysadmin/forms/frmmdy.h"
#include "sysadmin/forms/frmnew.h"
#include "tests/support/modaldriver.h"
#include "tests/sysadmin/adminfixture.h"

// The main window, its log view and menus, and the account-set dialogs driven
// as a user would.
class TstMainWindow : public QObject {
    Q_OBJECT
private slots:
    // Each _data slot fills the engine column through TestEnv::addEngineRows, so the matching test
    // runs once per database engine.
    void showsSetsStatusAndLog_data() { TestEnv::addEngineRows(); }
    void showsSetsStatusAndLog();
    void logViewKeepsNewest100_data() { TestEnv::addEngineRows(); }
    void logViewKeepsNewest100();
    void exitAsksOnlyFromTheMenu();
    void rightsInMenuAndCommands();
    void createFromTheMenu_data() { TestEnv::addEngineRows(); }
    void createFromTheMenu();
    void createDialogRefusesAndStaysOpen();
    void customVoucherTypeList();
    void modifyFromTheMenu_data() { TestEnv::addEngineRows(); }
    void modifyFromTheMenu();
    void deleteFromTheMenu_data() { TestEnv::addEngineRows(); }
    void deleteFromTheMenu();
};

// Collects column 4 of every top-level log item, top to bottom. This is the column the tests
// compare with the mm text written to xlog.
static QStringList logTexts(QTreeWidget* list)
{
    QStringList t;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        t << list->topLevelItem(i)->text(4);
    return t;
}

// Reads column 0 of each row of ADOQuery1, giving the account-set codes in display order.
static QStringList listedCodes(TfrmMain& w)
{
    QStringList codes;
    for (int r = 0; r < w.ADOQuery1->rowCount(); ++r)
        codes << w.ADOQuery1->item(r, 0)->text();
    return codes;
}

// A login as [001]admin on a fixed date must appear in the title, in the two status panels and as
// the single log row. The fixture starts with only account set 000, which is listed and selected.
void TstMainWindow::showsSetsStatusAndLog()
{
    QFETCH(QString, engine);
    AdminFixture a(engine);
    a.dm.Login("[001]admin", QDate(2026, 3, 1));
    TfrmMain w(a.dm);
    // Stops the log poll, so the view holds only what the constructor loaded.
    w.Timer1->stop();
    QCOMPARE(w.windowTitle(), QStringLiteral("系统管理 ") + ProgramVersion());
    QCOMPARE(w.StatusPanel[0]->text(), QStringLiteral("操作员：admin"));
    QCOMPARE(w.StatusPanel[1]->text(), QStringLiteral("登陆日期：2026-03-01"));
    QCOMPARE(w.PageControl1->currentWidget(), w.TabSheet1);
    QCOMPARE(w.PageControl1->tabText(1), QStringLiteral("帐套列表"));
    QCOMPARE(listedCodes(w), QStringList{"000"});
    QCOMPARE(w.ADOQuery1->headerData(1, Qt::Horizontal).toString(), QStringLiteral("帐套名称"));
    QCOMPARE(w.SelectedCode(), QStringLiteral("000"));
    QCOMPARE(w.ListView1->topLevelItemCount(), 1);
    QTreeWidgetItem* it = w.ListView1->topLevelItem(0);
    QCOMPARE(it->text(1), QStringLiteral("admin"));
    QCOMPARE(it->text(2), QStringLiteral("系统帐套"));
    // Column 3 of the login entry is empty.
    QCOMPARE(it->text(3), QString());
    QCOMPARE(it->text(4), QStringLiteral("登陆系统管理"));
    // The menu actions carry their permission code as a dynamic property named PermissionCode.
    QCOMPARE(w.N2->property("PermissionCode").toInt(), 3001);
    QCOMPARE(w.J1->property("PermissionCode").toInt(), 3503);
}

void TstMainWindow::logViewKeepsNewest100()
{
    QFETCH(QString, engine);
    AdminFixture a(engine);
    // Inserts xlog rows numbered from..to in one transaction, each with the text e<n>, so list
    // positions can be read back. For example, writeEntries(1, 250) gives e1 to e250.
    auto writeEntries = [&](int from, int to) {
        Transaction t(a.sys());
        for (int n = from; n <= to; ++n)
            a.sys().exec("insert into xlog(xh,dt,opername,ztname,mm) values(?,?,?,?,?)",
                         {n, "2026-03-01 08:00:00", "admin", "系统帐套", QStringLiteral("e%1").arg(n)});
        t.commit();
    };
    writeEntries(1, 250);
    // With 250 entries the constructor shows only the newest 100: 250 − 100 + 1 = 151, so the list
    // runs e151 to e250.
    TfrmMain w(a.dm);
    w.Timer1->stop();
    QStringList shown = logTexts(w.ListView1);
    QCOMPARE(shown.size(), 100);
    QCOMPARE(shown.first(), QStringLiteral("e151"));
    QCOMPARE(shown.last(), QStringLiteral("e250"));

    // 150 written between two polls: caught up over two polls, always the newest 100 in order.
    writeEntries(251, 400);
    // lastLogNo is 250 and entries 251 to 400 are waiting. The test expects the first poll to
    // bring in the next 100, e251 to e350, pushing every older row out.
    w.Timer1Timer();
    shown = logTexts(w.ListView1);
    QCOMPARE(shown.size(), 100);
    QCOMPARE(shown.first(), QStringLiteral("e251"));
    QCOMPARE(shown.last(), QStringLiteral("e350"));
    // The second poll adds 351 to 400 and keeps the newest 100, e301 to e400, leaving lastLogNo at
    // 400.
    w.Timer1Timer();
    shown = logTexts(w.ListView1);
    QCOMPARE(shown.size(), 100);
    QCOMPARE(shown.first(), QStringLiteral("e301"));
    QCOMPARE(shown.last(), QStringLiteral("e400"));
    QCOMPARE(w.lastLogNo, 400);

    // An emptied log starts again from entry 1.
    a.sys().exec("delete from xlog");
    // ResetLogView empties the view and sets lastLogNo back to 0. The entry that WriteActivityLog
    // then numbers 1 is therefore picked up by the next poll.
    w.ResetLogView();
    QCOMPARE(w.ListView1->topLevelItemCount(), 0);
    QCOMPARE(w.lastLogNo, 0);
    WriteActivityLog(a.sys(), "admin", SysAdminLogName(), "again");
    w.Timer1Timer();
    QCOMPARE(logTexts(w.ListView1), QStringList{"again"});
    QCOMPARE(w.lastLogNo, 1);
}

// The C1 menu action asks before exiting. A No leaves the window visible and logs nothing, while a
// Yes hides it and logs one exit entry.
void TstMainWindow::exitAsksOnlyFromTheMenu()
{
    AdminFixture a("sqlite");
    const QString exits = "select count(*) from xlog where mm='退出系统管理'";
    Messages::Recorder rec;
    {
        TfrmMain w(a.dm);
        w.show();
        rec.answer(false);
        w.C1->trigger();
        QCOMPARE(rec.last(), QStringLiteral("确认要退出吗？"));
        QCOMPARE(rec.records.last().caption, QStringLiteral("询问"));
        QVERIFY(w.isVisible());
        QCOMPARE(a.count(exits), 0);
        rec.answer(true);
        w.C1->trigger();
        QVERIFY(!w.isVisible());
        QCOMPARE(a.count(exits), 1);
    }
    // Destroying the window after the menu exit adds no second exit entry.
    QCOMPARE(a.count(exits), 1);
    rec.clear();
    TfrmMain w(a.dm);
    w.show();
    // The close box asks no question but still logs an exit, bringing the count to 2.
    w.close(); // the close box
    QVERIFY(rec.records.isEmpty());
    QCOMPARE(a.count(exits), 2);
}

void TstMainWindow::rightsInMenuAndCommands()
{
    // The second fixture argument sets the signed-in operator. Role 3002 is the only right added
    // for that operator.
    AdminFixture a("sqlite", QStringLiteral("张会计"));
    a.sys().exec("insert into rolelist(opername,roleid) values('张会计',3002)");
    Messages::Recorder rec;
    TfrmMain w(a.dm);
    w.Timer1->stop();
    QVERIFY(!w.N2->isEnabled());
    QVERIFY(w.N11->isEnabled());
    QVERIFY(!w.N3->isEnabled());
    QVERIFY(!w.N6->isEnabled());
    QVERIFY(w.C1->isEnabled());

    // The commands check again, whatever the menu showed.
    ModalDriver none([](QWidget*) {});
    // The click handlers are called directly, bypassing the disabled menu items. Each must refuse
    // with a Refusal-kind message, open no dialog and leave ztparam at its single row.
    w.N2Click();
    QCOMPARE(rec.last(), QStringLiteral("您没有“新建帐套”的权限"));
    QVERIFY(rec.records.last().kind == Messages::Kind::Refusal);
    w.N3Click();
    QCOMPARE(rec.last(), QStringLiteral("您没有“删除帐套”的权限"));
    QVERIFY(none.seen().isEmpty());
    QCOMPARE(a.count("select count(*) from ztparam"), 1);

    // Rights taken away after the menu was set up.
    a.sys().exec("delete from rolelist where opername='张会计'");
    // N11 was enabled when the menu was set up, yet its command still refuses once the rows are
    // gone.
    w.N11Click();
    QCOMPARE(rec.last(), QStringLiteral("您没有“修改帐套”的权限"));

    a.dm.Session.OperatorName = "admin";
    // Switching the session to admin and reapplying rights enables all three account-set commands.
    w.ApplyRights();
    QVERIFY(w.N2->isEnabled() && w.N11->isEnabled() && w.N3->isEnabled());
}

void TstMainWindow::createFromTheMenu()
{
    QFETCH(QString, engine);
    AdminFixture a(engine);
    Messages::Recorder rec;
    TfrmMain w(a.dm);
    w.Timer1->stop();
    // The callback first checks the dialog's defaults, then makes one refused attempt, and finally
    // fills in valid values and confirms.
    ModalDriver dialog([&](QWidget* dw) {
        auto* d = qobject_cast<TfrmNew*>(dw);
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), QStringLiteral("创建新帐套"));
        QCOMPARE(d->PageControl1->currentIndex(), 0);
        QCOMPARE(d->edtKmjs->value(), 3);
        // The first level follows the accounting system's kmfj.
        QCOMPARE(d->cboClass->currentText(), QStringLiteral("[1]小企业会计准则(2013)"));
        QCOMPARE(d->edtLevel[0]->value(), 4);
        QCOMPARE(d->edtLevel[1]->value(), 2);
        QCOMPARE(d->edtLevel[3]->value(), 0);
        QCOMPARE(d->cboMaster->currentText(), QStringLiteral("admin"));
        QCOMPARE(d->edtStart->date(), QDate::currentDate());
        // Voucher type index 1 keeps the custom type grid rgPz hidden.
        QCOMPARE(d->PzTypeIndex(), 1);
        QVERIFY(!d->rgPz->isVisibleTo(d));
        QVERIFY(!d->chkSame->isChecked());
        // A code that is not all digits stays as typed and is refused, not quietly cut to "1".
        QTest::keyClicks(d->edtCode, "A1'%");
        QCOMPARE(d->edtCode->text(), QStringLiteral("A1'%"));
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        QCOMPARE(rec.last(), QStringLiteral("帐套编号只能是数字"));
        QVERIFY(d->isVisible());
        d->edtCode->clear();
        QTest::keyClicks(d->edtCode, "001");
        // The name contains a quote, so the insert must not break on it. The saved name with the
        // quote is later read back at 363.
        d->edtName->insert("新公司'帐套");
        d->cboMaster->setCurrentText("李主管");
        // The start date is 2027-07-15. The list then shows year 2027, and period 1 of the new set
        // starts on 2027-01-01.
        d->edtStart->setDate(QDate(2027, 7, 15));
        d->edtDw->insert("新公司");
        // Ticking chkSame is expected to store parameter 24 as "1". The company name typed into
        // edtDw is stored as parameter 18.
        d->chkSame->setChecked(true);
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
    });
    // N2Click shows the modal dialog. After a success the window switches to TabSheet2, lists both
    // codes and selects the new one.
    w.N2Click();
    QCOMPARE(dialog.seen(), QStringLiteral("TfrmNew"));
    QCOMPARE(rec.last(), QStringLiteral("帐套创建成功"));
    QCOMPARE(w.PageControl1->currentWidget(), w.TabSheet2);
    QCOMPARE(listedCodes(w), (QStringList{"000", "001"}));
    QCOMPARE(w.SelectedCode(), QStringLiteral("001"));
    QCOMPARE(w.ADOQuery1->item(1, 2)->text(), QStringLiteral("2027"));
    Database zt = a.open("001");
    QCOMPARE(zt.scalar("select sdt from zz_kjq where kjq=1").toString(), QStringLiteral("2027-01-01"));
    QCOMPARE(ReadParam(zt, 18), QStringLiteral("新公司"));
    QCOMPARE(ReadParam(zt, 24), QStringLiteral("1"));
}

// Checks in the order they occur: an empty code, then the code 000, then a first-level length that
// does not suit the chosen system. Each refusal keeps the dialog open with result 0, and no
// database is created.
void TstMainWindow::createDialogRefusesAndStaysOpen()
{
    AdminFixture a("sqlite");
    Messages::Recorder rec;
    TfrmNew d(a.dm);
    d.show();
    // The code has the focus; Enter moves on to the next field.
    QCOMPARE(d.focusWidget(), d.edtCode);
    // Enter in the code field moves focus to the name field instead of submitting.
    QTest::keyClick(d.edtCode, Qt::Key_Return);
    QCOMPARE(d.focusWidget(), d.edtName);
    QTest::mouseClick(d.btnOk, Qt::LeftButton);
    QCOMPARE(rec.last(), QStringLiteral("请输入帐套编号"));
    QCOMPARE(rec.records.last().caption, QStringLiteral("错误"));
    QTest::keyClicks(d.edtCode, "000");
    QTest::keyClicks(d.edtName, "x");
    QTest::mouseClick(d.btnOk, Qt::LeftButton);
    QCOMPARE(rec.last(), QStringLiteral("帐套编号不能再使用000"));
    d.edtCode->setText("005");
    // A length of 3 against the 4 that the message names for the first level.
    d.edtLevel[0]->setValue(3);
    QTest::mouseClick(d.btnOk, Qt::LeftButton);
    QCOMPARE(rec.last(), QStringLiteral("本会计制度第一级科目长度应为4"));
    QVERIFY(d.isVisible());
    QCOMPARE(d.result(), 0);
    QVERIFY(!a.exists("005"));
    // Choosing the system again puts its first-level length back.
    d.cboClass->setCurrentIndex(1);
    QCOMPARE(d.edtLevel[0]->value(), 4);
}

void TstMainWindow::customVoucherTypeList()
{
    AdminFixture a("sqlite");
    Messages::Recorder rec;
    TfrmNew d(a.dm);
    d.show();
    d.PageControl1->setCurrentIndex(1);
    // The third voucher-type radio button shows the custom grid, which starts with one name.
    d.findChild<QRadioButton*>("rgPzType3")->click();
    QVERIFY(d.rgPz->isVisible());
    VoucherTypeGrid* g = d.DBGridEh1;
    QCOMPARE(g->Names(), QStringList{"记帐"});

    // A new row is named in its editor.
    g->setFocus();
    // Down on the last row appends a row and opens a QLineEdit editor as a child of the grid.
    QTest::keyClick(g, Qt::Key_Down);
    QLineEdit* editor = g->findChild<QLineEdit*>();
    QVERIFY(editor);
    editor->insert("现金");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the view commits its editor from the event loop
    QCOMPARE(g->Names(), (QStringList{"记帐", "现金"}));

    // A new row left without a name goes again; an erased name is refused.
    QVERIFY(g->AppendRow());
    g->PostName(2, QString(), false);
    QCoreApplication::processEvents();
    QCOMPARE(g->rowCount(), 2);
    g->PostName(1, QString(), true);
    QCoreApplication::processEvents();
    QCOMPARE(rec.last(), QStringLiteral("类型名称不能为空"));
    QCOMPARE(g->Names(), (QStringList{"记帐", "现金"}));

    // Adds names for n = 3 to 10 to the two existing rows, giving 10. The eleventh AppendRow
    // returns false and shows the limit message.
    for (int n = 3; n <= 10; ++n) {
        QVERIFY(g->AppendRow());
        QVERIFY(g->PostName(g->rowCount() - 1, QStringLiteral("类型%1").arg(n), true));
    }
    rec.clear();
    QVERIFY(!g->AppendRow());
    QCOMPARE(rec.last(), QStringLiteral("凭证类型不能超过10个"));
    QCOMPARE(g->Names().size(), 10);

    g->setCurrentCell(0, 0);
    // Ctrl+Delete removes the current first row. The list then starts with the second name, which
    // breaks the rule the refusal at 324 states for the first type.
    QTest::keyClick(g, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(g->Names().first(), QStringLiteral("现金"));
    QTest::keyClicks(d.edtCode, "006");
    d.edtName->insert("自定义");
    QTest::mouseClick(d.btnOk, Qt::LeftButton);
    QCOMPARE(rec.last(), QStringLiteral("第一个类型必须是记帐或转帐"));
}

void TstMainWindow::modifyFromTheMenu()
{
    QFETCH(QString, engine);
    AdminFixture a(engine);
    Messages::Recorder rec;
    TfrmMain w(a.dm);
    w.Timer1->stop();
    QString company;
    ModalDriver dialog([&](QWidget* dw) {
        // TfrmMdy opens on the selected set 000. Its code is read-only, and its start-date and
        // accounting-system widgets are null pointers.
        auto* d = qobject_cast<TfrmMdy*>(dw);
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), QStringLiteral("修改帐套参数"));
        QCOMPARE(d->edtCode->text(), QStringLiteral("000"));
        QVERIFY(d->edtCode->isReadOnly());
        QVERIFY(!d->edtStart && !d->cboClass);
        QCOMPARE(d->cboMaster->currentText(), QStringLiteral("李主管"));
        QCOMPARE(d->edtKmjs->value(), 3);
        QCOMPARE(d->edtLevel[2]->value(), 2);
        QCOMPARE(d->PzTypeIndex(), 1);
        // The company text shown in the dialog must equal parameter 18 read from the open
        // account-set connection afterwards.
        company = d->edtDw->text();
        // The demonstration chart uses all three levels: their lengths stay.
        d->edtLevel[1]->setValue(3);
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        QCOMPARE(rec.last(), QStringLiteral("第2级科目已在使用，长度不能修改"));
        QVERIFY(d->isVisible());
        d->edtLevel[1]->setValue(2);
        // Adding a fourth level of length 2 is accepted because lengths already in use stay as
        // they were. ztparam is then expected to hold kmjs 4 and kmc0 10.
        d->edtKmjs->setValue(4);
        d->edtLevel[3]->setValue(2);
        d->edtName->setText("演示'改名");
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
    });
    w.N11Click();
    QCOMPARE(dialog.seen(), QStringLiteral("TfrmMdy"));
    QCOMPARE(rec.last(), QStringLiteral("帐套修改成功"));
    QCOMPARE(company, ReadParam(a.dm.conZt, 18));
    QVERIFY(!company.isEmpty());
    QCOMPARE(w.ADOQuery1->item(0, 1)->text(), QStringLiteral("演示'改名"));
    // a.count returns the first column of the query, here a stored value rather than a row count.
    QCOMPARE(a.count("select kmc0 from ztparam where ztcode='000'"), 10);
    QCOMPARE(a.count("select kmjs from ztparam where ztcode='000'"), 4);
}

void TstMainWindow::deleteFromTheMenu()
{
    QFETCH(QString, engine);
    AdminFixture a(engine);
    SysAdmin::AccountSetInput in;
    in.code = "001";
    in.name = "待删";
    in.master = "admin";
    in.start = QDate(2026, 1, 1);
    // A six-entry length list: three levels of 4, 2 and 2, with the rest 0.
    in.lengths = {4, 2, 2, 0, 0, 0};
    in.clsid = 1;
    SysAdmin::CreateAccountSet(a.dm, in);
    Messages::Recorder rec;
    TfrmMain w(a.dm);
    w.Timer1->stop();
    // Row 1 is the new set 001, because the list reads 000 then 001.
    w.DBGridEh1->setCurrentIndex(w.ADOQuery1->index(1, 0));

    rec.answer(false);
    w.N3Click();
    QCOMPARE(rec.last(), QStringLiteral("删除帐套[001]将同时删除其全部数据，确认吗？"));
    QVERIFY(a.exists("001"));

    rec.answer(true);
    w.N3Click();
    QCOMPARE(rec.last(), QStringLiteral("帐套删除成功"));
    QVERIFY(!a.exists("001"));
    QCOMPARE(listedCodes(w), QStringList{"000"});

    rec.clear();
    // With only one set left, deletion is refused with a single message, and no confirmation
    // question is asked first. The demo set's database still exists.
    w.N3Click();
    QCOMPARE(rec.texts(), QStringList{"至少要保留一个帐套"});
    QVERIFY(a.f.engine().databaseExists("kvtdemo"));
}

QTEST_MAIN(TstMainWindow)
#include "tst_sysadmin_mainwindow.moc"
