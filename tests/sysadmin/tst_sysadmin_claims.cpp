/*
 * Qt test cases that run the system administration operations through an AdminFixture, with one
 * data row per engine that TestEnv lists and per case. Each test builds its state with the
 * fixture's helpers: it creates a set, opens a set's database and counts rows in the system
 * database. It then runs the operation and checks both the VelmarError text it throws and the rows
 * left behind. heldDatabaseRefused uses an OtherProgram holding a connection to stand for a
 * competing program. The other tests look at what creation and initialisation leave behind, down
 * to the numbering of log entries.
 */
#include <QtTest>

#include "common/activitylog.h"
#include "common/routines.h"
#include "sysadmin/accountsets.h"
#include "sysadmin/backup.h"
#include "sysadmin/maintenance.h"
#include "tests/sysadmin/adminfixture.h"

using namespace SysAdmin;

// What replaces, removes or empties a database waits for nobody: it is refused
// while another program has the database open and leaves everything as it
// was. Creation never drops a database it did not leave half-built itself,
// and the activity log keeps the trace of whoever emptied it.
class TstClaimsAdmin : public QObject {
    Q_OBJECT
private slots:
    // Each engine gets four rows, one per Op, with the operation stored as an int so the column
    // needs no metatype for Op.
    void heldDatabaseRefused_data();
    void heldDatabaseRefused();
    void creationNeverDestroys_data();
    void creationNeverDestroys();
    void initialisationLogged_data();
    void initialisationLogged();
};

