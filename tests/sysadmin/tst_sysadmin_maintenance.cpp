/*
 * Qt test cases for emptying groups of tables and for carrying a set into its next year, run
 * through an AdminFixture on each engine (carryChecks and nextYear use sqlite only). The carry
 * cases create set 001 for 2026, or post the demo set 000. They seed balance, asset and cash-flow
 * rows directly with SQL, run CarryForward or InitialiseData, and compare the new or emptied
 * database row by row. Refusals come back either as the text of a thrown VelmarError or as the
 * string CheckCarryForward returns. Several cases drop their Database handle on the source before
 * carrying it.
 */
#include <QtTest>

#include "common/posting.h"
#include "common/routines.h"
#include "ledger/assets/assets.h"
#include "ledger/cashflow/cashflow.h"
#include "ledger/periodend/closing.h"
#include "ledger/shell/login.h"
#include "ledger/vouchers/voucher.h"
#include "sysadmin/accountsets.h"
#include "sysadmin/backup.h"
#include "sysadmin/maintenance.h"
#include "tests/sysadmin/adminfixture.h"

using namespace SysAdmin;

// Emptying groups of tables, and the carry into a new year, on every engine.
class TstMaintenance : public QObject {
    Q_OBJECT
private slots:
    void initialiseGroups_data();
    void initialiseGroups();
    void failedInitialisationEmptiesNothing_data() { TestEnv::addEngineRows(); }
    void failedInitialisationEmptiesNothing();
    void initialisedVouchersFreeTheAssets_data();
    void initialisedVouchersFreeTheAssets();
    void carryChecks_data();
    void carryChecks();
    void nextYear();
    void carryRefusesAnUnfinishedYear_data() { TestEnv::addEngineRows(); }
    void carryRefusesAnUnfinishedYear();
    void carriedYearStartsInJanuary_data() { TestEnv::addEngineRows(); }
    void carriedYearStartsInJanuary();
    void carryTurnsBalancesIntoOpenings_data() { TestEnv::addEngineRows(); }
    void carryTurnsBalancesIntoOpenings();
    void carryOpensAtTheCent_data() { TestEnv::addEngineRows(); }
    void carryOpensAtTheCent();
    void carryGroups_data();
    void carryGroups();
    void carryRefusesAnExistingDatabase_data() { TestEnv::addEngineRows(); }
    void carryRefusesAnExistingDatabase();
    void failedCarryLeavesNothing_data() { TestEnv::addEngineRows(); }
    void failedCarryLeavesNothing();
    void cashFlowItemsTravel_data() { TestEnv::addEngineRows(); }
    void cashFlowItemsTravel();
};

// Unlike the claims test's helper this sets no pzType, and its year parameter lets nextYear start
// a set in 2031.
static AccountSetInput newSet(const QString& code, int year = 2026)
{
    AccountSetInput in;
    in.code = code;
    in.name = QStringLiteral("一号");
    in.master = QStringLiteral("李主管");
    in.start = QDate(year, 1, 1);
    in.levels = 3;
    in.lengths = {4, 2, 2, 0, 0, 0};
    in.clsid = 1;
    return in;
}

// The defaults carry 001 into 002 for 2027, which assumes the source was made by newSet with its
// default year 2026.
static CarryInput carry(const QString& source = "001", const QString& code = "002")
{
    CarryInput in;
    in.source = source;
    in.code = code;
    in.name = QStringLiteral("一号2027");
    in.year = QStringLiteral("2027");
    // Most tests are about what is carried, not whether the year is done.
    in.unfinishedAccepted = true;
    return in;
}

// The refusal CarryForward gives, or empty when it carried.
static QString carryRefusal(AdminFixture& a, const CarryInput& in)
{
    // Any exception other than VelmarError escapes and fails the test.
    try {
        CarryForward(a.dm, in);
    } catch (const VelmarError& e) {
        return e.message();
    }
    return {};
}

// The table name is concatenated into the SQL; every call here passes a literal name.
static int count(Database db, const QString& table) { return db.scalar("select count(*) from " + table).toInt(); }

// ---- initialisation --------------------------------------------------------------

void TstMaintenance::initialiseGroups_data()
{
    // system selects the system database rather than demo set 000; emptied tables must have no
    // rows afterwards, kept tables must still have rows.
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("system");
    QTest::addColumn<QList<int>>("groups");
    QTest::addColumn<QStringList>("emptied");
    QTest::addColumn<QStringList>("kept");
    using G = InitGroup;
    for (const QString& e : TestEnv::engines()) {
        // Returns a pointer to the new row so each row can be filled by chaining << through a
        // dereference.
        auto row = [&](const char* name) { return &QTest::newRow(qPrintable(QString("%1 [%2]").arg(name, e))); };
        *row("vouchers take balances and counters along")
            << e << false << QList<int>{int(G::Vouchers)}
            << QStringList{"zz_pzdetail", "zz_pzmaster", "zz_kmye", "zz_hsye", "zz_pzno"}
            << QStringList{"zz_kmzd", "zz_hsxm", "zz_jstype", "zz_bb"};
        *row("accounts take the vouchers along")
            << e << false << QList<int>{int(G::Accounts)} << QStringList{"zz_kmzd", "zz_kmtype", "zz_pzmaster", "zz_kmye"}
            << QStringList{"zz_hsxm", "zz_bb"};
        *row("currencies alone") << e << false << QList<int>{int(G::Currencies)} << QStringList{"zz_bb"}
                                 << QStringList{"zz_pzmaster", "zz_kmzd"};
        *row("operators take rights and log along")
            << e << true << QList<int>{int(G::Operators)} << QStringList{"rolelist"} << QStringList{"ztparam"};
        // An emptied log keeps the entry that says so.
        *row("log alone") << e << true << QList<int>{int(G::Log)} << QStringList{}
                          << QStringList{"rolelist", "operator"};
    }
}

