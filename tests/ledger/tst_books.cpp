/*
 * Checks the Books ledgers against a small account set that BooksFixture builds and posts, with
 * figures worked out by hand, on each engine that TestEnv lists. Most tests create a fresh Setup,
 * call GeneralLedger, DetailLedger, DetailLedgerBlocks or AccountBalanceReport, and flatten each
 * BookRow or BalanceRow into a pipe-joined string. That lets a whole book be compared as one
 * QStringList. Data functions add one row per case and engine, so every expectation must hold on
 * every engine. Later tests feed FoldDetailLedger with hand-built DetailLine lists and no
 * database, and the last test cross-checks the ledgers, the balance report and the HsReports item
 * reports over every period range.
 */
#include <QtTest>
#include <cmath>

#include "common/errors.h"
#include "ledger/books/books.h"
#include "ledger/books/hsreports.h"
#include "tests/ledger/booksfixture.h"
#include "tests/support/testsupport.h"

// The general ledger, the detail ledger in its styles and the account balance
// report over a small posted set whose figures are worked out by hand (see
// booksfixture.h).
class TstBooks : public QObject {
    Q_OBJECT
private slots:
    void generalLedger_data();
    void generalLedger();
    void detailLedger_data();
    void detailLedger();
    // A data function that only calls TestEnv::addEngineRows gives its test one row per engine,
    // and the test then fetches just the engine column.
    void quantityAndForeignStyles_data() { TestEnv::addEngineRows(); }
    void quantityAndForeignStyles();
    void multiColumnStyle_data() { TestEnv::addEngineRows(); }
    void multiColumnStyle();
    void balanceReport_data();
    void balanceReport();
    void booksAgreeWithTheReport_data() { TestEnv::addEngineRows(); }
    void booksAgreeWithTheReport();
    void everyRangeAgrees_data() { TestEnv::addEngineRows(); }
    void everyRangeAgrees();
    void detailLedgerInBlocks_data() { TestEnv::addEngineRows(); }
    void detailLedgerInBlocks();
    void bookOrderFromIndex_data() { TestEnv::addEngineRows(); }
    void bookOrderFromIndex();
    void lookupsAndTitles_data() { TestEnv::addEngineRows(); }
    void lookupsAndTitles();
    // Has no data function, so it runs once and touches no database.
    void direction();
    void detailFold_data();
    void detailFold();
    // Runs once on hand-built input and needs no Setup.
    void detailFoldSubAccountsAndQuantities();
};

namespace {

using Books::BookRow;

// Every figure is compared through this two-decimal text, so values that differ by less than half
// a cent compare equal; for example, 1155.004 and 1155.0 both show as "1155.00".
QString money(double v) { return QString::number(v, 'f', 2); }

// "month|day|type|number|brief|debit|credit|direction|balance"; zero months and days empty.
QString show(const BookRow& r)
{
    // Carried-forward and total rows have month and day 0, so their shown form starts with "||||"
    // as in the expected lists, while general-ledger turnover rows keep their month, for example
    // "1||||本期共有1笔发生".
    auto n = [](int v) { return v ? QString::number(v) : QString(); };
    // The field order follows the format comment above: jje is debit, dje is credit, fx is the
    // direction text and qmje is the running balance.
    return QStringList{n(r.xmonth), n(r.xday), r.pztp, r.pzno, r.brief, money(r.jje), money(r.dje), r.fx, money(r.qmje)}.join('|');
}
// Turns a whole book into one list, so a single QCOMPARE checks every row and its order, and a
// failure prints both lists.
QStringList show(const QList<BookRow>& rows)
{
    QStringList out;
    for (const BookRow& r : rows)
        out << show(r);
    return out;
}

// Holds the per-row account set. Members are initialised in declaration order, so f must stay
// declared before db, which is built from f.createAccountSet().
struct Setup {
    explicit Setup(const QString& engine) : f(engine), db(f.createAccountSet()), session(TestFixture::session({4, 2}))
    {
        // Every test row starts from the same fixture figures, so changes a test makes with exec
        // never leak into another row.
        BooksFixture::build(db);
    }
    TestFixture f;
    Database db;
    SessionContext session;
};

// BookChoice is filled in the order code, from, to, style, unposted, while this helper takes
// unposted before style. Call sites pass choice(code, a, b, unposted) or choice(code, a, b, false,
// style).
Books::BookChoice choice(const QString& code, int from, int to, bool unposted = false, int style = 0)
{
    return {code, from, to, style, unposted};
}

// One case of a ledger: the account, periods, whether unposted vouchers count, the rows shown.
using LedgerCase = std::tuple<const char*, QString, int, int, bool, QStringList>;

// Declares the shared ledger columns once and adds the product of engines and cases. Rows are
// named "case [engine]", so a failure shows which engine broke.
void addLedgerRows(const QList<LedgerCase>& cases)
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("unposted");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("engine");
    for (const QString& engine : TestEnv::engines())
        for (const auto& [name, code, from, to, unposted, rows] : cases)
            QTest::newRow(qPrintable(QString("%1 [%2]").arg(name, engine))) << code << from << to << unposted << rows << engine;
}

// Builds the ledger of the current row on a fresh set and compares its rows.
Books::Book checkLedger(Books::Book (*ledger)(Database&, const SessionContext&, const Books::BookChoice&))
{
    // QFETCH reads the current data row here because checkLedger is only called directly from a
    // test function that is running that row.
    QFETCH(QString, engine);
    QFETCH(QString, code);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, unposted);
    QFETCH(QStringList, rows);
    // A fresh set per row, so every case reads the untouched fixture.
    Setup s(engine);
    Books::Book book = ledger(s.db, s.session, choice(code, from, to, unposted));
    // QCOMPARE returns from the function it sits in on failure. The lambda gives it a void
    // function to return from, because checkLedger itself returns a Book.
    [&] { QCOMPARE(show(book.rows), rows); }();
    return book;
}

} // namespace

