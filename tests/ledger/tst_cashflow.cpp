/*
 * Tests how voucher lines are classed into cash-flow items and how those items reach the reports.
 * A Proposer built from a set of cash accounts and ordered rules picks one item code per cash
 * line. ProposeAssignments previews those picks for a month range, and WriteAssignments stores
 * them in zz_pzdetail.xjxm. The shipped statement workbooks and the Statement table are then
 * checked against figures worked by hand from a twelve-voucher fixture. Every database test is fed
 * engine rows by TestEnv::addEngineRows and builds a fresh account set, and most assign items
 * before posting. Other tests cover editing items and rules, refusals when a code is in use or
 * read by a workbook, the voucher loader, the journal export and an upgraded first-schema set.
 */
#include <QtTest>

#include "common/cashflowseed.h"
#include "common/config.h"
#include "common/posting.h"
#include "common/routines.h"
#include "common/seedloader.h"
#include "ledger/cashflow/cashflow.h"
#include "ledger/customreports/monthreport.h"
#include "ledger/customreports/statements.h"
#include "ledger/customreports/workbookfiles.h"
#include "ledger/vouchers/journalexport.h"
#include "ledger/vouchers/voucher.h"
#include "tests/support/testsupport.h"

using namespace CashFlow;

// Cash-flow items: the proposal rules, assigning afterwards, and the
// 现金流量表 of a hand-worked set against figures worked out below.
class TstCashFlow : public QObject {
    Q_OBJECT
private slots:
    // The only data function without engine rows: proposal works on a Proposer built in memory
    // from Cash and seededRules, so it needs no database.
    void proposal_data();
    void proposal();
    void assignPreviewIsWhatIsWritten_data() { TestEnv::addEngineRows(); }
    void assignPreviewIsWhatIsWritten();
    void statementSmallChart_data() { TestEnv::addEngineRows(); }
    void statementSmallChart();
    void statementEnterpriseChart_data() { TestEnv::addEngineRows(); }
    void statementEnterpriseChart();
    void unassignedLineShown_data() { TestEnv::addEngineRows(); }
    void unassignedLineShown();
    void itemsAndRulesEditing_data() { TestEnv::addEngineRows(); }
    void itemsAndRulesEditing();
    void renamedCodeAndTheReports_data() { TestEnv::addEngineRows(); }
    void renamedCodeAndTheReports();
    void voucherKeepsItem_data() { TestEnv::addEngineRows(); }
    void voucherKeepsItem();
    void journalTagsItem_data() { TestEnv::addEngineRows(); }
    void journalTagsItem();
    void upgradedSetGetsItems_data() { TestEnv::addEngineRows(); }
    void upgradedSetGetsItems();
};

