/*
 * Tests the cashier's journal, statement import and hand entry, line matching and bank
 * reconciliation against the January vouchers and bank statement that cashierfixture.h lays into a
 * fresh account set. Most tests run once per database engine from TestEnv. Each test builds its
 * own Setup, fills in the statement where needed, and then calls AutoMatch and ManualMatch before
 * reading the state or the reconciliation. The helpers in the anonymous namespace turn results
 * into strings, so a whole journal or a reconciliation can be compared in a single QCOMPARE. The
 * last test carries the matched state into the next year and checks what is still outstanding
 * there.
 */
#include <QtTest>

#include "common/cashiercarry.h"
#include "common/errors.h"
#include "common/initializer.h"
#include "ledger/books/books.h"
#include "ledger/cashier/cashbook.h"
#include "ledger/cashier/reconcile.h"
#include "ledger/cashier/statements.h"
#include "tests/ledger/cashierfixture.h"
#include "tests/support/testsupport.h"

// The cashier's books over the hand-worked January of cashierfixture.h.
class TstCashier : public QObject {
    Q_OBJECT
private slots:
    void journal_data();
    void journal();
    void journalAgreesWithDetailLedger_data() { TestEnv::addEngineRows(); }
    void journalAgreesWithDetailLedger();
    void journalRefusals_data() { TestEnv::addEngineRows(); }
    void journalRefusals();
    void matchLines_data();
    void matchLines();
    void reconcileTheMonth_data() { TestEnv::addEngineRows(); }
    void reconcileTheMonth();
    void reconciliationMidMonth_data() { TestEnv::addEngineRows(); }
    void reconciliationMidMonth();
    void manualMatchRefusals_data() { TestEnv::addEngineRows(); }
    void manualMatchRefusals();
    void importMappingAndRepeats_data() { TestEnv::addEngineRows(); }
    void importMappingAndRepeats();
    void importRefusals_data();
    void importRefusals();
    void handEntryRefusals_data() { TestEnv::addEngineRows(); }
    void handEntryRefusals();
    void carriedIntoNextYear_data() { TestEnv::addEngineRows(); }
    void carriedIntoNextYear();
};

namespace {

// Two fixed decimals, so sums such as 8935.3 compare as the text 8935.30.
QString money(double v) { return QString::number(v, 'f', 2); }

struct Setup {
    // The members are built in declaration order, so f exists before db is created from it;
    // reordering the fields would break this.
    explicit Setup(const QString& engine) : f(engine), db(f.createAccountSet()), session(TestFixture::session({4, 2}))
    {
        // Lays the fixture's accounts and January vouchers into the new account set.
        CashierFixture::build(db);
    }
    TestFixture f;
    Database db;
    SessionContext session;
};

// "month|day|number|brief|method|number|other side|debit|credit|direction|balance"; zero days empty.
QStringList show(const Cashier::Journal& j)
{
    QStringList out;
    // Month and day are 0 on summary rows such as the day, month and year totals, and those print
    // as empty fields.
    auto n = [](int v) { return v ? QString::number(v) : QString(); };
    for (const Cashier::JournalRow& r : j.rows)
        out << QStringList{n(r.xmonth), n(r.xday), r.pzno, r.brief, r.jstp, r.jsno, r.dfkm, money(r.jje), money(r.dje), r.fx,
                           money(r.qmje)}
                   .join('|');
    return out;
}

// The month's statement typed in by hand, with the bank's balance at the start of the year.
void enterStatement(Setup& s)
{
    // The opening of 50000 matches the books' opening balance for the bank account, which is 52800
    // less the month's 47800 receipts plus its 45000 payments.
    Cashier::SetStatementOpening(s.db, "100201", 50000);
    for (const CashierFixture::S& l : CashierFixture::statement()) {
        Cashier::StatementLine line;
        line.kmcode = "100201";
        line.date = QDate::fromString(l.date, Qt::ISODate);
        line.jje = l.debit;
        line.dje = l.credit;
        line.jsno = l.jsno;
        line.brief = l.brief;
        Cashier::SaveStatementLine(s.db, s.session, line);
    }
}

// "date amount number" of a statement line and the voucher numbers it is matched with.
QStringList pairsOf(const Cashier::ReconcileState& st)
{
    // Groups voucher numbers by match number, because one statement line can be matched with
    // several voucher lines.
    QHash<qint64, QStringList> vouchers;
    for (const Cashier::BookLine& l : st.book)
        if (l.matchno)
            vouchers[l.matchno] << l.pzno;
    QStringList out;
    for (const Cashier::StatementEntry& e : st.statement)
        if (e.matchno)
            out << e.line.date.toString("MM-dd") + ' ' + money(e.line.jje + e.line.dje) + " -> " + vouchers.value(e.matchno).join(',');
    return out;
}

QStringList unmatched(const Cashier::ReconcileState& st)
{
    QStringList out;
    for (const Cashier::StatementEntry& e : st.statement)
        if (!e.matchno)
            out << "S " + e.line.date.toString("MM-dd") + ' ' + money(e.line.dje - e.line.jje);
    for (const Cashier::BookLine& l : st.book)
        if (!l.matchno)
            out << "V " + l.pzno + ' ' + money(l.jje - l.dje);
    return out;
}

// "book|+bank received|-bank paid|bank|+book received|-book paid|adjusted book|adjusted bank|difference"
QString figures(const Cashier::Reconciliation& r)
{
    // The adjusted book figure is the book balance plus the bank's unrecorded receipts less its
    // unrecorded payments. The adjusted bank figure is the bank balance plus the book's
    // outstanding receipts less its outstanding payments. The difference is adjusted book minus
    // adjusted bank.
    return QStringList{money(r.bookBalance), money(r.bankReceivedSum), money(r.bankPaidSum), money(r.bankBalance),
                       money(r.bookReceivedSum), money(r.bookPaidSum), money(r.bookAdjusted), money(r.bankAdjusted),
                       money(r.difference)}
        .join('|');
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    // The file is closed when f goes out of scope, so the import that follows reads the complete
    // bytes.
    return path;
}

} // namespace

