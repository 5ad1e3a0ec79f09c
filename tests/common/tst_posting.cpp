#include <QtTest>
#include <QThread>

#include "common/errors.h"
#include "common/posting.h"
#include "common/routines.h"
#include "tests/support/testsupport.h"

// Posting and reverse posting: every book reads only what these write.
class TstPosting : public QObject {
    Q_OBJECT
private slots:
    void foldOverPlainRows_data();
    void foldOverPlainRows();
    void rollsUpToChartParentsOnly_data() { TestEnv::addEngineRows(); }
    void rollsUpToChartParentsOnly();
    void postingTwiceCountsOnce_data() { TestEnv::addEngineRows(); }
    void postingTwiceCountsOnce();
    void refusesBadLinesWithoutChanges_data();
    void refusesBadLinesWithoutChanges();
    void quantitiesFollowEachSide_data() { TestEnv::addEngineRows(); }
    void quantitiesFollowEachSide();
    void quantityOnTheLineSide_data();
    void quantityOnTheLineSide();
    void numberingGaps_data();
    void numberingGaps();
    void unpostTouchesOnlyItsPeriod_data() { TestEnv::addEngineRows(); }
    void unpostTouchesOnlyItsPeriod();
    void closedPeriodRefused_data() { TestEnv::addEngineRows(); }
    void closedPeriodRefused();
    void concurrentPostersCountOnce_data() { TestEnv::addEngineRows(); }
    void concurrentPostersCountOnce();
};

namespace {
struct Line {
    QString kmcode;
    double jje = 0, dje = 0, sl = 0, wje = 0;
    QString hscode;
};

void chart(Database& db)
{
    for (const auto& [code, fx] : QList<QPair<QString, QString>>{{"1002", "J"}, {"100201", "J"}, {"100202", "J"}, {"1122", "J"},
                                                                 {"1405", "J"}, {"140501", "J"}, {"6001", "D"}})
        db.exec("insert into zz_kmzd(kmcode,kmname,kmtype,fx) values(?,?,?,?)", {code, "k" + code, code.left(1), fx});
    db.exec("update zz_kmzd set hscode='03' where kmcode='1122'");
    db.exec("delete from zz_pztype");
    db.exec("insert into zz_pztype(tpcode,tpname) values('0','记'),('1','转')");
}

qint64 voucher(Database& db, int month, const QString& number, const QList<Line>& lines, bool reviewed = true,
               const QString& type = "0")
{
    const qint64 pid = NextVoucherId(db);
    db.exec("insert into zz_pzmaster(pid,xyear,xmonth,pztp,pzno,djdate,checkflag,regflag) values(?,2026,?,?,?,?,?,0)",
            {pid, month, type, number, QString("2026-%1-10").arg(month, 2, 10, QChar('0')), reviewed ? 1 : 0});
    int xh = 1;
    for (const Line& l : lines)
        db.exec("insert into zz_pzdetail(pid,xh,kmcode,hscode,jje,dje,sl,wje) values(?,?,?,?,?,?,?,?)",
                {pid, xh++, l.kmcode, l.hscode, l.jje, l.dje, l.sl, l.wje});
    return pid;
}

double sumOf(Database& db, const QString& col, const QString& code, int month = 1)
{
    return db.scalar("select coalesce(sum(" + col + "),0) from zz_kmye where xyear=2026 and xmonth=? and kmcode=?", {month, code})
        .toDouble();
}
int rows(Database& db, const QString& table, int month)
{
    return db.scalar("select count(*) from " + table + " where xmonth=?", {month}).toInt();
}
} // namespace

