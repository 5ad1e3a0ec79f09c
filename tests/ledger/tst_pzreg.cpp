#include <QtTest>
#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>

#include "common/posting.h"
#include "common/routines.h"
#include "common/widgets/messages.h"
#include "ledger/basicdata/forms/frmkmye.h"
#include "ledger/shell/dmmain.h"
#include "ledger/shell/forms/frmmain.h"
#include "ledger/shell/forms/ledgercommands.h"
#include "ledger/vouchers/forms/frmpz2.h"
#include "ledger/vouchers/forms/frmpzreg.h"
#include "ledger/vouchers/forms/frmpzquery.h"
#include "tests/support/ledgerfixture.h"
#include "tests/support/modaldriver.h"
#include "tests/support/testsupport.h"

// The posting dialog: its refusals in their order, each leaving balances and
// flags untouched, and the road post → reverse → post.
class TstPzReg : public QObject {
    Q_OBJECT
private slots:
    void refusals_data();
    void refusals();
    void postReversePost_data() { TestEnv::addEngineRows(); }
    void postReversePost();
    void postedMeanwhile_data() { TestEnv::addEngineRows(); }
    void postedMeanwhile();
    void demoRoad_data() { TestEnv::addEngineRows(); }
    void demoRoad();
};

namespace {
using Messages::Kind;

struct Env : LedgerFixture {
    explicit Env(const QString& engine)
        : LedgerFixture(engine, LedgerFixture::Empty)
    {
        dm.session.BusinessDate = QStringLiteral("2026-03-20");
        Database& db = dm.conZt;
        db.exec("insert into zz_kmzd(kmcode,kmname,kmtype,fx,hscode) values('1002','银行存款','1','J',''),"
                "('100201','工行','1','J',''),('1122','应收账款','1','J','01'),('6001','主营业务收入','6','D','')");
        db.exec("delete from zz_pztype");
        db.exec("insert into zz_pztype(tpcode,tpname) values('0','记'),('1','转')");
        WriteParam(db, 0, "1");
        WriteParam(db, 23, "4");
    }
    qint64 voucher(const QString& number, bool reviewed, const QString& account = "100201", double amount = 100,
                   const QString& type = "0", int month = 3)
    {
        Database& db = dm.conZt;
        const qint64 pid = NextVoucherId(db);
        db.exec("insert into zz_pzmaster(pid,xyear,xmonth,pztp,pzno,djdate,djpsn,checkflag,checkpsn) values(?,2026,?,?,?,?,'张制',?,?)",
                {pid, month, type, number, QString("2026-%1-10").arg(month, 2, 10, QChar('0')), reviewed ? 1 : 0,
                 reviewed ? "王审" : ""});
        const QString hs = account == "1122" ? "01:001" : "";
        db.exec("insert into zz_pzdetail(pid,xh,kmcode,hscode,jje,dje,sl,wje) values(?,1,?,?,?,0,2,0),(?,2,'6001','',0,?,0,0)",
                {pid, account, hs, amount, pid, amount});
        return pid;
    }
    QString balances()
    {
        QStringList rows;
        Query q = dm.conZt.exec("select 'k',xmonth,kmcode,'',jje,dje,jsl,dsl from zz_kmye union all "
                                "select 'h',xmonth,kmcode,hscode,jje,dje,jsl,dsl from zz_hsye order by 1,2,3,4");
        while (q.next())
            rows << QString("%1%2 %3 %4 %5/%6 %7/%8")
                        .arg(q.str(0)).arg(q.i(1)).arg(q.str(2), q.str(3)).arg(q.d(4)).arg(q.d(5)).arg(q.d(6)).arg(q.d(7));
        return rows.join("; ");
    }
    QString vouchers()
    {
        QStringList rows;
        Query q = dm.conZt.exec("select pztp,pzno,checkflag,regflag,regpsn from zz_pzmaster order by pid");
        while (q.next())
            rows << QString("%1-%2 %3%4%5").arg(q.str(0), q.str(1)).arg(q.i(2)).arg(q.i(3)).arg(q.str(4));
        return rows.join(", ");
    }
    QStringList log() const
    {
        QStringList texts;
        Query q = dm.conSys.exec("select mm from xlog order by xh");
        while (q.next())
            texts << q.str(0);
        return texts;
    }
    // Opens the dialog as the main window would and presses its button.
    int run(int mode, Messages::Recorder& rec, int period = 0)
    {
        TfrmPzReg dlg(dm.Context());
        dlg.Mode = mode;
        dlg.show();
        if (period)
            dlg.cboKjq->setCurrentIndex(period - 1);
        rec.clear();
        QTest::mouseClick(dlg.findChild<QPushButton*>("btnOk"), Qt::LeftButton);
        return dlg.result();
    }
};
} // namespace