void TstCashier::journal_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("engine");
    // Each case gives an account, a date range and the journal's formatted rows. For cash, 2000
    // brought forward plus 5000 less 300 gives 6700, and February's 200 payment leaves 6500, with
    // a year total of 5000 and 500.
    const QList<std::tuple<const char*, QString, QDate, QDate, QStringList>> cases{
        {"cash: two lines a day, then the next month", "1001", QDate(2026, 1, 1), QDate(2026, 2, 28),
         {"|||上年结转||||0.00|0.00|借|2000.00",
          "1|3|1|提取现金|||100201 工商银行|5000.00|0.00|借|7000.00",
          "1|3|11|购办公用品|||6602 管理费用|0.00|300.00|借|6700.00",
          "|||本日合计||||5000.00|300.00|借|6700.00",
          "|||本月合计||||5000.00|300.00|借|6700.00",
          "|||本年累计||||5000.00|300.00|借|6700.00",
          "2|2|1|付快递费|||6602 管理费用|0.00|200.00|借|6500.00",
          "|||本日合计||||0.00|200.00|借|6500.00",
          "|||本月合计||||0.00|200.00|借|6500.00",
          "|||本年累计||||5000.00|500.00|借|6500.00"}},
        // From the 10th: the days before are brought forward, the month's totals still count them.
        {"bank from the middle of the month", "100201", QDate(2026, 1, 10), QDate(2026, 1, 15),
         {"|||承前页||||0.00|0.00|借|67000.00",
          "1|10|4|付一月房租|转账支票|2202|6602 管理费用|0.00|6000.00|借|61000.00",
          "|||本日合计||||0.00|6000.00|借|61000.00",
          "1|12|6|付材料款|转账支票|2204|2202 应付账款|0.00|3000.00|借|58000.00",
          "|||本日合计||||0.00|3000.00|借|58000.00",
          "1|15|7|发放工资|网上银行||2211 应付职工薪酬|0.00|20000.00|借|38000.00",
          "|||本日合计||||0.00|20000.00|借|38000.00",
          "|||本月合计||||30000.00|42000.00|借|38000.00",
          "|||本年累计||||30000.00|42000.00|借|38000.00"}},
        {"bank: three lines of one voucher in a day, the month's totals", "100201", QDate(2026, 1, 20), QDate(2026, 1, 31),
         {"|||承前页||||0.00|0.00|借|35000.00",
          "1|20|8|收丁公司货款|电汇||1122 应收账款|4500.00|0.00|借|39500.00",
          "|||本日合计||||4500.00|0.00|借|39500.00",
          "1|22|9|收货款|转账支票||1122 应收账款|1000.00|0.00|借|40500.00",
          "1|22|9|收货款|转账支票||1122 应收账款|2500.00|0.00|借|43000.00",
          "1|22|9|收货款|转账支票||1122 应收账款|800.00|0.00|借|43800.00",
          "|||本日合计||||4300.00|0.00|借|43800.00",
          "1|28|10|收戊公司货款|转账支票||1122 应收账款|9000.00|0.00|借|52800.00",
          "|||本日合计||||9000.00|0.00|借|52800.00",
          "|||本月合计||||47800.00|45000.00|借|52800.00",
          "|||本年累计||||47800.00|45000.00|借|52800.00"}},
        // As the detail ledger: a period without lines shows no totals.
        {"a range without lines brings forward only", "100201", QDate(2026, 2, 1), QDate(2026, 2, 28),
         {"|||承前页||||0.00|0.00|借|52800.00"}},
    };
    // Every case is repeated for every engine, and the engine's name is added to the row name.
    for (const QString& engine : TestEnv::engines())
        for (const auto& [name, code, from, to, rows] : cases)
            QTest::newRow(qPrintable(QString("%1 [%2]").arg(name, engine))) << code << from << to << rows << engine;
}

