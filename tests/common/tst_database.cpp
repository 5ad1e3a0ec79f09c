#include <QtTest>

#include "tests/support/testsupport.h"

// The database wrapper on every engine: bound values, NULL reads, transactions.
class TstDatabase : public QObject {
    Q_OBJECT
private slots:
    void hostileValuesAreData_data();
    void hostileValuesAreData();
    void nullReadsAsEmpty_data() { TestEnv::addEngineRows(); }
    void nullReadsAsEmpty();
    void unknownColumnIsAnError_data() { TestEnv::addEngineRows(); }
    void unknownColumnIsAnError();
    void transactionGuard_data() { TestEnv::addEngineRows(); }
    void transactionGuard();
    void failedCommitRollsBack_data();
    void failedCommitRollsBack();
    void lostConnectionOpensAgain_data() { TestEnv::addEngineRows(); }
    void lostConnectionOpensAgain();
    void likePrefixEscapes_data() { TestEnv::addEngineRows(); }
    void likePrefixEscapes();
    void roundExpr_data() { TestEnv::addEngineRows(); }
    void roundExpr();
    void statementErrorCarriesDriverText_data() { TestEnv::addEngineRows(); }
    void statementErrorCarriesDriverText();
    void databaseNamesAreValidated_data() { TestEnv::addEngineRows(); }
    void databaseNamesAreValidated();
    void lookupsWhileReadingRows_data() { TestEnv::addEngineRows(); }
    void lookupsWhileReadingRows();
    void dropRemovesDatabase_data() { TestEnv::addEngineRows(); }
    void dropRemovesDatabase();
    void halfBuiltDatabaseGoes_data();
    void halfBuiltDatabaseGoes();
    void scriptLinesForOneEngine_data() { TestEnv::addEngineRows(); }
    void scriptLinesForOneEngine();
    void insertRowsKeepsEveryValue_data() { TestEnv::addEngineRows(); }
    void insertRowsKeepsEveryValue();
};

void TstDatabase::hostileValuesAreData_data()
{
    TestEnv::addEngineColumn();
    QTest::addColumn<QString>("value");
    const QStringList values = {QStringLiteral("O'Brien"), QStringLiteral("100%"), QStringLiteral("a_b"),
                                QStringLiteral("x'; drop table params; --"), QStringLiteral("引号\"与；分号;"),
                                QStringLiteral("?"), QStringLiteral("\\")};
    for (const QString& e : TestEnv::engines())
        for (const QString& v : values)
            QTest::newRow(qPrintable(e + ": " + v)) << e << v;
}

void TstDatabase::hostileValuesAreData()
{
    QFETCH(QString, engine);
    QFETCH(QString, value);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    db.exec(QStringLiteral("insert into zz_brief(xh,brief) values(?,?)"), {1, value});
    QCOMPARE(db.scalar(QStringLiteral("select brief from zz_brief where brief=?"), {value}).toString(), value);
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from params")).toInt(), 8);
}

void TstDatabase::nullReadsAsEmpty()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    db.exec(QStringLiteral("insert into zz_kmye(xyear,xmonth,kmcode) values(?,?,?)"), {2026, 0, QStringLiteral("1001")});
    Query q = db.exec(QStringLiteral("select jje, jsl, kmcode from zz_kmye"));
    QVERIFY(q.next());
    QCOMPARE(q.d(QStringLiteral("jje")), 0.0);
    QCOMPARE(q.i(QStringLiteral("jsl")), 0);
    QCOMPARE(q.b(QStringLiteral("jje")), false);
    QVERIFY(!db.scalar(QStringLiteral("select kmcode from zz_kmzd where kmcode=?"), {QStringLiteral("9")}).isValid());
}