void TstBooks::generalLedger_data()
{
    // Worked example for the first case: 1000 brought forward plus a debit of 100 gives 1100 in
    // period 1. Period 2 adds 650 and takes off 600, giving 1150, and the year total reads 750
    // debit and 600 credit. The carry-forward label differs for a range that starts at period 1
    // and one that starts later.
    addLedgerRows({
        {"parent takes its sub-accounts, posted only", "1002", 1, 3, false,
         {"||||上年结转......|0.00|0.00|借|1000.00", "1||||本期共有1笔发生|100.00|0.00|借|1100.00",
          "||||本期合计|100.00|0.00|借|1100.00", "||||本年累计|100.00|0.00|借|1100.00",
          "2||||本期共有2笔发生|650.00|600.00|借|1150.00", "||||本期合计|650.00|600.00|借|1150.00",
          "||||本年累计|750.00|600.00|借|1150.00"}},
        // 本年累计 counts from period 1; 10021 fits no level and rolls into 1002.
        {"later range brings forward, unposted included, a code off the layout rolls in", "1002", 3, 4, true,
         {"||||上期结转......|0.00|0.00|借|1150.00", "3||||本期共有1笔发生|5.00|0.00|借|1155.00",
          "||||本期合计|5.00|0.00|借|1155.00", "||||本年累计|755.00|600.00|借|1155.00",
          "4||||本期共有2笔发生|15.00|0.00|借|1170.00", "||||本期合计|15.00|0.00|借|1170.00",
          "||||本年累计|770.00|600.00|借|1170.00"}},
        {"unposted left out", "1002", 3, 4, false, {"||||上期结转......|0.00|0.00|借|1150.00"}},
        {"credit account going negative, then level", "2202", 1, 3, false,
         {"||||上年结转......|0.00|0.00|贷|500.00", "2||||本期共有1笔发生|600.00|0.00|贷|-100.00",
          "||||本期合计|600.00|0.00|贷|-100.00", "||||本年累计|600.00|0.00|贷|-100.00",
          "3||||本期共有2笔发生|0.00|100.00|平|0.00", "||||本期合计|0.00|100.00|平|0.00",
          "||||本年累计|600.00|100.00|平|0.00"}},
        // Unposted vouchers of the periods before are brought forward too.
        {"first period after the last", "1002", 5, 3, true, {"||||上期结转......|0.00|0.00|借|1170.00"}},
        {"no balance at all", "1122", 1, 1, false,
         {"||||上年结转......|0.00|0.00|平|0.00", "1||||本期共有2笔发生|300.00|100.00|借|200.00",
          "||||本期合计|300.00|100.00|借|200.00", "||||本年累计|300.00|100.00|借|200.00"}},
    });
}

void TstBooks::generalLedger()
{
    // Runs the shared compare with GeneralLedger as the builder. The builder must match the
    // Book(Database&, const SessionContext&, const BookChoice&) signature.
    checkLedger(Books::GeneralLedger);
}

void TstBooks::detailLedger_data()
{
    // Lines come out by day, then type, then number, with one 本期合计 and one 本年累计 per period. In the
    // 140501 case the running balance goes 200 − 60 = 140, then + 100 = 240, and number 2 comes
    // before 10, so numbers are ordered as numbers, not as text.
    addLedgerRows({
        {"lines by day, type and number; totals per period", "1122", 1, 3, false,
         {"||||上年结转......|0.00|0.00|平|0.00", "1|5|记|1|摘要1-1|300.00|0.00|借|300.00",
          "1|5|记|2|摘要2-2|0.00|100.00|借|200.00", "||||本期合计|300.00|100.00|借|200.00",
          "||||本年累计|300.00|100.00|借|200.00", "3|1|转|1|摘要5-1|20.00|0.00|借|220.00",
          "3|3|记|2|摘要7-1|60.00|0.00|借|280.00", "||||本期合计|80.00|0.00|借|280.00",
          "||||本年累计|380.00|100.00|借|280.00"}},
        {"credit account: the running balance comes to 平", "2202", 3, 3, false,
         {"||||上期结转......|0.00|0.00|贷|-100.00", "3|3|记|10|摘要6-2|0.00|100.00|平|0.00", "3|3|记|10|摘要6-3|0.00|0.00|平|0.00",
          "||||本期合计|0.00|100.00|平|0.00", "||||本年累计|600.00|100.00|平|0.00"}},
        {"number 2 before 10", "140501", 3, 3, false,
         {"||||上期结转......|0.00|0.00|借|200.00", "3|3|记|2|摘要7-2|0.00|60.00|借|140.00", "3|3|记|10|摘要6-1|100.00|0.00|借|240.00",
          "||||本期合计|100.00|60.00|借|240.00", "||||本年累计|100.00|60.00|借|240.00"}},
        // Month 3's unposted voucher is brought forward; 10021 fits no level and rolls into 1002.
        {"unposted lines included, brought forward too", "1002", 4, 4, true,
         {"||||上期结转......|0.00|0.00|借|1155.00", "4|2|记|1|摘要9-1|7.00|0.00|借|1162.00",
          "4|2|记|1|摘要9-2|8.00|0.00|借|1170.00", "||||本期合计|15.00|0.00|借|1170.00",
          "||||本年累计|770.00|600.00|借|1170.00"}},
        {"first period after the last", "1122", 3, 1, true, {"||||上期结转......|0.00|0.00|借|200.00"}},
    });
}

void TstBooks::detailLedger()
{
    // Uses the rows checkLedger returns to check also that only Line rows carry a voucher pid.
    const Books::Book book = checkLedger(Books::DetailLedger);
    // A line row knows its voucher; computed rows open none.
    for (const BookRow& r : book.rows)
        QCOMPARE(r.pid > 0, r.kind == BookRow::Line);
}