void TstCashier::journal()
{
    QFETCH(QString, engine);
    QFETCH(QString, code);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, rows);
    Setup s(engine);
    const Cashier::Journal j = Cashier::CashJournal(s.db, s.session, {code, from, to, true});
    QCOMPARE(show(j), rows);
}

// At the end of each period the journal's totals and balance are the detail ledger's.
void TstCashier::journalAgreesWithDetailLedger()
{
    QFETCH(QString, engine);
    Setup s(engine);
    // With no dates the cash journal covers the year. Its January and February month and year
    // totals make four rows, and these must equal the detail ledger's period and year totals over
    // months 1 to 12.
    const Cashier::Journal j = Cashier::CashJournal(s.db, s.session, {"1001", {}, {}, true});
    const Books::Book b = Books::DetailLedger(s.db, s.session, {"1001", 1, 12, Books::PlainStyle, true});
    QList<QStringList> fromJournal, fromLedger;
    for (const Cashier::JournalRow& r : j.rows)
        if (r.kind == Cashier::JournalRow::MonthTotal || r.kind == Cashier::JournalRow::YearTotal)
            fromJournal << QStringList{money(r.jje), money(r.dje), money(r.qmje)};
    for (const Books::BookRow& r : b.rows)
        if (r.kind == Books::BookRow::PeriodTotal || r.kind == Books::BookRow::YearTotal)
            fromLedger << QStringList{money(r.jje), money(r.dje), money(r.qmje)};
    QCOMPARE(fromJournal, fromLedger);
    QCOMPARE(fromJournal.size(), 4);
}

void TstCashier::journalRefusals()
{
    QFETCH(QString, engine);
    Setup s(engine);
    auto refused = [&](const QString& code, const QDate& from, const QDate& to) {
        try {
            Cashier::CashJournal(s.db, s.session, {code, from, to, true});
        } catch (const VelmarError& e) {
            return e.message();
        }
        return QString();
    };
    // Refused for an account that is neither cash nor bank, for an unknown code, and for a range
    // whose end comes before its start.
    QCOMPARE(refused("1122", {}, {}), QString("1122 不是现金或银行存款科目"));
    QCOMPARE(refused("9999", {}, {}), QString("科目代码不存在"));
    QCOMPARE(refused("1001", QDate(2026, 2, 1), QDate(2026, 1, 1)), QString("截止日期不能早于起始日期"));
}

using Items = QList<Cashier::MatchItem>;
using Pairs = QList<QPair<qint64, qint64>>;

