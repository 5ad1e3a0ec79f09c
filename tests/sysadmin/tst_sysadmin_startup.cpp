/*
 * Tests the start-up of the system administration program: DataModuleCreate reads the stored
 * connection string and offers the connection dialog when it fails; on a first run it creates the
 * system and demonstration databases, then shows the login dialog and fills the session. Each
 * ModalDriver hands the modal dialog opened during the call to its callback, and seen() names the
 * dialog's class afterwards. Messages::Recorder collects every message shown, with caption, kind
 * and text. The remaining cases call single TdmSys steps directly: creating missing databases,
 * checking a password, logging in by a list item.
 */
#include <QtTest>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "common/activitylog.h"
#include "common/config.h"
#include "common/passwords.h"
#include "common/widgets/frmconn.h"
#include "common/widgets/messages.h"
#include "sysadmin/forms/frmlogin.h"
#include "sysadmin/forms/startup.h"
#include "tests/support/modaldriver.h"
#include "tests/sysadmin/adminfixture.h"

// Start-up: the connection, the first run, the login.
class TstStartup : public QObject {
    Q_OBJECT
private slots:
    void firstRunThenLogin_data() { TestEnv::addEngineRows(); }
    void firstRunThenLogin();
    void cancelledLoginEnds();
    void failedConnection_data();
    void failedConnection();
    void existingSystemIsKept_data() { TestEnv::addEngineRows(); }
    void existingSystemIsKept();
    void failedDemoLeavesNoSystem_data() { TestEnv::addEngineRows(); }
    void failedDemoLeavesNoSystem();
    void passwordCheck_data();
    void passwordCheck();
    void nameWithBracket();
};

void TstStartup::firstRunThenLogin()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    WriteIniString("System", "ConnStr", f.connectionString());
    // The initial password is process-wide state, so it is cleared again at the end of the test.
    Initializer::SetInitialPassword("s3cret");
    Messages::Recorder rec;
    TdmSys dm;
    QStringList listed;
    bool stayedOpen = false;
    ModalDriver login([&](QWidget* w) {
        auto* d = qobject_cast<TfrmLogin*>(w);
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), QStringLiteral("系统登陆"));
        for (int i = 0; i < d->cboName->count(); ++i)
            listed << d->cboName->itemText(i);
        QCOMPARE(d->cboName->currentIndex(), 0);
        QCOMPARE(d->edtDt->date(), QDate::currentDate());
        // Enter moves on to the next field rather than logging in.
        d->edtPwd->setFocus();
        QTest::keyClick(d->edtPwd, Qt::Key_Return);
        QCOMPARE(d->focusWidget(), d->edtDt);
        QVERIFY(d->isVisible());
        // The field is still empty, so it now holds "S3cret", which differs from "s3cret" only in
        // case and must be refused.
        QTest::keyClicks(d->edtPwd, "S3cret");
        QTest::mouseClick(d->btnYes, Qt::LeftButton);
        // stayedOpen is true only if the refusal left the dialog visible and the refusal was the
        // last message shown.
        stayedOpen = d->isVisible() && rec.last() == QStringLiteral("密码不正确");
        d->edtPwd->setText("s3cret");
        QTest::mouseClick(d->btnYes, Qt::LeftButton);
    });
    QVERIFY(DataModuleCreate(dm));
    QCOMPARE(login.seen(), QStringLiteral("TfrmLogin"));
    QVERIFY(stayedOpen);
    // The wrong password is the only message of the whole start-up.
    QCOMPARE(rec.records.size(), 1);
    QCOMPARE(rec.records[0].caption, QStringLiteral("提示"));
    QVERIFY(f.engine().databaseExists("kvtsys"));
    QVERIFY(f.engine().databaseExists("kvtdemo"));
    // The list starts with the three seeded operators, each shown as "[number]name".
    QCOMPARE(listed.mid(0, 3), (QStringList{"[001]admin", "[002]张会计", "[003]李主管"}));
    QCOMPARE(dm.Session.OperatorNo, QStringLiteral("001"));
    QCOMPARE(dm.Session.OperatorName, QStringLiteral("admin"));
    QCOMPARE(dm.Session.LoginDate, QDate::currentDate().toString("yyyy-MM-dd"));
    // The newest log entry is admin's login, filed under the system set's name.
    Query q = dm.conSys.exec("select opername,ztname,mm from xlog order by xh desc");
    QVERIFY(q.next());
    QCOMPARE(q.str("mm"), QStringLiteral("登陆系统管理"));
    QCOMPARE(q.str("opername"), QStringLiteral("admin"));
    QCOMPARE(q.str("ztname"), QStringLiteral("系统帐套"));
    Initializer::SetInitialPassword(QString());
}

void TstStartup::cancelledLoginEnds()
{
    TestFixture f("sqlite");
    f.createSystemAndDemo();
    WriteIniString("System", "ConnStr", f.connectionString());
    TdmSys dm;
    // Cancel makes start-up return false and writes no log entry.
    ModalDriver login([](QWidget* w) { QTest::mouseClick(w->findChild<QPushButton*>("btnCancel"), Qt::LeftButton); });
    QVERIFY(!DataModuleCreate(dm));
    QCOMPARE(login.seen(), QStringLiteral("TfrmLogin"));
    QCOMPARE(f.engine().open("kvtsys").scalar("select count(*) from xlog").toInt(), 0);
}

void TstStartup::failedConnection_data()
{
    QTest::addColumn<bool>("newSetting");
    QTest::newRow("connection dialog cancelled") << false;
    QTest::newRow("new setting saved") << true;
}