void TstBooks::quantityAndForeignStyles()
{
    // Uses only the engine column, with fixed choices per check instead of data rows.
    QFETCH(QString, engine);
    Setup s(engine);
    auto qty = [](const BookRow& r) {
        return QStringList{money(r.jsl), money(r.jprice), money(r.dsl), money(r.dprice), money(r.qmsl), money(r.qmprice)}.join('|');
    };
    // Quantity style on the quantity account: quantities and prices on the line's side.
    Books::Book b = Books::DetailLedger(s.db, s.session, choice("140501", 3, 3, false, Books::QuantityStyle));
    // Five rows: brought forward, two lines, 本期合计 and 本年累计.
    QCOMPARE(b.rows.size(), 5);
    // Brought forward is quantity 10 at price 20. The credit line takes out 3, leaving 7, and the
    // debit line adds 5, giving 12. Both totals show 5 in, 3 out and 12 closing, all at price 20.
    QCOMPARE(qty(b.rows[0]), QString("0.00|0.00|0.00|0.00|10.00|20.00"));
    QCOMPARE(qty(b.rows[1]), QString("0.00|0.00|3.00|20.00|7.00|20.00"));
    QCOMPARE(qty(b.rows[2]), QString("5.00|20.00|0.00|0.00|12.00|20.00"));
    QCOMPARE(qty(b.rows[3]), QString("5.00|20.00|3.00|20.00|12.00|20.00"));
    QCOMPARE(qty(b.rows[4]), QString("5.00|20.00|3.00|20.00|12.00|20.00"));

    // Its parent 1405, kept in amounts only, sums the sub-account's quantities;
    // a second quantity sub-account counting in another unit stops the sum,
    // one in the same unit does not.
    auto parentQuantities = [&] {
        QStringList out;
        for (const BookRow& r : Books::DetailLedger(s.db, s.session, choice("1405", 3, 3, false, Books::QuantityStyle)).rows)
            out << qty(r);
        return out;
    };
    // The sub-account's own quantity rows, which the parent must reproduce while its sub-accounts
    // share one unit.
    QStringList own;
    for (const BookRow& r : b.rows)
        own << qty(r);
    QCOMPARE(parentQuantities(), own);
    // Gives 140501 a unit so that a second quantity sub-account can be set to match or differ.
    s.db.exec("update zz_kmzd set qtydw='个' where kmcode='140501'");
    // The new sub-account counts in a different unit and has no lines. The parent then shows zero
    // quantities on all five rows instead of a mixed sum.
    s.db.exec("insert into zz_kmzd(kmcode,kmname,kmtype,fx,isqty,qtydw) values('140502','茶叶','1','J',1,'千克')");
    QCOMPARE(parentQuantities(), QStringList(5, "0.00|0.00|0.00|0.00|0.00|0.00"));
    // With the units the same again, the parent's sums equal 140501's own, since 140502 adds
    // nothing.
    s.db.exec("update zz_kmzd set qtydw='个' where kmcode='140502'");
    QCOMPARE(parentQuantities(), own);

    // The same account in the plain style, and a non-quantity account in the quantity style: no quantities.
    for (const auto& [code, style] : QList<QPair<QString, int>>{{"140501", 0}, {"1122", Books::QuantityStyle}})
        for (const BookRow& r : Books::DetailLedger(s.db, s.session, choice(code, 1, 3, false, style)).rows)
            QCOMPARE(qty(r), QString("0.00|0.00|0.00|0.00|0.00|0.00"));

    // Foreign style: the brought-forward foreign balance comes from the posted
    // foreign amounts (the account's quantities are zero).
    b = Books::DetailLedger(s.db, s.session, choice("100202", 3, 3, false, Books::ForeignStyle));
    // Period 3 has no lines on 100202, so only the brought-forward row appears. Its foreign
    // balance is 100 at 6.50, and 100 × 6.50 = 650 matches the amount.
    QCOMPARE(b.rows.size(), 1);
    QCOMPARE(show(b.rows[0]), QString("||||上期结转......|0.00|0.00|借|650.00"));
    QCOMPARE(qty(b.rows[0]), QString("0.00|0.00|0.00|0.00|100.00|6.50"));
    // Period 2 has brought forward, one line, 本期合计 and 本年累计, so four rows.
    b = Books::DetailLedger(s.db, s.session, choice("100202", 2, 2, false, Books::ForeignStyle));
    QCOMPARE(b.rows.size(), 4);
    QCOMPARE(qty(b.rows[1]), QString("100.00|6.50|0.00|0.00|100.00|6.50"));
    QCOMPARE(qty(b.rows[3]), QString("100.00|6.50|0.00|0.00|100.00|6.50"));
    // A currency converted by division (amount = foreign ÷ rate): the totals'
    // rate reads foreign per unit of amount, as its lines do.
    s.db.exec("insert into zz_bb(bbcode,bbname,hl,zsfs) values('USD','美元',0.1538,1)");
    s.db.exec("update zz_kmzd set fcdw='USD' where kmcode='100202'");
    b = Books::DetailLedger(s.db, s.session, choice("100202", 2, 2, false, Books::ForeignStyle));
    QCOMPARE(QString::number(b.rows[3].jprice, 'f', 6), QString("0.153846"));
    QCOMPARE(QString::number(b.rows[3].qmprice, 'f', 6), QString("0.153846"));
}

void TstBooks::multiColumnStyle()
{
    QFETCH(QString, engine);
    Setup s(engine);
    // 1002 has two direct sub-accounts, and each becomes a column in subCodes order with the names
    // in subNames.
    Books::Book b = Books::DetailLedger(s.db, s.session, choice("1002", 1, 2, false, Books::MultiColumnStyle));
    QCOMPARE(b.subCodes, (QStringList{"100201", "100202"}));
    QCOMPARE(b.subNames, (QStringList{"工行", "美元户"}));
    // A column without a value, for example one a line does not touch, prints "-" so it can be
    // told apart from 0.00.
    auto cols = [](const BookRow& r) {
        QStringList out;
        for (double v : r.f)
            out << (Books::HasValue(v) ? money(v) : QString("-"));
        return out.join('|');
    };
    QStringList got;
    for (const BookRow& r : b.rows)
        got << r.brief.left(4) + ' ' + cols(r);
    // Lines fill only their own sub-account's column. 本期合计 holds each column's debit minus credit
    // for the period, for example −600 for 100201 in period 2. 本年累计 holds a balance, for example
    // 1000 + 100 − 600 = 500 for 100201 and 650 for 100202.
    QCOMPARE(got, (QStringList{"上年结转 1000.00|0.00", "摘要2- 100.00|-", "本期合计 100.00|0.00", "本年累计 1100.00|0.00",
                               "摘要3- -|650.00", "摘要4- -600.00|-", "本期合计 -600.00|650.00", "本年累计 500.00|650.00"}));
    // An account at the last level has no columns.
    b = Books::DetailLedger(s.db, s.session, choice("100201", 1, 2, false, Books::MultiColumnStyle));
    // A last-level account gets no column names, and no row carries column values.
    QVERIFY(b.subCodes.isEmpty());
    for (const BookRow& r : b.rows)
        QVERIFY(r.f.isEmpty());
}

