#include <QtTest>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "common/posting.h"
#include "common/routines.h"
#include "common/widgets/messages.h"
#include "ledger/vouchers/forms/frmpz2.h"
#include "ledger/vouchers/forms/pzlines.h"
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
    void viewWindow_data() { TestEnv::addEngineRows(); }
    void viewWindow();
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
        // Only an explicit "1" allows it: an empty or missing setting is the safe one.
        *row("own voucher, empty setting forbids") << e << "" << "admin" << true << "制证和审核不能是同一人" << "0//0";
        *row("own voucher, missing setting forbids") << e << "missing" << "admin" << true << "制证和审核不能是同一人" << "0//0";
        *row("other maker, missing setting") << e << "missing" << "张制" << true << "" << "1/admin/0";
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
    if (param24 == QLatin1String("missing"))
        db.exec("delete from params where pid=?", {24});
    else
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
    QCOMPARE(Posting::PostPeriod(db, TestLayout(), 2026, 3, "李记"), 1);
    QCOMPARE(ReviewRefusal(db, s, pid, false), QStringLiteral("凭证已过账，不能弃审"));
    Posting::UnpostPeriod(db, 2026, 3);
    QCOMPARE(ReviewRefusal(db, s, pid, false), QString());
    QVERIFY(ReviewVoucher(db, s, pid, false).done);
    QCOMPARE(flags(db, pid), QStringLiteral("0//0"));
}

namespace {
struct ViewEnv {
    explicit ViewEnv(const QString& engine)
        : f(engine)
    {
        sys = f.createSystem();
        zt = f.createAccountSet();
        session = TestFixture::session();
        session.BusinessDate = "2026-03-20";
        zt.exec("delete from zz_pztype");
        zt.exec("insert into zz_pztype(tpcode,tpname) values('1','收款'),('2','付款'),('3','转帐')");
        zt.exec("insert into zz_jstype(tpcode,tpname) values('01','现金支票'),('02','转帐支票')");
        zt.exec("insert into zz_kmzd(kmcode,kmname,kmtype,fx,hscode) values('1002','银行存款','1','J',''),"
                "('100201','工行','1','J',''),('6602','管理费用','6','J',''),('660201','差旅费','6','J','01,02')");
        zt.exec("insert into zz_hstype(tpcode,tpname) values('01','部门'),('02','职员')");
        zt.exec("insert into zz_hsxm(tpcode,hscode,hsname) values('01','01','财务部'),('02','001','王五')");
        WriteParam(zt, 18, "明远商贸");
        services.askLocate = [this](QWidget*, int& period, QString& type, QString& number) {
            period = 3, type = locateType, number = locateNumber;
            return true;
        };
        services.preview = [this](QWidget*, const QString& html) { printed = html; };
    }
    qint64 add(const QString& type, const QString& number, const QString& maker, const QString& firstItems)
    {
        const qint64 pid = NextVoucherId(zt);
        zt.exec("insert into zz_pzmaster(pid,xyear,xmonth,pztp,pzno,djdate,djpsn) values(?,2026,3,?,?,'2026-03-08',?)",
                {pid, type, number, maker});
        zt.exec("insert into zz_pzdetail(pid,xh,brief,kmcode,hscode,jstp,jsno,jje,dje) values"
                "(?,1,'出差','660201',?,'02','Z-17',300,0),(?,2,'出差','100201','','','',0,300)",
                {pid, firstItems, pid});
        return pid;
    }
    QStringList log() const
    {
        QStringList texts;
        Query q = sys.exec("select mm from xlog order by xh");
        while (q.next())
            texts << q.str(0);
        return texts;
    }
    TestFixture f;
    Database sys, zt;
    SessionContext session;
    PzServices services;
    QString locateType, locateNumber, printed;
};
} // namespace