void TstCashier::matchLines_data()
{
    QTest::addColumn<Items>("statement");
    QTest::addColumn<Items>("book");
    QTest::addColumn<Pairs>("pairs");
    // Keys: statement lines 1.., voucher lines 101..; days counted from 0.
    QTest::newRow("opposite sides only: a payment never meets a receipt")
        << Items{{1, 0, -500, ""}} << Items{{101, 0, 500, ""}} << Pairs{};
    QTest::newRow("the settlement number before the nearer date")
        << Items{{1, 10, -300000, "2204"}} << Items{{101, 11, -300000, "2203"}, {102, 5, -300000, "2204"}}
        << Pairs{{1, 102}};
    // Statement 2 on day 20 is 1 day from voucher 102 and 8 days from voucher 101. Statement 1 on
    // day 10 is 2 days from 101 and 9 days from 102. Each takes its nearest voucher, whatever the
    // order in which the lists are given.
    QTest::newRow("the nearest date wins, whatever the order of the lists")
        << Items{{2, 20, 700, ""}, {1, 10, 700, ""}} << Items{{102, 19, 700, ""}, {101, 12, 700, ""}}
        << Pairs{{2, 102}, {1, 101}};
    // Day 30 against day 19 is 11 days apart, one more than the window allows.
    QTest::newRow("outside the window stays unmatched")
        << Items{{1, 30, 700, ""}} << Items{{101, 19, 700, ""}} << Pairs{};
    QTest::newRow("two as near: the earlier statement line takes it")
        << Items{{1, 10, 700, ""}, {2, 12, 700, ""}} << Items{{101, 11, 700, ""}} << Pairs{{1, 101}};
    // No voucher has number 9999, so the line is matched by date at 2 days away and the voucher's
    // own number is ignored.
    QTest::newRow("a number without its voucher falls back to the date")
        << Items{{1, 10, -800, "9999"}} << Items{{101, 12, -800, "2201"}} << Pairs{{1, 101}};
}

void TstCashier::matchLines()
{
    QFETCH(Items, statement);
    QFETCH(Items, book);
    QFETCH(Pairs, pairs);
    auto got = Cashier::MatchLines(statement, book, 10);
    // Both lists are sorted so that only the set of pairs is compared, not the order MatchLines
    // returns them in.
    std::sort(got.begin(), got.end());
    std::sort(pairs.begin(), pairs.end());
    QCOMPARE(got, pairs);
}