namespace {

// The 小企业会计准则 rules as a new set receives them.
QList<Rule> seededRules(const QString& chart = QStringLiteral("small"))
{
    // Rules keep the file's row order; the later "longer prefix wins" case only means something
    // because the extra rule is appended after all of these.
    QList<Rule> rules;
    // The chart name fills %1 of the resource path, so "small" and other charts read separate
    // tables; each row becomes Rule{xh, kmcode, fx, xmcode}.
    for (const auto& r : SeedLoader::readTable(QStringLiteral(":/seed/cashflow/%1/zz_xjgz.tsv").arg(chart), 2026))
        rules << Rule{r.value("xh").toInt(), r.value("kmcode"), r.value("fx"), r.value("xmcode")};
    return rules;
}

// Only the leaf cash and bank accounts, matching the accounts buildFixture flags with iscash or
// isbank; the parent 1002 is left out, so movements between these three are cash-to-cash
// transfers.
const QSet<QString> Cash{"1001", "100201", "100202"};

// The fixture (layout 4-2-2, year 2026, 小企业会计准则 codes). Opening: 1001 5 000,
// 100201 150 000, 100202 50 000, 3001 205 000 credit.
//   month 1  V1 100201 dr 113 000 / 5001 cr 100 000 / 222101 cr 13 000      sales receipt         01
//            V2 100202 dr 20 000 / 1122 cr 20 000                           receivable collected  01
//            V3 1403 dr 50 000 / 222101 dr 6 500 / 100201 cr 56 500         purchase              03
//            V4 2211 dr 30 000 / 100201 cr 30 000                           wages                 04
//            V5 222102 dr 8 000 / 100201 cr 8 000                           taxes                 05
//            V6 100202 dr 10 000 / 100201 cr 10 000                         bank to bank          none
//            V7 1001 dr 2 000 / 100202 cr 2 000                             cash withdrawn        none
//            V8 5602 dr 800 / 1001 cr 800                                   office expense        06
//   month 2  V9 1601 dr 60 000 / 100202 cr 60 000                           fixed asset           12
//            V10 100201 dr 100 000 / 2001 cr 100 000                        loan received         14
//            V11 2231 dr 1 500 / 100201 cr 1 500                            loan interest         17
//            V12 1001 dr 3 390 / 5001 cr 3 000 / 222101 cr 390              cash sale             01
// Months 1 and 2 posted. 货币资金: 205 000 opening, 242 700 after month 1, 284 590 after month 2.
struct FixtureLine {
    // Name of the account the line posts to; an empty code is allowed and the proposal must skip
    // such a line.
    QString kmcode;
    // jje is the debit and dje the credit amount, as the fixture comment's dr/cr columns show;
    // both default to 0, so {"1403", 50000} is a pure debit line.
    double jje = 0, dje = 0;
};

// Writes one checked, unposted voucher of type '0' dated the 10th of the month and returns its new
// pid. Lines get xh 1, 2, 3… in list order, and every line's brief is "V<no>", which later queries
// use to find a voucher's lines.
qint64 addVoucher(Database& db, int month, int no, const QList<FixtureLine>& lines)
{
    const qint64 pid = NextVoucherId(db);
    db.exec("insert into zz_pzmaster(pid,xyear,xmonth,pztp,pzno,djdate,checkflag,regflag) values(?,2026,?,'0',?,?,1,0)",
            {pid, month, QString::number(no), QString("2026-%1-10").arg(month, 2, 10, QChar('0'))});
    int xh = 0;
    for (const FixtureLine& l : lines) {
        ++xh;
        db.exec("insert into zz_pzdetail(pid,xh,brief,kmcode,jje,dje) values(?,?,?,?,?,?)",
                {pid, xh, QString("V%1").arg(no), l.kmcode, l.jje, l.dje});
    }
    return pid;
}

// Builds the fixture in a fixed order: account types, accounts, a single voucher type, opening
// balances, the chart's items and rules, then the twelve vouchers, none of them posted.
void buildFixture(Database& db, int chart = 1)
{
    // kmtype rows for the first digits of the small chart's codes; the enterprise test adds its
    // 6001 account with type '6' itself.
    db.exec("insert into zz_kmtype(tpcode,tpname) values('1','资产'),('2','负债'),('3','权益'),('5','损益')");
    const QList<QStringList> accounts{
        {"1001", "库存现金", "J", "1", "0"},   {"1002", "银行存款", "J", "0", "0"},  {"100201", "工商银行", "J", "0", "1"},
        {"100202", "建设银行", "J", "0", "1"}, {"1122", "应收账款", "J", "0", "0"},  {"1403", "原材料", "J", "0", "0"},
        {"1601", "固定资产", "J", "0", "0"},   {"2001", "短期借款", "D", "0", "0"},  {"2211", "应付职工薪酬", "D", "0", "0"},
        {"2221", "应交税费", "D", "0", "0"},   {"222101", "应交增值税", "D", "0", "0"}, {"222102", "未交增值税", "D", "0", "0"},
        {"2231", "应付利息", "D", "0", "0"},   {"3001", "实收资本", "D", "0", "0"},  {"5001", "主营业务收入", "D", "0", "0"},
        {"5602", "管理费用", "J", "0", "0"}};
    // The account type is the code's first character; the third column is the balance side, and
    // the last two are the cash and bank flags.
    for (const QStringList& a : accounts)
        db.exec("insert into zz_kmzd(kmcode,kmname,kmtype,fx,iscash,isbank) values(?,?,?,?,?,?)",
                {a[0], a[1], a[0].left(1), a[2], a[3].toInt(), a[4].toInt()});
    // Removing every voucher type leaves '0' named 记 as the only one, which is why the preview's
    // voucher word reads 记-1.
    db.exec("delete from zz_pztype");
    db.exec("insert into zz_pztype(tpcode,tpname) values('0','记')");
    // 1002 opens at 200 000, the sum of its children 150 000 and 50 000, so parent and leaf
    // balances agree; 1001's 5 000 plus 200 000 gives the 205 000 of 货币资金, matched by 3001's
    // credit.
    const QList<QVariantList> opening{{"1001", 5000, 0},     {"1002", 200000, 0}, {"100201", 150000, 0},
                                      {"100202", 50000, 0}, {"3001", 0, 205000}};
    // Opening balances sit at xmonth 0, before month 1 of 2026.
    for (const QVariantList& o : opening)
        db.exec("insert into zz_kmye(xyear,xmonth,kmcode,jje,dje,jsl,dsl,jwje,dwje) values(2026,0,?,?,?,0,0,0,0)", o);
    // Lays the chosen chart's items and rules; for the small chart these are the rules seededRules
    // reads, as itemsAndRulesEditing's rule numbering relies on.
    CashFlowSeed::LayItems(db, chart);

    // Month 1 net cash: 113 000 + 20 000 − 56 500 − 30 000 − 8 000 − 800 = 37 700; V6 and V7 move
    // money between cash accounts and net to zero. 205 000 + 37 700 = 242 700.
    addVoucher(db, 1, 1, {{"100201", 113000}, {"5001", 0, 100000}, {"222101", 0, 13000}});
    addVoucher(db, 1, 2, {{"100202", 20000}, {"1122", 0, 20000}});
    addVoucher(db, 1, 3, {{"1403", 50000}, {"222101", 6500}, {"100201", 0, 56500}});
    addVoucher(db, 1, 4, {{"2211", 30000}, {"100201", 0, 30000}});
    addVoucher(db, 1, 5, {{"222102", 8000}, {"100201", 0, 8000}});
    addVoucher(db, 1, 6, {{"100202", 10000}, {"100201", 0, 10000}});
    addVoucher(db, 1, 7, {{"1001", 2000}, {"100202", 0, 2000}});
    addVoucher(db, 1, 8, {{"5602", 800}, {"1001", 0, 800}});
    // Month 2 net cash: −60 000 + 100 000 − 1 500 + 3 390 = 41 890, giving 284 590 at the end of
    // month 2.
    addVoucher(db, 2, 9, {{"1601", 60000}, {"100202", 0, 60000}});
    addVoucher(db, 2, 10, {{"100201", 100000}, {"2001", 0, 100000}});
    addVoucher(db, 2, 11, {{"2231", 1500}, {"100201", 0, 1500}});
    addVoucher(db, 2, 12, {{"1001", 3390}, {"5001", 0, 3000}, {"222101", 0, 390}});
}

// Posts months 1 through upTo in order, because each period follows the previous one; upTo 0 posts
// nothing.
void post(Database& db, int upTo)
{
    for (int m = 1; m <= upTo; ++m)
        Posting::PostPeriod(db, TestLayout(), 2026, m, QStringLiteral("李主管"));
}

// The statement's label column and its figure columns, generated from the shipped workbook.
Reports::Workbook statementFor(Database& db, int chart, int month)
{
    // Generates the shipped statement for the chart and the given month and returns the workbook
    // even on failure. A bad outcome or any message is only logged, so the callers' cell
    // comparisons report the mismatch themselves.
    Reports::Workbook wb = Reports::ShippedStatement(chart, QStringLiteral("现金流量表"));
    Reports::AccountingFunctions fn(db, 2026, TestLayout());
    fn.month = month;
    QStringList messages;
    // The first callback answers true to anything asked; the second collects every message for the
    // warning below.
    const Reports::MonthReportCallbacks cb{[](const QString&) { return true; }, [&](const QString& m) { messages << m; }};
    if (Reports::GenerateMonthReport(wb, fn, cb) != Reports::MonthReportOutcome::Done || !messages.isEmpty())
        qWarning() << messages;
    return wb;
}

// Scans column 1 from row 4, past the title and heading rows, and returns the first row whose text
// is the label, or 0 when none matches.
int rowOfLabel(const Reports::Sheet& s, const QString& label)
{
    for (int r = 4; r <= s.LastRow(); ++r)
        if (s.cell(r, 1).text == label)
            return r;
    return 0;
}

// Looks the label up in column 0 of a ReportTable's rows. A missing label gives NaN, which equals
// no expected figure, so the comparison fails instead of passing on a default 0.
double statementValue(const QList<QVariantList>& rows, const QString& label, int column)
{
    for (const QVariantList& r : rows)
        if (r.value(0).toString() == label)
            return r.value(column).toDouble();
    return qQNaN();
}

} // namespace

