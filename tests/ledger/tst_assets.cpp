#include <QtTest>

#include "common/database.h"
#include "common/errors.h"
#include "common/routines.h"
#include "ledger/assets/assets.h"
#include "ledger/assets/depreciation.h"
#include "ledger/periodend/closing.h"
#include "ledger/vouchers/voucher.h"
#include "tests/support/testsupport.h"

// Fixed assets: the four methods on schedules worked by hand, then the
// module on a small set: the month's voucher against the allocation table,
// a run repeated, additions and disposals in mid-month, a change of life, a
// department split, the module's month end and the ledger's closing, and the
// cards against 1601/1602 after a year of runs.
class TstAssets : public QObject {
    Q_OBJECT
private slots:
    void schedules_data();
    void schedules();
    void residualStopsDepreciation();
    void unitsOfProduction();
    void splitByShares_data();
    void splitByShares();

    void monthVoucherMatchesAllocation_data() { TestEnv::addEngineRows(); }
    void monthVoucherMatchesAllocation();
    void runAgainReplacesOwnVoucher_data() { TestEnv::addEngineRows(); }
    void runAgainReplacesOwnVoucher();
    void additionAndDisposalInMidMonth_data() { TestEnv::addEngineRows(); }
    void additionAndDisposalInMidMonth();
    void changesTakeEffectNextMonth_data() { TestEnv::addEngineRows(); }
    void changesTakeEffectNextMonth();
    void stoppedAssetResumes_data() { TestEnv::addEngineRows(); }
    void stoppedAssetResumes();
    void unitsMonthsAndMonthEnd_data() { TestEnv::addEngineRows(); }
    void unitsMonthsAndMonthEnd();
    void cardsReconcileAfterAYear_data() { TestEnv::addEngineRows(); }
    void cardsReconcileAfterAYear();
    void refusals_data() { TestEnv::addEngineRows(); }
    void refusals();
    void deletedCardTakesItsVouchers_data() { TestEnv::addEngineRows(); }
    void deletedCardTakesItsVouchers();
    void moduleVouchersNotDeletedByHand_data() { TestEnv::addEngineRows(); }
    void moduleVouchersNotDeletedByHand();
    void moduleVouchersKeepTheirLines_data();
    void moduleVouchersKeepTheirLines();
    void failedWorkLeavesNoVoucherLogged_data();
    void failedWorkLeavesNoVoucherLogged();
    void reopenLastClosedMonth_data() { TestEnv::addEngineRows(); }
    void reopenLastClosedMonth();
    void startLaterInTheYear_data() { TestEnv::addEngineRows(); }
    void startLaterInTheYear();
};

namespace {

// The whole schedule of an asset from its first month, month by month.
QList<double> schedule(AssetTerms t, int months, const QList<double>& units = {})
{
    QList<double> out;
    AssetPosition at;
    for (int m = 0; m < months; ++m) {
        const double u = m < units.size() ? units.at(m) : 0;
        const double d = MonthDepreciation(t, at, u);
        out << d;
        at.accumulated = RoundMoney(at.accumulated + d);
        at.used += 1;
        at.unitsDone += u;
    }
    return out;
}

double sum(const QList<double>& l, int from = 0, int count = -1)
{
    double s = 0;
    const int to = count < 0 ? int(l.size()) : from + count;
    for (int i = from; i < to; ++i)
        s += l.at(i);
    return RoundMoney(s);
}

const QDate Today(2026, 12, 31);

// A set of 4-2-2 codes with the accounts the module books to, departments as
// items of type 01, and two opening cards:
//   C001 car, 160103: 120000.00, 5 %, 60 months, 12 used, 22800.00 brought in
//        -> (114000 - 22800) / 48 = 1900.00 a month; 行政部 60 %, 销售部 40 %.
//   C002 computer, 160105: 10000.00, 5 %, 36 months, in use December 2025
//        -> 9500 / 36 = 263.89 a month, the 36th month 263.85; 行政部.
// Opening balances: 1601 130000.00 (160103 120000, 160105 10000), 1602 22800.00.
struct AssetSet {
    explicit AssetSet(const QString& engine) : f(engine)
    {
        zt = f.createAccountSet();
        sys = f.createSystem();
        session = TestFixture::session({4, 2, 2}, 2026, 1);
        session.OperatorName = QStringLiteral("张会计");
        zt.exec("insert into zz_hstype(tpcode,tpname) values('01','部门')");
        zt.exec("insert into zz_hsxm(tpcode,hscode,hsname) values('01','001','行政部'),('01','003','销售部')");
        zt.exec("insert into zz_kmzd(kmcode,kmname,fx,isfc,sfth,fcdw,hscode) values"
                "('1002','银行存款','J',0,0,'',''),('1601','固定资产','J',0,0,'',''),"
                "('160103','运输设备','J',0,0,'',''),('160105','办公设备','J',0,0,'',''),"
                "('1602','累计折旧','D',0,0,'',''),('1606','固定资产清理','J',0,0,'',''),"
                "('5601','销售费用','J',0,0,'',''),('560106','折旧费','J',0,0,'',''),"
                "('5602','管理费用','J',0,0,'',''),('560205','折旧费','J',0,0,'','01')");
        zt.exec("insert into zz_kmye(xyear,xmonth,kmcode,jje,dje) values"
                "(2026,0,'1601',130000,0),(2026,0,'160103',120000,0),(2026,0,'160105',10000,0),"
                "(2026,0,'1602',0,22800)");
        WriteParam(zt, Param::OpeningConfirmed, "1");
        SaveAssetCategory(zt, {"01", "运输设备", 60, 5, 1, "160103", "1602"});
        SaveAssetCategory(zt, {"02", "办公设备", 36, 5, 1, "160105", "1602"});
        SaveAssetDepartment(zt, {"1", "行政部", "01:001", "560205"});
        SaveAssetDepartment(zt, {"3", "销售部", "01:003", "560106"});
        SaveAssetWay(zt, {"01", "购入", 1, "1002"});
        SaveAssetWay(zt, {"11", "出售", 2, "1606"});
        SaveAssetStatus(zt, {"1", "在用", true});
        SaveAssetStatus(zt, {"2", "停用", false});
        SaveOpeningCard(zt, session, card("C001", "小汽车", "01", 120000, 60, 12, 22800, {{"1", 60}, {"3", 40}},
                                          QDate(2025, 1, 5)));
        SaveOpeningCard(zt, session, card("C002", "电脑", "02", 10000, 36, 0, 0, {{"1", 100}}, QDate(2025, 12, 10)));
    }
    static AssetCard card(const QString& code, const QString& name, const QString& category, double value, int life,
                          int used0, double accumulated0, const QList<AssetShare>& shares, const QDate& inUse,
                          int method = 1, double rate = 5)
    {
        AssetCard c;
        c.code = code;
        c.name = name;
        c.category = category;
        c.status = "1";
        c.departments = shares;
        c.inUse = inUse;
        c.value = value;
        c.accumulated0 = accumulated0;
        c.used0 = used0;
        c.life = life;
        c.rate = rate;
        c.method = method;
        return c;
    }
    ProcedureOutcome run(int month, bool again = false, const ProcedureUi& ui = {})
    {
        DepreciationRequest r;
        r.month = month;
        r.again = again;
        return RunDepreciation(zt, &sys, session, r, Today, ui);
    }
    // run, then close the module's month
    void runAndClose(int month)
    {
        const ProcedureOutcome o = run(month);
        QVERIFY2(o.done(), qPrintable(o.message));
        QVERIFY(CloseAssetMonth(zt, session).done());
    }
    // "kmcode[/hscode] J|D amount" of a voucher, in line order.
    QString lines(qint64 pid)
    {
        QStringList rows;
        Query q = zt.exec("select kmcode,hscode,jje,dje from zz_pzdetail where pid=? order by xh", {pid});
        while (q.next())
            rows << q.str(0) + (q.str(1).isEmpty() ? QString() : '/' + q.str(1))
                        + (q.d(2) != 0 ? QString(" J %1").arg(q.d(2), 0, 'f', 2) : QString(" D %1").arg(q.d(3), 0, 'f', 2));
        return rows.join("; ");
    }
    qint64 depreciationVoucher(int month)
    {
        return zt.scalar("select pid from zz_pzmaster where xyear=2026 and xmonth=? and jzpid=?",
                         {month, DepreciationVoucherMark})
            .toLongLong();
    }
    int vouchers() { return zt.scalar("select count(*) from zz_pzmaster").toInt(); }
    double amountOf(int month, const QString& code)
    {
        for (const DepreciationRow& r : ComputeDepreciation(zt, 2026, month).rows)
            if (r.code == code)
                return r.amount;
        return -1; // not depreciated in the month
    }

