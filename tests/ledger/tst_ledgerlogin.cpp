/*
 * Tests the ledger's start-up on every engine that TestEnv lists: TdmMain reads a stored
 * connection string and opens kvtsys, or falls back to a connection dialog; the TfrmLogin dialog
 * checks operator, password and accounting year; and the result becomes a session and xlog
 * entries. Each test builds a TestFixture, seeds it through prepare, and connects a TdmMain with a
 * ShellUi built by Script. The dialog is then driven with tryLogin, and the outcome is read back
 * from Messages::Recorder, the LoginResult and the xlog table. The ini setting must be written
 * before connecting, and connecting must happen before the dialog is built.
 */
#include <QtTest>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

#include "common/config.h"
#include "common/passwords.h"
#include "common/signon.h"
#include "common/widgets/frmoperatorpwd.h"
#include "common/widgets/messages.h"
#include "ledger/shell/dmmain.h"
#include "ledger/shell/forms/frmlogin.h"
#include "ledger/shell/forms/shellui.h"
#include "ledger/shell/login.h"
#include "tests/support/modaldriver.h"
#include "tests/support/testsupport.h"

// Start-up of the ledger: the connection to the server and the system
// database, the login dialog and the session it leaves behind.
class TstLedgerLogin : public QObject {
    Q_OBJECT
private slots:
    // The rows of connectFailures carry their own engine column instead of using
    // TestEnv::addEngineRows, because each engine also needs failure-specific columns.
    void connectFailures_data();
    void connectFailures();
    void firstStartAsksThenGoesOn_data() { TestEnv::addEngineRows(); }
    void firstStartAsksThenGoesOn();
    void loginChecks_data();
    void loginChecks();
    void sessionFromAccountSet_data() { TestEnv::addEngineRows(); }
    void sessionFromAccountSet();
    void operatorNameWhole_data() { TestEnv::addEngineRows(); }
    void operatorNameWhole();
    void missingAccountSetStaysInDialog_data() { TestEnv::addEngineRows(); }
    void missingAccountSetStaysInDialog();
    void noAccountSets_data() { TestEnv::addEngineRows(); }
    void noAccountSets();
    void startupLogsOnce_data() { TestEnv::addEngineRows(); }
    void startupLogsOnce();
    void emptyPasswordSetsNewOneFirst_data() { TestEnv::addEngineRows(); }
    void emptyPasswordSetsNewOneFirst();
};