void TstCashFlow::proposal_data()
{
    // Each expected list runs parallel to lines: one code per line, empty where the line gets no
    // item.
    QTest::addColumn<QList<FixtureLine>>("lines");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("extraRule"); // 222101 on the money-in side -> 02, added after the seeded rules

    // Only the cash line is classed; 5001, the counter-line with the largest share, supplies its
    // item, and the tax line gets nothing.
    QTest::newRow("sales receipt with output tax: one item")
        << QList<FixtureLine>{{"100201", 113}, {"5001", 0, 100}, {"222101", 0, 13}} << QStringList{"01", "", ""} << false;
    QTest::newRow("the same account, money out: taxes")
        << QList<FixtureLine>{{"222102", 8}, {"100201", 0, 8}} << QStringList{"", "05"} << false;
    QTest::newRow("wages") << QList<FixtureLine>{{"2211", 30}, {"1001", 0, 30}} << QStringList{"", "04"} << false;
    QTest::newRow("fixed asset") << QList<FixtureLine>{{"1601", 60}, {"100202", 0, 60}} << QStringList{"", "12"} << false;
    QTest::newRow("loan received") << QList<FixtureLine>{{"100201", 100}, {"2001", 0, 100}} << QStringList{"14", ""} << false;
    // The counter-lines are 1403 at 50 and 222101 at 6.5; the larger share, 1403, gives 03 to the
    // cash line.
    QTest::newRow("split counter-accounts: the largest share wins")
        << QList<FixtureLine>{{"1403", 50}, {"222101", 6.5}, {"100201", 0, 56.5}} << QStringList{"", "", "03"} << false;
    // With 1403 cut to 5, 222101's 6.5 is the larger share, so its rule's 05 wins.
    QTest::newRow("split counter-accounts: tax the larger share")
        << QList<FixtureLine>{{"1403", 5}, {"222101", 6.5}, {"100201", 0, 11.5}} << QStringList{"", "", "05"} << false;
    // Both cash credits (5 and 1) are classed from the same counter-lines: 2211's 4 beats 2221's
    // 2, so both take 04.
    QTest::newRow("two cash lines share the counter-lines")
        << QList<FixtureLine>{{"100201", 0, 5}, {"100202", 0, 1}, {"2211", 4}, {"2221", 2}}
        << QStringList{"04", "04", "", ""} << false;
    // A cash-to-cash exchange with a 5603 credit of 100: the transfer itself needs no item, so
    // each cash end takes the gain's 02.
    QTest::newRow("currency sold at a gain: both ends take the gain's item")
        << QList<FixtureLine>{{"100201", 35600}, {"100202", 0, 35500}, {"5603", 0, 100}}
        << QStringList{"02", "02", ""} << false;
    QTest::newRow("transfer less its bank fee: both ends take the fee's item")
        << QList<FixtureLine>{{"100202", 9990}, {"5603", 10}, {"100201", 0, 10000}}
        << QStringList{"06", "", "06"} << false;
    // Every line is a cash account, so nothing moved in or out and no item is proposed.
    QTest::newRow("cash to bank needs none")
        << QList<FixtureLine>{{"100202", 10}, {"1001", 0, 10}} << QStringList{"", ""} << false;
    QTest::newRow("bank to bank with three lines needs none")
        << QList<FixtureLine>{{"100202", 10}, {"1001", 5}, {"100201", 0, 15}} << QStringList{"", "", ""} << false;
    // 5602 has no rule here, so the money-out catch-all 06 is used.
    QTest::newRow("no rule for the account: the catch-all of its side")
        << QList<FixtureLine>{{"5602", 8}, {"1001", 0, 8}} << QStringList{"", "06"} << false;
    QTest::newRow("money in from an account without rule")
        << QList<FixtureLine>{{"1001", 8}, {"1221", 0, 8}} << QStringList{"02", ""} << false;
    // A negative debit is still a debit, so the line stays on the money-in side and gets 5001's
    // 01.
    QTest::newRow("red-ink receipt keeps the money-in side")
        << QList<FixtureLine>{{"100201", -113}, {"5001", 0, -113}} << QStringList{"01", ""} << false;
    // 1122's −20 is on the same side as the cash debit; with no credit line it is still used as
    // the counter-line.
    QTest::newRow("counter-line on the same side counts when none is opposite")
        << QList<FixtureLine>{{"100201", 20}, {"1122", -20}} << QStringList{"01", ""} << false;
    // The extra rule for 222101 comes after every seeded rule, yet its longer prefix beats
    // whichever shorter seeded rule also matches, giving 02.
    QTest::newRow("a longer prefix wins over rule order")
        << QList<FixtureLine>{{"100201", 13}, {"222101", 0, 13}} << QStringList{"02", ""} << true;
    // 222102 is not covered by the extra rule, so the seeded rule still gives 01.
    QTest::newRow("the shorter prefix still serves the others")
        << QList<FixtureLine>{{"100201", 13}, {"222102", 0, 13}} << QStringList{"01", ""} << true;
    QTest::newRow("a line without account is left alone")
        << QList<FixtureLine>{{"100201", 13}, {"", 0, 0}, {"5001", 0, 13}} << QStringList{"01", "", ""} << false;
}