    TestFixture f;
    Database zt, sys;
    SessionContext session;
};

} // namespace

void TstAssets::schedules_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("life");
    // Sums of each year of life, worked by hand; the last one includes the
    // last month's remainder.
    QTest::addColumn<QList<double>>("years");
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("last");

    // 9500 / 36 = 263.89; 35 x 263.89 = 9236.15, the last month 263.85.
    QTest::newRow("straight line, 36 months to the last") << 1 << 10000.0 << 5.0 << 36
                                                         << QList<double>{3166.68, 3166.68, 3166.64} << 263.89 << 263.85;
    // 2/5 a year: 40000, 24000, 14400 (3333.33, 2000, 1200 a month), then
    // (21600 - 4000) / 2 = 8800 a year (733.33 a month) over the last two
    // years; 96000 - 95266.55 = 733.45 in the last month.
    QTest::newRow("double declining switches to straight line")
        << 3 << 100000.0 << 4.0 << 60 << QList<double>{39999.96, 24000.00, 14400.00, 8799.96, 8800.08} << 3333.33
        << 733.45;
    // 15000 x 5/15, 4/15 ... : 416.67, 333.33, 250, 166.67, 83.33 a month;
    // 15000 - 14916.67 = 83.33 in the last month.
    QTest::newRow("sum of the years' digits")
        << 4 << 15000.0 << 0.0 << 60 << QList<double>{5000.04, 3999.96, 3000.00, 2000.04, 999.96} << 416.67 << 83.33;
}

void TstAssets::schedules()
{
    QFETCH(int, method);
    QFETCH(double, value);
    QFETCH(double, rate);
    QFETCH(int, life);
    QFETCH(QList<double>, years);
    QFETCH(double, first);
    QFETCH(double, last);
    AssetTerms t;
    t.method = method;
    t.value = value;
    t.rate = rate;
    t.life = life;
    const QList<double> s = schedule(t, life + 3);
    QCOMPARE(s.first(), first);
    QCOMPARE(s.at(life - 1), last);
    for (int y = 0; y < years.size(); ++y)
        QCOMPARE(sum(s, y * 12, 12), years.at(y));
    QCOMPARE(sum(s), RoundMoney(value - t.residual()));
    // After its life the asset depreciates no more.
    QCOMPARE(sum(s, life, 3), 0.0);
}

void TstAssets::residualStopsDepreciation()
{
    // 1000 less 100 residual over 10 months: 90 a month; with 850 already
    // written off only 50 is left, and then nothing.
    AssetTerms t;
    t.value = 1000;
    t.rate = 10;
    t.life = 10;
    QCOMPARE(MonthDepreciation(t, {850, 5, 0}), 50.0);
    QCOMPARE(MonthDepreciation(t, {900, 6, 0}), 0.0);
    // Declining methods stop there too.
    t.method = 3;
    t.life = 24;
    QCOMPARE(MonthDepreciation(t, {899.99, 2, 0}), 0.01);
}

