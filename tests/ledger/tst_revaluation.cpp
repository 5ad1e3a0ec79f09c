#include <QtTest>

#include "common/database.h"
#include "common/errors.h"
#include "common/posting.h"
#include "common/routines.h"
#include "ledger/basicdata/codelists.h"
#include "ledger/periodend/revaluation.h"
#include "ledger/periodend/transfer.h"
#include "tests/support/testsupport.h"

// The period-end exchange adjustment in the core: the differences worked by
// hand for gains and losses on debit and credit accounts and per item, the
// voucher through voucher entry's save, the books at the rate once it is
// posted, the second run and the refusals; the 汇兑 transfer line; the rates.
class TstRevaluation : public QObject {
    Q_OBJECT
private slots:
    void adjustment_data();
    void adjustment();
    void refusals_data();
    void refusals();
    void secondRunAndUnposted_data() { TestEnv::addEngineRows(); }
    void secondRunAndUnposted();
    void accountAndTypeRemembered_data() { TestEnv::addEngineRows(); }
    void accountAndTypeRemembered();
    void transferExchangeLine_data();
    void transferExchangeLine();
    void periodRates_data() { TestEnv::addEngineRows(); }
    void periodRates();
};

namespace {

const QDate March31(2026, 3, 31);

// Dollars (levels 4-2-2), posted through March:
//   100202 bank, debit: opening USD 10000 = 71000.00, March + USD 2000 = 14300.00
//     -> USD 12000, RMB 85300.00;
//   1122 receivable by customer: 01:001 USD 5000 = 35500.00; 01:002 USD 3000 =
//     21300.00 less USD 1000 = 7100.00 in March -> USD 2000, RMB 14200.00;
//   2202 payable, credit: USD 4000 = 28400.00;
//   100203 Hong Kong dollars, not marked for adjustment and without rates.
struct DollarSet {
    explicit DollarSet(const QString& engine) : f(engine)
    {
        zt = f.createAccountSet();
        sys = f.createSystem();
        session = TestFixture::session({4, 2, 2}, 2026, 1);
        session.OperatorName = QStringLiteral("张会计");
        zt.exec("insert into zz_bb(bbcode,bbname,hl,zsfs,hlfs) values('01','美元',7.1,0,1),('02','港币',0.91,0,1)");
        zt.exec("insert into zz_hstype(tpcode,tpname) values('01','客户')");
        zt.exec("insert into zz_hsxm(tpcode,hscode,hsname) values('01','001','通利贸易'),('01','002','恒昌行')");
        zt.exec("insert into zz_kmzd(kmcode,kmname,fx,isfc,sfth,fcdw,hscode) values"
                "('1001','库存现金','J',0,0,'',''),('1002','银行存款','J',0,0,'',''),"
                "('100202','美元户','J',1,1,'01',''),('100203','港币户','J',1,0,'02',''),"
                "('1122','应收账款','J',1,1,'01','01'),('2202','应付账款','D',1,1,'01',''),"
                "('5603','财务费用','J',0,0,'',''),('560304','汇兑损益','J',0,0,'',''),"
                "('560305','其他','J',0,0,'','')");
        zt.exec("insert into zz_kmye(xyear,xmonth,kmcode,jje,dje,jwje,dwje) values"
                "(2026,0,'100202',71000,0,10000,0),(2026,3,'100202',14300,0,2000,0),"
                "(2026,0,'1002',71000,0,10000,0),(2026,3,'1002',14300,0,2000,0),"
                "(2026,0,'100203',9100,0,10000,0),"
                "(2026,0,'1122',56800,0,8000,0),(2026,3,'1122',0,7100,0,1000),"
                "(2026,0,'2202',0,28400,0,4000),"
                // April's dollars stay out of March's adjustment.
                "(2026,4,'100202',7200,0,1000,0)");
        zt.exec("insert into zz_hsye(xyear,xmonth,kmcode,hscode,jje,dje,jwje,dwje) values"
                "(2026,0,'1122','01:001',35500,0,5000,0),(2026,0,'1122','01:002',21300,0,3000,0),"
                "(2026,3,'1122','01:002',0,7100,0,1000)");
        WriteParam(zt, Param::OpeningConfirmed, "1");
    }
    void rate(double hl, int month = 3) { SavePeriodRates(zt, "01", 2026, rates(hl, month)); }
    static QStringList rates(double hl, int month)
    {
        QStringList typed(RatePeriods);
        typed[month - 1] = QString::number(hl, 'g', 12);
        return typed;
    }
    RevaluationRequest request(const QDate& date = March31) const
    {
        RevaluationRequest r;
        r.date = date;
        r.pztp = QStringLiteral("0");
        r.lossAccount = QStringLiteral("560304");
        return r;
    }
    RevaluationOutcome run(const RevaluationRequest& r, const ProcedureUi& ui = {})
    {
        return RunRevaluation(zt, &sys, session, r, March31, ui);
    }
    // "kmcode[/hscode] J|D amount", in line order.
    QString storedLines(qint64 pid)
    {
        QStringList rows;
        Query q = zt.exec("select kmcode,hscode,jje,dje,wje,brief from zz_pzdetail where pid=? order by xh", {pid});
        while (q.next()) {
            QString row = q.str(0) + (q.str(1).isEmpty() ? QString() : '/' + q.str(1));
            row += q.d(2) != 0 ? QString(" J %1").arg(q.d(2), 0, 'f', 2) : QString(" D %1").arg(q.d(3), 0, 'f', 2);
            if (q.d(4) != 0 || q.str(5) != QStringLiteral("期末调汇"))
                row += " !";
            rows << row;
        }
        return rows.join("; ");
    }
    int vouchers() { return zt.scalar("select count(*) from zz_pzmaster").toInt(); }

