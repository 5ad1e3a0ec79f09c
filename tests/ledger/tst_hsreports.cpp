#include <QtTest>

#include "common/errors.h"
#include "ledger/books/hsreports.h"
#include "tests/ledger/booksfixture.h"
#include "tests/support/testsupport.h"

// The item detail, the item summary and the aging analysis over a small posted
// set whose figures are worked out by hand. Layout 4-2, year 2026.
//
//   types   01 客户 (001 甲公司, 0011 长码公司, 002 乙公司), 02 部门 (007, 008), 1 项目 (001)
//   month 0 item balances  1122 01:001 dr 300, 1122 01:0011 dr 1000, 2203 01:001 cr 50
//   month 1 记-1 d05  1122 dr 100 [01:001,02:007] / 6001 cr 100
//           记-2 d10  1001 dr 50 / 1122 cr 50 [01:001,02:008]
//           记-3 d12  1122 dr 999 [01:0011,02:007] / 6001 cr 999
//   month 2 记-1 d03  1001 dr 80 / 2203 cr 80 [01:001]
//           记-4 d10  1001 dr 10 / 1122 cr 10 [01:002,02:008]
//           记-3 d15  112201 dr 40 [1:001,01:001] / 6001 cr 40   entered as posted
//           记-2 d20  1122 dr 30 [01:001,02:007] / 6001 cr 30     not reviewed, not posted
//   month 3 转-1 d01  1122 dr 20 [01:002,02:008] / 6001 cr 20
// Months 1 to 3 are posted.
class TstHsReports : public QObject {
    Q_OBJECT
private slots:
    void pairs();
    void itemDetail_data();
    void itemDetail();
    void itemSummary_data();
    void itemSummary();
    void intervals_data();
    void intervals();
    void aging_data();
    void aging();
    void openItems_data();
    void openItems();
    void agingMatchesItemDetail_data() { TestEnv::addEngineRows(); }
    void agingMatchesItemDetail();
    void titles_data() { TestEnv::addEngineRows(); }
    void titles();
};