void TstBooks::balanceReport_data()
{
    // Rows are flattened in the order of the format comment below, and the trailing "P" marks a
    // row whose account has children.
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("fromCode");
    QTest::addColumn<QString>("toCode");
    QTest::addColumn<bool>("subs");
    QTest::addColumn<bool>("items");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("engine");
    // "code|name|opening dr|cr|movement dr|cr|year dr|cr|closing dr|cr|parent"
    const QList<std::tuple<const char*, int, int, QString, QString, bool, bool, QStringList>> cases{
        {"level 1, periods 1..3, balanced", 1, 3, "", "", false, false,
         {"1002|银行存款|1000.00|0.00|750.00|600.00|750.00|600.00|1150.00|0.00|",
          "1122|应收账款|0.00|0.00|380.00|100.00|380.00|100.00|280.00|0.00|",
          "1405|库存商品|200.00|0.00|100.00|60.00|100.00|60.00|240.00|0.00|",
          "2202|应付账款|0.00|500.00|600.00|100.00|600.00|100.00|0.00|0.00|",
          "4001|实收资本|0.00|700.00|0.00|0.00|0.00|0.00|0.00|700.00|",
          "6001|主营业务收入|0.00|0.00|0.00|970.00|0.00|970.00|0.00|970.00|",
          "合计||1200.00|1200.00|1830.00|1830.00|1830.00|1830.00|1670.00|1670.00|"}},
        {"all levels with items, period 3", 3, 3, "", "", true, true,
         {"1002|银行存款|1150.00|0.00|0.00|0.00|750.00|600.00|1150.00|0.00|P",
          "100201|银行存款_工行|500.00|0.00|0.00|0.00|100.00|600.00|500.00|0.00|",
          "100202|银行存款_美元户|650.00|0.00|0.00|0.00|650.00|0.00|650.00|0.00|",
          "1122|应收账款|200.00|0.00|80.00|0.00|380.00|100.00|280.00|0.00|",
          "1122/03:001|应收账款/甲公司|200.00|0.00|0.00|0.00|300.00|100.00|200.00|0.00|",
          "1122/03:002|应收账款/乙公司|0.00|0.00|80.00|0.00|80.00|0.00|80.00|0.00|",
          "1405|库存商品|200.00|0.00|100.00|60.00|100.00|60.00|240.00|0.00|P",
          "140501|库存商品_水壶|200.00|0.00|100.00|60.00|100.00|60.00|240.00|0.00|",
          "2202|应付账款|0.00|-100.00|0.00|100.00|600.00|100.00|0.00|0.00|",
          "4001|实收资本|0.00|700.00|0.00|0.00|0.00|0.00|0.00|700.00|",
          "6001|主营业务收入|0.00|950.00|0.00|20.00|0.00|970.00|0.00|970.00|",
          "合计||1550.00|1550.00|180.00|180.00|1830.00|1830.00|1670.00|1670.00|"}},
        {"code range, periods 5..3", 5, 3, "1122", "2202", false, false,
         {"1122|应收账款|280.00|0.00|0.00|0.00|380.00|100.00|280.00|0.00|",
          "1405|库存商品|240.00|0.00|0.00|0.00|100.00|60.00|240.00|0.00|",
          "2202|应付账款|0.00|0.00|0.00|0.00|600.00|100.00|0.00|0.00|",
          "合计||520.00|0.00|0.00|0.00|1080.00|260.00|520.00|0.00|"}},
        {"the upper bound takes its own sub-accounts", 1, 1, "", "1002", true, false,
         {"1002|银行存款|1000.00|0.00|100.00|0.00|100.00|0.00|1100.00|0.00|P",
          "100201|银行存款_工行|1000.00|0.00|100.00|0.00|100.00|0.00|1100.00|0.00|",
          "100202|银行存款_美元户|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|",
          "合计||1000.00|0.00|100.00|0.00|100.00|0.00|1100.00|0.00|"}},
        {"range without level-1 accounts totals nothing", 1, 1, "100201", "100202", true, false,
         {"100201|银行存款_工行|1000.00|0.00|100.00|0.00|100.00|0.00|1100.00|0.00|",
          "100202|银行存款_美元户|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|",
          "合计||0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|"}},
    };
    // Engines form the outer loop, so every case runs once on each engine.
    for (const QString& engine : TestEnv::engines())
        for (const auto& [name, from, to, fc, tc, subs, items, rows] : cases)
            QTest::newRow(qPrintable(QString("%1 [%2]").arg(name, engine)))
                << from << to << fc << tc << subs << items << rows << engine;
}

void TstBooks::balanceReport()
{
    QFETCH(QString, engine);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, fromCode);
    QFETCH(QString, toCode);
    QFETCH(bool, subs);
    QFETCH(bool, items);
    QFETCH(QStringList, rows);
    Setup s(engine);
    // The braced filter is from, to, fromCode, toCode, sub-accounts and items. In the data, the
    // 1..3 totals balance: opening 1000 + 200 against 500 + 700, and closing 1150 + 280 + 240 =
    // 1670 against 700 + 970. In the 5..3 case the period movement is zero, and only level-1 rows
    // add to 合计, so a range of sub-accounts totals 0.
    const QList<Books::BalanceRow> report =
        Books::AccountBalanceReport(s.db, s.session, {from, to, fromCode, toCode, subs, items});
    QStringList got;
    // Each row becomes code, name, the four debit/credit pairs in format order, then "P" when
    // havechild is set.
    for (const Books::BalanceRow& r : report)
        got << QStringList{r.kmcode,       r.kmname,       money(r.qcjje), money(r.qcdje), money(r.jje), money(r.dje),
                           money(r.njje),  money(r.ndje),  money(r.qmjje), money(r.qmdje), r.havechild ? "P" : ""}
                   .join('|');
    QCOMPARE(got, rows);
}

void TstBooks::booksAgreeWithTheReport()
{
    // What an accountant checks: the closing balance of every account in the
    // report equals the last running balance of both ledgers.
    QFETCH(QString, engine);
    Setup s(engine);
    // Sub-accounts are included so every level is checked, and the loop skips rows that are not
    // accounts, such as 合计.
    for (const Books::BalanceRow& r : Books::AccountBalanceReport(s.db, s.session, {1, 3, {}, {}, true, false})) {
        if (r.kind != Books::BalanceRow::Account)
            continue;
        // The report puts the closing balance on the account's own side, which is debit for "J"
        // and credit otherwise, and both ledgers' last qmje must equal that.
        const double closing = r.fx == "J" ? r.qmjje : r.qmdje;
        const Books::Book gl = Books::GeneralLedger(s.db, s.session, choice(r.kmcode, 1, 3));
        const Books::Book dl = Books::DetailLedger(s.db, s.session, choice(r.kmcode, 1, 3));
        // Half a cent of tolerance absorbs floating-point sums that print alike.
        QVERIFY2(std::fabs(gl.rows.last().qmje - closing) < 0.005, qPrintable(r.kmcode));
        QVERIFY2(std::fabs(dl.rows.last().qmje - closing) < 0.005, qPrintable(r.kmcode));
        double glDebit = 0, dlDebit = 0;
        // Movement in the general ledger lives in the PeriodTurnover rows, and in the detail
        // ledger in the Line rows. Summing only those keeps 本期合计 and 本年累计 from being counted
        // again.
        for (const BookRow& b : gl.rows)
            glDebit += b.kind == BookRow::PeriodTurnover ? b.jje : 0;
        for (const BookRow& b : dl.rows)
            dlDebit += b.kind == BookRow::Line ? b.jje : 0;
        QVERIFY2(std::fabs(glDebit - r.jje) < 0.005 && std::fabs(dlDebit - r.jje) < 0.005, qPrintable(r.kmcode));
    }
}

