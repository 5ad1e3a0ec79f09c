#include <QtTest>

#include "common/posting.h"
#include "common/routines.h"
#include "common/yearend.h"
#include "ledger/periodend/closing.h"
#include "ledger/periodend/transfer.h"
#include "ledger/vouchers/voucher.h"
#include "sysadmin/accountsets.h"
#include "sysadmin/permissions.h"
#include "tests/sysadmin/adminfixture.h"

using namespace SysAdmin;

// Account sets: the create dialog's checks, and creating, modifying and
// deleting sets on every engine.
class TstAccountSets : public QObject {
    Q_OBJECT
private slots:
    void validateNew_data();
    void validateNew();
    void validateModified_data();
    void validateModified();
    void createdSetIsComplete_data() { TestEnv::addEngineRows(); }
    void createdSetIsComplete();
    void templateTransfers_data();
    void templateTransfers();
    void voucherTypePresets_data() { TestEnv::addEngineRows(); }
    void voucherTypePresets();
    void failedCreationLeavesNothing_data();
    void failedCreationLeavesNothing();
    void leftoverDatabaseIsRebuilt_data() { TestEnv::addEngineRows(); }
    void leftoverDatabaseIsRebuilt();
    void existingCodeIsNeverTouched_data() { TestEnv::addEngineRows(); }
    void existingCodeIsNeverTouched();
    void modifyUpdatesSet_data() { TestEnv::addEngineRows(); }
    void modifyUpdatesSet();
    void layoutChange_data();
    void layoutChange();
    void deleteDropsDatabaseAndRow_data() { TestEnv::addEngineRows(); }
    void deleteDropsDatabaseAndRow();
    void failedDeleteKeepsSet_data() { TestEnv::addEngineRows(); }
    void failedDeleteKeepsSet();
    void deletedMeanwhile_data() { TestEnv::addEngineRows(); }
    void deletedMeanwhile();
    void repeatedVoucherTypesRefused_data() { TestEnv::addEngineRows(); }
    void repeatedVoucherTypesRefused();
    void failedSystemWriteRestoresSet_data() { TestEnv::addEngineRows(); }
    void failedSystemWriteRestoresSet();
    void rights_data();
    void rights();
};

static AccountSetInput newSet(const QString& code = QStringLiteral("001"))
{
    AccountSetInput in;
    in.code = code;
    in.name = QStringLiteral("测试'帐套\"; drop table ztparam; --");
    in.master = QStringLiteral("李主管");
    in.start = QDate(2026, 5, 20);
    in.levels = 3;
    in.lengths = {4, 2, 2, 0, 0, 0};
    in.clsid = 1;
    in.company = QStringLiteral("明远'商贸; delete from params");
    in.selfReview = true;
    in.pzType = 1;
    return in;
}

// ---- validation -----------------------------------------------------------------

