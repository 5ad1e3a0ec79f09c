#include <QtTest>

#include "common/activitylog.h"
#include "common/passwords.h"
#include "common/signon.h"
#include "sysadmin/backup.h"
#include "sysadmin/logview.h"
#include "sysadmin/operators.h"
#include "sysadmin/permissions.h"
#include "tests/sysadmin/adminfixture.h"

using namespace SysAdmin;

// Passwords, logins and what the log says of them, on every engine: the rules
// a new password must pass, the reset by an administrator and the change it
// forces, the growing wait after failed logins, refusals and failures in the log,
// and the log window's filter.
class TstSignOn : public QObject {
    Q_OBJECT
private slots:
    void newPasswordRules_data();
    void newPasswordRules();
    void clerkChangesOwnPassword_data() { TestEnv::addEngineRows(); }
    void clerkChangesOwnPassword();
    void seededOperatorsSetTheirOwn_data() { TestEnv::addEngineRows(); }
    void seededOperatorsSetTheirOwn();
    void resetForcesChangeAtNextLogin_data() { TestEnv::addEngineRows(); }
    void resetForcesChangeAtNextLogin();
    void failedLoginsWaitLonger_data() { TestEnv::addEngineRows(); }
    void failedLoginsWaitLonger();
    void refusalsAndFailuresLogged_data() { TestEnv::addEngineRows(); }
    void refusalsAndFailuresLogged();
    void rightsLogSaysWhatChanged_data() { TestEnv::addEngineRows(); }
    void rightsLogSaysWhatChanged();
    void logFilter_data() { TestEnv::addEngineRows(); }
    void logFilter();
};

namespace {
QString lastLog(AdminFixture& a) { return a.sys().scalar("select mm from xlog order by xh desc limit 1").toString(); }

// A clock the test moves by hand.
struct TestClock {
    QDateTime t = QDateTime(QDate(2026, 3, 1), QTime(9, 0));
    TestClock()
    {
        CurrentLoginPacing().now = [this] { return t; };
    }
    ~TestClock() { CurrentLoginPacing().now = [] { return QDateTime::currentDateTime(); }; }
};
} // namespace

void TstSignOn::newPasswordRules_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("oldPwd");
    QTest::addColumn<QString>("newPwd");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("refusal");
    for (const QString& e : TestEnv::engines()) {
        auto row = [&](const char* name) { return &QTest::newRow(qPrintable(QString("%1 [%2]").arg(name, e))); };
        *row("changed") << e << "old-pw-1" << "新的密码abc" << "新的密码abc" << "";
        *row("six characters are enough") << e << "old-pw-1" << "abcdef" << "abcdef" << "";
        *row("six Chinese characters count as six") << e << "old-pw-1" << "一二三四五六" << "一二三四五六" << "";
        *row("five are not") << e << "old-pw-1" << "abcde" << "abcde" << "密码不能少于6个字符";
        *row("empty refused") << e << "old-pw-1" << "" << "" << "密码不能少于6个字符";
        *row("confirmation checked first") << e << "old-pw-1" << "abc" << "abd" << "两次输入的密码不一致";
        *row("wrong old password") << e << "OLD-PW-1" << "abcdef" << "abcdef" << "输入的旧密码不正确";
        *row("same as the old") << e << "old-pw-1" << "old-pw-1" << "old-pw-1" << "新密码不能与旧密码相同";
    }
}

void TstSignOn::newPasswordRules()
{
    QFETCH(QString, engine);
    QFETCH(QString, oldPwd);
    QFETCH(QString, newPwd);
    QFETCH(QString, confirmation);
    QFETCH(QString, refusal);
    AdminFixture a(engine);
    a.sys().exec("update operator set pwd=? where operno='002'", {HashPassword("old-pw-1")});
    const QString before = a.sys().scalar("select pwd from operator where operno='002'").toString();
    try {
        ChangeOperatorPassword(a.sys(), "002", "张会计", oldPwd, newPwd, confirmation);
        QVERIFY2(refusal.isEmpty(), "not refused");
        QVERIFY(OperatorPasswordMatches(a.sys(), "002", newPwd));
    } catch (const VelmarError& e) {
        QCOMPARE(e.message(), refusal);
        QCOMPARE(a.sys().scalar("select pwd from operator where operno='002'").toString(), before);
    }
    // A new operator is held to the same rules of length and confirmation.
    const NewOperator in{"010", "王出纳", newPwd, confirmation, {}};
    const bool lengthOrConfirmation = refusal.startsWith("密码不能") || refusal.startsWith("两次");
    QCOMPARE(CheckNewOperator(a.sys(), in), lengthOrConfirmation ? refusal : QString());
}