void TstReview::viewWindow()
{
    QFETCH(QString, engine);
    ViewEnv env(engine);
    const qint64 paid = env.add("2", "0001", "张制", "01:01,02:001");
    const qint64 own = env.add("1", "0001", "admin", "01:01");
    Messages::Recorder rec;

    TfrmPz2 w(env.zt, env.sys, env.session, nullptr, env.services);
    w.Mode = 1;
    w.LoadVoucher(paid);
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("凭证审核"));
    QCOMPARE(w.pnlTitle->text(), QStringLiteral("凭 证 审 核"));
    QCOMPARE(w.cboPztp->currentText(), QStringLiteral("[2]付款")); // its own type, not the first
    QCOMPARE(w.edtDt->date(), QDate(2026, 3, 8));
    QCOMPARE(w.edtDw->text(), QStringLiteral("明远商贸"));
    QCOMPARE(w.tmp->rowCount(), 5);
    QCOMPARE(w.tmp->line(0).km, QStringLiteral("[660201]管理费用_差旅费"));
    // The current line's settlement and items; a filler line shows none.
    QCOMPARE(w.cboJstp->currentText(), QStringLiteral("[02]转帐支票"));
    QCOMPARE(w.edtJsno->text(), QStringLiteral("Z-17"));
    QCOMPARE(w.tmpHs->rows().size(), 2);
    QCOMPARE(w.tmpHs->rows()[0].hstype, QStringLiteral("[01]部门"));
    QCOMPARE(w.tmpHs->rows()[1].hsname, QStringLiteral("[001]王五"));
    w.grid->setCurrentIndex(w.tmp->index(3, 0));
    QCOMPARE(w.cboJstp->currentIndex(), 0);
    QCOMPARE(w.edtJsno->text(), QString());
    QCOMPARE(w.tmpHs->rows()[0].hstype, QString());

    // Review by another operator than the maker; the buttons follow the voucher.
    QVERIFY(w.btnCheck->isEnabled() && !w.btnUnCheck->isEnabled());
    rec.answer(true);
    w.btnCheck->click();
    QCOMPARE(rec.texts(), QStringList{"确认要审核吗？"});
    QCOMPARE(flags(env.zt, paid), QStringLiteral("1/admin/0"));
    QCOMPARE(w.edtCheck->text(), QStringLiteral("admin"));
    QVERIFY(!w.btnCheck->isEnabled() && w.btnUnCheck->isEnabled());
    QCOMPARE(env.log().last(), QStringLiteral("审核凭证[2]付款-0001"));

    // Posted by another copy while this window still shows it unposted.
    env.zt.exec("update zz_pzmaster set regflag=1,regpsn='李记' where pid=?", {paid});
    rec.clear();
    w.btnUnCheck->click();
    QCOMPARE(rec.texts(), QStringList{"凭证已过账，不能弃审"});
    QCOMPARE(flags(env.zt, paid), QStringLiteral("1/admin/1"));
    QCOMPARE(w.edtReg->text(), QString()); // not reloaded by a refusal before the question

    // The maker may not review his own voucher while parameter 24 is "0".
    env.locateType = "1", env.locateNumber = "1";
    rec.clear();
    w.btnLocate->click();
    QCOMPARE(w.currentPid(), own); // "1" finds "0001"
    w.btnCheck->click();
    QCOMPARE(rec.texts(), QStringList{"制证和审核不能是同一人"});
    QCOMPARE(flags(env.zt, own), QStringLiteral("0//0"));
    env.locateNumber = "9";
    rec.clear();
    w.btnLocate->click();
    QCOMPARE(rec.texts(), QStringList{"凭证不存在"});
    QCOMPARE(w.currentPid(), own);

    // Navigation over every voucher in id order; printing the one shown.
    w.btnPrev->click();
    QCOMPARE(w.currentPid(), paid);
    w.btnPrev->click();
    QCOMPARE(w.currentPid(), paid); // the first stays
    w.btnLast->click();
    QCOMPARE(w.currentPid(), own);
    w.btnFirst->click();
    w.btnPrint->click();
    QVERIFY(env.printed.contains("付款"));
    QVERIFY(env.printed.contains("李记"));

    // Query mode: no review buttons, and the opening is logged.
    {
        TfrmPz2 q(env.zt, env.sys, env.session, nullptr, env.services);
        q.Mode = 2;
        q.LoadVoucher(paid);
        q.show();
        QCOMPARE(q.windowTitle(), QStringLiteral("凭证查询"));
        QVERIFY(!q.btnCheck->isVisible() && !q.btnUnCheck->isVisible());
        QCOMPARE(env.log().last(), QStringLiteral("查询凭证[2]付款-0001"));
    }

    // No vouchers at all: "开始" shows the empty voucher of the business date and the operator.
    env.zt.exec("delete from zz_pzdetail");
    env.zt.exec("delete from zz_pzmaster");
    w.btnFirst->click();
    QCOMPARE(w.currentPid(), 0);
    QCOMPARE(w.edtDt->date(), QDate(2026, 3, 20));
    QCOMPARE(w.edtDj->text(), QStringLiteral("admin"));
    QCOMPARE(w.edtPzno->text(), QString());
    QVERIFY(!w.btnCheck->isEnabled() && !w.btnUnCheck->isEnabled());
}

QTEST_MAIN(TstReview)
#include "tst_review.moc"