void TstBooks::detailLedgerInBlocks()
{
    // Read a few lines at a time, every block continuing from the rows before
    // it, the detail ledger is the whole book read at once, row for row and
    // figure for figure, whichever line or period end a block stops at.
    QFETCH(QString, engine);
    // The extra vouchers below change only this row's set.
    Setup s(engine);
    // Unposted: a third voucher of March 3rd between numbers 2 and 10, and one in April.
    BooksFixture::voucher(s.db, 3, 3, "0", "9", {{"140501", 12.34, 0, 1, 12.34}, {"100201", 0, 12.34}}, false);
    BooksFixture::voucher(s.db, 4, 2, "1", "1", {{"1122", 0, 2.5}, {"100201", 2.5, 0}}, false);
    // Numbers that are not plain digits: " 7" and "07" are 7, told apart as text; "7a" counts as 0.
    BooksFixture::voucher(s.db, 3, 3, "0", "07", {{"1122", 1, 0}, {"100201", 0, 1}}, false);
    BooksFixture::voucher(s.db, 3, 3, "0", " 7", {{"1122", 2, 0}, {"100201", 0, 2}}, false);
    BooksFixture::voucher(s.db, 3, 3, "0", "7a", {{"1122", 3, 0}, {"100201", 0, 3}}, false);
    // Compares every field the block reader fills, including the kind, pid, quantities to four
    // decimals, jstp and the multi-column values, not only the shown text.
    auto full = [](const BookRow& r) {
        QStringList f;
        for (double v : r.f)
            f << (Books::HasValue(v) ? money(v) : QString("-"));
        return QStringList{QString::number(r.kind), QString::number(r.pid), show(r), QString::number(r.jsl, 'f', 4),
                           QString::number(r.jprice, 'f', 4), QString::number(r.dsl, 'f', 4), QString::number(r.dprice, 'f', 4),
                           QString::number(r.qmsl, 'f', 4), QString::number(r.qmprice, 'f', 4), r.jstp, f.join(',')}
            .join('|');
    };
    // Read in voucher order (as a busy account is) and sorted from the account's lines.
    struct Busy {
        // Puts the static BusyAccountLines back to 5000 when the test leaves, including an early
        // return after a failed check, so later tests do not inherit 0 or 1 << 30.
        ~Busy() { Books::DetailLedgerBlocks::BusyAccountLines = 5000; }
    } restore;
    int compared = 0;
    // The two extremes of BusyAccountLines, 0 and 1 << 30, make both reading orders named above
    // run for every account, style, range and block size.
    for (const int busy : {0, 1 << 30}) {
    Books::DetailLedgerBlocks::BusyAccountLines = busy;
    for (const QString code : {"1122", "1002", "100201", "140501", "2202"}) {
        // Runs every integer style from 0 through MultiColumnStyle.
        for (int style = 0; style <= Books::MultiColumnStyle; ++style) {
            for (const bool unposted : {false, true}) {
                for (const auto& [from, to] : QList<QPair<int, int>>{{1, 4}, {3, 3}, {2, 4}}) {
                    const Books::BookChoice c{code, from, to, style, unposted};
                    const Books::Book whole = Books::DetailLedger(s.db, s.session, c);
                    QStringList expected;
                    for (const BookRow& r : whole.rows)
                        expected << full(r);
                    // Blocks of one, two and three lines make blocks stop on lines, at period
                    // totals and at the year end.
                    for (const int lines : {1, 2, 3}) {
                        // A new reader for each block size. Its book(), with the column names, is
                        // already complete before the first next().
                        Books::DetailLedgerBlocks blocks(s.db, s.session, c);
                        QCOMPARE(blocks.book().subCodes, whole.subCodes);
                        QStringList got;
                        while (!blocks.atEnd()) {
                            const QList<BookRow> block = blocks.next(lines);
                            int lineRows = 0;
                            for (const BookRow& r : block) {
                                got << full(r);
                                lineRows += r.kind == BookRow::Line;
                            }
                            // The limit counts Line rows only, so a block can carry extra computed
                            // rows, such as totals, beyond that many.
                            QVERIFY(lineRows <= lines);
                        }
                        // Once atEnd is true, further calls to next give nothing.
                        QVERIFY(blocks.next(lines).isEmpty());
                        QVERIFY2(got == expected, qPrintable(QString("%1 %2..%3 style %4 unposted %5 by %6 busy %9:\n%7\n--\n%8")
                                                                 .arg(code)
                                                                 .arg(from)
                                                                 .arg(to)
                                                                 .arg(style)
                                                                 .arg(unposted)
                                                                 .arg(lines)
                                                                 .arg(got.join('\n'), expected.join('\n'))
                                                                 .arg(busy)));
                        // Counts the rows compared, so the check below fails if the loops ever
                        // compare almost nothing.
                        compared += int(expected.size());
                    }
                }
            }
        }
    }

    // 140501 in March, a line a block: day, then type, then number as a number (2, 9, 10).
    Books::DetailLedgerBlocks blocks(s.db, s.session, {QStringLiteral("140501"), 3, 3, 0, true});
    QStringList got;
    while (!blocks.atEnd())
        for (const BookRow& r : blocks.next(1))
            got << show(r);
    QCOMPARE(got, (QStringList{"||||上期结转......|0.00|0.00|借|200.00", "3|3|记|2|摘要7-2|0.00|60.00|借|140.00",
                               "3|3|记|9|摘要10-1|12.34|0.00|借|152.34", "3|3|记|10|摘要6-1|100.00|0.00|借|252.34",
                               "||||本期合计|112.34|60.00|借|252.34", "||||本年累计|112.34|60.00|借|252.34"}));
    }
    QVERIFY(compared > 1000);

    // An unknown account throws when the reader is constructed, before any block is read.
    QVERIFY_THROWS_EXCEPTION(VelmarError, Books::DetailLedgerBlocks(s.db, s.session, choice("9999", 1, 1)));
}

void TstBooks::bookOrderFromIndex()
{
    // The index's keys are the statement's own expressions, else a busy
    // account's first block sorts every line again: the engine must be able
    // to give the vouchers in book order without a sort step.
    QFETCH(QString, engine);
    Setup s(engine);
    // Orders by the same expressions DetailLedger uses, so the plan shows whether the index
    // zz_pzmaster_book serves them.
    const QString sql = "select m.pid from zz_pzmaster m order by " + Books::VoucherBookOrder(s.db);
    QStringList plan;
    if (s.db.isPostgres()) {
        // With sorting switched off, PostgreSQL picks the index whenever it can give this order,
        // so a Sort node in the plan means it cannot.
        s.db.exec("set enable_sort=off");
        Query q = s.db.exec("explain " + sql);
        while (q.next())
            plan << q.str(0);
        // Restores the setting so later statements on this connection plan as usual.
        s.db.exec("reset enable_sort");
    } else {
        // For SQLite, column 3 of the query-plan output holds the detail text that names the index
        // or a temporary B-tree.
        Query q = s.db.exec("explain query plan " + sql);
        while (q.next())
            plan << q.str(3);
    }
    const QString text = plan.join('\n');
    QVERIFY2(text.contains("zz_pzmaster_book"), qPrintable(text));
    // Neither a PostgreSQL Sort node nor an SQLite "TEMP B-TREE" for the ORDER BY may appear.
    QVERIFY2(!text.contains("Sort") && !text.contains("TEMP B-TREE"), qPrintable(text));
}

