#include <QtTest>

#include "common/errors.h"
#include "common/routines.h"
#include "tests/support/testsupport.h"

// The shared routines: pure ones by tables, database ones on every engine.
class TstRoutines : public QObject {
    Q_OBJECT
private slots:
    void zeroPad_data();
    void zeroPad();
    void textToInt_data();
    void textToInt();
    void roundDecimals_data();
    void roundDecimals();
    void splitList_data();
    void splitList();
    void pairValue_data();
    void pairValue();
    void hsTypeNames_data();
    void hsTypeNames();
    void layout_data();
    void layout();
    void listItems();

    void nextAccountCode_data();
    void nextAccountCode();
    void twelveDigitCodesDoNotOverflow_data() { TestEnv::addEngineRows(); }
    void twelveDigitCodesDoNotOverflow();
    void checkAccountCode_data() { TestEnv::addEngineRows(); }
    void checkAccountCode();
    void accountLookups_data() { TestEnv::addEngineRows(); }
    void accountLookups();
    void itemAndCurrencyCodes_data() { TestEnv::addEngineRows(); }
    void itemAndCurrencyCodes();
    void params_data() { TestEnv::addEngineRows(); }
    void params();
    void currentOpenPeriod_data();
    void currentOpenPeriod();
    void openingBalances_data() { TestEnv::addEngineRows(); }
    void openingBalances();
    void vouchers_data() { TestEnv::addEngineRows(); }
    void vouchers();
};

void TstRoutines::zeroPad_data()
{
    QTest::addColumn<qint64>("n");
    QTest::addColumn<int>("w");
    QTest::addColumn<QString>("text");
    QTest::newRow("filled") << qint64(7) << 3 << "007";
    QTest::newRow("longer not cut") << qint64(1234) << 3 << "1234";
    QTest::newRow("width 0") << qint64(5) << 0 << "5";
    QTest::newRow("12 digits") << qint64(100101010101) << 12 << "100101010101";
}
void TstRoutines::zeroPad()
{
    QFETCH(qint64, n);
    QFETCH(int, w);
    QFETCH(QString, text);
    QCOMPARE(ZeroPad(n, w), text);
}

void TstRoutines::textToInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<bool>("fails");
    QTest::newRow("blanks around") << "  12 " << qint64(12) << false;
    QTest::newRow("only blanks") << "   " << qint64(0) << false;
    QTest::newRow("empty") << "" << qint64(0) << false;
    QTest::newRow("12 digits") << "999999999999" << qint64(999999999999) << false;
    QTest::newRow("not a number") << "12a" << qint64(0) << true;
}
void TstRoutines::textToInt()
{
    QFETCH(QString, text);
    QFETCH(qint64, value);
    QFETCH(bool, fails);
    if (fails)
        QVERIFY_THROWS_EXCEPTION(VelmarError, TextToInt(text));
    else
        QCOMPARE(TextToInt(text), value);
    QVERIFY_THROWS_EXCEPTION(VelmarError, TextToFloat("1,5"));
    QCOMPARE(TextToFloat(" 2.5 "), 2.5);
}

void TstRoutines::roundDecimals_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("result");
    QTest::newRow("half up on paper") << 2.675 << 2 << 2.68;
    QTest::newRow("1.005") << 1.005 << 2 << 1.01;
    QTest::newRow("negative half away") << -2.675 << 2 << -2.68;
    QTest::newRow("sum noise") << (0.1 + 0.2) << 2 << 0.3;
    QTest::newRow("down") << 1.234 << 2 << 1.23;
    QTest::newRow("large") << 123456789012.345 << 2 << 123456789012.35;
    QTest::newRow("zero decimals") << 2.5 << 0 << 3.0;
    QTest::newRow("tiny") << 0.004 << 2 << 0.0;
}
void TstRoutines::roundDecimals()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(double, result);
    QCOMPARE(RoundDecimals(value, decimals), result);
}

void TstRoutines::splitList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("parts");
    QTest::newRow("leading separator") << ",a" << QStringList{"", "a"};
    QTest::newRow("trailing separator") << "a,b," << QStringList{"a", "b"};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("one") << "01" << QStringList{"01"};
}
void TstRoutines::splitList()
{
    QFETCH(QString, text);
    QFETCH(QStringList, parts);
    QStringList got;
    QCOMPARE(SplitList(text, ',', got), parts.size());
    QCOMPARE(got, parts);
}