// The fold alone, fed rows as the reads hand them over. Chart: "code" or
// "code:item types"; groups: "account|items|debit|credit"; the outcome as
// "account=debit/credit" and "account|items=debit/credit", sorted.
void TstPosting::foldOverPlainRows_data()
{
    QTest::addColumn<QStringList>("chart");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QString>("accounts");
    QTest::addColumn<QString>("items");
    QTest::addColumn<QString>("notPostable");
    QTest::addColumn<QString>("itemsUnfit");
    const QStringList bank{"1002", "100201", "100202"};
    QTest::newRow("parents in the chart only") << bank << QStringList{"100201||10.5|0", "100202||0|4"}
                                               << "1002=10.5/4 100201=10.5/0 100202=0/4" << "" << "" << "";
    QTest::newRow("item rows per combination") << QStringList{"1122:03"} << QStringList{"1122|03:001|5|0", "1122|03:002|0|7"}
                                               << "1122=5/7" << "1122|03:001=5/0 1122|03:002=0/7" << "" << "";
    QTest::newRow("parent and missing accounts, each once, in line order")
        << bank << QStringList{"9999||1|0", "1002||1|0", "9999|03:001|1|0"} << "1002=1/0" << "9999|03:001=1/0"
        << "9999,1002" << "";
    // 10011 fits no level of 4-2-2: it rolls into 1001 and is no parent of 100111.
    QTest::newRow("a code off the layout") << QStringList{"1001", "10011", "100111"}
                                           << QStringList{"10011||3|0", "100111||0|2"} << "1001=3/2 10011=3/0 100111=0/2"
                                           << "" << "" << "";
    QTest::newRow("items that do not fit the account's types")
        << QStringList{"1122:03", "6001"} << QStringList{"1122||5|0", "6001|03:001|0|5", "1122|04:001|1|0"}
        << "1122=6/0 6001=0/5" << "1122|04:001=1/0 6001|03:001=0/5" << "" << "1122,6001";
}

void TstPosting::foldOverPlainRows()
{
    QFETCH(QStringList, chart);
    QFETCH(QStringList, groups);
    QHash<QString, QString> accounts;
    for (const QString& a : chart)
        accounts.insert(a.section(':', 0, 0), a.section(':', 1));
    QList<Posting::LineGroup> lines;
    for (const QString& g : groups) {
        const QStringList f = g.split('|');
        Posting::LineGroup line{f[0], f[1], {}};
        line.sums.jje = f[2].toDouble();
        line.sums.dje = f[3].toDouble();
        lines << line;
    }
    const Posting::Fold fold = Posting::FoldPeriod(TestLayout(), accounts, lines);
    auto render = [](const QHash<QString, Posting::Sums>& sums) {
        QStringList keys = sums.keys(), out;
        keys.sort();
        for (const QString& k : keys)
            out << QString(k).replace('\n', '|') + '=' + QString::number(sums[k].jje) + '/' + QString::number(sums[k].dje);
        return out.join(' ');
    };
    QTEST(render(fold.accounts), "accounts");
    QTEST(render(fold.items), "items");
    QTEST(fold.notPostable.join(','), "notPostable");
    QTEST(fold.itemsUnfit.join(','), "itemsUnfit");
}

void TstPosting::rollsUpToChartParentsOnly()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    chart(db);
    voucher(db, 1, "0001", {{"100201", 1000.10}, {"6001", 0, 1000.10}});
    voucher(db, 1, "0002", {{"140501", 500, 0, 10, 2.5}, {"1122", 0, 500, 3, 70.5, "03:001"}, {"140501", 0, 0, 99, 99}});
    QCOMPARE(Posting::PostPeriod(db, TestLayout(), 2026, 1, "李主管"), 2);
    QCOMPARE(sumOf(db, "jje", "100201"), 1000.10);
    QCOMPARE(sumOf(db, "jje", "1002"), 1000.10); // parent created by the same run
    QCOMPARE(rows(db, "zz_kmye", 1), 6);            // 1002, 100201, 6001, 1405, 140501, 1122: no row for "10" or "1"
    QCOMPARE(sumOf(db, "jsl", "1405"), 10.0);       // a line with no amount brings no quantity
    QCOMPARE(sumOf(db, "jwje", "1405"), 2.5);
    QCOMPARE(sumOf(db, "dsl", "1122"), 3.0);
    QCOMPARE(sumOf(db, "dwje", "1122"), 70.5);
    QCOMPARE(db.scalar("select dje from zz_hsye where kmcode='1122' and hscode='03:001' and xmonth=1").toDouble(), 500.0);
    QCOMPARE(rows(db, "zz_hsye", 1), 1);
    QCOMPARE(db.scalar("select count(*) from zz_pzmaster where regflag=1 and regpsn='李主管'").toInt(), 2);
    QVERIFY(!Posting::HasVouchersToPost(db, 2026, 1));
}

