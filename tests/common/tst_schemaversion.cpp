#include <QtTest>

#include <QCryptographicHash>
#include <QProcess>
#include <QSqlRecord>

#include "common/errors.h"
#include "common/schemaversion.h"
#include "common/widgets/messages.h"
#include "common/widgets/upgradenotes.h"
#include "ledger/books/books.h"
#include "tests/support/testsupport.h"

// Databases record their schema version; an older one is upgraded on open,
// a newer one refused. The fixture is a home as the first schema left it.
class TstSchemaVersion : public QObject {
    Q_OBJECT
private slots:
    void init() { SchemaVersion::TakeNotes(); }
    void firstSchemaUpgradesWithItsBooksUnchanged_data() { TestEnv::addEngineRows(); }
    void firstSchemaUpgradesWithItsBooksUnchanged();
    void upgradedSchemaIsTheNewOne_data() { TestEnv::addEngineRows(); }
    void upgradedSchemaIsTheNewOne();
    void unrecordedLaterSchemaUpgrades_data() { TestEnv::addEngineRows(); }
    void unrecordedLaterSchemaUpgrades();
    void newerDatabaseRefusedUntouched_data() { TestEnv::addEngineRows(); }
    void newerDatabaseRefusedUntouched();
    void failedStepKeepsTheStepsBefore_data() { TestEnv::addEngineRows(); }
    void failedStepKeepsTheStepsBefore();
    void heldByAnOlderProgramWaitsThenRefuses_data() { TestEnv::addEngineRows(); }
    void heldByAnOlderProgramWaitsThenRefuses();
};

namespace {

int recorded(Database& db) { return db.scalar("select version from velmar_schema").toInt(); }

QStringList logTexts(Database& sys)
{
    QStringList texts;
    Query q = sys.exec("select ztname, mm from xlog order by xh");
    while (q.next())
        texts << q.str(0) + ':' + q.str(1);
    return texts;
}

// Every table's columns and every index as the engine's catalogue has them, in
// one order: two databases with the same shape give the same list.
QStringList shapeOf(Database& db)
{
    QStringList shape;
    if (db.isPostgres()) {
        Query c = db.exec("select table_name, column_name, data_type, is_nullable, coalesce(column_default,'') "
                          "from information_schema.columns where table_schema='public'");
        while (c.next())
            shape << QStringList{c.str(0), c.str(1), c.str(2), c.str(3), c.str(4)}.join(' ');
        Query i = db.exec("select indexdef from pg_indexes where schemaname='public'");
        while (i.next())
            shape << i.str(0);
        Query o = db.exec("select c.relname, coalesce(array_to_string(c.reloptions, ','),'') from pg_class c "
                          "join pg_namespace n on n.oid=c.relnamespace where n.nspname='public' and c.relkind='r'");
        while (o.next())
            shape << o.str(0) + QStringLiteral(" options ") + o.str(1);
    } else {
        Query t = db.exec("select name from sqlite_master where type='table' and name not like 'sqlite%'");
        QStringList tables;
        while (t.next())
            tables << t.str(0);
        for (const QString& table : tables) {
            Query c = db.exec("select name, lower(type), \"notnull\", coalesce(dflt_value,''), pk from pragma_table_info(?)",
                              {table});
            while (c.next())
                shape << QStringList{table, c.str(0), c.str(1), c.str(2), c.str(3), c.str(4)}.join(' ');
            Query i = db.exec("select l.name, l.\"unique\", group_concat(i.name) from pragma_index_list(?) l, "
                              "pragma_index_info(l.name) i group by l.name, l.\"unique\"",
                              {table});
            while (i.next())
                shape << QStringList{table, i.str(0), i.str(1), i.str(2)}.join(' ');
        }
    }
    shape.sort();
    return shape;
}

QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

void TstSchemaVersion::firstSchemaUpgradesWithItsBooksUnchanged()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    f.createFirstSchemaHome();

    Database zt = f.engine().open("kvt001");
    QCOMPARE(recorded(zt), SchemaVersion::Current());
    Database sys = f.engine().open("kvtsys");
    QCOMPARE(recorded(sys), SchemaVersion::Current());

