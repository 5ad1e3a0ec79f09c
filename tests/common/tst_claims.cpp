#include <QtTest>
#include <QSqlDatabase>
#include <QSqlError>

#include "common/claims.h"
#include "common/connsettings.h"
#include "tests/support/testsupport.h"

// Claims on databases: a program that has a database open keeps those who
// would replace, remove or empty it away, and such a one keeps the programs
// out until it is done.
class TstClaims : public QObject {
    Q_OBJECT
private slots:
    void openByAnotherProgramRefuses_data();
    void openByAnotherProgramRefuses();
    void claimKeepsOtherProgramsOut_data() { TestEnv::addEngineRows(); }
    void claimKeepsOtherProgramsOut();
    void ownConnectionsDoNotStandInTheWay_data() { TestEnv::addEngineRows(); }
    void ownConnectionsDoNotStandInTheWay();
    void foreignServerSessionRefuses();
    void claimOfEndedProgramDoesNotLockOut();
};

namespace {

bool onServer(const QString& engine) { return engine == QLatin1String("postgres"); }

QString refusalOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const VelmarError& e) {
        return e.message();
    }
    return {};
}

} // namespace

void TstClaims::openByAnotherProgramRefuses_data()
{
    TestEnv::addEngineColumn();
    QTest::addColumn<QString>("db");
    QTest::addColumn<QString>("refusal");
    for (const QString& e : TestEnv::engines()) {
        QTest::newRow(qPrintable(e + ": account set")) << e << "kvt001" << "帐套[001]正在使用中，请先退出使用该帐套的程序";
        QTest::newRow(qPrintable(e + ": demonstration set")) << e << "kvtdemo" << "帐套[000]正在使用中，请先退出使用该帐套的程序";
        QTest::newRow(qPrintable(e + ": system")) << e << "kvtsys" << "系统帐套正在使用中，请先退出使用该帐套的程序";
    }
}

void TstClaims::openByAnotherProgramRefuses()
{
    QFETCH(QString, engine);
    QFETCH(QString, db);
    QFETCH(QString, refusal);
    TestFixture f(engine);
    f.createAccountSet(db);
    OtherProgram other;
    QCOMPARE(other.open(f.connectionString(), db), QStringLiteral("open"));
    QCOMPARE(refusalOf([&] { f.engine().claimExclusive(db); }), refusal);
    // Refused twice: the first refusal gave nothing away.
    QCOMPARE(refusalOf([&] { f.engine().claimExclusive(db); }), refusal);
    other.stop();
    DatabaseClaim claim = f.engine().claimExclusive(db);
    claim.release();
    // And given back: the other program opens it again.
    QCOMPARE(other.open(f.connectionString(), db), QStringLiteral("open"));
}

void TstClaims::claimKeepsOtherProgramsOut()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    f.createAccountSet();
    OtherProgram other;
    {
        const DatabaseClaim claim = f.engine().claimExclusive("kvt001");
        QCOMPARE(other.open(f.connectionString(), "kvt001"),
                 QStringLiteral("refused 帐套[001]正在恢复或维护，请稍后再试"));
        // A second claim, another administrator's, is refused as well.
        if (onServer(engine)) {
            std::unique_ptr<Engine> second = Engine::create(f.engine().settings());
            QCOMPARE(refusalOf([&] { second->claimExclusive("kvt001"); }),
                     QStringLiteral("帐套[001]正在使用中，请先退出使用该帐套的程序"));
        }
    }
    QCOMPARE(other.open(f.connectionString(), "kvt001"), QStringLiteral("open"));
}

void TstClaims::ownConnectionsDoNotStandInTheWay()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database mine = f.createAccountSet();
    // Another engine object of the same program is the same program.
    std::unique_ptr<Engine> second = Engine::create(f.engine().settings());
    Database alsoMine = second->open("kvt001");
    {
        const DatabaseClaim claim = f.engine().claimExclusive("kvt001");
        mine.exec("insert into zz_brief(xh,brief) values(1,'a')");
        QCOMPARE(alsoMine.scalar("select count(*) from zz_brief").toInt(), 1);
    }
    // The claim given back leaves the program's own connections as they were.
    mine.exec("insert into zz_brief(xh,brief) values(2,'b')");
    QCOMPARE(alsoMine.scalar("select count(*) from zz_brief").toInt(), 2);
    OtherProgram other;
    QCOMPARE(other.open(f.connectionString(), "kvt001"), QStringLiteral("open"));
}

// A session of any other client on the server counts, not only the programs'.
void TstClaims::foreignServerSessionRefuses()
{
    if (!TestEnv::engines().contains("postgres"))
        QSKIP("server only");
    TestFixture f("postgres");
    f.createAccountSet();
    const ConnectionSettings s = f.engine().settings();
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase("QPSQL", "foreign");
        raw.setHostName(s.host);
        raw.setPort(s.port);
        raw.setUserName(s.user);
        raw.setDatabaseName(s.prefix + "kvt001");
        QVERIFY2(raw.open(), qPrintable(raw.lastError().text()));
        QCOMPARE(refusalOf([&] { f.engine().claimExclusive("kvt001"); }),
                 QStringLiteral("帐套[001]正在使用中，请先退出使用该帐套的程序"));
        raw.close();
    }
    QSqlDatabase::removeDatabase("foreign");
    QCOMPARE(refusalOf([&] { f.engine().claimExclusive("kvt001"); }), QString());
}

// A program that ended while it held a claim (killed, its machine gone) must
// not keep the database closed for ever.
void TstClaims::claimOfEndedProgramDoesNotLockOut()
{
    if (!TestEnv::engines().contains("postgres"))
        QSKIP("server only");
    TestFixture f("postgres");
    f.createAccountSet();
    const QString server = f.engine().settings().prefix + "kvt001";
    f.engine().open("master").exec(QStringLiteral("alter database \"%1\" allow_connections false").arg(server));
    OtherProgram other;
    QCOMPARE(other.open(f.connectionString(), "kvt001"), QStringLiteral("open"));
}

QTEST_GUILESS_MAIN(TstClaims)
#include "tst_claims.moc"