void TstAccountSets::validateNew_data()
{
    QTest::addColumn<int>("levels");
    QTest::addColumn<QList<int>>("lengths");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pzType");
    QTest::addColumn<QStringList>("custom");
    QTest::addColumn<QString>("message");
    const QList<int> ok{4, 2, 2, 0, 0, 0};
    const QStringList none;
    QTest::newRow("accepted") << 3 << ok << "001" << "n" << 1 << none << "";
    QTest::newRow("zero length within the levels") << 3 << QList<int>{4, 0, 2, 0, 0, 0} << "001" << "n" << 1 << none
                                                   << "有效科目长度不能为零";
    QTest::newRow("zero beyond the levels does not matter") << 3 << QList<int>{4, 2, 2, 0, 3, 0} << "001" << "n" << 1
                                                            << none << "";
    QTest::newRow("sum 13 refused") << 4 << QList<int>{4, 3, 3, 3, 0, 0} << "001" << "n" << 1 << none
                                    << "科目代码的总长度不能大于12";
    QTest::newRow("sum 12 accepted") << 5 << QList<int>{4, 2, 2, 2, 2, 0} << "001" << "n" << 1 << none << "";
    QTest::newRow("layout is checked before the code") << 3 << QList<int>{4, 0, 2, 0, 0, 0} << "" << "" << 1 << none
                                                       << "有效科目长度不能为零";
    QTest::newRow("no code") << 3 << ok << "" << "n" << 1 << none << "请输入帐套编号";
    QTest::newRow("code not digits") << 3 << ok << "0a1" << "n" << 1 << none << "帐套编号只能是数字";
    QTest::newRow("demo code") << 3 << ok << "000" << "n" << 1 << none << "帐套编号不能再使用000";
    QTest::newRow("no name") << 3 << ok << "001" << "" << 1 << none << "请输入帐套名称";
    QTest::newRow("custom list empty") << 3 << ok << "001" << "n" << 3 << none << "未填写凭证类型";
    QTest::newRow("custom first 收款") << 3 << ok << "001" << "n" << 3 << QStringList{"收款", "转帐"}
                                     << "第一个类型必须是记帐或转帐";
    QTest::newRow("custom first 转帐") << 3 << ok << "001" << "n" << 3 << QStringList{"转帐", "现金"} << "";
    QTest::newRow("custom list ignored for a preset") << 3 << ok << "001" << "n" << 2 << QStringList{"收款"} << "";
    QTest::newRow("custom names repeat") << 3 << ok << "001" << "n" << 3 << QStringList{"记帐", "调整", "收款", "调整"}
                                         << "凭证类型[调整]重复";
    QTest::newRow("code exists") << 3 << ok << "002" << "n" << 1 << none << "帐套编号已存在";
    QTest::newRow("first level differs from the system") << 3 << QList<int>{3, 2, 2, 0, 0, 0} << "001" << "n" << 1
                                                         << none << "本会计制度第一级科目长度应为4";
    QTest::newRow("existing code before first level") << 3 << QList<int>{3, 2, 2, 0, 0, 0} << "002" << "n" << 1 << none
                                                      << "帐套编号已存在";
}

void TstAccountSets::validateNew()
{
    QFETCH(int, levels);
    QFETCH(QList<int>, lengths);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(int, pzType);
    QFETCH(QStringList, custom);
    QFETCH(QString, message);
    AccountSetInput in;
    in.levels = levels;
    for (int k = 0; k < 6; ++k)
        in.lengths[k] = lengths[k];
    in.code = code;
    in.name = name;
    in.pzType = pzType;
    in.customTypes = custom;
    QCOMPARE(ValidateNewAccountSet(in, {"000", "002"}, 4), message);
}

void TstAccountSets::validateModified_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<int>>("lengths");
    QTest::addColumn<int>("pzType");
    QTest::addColumn<QStringList>("custom");
    QTest::addColumn<QString>("message");
    const QList<int> ok{4, 2, 2, 0, 0, 0};
    QTest::newRow("first level is free") << "n" << QList<int>{3, 2, 2, 0, 0, 0} << 1 << QStringList() << "";
    QTest::newRow("zero length") << "" << QList<int>{4, 2, 0, 0, 0, 0} << 1 << QStringList() << "有效科目长度不能为零";
    QTest::newRow("too long") << "n" << QList<int>{6, 4, 3, 0, 0, 0} << 1 << QStringList() << "科目代码的总长度不能大于12";
    QTest::newRow("no name") << "" << ok << 3 << QStringList() << "请输入帐套名称";
    QTest::newRow("custom first 现金") << "n" << ok << 3 << QStringList{"现金"} << "第一个类型必须是记帐或转帐";
    QTest::newRow("custom names repeat") << "n" << ok << 3 << QStringList{"转帐", "转帐"} << "凭证类型[转帐]重复";
}

void TstAccountSets::validateModified()
{
    QFETCH(QString, name);
    QFETCH(QList<int>, lengths);
    QFETCH(int, pzType);
    QFETCH(QStringList, custom);
    QFETCH(QString, message);
    AccountSetInput in;
    in.code = QStringLiteral("000"); // the code is not the modify dialog's business
    in.name = name;
    for (int k = 0; k < 6; ++k)
        in.lengths[k] = lengths[k];
    in.pzType = pzType;
    in.customTypes = custom;
    QCOMPARE(ValidateModifiedAccountSet(in), message);
}

// ---- create ---------------------------------------------------------------------