void TstCashFlow::proposal()
{
    QFETCH(QList<FixtureLine>, lines);
    QFETCH(QStringList, expected);
    QFETCH(bool, extraRule);
    // extraRule appends one rule with xh 1000, after the seeded ones.
    QList<Rule> rules = seededRules();
    if (extraRule)
        rules << Rule{1000, "222101", "J", "02"};
    // Built straight from the cash set and the rule list, with no database; propose returns one
    // code per line in input order.
    const Proposer proposer(Cash, rules);
    QList<ProposalLine> plain;
    for (const FixtureLine& l : lines)
        plain << ProposalLine{l.kmcode, l.jje, l.dje};
    QCOMPARE(proposer.propose(plain), expected);
}

// Checks that WriteAssignments stores exactly what ProposeAssignments showed, skips lines already
// classed, and makes a second write of the same preview a no-op.
void TstCashFlow::assignPreviewIsWhatIsWritten()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    buildFixture(db);
    // One line already classed by hand keeps its item.
    const qint64 handPid = db.scalar("select pid from zz_pzdetail where brief='V4' and kmcode='100201'").toLongLong();
    db.exec("update zz_pzdetail set xjxm='06' where pid=? and kmcode='100201'", {handPid});

    const QList<Assignment> preview = ProposeAssignments(db, 2026, 1, 2);
    QStringList seen;
    for (const Assignment& a : preview)
        seen << a.brief + ':' + a.kmcode + '=' + a.xmcode;
    // Nine entries: the ten cash movements minus hand-classed V4. V6 and V7 are missing because
    // cash-to-cash transfers get no item, and V4 keeps 06 rather than the 04 its wages would
    // propose.
    QCOMPARE(seen, (QStringList{"V1:100201=01", "V2:100202=01", "V3:100201=03", "V5:100201=05", "V8:1001=06",
                                "V9:100202=12", "V10:100201=14", "V11:100201=17", "V12:1001=01"}));
    // Index 5 is V9, the first month-2 voucher.
    QCOMPARE(preview.at(5).month, 2);
    QCOMPARE(preview.at(0).pzword, QStringLiteral("记-1"));
    // The table form of the preview has one row per assignment.
    QCOMPARE(AssignmentTable(preview, 2026, 1, 2).rows.size(), 9);

    // A month range leaves the other months alone.
    QCOMPARE(ProposeAssignments(db, 2026, 2, 2).size(), 4);

    QCOMPARE(WriteAssignments(db, preview), 9);
    QHash<QString, QString> stored;
    // Keyed by pid/xh so each preview entry can be found again by its line's identity.
    Query q = db.exec("select pid,xh,xjxm from zz_pzdetail");
    while (q.next())
        stored.insert(q.str(0) + '/' + q.str(1), q.str(2));
    int withItem = 0;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        withItem += it.value().isEmpty() ? 0 : 1;
    // Ten stored items: the nine written plus V4's hand-set 06.
    QCOMPARE(withItem, 10); // the nine written and the one classed by hand
    for (const Assignment& a : preview)
        QCOMPARE(stored.value(QString::number(a.pid) + '/' + QString::number(a.xh)), a.xmcode);
    // Writing did not overwrite the hand-set item.
    QCOMPARE(db.scalar("select xjxm from zz_pzdetail where pid=? and kmcode='100201'", {handPid}).toString(), QStringLiteral("06"));
    // Nothing is left to assign, and nothing is listed by the check.
    QVERIFY(ProposeAssignments(db, 2026, 1, 2).isEmpty());
    // Months 1 to 12 list no lines, so the uncassed transfer lines of V6 and V7 are not counted as
    // missing an item.
    QVERIFY(LinesWithoutItem(db, 2026, 1, 12).rows.isEmpty());
    // A proposal written twice (another user assigned meanwhile) changes nothing.
    QCOMPARE(WriteAssignments(db, preview), 0);
}