namespace {

using BooksFixture::L;

QString money(double v) { return QString::number(v, 'f', 2); }

void build(Database& db)
{
    db.exec("insert into zz_kmtype(tpcode,tpname) values('1','资产'),('2','负债'),('6','损益')");
    const QList<QStringList> accounts{{"1001", "库存现金", "J", ""},      {"1122", "应收账款", "J", "01,02"},
                                      {"2203", "预收账款", "D", "01"},
                                      {"6001", "主营业务收入", "D", ""}};
    for (const QStringList& a : accounts)
        db.exec("insert into zz_kmzd(kmcode,kmname,kmtype,fx,hscode) values(?,?,?,?,?)", {a[0], a[1], a[0].left(1), a[2], a[3]});
    db.exec("insert into zz_hstype(tpcode,tpname) values('01','客户'),('02','部门'),('1','项目')");
    db.exec("insert into zz_hsxm(tpcode,hscode,hsname) values('01','001','甲公司'),('01','0011','长码公司'),"
            "('01','002','乙公司'),('02','007','销售部'),('02','008','市场部'),('1','001','工程一')");
    db.exec("delete from zz_pztype");
    db.exec("insert into zz_pztype(tpcode,tpname) values('0','记'),('1','转')");
    db.exec("update params set pvalue='明远商贸' where pid=18");
    db.exec("insert into zz_hsye(xyear,xmonth,kmcode,hscode,jje,dje) values(2026,0,'1122','01:001',300,0),"
            "(2026,0,'1122','01:0011',1000,0),(2026,0,'2203','01:001',0,50)");

    using BooksFixture::voucher;
    voucher(db, 1, 5, "0", "1", {{"1122", 100, 0, 0, 0, 0, 0, "01:001,02:007"}, {"6001", 0, 100}});
    voucher(db, 1, 10, "0", "2", {{"1001", 50}, {"1122", 0, 50, 0, 0, 0, 0, "01:001,02:008"}});
    voucher(db, 1, 12, "0", "3", {{"1122", 999, 0, 0, 0, 0, 0, "01:0011,02:007"}, {"6001", 0, 999}});
    voucher(db, 2, 3, "0", "1", {{"1001", 80}, {"2203", 0, 80, 0, 0, 0, 0, "01:001"}});
    voucher(db, 2, 10, "0", "4", {{"1001", 10}, {"1122", 0, 10, 0, 0, 0, 0, "01:002,02:008"}});
    voucher(db, 2, 20, "0", "2", {{"1122", 30, 0, 0, 0, 0, 0, "01:001,02:007"}, {"6001", 0, 30}}, false);
    voucher(db, 3, 1, "1", "1", {{"1122", 20, 0, 0, 0, 0, 0, "01:002,02:008"}, {"6001", 0, 20}});
    for (int m = 1; m <= 3; ++m)
        Posting::PostPeriod(db, TestLayout(), 2026, m, "李主管");
    // A sub-account opened after posting, with one voucher entered as posted
    // (posting refuses lines on an account that has sub-accounts).
    db.exec("insert into zz_kmzd(kmcode,kmname,kmtype,fx,hscode) values('112201','甲组','1','J','01,1')");
    const qint64 pid = voucher(db, 2, 15, "0", "3", {{"112201", 40, 0, 0, 0, 0, 0, "1:001,01:001"}, {"6001", 0, 40}});
    db.exec("update zz_pzmaster set regflag=1 where pid=?", {pid});
    db.exec("insert into zz_hsye(xyear,xmonth,kmcode,hscode,jje,dje) values(2026,2,'112201','1:001,01:001',40,0)");
}

struct Setup {
    explicit Setup(const QString& engine) : f(engine), db(f.createAccountSet()), session(TestFixture::session({4, 2}))
    {
        build(db);
    }
    TestFixture f;
    Database db;
    SessionContext session;
};

// "item|km|month|day|type|number|brief|debit|credit|direction|balance"; zero months and days empty.
QStringList show(const QList<HsReports::DetailRow>& rows)
{
    auto n = [](int v) { return v ? QString::number(v) : QString(); };
    QStringList out;
    for (const auto& r : rows)
        out << QStringList{r.item, r.km, n(r.xmonth), n(r.xday), r.pztp, r.pzno, r.brief, money(r.jje), money(r.dje), r.fx,
                           money(r.qmje)}
                   .join('|');
    return out;
}

// "names|kmname|qcj|qcd|j|d|qmj|qmd"
QStringList show(const QList<HsReports::TotalRow>& rows)
{
    QStringList out;
    for (const auto& r : rows)
        out << QStringList{r.names.join('/'), r.kmname,       money(r.qcjje), money(r.qcdje),
                           money(r.jje),      money(r.dje),  money(r.qmjje), money(r.qmdje)}
                   .join('|');
    return out;
}

} // namespace

void TstHsReports::pairs()
{
    QCOMPARE(HsReports::ItemCodeOfType("01:0011,02:007", "01"), QString("0011"));
    QCOMPARE(HsReports::ItemCodeOfType("101:5,01:7", "01"), QString("7"));
    QCOMPARE(HsReports::ItemCodeOfType("101:5", "01"), QString());
    QCOMPARE(HsReports::ItemCodeOfType("1:001,01:002", "1"), QString("001"));
    QVERIFY(HsReports::HasItem("02:007,01:001", "01", "001"));
    QVERIFY(!HsReports::HasItem("01:0011", "01", "001"));
    QVERIFY(!HsReports::HasItem("101:001", "01", "001"));
}