    // The balances as the fixture's vouchers give them by hand (January and
    // February posted; March's voucher is not, and the report reads postings).
    SessionContext s = TestFixture::session({4, 2, 2}, 2026, 1);
    QMap<QString, QList<double>> got; // opening debit/credit, debit, credit, closing debit/credit
    for (const Books::BalanceRow& r : Books::AccountBalanceReport(zt, s, {1, 3, {}, {}, true, false}))
        got.insert(r.kmcode, {r.qcjje, r.qcdje, r.jje, r.dje, r.qmjje, r.qmdje});
    QCOMPARE(got.value("1001"), (QList<double>{5000, 0, 0, 1200.5, 3799.5, 0}));
    QCOMPARE(got.value("100201"), (QList<double>{50000, 0, 11300, 5000, 56300, 0}));
    QCOMPARE(got.value("1002"), (QList<double>{50000, 0, 11300, 5000, 56300, 0}));
    QCOMPARE(got.value("1122"), (QList<double>{0, 0, 11300, 11300, 0, 0}));
    QCOMPARE(got.value("2202"), (QList<double>{0, 20000, 5000, 0, 0, 15000}));
    QCOMPARE(got.value("6001"), (QList<double>{0, 0, 0, 11300, 0, 11300}));
    QCOMPARE(got.value("6602"), (QList<double>{0, 0, 1200.5, 0, 1200.5, 0}));
    // What the steps added reads as a new set has it; the closed months stay closed.
    QCOMPARE(zt.scalar("select count(*) from zz_pzmaster where jzpid=0").toInt(), 5);
    QCOMPARE(zt.scalar("select jzsy from zz_jzmaster where pid=1").toInt(), 0);
    QCOMPARE(zt.scalar("select count(*) from params where pid=25 and pvalue=''").toInt(), 1);
    QCOMPARE(zt.scalar("select count(*) from zz_bbhl").toInt(), 0);
    QCOMPARE(zt.scalar("select count(*) from zz_kjq where ended=1").toInt(), 2);
    QCOMPARE(sys.scalar("select flag from roles where roleid=1701").toInt(), 0);
    // The fixed assets' tables, and their commands grantable.
    QCOMPARE(zt.scalar("select count(*) from fa_card").toInt() + zt.scalar("select count(*) from fa_change").toInt(), 0);
    QCOMPARE(sys.scalar("select flag from roles where roleid=2119").toInt(), 0);

    // Told once (one box, a line for each database), logged once per database, in the set's own name.
    Messages::Recorder rec;
    Messages::TellSchemaUpgrades(nullptr);
    Messages::TellSchemaUpgrades(nullptr);
    QCOMPARE(rec.records.size(), 1);
    const QStringList notes = rec.last().split('\n');
    QCOMPARE(notes.size(), 2);
    const QString toCurrent = QStringLiteral("由版本1升级到版本%1").arg(SchemaVersion::Current());
    QVERIFY(notes.join('\n').contains(QStringLiteral("帐套[001]的数据库结构已") + toCurrent));
    QVERIFY(notes.join('\n').contains(QStringLiteral("系统帐套的数据库结构已") + toCurrent));
    const QStringList log = logTexts(sys);
    QCOMPARE(log.size(), 3);
    QCOMPARE(log.filter(QStringLiteral("旧版测试公司:帐套[001]的数据库结构已") + toCurrent).size(), 1);
    QCOMPARE(log.filter(QStringLiteral("系统帐套:系统帐套的数据库结构已") + toCurrent).size(), 1);

    // The embedded engine kept the file as it was.
    if (engine == QLatin1String("sqlite")) {
        const QString copy = f.home() + "/data/kvt001.db.v1.bak";
        QVERIFY(QFile::exists(copy));
        QCOMPARE(QFile::permissions(copy) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        {
            QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "copy");
            raw.setDatabaseName(copy);
            QVERIFY(raw.open());
            QVERIFY(!raw.tables().contains("velmar_schema"));
            QCOMPARE(raw.record("zz_pzmaster").indexOf("jzpid"), -1);
            QSqlQuery q("select count(*) from zz_pzdetail", raw);
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 10);
        }
        QSqlDatabase::removeDatabase("copy");
    }

    // Opened again: nothing to do, nothing written.
    zt.close();
    sys.close();
    Database again = f.engine().open("kvt001");
    QCOMPARE(recorded(again), SchemaVersion::Current());
    QVERIFY(SchemaVersion::TakeNotes().isEmpty());
    Database sys2 = f.engine().open("kvtsys");
    QCOMPARE(logTexts(sys2).size(), 3);
}