void TstMaintenance::initialiseGroups()
{
    QFETCH(QString, engine);
    QFETCH(bool, system);
    QFETCH(QList<int>, groups);
    QFETCH(QStringList, emptied);
    QFETCH(QStringList, kept);
    AdminFixture a(engine);
    a.dm.Log("x");
    QSet<InitGroup> chosen;
    for (int g : groups)
        chosen << InitGroup(g);
    // For the system rows, db is the system database, where rolelist, operator and ztparam live.
    Database db = system ? a.sys() : a.open("000");
    // Param 0 is set to "1" so a reset is visible: clearing vouchers or accounts turns it to "0",
    // and other groups leave it at "1".
    if (!system)
        WriteParam(db, 0, "1");
    // Every table in either list must hold rows beforehand, or an emptied check would pass
    // trivially.
    for (const QString& t : emptied + kept)
        QVERIFY2(count(db, t) > 0, qPrintable(t));
    InitialiseData(a.dm, system ? QString() : "000", chosen);
    for (const QString& t : emptied)
        QVERIFY2(count(db, t) == 0, qPrintable(t));
    for (const QString& t : kept)
        QVERIFY2(count(db, t) > 0, qPrintable(t));
    if (!system)
        QCOMPARE(ReadParam(db, 0), chosen.contains(InitGroup::Vouchers) || chosen.contains(InitGroup::Accounts)
                                       ? QString("0")
                                       : QString("1"));
    // Emptying operators leaves exactly one, the admin account.
    if (chosen.contains(InitGroup::Operators)) {
        QCOMPARE(count(db, "operator"), 1);
        QCOMPARE(db.scalar("select opername from operator").toString(), QStringLiteral("admin"));
    }
}

void TstMaintenance::failedInitialisationEmptiesNothing()
{
    QFETCH(QString, engine);
    AdminFixture a(engine);
    a.dm.Log("x");
    Database demo = a.open("000");
    const int vouchers = count(demo, "zz_pzmaster");
    // Without zz_bb the Currencies group fails, and the Vouchers group in the same call must not
    // be applied either: the call is all or nothing.
    demo.exec("drop table zz_bb");
    QVERIFY_THROWS_EXCEPTION(VelmarError, InitialiseData(a.dm, "000", {InitGroup::Vouchers, InitGroup::Currencies}));
    QCOMPARE(count(demo, "zz_pzmaster"), vouchers);
    try {
        // Log is a system group, so naming it for a set is refused as if nothing had been chosen,
        // and the log keeps its rows.
        InitialiseData(a.dm, "000", {InitGroup::Log});
        QFAIL("a system group was applied to an account set");
    } catch (const VelmarError& e) {
        QCOMPARE(e.message(), QStringLiteral("请选择数据项目"));
    }
    QVERIFY(count(a.sys(), "xlog") > 0);
}

void TstMaintenance::initialisedVouchersFreeTheAssets_data()
{
    TestEnv::addEngineColumn();
    QTest::addColumn<int>("start");
    for (const QString& e : TestEnv::engines()) {
        QTest::newRow(qPrintable("module from January [" + e + "]")) << e << 1;
        // Start month 4 puts the module's first month in April, so the second and third months are
        // 5 and 6.
        QTest::newRow(qPrintable("module adopted in April [" + e + "]")) << e << 4;
    }
}