void TstAssets::unitsOfProduction()
{
    // 50000 less 4 % residual over 100000 km: 0.48 a km. 3000 km, a month
    // standing still, 2500 km, 94000 of the 94500 left, then more than the
    // 500 left: the rest.
    AssetTerms t;
    t.method = 2;
    t.value = 50000;
    t.rate = 4;
    t.totalUnits = 100000;
    const QList<double> s = schedule(t, 5, {3000, 0, 2500, 94000, 1000});
    QCOMPARE(s, (QList<double>{1440.00, 0.00, 1200.00, 45120.00, 240.00}));
}

void TstAssets::splitByShares_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QList<double>>("shares");
    QTest::addColumn<QList<double>>("parts");
    QTest::newRow("60/40, the last takes the cent") << 263.89 << QList<double>{60, 40} << QList<double>{158.33, 105.56};
    QTest::newRow("thirds") << 100.0 << QList<double>{100.0 / 3, 100.0 / 3, 100.0 / 3}
                            << QList<double>{33.33, 33.33, 33.34};
    QTest::newRow("one department") << 1900.0 << QList<double>{100} << QList<double>{1900.0};
}

void TstAssets::splitByShares()
{
    QFETCH(double, amount);
    QFETCH(QList<double>, shares);
    QFETCH(QList<double>, parts);
    QCOMPARE(SplitByShares(amount, shares), parts);
}

void TstAssets::monthVoucherMatchesAllocation()
{
    QFETCH(QString, engine);
    AssetSet s(engine);
    const ProcedureOutcome o = s.run(1);
    QVERIFY2(o.done(), qPrintable(o.message));
    // 行政部: 1900 x 60 % + 263.89 = 1403.89 to 560205 with its item;
    // 销售部: 760.00 to 560106; 贷 1602 2163.89.
    const qint64 pid = s.depreciationVoucher(1);
    QVERIFY(pid != 0);
    QCOMPARE(s.lines(pid), QString("560106 J 760.00; 560205/01:001 J 1403.89; 1602 D 2163.89"));
    QCOMPARE(s.zt.scalar("select jhjje from zz_pzmaster where pid=?", {pid}).toDouble(), 2163.89);
    QCOMPARE(s.zt.scalar("select dhjje from zz_pzmaster where pid=?", {pid}).toDouble(), 2163.89);
    QCOMPARE(o.reference, s.zt.scalar("select pzno from zz_pzmaster where pid=?", {pid}).toString());

    // The allocation table holds the voucher's debit lines, account by account.
    const ReportTable a = AllocationReport(s.zt, 2026, 1);
    double total = 0;
    for (const QVariantList& row : a.rows) {
        const double onVoucher = s.zt.scalar("select sum(jje) from zz_pzdetail where pid=? and kmcode=?",
                                             {pid, row.at(2)})
                                     .toDouble();
        QCOMPARE(row.at(4).toDouble(), onVoucher);
        total += row.at(4).toDouble();
    }
    QCOMPARE(a.rows.size(), 2);
    QCOMPARE(RoundMoney(total), 2163.89);
    // The list by asset adds up to the same figure.
    const ReportTable list = DepreciationListReport(s.zt, 2026, 1);
    QCOMPARE(list.rows.size(), 2);
    QCOMPARE(list.footerSum(8), 2163.89);
    QCOMPARE(list.rows.at(0).at(9).toDouble(), 24700.00); // the car's accumulated after January
}

void TstAssets::runAgainReplacesOwnVoucher()
{
    QFETCH(QString, engine);
    AssetSet s(engine);
    QVERIFY(s.run(1).done());
    const qint64 first = s.depreciationVoucher(1);

    // Asked first; no leaves the month as it was.
    QStringList asked;
    ProcedureUi no;
    no.ask = [&asked](const QString& q) {
        asked << q;
        return false;
    };
    QCOMPARE(s.run(1, false, no).kind, ProcedureOutcome::Kind::Cancelled);
    QCOMPARE(asked, QStringList{"第1期已计提折旧，是否重新计提？"});
    QCOMPARE(s.depreciationVoucher(1), first);

    // Yes replaces the voucher: one voucher for the month, the same lines, no doubled rows.
    ProcedureUi yes;
    yes.ask = [](const QString&) { return true; };
    QVERIFY(s.run(1, false, yes).done());
    QCOMPARE(s.vouchers(), 1);
    QCOMPARE(s.lines(s.depreciationVoucher(1)), QString("560106 J 760.00; 560205/01:001 J 1403.89; 1602 D 2163.89"));
    QCOMPARE(s.zt.scalar("select count(*) from fa_zj where xyear=2026 and xmonth=1").toInt(), 2);

    // A posted voucher is the books' now: the run is refused and nothing changes.
    s.zt.exec("update zz_pzmaster set checkflag=1,regflag=1 where pid=?", {s.depreciationVoucher(1)});
    const ProcedureOutcome posted = s.run(1, true);
    QCOMPARE(posted.kind, ProcedureOutcome::Kind::Refused);
    QCOMPARE(posted.message, QString("第1期的折旧凭证已过账，不能重新计提"));
    QCOMPARE(s.vouchers(), 1);
}