// Whatever a step adds must be what the schema script gives a new database:
// an upgraded set and system database have the shape of new ones.
void TstSchemaVersion::upgradedSchemaIsTheNewOne()
{
    QFETCH(QString, engine);
    TestFixture old(engine);
    old.createFirstSchemaHome();
    TestFixture fresh(engine);
    fresh.createSystem();
    Database newSet = fresh.createAccountSet("kvt001");
    Database upgradedSet = old.engine().open("kvt001");
    QCOMPARE(shapeOf(upgradedSet), shapeOf(newSet));
    Database newSys = fresh.engine().open("kvtsys");
    Database upgradedSys = old.engine().open("kvtsys");
    QCOMPARE(shapeOf(upgradedSys), shapeOf(newSys));
    QCOMPARE(recorded(newSet), SchemaVersion::Current());
}

// Programs before versions were recorded laid the schema of their day, so a
// database without a version may already hold what the early steps add: it
// still opens, upgraded, to the shape of a new one.
void TstSchemaVersion::unrecordedLaterSchemaUpgrades()
{
    QFETCH(QString, engine);
    TestFixture old(engine);
    old.createSystem();
    {
        Database zt = old.createAccountSet("kvt001");
        zt.exec("drop table velmar_schema");
        Database sys = old.engine().open("kvtsys");
        sys.exec("drop table velmar_schema");
    }
    TestFixture fresh(engine);
    fresh.createSystem();
    Database newSet = fresh.createAccountSet("kvt001");
    Database upgradedSys = old.engine().open("kvtsys");
    Database upgradedSet = old.engine().open("kvt001");
    QCOMPARE(recorded(upgradedSet), SchemaVersion::Current());
    QCOMPARE(recorded(upgradedSys), SchemaVersion::Current());
    QCOMPARE(shapeOf(upgradedSet), shapeOf(newSet));
    Database newSys = fresh.engine().open("kvtsys");
    QCOMPARE(shapeOf(upgradedSys), shapeOf(newSys));
}

void TstSchemaVersion::newerDatabaseRefusedUntouched()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    f.createSystem();
    const int newer = SchemaVersion::Current() + 1;
    {
        Database zt = f.createAccountSet("kvt001");
        zt.exec("update velmar_schema set version=?", {newer});
    }
    const QString file = f.home() + "/data/kvt001.db";
    const QByteArray before = fileHash(file);
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            f.engine().open("kvt001");
            QFAIL("a newer database was opened");
        } catch (const VelmarError& e) {
            // Both versions named; the second attempt finds the same, so nothing was changed.
            QVERIFY2(e.message().contains(QStringLiteral("版本为%1").arg(newer)), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("版本%1及以前").arg(SchemaVersion::Current())), qPrintable(e.message()));
        }
    }
    if (engine == QLatin1String("sqlite")) {
        QCOMPARE(fileHash(file), before);
        QVERIFY(!QFile::exists(file + QStringLiteral(".v%1.bak").arg(newer)));
    }
    Database sys = f.engine().open("kvtsys");
    QCOMPARE(sys.scalar("select count(*) from xlog").toInt(), 0);
    QVERIFY(SchemaVersion::TakeNotes().isEmpty());
}