void TstHsReports::itemDetail_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("account");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("unposted");
    QTest::addColumn<QStringList>("rows");
    const QString bf1 = "上年结转......", bf = "上期结转......";
    const QList<std::tuple<const char*, QStringList, QString, int, int, bool, QStringList>> cases{
        {"a block per account the item is kept on, each a ledger", {"001"}, "", 1, 2, true,
         {"[001]甲公司|[1122]应收账款|||||" + bf1 + "|0.00|0.00|借|300.00",
          "||1|5|记|1|摘要1-1|100.00|0.00|借|400.00",
          "||1|10|记|2|摘要2-2|0.00|50.00|借|350.00",
          "||||||本期合计|100.00|50.00|借|350.00",
          "||||||本年累计|100.00|50.00|借|350.00",
          "||2|20|记|2|摘要6-1|30.00|0.00|借|380.00",
          "||||||本期合计|30.00|0.00|借|380.00",
          "||||||本年累计|130.00|50.00|借|380.00",
          "[001]甲公司|[112201]应收账款_甲组|||||" + bf1 + "|0.00|0.00|平|0.00",
          "||2|15|记|3|摘要8-1|40.00|0.00|借|40.00",
          "||||||本期合计|40.00|0.00|借|40.00",
          "||||||本年累计|40.00|0.00|借|40.00",
          "[001]甲公司|[2203]预收账款|||||" + bf1 + "|0.00|0.00|贷|50.00",
          "||2|3|记|1|摘要4-2|0.00|80.00|贷|130.00",
          "||||||本期合计|0.00|80.00|贷|130.00",
          "||||||本年累计|0.00|80.00|贷|130.00"}},
        {"posted only, the account takes its sub-account into one block", {"001"}, "1122", 1, 2, false,
         {"[001]甲公司|[1122]应收账款|||||" + bf1 + "|0.00|0.00|借|300.00",
          "||1|5|记|1|摘要1-1|100.00|0.00|借|400.00",
          "||1|10|记|2|摘要2-2|0.00|50.00|借|350.00",
          "||||||本期合计|100.00|50.00|借|350.00",
          "||||||本年累计|100.00|50.00|借|350.00",
          "||2|15|记|3|摘要8-1|40.00|0.00|借|390.00",
          "||||||本期合计|40.00|0.00|借|390.00",
          "||||||本年累计|140.00|50.00|借|390.00"}},
        {"a later first period: brought forward from the earlier months", {"001"}, "2203", 2, 3, false,
         {"[001]甲公司|[2203]预收账款|||||" + bf + "|0.00|0.00|贷|50.00",
          "||2|3|记|1|摘要4-2|0.00|80.00|贷|130.00",
          "||||||本期合计|0.00|80.00|贷|130.00",
          "||||||本年累计|0.00|80.00|贷|130.00"}},
        {"the longer code keeps its own lines and opening", {"0011"}, "", 1, 3, true,
         {"[0011]长码公司|[1122]应收账款|||||" + bf1 + "|0.00|0.00|借|1000.00",
          "||1|12|记|3|摘要3-1|999.00|0.00|借|1999.00",
          "||||||本期合计|999.00|0.00|借|1999.00",
          "||||||本年累计|999.00|0.00|借|1999.00"}},
        {"a debit account brought forward below zero; the year counts from period 1", {"002"}, "", 3, 3, true,
         {"[002]乙公司|[1122]应收账款|||||" + bf + "|0.00|0.00|借|-10.00",
          "||3|1|转|1|摘要7-1|20.00|0.00|借|10.00",
          "||||||本期合计|20.00|0.00|借|10.00",
          "||||||本年累计|20.00|10.00|借|10.00"}},
        {"several items: one without movement shows its balance", {"002", "001"}, "1122", 3, 3, false,
         {"[001]甲公司|[1122]应收账款|||||" + bf + "|0.00|0.00|借|390.00",
          "[002]乙公司|[1122]应收账款|||||" + bf + "|0.00|0.00|借|-10.00",
          "||3|1|转|1|摘要7-1|20.00|0.00|借|10.00",
          "||||||本期合计|20.00|0.00|借|10.00",
          "||||||本年累计|20.00|10.00|借|10.00"}},
        {"earlier unposted vouchers are brought forward when taken in", {}, "1122", 3, 3, true,
         {"[001]甲公司|[1122]应收账款|||||" + bf + "|0.00|0.00|借|420.00",
          "[0011]长码公司|[1122]应收账款|||||" + bf + "|0.00|0.00|借|1999.00",
          "[002]乙公司|[1122]应收账款|||||" + bf + "|0.00|0.00|借|-10.00",
          "||3|1|转|1|摘要7-1|20.00|0.00|借|10.00",
          "||||||本期合计|20.00|0.00|借|10.00",
          "||||||本年累计|20.00|10.00|借|10.00"}},
        {"an account prefix is no pattern", {"001"}, "1_2", 1, 3, true, {}},
        {"an item with no balance and no line", {"002"}, "2203", 1, 3, true, {}},
    };
    for (const QString& engine : TestEnv::engines())
        for (const auto& [name, items, account, from, to, unposted, rows] : cases)
            QTest::newRow(qPrintable(QString("%1 [%2]").arg(name, engine)))
                << engine << items << account << from << to << unposted << rows;
}