void TstAssets::additionAndDisposalInMidMonth()
{
    QFETCH(QString, engine);
    AssetSet s(engine);
    s.runAndClose(1);

    // Bought on 15 February: booked at once, depreciating from March.
    AssetCard printer = AssetSet::card("C003", "打印机", "02", 6000, 12, 0, 0, {{"3", 100}}, QDate(2026, 2, 15), 1, 0);
    printer.addWay = "01";
    const ProcedureOutcome added = AddAsset(s.zt, &s.sys, s.session, printer, QDate(2026, 2, 15), {}, Today);
    QVERIFY2(added.done(), qPrintable(added.message));
    const qint64 addPid = LoadAssetCard(s.zt, "C003")->addPid;
    QCOMPARE(s.lines(addPid), QString("160105 J 6000.00; 1002 D 6000.00"));

    // Disposed of on 20 February: not before the month's run, which still
    // includes it; then through 1606 with February's depreciation.
    const ProcedureOutcome early = DisposeAsset(s.zt, &s.sys, s.session, "C002", "11", QDate(2026, 2, 20), {}, Today);
    QCOMPARE(early.message, QString("第2期尚未计提折旧，请先计提折旧"));
    QVERIFY(s.run(2).done());
    QCOMPARE(s.amountOf(2, "C003"), -1.0);
    QCOMPARE(s.amountOf(2, "C002"), 263.89);
    const ProcedureOutcome sold = DisposeAsset(s.zt, &s.sys, s.session, "C002", "11", QDate(2026, 2, 20), {}, Today);
    QVERIFY2(sold.done(), qPrintable(sold.message));
    // 10000 - 2 x 263.89 = 9472.22 to 清理.
    QCOMPARE(s.lines(LoadAssetCard(s.zt, "C002")->outPid),
             QString("1606 J 9472.22; 1602 J 527.78; 160105 D 10000.00"));
    QVERIFY(CloseAssetMonth(s.zt, s.session).done());

    // March: the printer at 500 a month, the computer gone.
    QVERIFY(s.run(3).done());
    QCOMPARE(s.amountOf(3, "C003"), 500.0);
    QCOMPARE(s.amountOf(3, "C002"), -1.0);
    QCOMPARE(s.lines(s.depreciationVoucher(3)), QString("560106 J 1260.00; 560205/01:001 J 1140.00; 1602 D 2400.00"));
}

void TstAssets::changesTakeEffectNextMonth()
{
    QFETCH(QString, engine);
    AssetSet s(engine);
    s.runAndClose(1);
    // In February the car's life goes from 60 to 48 months and it moves
    // wholly to 销售部: February still as before, March on the new terms:
    // (114000 - 26600) / (48 - 14) = 2570.59.
    QVERIFY(ChangeAsset(s.zt, &s.sys, s.session, "C001", "life", "48", QDate(2026, 2, 10), {}, {}, Today).done());
    QVERIFY(ChangeAsset(s.zt, &s.sys, s.session, "C001", "bm", "3:100", QDate(2026, 2, 10), {}, {}, Today).done());
    QCOMPARE(s.amountOf(2, "C001"), 1900.0);
    s.runAndClose(2);
    QCOMPARE(s.lines(s.depreciationVoucher(2)), QString("560106 J 760.00; 560205/01:001 J 1403.89; 1602 D 2163.89"));
    QCOMPARE(s.amountOf(3, "C001"), 2570.59);
    s.runAndClose(3);
    QCOMPARE(s.lines(s.depreciationVoucher(3)), QString("560106 J 2570.59; 560205/01:001 J 263.89; 1602 D 2834.48"));
    QCOMPARE(LoadAssetCard(s.zt, "C001")->life, 48);
    // The months already run keep what they booked.
    QCOMPARE(AllocationReport(s.zt, 2026, 2).rows.size(), 2);
    QCOMPARE(s.amountOf(4, "C001"), 2570.59);

    // A new value is booked at once against the way's account and depreciates from the next month.
    const ProcedureOutcome v =
        ChangeAsset(s.zt, &s.sys, s.session, "C001", "yz", "130000", QDate(2026, 4, 8), "01", {}, Today);
    QVERIFY2(v.done(), qPrintable(v.message));
    QCOMPARE(s.lines(s.zt.scalar("select pid from fa_change where kind='yz'").toLongLong()),
             QString("160103 J 10000.00; 1002 D 10000.00"));
    QCOMPARE(s.amountOf(4, "C001"), 2570.59);
    s.runAndClose(4);
    // (123500 - 31741.18) / (48 - 16) = 2867.46.
    QCOMPARE(s.amountOf(5, "C001"), 2867.46);
}

void TstAssets::stoppedAssetResumes()
{
    QFETCH(QString, engine);
    AssetSet s(engine);
    s.runAndClose(1);
    auto change = [&s](const QString& kind, const QString& value, const QDate& date) {
        return ChangeAsset(s.zt, &s.sys, s.session, "C002", kind, value, date, {}, {}, Today);
    };
    // A change dated in a month the module has closed is refused.
    QCOMPARE(change("zk", "2", QDate(2026, 1, 20)).message, QString("日期必须在固定资产的当前期间（第2期）内"));
    // Stopped in February: February still depreciates, March does not.
    QVERIFY(change("zk", "2", QDate(2026, 2, 20)).done());
    s.runAndClose(2);
    QCOMPARE(s.amountOf(2, "C002"), 263.89);
    QCOMPARE(s.amountOf(3, "C002"), -1.0);
    // While stopped its life is cut to 24 months, then it is put back in use:
    // from May (9500 - 527.78) / (24 - 2) = 407.83, the stopped months not counted.
    QVERIFY(change("life", "24", QDate(2026, 3, 2)).done());
    s.runAndClose(3);
    QCOMPARE(s.amountOf(4, "C002"), -1.0);
    QVERIFY(change("zk", "1", QDate(2026, 4, 2)).done());
    s.runAndClose(4);
    QCOMPARE(LoadAssetCard(s.zt, "C002")->life, 24);
    QCOMPARE(s.amountOf(5, "C002"), 407.83);
}

