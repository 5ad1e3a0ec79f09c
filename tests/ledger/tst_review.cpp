#include <QtTest>

#include "common/posting.h"
#include "common/routines.h"
#include "ledger/vouchers/review.h"
#include "tests/support/testsupport.h"

// Review and un-review: the second signature on a voucher, and the state
// re-checked by the statement itself rather than trusted from the window.
class TstReview : public QObject {
    Q_OBJECT
private slots:
    void selfReviewRule_data();
    void selfReviewRule();
    void stateChangedUnderTheWindow_data();
    void stateChangedUnderTheWindow();
    void unreviewAfterReversePosting_data() { TestEnv::addEngineRows(); }
    void unreviewAfterReversePosting();
};

namespace {
qint64 addVoucher(Database& db, const QString& maker, int checkflag, int regflag, const QString& number = "0001")
{
    const qint64 pid = NextVoucherId(db);
    db.exec("insert into zz_pzmaster(pid,xyear,xmonth,pztp,pzno,djdate,djpsn,checkflag,checkpsn,regflag,regpsn) "
            "values(?,2026,3,'0',?,'2026-03-05',?,?,?,?,?)",
            {pid, number, maker, checkflag, checkflag ? "王审" : "", regflag, regflag ? "李记" : ""});
    return pid;
}
QString flags(Database& db, qint64 pid)
{
    Query q = db.exec("select checkflag,checkpsn,regflag from zz_pzmaster where pid=?", {pid});
    q.next();
    return QString("%1/%2/%3").arg(q.i(0)).arg(q.str(1)).arg(q.i(2));
}
QString typeText(Database& db) { return ListItem("0", db.scalar("select tpname from zz_pztype where tpcode='0'").toString()); }
} // namespace

void TstReview::selfReviewRule_data()
{
    TestEnv::addEngineColumn();
    QTest::addColumn<QString>("param24");
    QTest::addColumn<QString>("maker");
    QTest::addColumn<bool>("review");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("after");
    for (const QString& e : TestEnv::engines()) {
        auto row = [&](const char* name) { return &QTest::newRow(qPrintable(e + ": " + name)); };
        *row("own voucher, rule forbids") << e << "0" << "admin" << true << "制证和审核不能是同一人" << "0//0";
        *row("own voucher, un-review forbidden too") << e << "0" << "admin" << false << "制证和审核不能是同一人" << "1/王审/0";
        *row("own voucher, rule allows") << e << "1" << "admin" << true << "" << "1/admin/0";
        *row("other maker") << e << "0" << "张制" << true << "" << "1/admin/0";
        *row("other maker, un-review") << e << "0" << "张制" << false << "" << "0//0";
        *row("missing parameter does not forbid") << e << "" << "admin" << true << "" << "1/admin/0";
    }
}

void TstReview::selfReviewRule()
{
    QFETCH(QString, engine);
    QFETCH(QString, param24);
    QFETCH(QString, maker);
    QFETCH(bool, review);
    QFETCH(QString, refusal);
    QFETCH(QString, after);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    const SessionContext s = TestFixture::session();
    WriteParam(db, 24, param24);
    const qint64 pid = addVoucher(db, maker, review ? 0 : 1, 0);
    QCOMPARE(ReviewRefusal(db, s, pid, review), refusal);
    const ReviewOutcome out = ReviewVoucher(db, s, pid, review); // the statement applies the rule as well
    QCOMPARE(out.done, refusal.isEmpty());
    QCOMPARE(out.message, refusal);
    QCOMPARE(flags(db, pid), after);
    if (out.done)
        QCOMPARE(out.logText, (review ? "审核凭证" : "弃审凭证") + typeText(db) + "-0001");
}

void TstReview::stateChangedUnderTheWindow_data()
{
    TestEnv::addEngineColumn();
    QTest::addColumn<int>("checkflag");
    QTest::addColumn<int>("regflag");
    QTest::addColumn<bool>("review");
    QTest::addColumn<QString>("message");
    for (const QString& e : TestEnv::engines()) {
        // The window still shows the voucher as it was before another copy changed it.
        QTest::newRow(qPrintable(e + ": un-review of a voucher posted meanwhile")) << e << 1 << 1 << false << "凭证已过账，不能弃审";
        QTest::newRow(qPrintable(e + ": review of a voucher reviewed meanwhile")) << e << 1 << 0 << true << "凭证已审核";
        QTest::newRow(qPrintable(e + ": review of a voucher posted meanwhile")) << e << 1 << 1 << true << "凭证已过账";
        QTest::newRow(qPrintable(e + ": un-review of a voucher un-reviewed meanwhile")) << e << 0 << 0 << false << "凭证未审核";
    }
}

void TstReview::stateChangedUnderTheWindow()
{
    QFETCH(QString, engine);
    QFETCH(int, checkflag);
    QFETCH(int, regflag);
    QFETCH(bool, review);
    QFETCH(QString, message);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    const qint64 pid = addVoucher(db, "张制", checkflag, regflag);
    const QString before = flags(db, pid);
    const ReviewOutcome out = ReviewVoucher(db, TestFixture::session(), pid, review);
    QVERIFY(!out.done);
    QCOMPARE(out.message, message);
    QCOMPARE(flags(db, pid), before);

    QCOMPARE(ReviewVoucher(db, TestFixture::session(), pid + 1000, review).message, QStringLiteral("凭证不存在"));
}

void TstReview::unreviewAfterReversePosting()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    db.exec("insert into zz_kmzd(kmcode,kmname,kmtype,fx) values('1001','现金','1','J'),('6001','收入','6','D')");
    const qint64 pid = addVoucher(db, "张制", 0, 0);
    db.exec("insert into zz_pzdetail(pid,xh,kmcode,jje,dje) values(?,1,'1001',10,0),(?,2,'6001',0,10)", {pid, pid});
    const SessionContext s = TestFixture::session();
    QVERIFY(ReviewVoucher(db, s, pid, true).done);
    QCOMPARE(Posting::PostPeriod(db, 2026, 3, "李记"), 1);
    QCOMPARE(ReviewRefusal(db, s, pid, false), QStringLiteral("凭证已过账，不能弃审"));
    Posting::UnpostPeriod(db, 2026, 3);
    QCOMPARE(ReviewRefusal(db, s, pid, false), QString());
    QVERIFY(ReviewVoucher(db, s, pid, false).done);
    QCOMPARE(flags(db, pid), QStringLiteral("0//0"));
}

QTEST_MAIN(TstReview)
#include "tst_review.moc"