    TestFixture f;
    Database zt, sys;
    SessionContext session;
};

} // namespace

void TstRevaluation::adjustment_data()
{
    TestEnv::addEngineColumn();
    QTest::addColumn<double>("rate");
    QTest::addColumn<bool>("divides");
    QTest::addColumn<QString>("lines");
    for (const QString& e : TestEnv::engines()) {
        auto row = [&](const char* name) -> QTestData& { return QTest::newRow(qPrintable(e + ": " + name)); };
        // 86400 - 85300; 36000 - 35500; 14400 - 14200; -28800 + 28400: a net gain of 1400.
        row("dollar up: assets gain, the payable loses") << e << 7.2 << false
            << "100202 J 1100.00; 1122/01:001 J 500.00; 1122/01:002 J 200.00; 2202 D 400.00; 560304 D 1400.00";
        row("dollar down: a net loss") << e << 7.0 << false
            << "100202 D 1300.00; 1122/01:001 D 500.00; 1122/01:002 D 200.00; 2202 J 400.00; 560304 J 1600.00";
        // 12000 × 7.123456 = 85481.472; 35617.28; 14246.912; -28493.824.
        row("values rounded to the cent") << e << 7.123456 << false
            << "100202 J 181.47; 1122/01:001 J 117.28; 1122/01:002 J 46.91; 2202 D 93.82; 560304 D 251.84";
        // 12000 / 0.125 = 96000; 40000; 16000; -32000.
        row("currency converted by division") << e << 0.125 << true
            << "100202 J 10700.00; 1122/01:001 J 4500.00; 1122/01:002 J 1800.00; 2202 D 3600.00; 560304 D 13400.00";
    }
}