void TstAccountSets::createdSetIsComplete()
{
    QFETCH(QString, engine);
    AdminFixture a(engine);
    const AccountSetInput in = newSet();
    QCOMPARE(CheckNewAccountSet(a.sys(), in), QString());
    CreateAccountSet(a.dm, in);

    Query r = a.sys().exec("select * from ztparam where ztcode='001'");
    QVERIFY(r.next());
    QCOMPARE(r.str("ztname"), in.name);
    QCOMPARE(r.str("xyear"), QStringLiteral("2026"));
    QCOMPARE(r.str("master"), QStringLiteral("李主管"));
    QCOMPARE(r.str("sdate"), QStringLiteral("2026-05-20"));
    QCOMPARE(r.i("kmjs"), 3);
    QCOMPARE(r.i("kmc0"), 8);
    QCOMPARE(QList<qint64>({r.i("kmc1"), r.i("kmc2"), r.i("kmc3")}), QList<qint64>({4, 2, 2}));
    QVERIFY(r.value("kmc4").isNull() && r.value("kmc6").isNull());
    QCOMPARE(r.i("pztype"), 1);
    QCOMPARE(a.count("select count(*) from xlog where mm=? and opername='admin' and ztname='系统帐套'",
                     {QStringLiteral("创建帐套[001]") + in.name}),
             1);

    Database zt = a.open("001");
    // The chart of the accounting system, every account and category.
    QCOMPARE(zt.scalar("select count(*) from zz_kmzd").toInt(), a.count("select count(*) from kmdata where clsid=1"));
    QCOMPARE(zt.scalar("select count(*) from zz_kmtype").toInt(), a.count("select count(*) from kmtype where clsid=1"));
    Query k = zt.exec("select kmname,hlpcode,kmtype,fx from zz_kmzd where kmcode='1002'");
    QVERIFY(k.next());
    QCOMPARE(k.str("kmname"), QStringLiteral("银行存款"));
    QCOMPARE(k.str("hlpcode"), QStringLiteral("YHCK"));
    QCOMPARE(k.str("kmtype"), QStringLiteral("1"));
    QCOMPARE(k.str("fx"), QStringLiteral("J"));
    QCOMPARE(zt.scalar("select tpname from zz_kmtype where tpcode='1'").toString(), QStringLiteral("资产"));

    Query t = zt.exec("select tpcode,tpname from zz_pztype order by tpcode");
    QStringList types;
    while (t.next())
        types << t.str(0) + '=' + t.str(1);
    QCOMPARE(types, (QStringList{"0=收款", "1=付款", "2=转帐"}));

    // Twelve periods of the start year, whatever the start month.
    QCOMPARE(zt.scalar("select count(*) from zz_kjq").toInt(), 12);
    QCOMPARE(zt.scalar("select sdt from zz_kjq where kjq=1").toString(), QStringLiteral("2026-01-01"));
    QCOMPARE(zt.scalar("select edt from zz_kjq where kjq=2").toString(), QStringLiteral("2026-02-28"));
    QCOMPARE(zt.scalar("select edt from zz_kjq where kjq=12").toString(), QStringLiteral("2026-12-31"));

    QCOMPARE(ReadParam(zt, 18), in.company);
    QCOMPARE(ReadParam(zt, 24), QStringLiteral("1"));
    QCOMPARE(ReadParam(zt, Param::Chart), QStringLiteral("1")); // its statements follow the chart
    QCOMPARE(a.count("select count(*) from ztparam"), 2); // the quotes in the name changed no statement

    // The same code again is refused before anything is written.
    QCOMPARE(CheckNewAccountSet(a.sys(), in), QStringLiteral("帐套编号已存在"));
}

void TstAccountSets::templateTransfers_data()
{
    TestEnv::addEngineColumn();
    QTest::addColumn<int>("clsid");
    QTest::addColumn<QStringList>("codes"); // income, office expense, interest income (a debit account), 本年利润, 未分配利润
    for (const QString& e : TestEnv::engines()) {
        QTest::newRow(qPrintable(e + ": 小企业会计准则")) << e << 1 << QStringList{"5001", "560202", "560302", "3103", "310404"};
        QTest::newRow(qPrintable(e + ": 企业会计准则")) << e << 2 << QStringList{"6001", "660202", "660302", "4103", "410404"};
    }
}