// The module's runs, an addition, a disposal and a value change all stand on
// vouchers: once the vouchers are gone, so are they, the cards are as they
// were entered and the module's first month runs again to the same figure.
void TstMaintenance::initialisedVouchersFreeTheAssets()
{
    QFETCH(QString, engine);
    QFETCH(int, start);
    AdminFixture a(engine);
    Database zt = a.open("000");
    // The asset routines take the system database by pointer.
    Database* sys = &a.sys();
    const int year = a.sys().scalar("select xyear from ztparam where ztcode='000'").toInt();
    // The session uses the same 4/2/2 code lengths as the demo set, in its current year, at month
    // 1.
    SessionContext s = TestFixture::session({4, 2, 2}, year, 1);
    s.OperatorName = QStringLiteral("张会计");
    const QDate today(year, 12, 31);
    SaveAssetCategory(zt, {"01", "运输设备", 120, 5, 1, "160103", "1602"});
    SaveAssetDepartment(zt, {"1", "行政部", "01:001", "560205"});
    SaveAssetDepartment(zt, {"3", "销售部", "01:003", "560106"});
    SaveAssetWay(zt, {"01", "购入", 1, "100201"});
    SaveAssetWay(zt, {"11", "出售", 2, "1606"});
    SaveAssetStatus(zt, {"1", "在用", true});
    // (185000 less 5 % less 35150 brought in) / (120 - 24) = 1464.58 a month.
    AssetCard car;
    car.code = "C01";
    car.name = QStringLiteral("小汽车");
    car.category = "01";
    car.status = "1";
    car.departments = {{"1", 100}};
    car.inUse = QDate(year - 2, 1, 5);
    car.value = 185000;
    car.accumulated0 = 35150;
    car.used0 = 24;
    car.life = 120;
    car.rate = 5;
    // The opening card carries 24 months used and 35150 accumulated, which the comment's formula
    // consumes.
    SaveOpeningCard(zt, s, car);
    SetAssetStartMonth(zt, s, start);
    const int second = start + 1, third = start + 2;
    // Logs the routine's message when a run fails, so a failed QVERIFY shows the reason.
    auto run = [&](int month) {
        DepreciationRequest r;
        r.month = month;
        const ProcedureOutcome o = RunDepreciation(zt, sys, s, r, today, {});
        if (!o.done())
            qWarning("%s", qPrintable(o.message));
        return o.done();
    };
    // The first month is run and closed so that the addition, the changes and the second run fall
    // in the following month.
    QVERIFY(run(start));
    QVERIFY(CloseAssetMonth(zt, s).done());
    // The van enters through AddAsset in the second month, with way 01.
    AssetCard van = car;
    van.code = "C02";
    van.name = QStringLiteral("货车");
    van.value = 60000;
    van.accumulated0 = 0;
    van.used0 = 0;
    van.inUse = QDate(year, second, 10);
    van.addWay = "01";
    QVERIFY(AddAsset(zt, sys, s, van, QDate(year, second, 10), {}, today).done());
    // Three changes dated in the second month; only the value change is given way 01. Afterwards
    // two changes remain, with no voucher and not applied.
    QVERIFY(ChangeAsset(zt, sys, s, "C01", "life", "96", QDate(year, second, 15), {}, {}, today).done());
    QVERIFY(ChangeAsset(zt, sys, s, "C01", "bm", "1:60;3:40", QDate(year, second, 15), {}, {}, today).done());
    QVERIFY(ChangeAsset(zt, sys, s, "C01", "yz", "190000", QDate(year, second, 15), "01", {}, today).done());
    QVERIFY(run(second));
    QVERIFY(CloseAssetMonth(zt, s).done());
    QVERIFY(run(third));
    // The disposal in the third month sets the car's out fields, which the check after
    // initialisation expects to be cleared.
    QVERIFY(DisposeAsset(zt, sys, s, "C01", "11", QDate(year, third, 20), {}, today).done());

    // Only vouchers are cleared; the checks that follow show what the asset module undoes with
    // them.
    InitialiseData(a.dm, "000", {InitGroup::Vouchers});
    QCOMPARE(zt.scalar("select count(*) from zz_pzmaster").toInt(), 0);
    // Each query must count zero: runs, depreciation rows, cards that still point at a voucher or
    // an outgoing, and changes that still point at a voucher or are marked applied.
    for (const char* sql : {"select count(*) from fa_run", "select count(*) from fa_zj",
                            "select count(*) from fa_card where addpid<>0 or outpid<>0 or outdate<>''",
                            "select count(*) from fa_change where pid<>0 or applied<>0"})
        QVERIFY2(zt.scalar(sql).toInt() == 0, sql);
    // The van came in with its voucher and went with it.
    QCOMPARE(zt.scalar("select count(*) from fa_card").toInt(), 1);
    // The car is back to its single entered department, so the split into departments 1 and 3 has
    // been undone.
    QCOMPARE(zt.scalar("select count(*) from fa_cardbm").toInt(), 1);
    const std::optional<AssetCard> back = LoadAssetCard(zt, "C01");
    QVERIFY(back);
    // Value, life and department are the values entered on the card, not the 190000, 96 and 60/40
    // split from the changes.
    QCOMPARE(back->value, 185000.0);
    QCOMPARE(back->life, 120);
    QCOMPARE(back->departments.size(), 1);
    QCOMPARE(back->departments.first().department, QString("1"));
    // The changes without a voucher wait for their month again.
    QCOMPARE(zt.scalar("select count(*) from fa_change").toInt(), 2);
    QCOMPARE(AssetMonth(zt, s), start);

    // Running the first month again gives the same 1464.58, and it is the only voucher, so jhjje
    // holds exactly that amount.
    QVERIFY(run(start));
    QCOMPARE(ComputeDepreciation(zt, year, start).total, 1464.58);
    QCOMPARE(zt.scalar("select jhjje from zz_pzmaster").toDouble(), 1464.58);
}

// ---- carry forward ---------------------------------------------------------------

void TstMaintenance::carryChecks_data()
{
    // field names the CarryInput member to alter ("none" unticks every group), and an empty
    // refusal means the input is accepted.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("accepted") << "" << "" << "";
    QTest::newRow("no code") << "code" << "" << "请输入帐套编号";
    QTest::newRow("code not digits") << "code" << "0x2" << "帐套编号只能是数字";
    QTest::newRow("demo code") << "code" << "000" << "帐套编号不能再使用000";
    QTest::newRow("code listed") << "code" << "001" << "帐套编号已存在";
    QTest::newRow("no year") << "year" << "" << "请填写新帐套年份";
    // All the year rows are refused with the same text naming 2027, the year after the source's
    // 2026.
    QTest::newRow("two-digit year") << "year" << "27" << "新帐套年份只能是转出帐套的下一年（2027）";
    QTest::newRow("the source's own year") << "year" << "2026" << "新帐套年份只能是转出帐套的下一年（2027）";
    QTest::newRow("a year skipped") << "year" << "2028" << "新帐套年份只能是转出帐套的下一年（2027）";
    QTest::newRow("year with text") << "year" << "2O27" << "新帐套年份只能是转出帐套的下一年（2027）";
    QTest::newRow("no name") << "name" << "" << "请输入帐套名称";
    QTest::newRow("nothing ticked") << "none" << "" << "请选择数据项目";
}

void TstMaintenance::carryChecks()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, refusal);
    AdminFixture a("sqlite");
    CreateAccountSet(a.dm, newSet("001"));
    CarryInput in = carry();
    if (field == "code")
        in.code = value;
    if (field == "year")
        in.year = value;
    if (field == "name")
        in.name = value;
    // Every carry group is unticked in one chained assignment.
    if (field == "none")
        in.accounts = in.items = in.settlements = in.currencies = in.transfers = in.balances = false;
    // CheckCarryForward returns the refusal text rather than throwing, and returns an empty string
    // when it accepts.
    QCOMPARE(CheckCarryForward(a.dm, in), refusal);
}