void TstDatabase::transactionGuard()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    auto count = [&] { return db.scalar(QStringLiteral("select count(*) from zz_brief")).toInt(); };
    {
        Transaction t(db);
        db.exec(QStringLiteral("insert into zz_brief(xh,brief) values(1,'a')"));
    } // not committed
    QCOMPARE(count(), 0);
    try {
        Transaction t(db);
        db.exec(QStringLiteral("insert into zz_brief(xh,brief) values(1,'a')"));
        db.exec(QStringLiteral("insert into zz_brief(xh,brief) values(1,'dup')")); // key violation
        t.commit();
        QFAIL("duplicate key accepted");
    } catch (const DbError&) {
    }
    QCOMPARE(count(), 0);
    QVERIFY(!db.inTransaction());
    {
        // An inner guard joins the outer transaction; the outer commit keeps both rows.
        Transaction outer(db);
        db.exec(QStringLiteral("insert into zz_brief(xh,brief) values(1,'a')"));
        {
            Transaction inner(db);
            db.exec(QStringLiteral("insert into zz_brief(xh,brief) values(2,'b')"));
            inner.commit();
        }
        outer.commit();
    }
    QCOMPARE(count(), 2);
    // Another connection sees only committed rows.
    Database other = f.engine().open(db.name());
    QCOMPARE(other.scalar(QStringLiteral("select count(*) from zz_brief")).toInt(), 2);
}

void TstDatabase::unknownColumnIsAnError()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    db.exec(QStringLiteral("insert into zz_kmye(xyear,xmonth,kmcode,jje) values(2026,0,'1001',5)"));
    Query q = db.exec(QStringLiteral("select jje as Amount, kmcode from zz_kmye"));
    QVERIFY(q.next());
    // Names are matched without regard to case (PostgreSQL folds them to lower case).
    QCOMPARE(q.d(QStringLiteral("amount")), 5.0);
    QCOMPARE(q.str(QStringLiteral("KMCODE")), QStringLiteral("1001"));
    QVERIFY_THROWS_EXCEPTION(DbError, q.str(QStringLiteral("jje")));
    QVERIFY_THROWS_EXCEPTION(DbError, q.i(QStringLiteral("kmcodes")));
    QVERIFY_THROWS_EXCEPTION(DbError, q.d(QStringLiteral("")));
    QVERIFY_THROWS_EXCEPTION(DbError, q.b(QStringLiteral("flag")));
    QVERIFY_THROWS_EXCEPTION(DbError, q.value(QStringLiteral("xmonth")));
    QVERIFY_THROWS_EXCEPTION(DbError, Query().str(QStringLiteral("kmcode")));
}

void TstDatabase::failedCommitRollsBack_data()
{
    TestEnv::addEngineColumn();
    QTest::addColumn<bool>("atCommit"); // else a statement inside failed and was caught
    for (const QString& e : TestEnv::engines()) {
        QTest::newRow(qPrintable(e + ": deferred check fails at COMMIT")) << e << true;
        QTest::newRow(qPrintable(e + ": statement failed inside, caller went on")) << e << false;
    }
}

void TstDatabase::failedCommitRollsBack()
{
    QFETCH(QString, engine);
    QFETCH(bool, atCommit);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    if (!db.isPostgres())
        db.exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    db.exec(QStringLiteral("create table t_parent(id integer primary key)"));
    db.exec(QStringLiteral("create table t_child(id integer primary key, parent integer "
                           "references t_parent(id) deferrable initially deferred)"));
    auto rows = [&] { return db.scalar(QStringLiteral("select count(*) from t_child")).toInt(); };
    {
        Transaction t(db);
        db.exec(QStringLiteral("insert into t_child(id,parent) values(1,?)"), {atCommit ? QVariant(99) : QVariant()});
        if (!atCommit) {
            try {
                db.exec(QStringLiteral("insert into t_child(id) values(1)")); // duplicate key
            } catch (const DbError&) {
            }
        }
        QVERIFY_THROWS_EXCEPTION(DbError, t.commit());
        QVERIFY(!db.inTransaction());
    }
    QCOMPARE(rows(), 0);
    // The connection is usable for the next transaction.
    Transaction t(db);
    db.exec(QStringLiteral("insert into t_parent(id) values(7)"));
    db.exec(QStringLiteral("insert into t_child(id,parent) values(2,7)"));
    t.commit();
    QCOMPARE(rows(), 1);
    QCOMPARE(f.engine().open(db.name()).scalar(QStringLiteral("select count(*) from t_child")).toInt(), 1);
}

void TstDatabase::lostConnectionOpensAgain()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    db.exec(QStringLiteral("insert into zz_brief(xh,brief) values(1,'a')"));
    f.cutConnection(db);
    QVERIFY_THROWS_EXCEPTION(DbError, db.exec(QStringLiteral("select count(*) from zz_brief")));
    TestFixture::restoreConnection(db);
    // The next command works again, a write included.
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from zz_brief")).toInt(), 1);
    Transaction t(db);
    db.exec(QStringLiteral("insert into zz_brief(xh,brief) values(2,'b')"));
    t.commit();
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from zz_brief")).toInt(), 2);
}