// A set made from either template can close its month and its year with the
// definitions it comes with: 结转损益 empties every income and expense account
// into 本年利润, 结转本年利润 moves the year's profit on to 未分配利润.
void TstAccountSets::templateTransfers()
{
    QFETCH(QString, engine);
    QFETCH(int, clsid);
    QFETCH(QStringList, codes);
    const QString income = codes[0], expense = codes[1], interest = codes[2], profit = codes[3], retained = codes[4];
    AdminFixture a(engine);
    AccountSetInput in = newSet();
    in.clsid = clsid;
    in.start = QDate(2026, 1, 1);
    CreateAccountSet(a.dm, in);
    Database zt = a.open("001");

    const QList<TransferDefinition> defs = TransferDefinitions(zt);
    QCOMPARE(defs.size(), 2);
    QCOMPARE(defs[0].brief, QStringLiteral("结转损益"));
    QVERIFY(defs[0].profitAndLoss);
    QCOMPARE(defs[0].typeName, QStringLiteral("转帐"));
    QCOMPARE(defs[1].brief, QStringLiteral("结转本年利润"));
    QVERIFY(!defs[1].profitAndLoss);
    // Every level-1 account of the 损益 category, each with all it holds.
    QStringList wildcards;
    for (const TransferDefLine& l : TransferDefinitionLines(zt, defs[0].pid))
        if (l.kmcode.endsWith('*'))
            wildcards << l.kmcode.chopped(1);
    wildcards.sort();
    QStringList pnl;
    Query q = zt.exec("select k.kmcode from zz_kmzd k join zz_kmtype t on t.tpcode=k.kmtype "
                      "where t.tpname='损益' and length(k.kmcode)=4 order by k.kmcode");
    while (q.next())
        pnl << q.str(0);
    QCOMPARE(wildcards, pnl);
    QStringList yearEnd;
    for (const TransferDefLine& l : TransferDefinitionLines(zt, defs[1].pid))
        yearEnd << l.kmcode + ' ' + l.dfx + ' ' + l.skmcode + ' ' + l.sfx;
    QCOMPARE(yearEnd, (QStringList{profit + " J " + profit + " D", retained + " D " + profit + " D"}));

    // January: sales 1000, office costs 300 and interest received 20, posted.
    SessionContext s = TestFixture::session({4, 2, 2}, 2026);
    s.OperatorName = QStringLiteral("张会计");
    WriteParam(zt, 0, "1");
    auto voucher = [&](const QString& debit, const QString& credit, double amount, const QDate& date) {
        VoucherDraft d;
        d.date = date;
        d.pztp = "2";
        d.djpsn = s.OperatorName;
        d.lines = {VoucherLine{1, "业务", debit, '[' + debit + ']', "", "", "", amount, 0},
                   VoucherLine{2, "业务", credit, '[' + credit + ']', "", "", "", 0, amount}};
        const SaveOutcome out = SaveVoucher(zt, nullptr, s, d, date);
        QVERIFY2(out.saved, qPrintable(out.message));
    };
    const QDate jan(2026, 1, 31), dec(2026, 12, 31);
    voucher("1001", income, 1000, jan);
    voucher(expense, "1001", 300, jan);
    voucher("1001", interest, 20, jan);
    auto post = [&](int month) {
        zt.exec("update zz_pzmaster set checkflag=1,checkpsn='李主管' where regflag=0");
        Posting::PostPeriod(zt, TestLayout(), 2026, month, QStringLiteral("李主管"));
    };
    post(1);
    auto balance = [&](const QString& code, int month) { // credit balance through the month
        return zt.scalar("select coalesce(sum(dje),0)-coalesce(sum(jje),0) from zz_kmye where xyear=2026 and xmonth<=? "
                         "and kmcode=?",
                         {month, code})
            .toDouble();
    };
    auto missing = [&](int month) { return YearEndStepsMissing(ReadYearEnd(zt, 2026, 1, month)).join('|'); };
    // Named by the uppermost account with a balance: the expenses by their level-1 parents.
    auto named = [&](const QString& code) { return code + ' ' + AccountName(zt, code); };
    QCOMPARE(missing(1), QStringLiteral("结转损益（损益类科目还有余额：%1、%2、%3）")
                             .arg(named(income), named(expense.left(4)), named(interest.left(4))));

    auto run = [&](int pid, const QDate& date) {
        const TransferOutcome out = ExecuteTransfer(zt, nullptr, s, pid, date, date);
        QCOMPARE(out.message, QStringLiteral("转帐成功！"));
        Query v = zt.exec("select jhjje, dhjje, jzpid from zz_pzmaster where pid=?", {out.pid});
        QVERIFY(v.next());
        QVERIFY(qAbs(v.d(0) - v.d(1)) < 0.005 && v.d(0) > 0);
        QCOMPARE(v.i(2), qint64(pid));
        post(date.month());
    };
    run(defs[0].pid, jan);
    QCOMPARE(missing(1), QStringLiteral("结转本年利润（%1 本年利润还有余额）").arg(profit));
    for (const QString& code : {income, expense, interest})
        QVERIFY2(qAbs(balance(code, 1)) < 0.005, qPrintable(code));
    QVERIFY(qAbs(balance(profit, 1) - 720) < 0.005);

    run(defs[1].pid, dec);
    QVERIFY(qAbs(balance(profit, 12)) < 0.005);
    QVERIFY(qAbs(balance(retained, 12) - 720) < 0.005);
    QCOMPARE(missing(12), QString());
}