void TstMaintenance::nextYear()
{
    AdminFixture a("sqlite");
    CreateAccountSet(a.dm, newSet("001", 2031));
    // A set started in 2031 carries into 2032; the demo set's next year comes from its own xyear.
    QCOMPARE(NextYearOf(a.sys(), "001"), 2032);
    QCOMPARE(NextYearOf(a.sys(), "000"), LoadAccountSet(a.sys(), "000").xyear.toInt() + 1);
}

// Unposted vouchers refuse outright; open periods and profit and loss not
// transferred refuse until the user accepts them; a year goes forward once.
void TstMaintenance::carryRefusesAnUnfinishedYear()
{
    QFETCH(QString, engine);
    AdminFixture a(engine);
    CreateAccountSet(a.dm, newSet("001"));
    Database src = a.open("001");
    // Picks the first profit-and-loss account by code, so the remaining balance can be named in
    // the expected text.
    const QString income = src.scalar("select k.kmcode from zz_kmzd k join zz_kmtype t on t.tpcode=k.kmtype "
                                      "where t.tpname='损益' order by k.kmcode limit 1")
                               .toString();
    // The voucher is inserted without regflag, so it counts as unposted until the update below
    // sets regflag to 1.
    src.exec("insert into zz_pzmaster(pid,xyear,xmonth,pztp,pzno,djdate,djpsn) "
             "values(1,2026,12,'0','0001','2026-12-31','张会计')");
    // Checks that neither a database nor a ztparam row was made for the code.
    auto nothingMade = [&](const QString& code) {
        QVERIFY(!a.exists(code));
        QCOMPARE(a.count("select count(*) from ztparam where ztcode=?", {code}), 0);
    };
    CarryInput in = carry();
    // carry() sets unfinishedAccepted, yet an unposted voucher still refuses: that check cannot be
    // accepted away.
    QCOMPARE(carryRefusal(a, in), QStringLiteral("转出帐套还有1张未过账凭证"));
    nothingMade("002");

    src.exec("update zz_pzmaster set regflag=1");
    src.exec("insert into zz_kmye(xyear,xmonth,kmcode,jje,dje) values(2026,12,?,0,500)", {income});
    // Periods 11 and 12 stay open, and the 500 credit left on the income account means profit and
    // loss was not transferred.
    src.exec("update zz_kjq set ended=1 where kjq<=10");
    const QString unfinished = QStringLiteral("转出帐套2026年尚未完成：第11、12期未结帐；未执行结转损益（损益类科目还有余额：%1 %2）")
                                   .arg(income, AccountName(src, income));
    // UnfinishedYearText renders CarryReadiness; with unfinishedAccepted false, the carry refuses
    // with exactly that text.
    QCOMPARE(UnfinishedYearText(CarryReadiness(a.dm, "001")), unfinished);
    in.unfinishedAccepted = false;
    QCOMPARE(carryRefusal(a, in), unfinished);
    nothingMade("002");

    // Closed and transferred: carried without a question.
    src.exec("update zz_kjq set ended=1");
    src.exec("delete from zz_kmye where kmcode=?", {income});
    QVERIFY(CarryReadiness(a.dm, "001").finished());
    QCOMPARE(carryRefusal(a, in), QString());
    // The source records 002 as the set it was carried into, which the second attempt then names.
    QCOMPARE(CarriedInto(a.dm, "001"), QStringLiteral("002"));
    // The same year once more: refused, naming where it went.
    CarryInput again = carry("001", "003");
    QCOMPARE(CheckCarryForward(a.dm, again), QStringLiteral("[001]已结转至[002]"));
    QCOMPARE(carryRefusal(a, again), QStringLiteral("[001]已结转至[002]"));
    nothingMade("003");
    // The carried set goes on to its own next year.
    a.open("002").exec("update zz_kjq set ended=1");
    CarryInput onward = carry("002", "004");
    onward.year = "2028";
    // The carried 2027 set must go on to 2028, once its own periods are closed.
    QCOMPARE(carryRefusal(a, onward), QString());
}

// Carried on any day, the new year starts on 1 January: the ledger's first
// month is 1, and January takes vouchers, posts and closes.
void TstMaintenance::carriedYearStartsInJanuary()
{
    QFETCH(QString, engine);
    AdminFixture a(engine);
    CreateAccountSet(a.dm, newSet("001"));
    Database src = a.open("001");
    // The openings are confirmed and every period is closed, so the source year is finished.
    WriteParam(src, Param::OpeningConfirmed, "1");
    src.exec("update zz_kjq set ended=1");
    // Drops the test's own connection to the source before it is carried.
    src = Database();
    // A login date in mid-December still gives the new set a start of 2027-01-01.
    a.dm.Session.LoginDate = QStringLiteral("2026-12-15");
    CarryForward(a.dm, carry());
    QCOMPARE(a.sys().scalar("select sdate from ztparam where ztcode='002'").toString(), QStringLiteral("2027-01-01"));

    LoginModel login(a.dm.engine(), a.sys());
    QCOMPARE(login.OpenAccountSet("002"), QString());
    LoginResult r;
    // Logs in as the fixture's operator with an empty password on a January date; the session's
    // first month must be 1.
    QCOMPARE(login.Check(a.dm.Session.OperatorNo, QString(), "002", QDate(2027, 1, 20), r), QString());
    QCOMPARE(r.session.StartMonth, 1);
    SessionContext s = r.session;
    s.OperatorName = QStringLiteral("张会计");
    // The debit is the first account under 1001 and the credit is the account found by its name
    // 实收资本.
    const QString debit = r.zt.scalar("select kmcode from zz_kmzd where kmcode like '1001%' order by kmcode limit 1").toString();
    const QString credit = r.zt.scalar("select kmcode from zz_kmzd where kmname='实收资本'").toString();
    VoucherDraft d;
    d.date = QDate(2027, 1, 20);
    d.pztp = r.zt.scalar("select min(tpcode) from zz_pztype").toString();
    d.djpsn = s.OperatorName;
    // Two lines of 100 each, one debit and one credit, so the voucher balances.
    d.lines = {VoucherLine{1, "投入", debit, '[' + debit + ']', "", "", "", 100, 0},
               VoucherLine{2, "投入", credit, '[' + credit + ']', "", "", "", 0, 100}};
    const SaveOutcome saved = SaveVoucher(r.zt, nullptr, s, d, d.date);
    QVERIFY2(saved.saved, qPrintable(saved.message));
    // The voucher is marked checked first, so that it can be posted.
    r.zt.exec("update zz_pzmaster set checkflag=1,checkpsn='李主管'");
    // PostPeriod returns the number of vouchers posted, which is 1.
    QCOMPARE(Posting::PostPeriod(r.zt, TestLayout(), 2027, 1, QStringLiteral("李主管")), 1);
    QCOMPARE(PeriodToClose(r.zt, r.session), 1);
    QCOMPARE(ClosePeriod(r.zt, r.session, 1), QString());
}