// Assigns every proposal, posts both months, and checks each 行次 of the small chart's statement
// against the figures worked from the fixture.
void TstCashFlow::statementSmallChart()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    buildFixture(db);
    // Assigned before posting, so every cash movement carries an item when the statement is built.
    WriteAssignments(db, ProposeAssignments(db, 2026, 1, 2));
    post(db, 2);

    // 行次, 本年累计金额 (months 1-2), 本月金额 (month 2), worked from the fixture.
    const double lines[][3] = {
        {1, 136390, 3390}, {2, 0, 0},      {3, 56500, 0}, {4, 30000, 0},      {5, 8000, 0},   {6, 800, 0},
        {7, 41090, 3390},  {8, 0, 0},      {9, 0, 0},     {10, 0, 0},         {11, 0, 0},     {12, 60000, 60000},
        {13, -60000, -60000}, {14, 100000, 100000}, {15, 0, 0}, {16, 0, 0}, {17, 1500, 1500}, {18, 0, 0},
        {19, 98500, 98500}, {20, 79590, 41890}, {21, 205000, 242700}, {22, 284590, 284590}};
    Reports::Workbook wb = statementFor(db, Reports::Chart::Small, 2);
    const Reports::Sheet& s = wb.currentSheet();
    QCOMPARE(s.name, QStringLiteral("2月"));
    QCOMPARE(s.cell(1, 4).text, QStringLiteral("会小企03表"));
    QCOMPARE(s.cell(3, 3).text, QStringLiteral("本年累计金额"));
    for (const auto& line : lines) {
        int row = 0;
        // Rows are found by the 行次 number in column 2 rather than by label; column 3 is year to
        // date and column 4 is the month.
        for (int r = 4; r <= s.LastRow() && !row; ++r)
            if (s.cell(r, 2).kind == Reports::Cell::Number && int(s.cell(r, 2).number) == int(line[0]))
                row = r;
        QVERIFY2(row > 0, qPrintable(QString("行次 %1").arg(line[0])));
        QCOMPARE(s.cell(row, 3).number, line[1]);
        QCOMPARE(s.cell(row, 4).number, line[2]);
    }
    // Every cash line was classed, so nothing is left unexplained in either column.
    const int un = rowOfLabel(s, QStringLiteral("未指定项目"));
    QVERIFY(un > 0);
    QCOMPARE(s.cell(un, 3).number, 0.0);
    QCOMPARE(s.cell(un, 4).number, 0.0);

    // The balance sheet's 货币资金 of the same month is the statement's closing figure.
    Reports::Workbook bs = Reports::ShippedStatement(Reports::Chart::Small, QStringLiteral("资产负债表"));
    Reports::AccountingFunctions fn(db, 2026, TestLayout());
    fn.month = 2;
    QCOMPARE(Reports::GenerateMonthReport(bs, fn, {}), Reports::MonthReportOutcome::Done);
    QCOMPARE(bs.currentSheet().cell(5, 3).number, 284590.0);

    // The command line's statement: the same figures for the month, and for months 1-2.
    const ReportTable month = Statement(db, 2026, 2, 2);
    QCOMPARE(statementValue(month.rows, "销售产成品、商品、提供劳务收到的现金", 2), 3390.0);
    QCOMPARE(statementValue(month.rows, "销售产成品、商品、提供劳务收到的现金", 3), 136390.0);
    QCOMPARE(statementValue(month.rows, "经营活动产生的现金流量净额", 3), 41090.0);
    QCOMPARE(statementValue(month.rows, "投资活动产生的现金流量净额", 2), -60000.0);
    QCOMPARE(statementValue(month.rows, "筹资活动产生的现金流量净额", 2), 98500.0);
    QCOMPARE(statementValue(month.rows, "未指定项目", 2), 0.0);
    QCOMPARE(statementValue(month.rows, "现金及现金等价物净增加额", 2), 41890.0);
    QCOMPARE(statementValue(month.rows, "加：期初现金及现金等价物余额", 2), 242700.0);
    QCOMPARE(statementValue(month.rows, "期末现金及现金等价物余额", 2), 284590.0);
    // Over months 1 and 2 the range opens at the year's 205 000 and rises by 79 590.
    const ReportTable both = Statement(db, 2026, 1, 2);
    QCOMPARE(statementValue(both.rows, "现金及现金等价物净增加额", 2), 79590.0);
    QCOMPARE(statementValue(both.rows, "加：期初现金及现金等价物余额", 2), 205000.0);
    QCOMPARE(statementValue(both.rows, "支付的职工薪酬", 2), 30000.0);

    // Month 1 alone.
    Reports::Workbook jan = statementFor(db, Reports::Chart::Small, 1);
    const Reports::Sheet& j = jan.currentSheet();
    const int net = rowOfLabel(j, QStringLiteral("四、现金净增加额"));
    QCOMPARE(j.cell(net, 4).number, 37700.0);
    QCOMPARE(j.cell(rowOfLabel(j, QStringLiteral("经营活动产生的现金流量净额")), 4).number, 37700.0);
    QCOMPARE(j.cell(rowOfLabel(j, QStringLiteral("五、期末现金余额")), 4).number, 242700.0);
}