void TstAccountSets::voucherTypePresets()
{
    QFETCH(QString, engine);
    AdminFixture a(engine);
    const QList<QPair<int, QStringList>> cases{
        {0, {"记帐"}},
        {2, {"现收", "现付", "银收", "银付", "转帐"}},
        {3, {"转帐", "现金", "银行"}},
    };
    int n = 1;
    for (const auto& [preset, expected] : cases) {
        AccountSetInput in = newSet(ZeroPad(n++, 3));
        in.pzType = preset;
        in.customTypes = {"转帐", "现金", "银行"};
        CreateAccountSet(a.dm, in);
        Database zt = a.open(in.code);
        Query q = zt.exec("select tpcode,tpname from zz_pztype order by tpcode");
        QStringList codes, names;
        while (q.next()) {
            codes << q.str(0);
            names << q.str(1);
        }
        QCOMPARE(names, expected);
        QCOMPARE(codes.size(), expected.size());
        QCOMPARE(codes.last(), QString::number(expected.size() - 1));
        QCOMPARE(a.sys().scalar("select pztype from ztparam where ztcode=?", {in.code}).toInt(), preset);
    }
}

void TstAccountSets::failedCreationLeavesNothing_data()
{
    TestEnv::addEngineColumn();
    QTest::addColumn<QString>("failure");
    for (const QString& e : TestEnv::engines()) {
        QTest::newRow(qPrintable("building the database [" + e + "]")) << e << "database";
        QTest::newRow(qPrintable("writing the log [" + e + "]")) << e << "log";
    }
}

void TstAccountSets::failedCreationLeavesNothing()
{
    QFETCH(QString, engine);
    QFETCH(QString, failure);
    AdminFixture a(engine);
    AccountSetInput in = newSet();
    if (failure == "database") {
        in.pzType = 3;
        in.customTypes = {"记帐", "记帐"}; // two types of one name break the key of zz_pztype
    } else {
        a.sys().exec("alter table xlog rename to xlog_away");
    }
    QVERIFY_THROWS_EXCEPTION(VelmarError, CreateAccountSet(a.dm, in));
    QCOMPARE(a.count("select count(*) from ztparam where ztcode='001'"), 0);
    QVERIFY(!a.exists("001"));

    // Once the cause is gone, the same code goes through.
    if (failure == "log")
        a.sys().exec("alter table xlog_away rename to xlog");
    in = newSet();
    CreateAccountSet(a.dm, in);
    QCOMPARE(a.count("select count(*) from ztparam where ztcode='001'"), 1);
    QCOMPARE(a.open("001").scalar("select count(*) from zz_pztype").toInt(), 3);
}

void TstAccountSets::leftoverDatabaseIsRebuilt()
{
    QFETCH(QString, engine);
    AdminFixture a(engine);
    // What an interrupted creation leaves: a database that no set lists, with
    // the creation's mark and whatever it had laid.
    a.f.engine().createDatabase("kvt007");
    a.f.engine().open("kvt007").exec("create table velmar_halfbuilt (started text)");
    a.f.engine().open("kvt007").exec("create table leftover (x integer)");
    CreateAccountSet(a.dm, newSet("007"));
    Database zt = a.open("007");
    QVERIFY_THROWS_EXCEPTION(DbError, zt.exec("select * from leftover"));
    QCOMPARE(zt.scalar("select count(*) from zz_kjq").toInt(), 12);
    QCOMPARE(a.count("select count(*) from ztparam where ztcode='007'"), 1);
}