// A step that fails leaves the database at the step before it, whole, and
// says why; the steps already done are not done again.
void TstSchemaVersion::failedStepKeepsTheStepsBefore()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    f.createFirstSchemaHome();
    // A trigger of the user's own in the way of the chart parameter's step (the
    // scripts' steps leave alone what is already there, so no table can be).
    {
        Database raw = f.engine().open("kvtsys"); // upgrades the system database only
        Q_UNUSED(raw);
    }
    SchemaVersion::TakeNotes();
    const bool pg = engine != QLatin1String("sqlite");
    int failedAt = 0;
    {
        // Put the obstacle in through a connection the engine does not upgrade:
        // a restore's working name, renamed into place.
        f.engine().renameDatabase("kvt001", "kvtnew001");
        Database work = f.engine().open("kvtnew001");
        if (pg) {
            work.exec("create function blockparams() returns trigger language plpgsql as "
                      "'begin raise exception ''blocked''; end'");
            work.exec("create trigger blockparams before insert on params for each row execute function blockparams()");
        } else {
            work.exec("create trigger blockparams before insert on params begin select raise(abort, 'blocked'); end");
        }
        work.close();
        f.engine().renameDatabase("kvtnew001", "kvt001");
    }
    try {
        f.engine().open("kvt001");
        QFAIL("the step in the way went through");
    } catch (const DbError&) {
        failedAt = 4;
    }
    QCOMPARE(failedAt, 4);
    QVERIFY(SchemaVersion::TakeNotes().isEmpty());
    f.engine().renameDatabase("kvt001", "kvtnew001");
    {
        Database work = f.engine().open("kvtnew001");
        QCOMPARE(recorded(work), 3);
        QCOMPARE(work.scalar("select count(*) from params where pid=25").toInt(), 0);
        work.exec(pg ? "drop trigger blockparams on params" : "drop trigger blockparams");
    }
    f.engine().renameDatabase("kvtnew001", "kvt001");
    Database zt = f.engine().open("kvt001");
    QCOMPARE(recorded(zt), SchemaVersion::Current());
    QCOMPARE(zt.scalar("select count(*) from params where pid=25").toInt(), 1);
    const QStringList notes = SchemaVersion::TakeNotes();
    QCOMPARE(notes.size(), 1);
    QVERIFY(notes[0].startsWith(QStringLiteral("帐套[001]的数据库结构已由版本3升级到版本%1").arg(SchemaVersion::Current())));
    if (engine == QLatin1String("sqlite"))
        QVERIFY(notes[0].endsWith(QStringLiteral("，升级前的数据库保存在") + f.home() + "/data/kvt001.db.v3.bak"));
}

// An older program still has the database open: the upgrade waits for it,
// then refuses, and nothing is changed or copied; once it has gone the next
// open upgrades.
void TstSchemaVersion::heldByAnOlderProgramWaitsThenRefuses()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    f.createFirstSchemaHome();
    f.engine().open("kvtsys");
    SchemaVersion::TakeNotes();

    // The older program: on the embedded engine a read lock on the claim file
    // beside the database, on the server a session of its own.
    QProcess older;
    const ConnectionSettings cs = f.engine().settings();
    const QString serverDb = cs.prefix + "kvt001";
    if (engine == QLatin1String("sqlite")) {
        older.start("python3", {"-c", "import fcntl,sys; f=open(sys.argv[1],'a+'); fcntl.lockf(f, fcntl.LOCK_SH); "
                                      "print('held', flush=True); sys.stdin.read()",
                                f.home() + "/data/kvt001.claim"});
    } else {
        older.start("psql", {"-h", cs.host, "-p", QString::number(cs.port), "-U", cs.user, "-d", serverDb, "-q", "-c",
                             "select 'held'", "-c", "select pg_sleep(60)"});
    }
    QVERIFY(older.waitForReadyRead(20000));
    QVERIFY(older.readAll().contains("held"));

    SchemaVersion::SetClaimWait(500);
    try {
        f.engine().open("kvt001");
        QFAIL("upgraded under another program's feet");
    } catch (const VelmarError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("帐套[001]需要由数据库结构版本1升级到版本%1").arg(SchemaVersion::Current())),
                 qPrintable(e.message()));
    }
    SchemaVersion::SetClaimWait(30000);
    older.kill();
    older.waitForFinished();
    QVERIFY(SchemaVersion::TakeNotes().isEmpty());
    if (engine == QLatin1String("sqlite"))
        QVERIFY(!QFile::exists(f.home() + "/data/kvt001.db.v1.bak"));
    // Still the first schema: the version table comes with the first step.
    f.engine().renameDatabase("kvt001", "kvtnew001");
    {
        Database work = f.engine().open("kvtnew001");
        QVERIFY(!work.handle().tables().contains("velmar_schema"));
    }
    f.engine().renameDatabase("kvtnew001", "kvt001");
    Database zt = f.engine().open("kvt001");
    QCOMPARE(recorded(zt), SchemaVersion::Current());
}

QTEST_GUILESS_MAIN(TstSchemaVersion)
#include "tst_schemaversion.moc"