void TstBooks::lookupsAndTitles()
{
    QFETCH(QString, engine);
    Setup s(engine);
    // The parent and everything under its code, including 10021, which fits no level of the
    // layout.
    QCOMPARE(Books::BookAccountCodes(s.db, s.session.CodeLayout, "1002"), (QStringList{"1002", "100201", "100202", "10021"}));
    QVERIFY_THROWS_EXCEPTION(VelmarError, Books::GeneralLedger(s.db, s.session, choice("9999", 1, 1)));
    QVERIFY_THROWS_EXCEPTION(VelmarError, Books::DetailLedger(s.db, s.session, choice("9999", 1, 1)));
    // The first account whose code starts with "11", by code, is 1122. A prefix with no match
    // gives an empty result.
    QCOMPARE(Books::FirstAccountByCodePrefix(s.db, "11")->first, QString("1122"));
    QVERIFY(!Books::FirstAccountByCodePrefix(s.db, "9"));
    // "_" and "%" are matched literally, not as LIKE wildcards, so these prefixes find nothing.
    QVERIFY(!Books::FirstAccountByCodePrefix(s.db, "1_"));  // no wildcard
    QVERIFY(!Books::FirstAccountByCodePrefix(s.db, "1%2")); // no wildcard
    // The account's stored book style, 2 here. An unknown code gives 0 rather than throwing.
    QCOMPARE(Books::AccountBookStyle(s.db, "140501"), 2);
    QCOMPARE(Books::AccountBookStyle(s.db, "9999"), 0);
    QCOMPARE(Books::BookTitle(s.db, "100201", "总分类账"), QString("100201-银行存款_工行 总分类账"));
    QCOMPARE(Books::PeriodTitleLine(s.db, s.session, 1, 3), QString("单位：明远商贸        会计期：2026年第1期～第3期"));
    QCOMPARE(Books::PeriodTitleLine(s.db, s.session, 2, 2), QString("单位：明远商贸        会计期：2026年第2期"));
    QCOMPARE(Books::BalanceTitleLine(s.db, s.session, {1, 1, "1002", "1122", false, false}),
             QString("单位：明远商贸        会计期：2026年第1期        会计科目：[1002]银行存款～[1122]应收账款"));
    // When both bounds are the same code, the title keeps "～" but leaves the upper bound empty.
    QCOMPARE(Books::BalanceTitleLine(s.db, s.session, {1, 1, "1002", "1002", false, false}),
             QString("单位：明远商贸        会计期：2026年第1期        会计科目：[1002]银行存款～"));
}

void TstBooks::direction()
{
    // Amounts this close to zero count as level (平), whatever their sign or side.
    QCOMPARE(Books::BalanceDirection("J", 0.00001), QString("平"));
    QCOMPARE(Books::BalanceDirection("D", -0.00001), QString("平"));
    // The direction follows the account's side, not the sign: −5 on a debit account still reads 借.
    QCOMPARE(Books::BalanceDirection("J", -5), QString("借"));
    QCOMPARE(Books::BalanceDirection("D", -5), QString("贷"));
    // An empty side is treated like "D".
    QCOMPARE(Books::BalanceDirection("", 5), QString("贷"));
}

// ---- the detail ledger's fold, fed rows directly ------------------------------------

namespace {

// "month|day|debit|credit" lines of voucher 记-<n>, brief "L<n>".
QList<Books::DetailLine> lines(const QStringList& specs)
{
    // Each spec "month|day|debit|credit" becomes one line on 1122. pid counts from 1, and the
    // voucher number and the brief "L<n>" follow pid.
    QList<Books::DetailLine> out;
    for (const QString& s : specs) {
        const QStringList p = s.split('|');
        Books::DetailLine l;
        l.pid = out.size() + 1;
        l.xmonth = p[0].toInt();
        l.xday = p[1].toInt();
        l.pztp = QStringLiteral("记");
        l.pzno = QString::number(l.pid);
        l.brief = QStringLiteral("L") + l.pzno;
        l.kmcode = QStringLiteral("1122");
        l.jje = p[2].toDouble();
        l.dje = p[3].toDouble();
        out << l;
    }
    return out;
}

} // namespace

void TstBooks::detailFold_data()
{
    // fx is the account side. fromPeriod picks the carry-forward label, and forwardDebit and
    // forwardCredit are the amounts brought forward.
    QTest::addColumn<QString>("fx");
    QTest::addColumn<int>("fromPeriod");
    QTest::addColumn<double>("forwardDebit");
    QTest::addColumn<double>("forwardCredit");
    QTest::addColumn<QStringList>("lineSpecs");
    QTest::addColumn<QStringList>("rows");
    // Each line carries the running balance; both totals show the period-end balance.
    QTest::newRow("debit account over two periods")
        << "J" << 1 << 500.0 << 200.0 << QStringList{"1|5|100|0", "1|9|0|50", "2|3|10|0"}
        << QStringList{"||||上年结转......|0.00|0.00|借|300.00", "1|5|记|1|L1|100.00|0.00|借|400.00",
                       "1|9|记|2|L2|0.00|50.00|借|350.00",    "||||本期合计|100.00|50.00|借|350.00",
                       "||||本年累计|100.00|50.00|借|350.00",   "2|3|记|3|L3|10.00|0.00|借|360.00",
                       "||||本期合计|10.00|0.00|借|360.00",     "||||本年累计|110.00|50.00|借|360.00"};
    // A credit account's balance grows with credits; one that comes to nothing is 平.
    QTest::newRow("credit account comes to nothing")
        << "D" << 3 << 0.0 << 80.0 << QStringList{"3|1|80|0"}
        << QStringList{"||||上期结转......|0.00|0.00|贷|80.00", "3|1|记|1|L1|80.00|0.00|平|0.00",
                       "||||本期合计|80.00|0.00|平|0.00", "||||本年累计|80.00|0.00|平|0.00"};
    // With no lines and nothing brought forward, only the carry-forward row is left, level at
    // 0.00.
    QTest::newRow("nothing at all") << "J" << 1 << 0.0 << 0.0 << QStringList{}
                                    << QStringList{"||||上年结转......|0.00|0.00|平|0.00"};
}