// The same fixture under the enterprise chart, whose statement has one amount column, checked by
// label.
void TstCashFlow::statementEnterpriseChart()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    // The chart argument makes LayItems lay the enterprise items and rules.
    buildFixture(db, Reports::Chart::Enterprise);
    // The enterprise chart's codes: 主营业务收入 is 6001 there.
    db.exec("insert into zz_kmzd(kmcode,kmname,kmtype,fx) values('6001','主营业务收入','6','D')");
    // The sales lines are moved to 6001 before proposing, so the enterprise rules class them; 5001
    // stays in the account list unused.
    db.exec("update zz_pzdetail set kmcode='6001' where kmcode='5001'");
    WriteAssignments(db, ProposeAssignments(db, 2026, 1, 2));
    post(db, 2);

    Reports::Workbook wb = statementFor(db, Reports::Chart::Enterprise, 2);
    const Reports::Sheet& s = wb.currentSheet();
    QCOMPARE(s.cell(1, 3).text, QStringLiteral("会企03表"));
    // 本期金额 runs from the start of the year.
    const QList<QPair<QString, double>> expected{
        {"销售商品、提供劳务收到的现金", 136390},   {"经营活动现金流入小计", 136390},
        {"购买商品、接受劳务支付的现金", 56500},    {"支付给职工以及为职工支付的现金", 30000},
        {"支付的各项税费", 8000},                   {"支付其他与经营活动有关的现金", 800},
        {"经营活动现金流出小计", 95300},            {"经营活动产生的现金流量净额", 41090},
        {"购建固定资产、无形资产和其他长期资产支付的现金", 60000}, {"投资活动产生的现金流量净额", -60000},
        {"取得借款收到的现金", 100000},             {"分配股利、利润或偿付利息支付的现金", 1500},
        {"筹资活动产生的现金流量净额", 98500},      {"未指定项目", 0},
        {"五、现金及现金等价物净增加额", 79590},    {"加：期初现金及现金等价物余额", 205000},
        {"六、期末现金及现金等价物余额", 284590}};
    // Outflows 56 500 + 30 000 + 8 000 + 800 = 95 300 give the operating net 41 090; the totals
    // match the small chart's figures.
    for (const auto& [label, amount] : expected) {
        const int r = rowOfLabel(s, label);
        QVERIFY2(r > 0, qPrintable(label));
        QCOMPARE(s.cell(r, 2).number, amount);
    }
}

// Shows that unclassed cash lines are reported as 未指定项目, so the statement's totals still agree
// with 货币资金.
void TstCashFlow::unassignedLineShown()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    buildFixture(db);
    // Posted with no items written, so every cash movement falls under 未指定项目.
    post(db, 2);
    // Before any assignment every cash movement is unexplained, and the
    // statement still agrees with 货币资金.
    {
        Reports::Workbook wb = statementFor(db, Reports::Chart::Small, 2);
        const Reports::Sheet& s = wb.currentSheet();
        QCOMPARE(s.cell(rowOfLabel(s, "未指定项目"), 3).number, 79590.0);
        QCOMPARE(s.cell(rowOfLabel(s, "未指定项目"), 4).number, 41890.0);
        QCOMPARE(s.cell(rowOfLabel(s, "四、现金净增加额"), 3).number, 79590.0);
        QCOMPARE(s.cell(rowOfLabel(s, "经营活动产生的现金流量净额"), 3).number, 0.0);
        // Ten cash lines lack an item: one on each voucher except the transfers V6 and V7.
        QCOMPARE(LinesWithoutItem(db, 2026, 1, 2).rows.size(), 10);
    }
    // All but the loan's receipt assigned: the loan's 100 000 is what is left unexplained in month 2.
    WriteAssignments(db, ProposeAssignments(db, 2026, 1, 2));
    // Clearing V10's item moves its 100 000 receipt to 未指定项目 and leaves financing at −1 500 of
    // interest, while the net increase stays 41 890.
    db.exec("update zz_pzdetail set xjxm='' where brief='V10' and kmcode='100201'");
    Reports::Workbook wb = statementFor(db, Reports::Chart::Small, 2);
    const Reports::Sheet& s = wb.currentSheet();
    QCOMPARE(s.cell(rowOfLabel(s, "未指定项目"), 4).number, 100000.0);
    QCOMPARE(s.cell(rowOfLabel(s, "筹资活动产生的现金流量净额"), 4).number, -1500.0);
    QCOMPARE(s.cell(rowOfLabel(s, "四、现金净增加额"), 4).number, 41890.0);
    QCOMPARE(statementValue(Statement(db, 2026, 2, 2).rows, "未指定项目", 2), 100000.0);
    const ReportTable check = LinesWithoutItem(db, 2026, 1, 2);
    QCOMPARE(check.rows.size(), 1);
    // The single listed line is V10's; its amount is in column 4.
    QCOMPARE(check.rows.at(0).at(4).toDouble(), 100000.0);
}