void TstRoutines::pairValue_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("second pair") << "01:001,03:012" << "03" << "012";
    QTest::newRow("exact key, not prefix") << "011:5,01:7" << "01" << "7";
    QTest::newRow("missing") << "01:001" << "02" << "";
    QTest::newRow("value with colon") << "01:a:b" << "01" << "a:b";
}
void TstRoutines::pairValue()
{
    QFETCH(QString, list);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QCOMPARE(PairValue(list, key), value);
}

void TstRoutines::hsTypeNames_data()
{
    QTest::addColumn<QString>("codes");
    QTest::addColumn<QString>("names");
    QTest::newRow("one known") << "02" << "客户";
    QTest::newRow("one unknown: input back") << "09" << "09";
    QTest::newRow("unknown skipped") << "01,02" << "客户";
    QTest::newRow("two") << "02,03" << "客户,供应商";
    QTest::newRow("none known") << "07,08" << "07,08";
}
void TstRoutines::hsTypeNames()
{
    QFETCH(QString, codes);
    QFETCH(QString, names);
    const QList<QPair<QString, QString>> types{{"02", "客户"}, {"03", "供应商"}};
    QCOMPARE(HsTypeNames(codes, types), names);
}

void TstRoutines::layout_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("parent");
    QTest::newRow("level 1") << "1001" << 1 << "";
    QTest::newRow("level 2") << "100201" << 2 << "1002";
    QTest::newRow("level 4") << "1002010101" << 4 << "10020101";
    QTest::newRow("no level") << "10020" << 0 << "";
}
void TstRoutines::layout()
{
    QFETCH(QString, code);
    QFETCH(int, level);
    QFETCH(QString, parent);
    const AccountCodeLayout l = AccountCodeLayout::fromLevels({4, 2, 2, 2});
    QCOMPARE(l.CumulativeLength[4], 10);
    QCOMPARE(l.MaxLength, 10);
    QCOMPARE(l.AccountLevel(code), level);
    QCOMPARE(l.ParentCode(code), parent);
}

void TstRoutines::listItems()
{
    QCOMPARE(CodeOfListItem("[001]张]三"), QStringLiteral("001"));
    QCOMPARE(NameOfListItem("[001]张]三"), QStringLiteral("张]三"));
    QCOMPARE(ListItem("002", "O'Neil"), QStringLiteral("[002]O'Neil"));
    QCOMPARE(DirectionText("J", 5), QStringLiteral("借"));
    QCOMPARE(DirectionText("J", -5), QStringLiteral("贷"));
    QCOMPARE(DirectionText("D", 5), QStringLiteral("贷"));
    QCOMPARE(DirectionText("D", 0.00001), QStringLiteral("平"));
}

static void addAccount(Database& db, const QString& code, const QString& name, const QString& type = "1")
{
    db.exec("insert into zz_kmzd(kmcode,kmname,kmtype,fx) values(?,?,?,'J')", {code, name, type});
}

void TstRoutines::nextAccountCode_data()
{
    TestEnv::addEngineColumn();
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("child");
    QTest::addColumn<QString>("proposal");
    for (const QString& e : TestEnv::engines()) {
        QTest::newRow(qPrintable(e + ": first of type")) << e << QStringList{} << "1" << false << "1001";
        QTest::newRow(qPrintable(e + ": next of type")) << e << QStringList{"1001", "1002", "2001"} << "1" << false << "1003";
        QTest::newRow(qPrintable(e + ": first child")) << e << QStringList{"1001"} << "1001" << true << "100101";
        QTest::newRow(qPrintable(e + ": next child")) << e << QStringList{"1002", "100201", "100202", "100301"} << "1002" << true << "100203";
        QTest::newRow(qPrintable(e + ": sibling")) << e << QStringList{"1002", "100201", "100205"} << "100201" << false << "100206";
    }
}
void TstRoutines::nextAccountCode()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, existing);
    QFETCH(QString, prefix);
    QFETCH(bool, child);
    QFETCH(QString, proposal);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    for (const QString& c : existing)
        addAccount(db, c, "x", c.left(1));
    QCOMPARE(NextAccountCode(db, AccountCodeLayout::fromLevels({4, 2, 2}), prefix, child), proposal);
}