void TstAccountSets::existingCodeIsNeverTouched()
{
    QFETCH(QString, engine);
    AdminFixture a(engine);
    CreateAccountSet(a.dm, newSet());
    a.open("001").exec("insert into zz_brief(xh,brief) values(1,'keep me')");
    // Past the dialog's check (a second administrator with an old list): the key stops it.
    QVERIFY_THROWS_EXCEPTION(VelmarError, CreateAccountSet(a.dm, newSet()));
    QCOMPARE(a.open("001").scalar("select brief from zz_brief where xh=1").toString(), QStringLiteral("keep me"));
    QCOMPARE(a.count("select count(*) from ztparam where ztcode='001'"), 1);
}

// ---- modify ---------------------------------------------------------------------

void TstAccountSets::modifyUpdatesSet()
{
    QFETCH(QString, engine);
    AdminFixture a(engine);
    CreateAccountSet(a.dm, newSet());
    a.open("001").exec("insert into zz_pzmaster(pid,xyear,xmonth,pztp,pzno,djdate) values(1,2026,5,'2','0001','2026-05-20')");

    const AccountSetDetails before = LoadAccountSetDetails(a.dm, "001");
    QCOMPARE(before.company, newSet().company);
    QVERIFY(before.selfReview);
    QCOMPARE(before.customTypes, QStringList{"记帐"}); // preset 1: the custom list starts anew

    AccountSetInput in = newSet();
    in.name = QStringLiteral("改名'帐套");
    in.master = QStringLiteral("张会计");
    in.levels = 4;
    in.lengths = {4, 2, 2, 3, 0, 0};
    in.company = QStringLiteral("新单位");
    in.selfReview = false;
    in.pzType = 3;
    in.customTypes = {"记帐", "调整"};
    QCOMPARE(CheckModifiedAccountSet(a.dm.conZt, before.record, in), QString());
    ModifyAccountSet(a.dm, in);

    const AccountSetRecord r = LoadAccountSet(a.sys(), "001");
    QCOMPARE(r.name, in.name);
    QCOMPARE(r.master, QStringLiteral("张会计"));
    QCOMPARE(r.levels, 4);
    QCOMPARE(a.count("select kmc0 from ztparam where ztcode='001'"), 11);
    QCOMPARE(r.lengths[3], 3);
    QCOMPARE(r.pzType, 3);
    QCOMPARE(r.xyear, QStringLiteral("2026"));
    QCOMPARE(a.count("select count(*) from xlog where mm=?", {QStringLiteral("修改帐套[001]改名'帐套")}), 1);

    const AccountSetDetails after = LoadAccountSetDetails(a.dm, "001");
    QCOMPARE(after.customTypes, (QStringList{"记帐", "调整"}));
    QCOMPARE(after.company, QStringLiteral("新单位"));
    QVERIFY(!after.selfReview);
    // Vouchers keep their type codes and are otherwise untouched.
    QCOMPARE(a.open("001").scalar("select pztp from zz_pzmaster where pid=1").toString(), QStringLiteral("2"));
}

void TstAccountSets::layoutChange_data()
{
    TestEnv::addEngineColumn();
    QTest::addColumn<int>("levels");
    QTest::addColumn<QList<int>>("lengths");
    QTest::addColumn<QString>("message");
    // The set is 4-2-2 and its chart already holds codes of all three levels.
    for (const QString& e : TestEnv::engines()) {
        QTest::newRow(qPrintable(e + ": a level added")) << e << 4 << QList<int>{4, 2, 2, 2, 0, 0} << "";
        QTest::newRow(qPrintable(e + ": two levels added")) << e << 5 << QList<int>{4, 2, 2, 3, 1, 0} << "";
        QTest::newRow(qPrintable(e + ": a used level made longer")) << e << 3 << QList<int>{4, 3, 2, 0, 0, 0} << "第2级科目已在使用，长度不能修改";
        QTest::newRow(qPrintable(e + ": the first level changed")) << e << 3 << QList<int>{3, 2, 2, 0, 0, 0} << "第1级科目已在使用，长度不能修改";
        QTest::newRow(qPrintable(e + ": a used level dropped")) << e << 2 << QList<int>{4, 2, 0, 0, 0, 0} << "已有3级科目，科目分级不能少于3";
    }
}