// Covers item validation, refusing to delete an item in use, and rule numbering and matching.
void TstCashFlow::itemsAndRulesEditing()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    buildFixture(db);
    // The small chart lays 16 items; the first is the sales receipt item.
    QCOMPARE(ReadItems(db).size(), 16);
    QCOMPARE(ReadItems(db).first().name, QStringLiteral("销售产成品、商品、提供劳务收到的现金"));

    Item dup{"01", "重复", "J", "1", 30};
    // Each check returns the message text, and an empty string means the save may go ahead.
    QCOMPARE(CheckItemSave(db, true, QString(), dup), QStringLiteral("项目代码重复"));
    QCOMPARE(CheckItemSave(db, true, QString(), Item{"", "x"}), QStringLiteral("项目代码不能为空"));
    QCOMPARE(CheckItemSave(db, true, QString(), Item{"99", "x", "X"}), QStringLiteral("方向应为流入或流出"));

    // Month-1 assignments put 04 on V4's cash line, so the item is used in vouchers; 15 is only
    // used by a rule.
    WriteAssignments(db, ProposeAssignments(db, 2026, 1, 1));
    QCOMPARE(ItemDeleteRefusal(db, "04"), QStringLiteral("该项目已在凭证中使用，不能删除"));
    QCOMPARE(ItemDeleteRefusal(db, "15"), QStringLiteral("该项目已在分配规则中使用，不能删除"));
    // DeleteItem enforces the same refusal by throwing.
    QVERIFY_THROWS_EXCEPTION(VelmarError, DeleteItem(db, "04"));
    // 99 is new and unused, so it may be deleted, returning the count to 16.
    SaveItem(db, true, QString(), Item{"99", "收到的政府补助", "J", "1", 2});
    QCOMPARE(ItemDeleteRefusal(db, "99"), QString());
    DeleteItem(db, "99");
    QCOMPARE(ReadItems(db).size(), 16);

    // Rules: an item that does not exist is refused; a new rule is numbered after the last.
    QCOMPARE(CheckRuleSave(db, Rule{0, "5602", "D", "77"}), QStringLiteral("现金流量项目不存在"));
    // A new rule is numbered one past the seeded rules.
    const int xh = SaveRule(db, Rule{0, "5602", "D", "03"});
    QCOMPARE(xh, seededRules().size() + 1);
    // The new 5602 rule gives 03 to a sub-account through its prefix.
    QCOMPARE(Proposer(db).match("560201", "D"), QStringLiteral("03"));
    DeleteRule(db, xh);
    // After the rule is deleted, the same match drops back to 06.
    QCOMPARE(Proposer(db).match("560201", "D"), QStringLiteral("06"));
}

// A code the report workbooks read is not renamed under them (its amount would
// drop to 未指定项目); once the workbook reads the new code, the rename carries
// the lines and rules along and the statement shows the amount where it was.
void TstCashFlow::renamedCodeAndTheReports()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    buildFixture(db);
    WriteAssignments(db, ProposeAssignments(db, 2026, 1, 1));
    post(db, 1);
    const Item wages{"04A", "支付的职工薪酬", "D", "1", 4};
    // 04 is read by the shipped 现金流量表.xlsx, so renaming it to 04A is refused and the refusal names
    // that workbook.
    const QString refusal = CheckItemSave(db, false, "04", wages);
    QVERIFY2(refusal.contains(QStringLiteral("“现金流量表.xlsx”")), qPrintable(refusal));
    QVERIFY_THROWS_EXCEPTION(VelmarError, SaveItem(db, false, "04", wages));
    // The refused save changed nothing: the voucher line still carries 04 and no 04A item exists.
    QCOMPARE(db.scalar("select count(*) from zz_pzdetail where xjxm='04'").toInt(), 1);
    QCOMPARE(db.scalar("select count(*) from zz_xjxm where xmcode='04A'").toInt(), 0);
    // A workbook of the home's rep/ counts too, and an argument worked out is read as the report reads it.
    Reports::Workbook own = Reports::Workbook::NewReportWorkbook();
    // A user workbook whose argument is built from two concatenated strings; the check evaluates
    // the argument to "05", as the report would, and refuses the rename.
    own.sheet(0).cells[{2, 2}] = Reports::Cell{Reports::Cell::Text, QStringLiteral("?xjl(\"0\"+\"5\")*2")};
    Reports::WriteWorkbook(own, VelmarHome::subDir("rep") + "/税费.xlsx");
    QVERIFY2(CheckItemSave(db, false, "05", Item{"05A", "支付的税费", "D", "1", 5}).contains(QStringLiteral("“税费.xlsx”")),
             "税费.xlsx");
    // Name and 行次 change freely; so does a code no report reads.
    QCOMPARE(CheckItemSave(db, false, "04", Item{"04", "支付给职工的现金", "D", "1", 4}), QString());
    SaveItem(db, true, QString(), Item{"90", "收到的政府补助", "J", "1", 2});
    // Code 90 is read by no workbook, so renaming it to 91 is allowed.
    QCOMPARE(CheckItemSave(db, false, "90", Item{"91", "收到的政府补助", "J", "1", 2}), QString());

    // The statement changed to the new code first: the rename goes through.
    const QString path = Reports::ReportFolder(db) + "/现金流量表.xlsx";
    Reports::Workbook wb = Reports::ReadWorkbook(path);
    const int tpl = wb.sheetIndex(QStringLiteral("模版"));
    // The 模版 sheet reads ("04") in two places; both are rewritten before the rename is tried
    // again.
    QCOMPARE(wb.replace(tpl, QStringLiteral("(\"04\")"), QStringLiteral("(\"04A\")")), 2);
    Reports::WriteWorkbook(wb, path);
    SaveItem(db, false, "04", wages);
    // The rename carried V4's cash line and the one 04 rule over to 04A.
    QCOMPARE(db.scalar("select count(*) from zz_pzdetail where xjxm='04A'").toInt(), 1);
    QCOMPARE(db.scalar("select count(*) from zz_pzdetail where xjxm='04'").toInt(), 0);
    QCOMPARE(db.scalar("select count(*) from zz_xjgz where xmcode='04A'").toInt(), 1);
    QCOMPARE(db.scalar("select count(*) from zz_xjgz where xmcode='04'").toInt(), 0);
    Reports::Workbook month = Reports::ReadWorkbook(path);
    Reports::AccountingFunctions fn(db, 2026, TestLayout());
    fn.month = 1;
    QCOMPARE(Reports::GenerateMonthReport(month, fn, {}), Reports::MonthReportOutcome::Done);
    const Reports::Sheet& s = month.currentSheet();
    // The regenerated month-1 statement shows the wages where they were, with nothing left
    // unexplained.
    QCOMPARE(s.cell(rowOfLabel(s, "支付的职工薪酬"), 4).number, 30000.0);
    QCOMPARE(s.cell(rowOfLabel(s, "未指定项目"), 4).number, 0.0);
    QCOMPARE(statementValue(Statement(db, 2026, 1, 1).rows, "支付的职工薪酬", 2), 30000.0);
}