void TstRevaluation::adjustment()
{
    QFETCH(QString, engine);
    QFETCH(double, rate);
    QFETCH(bool, divides);
    QFETCH(QString, lines);
    DollarSet s(engine);
    if (divides)
        s.zt.exec("update zz_bb set zsfs=1 where bbcode='01'");
    QStringList rates = DollarSet::rates(rate, 3);
    rates[3] = "9.99"; // another period's rate plays no part
    SavePeriodRates(s.zt, "01", 2026, rates);

    const RevaluationOutcome out = s.run(s.request());
    QVERIFY2(out.outcome.done(), qPrintable(out.outcome.message));
    QCOMPARE(out.outcome.reference, QStringLiteral("0001"));
    QCOMPARE(out.plan.rows.size(), 4); // the Hong Kong dollars are not marked
    const qint64 pid = s.zt.scalar("select pid from zz_pzmaster").toLongLong();
    QCOMPARE(s.storedLines(pid), lines);
    Query h = s.zt.exec("select jhjje,dhjje,jzpid,xmonth,djdate,checkflag,regflag from zz_pzmaster where pid=?", {pid});
    QVERIFY(h.next());
    QCOMPARE(h.d(0), h.d(1));
    QCOMPARE(h.i(2), qint64(RevaluationVoucherMark));
    QCOMPARE(h.i(3), 3);
    QCOMPARE(h.str(4), QStringLiteral("2026-03-31"));
    QCOMPARE(h.i(5) + h.i(6), 0);

    // Posted, every balance stands at its foreign balance valued at the rate.
    s.zt.exec("update zz_pzmaster set checkflag=1,checkpsn='李主管'");
    QCOMPARE(Posting::PostPeriod(s.zt, TestLayout(), 2026, 3, "李主管"), 1);
    const Revaluation after = ComputeRevaluation(s.zt, 2026, 3, "560304");
    QCOMPARE(after.rows.size(), 4);
    for (const RevaluationRow& r : after.rows) {
        const double valued = RoundMoney(divides ? r.foreign / rate : r.foreign * rate);
        QVERIFY2(std::abs(r.before - valued) < 0.001, qPrintable(r.kmcode + r.hscode));
        QVERIFY(IsZeroAmount(r.difference));
    }
    QVERIFY(!after.hasDifference());
    RevaluationRequest again = s.request();
    again.again = true;
    QCOMPARE(s.run(again).outcome.message, QStringLiteral("外币科目余额按期末汇率折算后没有差额，不需要调汇"));
    QCOMPARE(s.vouchers(), 1);
}

void TstRevaluation::refusals_data()
{
    TestEnv::addEngineColumn();
    QTest::addColumn<QString>("setup"); // a statement run before, or empty
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("message");
    for (const QString& e : TestEnv::engines()) {
        auto row = [&](const char* name) -> QTestData& { return QTest::newRow(qPrintable(e + ": " + name)); };
        row("no rate for the month, the currency named") << e << "delete from zz_bbhl" << "2026-03-31" << "560304"
                                                         << "币别[01]美元第3期没有期末汇率";
        row("rate of another month only") << e << "" << "2026-02-28" << "560304" << "币别[01]美元第2期没有期末汇率";
        row("no account marked") << e << "update zz_kmzd set sfth=0" << "2026-03-31" << "560304"
                                 << "没有需要调汇的外币科目余额";
        row("closed period") << e << "update zz_kjq set ended=1 where kjq<=3" << "2026-03-31" << "560304"
                             << "第3期已结账";
        row("another year") << e << "" << "2025-03-31" << "560304" << "年份错误";
        row("汇兑损益 not a leaf") << e << "" << "2026-03-31" << "5603" << "汇兑损益科目5603不是末级科目";
        row("汇兑损益 unknown") << e << "" << "2026-03-31" << "6603" << "汇兑损益科目6603不存在";
        row("opening balances not confirmed") << e << "update params set pvalue='0' where pid=0" << "2026-03-31"
                                              << "560304" << "期初余额尚未进行平衡确认";
    }
}

void TstRevaluation::refusals()
{
    QFETCH(QString, engine);
    QFETCH(QString, setup);
    QFETCH(QString, date);
    QFETCH(QString, account);
    QFETCH(QString, message);
    DollarSet s(engine);
    s.rate(7.2);
    if (!setup.isEmpty())
        s.zt.exec(setup);
    RevaluationRequest r = s.request(QDate::fromString(date, Qt::ISODate));
    r.lossAccount = account;
    const RevaluationOutcome out = s.run(r);
    QVERIFY(!out.outcome.done());
    QCOMPARE(out.outcome.message, message);
    QCOMPARE(s.vouchers(), 0);
    QCOMPARE(s.zt.scalar("select count(*) from zz_pzno").toInt(), 0);
}