void TstPzReg::refusals_data()
{
    TestEnv::addEngineColumn();
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("answers"); // "n" answers No, "y" Yes
    QTest::addColumn<QStringList>("said");    // every text shown, in order
    QTest::addColumn<int>("lastKind");
    const QString gap = "本期[记]类凭证号不连续，\n\n要自动更正为连续吗？";
    for (const QString& e : TestEnv::engines()) {
        auto row = [&](const char* name) -> QTestData& { return QTest::newRow(qPrintable(e + ": " + name)); };
        row("opening balances not confirmed") << e << "unconfirmed" << 1 << QStringList{}
                                               << QStringList{"期初余额尚未进行平衡确认"} << int(Kind::Error);
        row("reverse posting, not confirmed") << e << "unconfirmed" << 2 << QStringList{}
                                               << QStringList{"期初余额尚未进行平衡确认"} << int(Kind::Error);
        row("nothing to post") << e << "allposted" << 1 << QStringList{}
                               << QStringList{"本期未发现要过账的凭证，过账终止"} << int(Kind::Refusal);
        row("renumbering declined") << e << "gap" << 1 << QStringList{"n"}
                                    << QStringList{gap, "凭证号不连续，过账终止"} << int(Kind::Refusal);
        row("repeated numbers count as a gap") << e << "repeat" << 1 << QStringList{"n"}
                                               << QStringList{gap, "凭证号不连续，过账终止"} << int(Kind::Refusal);
        row("unreviewed vouchers") << e << "unreviewed" << 1 << QStringList{}
                                   << QStringList{"本期发现未审核凭证：\n\n记-0002\n转-0001\n\n过账终止"} << int(Kind::Refusal);
        row("period closed") << e << "closed" << 1 << QStringList{} << QStringList{"本期已结账"} << int(Kind::Refusal);
        row("reverse posting, period closed") << e << "closed" << 2 << QStringList{} << QStringList{"本期已结账"}
                                              << int(Kind::Refusal);
        row("question answered No") << e << "" << 1 << QStringList{"n"} << QStringList{"开始过账吗？"} << int(Kind::Question);
        row("reverse question answered No") << e << "" << 2 << QStringList{"n"} << QStringList{"开始反过账吗？"}
                                            << int(Kind::Question);
        row("line on a parent account") << e << "parent" << 1 << QStringList{}
                                        << QStringList{"开始过账吗？", "过账失败(凭证[记-0002]的科目[1002]不是明细科目，过账终止)"}
                                        << int(Kind::Error);
    }
}