void TstStartup::failedConnection()
{
    QFETCH(bool, newSetting);
    QTemporaryDir home;
    VelmarHome::set(home.path());
    // The embedded engine is pointed at a folder under /proc, so the connection fails and the
    // connection dialog opens.
    const QString broken = "Engine=embedded;Folder=/proc/velmar-nowhere;Database=master";
    WriteIniString("System", "ConnStr", broken);
    Messages::Recorder rec;
    TdmSys dm;
    ModalDriver conn([&](QWidget* w) {
        auto* d = qobject_cast<TfrmConn*>(w);
        QVERIFY(d);
        if (!newSetting) {
            d->reject();
            return;
        }
        // The server "." and the first radio button make a setting that differs from the broken
        // one.
        d->edtServer->setText(".");
        QTest::mouseClick(d->rb1, Qt::LeftButton);
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
    });
    // Start-up returns false on both paths; the first message is always the connection failure,
    // shown as a refusal.
    QVERIFY(!DataModuleCreate(dm));
    QCOMPARE(conn.seen(), QStringLiteral("TfrmConn"));
    QVERIFY(rec.records.size() >= 1);
    QVERIFY(rec.records[0].text.startsWith(QStringLiteral("数据连接失败(")));
    QVERIFY(rec.records[0].kind == Messages::Kind::Refusal);
    if (newSetting) {
        QCOMPARE(rec.last(), QStringLiteral("配置成功，请重新进入系统"));
        QVERIFY(StoredConnectionString() != broken);
    } else {
        QCOMPARE(rec.records.size(), 1);
        QCOMPARE(StoredConnectionString(), broken);
    }
}

void TstStartup::existingSystemIsKept()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    f.createSystem();
    TdmSys dm;
    dm.UseEngine(Engine::create(f.engine().settings()));
    // kvtsys is there: nothing is created, not even a missing demonstration set.
    QVERIFY(!dm.CreateSystemDatabasesIfMissing());
    QVERIFY(!f.engine().databaseExists("kvtdemo"));
}

void TstStartup::failedDemoLeavesNoSystem()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    TdmSys dm;
    dm.UseEngine(Engine::create(f.engine().settings()));
    // The finisher throws after the demonstration data is written, and both databases must then be
    // removed; it is reset so that the second attempt can succeed.
    Initializer::SetDemoFinisher([](Database&, Database&) { throw DbError("disk full"); });
    QVERIFY_THROWS_EXCEPTION(DbError, dm.CreateSystemDatabasesIfMissing());
    Initializer::SetDemoFinisher({});
    // No system database that lists set "000" without its database.
    QVERIFY(!f.engine().databaseExists("kvtsys"));
    QVERIFY(!f.engine().databaseExists("kvtdemo"));
    // True means this call created the databases.
    QVERIFY(dm.CreateSystemDatabasesIfMissing());
    QVERIFY(f.engine().databaseExists("kvtdemo"));
}

void TstStartup::passwordCheck_data()
{
    TestEnv::addEngineColumn();
    QTest::addColumn<QString>("operNo");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    // 001 has the password "s3cret"; 009 the empty password, kept as the hash
    // of the empty text as the ledger keeps it; 010 a value that is no hash.
    for (const QString& e : TestEnv::engines()) {
        // Row names join the engine and the case, so each row is unique across engines.
        auto row = [&](const char* name) -> QTestData& { return QTest::newRow(qPrintable(e + ": " + name)); };
        row("right") << e << "001" << "s3cret" << true;
        row("case matters") << e << "001" << "S3cret" << false;
        row("nothing is trimmed") << e << "001" << "s3cret " << false;
        row("empty") << e << "001" << "" << false;
        row("empty password, empty typed") << e << "009" << "" << true;
        row("empty password, something typed") << e << "009" << "x" << false;
        row("no hash stored, empty typed") << e << "010" << "" << false;
        // Operator 099 does not exist, so even an empty password is refused.
        row("operator gone") << e << "099" << "" << false;
    }
}

void TstStartup::passwordCheck()
{
    QFETCH(QString, operNo);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database sys = f.createSystem("s3cret");
    sys.exec("insert into operator(operno,opername,pwd) values('009','新人',?)", {HashPassword("")});
    // 010 stores the empty text itself rather than its hash, which must not match anything typed.
    sys.exec("insert into operator(operno,opername,pwd) values('010','旧人','')");
    TdmSys dm;
    dm.UseEngine(Engine::create(f.engine().settings()));
    dm.ConnectSystem();
    QCOMPARE(dm.PasswordMatches(operNo, typed), accepted);
}

void TstStartup::nameWithBracket()
{
    TestFixture f("sqlite");
    Database sys = f.createSystem();
    // The name holds a ']', so the list item "[009]张]三" has two closing brackets.
    sys.exec("insert into operator(operno,opername,pwd) values('009','张]三',?)", {HashPassword("")});
    TdmSys dm;
    dm.UseEngine(Engine::create(f.engine().settings()));
    dm.ConnectSystem();
    QVERIFY(dm.OperatorItems().contains("[009]张]三"));
    // Login reads the number from the first bracket pair and keeps the rest, "张]三", whole as the
    // name, in the session and in the log.
    dm.Login("[009]张]三", QDate(2026, 4, 1));
    QCOMPARE(dm.Session.OperatorNo, QStringLiteral("009"));
    QCOMPARE(dm.Session.OperatorName, QStringLiteral("张]三"));
    QCOMPARE(dm.Session.LoginDate, QStringLiteral("2026-04-01"));
    QCOMPARE(sys.scalar("select opername from xlog where mm='登陆系统管理'").toString(), QStringLiteral("张]三"));
}

QTEST_MAIN(TstStartup)
#include "tst_sysadmin_startup.moc"