void TstAssets::unitsMonthsAndMonthEnd()
{
    QFETCH(QString, engine);
    AssetSet s(engine);
    AssetCard truck = AssetSet::card("C010", "货车", "01", 50000, 0, 0, 0, {{"3", 100}}, QDate(2025, 11, 1), 2, 4);
    truck.totalUnits = 100000;
    SaveOpeningCard(s.zt, s.session, truck);
    SaveMonthUnits(s.zt, 2026, 1, {{"C010", 3000}});

    // The ledger cannot close January while the module has it open.
    QCOMPARE(AssetClosingRefusal(s.zt, s.session, 1), QString("固定资产第1期尚未结帐，请先进行固定资产月末结帐"));
    QCOMPARE(ClosePeriod(s.zt, s.session, 1), AssetClosingRefusal(s.zt, s.session, 1));
    // Nor the module before its run.
    QCOMPARE(CloseAssetMonth(s.zt, s.session).message, QString("第1期尚未计提折旧，请先计提折旧"));
    s.runAndClose(1);
    QCOMPARE(s.amountOf(1, "C010"), 1440.0);
    QCOMPARE(AssetMonth(s.zt, s.session), 2);
    QVERIFY(AssetClosingRefusal(s.zt, s.session, 1).isEmpty());
    // A month without work: no depreciation, yet a month of service.
    s.runAndClose(2);
    QCOMPARE(s.amountOf(2, "C010"), 0.0);
    SaveMonthUnits(s.zt, 2026, 3, {{"C010", 2500}});
    s.runAndClose(3);
    QCOMPARE(s.amountOf(3, "C010"), 1200.0);
    // Only the module's own month is run.
    QCOMPARE(s.run(2, true).message, QString("只能对固定资产的当前期间（第4期）计提折旧"));
}

void TstAssets::cardsReconcileAfterAYear()
{
    QFETCH(QString, engine);
    AssetSet s(engine);
    auto differences = [&s](int month) {
        QStringList out;
        for (const ReconciliationRow& r : ReconcileAssets(s.zt, 2026, month))
            if (!IsZeroAmount(r.difference()))
                out << QString("%1 %2 %3").arg(r.kmcode).arg(r.cards, 0, 'f', 2).arg(r.books, 0, 'f', 2);
        return out.join("; ");
    };
    QCOMPARE(differences(1), QString());
    for (int month = 1; month <= 12; ++month) {
        if (month == 6) {
            AssetCard desk = AssetSet::card("C004", "办公桌", "02", 2400, 24, 0, 0, {{"1", 100}}, QDate(2026, 6, 3));
            desk.addWay = "01";
            QVERIFY(AddAsset(s.zt, &s.sys, s.session, desk, QDate(2026, 6, 3), {}, Today).done());
        }
        if (month == 9) {
            QVERIFY(s.run(9).done());
            const ProcedureOutcome sold = DisposeAsset(s.zt, &s.sys, s.session, "C002", "11", QDate(2026, 9, 30), {}, Today);
            QVERIFY2(sold.done(), qPrintable(sold.message));
            QVERIFY(CloseAssetMonth(s.zt, s.session).done());
        } else {
            s.runAndClose(month);
        }
        QCOMPARE(differences(month), QString());
    }
    // The car: 12 x 1900; the computer: 9 x 263.89; the desk from July:
    // 2280 / 24 = 95.00 x 6.
    QCOMPARE(s.zt.scalar("select sum(zje) from fa_zj").toDouble(), RoundMoney(22800 + 2375.01 + 570));
    const QList<ReconciliationRow> rows = ReconcileAssets(s.zt, 2026, 12);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(2).kmcode, QString("1602"));
    QCOMPARE(rows.at(2).cards, RoundMoney(22800 + 22800 + 570));
    // A card entered without its opening balance shows as a difference.
    s.zt.exec("update fa_card set ljzj0=ljzj0+100 where cardno='C001'");
    QCOMPARE(differences(12), QString("1602 46270.00 46170.00"));
}

void TstAssets::refusals()
{
    QFETCH(QString, engine);
    AssetSet s(engine);
    auto refusal = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const VelmarError& e) {
            return e.message();
        }
        return QString();
    };
    QCOMPARE(refusal([&] { SaveAssetCategory(s.zt, {"09", "其它", 60, 5, 1, "1601", "1602"}); }),
             QString("固定资产科目1601不是末级科目"));
    QCOMPARE(refusal([&] { SaveAssetCategory(s.zt, {"09", "其它", 50, 5, 3, "160103", "1602"}); }),
             QString("双倍余额递减法的使用年限必须是整年（12的倍数月）"));
    QCOMPARE(refusal([&] { SaveAssetDepartment(s.zt, {"9", "仓库", "", "560205"}); }),
             QString("折旧费用科目560205设有其它核算项目，请选择不设核算项目或只按本部门核算的科目"));
    AssetCard c = AssetSet::card("C009", "叉车", "01", 30000, 60, 0, 0, {{"1", 60}, {"3", 30}}, QDate(2025, 6, 1));
    QCOMPARE(refusal([&] { SaveOpeningCard(s.zt, s.session, c); }), QString("使用部门的分摊比例合计必须为100%"));
    c.departments = {{"1", 100}};
    c.accumulated0 = 29000;
    QCOMPARE(refusal([&] { SaveOpeningCard(s.zt, s.session, c); }), QString("累计折旧不能大于原值减净残值"));
    c.accumulated0 = 0;
    c.inUse = QDate(2026, 1, 2);
    QCOMPARE(refusal([&] { SaveOpeningCard(s.zt, s.session, c); }),
             QString("开始使用日期须在固定资产启用期间（第1期）之前，启用后新增的资产请用资产增加录入"));
    QCOMPARE(refusal([&] { DeleteAssetCategory(s.zt, "01"); }), QString("资产类别01已有资产卡片，不能删除"));
    // Once a month has run, new assets come in through 资产增加.
    QVERIFY(s.run(1).done());
    c.inUse = QDate(2025, 6, 1);
    QCOMPARE(refusal([&] { SaveOpeningCard(s.zt, s.session, c); }), QString("已经计提过折旧，新的资产请用资产增加录入"));
    QCOMPARE(refusal([&] { DeleteAssetCard(s.zt, "C001"); }), QString("卡片C001已有折旧或凭证，不能删除"));
    // Outside the module's month nothing is booked.
    c.addWay = "01";
    QCOMPARE(AddAsset(s.zt, &s.sys, s.session, c, QDate(2026, 2, 1), {}, Today).message,
             QString("日期必须在固定资产的当前期间（第1期）内"));
}