void TstSignOn::clerkChangesOwnPassword()
{
    QFETCH(QString, engine);
    AdminFixture a(engine, "张会计");
    a.dm.Session.OperatorNo = "002";
    QVERIFY(!MayUse(a.sys(), "张会计", PermissionCode::ChangePassword));
    ChangeOwnPassword(a.dm, "", "zhang-2026", "zhang-2026");
    QVERIFY(OperatorPasswordMatches(a.sys(), "002", "zhang-2026"));
    Query q = a.sys().exec("select opername, mm from xlog order by xh desc limit 1");
    QVERIFY(q.next());
    QCOMPARE(q.str(0), QStringLiteral("张会计"));
    QCOMPARE(q.str(1), QStringLiteral("修改密码"));
    // A new password equal to the old one is no change.
    try {
        ChangeOwnPassword(a.dm, "zhang-2026", "zhang-2026", "zhang-2026");
        QFAIL("the same password accepted");
    } catch (const VelmarError& e) {
        QCOMPARE(e.message(), QStringLiteral("新密码不能与旧密码相同"));
    }
    // The password is nowhere in the log.
    QCOMPARE(a.count("select count(*) from xlog where mm like '%zhang%'"), 0);
}

void TstSignOn::seededOperatorsSetTheirOwn()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Initializer::SetInitialPassword("Adm1n-pw");
    Initializer::EnsureSystemDatabases(f.engine());
    Initializer::SetInitialPassword(QString());
    Database sys = f.engine().open("kvtsys");
    // The administrator's password is his alone.
    const SignOnOutcome admin = SignOn(sys, "sysadmin", "admin", "001", "Adm1n-pw", SysAdminLogName());
    QVERIFY(admin.ok && !admin.mustChangePassword);
    for (const QString& no : {QStringLiteral("002"), QStringLiteral("003")}) {
        QVERIFY(!OperatorPasswordMatches(sys, no, "Adm1n-pw"));
        // Without a password of their own they get in only to set one.
        const SignOnOutcome clerk = SignOn(sys, "ledger", OperatorName(sys, no), no, "", "演示帐套");
        QVERIFY(clerk.ok && clerk.mustChangePassword);
        QVERIFY(PasswordMustBeChanged(sys, no, ""));
    }
}

void TstSignOn::resetForcesChangeAtNextLogin()
{
    QFETCH(QString, engine);
    AdminFixture a(engine);
    a.sys().exec("update operator set pwd=? where operno='002'", {HashPassword("forgotten")});
    ResetPassword(a.dm, "002", "temp-123", "temp-123");
    QCOMPARE(lastLog(a), QStringLiteral("重置操作员张会计的密码"));
    QVERIFY(!OperatorPasswordMatches(a.sys(), "002", "forgotten"));

    SignOnOutcome o = SignOn(a.sys(), "ledger", "张会计", "002", "temp-123", "演示帐套");
    QVERIFY(o.ok && o.mustChangePassword);
    // Keeping the password the administrator gave is not setting one's own.
    QVERIFY_THROWS_EXCEPTION(VelmarError, ChangeOperatorPassword(a.sys(), "002", "张会计", "temp-123", "temp-123", "temp-123"));
    ChangeOperatorPassword(a.sys(), "002", "张会计", "temp-123", "mine-456", "mine-456");
    o = SignOn(a.sys(), "ledger", "张会计", "002", "mine-456", "演示帐套");
    QVERIFY(o.ok && !o.mustChangePassword);

    // Refusals: a short password, the administrator's own, oneself.
    auto refusalOf = [&](const QString& no, const QString& pw) {
        try {
            ResetPassword(a.dm, no, pw, pw);
        } catch (const VelmarError& e) {
            return e.message();
        }
        return QString();
    };
    QCOMPARE(refusalOf("002", "abc"), QStringLiteral("密码不能少于6个字符"));
    QCOMPARE(refusalOf("001", "temp-123"), QStringLiteral("admin的密码只能由本人修改"));
    QCOMPARE(refusalOf("999", "temp-123"), QStringLiteral("操作员不存在"));
    // An operator who may manage operators still cannot take admin's password.
    a.sys().exec("insert into rolelist(opername,roleid) values('李主管',3301)");
    a.dm.Session = {"003", "李主管", "2026-03-01"};
    QCOMPARE(refusalOf("001", "temp-123"), QStringLiteral("admin的密码只能由本人修改"));
    QCOMPARE(refusalOf("003", "temp-123"), QStringLiteral("请用“修改密码”修改自己的密码"));
    // Without the right the reset is refused, and the refusal logged.
    a.dm.Session = {"002", "张会计", "2026-03-01"};
    QCOMPARE(refusalOf("003", "temp-123"), QStringLiteral("您没有“操作员管理”的权限"));
    QCOMPARE(lastLog(a), QStringLiteral("拒绝执行(sysadmin)：您没有“操作员管理”的权限"));
    QVERIFY(o.ok && OperatorPasswordMatches(a.sys(), "002", "mine-456"));
}