void TstDatabase::likePrefixEscapes()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    int n = 1;
    for (const char* b : {"10%off", "10xoff", "a_b", "axb", "a!b"})
        db.exec(QStringLiteral("insert into zz_brief(xh,brief) values(?,?)"), {n++, QString::fromUtf8(b)});
    auto starting = [&](const QString& p) {
        return db.scalar(QStringLiteral("select count(*) from zz_brief where brief like ?") + Database::likeEscapeClause(),
                         {Database::likePrefix(p)}).toInt();
    };
    QCOMPARE(starting(QStringLiteral("10%")), 1);
    QCOMPARE(starting(QStringLiteral("a_")), 1);
    QCOMPARE(starting(QStringLiteral("a!")), 1);
    QCOMPARE(starting(QStringLiteral("a")), 3);
}

void TstDatabase::roundExpr()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    db.exec(QStringLiteral("insert into zz_kmye(xyear,xmonth,kmcode,jje) values(2026,0,'1001',?)"), {0.1});
    db.exec(QStringLiteral("insert into zz_kmye(xyear,xmonth,kmcode,jje) values(2026,0,'1002',?)"), {0.2});
    const double v = db.scalar(QStringLiteral("select ") + db.roundExpr(QStringLiteral("sum(jje)"), 2)
                               + QStringLiteral(" from zz_kmye")).toDouble();
    QCOMPARE(v, 0.3);
}

void TstDatabase::statementErrorCarriesDriverText()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    try {
        db.exec(QStringLiteral("select nosuchcolumn from params"));
        QFAIL("no error");
    } catch (const DbError& e) {
        QVERIFY(e.message().contains(QLatin1String("nosuchcolumn")));
    }
}

void TstDatabase::databaseNamesAreValidated()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    for (const QString& bad : {QStringLiteral("kvt001; drop"), QStringLiteral("../etc"), QStringLiteral("kvtx"),
                               QStringLiteral("KVTSYS"), QStringLiteral("")}) {
        QVERIFY_THROWS_EXCEPTION(DbError, f.engine().createDatabase(bad));
        QVERIFY_THROWS_EXCEPTION(DbError, f.engine().open(bad));
    }
    QVERIFY(IsValidDatabaseName(QStringLiteral("kvt123")));
    QCOMPARE(AccountSetDatabaseName(QStringLiteral("000")), QStringLiteral("kvtdemo"));
    QCOMPARE(AccountSetDatabaseName(QStringLiteral("007")), QStringLiteral("kvt007"));
}

void TstDatabase::lookupsWhileReadingRows()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    for (int i = 1; i <= 300; ++i)
        db.exec(QStringLiteral("insert into zz_brief(xh,brief) values(?,?)"), {i, QString::number(i)});
    Query q = db.exec(QStringLiteral("select xh from zz_brief order by xh"));
    int seen = 0;
    while (q.next()) {
        ++seen;
        QCOMPARE(db.scalar(QStringLiteral("select brief from zz_brief where xh=?"), {q.i(0)}).toString(), QString::number(seen));
    }
    QCOMPARE(seen, 300);
}

void TstDatabase::dropRemovesDatabase()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet(QStringLiteral("kvt002"));
    QVERIFY(f.engine().databaseExists(QStringLiteral("kvt002")));
    f.engine().dropDatabase(QStringLiteral("kvt002"));
    QVERIFY(!f.engine().databaseExists(QStringLiteral("kvt002")));
}

void TstDatabase::halfBuiltDatabaseGoes_data()
{
    TestEnv::addEngineColumn();
    QTest::addColumn<bool>("completes");
    for (const QString& e : TestEnv::engines()) {
        QTest::newRow(qPrintable(e + ": fails half-way")) << e << false;
        QTest::newRow(qPrintable(e + ": completes")) << e << true;
    }
}

void TstDatabase::halfBuiltDatabaseGoes()
{
    QFETCH(QString, engine);
    QFETCH(bool, completes);
    TestFixture f(engine);
    const QString name = QStringLiteral("kvtdemo"); // the fixture clears it from the server
    try {
        f.engine().createDatabase(name);
        HalfBuiltDatabase made(f.engine(), name);
        {
            Database db = f.engine().open(name);
            db.exec(QStringLiteral("create table t_half (a integer)"));
            if (!completes)
                db.exec(QStringLiteral("insert into no_such_table values(1)"));
        }
        made.keep();
    } catch (const DbError&) {
        QVERIFY(!completes);
    }
    QCOMPARE(f.engine().databaseExists(name), completes);
}