void TstPosting::postingTwiceCountsOnce()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    chart(db);
    voucher(db, 2, "0001", {{"100201", 100}, {"1122", 0, 60, 0, 0, "03:001"}, {"6001", 0, 40}});
    const qint64 unreviewed = voucher(db, 2, "0002", {{"100201", 7}, {"6001", 0, 7}}, false);
    QCOMPARE(Posting::PostPeriod(db, TestLayout(), 2026, 2, "a"), 1); // never an unreviewed one
    voucher(db, 2, "0003", {{"100202", 50}, {"1122", 0, 1.5, 0, 0, "03:001"}, {"6001", 0, 48.5}});
    db.exec("update zz_pzmaster set checkflag=1 where pid=?", {unreviewed});
    Query open = db.exec("select kmcode from zz_kmye"); // a caller's query still open on the connection
    QVERIFY(open.next());
    QCOMPARE(Posting::PostPeriod(db, TestLayout(), 2026, 2, "a"), 2);
    QCOMPARE(Posting::PostPeriod(db, TestLayout(), 2026, 2, "a"), 0);
    QCOMPARE(sumOf(db, "jje", "1002", 2), 157.0);
    QCOMPARE(sumOf(db, "dje", "6001", 2), 95.5);
    QCOMPARE(db.scalar("select dje from zz_hsye where kmcode='1122' and hscode='03:001' and xmonth=2").toDouble(), 61.5);
    QCOMPARE(rows(db, "zz_hsye", 2), 1);
}

void TstPosting::refusesBadLinesWithoutChanges_data()
{
    TestEnv::addEngineColumn();
    QTest::addColumn<QString>("kmcode");
    QTest::addColumn<QString>("hscode");
    QTest::addColumn<QString>("message");
    const QString noItems = "凭证[记-0002]的科目[%1]请选择核算项目，过账终止";
    for (const QString& e : TestEnv::engines()) {
        QTest::newRow(qPrintable(e + ": not in chart")) << e << "100299" << "" << "凭证[记-0002]的科目[100299]不存在，过账终止";
        QTest::newRow(qPrintable(e + ": has sub-accounts")) << e << "1002" << "" << "凭证[记-0002]的科目[1002]不是明细科目，过账终止";
        QTest::newRow(qPrintable(e + ": items missing")) << e << "1122" << "" << noItems.arg("1122");
        QTest::newRow(qPrintable(e + ": item code empty")) << e << "1122" << "03:" << noItems.arg("1122");
        QTest::newRow(qPrintable(e + ": a type too many")) << e << "1122" << "03:001,04:002" << noItems.arg("1122");
        QTest::newRow(qPrintable(e + ": another type")) << e << "1122" << "04:001" << noItems.arg("1122");
        QTest::newRow(qPrintable(e + ": items on an account without")) << e << "100201" << "03:001" << noItems.arg("100201");
    }
}

void TstPosting::refusesBadLinesWithoutChanges()
{
    QFETCH(QString, engine);
    QFETCH(QString, kmcode);
    QFETCH(QString, hscode);
    QFETCH(QString, message);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    chart(db);
    voucher(db, 3, "0001", {{"100201", 10}, {"6001", 0, 10}});
    const qint64 bad = voucher(db, 3, "0002", {{"6001", 0, 10}, {kmcode, 10, 0, 0, 0, hscode}});
    try {
        Posting::PostPeriod(db, TestLayout(), 2026, 3, "a");
        QFAIL("posted");
    } catch (const VelmarError& e) {
        QCOMPARE(e.message(), message);
    }
    QCOMPARE(rows(db, "zz_kmye", 3), 0);
    QCOMPARE(db.scalar("select count(*) from zz_pzmaster where regflag=1").toInt(), 0);
    // The same connection posts once the voucher is mended.
    db.exec("update zz_pzdetail set kmcode='100202',hscode='' where pid=? and xh=2", {bad});
    QCOMPARE(Posting::PostPeriod(db, TestLayout(), 2026, 3, "a"), 2);
    QCOMPARE(sumOf(db, "jje", "1002", 3), 20.0);
}