void TstHsReports::itemDetail()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, items);
    QFETCH(QString, account);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, unposted);
    QFETCH(QStringList, rows);
    Setup s(engine);
    HsReports::DetailFilter f;
    f.FromMonth = from;
    f.ToMonth = to;
    f.TypeCode = "01";
    f.ItemCodes = items;
    f.AccountCode = account;
    f.IncludeUnposted = unposted;
    const auto result = HsReports::ItemDetail(s.db, s.session, f);
    QCOMPARE(show(result), rows);
    // Line rows lead to their vouchers; computed rows to none. Every row names its block.
    for (const auto& r : result) {
        QCOMPARE(r.pid != 0, r.kind == HsReports::DetailRow::Line);
        QVERIFY(!r.hscode.isEmpty() && !r.kmcode.isEmpty());
    }
}

void TstHsReports::itemSummary_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<bool>("showAccount");
    QTest::addColumn<QString>("account");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("unposted");
    QTest::addColumn<QStringList>("rows");
    const QList<std::tuple<const char*, QStringList, bool, QString, int, int, bool, QStringList>> cases{
        {"one row per item and account: opening, movement, closing; the total adds them all", {"01"}, true, "", 1, 3, true,
         {"[001]甲公司|[1122]应收账款|300.00|0.00|130.00|50.00|380.00|0.00",
          "[001]甲公司|[112201]应收账款_甲组|0.00|0.00|40.00|0.00|40.00|0.00",
          "[001]甲公司|[2203]预收账款|0.00|50.00|0.00|80.00|0.00|130.00",
          "[0011]长码公司|[1122]应收账款|1000.00|0.00|999.00|0.00|1999.00|0.00",
          "[002]乙公司|[1122]应收账款|0.00|0.00|20.00|10.00|10.00|0.00",
          "合计||1300.00|50.00|1189.00|140.00|2429.00|130.00"}},
        {"two types required together, sign rule without accounts", {"01", "02"}, false, "", 1, 2, true,
         {"[001]甲公司/[007]销售部||0.00|0.00|130.00|0.00|130.00|0.00",
          "[001]甲公司/[008]市场部||0.00|0.00|0.00|50.00|0.00|50.00",
          "[0011]长码公司/[007]销售部||0.00|0.00|999.00|0.00|999.00|0.00",
          "[002]乙公司/[008]市场部||0.00|0.00|0.00|10.00|0.00|10.00",
          "合计||0.00|0.00|1129.00|60.00|1129.00|60.00"}},
        {"accounts merged; items without movement in the range keep their balance", {"01"}, false, "", 3, 3, false,
         {"[001]甲公司||260.00|0.00|0.00|0.00|260.00|0.00",
          "[0011]长码公司||1999.00|0.00|0.00|0.00|1999.00|0.00",
          "[002]乙公司||0.00|10.00|20.00|0.00|10.00|0.00",
          "合计||2259.00|10.00|20.00|0.00|2269.00|0.00"}},
        {"earlier unposted vouchers open the range when taken in", {"01"}, true, "1122", 3, 3, true,
         {"[001]甲公司|[1122]应收账款|380.00|0.00|0.00|0.00|380.00|0.00",
          "[001]甲公司|[112201]应收账款_甲组|40.00|0.00|0.00|0.00|40.00|0.00",
          "[0011]长码公司|[1122]应收账款|1999.00|0.00|0.00|0.00|1999.00|0.00",
          "[002]乙公司|[1122]应收账款|-10.00|0.00|20.00|0.00|10.00|0.00",
          "合计||2409.00|0.00|20.00|0.00|2429.00|0.00"}},
        {"the account filter holds for the openings as well", {"01"}, false, "2203", 2, 2, false,
         {"[001]甲公司||0.00|50.00|0.00|80.00|0.00|130.00", "合计||0.00|50.00|0.00|80.00|0.00|130.00"}},
        {"a short type code is not the tail of another", {"1"}, true, "", 1, 2, true,
         {"[001]工程一|[112201]应收账款_甲组|0.00|0.00|40.00|0.00|40.00|0.00", "合计||0.00|0.00|40.00|0.00|40.00|0.00"}},
        {"no balance and no line: only the total", {"1"}, true, "", 1, 1, true, {"合计||0.00|0.00|0.00|0.00|0.00|0.00"}},
    };
    for (const QString& engine : TestEnv::engines())
        for (const auto& [name, types, showAccount, account, from, to, unposted, rows] : cases)
            QTest::newRow(qPrintable(QString("%1 [%2]").arg(name, engine)))
                << engine << types << showAccount << account << from << to << unposted << rows;
}