void TstMaintenance::carryTurnsBalancesIntoOpenings()
{
    QFETCH(QString, engine);
    AdminFixture a(engine);
    CreateAccountSet(a.dm, newSet("001"));
    Database src = a.open("001");
    // The first debit-side account and the first account not on the debit side, by code.
    const QString debit = src.scalar("select kmcode from zz_kmzd where fx='J' order by kmcode limit 1").toString();
    const QString credit = src.scalar("select kmcode from zz_kmzd where fx<>'J' order by kmcode limit 1").toString();
    // Every row's foreign amounts are a tenth of its RMB, as with a currency at 10.
    auto balance = [&](const QString& table, const QString& km, int month, double j, double d, const QString& hs = {}) {
        if (table == "zz_kmye")
            src.exec("insert into zz_kmye(xyear,xmonth,kmcode,jje,jsl,jwje,dje,dsl,dwje) values(2026,?,?,?,2,?,?,1,?)",
                     {month, km, j, j / 10, d, d / 10});
        else
            src.exec("insert into zz_hsye(xyear,xmonth,kmcode,hscode,jje,jsl,jwje,dje,dsl,dwje) "
                     "values(2026,?,?,?,?,2,?,?,1,?)",
                     {month, km, hs, j, j / 10, d, d / 10});
    };
    // Debit account: opening 1000, debits 500, credits 800.
    balance("zz_kmye", debit, 0, 1000, 0);
    // The net opening is 1000+500-800 = 700 debit. Quantities are 6-3 = 3, and foreign amounts
    // 100+50-80 = 70.
    balance("zz_kmye", debit, 1, 500, 0);
    balance("zz_kmye", debit, 2, 0, 800);
    // Credit account: opening credit 300, debits 400.
    balance("zz_kmye", credit, 0, 0, 300);
    // Net 400-300 = 100 on the debit side, so this credit-side account opens at -100 credit;
    // quantities 2-4 = -2 and foreign amounts 30-40 = -10.
    balance("zz_kmye", credit, 3, 400, 0);
    // An account missing from the chart keeps its gross totals.
    balance("zz_kmye", "9999", 1, 5, 3);
    // The item balance nets to 100-40 = 60 debit, with quantities 4-2 = 2 and foreign amounts 10-4
    // = 6.
    balance("zz_hsye", debit, 0, 100, 0, "01:001");
    balance("zz_hsye", debit, 4, 0, 40, "01:001");
    // A voucher counter row, which the new year must not inherit.
    src.exec("insert into zz_pzno(pztp,xmonth,pzno) values('0',1,12)");
    // Only periods 1-3 are closed; the carry goes ahead because carry() accepts an unfinished
    // year.
    src.exec("update zz_kjq set ended=1 where kjq<=3");
    // Fixed assets with their last months depreciated and the module closed
    // through December: C001 brought in, C002 added in October by voucher 7,
    // worked 30 and 40 units, its life changed from November (voucher 8, a
    // run has applied it) and its value from January (voucher 9, waiting).
    src.exec("insert into fa_card(cardid,cardno,cardname,yz,ljzj0,used0,life) values(1,'C001','小汽车',120000,22800,12,60)");
    src.exec("insert into fa_card(cardid,cardno,cardname,yz,ljzj0,gzl0,life,method,addpid) "
             "values(2,'C002','车床',5000,0,10,60,2,7)");
    src.exec("insert into fa_zj(xyear,xmonth,cardid,zje,gzl) values(2026,11,1,1900,0),(2026,12,1,1900.01,0),"
             "(2026,11,2,15.2,30),(2026,12,2,20.27,40)");
    src.exec("insert into fa_run(xyear,xmonth,pid) values(2026,11,5),(2026,12,6)");
    src.exec("insert into fa_gzl(xyear,xmonth,cardid,gzl) values(2026,11,2,30),(2026,12,2,40)");
    src.exec("insert into fa_change(chid,cardid,xyear,xmonth,kind,oldvalue,newvalue,pid,applied) values"
             "(1,2,2026,11,'life','72','60',8,1),(2,2,2027,1,'yz','5000.00','5200.00',9,0)");
    // Asset month 13 is the module closed through December, as the comment above says; the new set
    // must not keep it.
    WriteParam(src, Param::AssetMonth, "13");
    src = Database();

    const CarryResult r = CarryForward(a.dm, carry());
    QCOMPARE(r.rowsWithoutAccount, 1);
    Database zt = a.open("002");
    // Joins every row for the account, so a duplicate or extra row would show in the comparison.
    auto row = [&](const QString& table, const QString& km) {
        Query q = zt.exec("select xyear,xmonth,jje,dje,jsl,dsl,jwje,dwje from " + table + " where kmcode=?", {km});
        QStringList all;
        while (q.next())
            all << QString("%1/%2 j%3 d%4 q%5/%6 w%7/%8")
                       .arg(q.i(0)).arg(q.i(1)).arg(q.d(2)).arg(q.d(3)).arg(q.d(4)).arg(q.d(5)).arg(q.d(6)).arg(q.d(7));
        return all.join(';');
    };
    // Amounts, quantities and foreign amounts each open on the account's side.
    QCOMPARE(row("zz_kmye", debit), QStringLiteral("2027/0 j700 d0 q3/0 w70/0"));
    QCOMPARE(row("zz_kmye", credit), QStringLiteral("2027/0 j0 d-100 q0/-2 w0/-10"));
    QCOMPARE(row("zz_kmye", "9999"), QStringLiteral("2027/0 j5 d3 q2/1 w0.5/0.3"));
    QCOMPARE(row("zz_hsye", debit), QStringLiteral("2027/0 j60 d0 q2/0 w6/0"));
    QCOMPARE(count(zt, "zz_pzmaster") + count(zt, "zz_pzdetail") + count(zt, "zz_pzno"), 0);
    // Twelve open periods of the new year.
    QCOMPARE(zt.scalar("select count(*) from zz_kjq where ended=0 and sdt like '2027-%'").toInt(), 12);
    QCOMPARE(zt.scalar("select edt from zz_kjq where kjq=2").toString(), QStringLiteral("2027-02-28"));
    // The cards bring last year's depreciation in as their own; the vouchers
    // being gone, nothing of the module points at one, and the change still
    // waiting for January stays.
    auto cards = [&] {
        QStringList all;
        Query q = zt.exec("select cardno,ljzj0,used0,gzl0,addpid,outpid from fa_card order by cardno");
        while (q.next())
            all << QString("%1 %2 %3 %4 %5/%6").arg(q.str(0)).arg(q.d(1), 0, 'f', 2).arg(q.i(2)).arg(q.d(3))
                       .arg(q.i(4)).arg(q.i(5));
        return all.join(';');
    };
    // C001 takes 22800+1900+1900.01 = 26600.01 accumulated and 12+2 = 14 months. C002 takes
    // 15.2+20.27 = 35.47, 2 months and 10+30+40 = 80 units. Neither points at a voucher.
    QCOMPARE(cards(), QStringLiteral("C001 26600.01 14 0 0/0;C002 35.47 2 80 0/0"));
    QCOMPARE(count(zt, "fa_zj") + count(zt, "fa_run") + count(zt, "fa_gzl"), 0);
    QCOMPARE(zt.scalar("select count(*) from fa_change where pid<>0 or applied<>0").toInt(), 0);
    // The value change waiting for January keeps its new value.
    QCOMPARE(zt.scalar("select newvalue from fa_change").toString(), QStringLiteral("5200.00"));
    QCOMPARE(ReadParam(zt, Param::AssetMonth), QString());
    Query listed = a.sys().exec("select ztname,xyear,master,sdate,kmjs,kmc1 from ztparam where ztcode='002'");
    QVERIFY(listed.next());
    QCOMPARE(listed.str(0), QStringLiteral("一号2027"));
    QCOMPARE(listed.str(1), QStringLiteral("2027"));
    QCOMPARE(listed.str(2), QStringLiteral("李主管"));
    QCOMPARE(listed.str(3), QStringLiteral("2027-01-01"));
    // The listing copies the source's three levels and first-level length 4.
    QCOMPARE(listed.i(4), 3);
    QCOMPARE(listed.i(5), 4);
    QCOMPARE(a.sys().scalar("select mm from xlog order by xh desc limit 1").toString(),
             QStringLiteral("从[001]一号结转下年"));
    // The source is untouched, and a second carry with the same code is refused.
    QCOMPARE(count(a.open("001"), "zz_kmye"), 6);
    try {
        CarryForward(a.dm, carry());
        QFAIL("carried twice");
    } catch (const VelmarError& e) {
        QCOMPARE(e.message(), QStringLiteral("帐套编号已存在"));
    }
    // The new year's vouchers initialised: last year's depreciation is no run of its to undo.
    InitialiseData(a.dm, "002", {InitGroup::Vouchers});
    QCOMPARE(cards(), QStringLiteral("C001 26600.01 14 0 0/0;C002 35.47 2 80 0/0"));
}