namespace {

// EmptySystem is the only operation aimed at the system database; the other three act on set 001.
enum class Op { Delete, EmptySet, Restore, EmptySystem };

// Three code levels of lengths 4, 2 and 2 give account codes of 4, 6 and 8 characters; the
// remaining three length slots stay zero.
AccountSetInput newSet(const QString& code)
{
    AccountSetInput in;
    in.code = code;
    in.name = QStringLiteral("二号");
    in.master = QStringLiteral("李主管");
    in.start = QDate(2026, 1, 1);
    in.levels = 3;
    in.lengths = {4, 2, 2, 0, 0, 0};
    in.clsid = 1;
    in.pzType = 1;
    return in;
}

// Returns the message of a VelmarError thrown by f, or an empty string when f returns normally;
// any other exception escapes and fails the test.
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

void TstClaimsAdmin::heldDatabaseRefused_data()
{
    // Adds the engine column that the tests read with QFETCH(QString, engine).
    TestEnv::addEngineColumn();
    QTest::addColumn<int>("op");
    for (const QString& e : TestEnv::engines()) {
        QTest::newRow(qPrintable(e + ": set deletion")) << e << int(Op::Delete);
        QTest::newRow(qPrintable(e + ": data clearing of a set")) << e << int(Op::EmptySet);
        QTest::newRow(qPrintable(e + ": restore of a set")) << e << int(Op::Restore);
        QTest::newRow(qPrintable(e + ": initialisation of the system")) << e << int(Op::EmptySystem);
    }
}

void TstClaimsAdmin::heldDatabaseRefused()
{
    QFETCH(QString, engine);
    QFETCH(int, op);
    AdminFixture a(engine);
    CreateAccountSet(a.dm, newSet("001"));
    // The system case holds kvtsys and the others hold kvt001, the "kvt" plus set code naming also
    // used for kvt002 and kvt005 below.
    const bool system = Op(op) == Op::EmptySystem;
    const QString held = system ? QStringLiteral("kvtsys") : QStringLiteral("kvt001");
    QTemporaryDir box;
    RestoreRequest restore;
    // The backup is taken before the row xh=7 is inserted, so the archive lacks that row; the
    // check after a successful restore relies on this.
    if (Op(op) == Op::Restore) {
        restore.archive = Backup(a.dm, box.path()).path;
        restore.codes = QStringList{"001"};
    }
    // What the operation would remove, written after the backup.
    a.open("001").exec("insert into zz_brief(xh,brief) values(7,'提现')");
    // These baselines are taken before the refused call, and the QVERIFY keeps the later equality
    // checks from passing on empty tables.
    const int accounts = a.open("001").scalar("select count(*) from zz_kmzd").toInt();
    const int rights = a.count("select count(*) from rolelist");
    QVERIFY(accounts > 0 && rights > 0);
    // Captures by reference so the same call can run twice: first while the database is held,
    // where it must be refused, and then after stop, where it must succeed.
    const auto run = [&] {
        switch (Op(op)) {
        case Op::Delete:
            DeleteAccountSet(a.dm, "001");
            break;
        case Op::EmptySet:
            InitialiseData(a.dm, "001", {InitGroup::Accounts});
            break;
        case Op::Restore:
            Restore(a.dm, restore);
            break;
        case Op::EmptySystem:
            InitialiseData(a.dm, QString(), {InitGroup::Rights});
            break;
        }
    };

    OtherProgram other;
    // The other program must really hold the database before the operation runs, or the refusal
    // would not be tested.
    QCOMPARE(other.open(a.f.connectionString(), held), QStringLiteral("open"));
    // Counted after the other program opened and before the call, so the only entry the call can
    // add is its own.
    const int logged = a.count("select count(*) from xlog");
    // The system database and a set give different refusal texts; the set's text names its code.
    QCOMPARE(refusalOf(run), system ? QStringLiteral("系统帐套正在使用中，请先退出使用该帐套的程序")
                                    : QStringLiteral("帐套[001]正在使用中，请先退出使用该帐套的程序"));
    // Nothing lost and the other program still at work; a refused restore is
    // logged as the failure it is, the other operations leave no entry.
    QCOMPARE(a.count("select count(*) from ztparam where ztcode='001'"), 1);
    // The row written after the backup survives, which shows that a refused restore wrote nothing
    // into the set.
    QCOMPARE(a.open("001").scalar("select brief from zz_brief where xh=7").toString(), QStringLiteral("提现"));
    QCOMPARE(a.open("001").scalar("select count(*) from zz_kmzd").toInt(), accounts);
    QCOMPARE(a.count("select count(*) from rolelist"), rights);
    if (Op(op) == Op::Restore) {
        QCOMPARE(a.count("select count(*) from xlog"), logged + 1);
        // The entry with the highest xh is the newest one, and it records the restore failure with
        // the same reason.
        QCOMPARE(a.sys().scalar("select mm from xlog where xh=(select max(xh) from xlog)").toString(),
                 QStringLiteral("恢复失败(帐套[001]正在使用中，请先退出使用该帐套的程序)"));
    } else {
        QCOMPARE(a.count("select count(*) from xlog"), logged);
    }

    // Once the other program lets go, the identical call has to go through; if it threw, the
    // exception would fail the test.
    other.stop();
    run();
    switch (Op(op)) {
    case Op::Delete:
        QVERIFY(!a.exists("001"));
        QCOMPARE(a.count("select count(*) from ztparam where ztcode='001'"), 0);
        break;
    case Op::EmptySet:
        QCOMPARE(a.open("001").scalar("select count(*) from zz_kmzd").toInt(), 0);
        break;
    case Op::Restore:
        // After the restore the set matches the backup: the later row is gone and the account
        // count is back to the baseline.
        QCOMPARE(a.open("001").scalar("select count(*) from zz_brief where xh=7").toInt(), 0);
        QCOMPARE(a.open("001").scalar("select count(*) from zz_kmzd").toInt(), accounts);
        break;
    case Op::EmptySystem:
        QCOMPARE(a.count("select count(*) from rolelist"), 0);
        break;
    }
    // Done, and the database open to the programs again.
    if (Op(op) != Op::Delete)
        QCOMPARE(other.open(a.f.connectionString(), held), QStringLiteral("open"));
}

// Three states of a leftover kvt002 database; rebuilt says whether CreateAccountSet may replace
// it.
void TstClaimsAdmin::creationNeverDestroys_data()
{
    TestEnv::addEngineColumn();
    QTest::addColumn<QString>("left");
    QTest::addColumn<bool>("rebuilt");
    for (const QString& e : TestEnv::engines()) {
        QTest::newRow(qPrintable(e + ": a set no list shows")) << e << "set" << false;
        QTest::newRow(qPrintable(e + ": marked by an interrupted creation")) << e << "marked" << true;
        QTest::newRow(qPrintable(e + ": ended before the mark")) << e << "empty" << true;
    }
}

void TstClaimsAdmin::creationNeverDestroys()
{
    QFETCH(QString, engine);
    QFETCH(QString, left);
    QFETCH(bool, rebuilt);
    AdminFixture a(engine);
    Engine& e = a.f.engine();
    if (left == QLatin1String("set")) {
        // As a restore of an older system database leaves a set: its database
        // there, its row gone.
        CreateAccountSet(a.dm, newSet("002"));
        a.open("002").exec("insert into zz_brief(xh,brief) values(7,'提现')");
        a.sys().exec("delete from ztparam where ztcode='002'");
    } else {
        // A bare database. The "marked" row adds the velmar_halfbuilt marker and a stray table,
        // while the "empty" row leaves it with no tables; both count as half-built.
        e.createDatabase("kvt002");
        if (left == QLatin1String("marked")) {
            Database d = e.open("kvt002");
            d.exec("create table velmar_halfbuilt(started text)");
            d.exec("create table zz_brief(xh integer, brief text)");
        }
    }
    const QString refusal = refusalOf([&] { CreateAccountSet(a.dm, newSet("002")); });
    // The database is not replaced: its row survives and no ztparam entry appears for 002.
    if (!rebuilt) {
        QCOMPARE(refusal, QStringLiteral("数据库kvt002已存在，不能用它创建新帐套"));
        QCOMPARE(a.open("002").scalar("select brief from zz_brief where xh=7").toString(), QStringLiteral("提现"));
        QCOMPARE(a.count("select count(*) from ztparam where ztcode='002'"), 0);
        return;
    }
    // A half-built database is rebuilt: the chart of accounts is filled, the marker table is gone
    // and the set is listed once.
    QCOMPARE(refusal, QString());
    Database made = a.open("002");
    QVERIFY(made.scalar("select count(*) from zz_kmzd").toInt() > 0);
    QVERIFY(!made.handle().tables().contains("velmar_halfbuilt"));
    QCOMPARE(a.count("select count(*) from ztparam where ztcode='002'"), 1);
}

// Where the expected entry contains %1, the log itself is emptied, and the placeholder takes the
// number of entries deleted.
void TstClaimsAdmin::initialisationLogged_data()
{
    TestEnv::addEngineColumn();
    QTest::addColumn<QString>("code");
    QTest::addColumn<QList<int>>("groups");
    QTest::addColumn<QString>("entry");
    using G = InitGroup;
    for (const QString& e : TestEnv::engines()) {
        QTest::newRow(qPrintable(e + ": data clearing of a set"))
            << e << "000" << QList<int>{int(G::Accounts), int(G::Currencies)} << "帐套初始化[000]：凭证、会计科目、币别";
        // An empty code addresses the system database.
        QTest::newRow(qPrintable(e + ": rights, the log kept"))
            << e << "" << QList<int>{int(G::Rights)} << "帐套初始化[系统帐套]：操作员权限";
        QTest::newRow(qPrintable(e + ": the log emptied"))
            << e << "" << QList<int>{int(G::Log)} << "帐套初始化[系统帐套]：系统日志，删除日志%1条";
        // Choosing Operators also clears rights and the log, and the entry names all three.
        QTest::newRow(qPrintable(e + ": operators take the log along"))
            << e << "" << QList<int>{int(G::Operators)} << "帐套初始化[系统帐套]：操作员权限、系统日志、操作员，删除日志%1条";
    }
}

void TstClaimsAdmin::initialisationLogged()
{
    QFETCH(QString, engine);
    QFETCH(QString, code);
    QFETCH(QList<int>, groups);
    QFETCH(QString, entry);
    AdminFixture a(engine);
    // The two entries guarantee entries >= 2, so the single entry left after an emptying differs
    // from the starting count.
    a.dm.Log("一");
    a.dm.Log("二");
    const int entries = a.count("select count(*) from xlog");
    // count returns the scalar as an int, so it also serves for max(xh).
    const int last = a.count("select max(xh) from xlog");
    QVERIFY(entries >= 2);
    QSet<InitGroup> chosen;
    for (int g : groups)
        chosen << InitGroup(g);
    InitialiseData(a.dm, code, chosen);

    const bool emptied = entry.contains("%1");
    // For example, with five entries before the call, %1 becomes 5.
    if (emptied)
        entry = entry.arg(entries);
    // When the log was emptied, only the initialisation entry remains; otherwise that entry is
    // added to the existing ones.
    QCOMPARE(a.count("select count(*) from xlog"), emptied ? 1 : entries + 1);
    Query q = a.sys().exec("select xh,dt,opername,ztname from xlog where mm=?", {entry});
    QVERIFY2(q.next(), qPrintable(entry));
    // The new entry takes last + 1 even when the table was emptied, so xh numbering does not
    // restart.
    QCOMPARE(q.i(0), qint64(last + 1));
    QVERIFY(QDateTime::fromString(q.str(1), "yyyy-MM-dd HH:mm:ss").isValid());
    QCOMPARE(q.str(2), QStringLiteral("admin"));
    QCOMPARE(q.str(3), SysAdminLogName());
    // The numbering goes on where it was.
    a.dm.Log("三");
    // The next ordinary entry follows at last + 2.
    QCOMPARE(a.count("select max(xh) from xlog"), last + 2);
}

QTEST_GUILESS_MAIN(TstClaimsAdmin)
#include "tst_sysadmin_claims.moc"