// An asset added by mistake is taken back by deleting its card, its voucher
// with it; a reviewed voucher keeps both; a card already depreciated stays.
void TstAssets::deletedCardTakesItsVouchers()
{
    QFETCH(QString, engine);
    AssetSet s(engine);
    auto refusal = [&](const QString& code) {
        try {
            DeleteAssetCard(s.zt, code);
        } catch (const VelmarError& e) {
            return e.message();
        }
        return QString();
    };
    const int before = s.vouchers();
    AssetCard c = AssetSet::card("C003", "打印机", "02", 3600, 36, 0, 0, {{"1", 100}}, QDate(2026, 1, 8));
    c.addWay = "01";
    QVERIFY(AddAsset(s.zt, &s.sys, s.session, c, QDate(2026, 1, 8), {}, Today).done());
    // Its value corrected the same month: a second voucher of the card.
    QVERIFY(ChangeAsset(s.zt, &s.sys, s.session, "C003", "yz", "3800", QDate(2026, 1, 9), "01", {}, Today).done());
    QCOMPARE(s.vouchers(), before + 2);
    QCOMPARE(refusal("C003"), QString());
    QVERIFY(!LoadAssetCard(s.zt, "C003"));
    QCOMPARE(s.vouchers(), before);
    QCOMPARE(s.zt.scalar("select count(*) from fa_change").toInt(), 0);

    // Added again, and its voucher reviewed: the card stays, and so does the voucher.
    QVERIFY(AddAsset(s.zt, &s.sys, s.session, c, QDate(2026, 1, 8), {}, Today).done());
    const qint64 pid = LoadAssetCard(s.zt, "C003")->addPid;
    s.zt.exec("update zz_pzmaster set checkflag=1,checkpsn='李主管' where pid=?", {pid});
    QCOMPARE(refusal("C003"), QString("卡片C003的凭证已审核或过账，不能删除"));
    QVERIFY(LoadAssetCard(s.zt, "C003"));
    QCOMPARE(s.vouchers(), before + 1);
    QVERIFY(s.run(1).done());
    QCOMPARE(refusal("C001"), QString("卡片C001已有折旧或凭证，不能删除"));
}

// A voucher the module made stays until the module undoes it: deleted by
// hand, the card, disposal or change would point at nothing. A voucher still
// gone from under the module (deleted while the link was missed) is no obstacle.
void TstAssets::moduleVouchersNotDeletedByHand()
{
    QFETCH(QString, engine);
    AssetSet s(engine);
    QVERIFY(s.run(1).done());
    AssetCard c = AssetSet::card("C003", "打印机", "02", 3600, 36, 0, 0, {{"1", 100}}, QDate(2026, 1, 8));
    c.addWay = "01";
    QVERIFY(AddAsset(s.zt, &s.sys, s.session, c, QDate(2026, 1, 8), {}, Today).done());
    QVERIFY(ChangeAsset(s.zt, &s.sys, s.session, "C001", "yz", "121000", QDate(2026, 1, 9), "01", {}, Today).done());
    QVERIFY(DisposeAsset(s.zt, &s.sys, s.session, "C002", "11", QDate(2026, 1, 20), {}, Today).done());
    const QList<std::pair<qint64, QString>> made{
        {s.depreciationVoucher(1), "该凭证由固定资产第1期计提折旧生成，不能在此删除，请在【固定资产】计提折旧中重新计提"},
        {LoadAssetCard(s.zt, "C003")->addPid,
         "该凭证由固定资产卡片C003的资产增加生成，不能在此删除，增加有误请在【固定资产】中删除该卡片"},
        {s.zt.scalar("select pid from fa_change where kind='yz'").toLongLong(),
         "该凭证由固定资产卡片C001的原值变动生成，不能在此删除，原值有误请在【固定资产】资产变动中改回"},
        {LoadAssetCard(s.zt, "C002")->outPid, "该凭证由固定资产卡片C002的资产减少生成，不能在此删除"},
    };
    const int vouchers = s.vouchers();
    QCOMPARE(vouchers, 4);
    for (const auto& [pid, text] : made) {
        QVERIFY(pid != 0);
        const DeleteOutcome out = DeleteVoucherChecked(s.zt, s.session, pid);
        QVERIFY(!out.deleted);
        QVERIFY(!out.dbFailure);
        QCOMPARE(out.message, text);
        QVERIFY(!DeleteVoucher(s.zt, pid));
    }
    QCOMPARE(s.vouchers(), vouchers);

    // Undone where the message says: the card added by mistake takes its voucher,
    // and the month run again books a fresh one in place of the old.
    DeleteAssetCard(s.zt, "C003");
    QCOMPARE(s.vouchers(), vouchers - 1);
    const qint64 first = s.depreciationVoucher(1);
    QVERIFY(s.run(1, true).done());
    QVERIFY(s.depreciationVoucher(1) != first);
    QCOMPARE(s.vouchers(), vouchers - 1);
}