void TstAccountSets::layoutChange()
{
    QFETCH(QString, engine);
    QFETCH(int, levels);
    QFETCH(QList<int>, lengths);
    QFETCH(QString, message);
    AdminFixture a(engine);
    CreateAccountSet(a.dm, newSet());
    const AccountSetRecord old = LoadAccountSet(a.sys(), "001");
    Database zt = a.open("001");
    std::array<int, 6> l{};
    for (int k = 0; k < 6; ++k)
        l[k] = lengths[k];
    QCOMPARE(CheckLayoutChange(zt, old, levels, l), message);
    // The operation itself refuses it as well.
    AccountSetInput in = newSet();
    in.levels = levels;
    in.lengths = l;
    if (message.isEmpty()) {
        ModifyAccountSet(a.dm, in);
        QCOMPARE(LoadAccountSet(a.sys(), "001").levels, levels);
    } else {
        QVERIFY_THROWS_EXCEPTION(VelmarError, ModifyAccountSet(a.dm, in));
        QCOMPARE(LoadAccountSet(a.sys(), "001").levels, 3);
    }
}

// ---- delete ---------------------------------------------------------------------

void TstAccountSets::deleteDropsDatabaseAndRow()
{
    QFETCH(QString, engine);
    AdminFixture a(engine);
    CreateAccountSet(a.dm, newSet());
    // Another program's connection to the set does not stop the deletion.
    Database other = a.open("001");
    LoadAccountSetDetails(a.dm, "001");
    QCOMPARE(DeleteRefusal(a.sys()), QString());
    DeleteAccountSet(a.dm, "001");
    QVERIFY(!a.exists("001"));
    QCOMPARE(a.count("select count(*) from ztparam where ztcode='001'"), 0);
    QCOMPARE(a.count("select count(*) from xlog where mm='删除帐套001'"), 1);

    // The demonstration set can go too, but never the last set.
    QCOMPARE(DeleteRefusal(a.sys()), QStringLiteral("至少要保留一个帐套"));
    CreateAccountSet(a.dm, newSet("002"));
    DeleteAccountSet(a.dm, "000");
    QVERIFY(!a.f.engine().databaseExists("kvtdemo"));
    try {
        DeleteAccountSet(a.dm, "002");
        QFAIL("the last set was deleted");
    } catch (const VelmarError& e) {
        QCOMPARE(e.message(), QStringLiteral("至少要保留一个帐套"));
    }
    QVERIFY(a.exists("002"));
}

void TstAccountSets::failedDeleteKeepsSet()
{
    QFETCH(QString, engine);
    AdminFixture a(engine);
    CreateAccountSet(a.dm, newSet());
    // The log write fails: nothing is dropped and the set stays listed.
    a.sys().exec("alter table xlog rename to xlog_away");
    QVERIFY_THROWS_EXCEPTION(VelmarError, DeleteAccountSet(a.dm, "001"));
    QVERIFY(a.exists("001"));
    QCOMPARE(a.count("select count(*) from ztparam where ztcode='001'"), 1);
    a.sys().exec("alter table xlog_away rename to xlog");

    // A listed set whose database is already gone is removed from the list.
    a.f.engine().dropDatabase("kvt001");
    DeleteAccountSet(a.dm, "001");
    QCOMPARE(a.count("select count(*) from ztparam where ztcode='001'"), 0);
}

// Another administrator removed the set between the list and the command.
void TstAccountSets::deletedMeanwhile()
{
    QFETCH(QString, engine);
    AdminFixture a(engine);
    CreateAccountSet(a.dm, newSet());
    CreateAccountSet(a.dm, newSet("002"));
    a.sys().exec("delete from ztparam where ztcode='001'");
    a.f.engine().dropDatabase("kvt001");
    const int logged = a.count("select count(*) from xlog");
    try {
        DeleteAccountSet(a.dm, "001");
        QFAIL("deleting a set already gone was reported as done");
    } catch (const VelmarError& e) {
        QCOMPARE(e.message(), QStringLiteral("帐套[001]已被删除"));
    }
    QCOMPARE(a.count("select count(*) from xlog"), logged);
    QVERIFY(a.exists("002"));
    QCOMPARE(a.count("select count(*) from ztparam"), 2);
}

// A repeated name in the custom list is refused in the user's words, and the
// set is left as it was.
void TstAccountSets::repeatedVoucherTypesRefused()
{
    QFETCH(QString, engine);
    AdminFixture a(engine);
    CreateAccountSet(a.dm, newSet());
    AccountSetInput in = newSet();
    in.pzType = 3;
    in.customTypes = {"记帐", "调整", "调整"};
    AccountSetInput fresh = in;
    fresh.code = "003";
    QCOMPARE(CheckNewAccountSet(a.sys(), fresh), QStringLiteral("凭证类型[调整]重复"));
    try {
        ModifyAccountSet(a.dm, in);
        QFAIL("modified");
    } catch (const VelmarError& e) {
        QCOMPARE(e.message(), QStringLiteral("凭证类型[调整]重复"));
    }
    QCOMPARE(LoadAccountSet(a.sys(), "001").pzType, 1);
    QCOMPARE(a.open("001").scalar("select count(*) from zz_pztype").toInt(), 3);
}

