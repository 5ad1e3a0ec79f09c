#include <QtTest>

#include "common/activitylog.h"
#include "common/initializer.h"
#include "common/passwords.h"
#include "tests/support/testsupport.h"

// First run: the system database and the demonstration set, the activity log,
// passwords.
class TstInitializer : public QObject {
    Q_OBJECT
private slots:
    void firstRunCreatesBothDatabases_data() { TestEnv::addEngineRows(); }
    void firstRunCreatesBothDatabases();
    void failedCreationLeavesNothing_data() { TestEnv::addEngineRows(); }
    void failedCreationLeavesNothing();
    void templateHasItsRows_data() { TestEnv::addEngineRows(); }
    void templateHasItsRows();
    void activityLogNumbers_data() { TestEnv::addEngineRows(); }
    void activityLogNumbers();
    void passwords_data();
    void passwords();
};

static QStringList columnsOf(Database& db, const QString& table)
{
    Query q = db.exec(QStringLiteral("select * from ") + table + QStringLiteral(" where 1=0"));
    QStringList cols;
    for (int i = 0; i < q.columnCount(); ++i)
        cols << q.columnName(i);
    return cols;
}

void TstInitializer::firstRunCreatesBothDatabases()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    f.createSystemAndDemo(QStringLiteral("s3cret"));
    QVERIFY(f.engine().databaseExists("kvtsys"));
    QVERIFY(f.engine().databaseExists("kvtdemo"));
    Database sys = f.engine().open("kvtsys");
    QCOMPARE(columnsOf(sys, "xlog"), (QStringList{"xh", "dt", "opername", "ztname", "kjq", "mm"}));
    QCOMPARE(columnsOf(sys, "ztparam"), (QStringList{"ztcode", "ztname", "xyear", "master", "sdate", "kmjs", "kmc0", "kmc1",
                                                     "kmc2", "kmc3", "kmc4", "kmc5", "kmc6", "pztype"}));
    Query admin = sys.exec("select pwd from operator where opername='admin'");
    QVERIFY(admin.next());
    const QString stored = admin.str(0);
    QVERIFY(!stored.contains("s3cret"));
    QVERIFY(VerifyPassword("s3cret", stored));
    QVERIFY(!VerifyPassword("", stored));
    QCOMPARE(sys.scalar("select count(*) from ztparam where ztcode='000'").toInt(), 1);

    Database demo = f.engine().open("kvtdemo");
    QCOMPARE(columnsOf(demo, "zz_kmye"), (QStringList{"xyear", "xmonth", "kmcode", "jje", "jsl", "jwje", "dje", "dsl", "dwje"}));
    QCOMPARE(demo.scalar("select count(*) from zz_kjq").toInt(), 12);

    // A second run finds both and changes nothing.
    QVERIFY(!Initializer::EnsureSystemDatabases(f.engine()));
}

void TstInitializer::failedCreationLeavesNothing()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    f.createSystem();
    Initializer::SetDemoFinisher([](Database&, Database&) { throw DbError("boom"); });
    QVERIFY_THROWS_EXCEPTION(DbError, Initializer::EnsureSystemDatabases(f.engine()));
    Initializer::SetDemoFinisher({});
    QVERIFY(!f.engine().databaseExists("kvtdemo"));
    // Running it again completes the work.
    QVERIFY(Initializer::EnsureSystemDatabases(f.engine()));
    QVERIFY(f.engine().databaseExists("kvtdemo"));
}

void TstInitializer::templateHasItsRows()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet("kvt001", 2027);
    Query q = db.exec("select pid from params order by pid");
    QList<int> pids;
    while (q.next())
        pids << int(q.i(0));
    QCOMPARE(pids, (QList<int>{0, 18, 20, 21, 22, 23, 24, 25}));
    QCOMPARE(db.scalar("select edt from zz_kjq where kjq=2").toString(), QStringLiteral("2027-02-28"));
    QCOMPARE(db.scalar("select sdt from zz_kjq where kjq=12").toString(), QStringLiteral("2027-12-01"));
    QCOMPARE(db.scalar("select count(*) from zz_pztype").toInt(), 1);
}

void TstInitializer::activityLogNumbers()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database sys = f.createSystem();
    sys.exec("delete from xlog");
    WriteActivityLog(sys, "admin", SysAdminLogName(), "登陆系统管理");
    QCOMPARE(sys.scalar("select xh from xlog").toInt(), 1);
    // Two connections writing in turn never share a number.
    Database other = f.engine().open("kvtsys");
    for (int i = 0; i < 10; ++i) {
        WriteActivityLog(sys, "张'会计", "演示帐套", "a");
        WriteActivityLog(other, "李主管", "演示帐套", "b");
    }
    QCOMPARE(sys.scalar("select count(distinct xh) from xlog").toInt(), 21);
    QCOMPARE(sys.scalar("select max(xh) from xlog").toInt(), 21);
    QCOMPARE(sys.scalar("select ztname from xlog where xh=1").toString(), QStringLiteral("系统帐套"));
    QCOMPARE(sys.scalar("select opername from xlog where xh=2").toString(), QStringLiteral("张'会计"));
}

void TstInitializer::passwords_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("empty is a password") << "";
    QTest::newRow("quotes and semicolons") << "a'b;c\"d";
    QTest::newRow("chinese") << "密码123";
}

void TstInitializer::passwords()
{
    QFETCH(QString, password);
    const QString h = HashPassword(password);
    QVERIFY(h.startsWith("$argon2"));
    QVERIFY(VerifyPassword(password, h));
    QVERIFY(!VerifyPassword(password + "x", h));
    QVERIFY(HashPassword(password) != h); // salted
    QVERIFY(!VerifyPassword(password, password)); // a plain text stored by mistake never matches
}

QTEST_GUILESS_MAIN(TstInitializer)
#include "tst_initializer.moc"