void TstBooks::detailFold()
{
    QFETCH(QString, fx);
    QFETCH(int, fromPeriod);
    QFETCH(double, forwardDebit);
    QFETCH(double, forwardCredit);
    QFETCH(QStringList, lineSpecs);
    QFETCH(QStringList, rows);
    // Built by hand, so the fold is tested without any database.
    Books::DetailLedgerInput in;
    in.book.kmcode = QStringLiteral("1122");
    in.book.fx = fx;
    in.fromPeriod = fromPeriod;
    in.jje = forwardDebit;
    in.dje = forwardCredit;
    in.lines = lines(lineSpecs);
    // Worked example for the first row: 500 − 200 = 300 brought forward, then + 100 = 400, − 50 =
    // 350 and + 10 = 360. For the credit row, 80 brought forward less a debit of 80 comes to 0 and
    // reads 平.
    const Books::Book book = Books::FoldDetailLedger(in);
    QCOMPARE(show(book.rows), rows);
    // lines() numbers pids from 1, so a non-zero pid marks exactly the Line rows.
    for (const BookRow& r : book.rows)
        QCOMPARE(r.pid != 0, r.kind == BookRow::Line);
}

void TstBooks::detailFoldSubAccountsAndQuantities()
{
    // Multi-column: a line on a sub-account fills its column; one on the
    // account itself fills none and still moves the balance.
    Books::DetailLedgerInput in;
    in.book.kmcode = QStringLiteral("1002");
    in.book.fx = QStringLiteral("J");
    in.book.style = Books::MultiColumnStyle;
    in.book.subCodes = {QStringLiteral("100201"), QStringLiteral("100202")};
    in.book.subNames = {QStringLiteral("工行"), QStringLiteral("建行")};
    // Each pair is debit then credit brought forward per sub-account, so the opening columns read
    // 100 and 0 − 30 = −30.
    in.subForward = {{100, 0}, {0, 30}};
    in.jje = 100;
    in.dje = 30;
    in.lines = lines({"1|2|40|0", "1|3|0|15", "1|4|5|0"});
    in.lines[1].kmcode = QStringLiteral("100202");
    // A line on a grandchild of 100201 lands in the 100201 column.
    in.lines[0].kmcode = QStringLiteral("10020101");
    // A line on the account itself fills no column but still moves the balance.
    in.lines[2].kmcode = QStringLiteral("1002");
    Books::Book book = Books::FoldDetailLedger(in);
    // One brought-forward row, three lines, then 本期合计 and 本年累计.
    QCOMPARE(book.rows.size(), 1 + 3 + 2);
    QCOMPARE(book.rows[0].f, (QList<double>{100, -30}));
    QCOMPARE(book.rows[1].f[0], 40.0);
    QVERIFY(!Books::HasValue(book.rows[1].f[1]));
    QCOMPARE(book.rows[2].f[1], -15.0);
    QVERIFY(!Books::HasValue(book.rows[3].f[0]) && !Books::HasValue(book.rows[3].f[1]));
    QCOMPARE(book.rows[4].f, (QList<double>{40, -15}));  // 本期合计
    // Year-total columns are opening plus movement: 100 + 40 = 140 and −30 − 15 = −45. The balance
    // is 100 − 30 + 40 − 15 + 5 = 100.
    QCOMPARE(book.rows[5].f, (QList<double>{140, -45})); // 本年累计
    QCOMPARE(book.rows[5].qmje, 100.0);

    // Quantity style of a quantity account: the quantity goes to the side the
    // amount stands on, the balance's quantity and price follow.
    Books::DetailLedgerInput q;
    q.book.kmcode = QStringLiteral("1405");
    q.book.fx = QStringLiteral("J");
    q.book.isqty = true;
    q.book.style = Books::QuantityStyle;
    q.jje = 200;
    // 200 for 20 units brought forward gives a price of 10.
    q.jsl = 20;
    q.lines = lines({"1|2|50|0", "1|8|0|100"});
    q.lines[0].qty = 5;
    q.lines[0].price = 10;
    q.lines[1].qty = 10;
    q.lines[1].price = 10;
    // The debit line takes its 5 units on the debit side and the credit line its 10 on the credit
    // side. The year end is 20 + 5 − 10 = 15 units and 200 + 50 − 100 = 150, so the price stays
    // 10.
    book = Books::FoldDetailLedger(q);
    QCOMPARE(book.rows[0].qmsl, 20.0);
    QCOMPARE(book.rows[0].qmprice, 10.0);
    QCOMPARE(book.rows[1].jsl, 5.0);
    QCOMPARE(book.rows[1].dsl, 0.0);
    QCOMPARE(book.rows[2].dsl, 10.0);
    const BookRow& year = book.rows.last();
    QCOMPARE(year.kind, BookRow::YearTotal);
    QCOMPARE(year.qmsl, 15.0);
    QCOMPARE(year.qmje, 150.0);
    QCOMPARE(year.qmprice, 10.0);
    // The same lines in the amount style leave the quantities out.
    q.book.style = Books::PlainStyle;
    // The same input in the plain style leaves all quantities at zero.
    QCOMPARE(Books::FoldDetailLedger(q).rows.last().qmsl, 0.0);
}