void TstRoutines::twelveDigitCodesDoNotOverflow()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    const AccountCodeLayout l = AccountCodeLayout::fromLevels({4, 4, 4});
    addAccount(db, "9999", "a", "9");
    addAccount(db, "99999999", "b", "9");
    addAccount(db, "999999994999", "c", "9");
    QCOMPARE(NextAccountCode(db, l, "99999999", true), QStringLiteral("999999995000"));
}

void TstRoutines::checkAccountCode()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    const AccountCodeLayout l = AccountCodeLayout::fromLevels({4, 2, 2});
    addAccount(db, "1002", "银行存款");
    QCOMPARE(CheckAccountCode(db, l, "100201"), QStringList{});
    QCOMPARE(CheckAccountCode(db, l, "1003"), QStringList{});
    QCOMPARE(CheckAccountCode(db, l, "100301"), QStringList{"未找到父级科目"});
    QCOMPARE(CheckAccountCode(db, l, "10020"), (QStringList{"科目代码长度非法", "未找到父级科目"}));
    QCOMPARE(CheckAccountCode(db, l, "100201010"), (QStringList{"科目代码超过最大长度", "科目代码长度非法", "未找到父级科目"}));
    QCOMPARE(CheckAccountCode(db, l, "1'--"), QStringList{});
}

void TstRoutines::accountLookups()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    addAccount(db, "1002", "银行存款");
    addAccount(db, "100201", "工商银行");
    db.exec("update zz_kmzd set isbank=1, hscode='01,02' where kmcode='100201'");
    QCOMPARE(AccountFullName(db, "100201"), QStringLiteral("银行存款_工商银行"));
    QCOMPARE(AccountFullName(db, "100299"), QStringLiteral("银行存款"));
    QCOMPARE(AccountFullName(db, "9"), QString());
    QVERIFY(HasSubAccounts(db, "1002"));
    QVERIFY(!HasSubAccounts(db, "100201"));
    QVERIFY(AccountFlag(db, "100201", 2));
    QVERIFY(AccountFlag(db, "100201", 5));
    QVERIFY(!AccountFlag(db, "100201", 1));
    QVERIFY(!AccountFlag(db, "", 2));
    QCOMPARE(AccountHsTypes(db, "100201"), QStringLiteral("01,02"));
    QCOMPARE(AccountName(db, "1002"), QStringLiteral("银行存款"));
    QVERIFY(AccountExists(db, "1002"));
    QVERIFY(!AccountExists(db, "1002' or '1'='1"));
    QVERIFY(!AccountInUse(db, "100201"));
}

void TstRoutines::itemAndCurrencyCodes()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    QCOMPARE(NextHsTypeCode(db), QStringLiteral("01")); // width 2
    QCOMPARE(NextCurrencyCode(db), QStringLiteral("01"));
    db.exec("insert into zz_hstype(tpcode,tpname) values('01','部门')");
    QCOMPARE(NextHsTypeCode(db), QStringLiteral("02"));
    QCOMPARE(NextHsItemCode(db, "01"), QStringLiteral("001")); // width 3
    db.exec("insert into zz_hsxm(tpcode,hscode,hsname) values('01','0099','a')");
    QCOMPARE(NextHsItemCode(db, "01"), QStringLiteral("0100"));
    db.exec("insert into zz_hsxm(tpcode,hscode,hsname) values('01','A01','b')");
    QCOMPARE(NextHsItemCode(db, "01"), QStringLiteral("001")); // last code not all digits
    QVERIFY(HsItemExists(db, "01", "A01"));
    QCOMPARE(HsItemName(db, "01", "A01"), QStringLiteral("b"));
    QCOMPARE(HsTypeName(db, "01"), QStringLiteral("部门"));
    QVERIFY(!HsTypeExists(db, "02"));
    db.exec("insert into zz_bb(bbcode,bbname,hl) values('01','美元',7.1)");
    QVERIFY(CurrencyExists(db, "01"));
    QCOMPARE(CurrencyName(db, "01"), QStringLiteral("美元"));
    QCOMPARE(NextCurrencyCode(db), QStringLiteral("02"));
}

void TstRoutines::params()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    QCOMPARE(ReadParam(db, 23), QStringLiteral("4"));
    WriteParam(db, 18, QStringLiteral("明远商贸'有限公司"));
    QCOMPARE(ReadParam(db, 18), QStringLiteral("明远商贸'有限公司"));
    WriteParam(db, 99, "x"); // a parameter the set never had is added
    QCOMPARE(ReadParam(db, 99), QStringLiteral("x"));
    WriteParam(db, 99, "y");
    QCOMPARE(ReadParam(db, 99), QStringLiteral("y"));
    QCOMPARE(db.scalar("select count(*) from params").toInt(), 9);
}