void TstAssets::moduleVouchersKeepTheirLines_data()
{
    TestEnv::addEngineColumn();
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    for (const QString& e : TestEnv::engines()) {
        QTest::newRow(qPrintable("run [" + e + "]"))
            << e << QString("run")
            << QString("该凭证由固定资产第1期计提折旧生成，只能修改摘要和附件数，折旧有误请在【固定资产】计提折旧中重新计提");
        QTest::newRow(qPrintable("addition [" + e + "]"))
            << e << QString("addition")
            << QString("该凭证由固定资产卡片C003的资产增加生成，只能修改摘要和附件数，增加有误请在【固定资产】中删除该卡片");
        QTest::newRow(qPrintable("value change [" + e + "]"))
            << e << QString("change")
            << QString("该凭证由固定资产卡片C001的原值变动生成，只能修改摘要和附件数，原值有误请在【固定资产】资产变动中改回");
        QTest::newRow(qPrintable("disposal [" + e + "]"))
            << e << QString("disposal") << QString("该凭证由固定资产卡片C002的资产减少生成，只能修改摘要和附件数");
    }
}

// Saved as a modification, a module voucher may take other summaries and
// attachments, but a changed amount, account or date would leave the module
// disagreeing with the books. The refusal is not stale: the typed voucher
// stays on screen. The module still replaces its own voucher afterwards.
void TstAssets::moduleVouchersKeepTheirLines()
{
    QFETCH(QString, engine);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    AssetSet s(engine);
    QVERIFY(s.run(1).done());
    AssetCard c = AssetSet::card("C003", "打印机", "02", 3600, 36, 0, 0, {{"1", 100}}, QDate(2026, 1, 8));
    c.addWay = "01";
    QVERIFY(AddAsset(s.zt, &s.sys, s.session, c, QDate(2026, 1, 8), {}, Today).done());
    QVERIFY(ChangeAsset(s.zt, &s.sys, s.session, "C001", "yz", "121000", QDate(2026, 1, 9), "01", {}, Today).done());
    QVERIFY(DisposeAsset(s.zt, &s.sys, s.session, "C002", "11", QDate(2026, 1, 20), {}, Today).done());
    const qint64 pid = kind == "run"        ? s.depreciationVoucher(1)
                       : kind == "addition" ? LoadAssetCard(s.zt, "C003")->addPid
                       : kind == "change"   ? s.zt.scalar("select pid from fa_change where kind='yz'").toLongLong()
                                            : LoadAssetCard(s.zt, "C002")->outPid;
    QVERIFY(pid != 0);
    const std::optional<Voucher> v = LoadVoucher(s.zt, pid);
    QVERIFY(v);
    VoucherDraft asStored;
    asStored.mode = 2;
    asStored.pid = pid;
    asStored.date = QDate::fromString(v->header.djdate.left(10), Qt::ISODate);
    asStored.pztp = v->header.pztp;
    asStored.pzno = v->header.pzno;
    asStored.fj = v->header.fj;
    asStored.djpsn = v->header.djpsn;
    asStored.lines = v->lines;
    auto amounts = [&] {
        return s.zt.scalar("select sum(jje)*1000+sum(dje) from zz_pzdetail where pid=?", {pid}).toDouble();
    };
    const double booked = amounts();

    VoucherDraft reworded = asStored;
    reworded.lines[0].brief = "改过的摘要";
    reworded.fj = "2";
    SaveOutcome out = SaveVoucher(s.zt, nullptr, s.session, reworded, Today);
    QVERIFY2(out.saved, qPrintable(out.message));
    QCOMPARE(s.zt.scalar("select brief from zz_pzdetail where pid=? order by xh", {pid}).toString(),
             QString("改过的摘要"));

    // One more yuan on each side keeps the voucher balanced, so only the
    // module's refusal stands in the way.
    VoucherDraft changed = asStored;
    for (bool debit : {true, false})
        for (VoucherLine& l : changed.lines)
            if (debit ? !IsZeroAmount(l.jje) : !IsZeroAmount(l.dje)) {
                (debit ? l.jje : l.dje) += 1;
                break;
            }
    out = SaveVoucher(s.zt, nullptr, s.session, changed, Today);
    QVERIFY(!out.saved);
    QVERIFY(!out.stale);
    QVERIFY(!out.dbFailure);
    QCOMPARE(out.message, message);
    QCOMPARE(amounts(), booked);

    VoucherDraft redated = asStored;
    redated.date = asStored.date.addDays(-1);
    out = SaveVoucher(s.zt, nullptr, s.session, redated, Today);
    QCOMPARE(out.message, message);

    const int vouchers = s.vouchers();
    QVERIFY(s.run(1, true).done());
    QCOMPARE(s.vouchers(), vouchers);
}

void TstAssets::failedWorkLeavesNoVoucherLogged_data()
{
    TestEnv::addEngineColumn();
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("addition");
    // The voucher is saved first and the module's own row after it, in one transaction.
    for (const QString& e : TestEnv::engines()) {
        QTest::newRow(qPrintable("depreciation run [" + e + "]")) << e << QString("fa_run") << false;
        QTest::newRow(qPrintable("addition [" + e + "]")) << e << QString("fa_card") << true;
    }
}

// A run that fails after its voucher was saved leaves neither the voucher nor
// a "新增凭证" entry of it in the log; done again, it logs its voucher once.
void TstAssets::failedWorkLeavesNoVoucherLogged()
{
    QFETCH(QString, engine);
    QFETCH(QString, table);
    QFETCH(bool, addition);
    AssetSet s(engine);
    if (s.zt.isPostgres()) {
        s.zt.exec("create function blockrow() returns trigger language plpgsql as 'begin raise exception ''blocked''; end'");
        s.zt.exec("create trigger blockrow before insert on " + table + " for each row execute function blockrow()");
    } else {
        s.zt.exec("create trigger blockrow before insert on " + table + " begin select raise(abort, 'blocked'); end");
    }
    AssetCard c = AssetSet::card("C003", "打印机", "02", 3600, 36, 0, 0, {{"1", 100}}, QDate(2026, 1, 8));
    c.addWay = "01";
    auto work = [&] {
        return addition ? AddAsset(s.zt, &s.sys, s.session, c, QDate(2026, 1, 8), {}, Today) : s.run(1);
    };
    auto logged = [&] { return s.sys.scalar("select count(*) from xlog where mm like '新增凭证%'").toInt(); };
    const int vouchers = s.vouchers();
    QVERIFY_THROWS_EXCEPTION(DbError, work());
    QCOMPARE(s.vouchers(), vouchers);
    QCOMPARE(logged(), 0);

    s.zt.exec("drop trigger blockrow" + QString(s.zt.isPostgres() ? " on " + table : QString()));
    const ProcedureOutcome o = work();
    QVERIFY2(o.done(), qPrintable(o.message));
    QCOMPARE(s.vouchers(), vouchers + 1);
    QCOMPARE(logged(), 1);
}