namespace {

// Every account set's year and most login dates use this year, so the year refusal appears only
// when a date falls in Year-1 or Year+1.
const int Year = 2026;

// kvtsys with three operators (passwords "", "Secret", "x") and the account
// sets "000" (kvtdemo) and "001" (kvt001, layout 3-3-3, starting in March).
void prepare(TestFixture& f)
{
    // Both tables are emptied first, so the only operators are the three inserted below, numbered
    // 001 to 003.
    Database sys = f.createSystem();
    sys.exec("delete from rolelist");
    sys.exec("delete from operator");
    const QList<QStringList> ops = {{"001", "admin", ""}, {"002", "张会计", "Secret"}, {"003", "李主管", "x"}};
    for (const QStringList& o : ops)
        sys.exec("insert into operator(operno, opername, pwd) values(?,?,?)", {o[0], o[1], HashPassword(o[2])});
    sys.exec("delete from ztparam");
    // The asserts in sessionFromAccountSet tie kmjs to LevelCount and kmc0 to MaxLength, and tie
    // kmc1..kmc3 to per-level lengths whose running sums give CumulativeLength. For this set, 4+2
    // gives CumulativeLength[2] = 6, which is checked in sessionFromAccountSet.
    sys.exec("insert into ztparam(ztcode, ztname, xyear, master, sdate, kmjs, kmc0, kmc1, kmc2, kmc3) "
             "values('000', '演示帐套', ?, '李主管', ?, 3, 8, 4, 2, 2)",
             {QString::number(Year), QStringLiteral("%1-01-01").arg(Year)});
    // An sdate in March is what makes session.StartMonth 3, and the master column becomes
    // SupervisorName.
    sys.exec("insert into ztparam(ztcode, ztname, xyear, master, sdate, kmjs, kmc0, kmc1, kmc2, kmc3) "
             "values('001', '第二帐套', ?, '王会计', ?, 3, 9, 3, 3, 3)",
             {QString::number(Year), QStringLiteral("%1-03-01").arg(Year)});
    // The set databases kvtdemo and kvt001 back the codes "000" and "001", as the zt.name() checks
    // confirm.
    f.createAccountSet("kvtdemo", Year);
    f.createAccountSet("kvt001", Year);
    // With the string stored, ConnectSystemDatabase connects without calling askConnectionString.
    WriteIniString("System", "ConnStr", f.connectionString());
}

// Script records how the ShellUi callbacks were used: asked counts connection-dialog calls, and
// reports collects every Notice text in order. A non-empty answer is also written to the ini, as a
// dialog that saves the setting would do. An empty answer acts as a cancel.
struct Script {
    QStringList reports;
    int asked = 0;
    QString answer; // what the connection dialog yields
    ShellUi ui()
    {
        ShellUi u;
        u.askConnectionString = [this] {
            ++asked;
            if (!answer.isEmpty())
                WriteIniString("System", "ConnStr", answer);
            return answer;
        };
        u.report = [this](const Notice& n) { reports << n.text; };
        // The login callback always declines, so DataModuleCreate with this ui behaves as a
        // cancelled login, as in startupLogsOnce.
        u.login = [](TdmMain&) { return std::nullopt; };
        return u;
    }
};

// The lookup uses item data (the code), not the "[code]name" text. A failed QVERIFY2 returns only
// from this helper, but the test is still marked failed.
void select(QComboBox* box, const QString& code)
{
    const int i = box->findData(code);
    QVERIFY2(i >= 0, qPrintable(code));
    box->setCurrentIndex(i);
}

// Fills the dialog and presses "登陆"; the dialog's message, empty on success.
QString tryLogin(TfrmLogin& dlg, Messages::Recorder& rec, const QString& zt, const QString& oper,
                 const QString& pwd, const QDate& date)
{
    // The recorder is cleared so that rec.last() holds only what this press produced.
    rec.clear();
    select(dlg.cboZt, zt);
    select(dlg.cboName, oper);
    dlg.edtPwd->setText(pwd);
    dlg.edtDt->setDate(date);
    QTest::mouseClick(dlg.btnYes, Qt::LeftButton);
    return rec.last();
}

// The Script's answer stays empty, so this passes only when the stored setting from prepare
// already works.
void connectSystem(TdmMain& dm)
{
    Script s;
    QVERIFY(dm.ConnectSystemDatabase(s.ui()));
}

} // namespace

void TstLedgerLogin::connectFailures_data()
{
    QTest::addColumn<QString>("engine");
    // "fixture" is replaced with the fixture's real connection string in the test body.
    QTest::addColumn<QString>("stored");   // "fixture", "unreachable", "" or "garbage"
    QTest::addColumn<bool>("system");      // kvtsys exists
    QTest::addColumn<QString>("answer");   // what the connection dialog yields
    QTest::addColumn<QStringList>("reports");
    QTest::addColumn<int>("asked");
    // Port 1 on the loopback address has no server, so the master connection fails.
    const QString unreachable = "Engine=postgres;Host=127.0.0.1;Port=1;User=velmar;Auth=os;Database=master";
    for (const QString& e : TestEnv::engines()) {
        // The engine is appended to each tag so tags stay unique per engine. The test body matches
        // one tag by this exact form.
        auto row = [&](const char* name) { return &QTest::newRow(qPrintable(QString("%1 [%2]").arg(name, e))); };
        *row("no setting, dialog cancelled") << e << "" << true << "" << QStringList() << 1;
        *row("unreachable server, new setting saved")
            << e << unreachable << true << "fixture"
            << QStringList{"连接master库失败(*", "配置成功，请重新进入系统"} << 1;
        *row("unreachable server, dialog cancelled")
            << e << unreachable << true << "" << QStringList{"连接master库失败(*"} << 1;
        *row("unreadable setting") << e << "Engine=nonsense" << true << ""
                                   << QStringList{"连接master库失败(连接参数中的数据库引擎无法识别：nonsense)"} << 1;
        *row("no system database") << e << "fixture" << false << ""
                                   << QStringList{"系统库不存在，请运行“帐套管理”"} << 0;
        // Only sqlite keeps kvtsys as a file that can be overwritten to make it unreadable.
        if (e == "sqlite")
            *row("system database unreadable") << e << "fixture" << true << "" << QStringList{"连接系统库失败(*"} << 0;
    }
}