void TstCashier::reconcileTheMonth()
{
    QFETCH(QString, engine);
    Setup s(engine);
    enterStatement(s);
    const QDate end(2026, 1, 31);
    // Six statement lines pair up automatically. The 4300 deposit matches no single voucher line,
    // and the 4550 receipt differs from 记-8's 4500, so neither is paired.
    QCOMPARE(Cashier::AutoMatch(s.db, s.session, "100201", Cashier::DefaultMatchWindow, "出纳"), 6);
    Cashier::ReconcileState st = Cashier::ReadReconcileState(s.db, s.session, "100201");
    QCOMPARE(pairsOf(st), QStringList({"01-03 5000.00 -> 1", "01-06 30000.00 -> 2", "01-09 8000.00 -> 3",
                                       "01-11 6000.00 -> 4", "01-15 20000.00 -> 7", "01-17 3000.00 -> 6"}));
    QCOMPARE(unmatched(st), QStringList({"S 01-21 4550.00", "S 01-23 4300.00", "S 01-31 -150.00", "S 01-31 85.30",
                                         "V 5 -3000.00", "V 8 4500.00", "V 9 1000.00", "V 9 2500.00", "V 9 800.00",
                                         "V 10 9000.00"}));
    // Matching again finds nothing new.
    QCOMPARE(Cashier::AutoMatch(s.db, s.session, "100201", Cashier::DefaultMatchWindow, "出纳"), 0);
    // 8935.30 is 4550 + 4300 + 85.30 and 17800 is 4500 + 1000 + 2500 + 800 + 9000. The adjusted
    // book is 52800 + 8935.30 - 150 = 61585.30, and the adjusted bank is 46785.30 + 17800 - 3000,
    // which gives the same 61585.30.
    QCOMPARE(figures(Cashier::ReconciliationAt(s.db, s.session, "100201", end)),
             QString("52800.00|8935.30|150.00|46785.30|17800.00|3000.00|61585.30|61585.30|0.00"));

    // The deposit slip of three cheques, matched by hand.
    QList<QPair<qint64, int>> slip;
    qint64 slipLine = 0, differing = 0;
    QPair<qint64, int> v8;
    for (const Cashier::BookLine& l : st.book) {
        if (l.pzno == "9")
            slip << QPair<qint64, int>(l.pid, l.xh);
        if (l.pzno == "8")
            v8 = {l.pid, l.xh};
    }
    for (const Cashier::StatementEntry& e : st.statement) {
        if (qFuzzyCompare(e.line.dje, 4300.0))
            slipLine = e.line.id;
        if (qFuzzyCompare(e.line.dje, 4550.0))
            differing = e.line.id;
    }
    // One statement line against 记-9's three lines (1000 + 2500 + 800 = 4300). The amounts agree,
    // so no confirmation is needed.
    const qint64 manual = Cashier::ManualMatch(s.db, s.session, "100201", {slipLine}, slip, false, "出纳");
    // Matching the slip takes 4300 off both receipt columns: 4635.30 and 13500, and both adjusted
    // figures become 57285.30.
    QCOMPARE(figures(Cashier::ReconciliationAt(s.db, s.session, "100201", end)),
             QString("52800.00|4635.30|150.00|46785.30|13500.00|3000.00|57285.30|57285.30|0.00"));
    const Cashier::Reconciliation r = Cashier::ReconciliationAt(s.db, s.session, "100201", end);
    // 4550 and 85.30 are the bank receipts still outstanding; 记-5 with cheque 2203 is the book
    // payment still outstanding.
    QCOMPARE(r.bankReceived.size(), 2);
    QCOMPARE(r.bookPaid.first().text, QString("记-5 付材料款"));
    QCOMPARE(r.bookPaid.first().jsno, QString("2203"));

    // A pair differing in amount needs the user's word, and leaves the difference shown.
    try {
        Cashier::ManualMatch(s.db, s.session, "100201", {differing}, {v8}, false, "出纳");
        QFAIL("a match differing in amount was made");
    } catch (const VelmarError& e) {
        QCOMPARE(e.message(), QString("对账单金额 4550.00 与日记账金额 4500.00 不相等"));
    }
    // Passing true accepts the amounts that differ. Bank receipts fall to 85.30 and book receipts
    // to 9000. The adjusted book is 52800 + 85.30 - 150 = 52735.30 and the adjusted bank is
    // 46785.30 + 9000 - 3000 = 52785.30, which leaves -50.00.
    Cashier::ManualMatch(s.db, s.session, "100201", {differing}, {v8}, true, "出纳");
    const Cashier::Reconciliation withDifference = Cashier::ReconciliationAt(s.db, s.session, "100201", end);
    QCOMPARE(figures(withDifference), QString("52800.00|85.30|150.00|46785.30|9000.00|3000.00|52735.30|52785.30|-50.00"));
    const ReportTable t = Cashier::ReconciliationTable(withDifference);
    // The report table ends with the difference row holding the same -50.
    QCOMPARE(t.rows.last(), (QVariantList{"差额", -50.0, QVariant(), QVariant()}));

    // Undone, the slip's lines are outstanding again.
    Cashier::Unmatch(s.db, {manual});
    // Undoing only the slip match returns 4300 to both sides (4385.30 and 13300). The forced 4550
    // to 4500 pair stays, so the -50 remains.
    QCOMPARE(figures(Cashier::ReconciliationAt(s.db, s.session, "100201", end)),
             QString("52800.00|4385.30|150.00|46785.30|13300.00|3000.00|57035.30|57085.30|-50.00"));
    // A matched voucher line that is deleted frees its statement line.
    s.db.exec("delete from zz_pzdetail where pid=? and xh=?", {v8.first, v8.second});
    // Deleting a matched voucher line frees its statement line without a new automatic match,
    // since no other voucher line fits 4550.
    QCOMPARE(Cashier::AutoMatch(s.db, s.session, "100201", Cashier::DefaultMatchWindow, "出纳"), 0);
    QVERIFY(unmatched(Cashier::ReadReconcileState(s.db, s.session, "100201")).contains("S 01-21 4550.00"));
}

// At the 10th: 记-4 of the 10th reached the bank on the 11th, so it is still outstanding.
void TstCashier::reconciliationMidMonth()
{
    QFETCH(QString, engine);
    Setup s(engine);
    enterStatement(s);
    Cashier::AutoMatch(s.db, s.session, "100201", Cashier::DefaultMatchWindow, "出纳");
    // At the 10th the bank shows 67000 and the books 61000. The 6000 of 记-4 is the only
    // outstanding payment, so both adjusted figures are 61000.
    const Cashier::Reconciliation r = Cashier::ReconciliationAt(s.db, s.session, "100201", QDate(2026, 1, 10));
    QCOMPARE(figures(r), QString("61000.00|0.00|0.00|67000.00|0.00|6000.00|61000.00|61000.00|0.00"));
    QCOMPARE(r.bookPaid.size(), 1);
    QCOMPARE(r.bookPaid.first().date, QDate(2026, 1, 10));
}