void TstPzReg::refusals()
{
    QFETCH(QString, engine);
    QFETCH(QString, setup);
    QFETCH(int, mode);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, said);
    QFETCH(int, lastKind);
    Env env(engine);
    Database& db = env.dm.conZt;
    env.voucher("0001", true);
    if (setup == "unconfirmed")
        WriteParam(db, 0, "0");
    else if (setup == "allposted")
        db.exec("update zz_pzmaster set regflag=1");
    else if (setup == "gap")
        env.voucher("0003", true);
    else if (setup == "repeat") {
        env.voucher("0003", true);
        db.exec("update zz_pzmaster set pzno='1' where pzno='0003'"); // 0001, 1, then nothing
    } else if (setup == "unreviewed") {
        env.voucher("0002", false);
        env.voucher("0001", false, "100201", 5, "1");
    } else if (setup == "closed")
        db.exec("update zz_kjq set ended=1 where kjq=3");
    else if (setup == "parent")
        env.voucher("0002", true, "1002");
    if (mode == 2)
        db.exec("insert into zz_kmye(xyear,xmonth,kmcode,jje) values(2026,3,'100201',1)"); // must survive a refusal
    const QString balances = env.balances(), vouchers = env.vouchers();
    const int logged = env.log().size();

    Messages::Recorder rec;
    rec.setDefaultAnswer(true);
    for (const QString& a : answers)
        rec.answer(a == "y");
    QCOMPARE(env.run(mode, rec), int(QDialog::Rejected)); // stays open
    QCOMPARE(rec.texts(), said);
    QCOMPARE(int(rec.records.last().kind), lastKind);
    QCOMPARE(rec.records.last().caption, lastKind == int(Kind::Error) ? QString("错误")
                                         : lastKind == int(Kind::Question) ? QString("询问") : QString("提示"));
    QCOMPARE(env.balances(), balances);
    QCOMPARE(env.vouchers(), vouchers);
    QCOMPARE(env.log().size(), logged);
}

void TstPzReg::postReversePost()
{
    QFETCH(QString, engine);
    Env env(engine);
    env.voucher("0001", true, "100201", 100.25);
    env.voucher("0003", true, "1122", 40);
    env.voucher("0001", true, "100201", 7, "0", 4); // another period stays out

    {
        TfrmPzReg dlg(env.dm.Context());
        dlg.Mode = 2;
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QStringLiteral("凭证反过账"));
        QCOMPARE(dlg.btnOk->text(), QStringLiteral("反过账"));
        QCOMPARE(dlg.cboKjq->currentText(), QStringLiteral("3")); // the business month
        QCOMPARE(dlg.edtDt->text(), QStringLiteral("2026-03-01"));
        QCOMPARE(dlg.edtDt2->text(), QStringLiteral("2026-03-31"));
        dlg.cboKjq->setCurrentIndex(1);
        QCOMPARE(dlg.edtDt2->text(), QStringLiteral("2026-02-28"));
    }

    Messages::Recorder rec;
    rec.answer(true); // renumber 0001, 0003
    QCOMPARE(env.run(1, rec), int(QDialog::Accepted));
    QCOMPARE(rec.texts(), (QStringList{"本期[记]类凭证号不连续，\n\n要自动更正为连续吗？", "开始过账吗？", "过账成功，共过账2张凭证"}));
    QCOMPARE(rec.records.last().kind, Kind::Information);
    QCOMPARE(env.vouchers(), QStringLiteral("0-0001 11admin, 0-0002 11admin, 0-0001 10"));
    const QString posted = env.balances();
    QCOMPARE(posted, QStringLiteral("h3 1122 01:001 40/0 2/0; k3 1002  100.25/0 2/0; k3 100201  100.25/0 2/0; "
                                    "k3 1122  40/0 2/0; k3 6001  0/140.25 0/0"));
    QCOMPARE(env.log().last(), QStringLiteral("第3期凭证过账"));

    QCOMPARE(env.run(2, rec), int(QDialog::Accepted));
    QCOMPARE(rec.texts(), (QStringList{"开始反过账吗？", "反过账成功"}));
    QCOMPARE(env.balances(), QString());
    QCOMPARE(env.vouchers(), QStringLiteral("0-0001 10, 0-0002 10, 0-0001 10"));
    QCOMPARE(env.log().last(), QStringLiteral("第3期凭证反过账"));

    QCOMPARE(env.run(1, rec), int(QDialog::Accepted));
    QCOMPARE(rec.texts(), (QStringList{"开始过账吗？", "过账成功，共过账2张凭证"}));
    QCOMPARE(env.balances(), posted);

    // A voucher added after the posting is added on top, each amount once.
    env.voucher("0003", true, "100201", 0.5);
    QCOMPARE(env.run(1, rec), int(QDialog::Accepted));
    QCOMPARE(env.balances().section("; ", 2, 2), QStringLiteral("k3 100201  100.75/0 4/0"));
}