void TstBooks::everyRangeAgrees()
{
    // The books of one set read every way an accountant can: each account in
    // each range a..b, unposted vouchers included or not, must close period b
    // at the same balance, and the balance report (posted vouchers) with them.
    // Month 4's voucher is posted here, so 10021, a code off the layout, is
    // posted; months 2 and 3 keep unposted vouchers, one with customers.
    QFETCH(QString, engine);
    Setup s(engine);
    // Marks month 4's vouchers as checked so PostPeriod can post them. The call is expected to
    // return 1 for this set.
    s.db.exec("update zz_pzmaster set checkflag=1 where xmonth=4");
    QCOMPARE(Posting::PostPeriod(s.db, s.session.CodeLayout, 2026, 4, "李主管"), 1);
    // An unposted month-2 voucher whose 1122 lines carry the two customers' item codes.
    BooksFixture::voucher(s.db, 2, 25, "0", "9",
                          {{"1122", 45.5, 0, 0, 0, 0, 0, "03:002"}, {"100201", 0, 20}, {"1122", 0, 25.5, 0, 0, 0, 0, "03:001"}},
                          false);
    // Periods 1 through 4 are read, each paired with every earlier start.
    const int last = 4;
    QStringList accounts;
    {
        Query q = s.db.exec("select kmcode from zz_kmzd order by kmcode");
        while (q.next())
            accounts << q.str(0);
    }
    // The report splits the closing balance into debit and credit. This turns it into a signed
    // balance on the account's own side, comparable to the ledger's qmje.
    auto signedClosing = [](const Books::BalanceRow& r) { return r.fx == "J" ? r.qmjje - r.qmdje : r.qmdje - r.qmjje; };
    // Searches from the end and returns a default row when a book has no year total. For example,
    // posted-only 1002 for 3..4 shows only its carry-forward row.
    auto lastYearTotal = [](const Books::Book& b) {
        for (qsizetype i = b.rows.size() - 1; i >= 0; --i)
            if (b.rows[i].kind == BookRow::YearTotal)
                return b.rows[i];
        return BookRow();
    };
    for (const bool unposted : {false, true}) {
        for (const QString& code : accounts) {
            for (int b = 1; b <= last; ++b) {
                const QString where = QString("%1 1..%2 unposted=%3").arg(code).arg(b).arg(unposted);
                // The book from period 1 gives the reference closing balance and year totals for
                // period b.
                const Books::Book whole = Books::GeneralLedger(s.db, s.session, choice(code, 1, b, unposted));
                const double closing = whole.rows.last().qmje;
                for (int a = 1; a <= b; ++a) {
                    const QString range = QString("%1 %2..%3 unposted=%4").arg(code).arg(a).arg(b).arg(unposted);
                    const Books::Book gl = Books::GeneralLedger(s.db, s.session, choice(code, a, b, unposted));
                    const Books::Book dl = Books::DetailLedger(s.db, s.session, choice(code, a, b, unposted));
                    // Every start period a must close b at the same balance, so carried-forward
                    // amounts must fold in every earlier voucher.
                    QVERIFY2(money(gl.rows.last().qmje) == money(closing), qPrintable("general " + range));
                    QVERIFY2(money(dl.rows.last().qmje) == money(closing), qPrintable("detail " + range));
                    const BookRow gy = lastYearTotal(gl), dy = lastYearTotal(dl), wy = lastYearTotal(whole);
                    // Both ledgers must agree on 本年累计, even when either has none.
                    QVERIFY2(money(gy.jje) == money(dy.jje) && money(gy.dje) == money(dy.dje), qPrintable("本年累计 " + range));
                    // Where a year total exists, it counts from period 1, so it must equal the
                    // whole book's.
                    if (gy.kind == BookRow::YearTotal)
                        QVERIFY2(money(gy.jje) == money(wy.jje) && money(gy.dje) == money(wy.dje),
                                 qPrintable("本年累计 from period 1 " + range));
                    // The report reads only posted vouchers, so it is compared only with the
                    // posted-only books.
                    if (unposted)
                        continue;
                    // The balance report reads posted vouchers: it agrees with the posted-only books.
                    const QList<Books::BalanceRow> report =
                        Books::AccountBalanceReport(s.db, s.session, {a, b, code, code, true, false});
                    const auto row = std::find_if(report.cbegin(), report.cend(), [&](const Books::BalanceRow& r) {
                        return r.kind == Books::BalanceRow::Account && r.kmcode == code;
                    });
                    // An account the report leaves out must close at zero.
                    if (row == report.cend()) {
                        QVERIFY2(money(closing) == "0.00", qPrintable("report has no row " + range));
                        continue;
                    }
                    QVERIFY2(money(signedClosing(*row)) == money(closing), qPrintable("report closing " + range));
                    // The report's year columns must match the year totals of the book from period
                    // 1.
                    QVERIFY2(money(row->njje) == money(wy.jje) && money(row->ndje) == money(wy.dje),
                             qPrintable("report 本年累计 " + range));
                }
                Q_UNUSED(where);
            }
        }
        // Every customer of 1122: the item detail, the item summary and the aging close alike.
        for (const QString item : {"001", "002"}) {
            for (int b = 1; b <= last; ++b) {
                const QString where = QString("%1 to %2 unposted=%3").arg(item).arg(b).arg(unposted);
                HsReports::DetailFilter d;
                d.FromMonth = 1;
                d.ToMonth = b;
                d.TypeCode = "03";
                d.ItemCodes = {item};
                d.AccountCode = "1122";
                d.IncludeUnposted = unposted;
                // One item under one account: one block, closing on its last row.
                const QList<HsReports::DetailRow> detail = HsReports::ItemDetail(s.db, s.session, d);
                const double itemClosing = detail.isEmpty() ? 0 : detail.last().qmje;
                HsReports::AgingFilter f;
                // The cut-off is the last day of month b: the first of the month, plus a month,
                // less a day.
                f.CutOff = QDate(2026, b, 1).addMonths(1).addDays(-1);
                f.AccountCode = "1122";
                f.TypeCode = "03";
                f.ItemCode = item;
                f.Width = 1;
                f.Unit = "月";
                f.Count = 3;
                f.IncludeUnposted = unposted;
                const HsReports::AgingTable aging = HsReports::Aging(s.db, s.session.CodeLayout, f);
                // The first aging row's balance must equal the item detail's closing.
                const double aged = aging.rows.isEmpty() ? 0 : aging.rows.first().balance;
                QVERIFY2(money(aged) == money(itemClosing), qPrintable("aging " + where));
                auto yearTotal = [](const QList<HsReports::DetailRow>& rows) {
                    for (qsizetype i = rows.size() - 1; i >= 0; --i)
                        if (rows[i].kind == HsReports::DetailRow::YearTotal)
                            return rows[i];
                    return HsReports::DetailRow();
                };
                for (int a = 1; a <= b; ++a) {
                    const QString range = QString("%1 %2..%3 unposted=%4").arg(item).arg(a).arg(b).arg(unposted);
                    HsReports::TotalFilter t;
                    t.FromMonth = a;
                    t.ToMonth = b;
                    t.TypeCodes = {"03"};
                    t.AccountCode = "1122";
                    t.IncludeUnposted = unposted;
                    double summaryClosing = 0;
                    // Picks the non-total row for exactly this item and turns its closing into
                    // debit minus credit.
                    for (const HsReports::TotalRow& r : HsReports::ItemSummary(s.db, s.session, t))
                        if (!r.total && r.codes == QStringList{item})
                            summaryClosing = r.qmjje - r.qmdje;
                    QVERIFY2(money(summaryClosing) == money(aged), qPrintable("summary " + range));
                    // Reads the detail from period a, then puts FromMonth back to 1 so d stays the
                    // 1..b filter for later ranges.
                    d.FromMonth = a;
                    const QList<HsReports::DetailRow> part = HsReports::ItemDetail(s.db, s.session, d);
                    d.FromMonth = 1;
                    QVERIFY2(money(part.isEmpty() ? 0 : part.last().qmje) == money(aged), qPrintable("item detail " + range));
                    // "本年累计" counts from period 1 whatever the first period shown.
                    const HsReports::DetailRow py = yearTotal(part), wy = yearTotal(detail);
                    // Checked only where the partial detail has a year total, which counts from
                    // period 1 whatever a is.
                    if (py.kind == HsReports::DetailRow::YearTotal)
                        QVERIFY2(money(py.jje) == money(wy.jje) && money(py.dje) == money(wy.dje),
                                 qPrintable("item 本年累计 " + range));
                }
            }
        }
    }
}

// Runs the tests without a GUI application object. The .moc include is needed because a Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TstBooks)
#include "tst_books.moc"