void TstCashier::manualMatchRefusals()
{
    QFETCH(QString, engine);
    Setup s(engine);
    enterStatement(s);
    Cashier::AutoMatch(s.db, s.session, "100201", Cashier::DefaultMatchWindow, "出纳");
    const Cashier::ReconcileState st = Cashier::ReadReconcileState(s.db, s.session, "100201");
    // The first statement line, 01-03, was paired by AutoMatch, so it serves as an already matched
    // line.
    const qint64 matchedStatement = st.statement.first().line.id;
    QPair<qint64, int> free, cash;
    for (const Cashier::BookLine& l : st.book)
        if (l.pzno == "5")
            free = {l.pid, l.xh};
    cash = {free.first, 1}; // 记-5's other line is 2202, not the bank's
    auto refusal = [&](const QList<qint64>& ids, const QList<QPair<qint64, int>>& lines) {
        try {
            // true allows differing amounts, so each call fails on the selection itself and not on
            // a mismatch of amounts.
            Cashier::ManualMatch(s.db, s.session, "100201", ids, lines, true, "出纳");
        } catch (const VelmarError& e) {
            return e.message();
        }
        return QString();
    };
    // The calls are refused for an empty statement selection, for an already matched statement
    // line, for a voucher line of another account, and for an unknown statement line id.
    QCOMPARE(refusal({}, {free}), QString("请在对账单和日记账中各选择至少一行"));
    QCOMPARE(refusal({matchedStatement}, {free}), QString("对账单行 %1 已对账").arg(matchedStatement));
    QCOMPARE(refusal({st.statement.last().line.id}, {cash}),
             QString("凭证分录 %1:1 不是该科目本年的分录").arg(cash.first));
    QCOMPARE(refusal({999999}, {free}), QString("对账单行 999999 不属于该科目"));
}

void TstCashier::importMappingAndRepeats()
{
    QFETCH(QString, engine);
    Setup s(engine);
    QTemporaryDir dir;
    // The bank's own layout: two title rows, receipts before payments, no method column.
    const QByteArray csv = "工商银行对账单,,,,\n交易日期,摘要,收入,支出,凭证号\n"
                           "2026/1/3,现金支票,,\"5,000.00\",1001\n"
                           "20260106,\"汇入, 甲公司\",30000,,\n"
                           "2026-01-31,利息,85.3,,\n";
    const QString path = writeFile(dir, "jan.csv", csv);
    Cashier::StatementMapping map;
    // Column numbers count from 1 and 0 means the file has no such column. The income column feeds
    // the credit side and the expense column the debit side, and headerRows skips the bank's title
    // row and its column headings.
    map.date = 1;
    map.brief = 2;
    map.credit = 3;
    map.debit = 4;
    map.number = 5;
    map.method = 0;
    map.headerRows = 2;
    const Cashier::StatementImport in = Cashier::ImportStatement(s.db, s.session, "100201", path, map, "出纳");
    QVERIFY2(in.ok(), qPrintable(in.faults.value(0).message));
    // All three rows are saved. The quoted thousands separator in "5,000.00", the three date
    // layouts and the comma inside a quoted brief are all read.
    QCOMPARE(in.saved, 3);
    // The mapping is remembered for 100201 only; another account still reads the default mapping.
    QCOMPARE(Cashier::ReadStatementMapping(s.db, "100201"), map);
    QCOMPARE(Cashier::ReadStatementMapping(s.db, "1002"), Cashier::StatementMapping());
    QStringList lines;
    for (const Cashier::StatementLine& l : Cashier::StatementLines(s.db, "100201"))
        lines << QStringList{l.date.toString(Qt::ISODate), l.jsno, l.brief, money(l.jje), money(l.dje)}.join('|');
    // The bank's expense of 5000 is stored as jje and its incomes as dje, which is the opposite of
    // the file's column order.
    QCOMPARE(lines, QStringList({"2026-01-03|1001|现金支票|5000.00|0.00", "2026-01-06||汇入, 甲公司|0.00|30000.00",
                                 "2026-01-31||利息|0.00|85.30"}));

    // The same file again, and the same lines saved once more by the bank's site.
    const Cashier::StatementImport again = Cashier::ImportStatement(s.db, s.session, "100201", path, map, "出纳");
    // The identical file is refused as a whole, and the refusal names the earlier import.
    QCOMPARE(again.saved, 0);
    QVERIFY2(again.faults.value(0).message.startsWith("该对账单已于 "), qPrintable(again.faults.value(0).message));
    // Changing the line endings makes the bytes differ, so the file is no longer identical, but
    // every line is already present and the import is refused anyway.
    const QString copy = writeFile(dir, "jan-copy.csv", QByteArray(csv).replace("\n", "\r\n"));
    const Cashier::StatementImport resaved = Cashier::ImportStatement(s.db, s.session, "100201", copy, map, "出纳");
    QCOMPARE(resaved.faults.value(0).message, QString("该对账单的各行都已导入"));
    QCOMPARE(Cashier::StatementLines(s.db, "100201").size(), 3);

    // A GBK file, as Excel on Chinese Windows saves it, with the default mapping.
    const QByteArray gbk = QByteArray::fromHex("c8d5c6da2cd5aad2aa") + ",x,x,x,x\n" // 日期,摘要 (titles)
                           + "2026-01-31,,,150,," + QByteArray::fromHex("cad6d0f8b7d1") + "\n"; // 手续费
    const Cashier::StatementImport g =
        Cashier::ImportStatement(s.db, s.session, "100201", writeFile(dir, "gbk.csv", gbk), Cashier::StatementMapping(), "出纳");
    QVERIFY2(g.ok(), qPrintable(g.faults.value(0).message));
    // The brief compares equal to the Unicode text only if the file's bytes were decoded as GBK
    // and not read as UTF-8.
    QCOMPARE(Cashier::StatementLines(s.db, "100201").last().brief, QString("手续费"));
    QCOMPARE(Cashier::StatementLines(s.db, "100201").last().jje, 150.0);
}