// Balance rows kept with fractions of a cent (by an older version, or a year's
// sums of binary fractions): the new year opens at the cent, quantities as they were.
void TstMaintenance::carryOpensAtTheCent()
{
    // The worked figures: 100.004+0.2-0.1 = 100.104 opens at 100.1, with quantity 1.0005
    // unrounded. The credit 10.005 opens at 10.01. The item balance 0.104+0.2 = 0.304 opens at
    // 0.3.
    QFETCH(QString, engine);
    AdminFixture a(engine);
    CreateAccountSet(a.dm, newSet("001"));
    Database src = a.open("001");
    const QString debit = src.scalar("select kmcode from zz_kmzd where fx='J' order by kmcode limit 1").toString();
    const QString credit = src.scalar("select kmcode from zz_kmzd where fx<>'J' order by kmcode limit 1").toString();
    src.exec("insert into zz_kmye(xyear,xmonth,kmcode,jje,jsl,dje,dsl) values"
             "(2026,0,?,100.004,1.0005,0,0),(2026,1,?,0.2,0,0,0),(2026,2,?,0,0,0.1,0),(2026,0,?,0,0,10.005,0)",
             {debit, debit, debit, credit});
    src.exec("insert into zz_hsye(xyear,xmonth,kmcode,hscode,jje,dje) values(2026,0,?,'01:001',0.104,0),(2026,1,?,'01:001',0.2,0)",
             {debit, debit});
    src = Database();

    CarryForward(a.dm, carry());
    Database zt = a.open("002");
    auto cents = [&](const QString& sql, const QString& km) {
        Query q = zt.exec(sql, {km});
        // Fifteen significant digits, so a binary residue such as 100.10000000001 would show
        // instead of 100.1.
        return q.next() ? QString("%1 %2 %3").arg(q.d(0), 0, 'g', 15).arg(q.d(1), 0, 'g', 15).arg(q.d(2), 0, 'g', 15)
                        : QString();
    };
    QCOMPARE(cents("select jje,dje,jsl from zz_kmye where kmcode=?", debit), QStringLiteral("100.1 0 1.0005"));
    QCOMPARE(cents("select jje,dje,jsl from zz_kmye where kmcode=?", credit), QStringLiteral("0 10.01 0"));
    QCOMPARE(cents("select jje,dje,jsl from zz_hsye where kmcode=?", debit), QStringLiteral("0.3 0 0"));
}