void TstHsReports::itemSummary()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, types);
    QFETCH(bool, showAccount);
    QFETCH(QString, account);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, unposted);
    QFETCH(QStringList, rows);
    Setup s(engine);
    HsReports::TotalFilter f;
    f.FromMonth = from;
    f.ToMonth = to;
    f.TypeCodes = types;
    f.ShowAccount = showAccount;
    f.AccountCode = account;
    f.IncludeUnposted = unposted;
    QCOMPARE(show(HsReports::ItemSummary(s.db, s.session, f)), rows);
    // A second run on the same connection works as the first.
    QCOMPARE(show(HsReports::ItemSummary(s.db, s.session, f)), rows);
}

void TstHsReports::intervals_data()
{
    QTest::addColumn<QDate>("cutOff");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("lines");
    const QDate d(2010, 7, 23);
    QTest::newRow("one day each") << d << 1 << "天" << 3
                                  << QStringList{"1天以内(2010.07.23)", "2天(2010.07.22)", "3天以上(～2010.07.21)"};
    QTest::newRow("one month each") << d << 1 << "月" << 6
                                    << QStringList{"1月以内(2010.06.24～2010.07.23)", "2月(2010.05.25～2010.06.23)",
                                                   "3月(2010.04.25～2010.05.24)",      "4月(2010.03.26～2010.04.24)",
                                                   "5月(2010.02.24～2010.03.25)",      "6月以上(～2010.02.23)"};
    QTest::newRow("thirty days each") << d << 30 << "天" << 4
                                      << QStringList{"30天以内(2010.06.24～2010.07.23)", "31～60天(2010.05.25～2010.06.23)",
                                                     "61～90天(2010.04.25～2010.05.24)", "91天以上(～2010.04.24)"};
    QTest::newRow("two intervals") << d << 2 << "月" << 2
                                   << QStringList{"2月以内(2010.05.25～2010.07.23)", "3月以上(～2010.05.24)"};
    QTest::newRow("one interval holds everything") << d << 3 << "月" << 1 << QStringList{"全部(～2010.07.23)"};
    QTest::newRow("no width") << d << 0 << "天" << 3 << QStringList{};
}