void TstCashier::importRefusals_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("engine");
    const QByteArray head = "日期,结算方式,结算号,借方,贷方,摘要\n";
    // Row numbers count the header as row 1. The blank line in the "no date" case still counts, so
    // its bad row is 4. A file of titles only has no row to name and reports 0.
    const QList<std::tuple<const char*, QByteArray, int, QString>> cases{
        {"an amount that is no number", head + "2026-01-03,,,100,,a\n2026-01-04,,,1O0,,b\n", 3, "借方金额不是数字：1O0"},
        {"no date", head + "2026-01-03,,,100,,a\n\n,,,5,,b\n", 4, "日期无效："},
        {"both sides", head + "2026-01-03,,,100,20,a\n", 2, "借方和贷方只能有一方有金额"},
        {"neither side", head + "2026-01-03,,,0,,a\n", 2, "借方和贷方金额都为零"},
        {"outside the year", head + "2025-12-31,,,100,,a\n", 2, "日期 2025-12-31 不在本会计年度"},
        {"a day not in the calendar", head + "2026-02-30,,,100,,a\n", 2, "日期无效：2026-02-30"},
        {"titles only", head, 0, "文件中没有对账单行"},
    };
    for (const QString& engine : TestEnv::engines())
        for (const auto& [name, csv, row, message] : cases)
            QTest::newRow(qPrintable(QString("%1 [%2]").arg(name, engine))) << csv << row << message << engine;
}

// The whole file or nothing: the first fault names its row.
void TstCashier::importRefusals()
{
    QFETCH(QByteArray, csv);
    QFETCH(int, row);
    QFETCH(QString, message);
    QFETCH(QString, engine);
    Setup s(engine);
    QTemporaryDir dir;
    const Cashier::StatementImport in = Cashier::ImportStatement(s.db, s.session, "100201", writeFile(dir, "s.csv", csv),
                                                                 Cashier::StatementMapping(), "出纳");
    QCOMPARE(in.saved, 0);
    QCOMPARE(in.faults.value(0).row, row);
    QCOMPARE(in.faults.value(0).message, message);
    // A refused import saves no line and records no imported file, so importing the file again
    // after a correction is not taken as a repeat.
    QCOMPARE(Cashier::StatementLines(s.db, "100201").size(), 0);
    QCOMPARE(s.db.scalar("select count(*) from cn_stmtfile").toInt(), 0);
}