// The set's rows are written before the system row; when the system side
// fails (here at its commit), the set's rows are put back.
void TstAccountSets::failedSystemWriteRestoresSet()
{
    QFETCH(QString, engine);
    AdminFixture a(engine);
    CreateAccountSet(a.dm, newSet());
    Database sys = a.sys();
    if (sys.isPostgres()) {
        sys.exec("create function refuse_commit() returns trigger language plpgsql as "
                 "$$ begin raise exception 'refused at commit'; end $$");
        sys.exec("create constraint trigger refuse_at_commit after update on ztparam deferrable initially deferred "
                 "for each row execute function refuse_commit()");
    } else {
        // A reference checked only at commit, to a set that does not exist.
        sys.exec("pragma foreign_keys=on");
        sys.exec("create table dangling(ztcode varchar(10) references ztparam(ztcode) deferrable initially deferred)");
        sys.exec("create trigger refuse_at_commit after update on ztparam begin insert into dangling values('999'); end");
    }
    AccountSetInput in = newSet();
    in.name = "改名";
    in.pzType = 3;
    in.customTypes = {"记帐", "调整"};
    in.company = "新单位";
    QVERIFY_THROWS_EXCEPTION(VelmarError, ModifyAccountSet(a.dm, in));

    // Read through connections of their own: what is committed.
    Database zt = a.open("001");
    Query q = zt.exec("select tpname from zz_pztype order by tpcode");
    QStringList types;
    while (q.next())
        types << q.str(0);
    QCOMPARE(types, (QStringList{"收款", "付款", "转帐"}));
    QCOMPARE(ReadParam(zt, 18), newSet().company);
    QCOMPARE(ReadParam(zt, 24), QStringLiteral("1"));
    Database sys2 = a.f.engine().open("kvtsys");
    QCOMPARE(sys2.scalar("select pztype from ztparam where ztcode='001'").toInt(), 1);
    QCOMPARE(sys2.scalar("select ztname from ztparam where ztcode='001'").toString(), newSet().name);
}

// ---- rights ---------------------------------------------------------------------

void TstAccountSets::rights_data()
{
    TestEnv::addEngineColumn();
    QTest::addColumn<QString>("operatorName");
    QTest::addColumn<QList<int>>("granted");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("refusal");
    for (const QString& e : TestEnv::engines()) {
        QTest::newRow(qPrintable(e + ": admin")) << e << "admin" << QList<int>{} << 3001 << "";
        QTest::newRow(qPrintable(e + ": Admin in any case")) << e << "ADMIN" << QList<int>{} << 3503 << "";
        QTest::newRow(qPrintable(e + ": granted")) << e << "张会计" << QList<int>{3001} << 3001 << "";
        QTest::newRow(qPrintable(e + ": not granted")) << e << "张会计" << QList<int>{3002} << 3001 << "您没有“新建帐套”的权限";
        QTest::newRow(qPrintable(e + ": ledger rights do not count")) << e << "李主管" << QList<int>{} << 3003 << "您没有“删除帐套”的权限";
        QTest::newRow(qPrintable(e + ": quote in the name")) << e << "o'brien" << QList<int>{3305} << 3305 << "";
    }
}

void TstAccountSets::rights()
{
    QFETCH(QString, engine);
    QFETCH(QString, operatorName);
    QFETCH(QList<int>, granted);
    QFETCH(int, code);
    QFETCH(QString, refusal);
    TestFixture f(engine);
    Database sys = f.createSystem();
    for (int g : granted)
        sys.exec("insert into rolelist(opername,roleid) values(?,?)", {operatorName, g});
    QCOMPARE(RightRefusal(sys, operatorName, code), refusal);
    QCOMPARE(MayUse(sys, operatorName, code), refusal.isEmpty());
}

QTEST_GUILESS_MAIN(TstAccountSets)
#include "tst_sysadmin_accountsets.moc"