void TstSignOn::failedLoginsWaitLonger()
{
    QFETCH(QString, engine);
    AdminFixture a(engine);
    a.sys().exec("update operator set pwd=? where operno='002'", {HashPassword("right-pw")});
    TestClock clock;
    auto fail = [&](const QString& typed, const QString& no) {
        const SignOnOutcome o = SignOn(a.sys(), "ledger", typed, no, "wrong", "演示帐套");
        clock.t = clock.t.addSecs(40);
        return o.ok ? -1 : o.waitSeconds;
    };
    QList<int> waits;
    for (int i = 0; i < 7; ++i)
        waits << fail("张会计", "002");
    QCOMPARE(waits, (QList<int>{1, 2, 4, 8, 16, 30, 30}));
    // A name nobody holds is paced the same, on its own count.
    QCOMPARE(fail("nobody", QString()), 1);
    QCOMPARE(fail("nobody", QString()), 2);
    // A name longer than any operator's is counted and logged cut to the column's width.
    QCOMPARE(fail(QString(80, 'x'), QString()), 1);
    QCOMPARE(a.sys().scalar("select opername from xlog order by xh desc limit 1").toString(), QString(50, 'x'));
    // Named by number, the operator's count goes on.
    QCOMPARE(fail("002", "002"), 30);
    // A success forgets the failures.
    QVERIFY(SignOn(a.sys(), "ledger", "张会计", "002", "right-pw", "演示帐套").ok);
    QCOMPARE(fail("张会计", "002"), 1);
    QCOMPARE(fail("张会计", "002"), 2);
    // So does an hour without one.
    clock.t = clock.t.addSecs(LoginFailureMemoryMinutes * 60);
    QCOMPARE(fail("张会计", "002"), 1);

    QCOMPARE(FailedLoginDelay(0), 0);
    QCOMPARE(FailedLoginDelay(1000), 30);
}

void TstSignOn::refusalsAndFailuresLogged()
{
    QFETCH(QString, engine);
    AdminFixture a(engine);
    // A failed login, under the operator's name and the program's.
    SignOn(a.sys(), "sysadmin", "李主管", "003", "nope", SysAdminLogName());
    SignOn(a.sys(), "velmar", "stranger", QString(), "nope", SysAdminLogName());
    Query q = a.sys().exec("select opername, ztname, mm from xlog order by xh desc limit 2");
    QVERIFY(q.next());
    QCOMPARE(q.str(0), QStringLiteral("stranger"));
    QCOMPARE(q.str(2), QStringLiteral("登陆失败(velmar)：操作员不存在"));
    QVERIFY(q.next());
    QCOMPARE(q.str(0), QStringLiteral("李主管"));
    QCOMPARE(q.str(1), QStringLiteral("系统帐套"));
    QCOMPARE(q.str(2), QStringLiteral("登陆失败(sysadmin)：密码不正确"));
    QCOMPARE(a.count("select count(*) from xlog where mm like '%nope%'"), 0);

    // A refused command.
    a.dm.Session = {"002", "张会计", "2026-03-01"};
    QVERIFY_THROWS_EXCEPTION(VelmarError, Backup(a.dm, a.f.home() + "/bk"));
    QCOMPARE(lastLog(a), QStringLiteral("拒绝执行(sysadmin)：您没有“备份帐套”的权限"));

    // A failed backup is logged as a failure, with its cause; a good one names its archive.
    a.dm.Session = {"001", "admin", "2026-03-01"};
    QVERIFY_THROWS_EXCEPTION(VelmarError, Backup(a.dm, a.f.home() + "/no/such/folder"));
    QCOMPARE(lastLog(a), QStringLiteral("备份帐套失败(备份位置不存在)"));
    QDir().mkpath(a.f.home() + "/bk");
    const BackupResult r = Backup(a.dm, a.f.home() + "/bk");
    QCOMPARE(lastLog(a), QStringLiteral("备份帐套：") + r.archive);
}