void TstRoutines::currentOpenPeriod_data()
{
    TestEnv::addEngineColumn();
    QTest::addColumn<int>("startMonth");
    QTest::addColumn<QList<int>>("ended");
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("defaultPeriod"); // what a book shows unless told otherwise
    const QList<int> all{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    for (const QString& e : TestEnv::engines()) {
        QTest::newRow(qPrintable(e + ": 1-3 ended")) << e << 1 << QList<int>{1, 2, 3} << 4 << 4;
        QTest::newRow(qPrintable(e + ": start 6, 6-7 ended")) << e << 6 << QList<int>{6, 7} << 8 << 8;
        QTest::newRow(qPrintable(e + ": all ended")) << e << 1 << all << 0 << 12;
        QTest::newRow(qPrintable(e + ": start 6, 6-12 ended")) << e << 6 << all.mid(5) << 0 << 12;
        QTest::newRow(qPrintable(e + ": none ended, start 3")) << e << 3 << QList<int>{} << 3 << 3;
    }
}
void TstRoutines::currentOpenPeriod()
{
    QFETCH(QString, engine);
    QFETCH(int, startMonth);
    QFETCH(QList<int>, ended);
    QFETCH(int, period);
    QFETCH(int, defaultPeriod);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    for (int m : ended)
        db.exec("update zz_kjq set ended=1 where kjq=?", {m});
    const SessionContext s = TestFixture::session({4, 2, 2}, 2026, startMonth);
    QCOMPARE(CurrentOpenPeriod(db, s), period);
    QCOMPARE(DefaultPeriod(db, s), defaultPeriod);
    if (!ended.isEmpty())
        QVERIFY(IsPeriodEnded(db, ended.first()));
    QVERIFY(!IsPeriodEnded(db, 13));
}

void TstRoutines::openingBalances()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    const SessionContext s = TestFixture::session();
    QVERIFY(!OpeningBalancesUnbalanced(db, s)); // no rows: balanced
    auto put = [&](const QString& code, double j, double d, double jsl, double dsl) {
        db.exec("insert into zz_kmye(xyear,xmonth,kmcode,jje,dje,jsl,dsl) values(2026,0,?,?,?,?,?)", {code, j, d, jsl, dsl});
    };
    put("1001", 60.10, 0, 5, 0);
    put("1002", 39.90, 0, 0, 0);
    put("100201", 39.90, 0, 0, 0); // level 2 is not counted
    put("4001", 0, 100.00, 0, 4);
    QVERIFY(OpeningBalancesUnbalanced(db, s)); // quantities 5 and 4
    db.exec("update zz_kmye set dsl=5 where kmcode='4001'");
    QVERIFY(!OpeningBalancesUnbalanced(db, s));
    db.exec("update zz_kmye set jje=39.91 where kmcode='1002'");
    QVERIFY(OpeningBalancesUnbalanced(db, s));
}

void TstRoutines::vouchers()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    QCOMPARE(NextVoucherId(db), 1);
    db.exec("insert into zz_pzmaster(pid,xyear,xmonth,pztp,pzno,djdate) values(7,2026,3,'0','0002','2026-03-05')");
    db.exec("insert into zz_pzdetail(pid,xh,kmcode,jje) values(7,1,'1001',10)");
    db.exec("insert into zz_pzdetail(pid,xh,kmcode,dje) values(7,2,'4001',10)");
    QCOMPARE(NextVoucherId(db), 8);
    QCOMPARE(VoucherIdByNumber(db, "0", "0002", 3), 7);
    QCOMPARE(VoucherIdByNumber(db, "0", "0002", 4), 0);
    QCOMPARE(VoucherTypeCode(db, "记帐"), QStringLiteral("0"));
    QVERIFY(AccountInUse(db, "1001"));
    QVERIFY(DeleteVoucher(db, 7));
    QCOMPARE(db.scalar("select count(*) from zz_pzdetail").toInt(), 0);
    QCOMPARE(db.scalar("select count(*) from zz_pzmaster").toInt(), 0);
}

QTEST_GUILESS_MAIN(TstRoutines)
#include "tst_routines.moc"