namespace {
// Answers the question, after another copy of the program has done what it
// does on the same account set.
class MeanwhileSink : public Messages::Recorder {
public:
    std::function<void()> meanwhile;
    bool show(QWidget* parent, const Messages::Record& r) override
    {
        if (r.kind == Kind::Question && meanwhile)
            std::exchange(meanwhile, nullptr)();
        return Recorder::show(parent, r);
    }
};
} // namespace

// Another copy posts the period, or takes a review back, between the checks
// and the answer: the window says what was posted and logs only a posting.
void TstPzReg::postedMeanwhile()
{
    QFETCH(QString, engine);
    Env env(engine);
    env.voucher("0001", true, "100201", 10);
    env.voucher("0002", true, "100201", 5);
    MeanwhileSink rec;
    Messages::SetSink(&rec);
    Database other = env.f.engine().open(env.dm.conZt.name());
    rec.meanwhile = [&] { Posting::PostPeriod(other, TestLayout(), 2026, 3, "别人"); };
    const int logged = int(env.log().size());
    QCOMPARE(env.run(1, rec), int(QDialog::Rejected));
    QCOMPARE(rec.texts(), (QStringList{"开始过账吗？", "本期没有已审核未过账的凭证，未过账任何凭证"}));
    QCOMPARE(rec.records.last().kind, Kind::Refusal);
    QCOMPARE(env.log().size(), logged);
    QCOMPARE(env.vouchers(), QStringLiteral("0-0001 11别人, 0-0002 11别人"));

    // One review taken back meanwhile: the other voucher is posted, and the window says so.
    env.dm.conZt.exec("update zz_pzmaster set regflag=0,regpsn=''");
    env.dm.conZt.exec("delete from zz_kmye");
    env.dm.conZt.exec("delete from zz_hsye");
    rec.meanwhile = [&] { other.exec("update zz_pzmaster set checkflag=0 where pzno='0002'"); };
    QCOMPARE(env.run(1, rec), int(QDialog::Accepted));
    QCOMPARE(rec.texts(), (QStringList{"开始过账吗？", "过账成功，共过账1张凭证"}));
    QCOMPARE(env.log().last(), QStringLiteral("第3期凭证过账"));
    QCOMPARE(env.vouchers(), QStringLiteral("0-0001 11admin, 0-0002 00"));
    Messages::SetSink(nullptr);
}

namespace {
QString periodRows(Database& db, int month)
{
    QStringList rows;
    Query q = db.exec("select kmcode,jje,dje,jsl,dsl,jwje,dwje from zz_kmye where xmonth=? order by kmcode", {month});
    while (q.next())
        rows << QString("%1 %2 %3 %4 %5 %6 %7").arg(q.str(0)).arg(q.d(1), 0, 'f', 2).arg(q.d(2), 0, 'f', 2)
                    .arg(q.d(3)).arg(q.d(4)).arg(q.d(5)).arg(q.d(6));
    Query h = db.exec("select kmcode,hscode,jje,dje from zz_hsye where xmonth=? order by kmcode,hscode", {month});
    while (h.next())
        rows << QString("%1/%2 %3 %4").arg(h.str(0), h.str(1)).arg(h.d(2), 0, 'f', 2).arg(h.d(3), 0, 'f', 2);
    return rows.join("; ");
}
} // namespace