void TstSignOn::rightsLogSaysWhatChanged()
{
    QFETCH(QString, engine);
    AdminFixture a(engine);
    AddOperator(a.dm, {"010", "王出纳", "cash-pw1", "cash-pw1", {}});
    QVERIFY(SaveRoles(a.dm, "王出纳", {1003, 1001}, {}));
    QCOMPARE(lastLog(a), QStringLiteral("设定操作员王出纳的权限：增加填制凭证、凭证审核"));
    QVERIFY(SaveRoles(a.dm, "王出纳", {1005}, {1001}));
    QCOMPARE(lastLog(a), QStringLiteral("设定操作员王出纳的权限：增加凭证过账；取消填制凭证"));
    // Nothing to write: nothing logged, and the caller is told.
    const int entries = a.count("select count(*) from xlog");
    QVERIFY(!SaveRoles(a.dm, "王出纳", {1005}, {1001}));
    QVERIFY(!SaveRoles(a.dm, "王出纳", {}, {}));
    QCOMPARE(a.count("select count(*) from xlog"), entries);
}

void TstSignOn::logFilter()
{
    QFETCH(QString, engine);
    AdminFixture a(engine);
    a.sys().exec("delete from xlog");
    const QList<QVariantList> rows = {
        {1, "2026-02-28 23:59:59", "admin", "系统帐套", "备份帐套：bk1.vqa"},
        {2, "2026-03-01 00:00:00", "张会计", "演示帐套", "新增凭证记-1"},
        {3, "2026-03-01 12:00:00", "admin", "系统帐套", "重置操作员张会计的密码"},
        {4, "2026-03-02 08:00:00", "张会计", "演示帐套", "修改密码"},
        {5, "2026-03-03 00:00:00", "李主管", "演示帐套", "完成100%_记"},
    };
    for (const QVariantList& r : rows)
        a.sys().exec("insert into xlog(xh,dt,opername,ztname,mm) values(?,?,?,?,?)", r);
    auto find = [&](const QDate& from, const QDate& to, const QString& oper, const QString& text) {
        QList<qint64> xh;
        for (const LogEntry& e : FindLogEntries(a.sys(), {from, to, oper, text}))
            xh << e.xh;
        return xh;
    };
    const QDate d1(2026, 3, 1), d2(2026, 3, 2);
    QCOMPARE(find(d1, d2, {}, {}), (QList<qint64>{2, 3, 4}));
    QCOMPARE(find(d1, d1, {}, {}), (QList<qint64>{2, 3}));
    QCOMPARE(find({}, {}, "张会计", {}), (QList<qint64>{2, 4}));
    QCOMPARE(find({}, {}, {}, "密码"), (QList<qint64>{3, 4}));
    QCOMPARE(find(d1, d2, "admin", "密码"), (QList<qint64>{3}));
    // The wildcards of LIKE are plain text here.
    QCOMPARE(find({}, {}, {}, "100%_"), (QList<qint64>{5}));
    QCOMPARE(find({}, {}, {}, "%"), (QList<qint64>{5}));
    QCOMPARE(LogOperatorNames(a.sys()), (QStringList{"admin", "张会计", "李主管"}));
}

QTEST_MAIN(TstSignOn)
#include "tst_sysadmin_signon.moc"