void TstLedgerLogin::connectFailures()
{
    QFETCH(QString, engine);
    QFETCH(QString, stored);
    QFETCH(bool, system);
    QFETCH(QString, answer);
    QFETCH(QStringList, reports);
    QFETCH(int, asked);
    TestFixture f(engine);
    if (system) {
        f.createSystem();
        // 4096 bytes of 'x' replace the database file, so the server connects but opening kvtsys
        // fails, with no dialog shown (asked 0).
        if (QTest::currentDataTag() == QStringLiteral("system database unreadable [sqlite]")) {
            QFile file(f.home() + "/data/kvtsys.db");
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QByteArray(4096, 'x'));
        }
    }
    WriteIniString("System", "ConnStr", stored == "fixture" ? f.connectionString() : stored);
    Script s;
    s.answer = answer == "fixture" ? f.connectionString() : answer;
    TdmMain dm;
    // Every row must end with a failed connection.
    QVERIFY(!dm.ConnectSystemDatabase(s.ui()));
    QCOMPARE(s.asked, asked);
    QCOMPARE(s.reports.size(), reports.size());
    for (int i = 0; i < reports.size(); ++i) {
        // An expected report ending in '*' is a prefix: the actual text must start with it and end
        // with ')', which closes the error detail.
        if (reports[i].endsWith('*'))
            QVERIFY2(s.reports[i].startsWith(reports[i].chopped(1)) && s.reports[i].endsWith(')'), qPrintable(s.reports[i]));
        else
            QCOMPARE(s.reports[i], reports[i]);
    }
    // Nothing is created by the ledger.
    if (!system)
        QVERIFY(!f.engine().databaseExists("kvtsys"));
    // A saved setting is for the next start.
    if (!s.answer.isEmpty())
        QCOMPARE(StoredConnectionString(), s.answer);
}

void TstLedgerLogin::firstStartAsksThenGoesOn()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    prepare(f);
    // An empty stored setting forces exactly one call of the connection dialog. The dialog's
    // answer is then used straight away, with no report.
    WriteIniString("System", "ConnStr", "");
    Script s;
    s.answer = f.connectionString();
    TdmMain dm;
    QVERIFY(dm.ConnectSystemDatabase(s.ui()));
    QCOMPARE(s.asked, 1);
    QVERIFY(s.reports.isEmpty());
    QCOMPARE(dm.conSys.name(), QStringLiteral("kvtsys"));
    // Two rows in ztparam show that the connection reached the kvtsys seeded by prepare.
    QCOMPARE(dm.conSys.scalar("select count(*) from ztparam").toInt(), 2);
}

void TstLedgerLogin::loginChecks_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("oper");
    QTest::addColumn<QString>("pwd");
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("message");
    for (const QString& e : TestEnv::engines()) {
        auto row = [&](const char* name) { return &QTest::newRow(qPrintable(QString("%1 [%2]").arg(name, e))); };
        *row("right password") << e << "002" << "Secret" << Year << "";
        *row("wrong password") << e << "002" << "nope" << Year << "密码不正确";
        *row("letter case differs") << e << "002" << "secret" << Year << "密码不正确";
        *row("spaces are not trimmed") << e << "002" << "Secret " << Year << "密码不正确";
        *row("empty password logs in empty") << e << "001" << "" << Year << "";
        *row("empty password refuses text") << e << "001" << "x" << Year << "密码不正确";
        *row("date in another year") << e << "002" << "Secret" << Year + 1 << "会计年份错误";
        *row("password checked before year") << e << "002" << "nope" << Year - 1 << "密码不正确";
    }
}