void TstCashier::handEntryRefusals()
{
    QFETCH(QString, engine);
    Setup s(engine);
    auto refusal = [&](const QString& code, double debit, double credit) {
        Cashier::StatementLine l;
        l.kmcode = code;
        l.date = QDate(2026, 1, 5);
        l.jje = debit;
        l.dje = credit;
        try {
            Cashier::SaveStatementLine(s.db, s.session, l);
        } catch (const VelmarError& e) {
            return e.message();
        }
        return QString();
    };
    QCOMPARE(refusal("1001", 10, 0), QString("1001 不是银行存款科目"));
    // 0.004 counts as zero once rounded to cents, so the line is refused as having no amount.
    QCOMPARE(refusal("100201", 0.004, 0), QString("借方和贷方金额都为零"));
    QCOMPARE(refusal("100201", 10.005, 0), QString());
    // 10.005 is accepted and stored rounded to 10.01.
    QCOMPARE(Cashier::StatementLines(s.db, "100201").first().jje, 10.01);
}

// The year carried forward as the carry does it on the new set's copy: what
// was not at the bank (or not in the books) at the year's end is outstanding
// in January, and the statement's opening is its closing balance.
void TstCashier::carriedIntoNextYear()
{
    QFETCH(QString, engine);
    Setup s(engine);
    enterStatement(s);
    Cashier::AutoMatch(s.db, s.session, "100201", Cashier::DefaultMatchWindow, "出纳");
    Cashier::ReconcileState st = Cashier::ReadReconcileState(s.db, s.session, "100201");
    QList<QPair<qint64, int>> slip;
    for (const Cashier::BookLine& l : st.book)
        if (l.pzno == "9")
            slip << QPair<qint64, int>(l.pid, l.xh);
    for (const Cashier::StatementEntry& e : st.statement)
        if (qFuzzyCompare(e.line.dje, 4300.0))
            Cashier::ManualMatch(s.db, s.session, "100201", {e.line.id}, slip, false, "出纳");

    // The carry runs first, and only then are the old year's vouchers and balances cleared; the
    // books then hold nothing but the 52800 opening of 2027.
    CarryCashierItems(s.db);
    for (const char* table : {"zz_pzdetail", "zz_pzmaster", "zz_kmye"})
        s.db.exec(QString("delete from ") + table);
    s.db.exec("insert into zz_kmye(xyear,xmonth,kmcode,jje,dje,jsl,dsl,jwje,dwje) values(2027,0,'100201',52800,0,0,0,0,0)");
    Initializer::WritePeriods(s.db, 2027);
    const SessionContext next = TestFixture::session({4, 2}, 2027);

    // The new statement opening is last year's bank closing balance, 46785.30.
    QCOMPARE(Cashier::StatementOpening(s.db, "100201"), 46785.30);
    st = Cashier::ReadReconcileState(s.db, next, "100201");
    // Matched pairs are not carried. Every line that was outstanding is carried, with its month
    // and day kept.
    QCOMPARE(unmatched(st), QStringList({"S 01-21 4550.00", "S 01-31 -150.00", "S 01-31 85.30", "V 5 -3000.00", "V 8 4500.00",
                                         "V 10 9000.00"}));
    // Reconciling January 2027 gives the same figures as the year's end did after the slip match,
    // 57285.30 on both sides.
    QCOMPARE(figures(Cashier::ReconciliationAt(s.db, next, "100201", QDate(2027, 1, 31))),
             QString("52800.00|4635.30|150.00|46785.30|13500.00|3000.00|57285.30|57285.30|0.00"));

    // January's statement clears the cheque of last year by its number.
    Cashier::StatementLine cheque;
    cheque.kmcode = "100201";
    cheque.date = QDate(2027, 1, 6);
    cheque.jje = 3000;
    cheque.jsno = "2203";
    Cashier::SaveStatementLine(s.db, next, cheque);
    // The new statement line matches 记-5 from last year through its cheque number, 2203.
    QCOMPARE(Cashier::AutoMatch(s.db, next, "100201", Cashier::DefaultMatchWindow, "出纳"), 1);
    const Cashier::Reconciliation r = Cashier::ReconciliationAt(s.db, next, "100201", QDate(2027, 1, 31));
    QCOMPARE(r.bookPaid.size(), 0);
    // 46785.30 less the 3000 cheque is 43785.30. No book payment is outstanding any more, and the
    // difference stays zero.
    QCOMPARE(money(r.bankBalance), QString("43785.30"));
    QCOMPARE(money(r.difference), QString("0.00"));
}

QTEST_MAIN(TstCashier)
#include "tst_cashier.moc"