// LoadVoucher returns the lines in xh order, and each line carries its own stored item.
void TstCashFlow::voucherKeepsItem()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    buildFixture(db);
    // The pid comes from V4's 2211 line, but the item is set on the same voucher's cash line.
    const qint64 pid = db.scalar("select pid from zz_pzdetail where brief='V4' and kmcode='2211'").toLongLong();
    db.exec("update zz_pzdetail set xjxm='04' where pid=? and kmcode='100201'", {pid});
    const std::optional<Voucher> v = LoadVoucher(db, pid);
    QVERIFY(v);
    QCOMPARE(v->lines.at(1).xjxm, QStringLiteral("04"));
    QCOMPARE(v->lines.at(0).xjxm, QString());
}

// The journal export tags each classed cash line with its item after "cashflow:".
void TstCashFlow::journalTagsItem()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    buildFixture(db);
    WriteAssignments(db, ProposeAssignments(db, 2026, 1, 1));
    const QStringList lines = JournalText(db, TestFixture::session(), JournalRange{1, 1, false}).split('\n');
    QStringList tagged;
    for (const QString& l : lines)
        if (l.contains(QStringLiteral("cashflow:")))
            tagged << l.section(QStringLiteral("cashflow:"), 1).trimmed();
    // One tag per classed cash line, none on the transfers or the counter-lines.
    QCOMPARE(tagged, (QStringList{"01", "01", "03", "04", "05", "06"}));
}

// A set of the first schema (企业会计准则: 本年利润 under 4103), upgraded as it is
// opened, gets the chart's items and, once assigned, a statement that agrees with 货币资金.
void TstCashFlow::upgradedSetGetsItems()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    // Creates a home holding a first-schema set, which the engine upgrades on open.
    f.createFirstSchemaHome();
    Database db = f.engine().open("kvt001");
    // The upgrade laid the enterprise chart's 23 items and a non-empty rule list.
    QCOMPARE(ReadItems(db).size(), 23);
    QCOMPARE(ReadItems(db).first().name, QStringLiteral("销售商品、提供劳务收到的现金"));
    QVERIFY(!ReadRules(db).isEmpty());
    // Three cash lines need items, and all three are proposed and written.
    QCOMPARE(LinesWithoutItem(db, 2026, 1, 2).rows.size(), 3);
    QCOMPARE(WriteAssignments(db, ProposeAssignments(db, 2026, 1, 2)), 3);

    // Months 1 and 2 are posted: 收回货款 11 300 in, 支付货款 5 000 and 报销办公费 1 200.50 out.
    Reports::Workbook wb = statementFor(db, Reports::Chart::Enterprise, 2);
    const Reports::Sheet& s = wb.currentSheet();
    // Net 11 300 − 5 000 − 1 200.50 = 5 099.50; from the opening 55 000 that gives a closing 60
    // 099.50.
    const QList<QPair<QString, double>> expected{{"销售商品、提供劳务收到的现金", 11300},
                                                 {"购买商品、接受劳务支付的现金", 5000},
                                                 {"支付其他与经营活动有关的现金", 1200.50},
                                                 {"经营活动产生的现金流量净额", 5099.50},
                                                 {"未指定项目", 0},
                                                 {"五、现金及现金等价物净增加额", 5099.50},
                                                 {"加：期初现金及现金等价物余额", 55000},
                                                 {"六、期末现金及现金等价物余额", 60099.50}};
    for (const auto& [label, amount] : expected) {
        const int r = rowOfLabel(s, label);
        QVERIFY2(r > 0, qPrintable(label));
        QCOMPARE(s.cell(r, 2).number, amount);
    }
}

// The moc include below is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TstCashFlow)
#include "tst_cashflow.moc"