// In the row "password checked before year", the password and the year are both wrong, and the
// password refusal is the one shown.
void TstLedgerLogin::loginChecks()
{
    QFETCH(QString, engine);
    QFETCH(QString, oper);
    QFETCH(QString, pwd);
    QFETCH(int, year);
    QFETCH(QString, message);
    TestFixture f(engine);
    prepare(f);
    TdmMain dm;
    connectSystem(dm);
    Messages::Recorder rec;
    TfrmLogin dlg(dm);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("系统登陆"));
    // Before FormShow, the date field already defaults to today.
    QCOMPARE(dlg.edtDt->date(), QDate::currentDate());
    // FormShow fills both combo boxes. Item 0 is set "000" and item 1 is operator "002", so items
    // follow code order.
    dlg.FormShow();
    QCOMPARE(dlg.cboZt->itemText(0), QStringLiteral("[000]演示帐套"));
    QCOMPARE(dlg.cboName->itemText(1), QStringLiteral("[002]张会计"));
    QCOMPARE(tryLogin(dlg, rec, "000", oper, pwd, QDate(year, 5, 20)), message);
    if (!message.isEmpty()) {
        QCOMPARE(rec.records.last().caption, QStringLiteral("提示"));
        QCOMPARE(rec.records.last().kind, Messages::Kind::Refusal);
        // A refused press leaves the dialog open with its result still Rejected.
        QCOMPARE(dlg.result(), int(QDialog::Rejected)); // still open
        // Another attempt with the right entries succeeds.
        const QString right = oper == "001" ? QString() : QStringLiteral("Secret");
        QCOMPARE(tryLogin(dlg, rec, "000", oper, right, QDate(Year, 5, 20)), QString());
    }
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.loginResult().session.OperatorNo, oper);
    // BusinessDate is the chosen date as yyyy-MM-dd, here May 20 of Year.
    QCOMPARE(dlg.loginResult().session.BusinessDate, QStringLiteral("%1-05-20").arg(Year));
    // The dialog writes only a refused password to the log, under the operator's name.
    Query q = dm.conSys.exec("select opername, ztname, mm from xlog order by xh");
    if (message == QStringLiteral("密码不正确")) {
        QVERIFY(q.next());
        QCOMPARE(q.str(0), dm.conSys.scalar("select opername from operator where operno=?", {oper}).toString());
        QCOMPARE(q.str(1), QStringLiteral("演示帐套"));
        QCOMPARE(q.str(2), QStringLiteral("登陆失败(ledger)：密码不正确"));
        // After the single refused password, the last wait recorded by the test support is 1.
        QCOMPARE(TestLoginWaits().last(), 1);
    }
    QVERIFY(!q.next());
}

void TstLedgerLogin::emptyPasswordSetsNewOneFirst()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    prepare(f);
    TdmMain dm;
    connectSystem(dm);
    Messages::Recorder rec;
    // admin has no password yet: after the login he sets one, or does not get in.
    bool asked = false;
    // The first round cancels setting a password and the second sets one. Both rounds log in as
    // "001" with an empty password.
    for (bool setsOne : {false, true}) {
        // ModalDriver runs this callback on the modal widget that RunLoginDialog opens.
        ModalDriver login([&](QWidget* w) {
            auto* dlg = qobject_cast<TfrmLogin*>(w);
            QVERIFY(dlg);
            // The second dialog is opened as the login closes.
            auto* pwd = new ModalDriver([&](QWidget* pw) {
                auto* d = qobject_cast<TfrmOperatorPwd*>(pw);
                QVERIFY(d);
                asked = true;
                QCOMPARE(d->windowTitle(), QStringLiteral("设置新密码"));
                // No old password exists to enter, so that field is disabled.
                QVERIFY(!d->edtOldPwd->isEnabled());
                if (!setsOne) {
                    QTest::mouseClick(d->btnCancel, Qt::LeftButton);
                    return;
                }
                // Five characters are below the six-character minimum, so the first confirm is
                // refused and the dialog stays open for the next entry.
                QTest::keyClicks(d->edtPwd, "short");
                QTest::keyClicks(d->edtPwd1, "short");
                QTest::mouseClick(d->btnYes, Qt::LeftButton);
                QCOMPARE(rec.last(), QStringLiteral("密码不能少于6个字符"));
                d->edtPwd->setText("admin-pw");
                d->edtPwd1->setText("admin-pw");
                QTest::mouseClick(d->btnYes, Qt::LeftButton);
            });
            pwd->setParent(dlg->parent() ? dlg->parent() : qApp);
            select(dlg->cboZt, "000");
            select(dlg->cboName, "001");
            dlg->edtPwd->clear();
            dlg->edtDt->setDate(QDate(Year, 5, 20));
            QTest::mouseClick(dlg->btnYes, Qt::LeftButton);
        });
        // A result is returned only when a new password was set; a cancel leaves the login without
        // a session.
        const std::optional<LoginResult> r = RunLoginDialog(dm);
        QVERIFY(asked);
        QCOMPARE(r.has_value(), setsOne);
    }
    Database sys = f.engine().open("kvtsys");
    // A separate connection reads the final state: the second round stored the new password's
    // hash.
    QVERIFY(OperatorPasswordMatches(sys, "001", "admin-pw"));
    // The newest xlog entry is the password change, logged under the operator's name.
    QCOMPARE(sys.scalar("select mm from xlog order by xh desc limit 1").toString(), QStringLiteral("修改密码"));
    QCOMPARE(sys.scalar("select opername from xlog order by xh desc limit 1").toString(), QStringLiteral("admin"));
}