void TstHsReports::intervals()
{
    QFETCH(QDate, cutOff);
    QFETCH(int, width);
    QFETCH(QString, unit);
    QFETCH(int, count);
    QFETCH(QStringList, lines);
    QStringList got;
    const auto list = HsReports::ComputeIntervals(cutOff, width, unit, count);
    for (const auto& i : list)
        got << i.listLine;
    QCOMPARE(got, lines);
    // The intervals follow one another without gap or overlap.
    for (qsizetype i = 1; i < list.size(); ++i)
        QCOMPARE(list[i].end.addDays(1), list[i - 1].start);
}

void TstHsReports::aging_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QDate>("cutOff");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("unposted");
    QTest::addColumn<QStringList>("rows");
    // Ten-day intervals; the last cell is the other side's balance. 1122 takes
    // in its sub-account 112201 (甲公司 40.00 on 15 February).
    const QList<std::tuple<const char*, QString, QDate, int, QString, bool, QStringList>> cases{
        {"openings age before the first period, the credit line settles the opening", "1122", QDate(2026, 2, 20), 3, "", true,
         {"001|甲公司|420.00|70.00|0.00|350.00|0.00", "0011|长码公司|1999.00|0.00|0.00|1999.00|0.00",
          "002|乙公司|-10.00|0.00|0.00|0.00|10.00"}},
        {"posted only; lines after the cut-off left out", "1122", QDate(2026, 2, 19), 3, "", false,
         {"001|甲公司|390.00|40.00|0.00|350.00|0.00", "0011|长码公司|1999.00|0.00|0.00|1999.00|0.00",
          "002|乙公司|-10.00|0.00|0.00|0.00|10.00"}},
        {"the chosen item limits the rows", "1122", QDate(2026, 3, 31), 3, "001", true, {"001|甲公司|420.00|0.00|0.00|420.00|0.00"}},
        {"one interval; a later debit takes up the advance first", "1122", QDate(2026, 3, 31), 1, "", true,
         {"001|甲公司|420.00|420.00|0.00", "0011|长码公司|1999.00|1999.00|0.00", "002|乙公司|10.00|10.00|0.00"}},
        {"a credit account nets credit less debit", "2203", QDate(2026, 3, 31), 2, "", true, {"001|甲公司|130.00|0.00|130.00|0.00"}},
    };
    for (const QString& engine : TestEnv::engines())
        for (const auto& [name, account, cutOff, count, item, unposted, rows] : cases)
            QTest::newRow(qPrintable(QString("%1 [%2]").arg(name, engine)))
                << engine << account << cutOff << count << item << unposted << rows;
}

void TstHsReports::aging()
{
    QFETCH(QString, engine);
    QFETCH(QString, account);
    QFETCH(QDate, cutOff);
    QFETCH(int, count);
    QFETCH(QString, item);
    QFETCH(bool, unposted);
    QFETCH(QStringList, rows);
    Setup s(engine);
    HsReports::AgingFilter f;
    f.CutOff = cutOff;
    f.AccountCode = account;
    f.TypeCode = "01";
    f.ItemCode = item;
    f.Width = 10;
    f.Unit = "天";
    f.Count = count;
    f.IncludeUnposted = unposted;
    const HsReports::AgingTable t = HsReports::Aging(s.db, TestLayout(), f);
    QCOMPARE(t.intervals.size(), count);
    QStringList got;
    for (const auto& r : t.rows) {
        QStringList cells{r.hscode, r.hsname, money(r.balance)};
        double sum = 0;
        for (double a : r.amounts) {
            cells << money(a);
            sum += a;
        }
        cells << money(r.otherSide);
        got << cells.join('|');
        QCOMPARE(money(sum - r.otherSide), money(r.balance));
    }
    QCOMPARE(got, rows);

    f.AccountCode = "9999";
    QVERIFY_THROWS_EXCEPTION(VelmarError, HsReports::Aging(s.db, TestLayout(), f));
}