// A month that has its adjustment asks before a second one, and a month with
// vouchers not yet posted asks too; no is the answer when nobody gives one.
void TstRevaluation::secondRunAndUnposted()
{
    QFETCH(QString, engine);
    DollarSet s(engine);
    s.rate(7.2);
    QVERIFY(s.run(s.request()).outcome.done());
    QVERIFY(RevaluationDone(s.zt, 2026, 3));
    QVERIFY(!RevaluationDone(s.zt, 2026, 4));

    QStringList asked;
    QList<bool> answers;
    ProcedureUi ui;
    ui.ask = [&](const QString& q) {
        asked << q;
        return answers.isEmpty() ? false : answers.takeFirst();
    };
    RevaluationOutcome out = s.run(s.request(), ui);
    QCOMPARE(out.outcome.kind, ProcedureOutcome::Kind::Cancelled);
    QCOMPARE(asked, QStringList{"第3期已做过期末调汇，是否再次调汇？"});
    QCOMPARE(s.vouchers(), 1);

    // Yes to the second run; the first voucher is not posted yet.
    asked.clear();
    answers = {true, false};
    out = s.run(s.request(), ui);
    QCOMPARE(out.outcome.kind, ProcedureOutcome::Kind::Cancelled);
    QCOMPARE(asked, (QStringList{"第3期已做过期末调汇，是否再次调汇？",
                                 "第3期及以前有未过账的凭证，调汇只按已过账的余额计算，是否继续？"}));
    QCOMPARE(s.vouchers(), 1);

    // Without a front end to ask, the request's own answers count.
    RevaluationRequest r = s.request();
    r.again = r.unposted = true;
    QVERIFY(s.run(r).outcome.done());
    QCOMPARE(s.vouchers(), 2);
}

void TstRevaluation::accountAndTypeRemembered()
{
    QFETCH(QString, engine);
    DollarSet s(engine);
    s.zt.exec("insert into zz_pztype(tpcode,tpname) values('1','收款'),('2','转帐')");
    // Proposed: the leaf named 汇兑损益 and the transfer type.
    QCOMPARE(RevaluationAccount(s.zt), QStringLiteral("560304"));
    QCOMPARE(RevaluationVoucherType(s.zt), QStringLiteral("2"));
    s.rate(7.2);
    RevaluationRequest r = s.request();
    r.lossAccount = QStringLiteral("560305");
    r.pztp = QStringLiteral("1");
    QVERIFY(s.run(r).outcome.done());
    QCOMPARE(RevaluationAccount(s.zt), QStringLiteral("560305"));
    QCOMPARE(RevaluationVoucherType(s.zt), QStringLiteral("1"));
    // An account that is gone is proposed afresh.
    s.zt.exec("delete from zz_kmzd where kmcode='560305'");
    QCOMPARE(RevaluationAccount(s.zt), QStringLiteral("560304"));
}

void TstRevaluation::transferExchangeLine_data()
{
    TestEnv::addEngineColumn();
    QTest::addColumn<QStringList>("definition"); // kmcode|hscode|dfx|skmcode|sfx|stype
    QTest::addColumn<QString>("result");        // "kmcode debit credit; ..." or the refusal
    for (const QString& e : TestEnv::engines()) {
        auto row = [&](const char* name) -> QTestData& { return QTest::newRow(qPrintable(e + ": " + name)); };
        row("the bank's difference, as the adjustment books it")
            << e << QStringList{"100202||J|100202|J|3", "560304||D|100202|J|3"} << "100202 1100.00 0.00; 560304 0.00 1100.00";
        row("an item's difference; without items the account's") << e << QStringList{"1122|01:002|J|1122|J|3", "560304||D|1122|J|3"}
                                    << "1122 200.00 0.00; 560304 0.00 700.00";
        row("the payable read on the credit side") << e << QStringList{"560304||J|2202|D|3", "2202||D|2202|D|3"}
                                                   << "560304 400.00 0.00; 2202 0.00 400.00";
        row("source without foreign currency") << e << QStringList{"560304||J|1001|J|3", "1001||D|1001|J|3"}
                                               << "科目1001不是外币核算科目，不能按汇兑取数";
        row("source's currency without a rate") << e << QStringList{"560304||J|100203|J|3", "100203||D|100203|J|3"}
                                                << "币别[02]港币第3期没有期末汇率";
    }
}