void TstLedgerLogin::sessionFromAccountSet()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    prepare(f);
    TdmMain dm;
    connectSystem(dm);
    Messages::Recorder rec;
    TfrmLogin dlg(dm);
    dlg.FormShow();
    // Set "001" is chosen as operator "003" with the password "x" and a date in April of Year.
    QCOMPARE(tryLogin(dlg, rec, "001", "003", "x", QDate(Year, 4, 2)), QString());
    const LoginResult& r = dlg.loginResult();
    QCOMPARE(r.zt.name(), QStringLiteral("kvt001"));
    QCOMPARE(r.session.OperatorName, QStringLiteral("李主管"));
    QCOMPARE(r.session.AccountSetCode, QStringLiteral("001"));
    QCOMPARE(r.session.AccountSetName, QStringLiteral("第二帐套"));
    QCOMPARE(r.session.AccountYear, Year);
    QCOMPARE(r.session.StartMonth, 3);
    QCOMPARE(r.session.SupervisorName, QStringLiteral("王会计"));
    const AccountCodeLayout& l = r.session.CodeLayout;
    QCOMPARE(l.LevelCount, 3);
    QCOMPARE(l.MaxLength, 9);
    // Per-level lengths 3, 3 and 3 accumulate to 3, 6 and 9.
    QCOMPARE((QList<int>{l.CumulativeLength[1], l.CumulativeLength[2], l.CumulativeLength[3]}), (QList<int>{3, 6, 9}));
    // The four-character code "1001" matches none of the cumulative lengths 3, 6 or 9, and gets
    // level 0.
    QCOMPARE(l.AccountLevel("1001"), 0);

    // "000" is the demonstration set's database.
    TfrmLogin again(dm);
    again.FormShow();
    QCOMPARE(tryLogin(again, rec, "000", "003", "x", QDate(Year, 4, 2)), QString());
    QCOMPARE(again.loginResult().zt.name(), QStringLiteral("kvtdemo"));
    // For set "000", 4+2 gives a cumulative length of 6 at level 2.
    QCOMPARE(again.loginResult().session.CodeLayout.CumulativeLength[2], 6);
}

void TstLedgerLogin::operatorNameWhole()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    prepare(f);
    // The name holds a bracket, a quote, a semicolon and SQL comment marks. It must come back
    // whole in the session and in xlog, even though combo items are shown as "[code]name".
    const QString name = QStringLiteral("王]五'; drop table xlog; --");
    Database sys = f.engine().open("kvtsys");
    sys.exec("insert into operator(operno, opername, pwd) values('0]9', ?, ?)", {name, HashPassword("p")});
    TdmMain dm;
    connectSystem(dm);
    Messages::Recorder rec;
    TfrmLogin dlg(dm);
    dlg.FormShow();
    QCOMPARE(tryLogin(dlg, rec, "000", "0]9", "p", QDate(Year, 1, 5)), QString());
    QCOMPARE(dlg.loginResult().session.OperatorNo, QStringLiteral("0]9"));
    QCOMPARE(dlg.loginResult().session.OperatorName, name);
    // The log entry is written from the adopted session. One exact name in xlog also shows that
    // the xlog table still exists.
    dm.AdoptLogin(dlg.loginResult());
    dm.Log("登陆财务系统");
    QCOMPARE(sys.scalar("select opername from xlog").toString(), name);
}