void TstHsReports::titles()
{
    QFETCH(QString, engine);
    Setup s(engine);
    HsReports::DetailFilter d;
    d.FromMonth = 1;
    d.ToMonth = 3;
    d.AccountCode = "1122";
    QCOMPARE(HsReports::DetailTitleLine(s.db, s.session, d, "[001]甲公司", "[1122]应收账款"),
             QString("单位：明远商贸        会计期：2026年第1期～第3期        核算项目：[001]甲公司        会计科目：[1122]应收账款"));
    HsReports::TotalFilter t;
    t.FromMonth = t.ToMonth = 2;
    t.TypeNames = QStringList{"客户", "部门"};
    QCOMPARE(HsReports::TotalTitleLine(s.db, s.session, t, ""),
             QString("单位：明远商贸        会计期：2026年第2期        项目类别：客户/部门"));
    HsReports::AgingFilter a;
    a.CutOff = QDate(2026, 3, 31);
    a.AccountCode = "112201";
    QCOMPARE(HsReports::AgingTitleLine(s.db, a, "[01]客户", "[001]甲公司"),
             QString("单位：明远商贸        截至日期：2026-03-31        会计科目：[112201]应收账款_甲组        项目类别：[01]客户"
                     "        核算项目：[001]甲公司"));
}

namespace {

// A small set for open items, cut off on 2026-03-31 in three 30-day intervals:
// 03-02..03-31, 01-31..03-01, up to 01-30 (the year's opening falls there).
//   1122 (debit, 01) A opening dr 500, nothing else
//                    B dr 100 01-05, dr 200 02-05, cr 60 02-25
//                    C dr 100 01-05, dr 200 02-05, dr 50 03-05, cr 250 03-20
//                    D dr 100 01-05, cr 300 02-05
//   2202 (credit, 01) E opening cr 300, dr 100 02-05
void buildOpenItems(Database& db)
{
    db.exec("insert into zz_kmtype(tpcode,tpname) values('1','资产'),('2','负债'),('6','损益')");
    db.exec("insert into zz_kmzd(kmcode,kmname,kmtype,fx,hscode) values('1122','应收账款','1','J','01'),"
            "('2202','应付账款','2','D','01'),('1002','银行存款','1','J',''),('6001','主营业务收入','6','D','')");
    db.exec("insert into zz_hstype(tpcode,tpname) values('01','往来单位')");
    db.exec("insert into zz_hsxm(tpcode,hscode,hsname) values('01','A','甲'),('01','B','乙'),('01','C','丙'),('01','D','丁'),"
            "('01','E','戊')");
    db.exec("delete from zz_pztype");
    db.exec("insert into zz_pztype(tpcode,tpname) values('0','记')");
    db.exec("insert into zz_hsye(xyear,xmonth,kmcode,hscode,jje,dje) values(2026,0,'1122','01:A',500,0),(2026,0,'2202','01:E',0,300)");
    using BooksFixture::voucher;
    auto sale = [&](int m, int d, const QString& no, const QString& item, double v) {
        voucher(db, m, d, "0", no, {{"1122", v, 0, 0, 0, 0, 0, "01:" + item}, {"6001", 0, v}});
    };
    auto receipt = [&](int m, int d, const QString& no, const QString& item, double v) {
        voucher(db, m, d, "0", no, {{"1002", v}, {"1122", 0, v, 0, 0, 0, 0, "01:" + item}});
    };
    sale(1, 5, "1", "B", 100);
    sale(1, 5, "2", "C", 100);
    sale(1, 5, "3", "D", 100);
    sale(2, 5, "1", "B", 200);
    sale(2, 5, "2", "C", 200);
    receipt(2, 5, "3", "D", 300);
    voucher(db, 2, 5, "0", "4", {{"2202", 100, 0, 0, 0, 0, 0, "01:E"}, {"1002", 0, 100}});
    receipt(2, 25, "5", "B", 60);
    sale(3, 5, "1", "C", 50);
    receipt(3, 20, "2", "C", 250);
}

} // namespace