void TstRevaluation::transferExchangeLine()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, definition);
    QFETCH(QString, result);
    DollarSet s(engine);
    s.rate(7.2);
    s.zt.exec("insert into zz_jzmaster(pid,brief,pztp) values(1,'调汇','0')");
    int xh = 0;
    for (const QString& l : definition) {
        const QStringList p = l.split('|');
        s.zt.exec("insert into zz_jzdetail(pid,xh,brief,kmcode,hscode,dfx,skmcode,sfx,stype) values(1,?,'调汇',?,?,?,?,?,?)",
                  {++xh, p[0], p[1], p[2], p[3], p[4], p[5]});
    }
    QList<TransferLine> lines = BuildTransferLines(s.zt, 1);
    if (!result.at(0).isDigit()) {
        const TransferOutcome out = ExecuteTransfer(s.zt, &s.sys, s.session, 1, March31, March31);
        QCOMPARE(out.message, result);
        QCOMPARE(s.vouchers(), 0);
        return;
    }
    // The generated line's items pick the item balance; the counter line has none.
    ComputeTransferAmounts(s.zt, lines, 2026, 3);
    QStringList got;
    for (const TransferLine& l : lines) {
        QCOMPARE(l.sl, 0.0);
        QCOMPARE(l.dj, 0.0);
        got << QString("%1 %2 %3").arg(l.kmcode).arg(l.jje, 0, 'f', 2).arg(l.dje, 0, 'f', 2);
    }
    QCOMPARE(got.join("; "), result);
}

void TstRevaluation::periodRates()
{
    QFETCH(QString, engine);
    DollarSet s(engine);
    QStringList typed(RatePeriods);
    typed[0] = "7.1";
    typed[2] = " 7.1234 ";
    SavePeriodRates(s.zt, "01", 2026, typed);
    const QList<PeriodRate> read = ReadPeriodRates(s.zt, "01", 2026);
    QCOMPARE(read.size(), RatePeriods);
    QVERIFY(read[0].set && read[2].set && !read[1].set && !read[11].set);
    QCOMPARE(read[2].hl, 7.1234);
    QCOMPARE(PeriodEndRate(s.zt, "01", 2026, 3), 7.1234);
    QCOMPARE(PeriodEndRate(s.zt, "01", 2025, 3), 0.0);

    // Saving again replaces the year's rates; a bad one writes nothing.
    typed[0].clear();
    typed[1] = "7.2";
    typed[5] = "0";
    try {
        SavePeriodRates(s.zt, "01", 2026, typed);
        QFAIL("a zero rate was saved");
    } catch (const VelmarError& e) {
        QCOMPARE(e.message(), QStringLiteral("第6期的汇率必须是正数"));
    }
    QCOMPARE(s.zt.scalar("select count(*) from zz_bbhl").toInt(), 2);
    QCOMPARE(CheckPeriodRates({"", "7,1"}), QStringLiteral("第2期的汇率必须是正数"));
    QCOMPARE(CheckPeriodRates({"-7"}), QStringLiteral("第1期的汇率必须是正数"));
    typed[5].clear();
    SavePeriodRates(s.zt, "01", 2026, typed);
    QCOMPARE(s.zt.scalar("select count(*) from zz_bbhl where xmonth in (2,3)").toInt(), 2);
    QCOMPARE(s.zt.scalar("select count(*) from zz_bbhl").toInt(), 2);

    // A currency in no account's use goes with its rates.
    SavePeriodRates(s.zt, "02", 2026, DollarSet::rates(0.92, 3));
    s.zt.exec("delete from zz_kmzd where fcdw='02'");
    DeleteCurrency(s.zt, "02");
    QCOMPARE(s.zt.scalar("select count(*) from zz_bbhl where bbcode='02'").toInt(), 0);
    QVERIFY_THROWS_EXCEPTION(VelmarError, SavePeriodRates(s.zt, "09", 2026, typed));
}

QTEST_MAIN(TstRevaluation)
#include "tst_revaluation.moc"