void TstDatabase::scriptLinesForOneEngine()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    db.execScript(QStringLiteral("create table t_script (a integer, b integer);\n"
                                 "-- insert into t_script(a,b) values(9,9);\n"
                                 "  --@sqlite insert into t_script(a,b) values(1,1);\n"
                                 "--@postgres insert into t_script(a,b) values(3,3);\n"
                                 "insert into t_script(a,b) values(2,2);"));
    QCOMPARE(db.scalar(QStringLiteral("select sum(a) from t_script")).toInt(), db.isPostgres() ? 5 : 3);
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from t_script where a=9")).toInt(), 0);
    // A new account set has the index that SQLite alone is given.
    const QString indexes = db.isPostgres() ? QStringLiteral("select count(*) from pg_indexes where indexname=?")
                                            : QStringLiteral("select count(*) from sqlite_master where type='index' and name=?");
    QCOMPARE(db.scalar(indexes, {QStringLiteral("zz_pzmaster_lines")}).toInt(), db.isPostgres() ? 0 : 1);
    QCOMPARE(db.scalar(indexes, {QStringLiteral("zz_pzdetail_kmcode")}).toInt(), 1);
}

// Every value arrives as it was sent, however many rows: doubles to the last
// bit, text with quotes, backslashes and line breaks, no text as '' and an
// invalid value as NULL; a failing row leaves no row behind.
void TstDatabase::insertRowsKeepsEveryValue()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    const QList<double> amounts{0.1 + 0.2, 123456789012.34, -987.65, 1e-9, 0.0, 1.0 / 3.0, 9007199254740993.0};
    const QStringList codes{QStringLiteral("x'; drop table zz_kmye; --"), QStringLiteral("引号\"与\\反斜杠"),
                            QStringLiteral("两\n行"), QStringLiteral("?"), QString()};
    const QStringList columns{QStringLiteral("xyear"), QStringLiteral("xmonth"), QStringLiteral("kmcode"), QStringLiteral("hscode"),
                              QStringLiteral("jje"), QStringLiteral("dje")};
    QList<QVariantList> rows;
    for (int i = 0; i < 1200; ++i)
        rows << QVariantList{2026, 1 + i % 12, codes[i % codes.size()], QString::number(i), amounts[i % amounts.size()],
                             i % 2 ? QVariant() : QVariant(-amounts[i % amounts.size()])};
    db.insertRows(QStringLiteral("zz_hsye"), columns, rows);

    Query q = db.exec(QStringLiteral("select xmonth,kmcode,hscode,jje,dje from zz_hsye order by cast(hscode as integer)"));
    int n = 0;
    while (q.next()) {
        const QVariantList& row = rows[n++];
        QCOMPARE(q.i(0), row[1].toLongLong());
        QCOMPARE(q.str(1), row[2].toString());
        QCOMPARE(q.str(2), row[3].toString());
        // Exactly, not QCOMPARE's fuzzy equality.
        QVERIFY2(q.d(3) == row[4].toDouble(), qPrintable(QString::number(q.d(3), 'g', 17)));
        QCOMPARE(q.value(4).isNull(), !row[5].isValid());
        QVERIFY2(q.d(4) == row[5].toDouble(), qPrintable(QString::number(q.d(4), 'g', 17)));
    }
    QCOMPARE(n, rows.size());
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from zz_hsye where kmcode=''")).toInt(), 240);

    // The third row repeats the first one's key.
    const QList<QVariantList> clash{{2027, 1, QStringLiteral("1001"), QStringLiteral("a"), 1.0, 0.0},
                                    {2027, 1, QStringLiteral("1002"), QStringLiteral("a"), 1.0, 0.0},
                                    {2027, 1, QStringLiteral("1001"), QStringLiteral("a"), 2.0, 0.0}};
    QVERIFY_THROWS_EXCEPTION(DbError, db.insertRows(QStringLiteral("zz_hsye"), columns, clash));
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from zz_hsye where xyear=2027")).toInt(), 0);
    QVERIFY(!db.inTransaction());
}

QTEST_GUILESS_MAIN(TstDatabase)
#include "tst_database.moc"