void TstHsReports::openItems_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("otherCaption");
    // "code|balance|intervals…|other side"
    const QList<std::tuple<const char*, QString, QString, int, QString, QString>> cases{
        {"opening only", "1122", "A", 3, "A|500.00|0.00|0.00|500.00|0.00", "预收"},
        {"a receipt smaller than the oldest debt", "1122", "B", 3, "B|240.00|0.00|200.00|40.00|0.00", "预收"},
        {"a receipt settling two intervals", "1122", "C", 3, "C|100.00|50.00|50.00|0.00|0.00", "预收"},
        {"a customer in advance", "1122", "D", 3, "D|-200.00|0.00|0.00|0.00|200.00", "预收"},
        {"one interval", "1122", "C", 1, "C|100.00|100.00|0.00", "预收"},
        {"a payment to a supplier settles the opening", "2202", "E", 3, "E|200.00|0.00|0.00|200.00|0.00", "预付"},
    };
    for (const QString& engine : TestEnv::engines())
        for (const auto& [name, account, item, count, row, caption] : cases)
            QTest::newRow(qPrintable(QString("%1 [%2]").arg(name, engine))) << engine << account << item << count << row << caption;
}

void TstHsReports::openItems()
{
    QFETCH(QString, engine);
    QFETCH(QString, account);
    QFETCH(QString, item);
    QFETCH(int, count);
    QFETCH(QString, row);
    QFETCH(QString, otherCaption);
    TestFixture fx(engine);
    Database db = fx.createAccountSet();
    buildOpenItems(db);
    for (int m = 1; m <= 3; ++m)
        Posting::PostPeriod(db, TestLayout(), 2026, m, "李主管");
    HsReports::AgingFilter f;
    f.CutOff = QDate(2026, 3, 31);
    f.AccountCode = account;
    f.TypeCode = "01";
    f.ItemCode = item;
    f.Width = 30;
    f.Unit = "天";
    f.Count = count;
    const HsReports::AgingTable t = HsReports::Aging(db, TestLayout(), f);
    QCOMPARE(t.rows.size(), 1);
    const HsReports::AgingRow& r = t.rows.first();
    QStringList cells{r.hscode, money(r.balance)};
    for (double a : r.amounts)
        cells << money(a);
    cells << money(r.otherSide);
    QCOMPARE(cells.join('|'), row);

    // The report the window and the command line both render ends with the other side's column.
    const ReportTable report = HsReports::AgingReport(t);
    QCOMPARE(report.columns.size(), 3 + count + 1);
    QCOMPARE(report.columns.last().caption, otherCaption);
    QCOMPARE(money(report.rows.first().last().toDouble()), money(r.otherSide));
}

// The aging total of an item is the item detail's closing for the same account,
// unposted vouchers included or not.
void TstHsReports::agingMatchesItemDetail()
{
    QFETCH(QString, engine);
    Setup s(engine);
    for (const bool unposted : {true, false}) {
        HsReports::AgingFilter f;
        f.CutOff = QDate(2026, 3, 31);
        f.AccountCode = "1122";
        f.TypeCode = "01";
        f.Width = 1;
        f.Unit = "月";
        f.Count = 3;
        f.IncludeUnposted = unposted;
        const HsReports::AgingTable t = HsReports::Aging(s.db, TestLayout(), f);
        QCOMPARE(t.rows.size(), 3);
        for (const HsReports::AgingRow& a : t.rows) {
            HsReports::DetailFilter d;
            d.FromMonth = 1;
            d.ToMonth = 3;
            d.TypeCode = "01";
            d.ItemCodes = {a.hscode};
            d.AccountCode = "1122";
            d.IncludeUnposted = unposted;
            // 1122 with its sub-accounts is one block: it closes on its last row.
            const QList<HsReports::DetailRow> detail = HsReports::ItemDetail(s.db, s.session, d);
            QVERIFY(!detail.isEmpty());
            QCOMPARE(detail.first().kind, HsReports::DetailRow::BroughtForward);
            const double closing = detail.last().qmje;
            QVERIFY2(money(a.balance) == money(closing),
                     qPrintable(QString("%1: aging %2, item detail %3").arg(a.hscode, money(a.balance), money(closing))));
        }
    }
}

QTEST_GUILESS_MAIN(TstHsReports)
#include "tst_hsreports.moc"