// The demonstration set from the main window: March posted, looked at,
// reverse-posted and posted again with the same balance rows; the review
// window on the business month; the opening balances, confirmed, read-only.
void TstPzReg::demoRoad()
{
    QFETCH(QString, engine);
    LedgerFixture demo(engine);
    TdmMain& dm = demo.dm;
    const int year = dm.conZt.scalar("select max(xyear) from zz_pzmaster").toInt();
    dm.session = TestFixture::session({4, 2, 2}, year);
    dm.session.BusinessDate = QString("%1-03-25").arg(year);
    Messages::Recorder rec;
    {
        TfrmMain w(dm, LedgerMenus());
        w.show();

        auto post = [&](const char* command, const QString& title) {
            rec.clear();
            ModalDriver run([&](QWidget* dlg) {
                QCOMPARE(dlg->windowTitle(), title);
                QCOMPARE(static_cast<TfrmPzReg*>(dlg)->cboKjq->currentText(), QStringLiteral("3"));
                static_cast<TfrmPzReg*>(dlg)->btnOk->click();
            });
            w.RunCommand(command);
            QCOMPARE(run.seen(), QStringLiteral("TfrmPzReg"));
        };
        QCOMPARE(dm.conZt.scalar("select count(*) from zz_kmye where xmonth=3").toInt(), 0);
        post("mnuPzReg", "凭证过账");
        QVERIFY2(rec.last().startsWith(QStringLiteral("过账成功，共过账")), qPrintable(rec.last()));
        const QString first = periodRows(dm.conZt, 3);
        QVERIFY(!first.isEmpty());
        QCOMPARE(dm.conZt.scalar("select count(*) from zz_pzmaster where xmonth=3 and regflag<>1").toInt(), 0);
        // The month balances: every level-1 debit has its credit.
        Query level1 = dm.conZt.exec("select sum(jje),sum(dje) from zz_kmye where xmonth=3 and length(kmcode)=4");
        QVERIFY(level1.next() && level1.d(0) > 0 && std::fabs(level1.d(0) - level1.d(1)) < 0.005);

        post("mnuPzUnReg", "凭证反过账");
        QCOMPARE(rec.last(), QStringLiteral("反过账成功"));
        QCOMPARE(periodRows(dm.conZt, 3), QString());
        QVERIFY(!periodRows(dm.conZt, 2).isEmpty()); // other months stay

        post("mnuPzReg", "凭证过账");
        QCOMPARE(periodRows(dm.conZt, 3), first);

        // 凭证审核 lists the business month; 凭证 opens the review window on its first voucher.
        ModalDriver filter([](QWidget* dlg) { dlg->findChild<QPushButton*>("btnOk")->click(); });
        w.RunCommand("mnuPzCheck");
        QCOMPARE(filter.seen(), QStringLiteral("TfrmPzQuerySel"));
        auto* list = w.findChild<TfrmPzQuery*>();
        QVERIFY(list);
        ModalDriver review([&](QWidget* dlg) {
            auto* pz2 = static_cast<TfrmPz2*>(dlg);
            QCOMPARE(pz2->windowTitle(), QStringLiteral("凭证审核"));
            QCOMPARE(dm.conZt.scalar("select xmonth from zz_pzmaster where pid=?", {pz2->currentPid()}).toInt(), 3);
        });
        list->btnPz->trigger();
        QCOMPARE(review.seen(), QStringLiteral("TfrmPz2"));

        w.RunCommand("mnuKmye");
        auto* kmye = w.findChild<TfrmKmye*>();
        QVERIFY(kmye);
        QVERIFY(!kmye->btnOk->isEnabled()); // the demonstration set's balances are confirmed
    }
    QStringList log;
    Query q = dm.conSys.exec("select mm from xlog order by xh");
    while (q.next())
        log << q.str(0);
    QCOMPARE(log, (QStringList{"第3期凭证过账", "第3期凭证反过账", "第3期凭证过账", "凭证列表", "期初余额"}));
    dm.conZt = Database();
    dm.conSys = Database();
}

QTEST_MAIN(TstPzReg)
#include "tst_pzreg.moc"