void TstMaintenance::carryGroups_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("unticked");
    QTest::addColumn<QStringList>("emptied");
    QTest::addColumn<QStringList>("kept");
    for (const QString& e : TestEnv::engines()) {
        // Same row helper as initialiseGroups_data: a pointer so the fields can be chained.
        auto row = [&](const char* name) { return &QTest::newRow(qPrintable(QString("%1 [%2]").arg(name, e))); };
        *row("balances unticked") << e << "balances" << QStringList{"zz_kmye", "zz_hsye"}
                                  << QStringList{"zz_kmzd", "zz_hsxm", "zz_bb", "zz_jstype"};
        *row("accounts unticked, balances carried")
            << e << "accounts" << QStringList{"zz_kmzd", "zz_kmtype"} << QStringList{"zz_kmye", "zz_hsye", "zz_hsxm"};
        *row("items unticked") << e << "items" << QStringList{"zz_hsxm", "zz_hszd", "zz_hstype"}
                               << QStringList{"zz_kmzd", "zz_kmye"};
        *row("currencies and settlements unticked") << e << "currencies,settlements" << QStringList{"zz_bb", "zz_bbhl", "zz_jstype"}
                                                    << QStringList{"zz_kmzd", "zz_brief", "zz_pztype"};
    }
}

void TstMaintenance::carryGroups()
{
    QFETCH(QString, engine);
    QFETCH(QString, unticked);
    QFETCH(QStringList, emptied);
    QFETCH(QStringList, kept);
    AdminFixture a(engine);
    // Posting the demo vouchers produces the balances and item totals that the carry works on.
    a.postDemo();
    CarryInput in = carry("000", "003");
    in.year = QString::number(NextYearOf(a.sys(), "000"));
    // Any group name not listed stays ticked; transfers keep carry()'s default.
    const QStringList off = unticked.split(',');
    in.balances = !off.contains("balances");
    in.accounts = !off.contains("accounts");
    in.items = !off.contains("items");
    in.currencies = !off.contains("currencies");
    in.settlements = !off.contains("settlements");
    Database demo = a.open("000");
    // A positive debit total makes sure the kept balance tables have rows to carry.
    const double debitTotal = demo.scalar("select sum(jje) from zz_kmye").toDouble();
    QVERIFY(debitTotal > 0);
    CarryForward(a.dm, in);
    Database zt = a.open("003");
    for (const QString& t : emptied)
        QVERIFY2(count(zt, t) == 0, qPrintable(t));
    for (const QString& t : kept)
        QVERIFY2(count(zt, t) > 0, qPrintable(t));
    if (in.balances) {
        // The openings of the new year balance: debit-side accounts equal credit-side ones.
        const double j = zt.scalar("select sum(jje) from zz_kmye y where length(kmcode)=4").toDouble();
        const double d = zt.scalar("select sum(dje) from zz_kmye y where length(kmcode)=4").toDouble();
        QVERIFY2(qAbs(j - d) < 0.005, qPrintable(QString("%1 / %2").arg(j).arg(d)));
        // Every carried balance row must be the opening month 0 of the new year.
        QCOMPARE(zt.scalar("select count(*) from zz_kmye where xmonth<>0 or xyear<>?", {in.year.toInt()}).toInt(), 0);
    }
}

void TstMaintenance::carryRefusesAnExistingDatabase()
{
    QFETCH(QString, engine);
    AdminFixture a(engine);
    // An unlisted kvt005 with a table of its own already exists before the carry.
    a.f.engine().createDatabase("kvt005");
    a.f.engine().open("kvt005").exec("create table keep (x integer)");
    a.postDemo();
    CarryInput in = carry("000", "005");
    in.year = QString::number(NextYearOf(a.sys(), "000"));
    try {
        CarryForward(a.dm, in);
        QFAIL("carried onto an existing database");
    } catch (const VelmarError& e) {
        QCOMPARE(e.message(), QStringLiteral("数据库kvt005已存在"));
    }
    QCOMPARE(a.count("select count(*) from ztparam where ztcode='005'"), 0);
    // The query still runs, so the keep table and the database were left in place.
    QCOMPARE(a.f.engine().open("kvt005").scalar("select count(*) from keep").toInt(), 0);
}