// A line's quantity and foreign amount go with the side whose amount is not
// zero, red (negative) amounts included.
void TstPosting::quantitiesFollowEachSide()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    chart(db);
    voucher(db, 5, "0001", {{"140501", -200, 0, 4, 30}, {"6001", 0, -200}});
    voucher(db, 5, "0002", {{"140501", 0, -50, 1, 7}, {"6001", 0, 0, 9, 9}, {"6001", 50}});
    voucher(db, 5, "0003", {{"140501", 80, 0, 2, 5}, {"6001", 0, 80}});
    QCOMPARE(Posting::PostPeriod(db, TestLayout(), 2026, 5, "a"), 3);
    QCOMPARE(sumOf(db, "jje", "140501", 5), -120.0);
    QCOMPARE(sumOf(db, "jsl", "140501", 5), 6.0);
    QCOMPARE(sumOf(db, "jwje", "140501", 5), 35.0);
    QCOMPARE(sumOf(db, "dje", "140501", 5), -50.0);
    QCOMPARE(sumOf(db, "dsl", "140501", 5), 1.0);
    QCOMPARE(sumOf(db, "dwje", "140501", 5), 7.0);
    QCOMPARE(sumOf(db, "jsl", "1405", 5), 6.0); // the parent too
    QCOMPARE(sumOf(db, "dsl", "6001", 5), 0.0); // no amount, no quantity
}

// One line on 140501 with quantity 3 and foreign amount 9: the side its
// amounts give, decided at the cent, takes them, and never both sides.
void TstPosting::quantityOnTheLineSide_data()
{
    TestEnv::addEngineColumn();
    QTest::addColumn<double>("jje");
    QTest::addColumn<double>("dje");
    QTest::addColumn<QString>("side"); // "J", "D" or "" for none
    for (const QString& e : TestEnv::engines()) {
        auto row = [&](const char* name) -> QTestData& { return QTest::newRow(qPrintable(e + ": " + name)); };
        row("debit") << e << 80.0 << 0.0 << "J";
        row("credit") << e << 0.0 << 80.0 << "D";
        row("red credit") << e << 0.0 << -80.0 << "D";
        row("no amount") << e << 0.0 << 0.0 << "";
        row("debit under a cent, credit") << e << 0.004 << 80.0 << "D";
        row("both under a cent") << e << 0.004 << -0.004 << "";
        row("half a cent is an amount") << e << 0.005 << 0.0 << "J";
        // Stored before two sides were refused: counted once, on the debit side.
        row("both sides") << e << 80.0 << 20.0 << "J";
    }
}

void TstPosting::quantityOnTheLineSide()
{
    QFETCH(QString, engine);
    QFETCH(double, jje);
    QFETCH(double, dje);
    QFETCH(QString, side);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    chart(db);
    voucher(db, 5, "0001", {{"140501", jje, dje, 3, 9}, {"6001", dje, jje}});
    QCOMPARE(Posting::PostPeriod(db, TestLayout(), 2026, 5, "a"), 1);
    QCOMPARE(sumOf(db, "jsl", "140501", 5), side == "J" ? 3.0 : 0.0);
    QCOMPARE(sumOf(db, "jwje", "140501", 5), side == "J" ? 9.0 : 0.0);
    QCOMPARE(sumOf(db, "dsl", "140501", 5), side == "D" ? 3.0 : 0.0);
    QCOMPARE(sumOf(db, "dwje", "140501", 5), side == "D" ? 9.0 : 0.0);
    QCOMPARE(sumOf(db, "dsl", "1405", 5), side == "D" ? 3.0 : 0.0); // the parent alike
    // The balance rows hold cents.
    QCOMPARE(sumOf(db, "jje", "140501", 5), RoundDecimals(jje, 2));
    QCOMPARE(sumOf(db, "dje", "140501", 5), RoundDecimals(dje, 2));
}

void TstPosting::numberingGaps_data()
{
    TestEnv::addEngineColumn();
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QStringList>("after");
    for (const QString& e : TestEnv::engines()) {
        QTest::newRow(qPrintable(e + ": 1 2 4, width 3")) << e << QStringList{"1", "2", "4"} << "3" << QStringList{"001", "002", "003"};
        QTest::newRow(qPrintable(e + ": 1 2 4, no width")) << e << QStringList{"1", "2", "4"} << "" << QStringList{"1", "2", "3"};
        QTest::newRow(qPrintable(e + ": repeated 1 01 3")) << e << QStringList{"1", "01", "3"} << "4" << QStringList{"0001", "0002", "0003"};
        QTest::newRow(qPrintable(e + ": 2 3 4 starts late")) << e << QStringList{"2", "3", "4"} << "" << QStringList{"1", "2", "3"};
        QTest::newRow(qPrintable(e + ": no gap")) << e << QStringList{"0001", "0002"} << "4" << QStringList{};
    }
}