void TstAssets::reopenLastClosedMonth()
{
    QFETCH(QString, engine);
    AssetSet s(engine);
    QCOMPARE(ReopenAssetMonth(s.zt, s.session).message, QString("固定资产没有已结帐的期间"));
    s.runAndClose(1);
    s.runAndClose(2);
    QCOMPARE(AssetMonth(s.zt, s.session), 3);

    // February closed too early: reopened, run again and closed again, its
    // voucher replaced with the same 1900.00 + 263.89.
    const ProcedureOutcome reopened = ReopenAssetMonth(s.zt, s.session);
    QVERIFY2(reopened.done(), qPrintable(reopened.message));
    QCOMPARE(reopened.message, QString("固定资产第2期反结帐成功"));
    QCOMPARE(AssetMonth(s.zt, s.session), 2);
    QVERIFY(!AssetClosingRefusal(s.zt, s.session, 2).isEmpty());
    QVERIFY(s.run(2, true).done());
    QCOMPARE(s.lines(s.depreciationVoucher(2)), QString("560106 J 760.00; 560205/01:001 J 1403.89; 1602 D 2163.89"));
    QCOMPARE(s.vouchers(), 2);

    // January stays closed while February holds its run.
    QCOMPARE(ReopenAssetMonth(s.zt, s.session).message, QString("固定资产第2期已计提折旧，不能反结帐第1期"));
    QVERIFY(CloseAssetMonth(s.zt, s.session).done());

    // Once the ledger has closed the period the module's figures are final.
    s.zt.exec("update zz_kjq set ended=1 where kjq<=2");
    QCOMPARE(ReopenAssetMonth(s.zt, s.session).message, QString("总帐第2期已结账，请先对总帐反结帐"));
    s.zt.exec("update zz_kjq set ended=0");

    // Nor while March holds an addition.
    AssetCard printer = AssetSet::card("C003", "打印机", "02", 6000, 12, 0, 0, {{"3", 100}}, QDate(2026, 3, 5), 1, 0);
    printer.addWay = "01";
    QVERIFY(AddAsset(s.zt, &s.sys, s.session, printer, QDate(2026, 3, 5), {}, Today).done());
    QCOMPARE(ReopenAssetMonth(s.zt, s.session).message, QString("固定资产第3期已有资产增减或变动，不能反结帐第2期"));
    QCOMPARE(AssetMonth(s.zt, s.session), 3);
}

void TstAssets::startLaterInTheYear()
{
    QFETCH(QString, engine);
    AssetSet s(engine);
    // The ledger booked January to March by hand; the module starts in April
    // and leaves those months to the ledger's own closing.
    SetAssetStartMonth(s.zt, s.session, 4);
    QCOMPARE(AssetMonth(s.zt, s.session), 4);
    QCOMPARE(AssetStartMonth(s.zt, s.session), 4);
    QVERIFY(AssetClosingRefusal(s.zt, s.session, 3).isEmpty());
    QVERIFY(!AssetClosingRefusal(s.zt, s.session, 4).isEmpty());

    const auto refusal = [&s](int month) {
        try {
            SetAssetStartMonth(s.zt, s.session, month);
        } catch (const VelmarError& e) {
            return e.message();
        }
        return QString();
    };
    // A card in use since February cannot start the module in February.
    SaveOpeningCard(s.zt, s.session,
                    AssetSet::card("C004", "空调", "02", 3600, 36, 1, 95, {{"1", 100}}, QDate(2026, 2, 10)));
    QCOMPARE(refusal(2), QString("卡片C004的开始使用日期在第2期或以后，不能从第2期启用"));
    // Nor start in or before a period the ledger has closed.
    s.zt.exec("update zz_kjq set ended=1 where kjq=5");
    QCOMPARE(refusal(5), QString("总帐第5期已结账，固定资产须从第6期或以后启用"));
    QCOMPARE(refusal(3), refusal(5));
    QCOMPARE(refusal(13), QString("启用期间必须在第1期到第12期之间"));
    QVERIFY(AssetStartMovable(s.zt, s.session));

    // April's run: the car 1900.00, the computer 263.89, the air conditioner
    // (3420 - 95) / 35 = 95.00; then the start is fixed and closing goes back no further.
    QVERIFY(s.run(4).done());
    QCOMPARE(ComputeDepreciation(s.zt, 2026, 4).total, 2258.89);
    QVERIFY(!AssetStartMovable(s.zt, s.session));
    QCOMPARE(refusal(3), QString("固定资产已计提折旧、结帐或有资产增减变动，启用期间不能再改"));
    QVERIFY(CloseAssetMonth(s.zt, s.session).done());
    QVERIFY(ReopenAssetMonth(s.zt, s.session).done());
    QCOMPARE(ReopenAssetMonth(s.zt, s.session).message, QString("固定资产没有已结帐的期间"));
    QCOMPARE(AssetMonth(s.zt, s.session), 4);

    // Carried forward, the new year's set does not read this year's start.
    s.zt.exec("delete from params where pid=?", {Param::AssetMonth});
    SessionContext next = s.session;
    next.AccountYear = 2027;
    QCOMPARE(AssetStartMonth(s.zt, next), 1);
}

QTEST_GUILESS_MAIN(TstAssets)
#include "tst_assets.moc"