void TstMaintenance::failedCarryLeavesNothing()
{
    QFETCH(QString, engine);
    AdminFixture a(engine);
    a.postDemo();
    // The next year of the demo set, used both for the colliding row and for the carry.
    const int next = NextYearOf(a.sys(), "000");
    // A balance row already of the new year collides with the carried openings.
    Database demo = a.open("000");
    const QString km = demo.scalar("select kmcode from zz_kmye order by kmcode limit 1").toString();
    demo.exec("insert into zz_kmye(xyear,xmonth,kmcode,jje,dje) values(?,0,?,1,0)", {next, km});
    // The failed carry must add no log entry.
    const int logged = a.count("select count(*) from xlog");
    CarryInput in = carry("000", "006");
    in.year = QString::number(next);
    // The carry throws on the collision; the checks after it show no database, no listing and no
    // log entry left.
    QVERIFY_THROWS_EXCEPTION(VelmarError, CarryForward(a.dm, in));
    QVERIFY(!a.exists("006"));
    QCOMPARE(a.count("select count(*) from ztparam where ztcode='006'"), 0);
    QCOMPARE(a.count("select count(*) from xlog"), logged);
    // The copy it worked from went with its working folder.
    QVERIFY(QDir(BackupWorkFolder()).isEmpty());
}

// ---- cash-flow items ---------------------------------------------------------------

namespace {

// Each list holds text rows, so QCOMPARE shows exactly which row went missing.
struct CashFlowState {
    QStringList items, rules, lines, statement;
};

// The set's items, rules, classed lines and statement of months 1-3 and the
// year, as text, so that a difference shows what went missing.
CashFlowState cashFlowState(Database db, int year)
{
    CashFlowState s;
    for (const CashFlow::Item& i : CashFlow::ReadItems(db))
        s.items << QStringList{i.code, i.name, i.fx, i.lb, QString::number(i.hc)}.join('|');
    for (const CashFlow::Rule& r : CashFlow::ReadRules(db))
        s.rules << QStringList{QString::number(r.xh), r.kmcode, r.fx, r.xmcode}.join('|');
    // Only lines that have a cash-flow item are listed, as pid/xh=item, ordered so that two states
    // compare line for line.
    Query q = db.exec("select pid,xh,xjxm from zz_pzdetail where xjxm<>'' order by pid,xh");
    while (q.next())
        s.lines << q.str(0) + '/' + q.str(1) + '=' + q.str(2);
    // Statements for months 1-3 and 1-12.
    for (int to : {3, 12})
        for (const QVariantList& row : CashFlow::Statement(db, year, 1, to).rows) {
            QStringList cells;
            for (const QVariant& v : row)
                cells << v.toString();
            s.statement << cells.join('|');
        }
    return s;
}

} // namespace

// A backup brings the items, the rules and every line's item back, so the
// restored set's statement is the original's; the next year starts with the
// items and rules (an item and a rule of the set's own among them) and no lines.
void TstMaintenance::cashFlowItemsTravel()
{
    QFETCH(QString, engine);
    AdminFixture a(engine);
    const int year = a.sys().scalar("select xyear from ztparam where ztcode='000'").toInt();
    {
        Database demo = a.open("000");
        // The proposed assignments for the whole year are written, and at least one line must get
        // an item.
        QVERIFY(CashFlow::WriteAssignments(demo, CashFlow::ProposeAssignments(demo, year, 1, 12)) > 0);
        CashFlow::SaveItem(demo, true, {}, CashFlow::Item{"90", QStringLiteral("收到的政府补助"), "J", "1", 2});
        // A rule that sends debits on 5301 to the set's own item 90.
        CashFlow::SaveRule(demo, CashFlow::Rule{0, "5301", "J", "90"});
        // One receipt classed by hand under the set's own item.
        demo.exec("update zz_pzdetail set xjxm='90' where xjxm='01' and pid=(select min(pid) from zz_pzdetail where xjxm='01')");
        QCOMPARE(demo.scalar("select count(*) from zz_pzdetail where xjxm='90'").toInt(), 1);
    }
    // The demo is posted after the lines are classed, so the statement below has figures to show.
    a.postDemo();
    const CashFlowState before = cashFlowState(a.open("000"), year);
    {
        // The receipt classed by hand shows on the set's own line.
        Database demo = a.open("000");
        bool shown = false;
        for (const QVariantList& row : CashFlow::Statement(demo, year, 1, 12).rows)
            shown = shown || (row.value(0).toString() == QStringLiteral("收到的政府补助") && row.value(3).toDouble() > 0);
        QVERIFY(shown);
    }

    QTemporaryDir box;
    const BackupResult r = Backup(a.dm, box.path());
    {
        Database demo = a.open("000");
        // Items, rules and line classes are wiped after the backup, so only the restore can bring
        // them back.
        demo.exec("update zz_pzdetail set xjxm=''");
        demo.exec("delete from zz_xjgz");
        demo.exec("delete from zz_xjxm");
    }
    RestoreRequest req;
    req.archive = r.path;
    req.codes = {"000"};
    req.listUnlisted = [](const QStringList&) { return false; };
    // A restore of 000 from the backup; the callback answers false to the list it is given.
    Restore(a.dm, req);
    const CashFlowState restored = cashFlowState(a.open("000"), year);
    QCOMPARE(restored.items, before.items);
    QCOMPARE(restored.rules, before.rules);
    QCOMPARE(restored.lines, before.lines);
    QCOMPARE(restored.statement, before.statement);

    CarryInput in = carry("000", "003");
    in.year = QString::number(year + 1);
    CarryForward(a.dm, in);
    Database next = a.open("003");
    const CashFlowState carried = cashFlowState(next, year + 1);
    QCOMPARE(carried.items, before.items);
    QCOMPARE(carried.rules, before.rules);
    // The new year starts with no classed lines, since no vouchers carry over.
    QVERIFY(carried.lines.isEmpty());
    // The carried rule for 5301 also matches its sub-account 530101 on the debit side, giving item
    // 90.
    QCOMPARE(CashFlow::Proposer(next).match("530101", "J"), QStringLiteral("90"));
}

QTEST_MAIN(TstMaintenance)
#include "tst_sysadmin_maintenance.moc"