void TstPosting::numberingGaps()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, numbers);
    QFETCH(QString, width);
    QFETCH(QStringList, after);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    chart(db);
    WriteParam(db, 23, width);
    for (const QString& n : numbers)
        voucher(db, 4, n, {{"100201", 1}, {"6001", 0, 1}});
    voucher(db, 4, "0001", {{"100201", 1}, {"6001", 0, 1}}, true, "1"); // another type, in order
    const auto gaps = Posting::NumberingGaps(db, 2026, 4);
    if (after.isEmpty()) {
        QVERIFY(gaps.isEmpty());
        return;
    }
    QCOMPARE(gaps.size(), 1);
    QCOMPARE(gaps[0].first, QStringLiteral("0"));
    QCOMPARE(gaps[0].second, QStringLiteral("记"));
    Posting::RenumberVouchers(db, 2026, 4, "0");
    Query q = db.exec("select pzno from zz_pzmaster where pztp='0' order by pid");
    QStringList got;
    while (q.next())
        got << q.str(0);
    QCOMPARE(got, after); // stable: number order, then id
    QCOMPARE(db.scalar("select pzno from zz_pzno where pztp='0' and xmonth=4").toInt(), 3);
    QVERIFY(Posting::NumberingGaps(db, 2026, 4).isEmpty());
}

void TstPosting::unpostTouchesOnlyItsPeriod()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    chart(db);
    db.exec("insert into zz_kmye(xyear,xmonth,kmcode,jje) values(2026,0,'100201',5)");
    voucher(db, 1, "0001", {{"100201", 10}, {"6001", 0, 10}});
    voucher(db, 2, "0001", {{"100201", 20}, {"6001", 0, 20}});
    Posting::PostPeriod(db, TestLayout(), 2026, 1, "a");
    Posting::PostPeriod(db, TestLayout(), 2026, 2, "a");
    Posting::UnpostPeriod(db, 2026, 2);
    QCOMPARE(rows(db, "zz_kmye", 2), 0);
    QCOMPARE(sumOf(db, "jje", "100201", 0), 5.0);
    QCOMPARE(sumOf(db, "jje", "100201", 1), 10.0);
    QCOMPARE(db.scalar("select regflag from zz_pzmaster where xmonth=2").toInt(), 0);
    QCOMPARE(db.scalar("select checkflag from zz_pzmaster where xmonth=2").toInt(), 1);
    QCOMPARE(db.scalar("select regflag from zz_pzmaster where xmonth=1").toInt(), 1);
    Posting::UnpostPeriod(db, 2026, 5); // nothing posted there: succeeds
}

void TstPosting::closedPeriodRefused()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    chart(db);
    voucher(db, 6, "0001", {{"100201", 10}, {"6001", 0, 10}});
    db.exec("update zz_kjq set ended=1 where kjq=6");
    QVERIFY_THROWS_EXCEPTION(VelmarError, Posting::PostPeriod(db, TestLayout(), 2026, 6, "a"));
    QVERIFY_THROWS_EXCEPTION(VelmarError, Posting::UnpostPeriod(db, 2026, 6));
    QCOMPARE(db.scalar("select regflag from zz_pzmaster").toInt(), 0);
}

void TstPosting::concurrentPostersCountOnce()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    chart(db);
    for (int i = 1; i <= 40; ++i)
        voucher(db, 7, ZeroPad(i, 4), {{"100201", 1.25}, {"6001", 0, 1.25}});
    const QString name = db.name();
    int posted[2] = {-1, -1};
    QString errors[2];
    auto worker = [&](int k) {
        try {
            Database own = f.engine().open(name);
            posted[k] = Posting::PostPeriod(own, TestLayout(), 2026, 7, QStringLiteral("p%1").arg(k));
        } catch (const VelmarError& e) {
            errors[k] = e.message();
        }
    };
    std::unique_ptr<QThread> a(QThread::create(worker, 0)), b(QThread::create(worker, 1));
    a->start();
    b->start();
    QVERIFY(a->wait(60000) && b->wait(60000));
    QVERIFY2(errors[0].isEmpty() && errors[1].isEmpty(), qPrintable(errors[0] + errors[1]));
    QCOMPARE(posted[0] + posted[1], 40);
    QCOMPARE(sumOf(db, "jje", "1002", 7), 50.0);
    QCOMPARE(sumOf(db, "jje", "100201", 7), 50.0);
}

QTEST_GUILESS_MAIN(TstPosting)
#include "tst_posting.moc"