void TstLedgerLogin::missingAccountSetStaysInDialog()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    prepare(f);
    Database sys = f.engine().open("kvtsys");
    // This ztparam row has no account-set database behind it.
    sys.exec("insert into ztparam(ztcode, ztname, xyear, kmjs) values('002', '已删除的帐套', ?, 1)", {QString::number(Year)});
    TdmMain dm;
    connectSystem(dm);
    Messages::Recorder rec;
    TfrmLogin dlg(dm);
    dlg.FormShow();
    // Choosing the set tries to connect at once and shows a refusal. The operator list then stays
    // empty, and the button stays enabled.
    select(dlg.cboZt, "002");
    QVERIFY2(rec.last().startsWith(QStringLiteral("连接帐套失败(")), qPrintable(rec.last()));
    QCOMPARE(rec.records.last().kind, Messages::Kind::Refusal);
    QCOMPARE(dlg.cboName->count(), 0);
    QVERIFY(dlg.btnYes->isEnabled());
    // Pressing "登陆" on it says the same and goes nowhere.
    rec.clear();
    QTest::mouseClick(dlg.btnYes, Qt::LeftButton);
    QVERIFY(rec.last().startsWith(QStringLiteral("连接帐套失败(")));
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    // Choosing an account set that exists goes on as usual.
    QCOMPARE(tryLogin(dlg, rec, "001", "002", "Secret", QDate(Year, 6, 1)), QString());
    QCOMPARE(dlg.loginResult().zt.name(), QStringLiteral("kvt001"));
}

void TstLedgerLogin::noAccountSets()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    prepare(f);
    f.engine().open("kvtsys").exec("delete from ztparam");
    TdmMain dm;
    connectSystem(dm);
    Messages::Recorder rec;
    TfrmLogin dlg(dm);
    dlg.FormShow();
    // With no sets listed, operators still come from kvtsys, but the login is refused with the
    // year message.
    QCOMPARE(dlg.cboZt->count(), 0);
    select(dlg.cboName, "001");
    QTest::mouseClick(dlg.btnYes, Qt::LeftButton);
    QCOMPARE(rec.last(), QStringLiteral("会计年份错误"));
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
}

void TstLedgerLogin::startupLogsOnce()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    prepare(f);
    Database sys = f.engine().open("kvtsys");
    // One Script serves both parts below. Its empty answer is never used, because prepare stored a
    // working setting.
    Script s;

    // A cancelled login ends the start-up and writes nothing.
    {
        TdmMain dm;
        // With the default ui the login callback declines, so DataModuleCreate fails before
        // anything is logged.
        QVERIFY(!dm.DataModuleCreate(s.ui()));
        QCOMPARE(sys.scalar("select count(*) from xlog").toInt(), 0);
    }

    // A successful one fills the session, keeps the set open and writes one entry.
    TdmMain dm;
    ShellUi ui = s.ui();
    // This callback replaces the declining one and drives a real dialog to a successful login on
    // set "001".
    ui.login = [](TdmMain& d) -> std::optional<LoginResult> {
        Messages::Recorder rec;
        TfrmLogin dlg(d);
        dlg.FormShow();
        if (!tryLogin(dlg, rec, "001", "002", "Secret", QDate(Year, 2, 3)).isEmpty())
            return std::nullopt;
        return dlg.loginResult();
    };
    QVERIFY(dm.DataModuleCreate(ui));
    QCOMPARE(dm.session.OperatorName, QStringLiteral("张会计"));
    QCOMPARE(dm.conZt.name(), QStringLiteral("kvt001"));
    // The set kept open as conZt is kvt001, whose zz_kjq table has 12 rows.
    QCOMPARE(dm.conZt.scalar("select count(*) from zz_kjq").toInt(), 12);
    // The second q.next() check proves that exactly one xlog row was written for the successful
    // start-up.
    Query q = sys.exec("select opername, ztname, mm from xlog");
    QVERIFY(q.next());
    QCOMPARE(q.str("opername"), QStringLiteral("张会计"));
    QCOMPARE(q.str("ztname"), QStringLiteral("第二帐套"));
    QCOMPARE(q.str("mm"), QStringLiteral("登陆财务系统"));
    QVERIFY(!q.next());
}

// The class is declared in this .cpp file, so its moc output has to be included after QTEST_MAIN.
QTEST_MAIN(TstLedgerLogin)
#include "tst_ledgerlogin.moc"
