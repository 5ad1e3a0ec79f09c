/*
 * Checks the voucher list filter, its keyset paging, the refusal of bad number fields, the title
 * and message texts, batch review and un-review, and the voucher summary. The engine-driven tests
 * run once per database engine. Each of those builds a fresh Env: an account set seeded by
 * VoucherTestData plus the five vouchers of kVouchers, so pids 1 to 5 follow the array's order.
 * Listings are compared as name strings built by names(), which maps each row's pid back to
 * kVouchers. Batch review results are read back from zz_pzmaster, then the same call is repeated
 * and must change nothing.
 */
#include <QtTest>

#include "common/posting.h"
#include "common/routines.h"
#include "ledger/vouchers/review.h"
#include "ledger/vouchers/voucherquery.h"
#include "ledger/vouchers/vouchersum.h"
#include "tests/ledger/vouchertestdata.h"
#include "tests/support/testsupport.h"

// Registering VoucherFilter as a metatype lets filter_data() use it as a data column and filter()
// read it with QFETCH.
Q_DECLARE_METATYPE(VoucherFilter)

// The voucher list's filter, its rows, batch review and the voucher summary,
// on the core functions the windows render.
class TstPzQuery : public QObject {
    Q_OBJECT
private slots:
    void filter_data();
    void filter();
    // The test bodies fetch an "engine" column, so the data functions that only call
    // TestEnv::addEngineRows get that column from it.
    void detailRows_data() { TestEnv::addEngineRows(); }
    void detailRows();
    // Has no engine column: the refusal is checked once, on an sqlite account set.
    void numbersRefused_data();
    void numbersRefused();
    void titles();
    void batchReview_data();
    void batchReview();
    void batchReviewPassesOverChangedVouchers_data() { TestEnv::addEngineRows(); }
    void batchReviewPassesOverChangedVouchers();
    void summary_data() { TestEnv::addEngineRows(); }
    void summary();
    void summaryMatchesPostedBalances_data() { TestEnv::addEngineRows(); }
    void summaryMatchesPostedBalances();
};

namespace {

// One master row to insert; checked and posted go into checkflag and regflag as 0 or 1, and a set
// flag also fills in a fixed reviewer or poster name.
struct Spec {
    const char* name; // also the voucher's number: "m/type-no"
    int month;
    const char* date;
    const char* type;
    const char* no;
    const char* maker;
    int checked, posted;
};

// Five vouchers over three periods; one dated in February but entered in
// period 3, one prepared by an operator whose name holds a quote.
const Spec kVouchers[] = {
    {"1/0-0001", 1, "2026-01-15", "0", "0001", "张制", 0, 0},
    {"2/1-0001", 2, "2026-02-10", "1", "0001", "李四", 1, 0},
    {"3/0-0001", 3, "2026-03-05", "0", "0001", "O'Brien", 1, 1},
    {"3/0-0002", 3, "2026-02-28", "0", "0002", "张制", 0, 0},
    {"3/0-0010", 3, "2026-03-20", "0", "0010", "admin", 0, 0},
};

// Each voucher: 560203 (with items) and 100201 debit, 1001 credit; amounts by position.
void addVouchers(Database& db)
{
    // pid counts from 1 in array order, which names() relies on; amounts grow with it, e.g. pid 3
    // gives a=300, two debit lines of 300, one credit of 600, and a master total of 600.
    qint64 pid = 0;
    for (const Spec& v : kVouchers) {
        ++pid;
        const double a = 100.0 * pid;
        db.exec("insert into zz_pzmaster(pid,xyear,xmonth,pztp,pzno,djdate,fj,jhjje,dhjje,djpsn,checkflag,checkpsn,"
                "regflag,regpsn) values(?,2026,?,?,?,?,'1',?,?,?,?,?,?,?)",
                {pid, v.month, v.type, v.no, v.date, 2 * a, 2 * a, QString::fromUtf8(v.maker), v.checked,
                 v.checked ? "王审" : "", v.posted, v.posted ? "李记" : ""});
        // Two debit lines of a and one credit line of 2a keep every voucher balanced; only the
        // bank line carries a settlement type and number.
        db.exec("insert into zz_pzdetail(pid,xh,brief,kmcode,hscode,jstp,jsno,jje,dje) values"
                "(?,1,'差旅','560203','01:001,02:005','',''  ,?,0),"
                "(?,2,'存款','100201','','02','ZZ-9',?,0),"
                "(?,3,'付现','1001','','','',0,?)",
                {pid, a, pid, a, pid, 2 * a});
    }
}

QString names(const QList<VoucherListRow>& rows)
{
    QStringList r;
    for (const VoucherListRow& row : rows)
        r << kVouchers[row.pid - 1].name + (row.xh ? "#" + QString::number(row.xh) : QString());
    return r.join(' ');
}

// Only the dates are set; the period range keeps VoucherFilter's defaults, which the "whole year"
// row shows list all five vouchers.
VoucherFilter wholeYear()
{
    VoucherFilter f;
    f.dateFrom = QDate(2026, 1, 1);
    f.dateTo = QDate(2026, 12, 31);
    return f;
}

// f is declared before db, so it is built first and db's initializer can call
// f.createAccountSet().
struct Env {
    explicit Env(const QString& engine) : f(engine), db(f.createAccountSet())
    {
        VoucherTestData::seed(db);
        addVouchers(db);
    }
    TestFixture f;
    Database db;
};

} // namespace

// Each case starts from wholeYear(), applies its change and expects a space-joined names() string,
// repeated for every engine.
void TstPzQuery::filter_data()
{
    TestEnv::addEngineColumn();
    QTest::addColumn<VoucherFilter>("filter");
    QTest::addColumn<QString>("listed");
    for (const QString& e : TestEnv::engines()) {
        auto row = [&](const char* name, const std::function<void(VoucherFilter&)>& change, const char* listed) {
            VoucherFilter f = wholeYear();
            change(f);
            QTest::newRow(qPrintable(e + ": " + name)) << e << f << QString::fromUtf8(listed);
        };
        row("whole year", [](VoucherFilter&) {}, "1/0-0001 2/1-0001 3/0-0001 3/0-0002 3/0-0010");
        // A reversed period range is not swapped; it lists nothing.
        row("periods 3 to 2 list nothing", [](VoucherFilter& f) { f.monthFrom = 3, f.monthTo = 2; }, "");
        // Period and dates must both hold: pid 4 is in period 3 but dated 2026-02-28, outside
        // March, so it drops out.
        row("period in range, dated outside the dates", [](VoucherFilter& f) {
            f.monthFrom = f.monthTo = 3;
            f.dateFrom = QDate(2026, 3, 1);
            f.dateTo = QDate(2026, 3, 31);
        }, "3/0-0001 3/0-0010");
        // The dates now reach from February to year end, so pid 4 stays, while pid 2, dated in
        // February but in period 2, is left out by the period.
        row("dated in range, period outside the periods", [](VoucherFilter& f) {
            f.monthFrom = f.monthTo = 3;
            f.dateFrom = QDate(2026, 2, 1);
        }, "3/0-0001 3/0-0002 3/0-0010");
        row("one type", [](VoucherFilter& f) { f.pztp = "1"; }, "2/1-0001");
        // As numbers 2 to 10 take in 0002 and 0010 but not 0001; compared as text, "0010" would
        // sort before "2".
        row("numbers 2 to 10, compared as numbers", [](VoucherFilter& f) { f.pznoFrom = "2", f.pznoTo = "10"; },
            "3/0-0002 3/0-0010");
        // The spaces are trimmed and an empty lower bound is open, so the three vouchers numbered
        // 0001 remain.
        row("only a last number", [](VoucherFilter& f) { f.pznoTo = " 1 "; }, "1/0-0001 2/1-0001 3/0-0001");
        row("not reviewed", [](VoucherFilter& f) { f.checked = FlagFilter::Off; }, "1/0-0001 3/0-0002 3/0-0010");
        row("reviewed", [](VoucherFilter& f) { f.checked = FlagFilter::On; }, "2/1-0001 3/0-0001");
        row("posted", [](VoucherFilter& f) { f.posted = FlagFilter::On; }, "3/0-0001");
        row("reviewed, not posted", [](VoucherFilter& f) { f.checked = FlagFilter::On, f.posted = FlagFilter::Off; },
            "2/1-0001");
        row("preparer whose name holds a quote", [](VoucherFilter& f) { f.djpsn = "O'Brien"; }, "3/0-0001");
        // The operator made pids 1 and 4; period 2 onwards drops pid 1.
        row("preparer and period", [](VoucherFilter& f) { f.djpsn = "张制", f.monthFrom = 2; }, "3/0-0002");
        row("reviewer", [](VoucherFilter& f) { f.checkpsn = "王审"; }, "2/1-0001 3/0-0001");
        row("poster", [](VoucherFilter& f) { f.regpsn = "李记"; }, "3/0-0001");
        // The quotes and comparison text are matched as a literal name, so nothing is listed and
        // no error is raised.
        row("a name that matches nobody, quote and all", [](VoucherFilter& f) { f.djpsn = "x' or '1'='1"; }, "");
        // With showDetail each voucher yields its three lines, ordered by voucher and then by xh.
        row("lines of the reviewed", [](VoucherFilter& f) { f.checked = FlagFilter::On, f.showDetail = true; },
            "2/1-0001#1 2/1-0001#2 2/1-0001#3 3/0-0001#1 3/0-0001#2 3/0-0001#3");
    }
}

void TstPzQuery::filter()
{
    QFETCH(QString, engine);
    QFETCH(VoucherFilter, filter);
    QFETCH(QString, listed);
    Env env(engine);
    const QList<VoucherListRow> rows = VoucherList(env.db, filter);
    QCOMPARE(names(rows), listed);
    // The keys the window pages by are the rows' keys, in the same order.
    QList<VoucherListKey> keys;
    for (const VoucherListRow& r : rows)
        keys << r.key();
    QCOMPARE(VoucherListKeys(env.db, filter), keys);
}

void TstPzQuery::detailRows()
{
    QFETCH(QString, engine);
    Env env(engine);
    VoucherFilter f = wholeYear();
    f.showDetail = true;
    const QList<VoucherListKey> keys = VoucherListKeys(env.db, f);
    // Five vouchers of three lines each give 15 line keys.
    QCOMPARE(keys.size(), 15);
    // Read four at a time after the last one read, lines or vouchers, the keys are the whole list's.
    for (const bool lines : {true, false}) {
        VoucherFilter g = f;
        g.showDetail = lines;
        const QList<VoucherListKey> whole = VoucherListKeys(env.db, g);
        QList<VoucherListKey> chunks, chunk;
        do {
            // The first read has no cursor; later reads start after the last key so far. 15 line
            // keys come as 4, 4, 4, 3 and five voucher keys as 4, 1; a chunk shorter than 4 ends
            // the loop.
            chunk = VoucherListKeys(env.db, g, chunks.isEmpty() ? nullptr : &chunks.last(), 4);
            QVERIFY(chunk.size() <= 4);
            chunks += chunk;
        } while (chunk.size() == 4);
        QCOMPARE(chunks, whole);
        QCOMPARE(VoucherListCount(env.db, g), int(whole.size()));
    }
    // A page that starts and ends inside vouchers holds exactly the rows between.
    const QList<VoucherListRow> page = VoucherListRows(env.db, f, keys[4], keys[9]);
    QCOMPARE(names(page), QStringLiteral("2/1-0001#2 2/1-0001#3 3/0-0001#1 3/0-0001#2 3/0-0001#3 3/0-0002#1"));

    // Pid 2 has type "1" and a=200, so its bank line debits 200 and its master total is 400; the
    // type, account and settlement names shown come from the seeded data.
    const VoucherListRow& bank = page[0];
    QCOMPARE(bank.pztp, QStringLiteral("付款"));
    QCOMPARE(bank.pzno, QStringLiteral("0001"));
    QCOMPARE(bank.djdate, QStringLiteral("2026-02-10"));
    QCOMPARE(bank.kmcode, QStringLiteral("100201"));
    QCOMPARE(bank.kmname, QStringLiteral("工商银行"));
    QCOMPARE(bank.fx, QStringLiteral("借"));
    QCOMPARE(bank.jstp, QStringLiteral("转账支票"));
    QCOMPARE(bank.jsno, QStringLiteral("ZZ-9"));
    QCOMPARE(bank.jje, 200.0);
    QCOMPARE(bank.jhjje, 400.0);
    QCOMPARE(bank.checkpsn, QStringLiteral("王审"));
    QVERIFY(bank.checked && !bank.posted);
    // page[1] is pid 2's credit line, 2a = 400.
    QCOMPARE(page[1].dje, 400.0);
    // 方向 is the line's side: the cash account's credit line reads "贷".
    QCOMPARE(page[1].kmcode, QStringLiteral("1001"));
    QCOMPARE(page[1].fx, QStringLiteral("贷"));
    QCOMPARE(page[1].jstp, QString());

    // Without lines a voucher is one row and the line columns stay empty.
    const QList<VoucherListRow> vouchers = VoucherList(env.db, wholeYear());
    QCOMPARE(vouchers.size(), 5);
    // vouchers[2] is pid 3, the only posted voucher, so its poster name is filled in.
    QCOMPARE(vouchers[2].xh, 0);
    QCOMPARE(vouchers[2].kmcode, QString());
    QCOMPARE(vouchers[2].regpsn, QStringLiteral("李记"));
}

void TstPzQuery::numbersRefused_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("refused");
    QTest::newRow("blank") << "" << "  " << false;
    QTest::newRow("digits with spaces around") << " 12 " << "0034" << false;
    QTest::newRow("letters") << "12a" << "" << true;
    QTest::newRow("statement text") << "" << "1 or 1=1" << true;
    QTest::newRow("negative") << "-1" << "" << true;
    QTest::newRow("full-width digits") << "１２" << "" << true;
    // Ten digits count as too long here and are refused.
    QTest::newRow("longer than a number") << "1234567890" << "" << true;
}

void TstPzQuery::numbersRefused()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, refused);
    // An empty message means the pair is accepted.
    QCOMPARE(VoucherNumberRefusal(from, to).isEmpty(), !refused);
    if (!refused)
        return;
    // The core refuses as well, before any statement: the message, not a database error.
    TestFixture f(QStringLiteral("sqlite"));
    Database db = f.createAccountSet();
    VoucherFilter filter = wholeYear();
    filter.pznoFrom = from;
    filter.pznoTo = to;
    // A database error fails the test on its own; the refusal must come as a VelmarError with the
    // same text VoucherNumberRefusal gives.
    try {
        VoucherListKeys(db, filter);
        QFAIL("a number field with other characters was accepted");
    } catch (const DbError&) {
        QFAIL("the number reached the database");
    } catch (const VelmarError& e) {
        QCOMPARE(e.message(), VoucherNumberRefusal(from, to));
    }
}

void TstPzQuery::titles()
{
    // A range whose start equals its end prints a single period, and a single date likewise.
    QCOMPARE(VoucherListTitle("明远商贸", 2026, 1, 3), QStringLiteral("单位：明远商贸        会计期：2026年第1期～第3期"));
    QCOMPARE(VoucherListTitle("明远商贸", 2026, 4, 4), QStringLiteral("单位：明远商贸        会计期：2026年第4期"));
    QCOMPARE(VoucherSumTitle("明远商贸", QDate(2026, 1, 1), QDate(2026, 1, 31)),
             QStringLiteral("单位：明远商贸        凭证日期：2026-01-01～2026-01-31"));
    QCOMPARE(VoucherSumTitle("明远商贸", QDate(2026, 1, 5), QDate(2026, 1, 5)),
             QStringLiteral("单位：明远商贸        凭证日期：2026-01-05"));
    // With nothing to do the message depends on the direction: review or un-review.
    QCOMPARE(BatchReviewMessage(true, 0), QStringLiteral("没有需要审核的凭证"));
    QCOMPARE(BatchReviewMessage(false, 0), QStringLiteral("没有需要弃审的凭证"));
    QCOMPARE(BatchReviewMessage(true, 3), QStringLiteral("审核完毕，共 3 张凭证"));
}

void TstPzQuery::batchReview_data()
{
    TestEnv::addEngineColumn();
    // "missing" deletes the params row for 24; any other value is written to it.
    QTest::addColumn<QString>("param24");
    QTest::addColumn<QString>("operatorName");
    QTest::addColumn<bool>("review");
    QTest::addColumn<bool>("lines");
    QTest::addColumn<int>("changed");
    // Unreviewed vouchers show "0/", since their checkpsn was inserted empty.
    QTest::addColumn<QString>("after"); // checkflag/checkpsn of the five vouchers
    for (const QString& e : TestEnv::engines()) {
        auto row = [&](const char* name) -> QTestData& { return QTest::newRow(qPrintable(e + ": " + name)) << e; };
        // Pids 1, 4 and 5 are unreviewed, giving 3 changes; pids 2 and 3 keep their reviewer.
        row("review: the unreviewed, each once") << "1" << "王审" << true << false << 3
                                                 << "1/王审 1/王审 1/王审 1/王审 1/王审";
        // Line keys name each pid three times, yet each voucher is counted once.
        row("review by lines: a voucher of three lines counted once") << "1" << "王审" << true << true << 3
                                                                      << "1/王审 1/王审 1/王审 1/王审 1/王审";
        // With 24 at "0" the operator who made pids 1 and 4 may not review them, so only pid 5
        // changes; missing and empty settings act the same.
        row("own vouchers passed over while forbidden") << "0" << "张制" << true << false << 1
                                                        << "0/ 1/王审 1/王审 0/ 1/张制";
        row("own vouchers passed over while the setting is missing") << "missing" << "张制" << true << false << 1
                                                                     << "0/ 1/王审 1/王审 0/ 1/张制";
        row("own vouchers passed over while the setting is empty") << "" << "张制" << true << false << 1
                                                                   << "0/ 1/王审 1/王审 0/ 1/张制";
        row("own vouchers reviewed while allowed") << "1" << "张制" << true << false << 3
                                                   << "1/张制 1/王审 1/王审 1/张制 1/张制";
        // Pid 2 is cleared; pid 3 is posted and stays reviewed; the rest were unreviewed already.
        row("un-review keeps posted vouchers reviewed") << "1" << "王审" << false << false << 1
                                                        << "0/ 0/ 1/王审 0/ 0/";
        // The operator made pid 2 and pid 3 is posted, so nothing changes.
        row("un-review of own vouchers forbidden too") << "0" << "李四" << false << true << 0
                                                       << "0/ 1/王审 1/王审 0/ 0/";
    }
}

void TstPzQuery::batchReview()
{
    QFETCH(QString, engine);
    QFETCH(QString, param24);
    QFETCH(QString, operatorName);
    QFETCH(bool, review);
    QFETCH(bool, lines);
    QFETCH(int, changed);
    QFETCH(QString, after);
    Env env(engine);
    if (param24 == QLatin1String("missing"))
        env.db.exec("delete from params where pid=?", {24});
    else
        WriteParam(env.db, 24, param24);
    SessionContext s = TestFixture::session();
    s.OperatorName = operatorName;
    VoucherFilter f = wholeYear();
    f.showDetail = lines;
    QList<qint64> pids;
    // With lines a pid appears once per line, so the list holds repeats.
    for (const VoucherListKey& k : VoucherListKeys(env.db, f))
        pids << k.pid;
    QCOMPARE(BatchReview(env.db, s, pids, review), changed);
    QStringList states;
    Query q = env.db.exec("select checkflag,checkpsn from zz_pzmaster order by pid");
    while (q.next())
        states << QString("%1/%2").arg(q.i(0)).arg(q.str(1));
    QCOMPARE(states.join(' '), after);
    // Done again, nothing is left to do.
    QCOMPARE(BatchReview(env.db, s, pids, review), 0);
}

// The pid list is read first, then the vouchers change under it, as when a window's list has gone
// stale.
void TstPzQuery::batchReviewPassesOverChangedVouchers()
{
    QFETCH(QString, engine);
    Env env(engine);
    WriteParam(env.db, 24, "1");
    const SessionContext s = TestFixture::session();
    VoucherFilter f = wholeYear();
    f.checked = FlagFilter::Off;
    QList<qint64> pids;
    for (const VoucherListKey& k : VoucherListKeys(env.db, f))
        pids << k.pid;
    QCOMPARE(pids, (QList<qint64>{1, 4, 5}));
    // Since the list was read: one voucher was reviewed by someone else, one
    // deleted, and a new unreviewed one was entered that the list never showed.
    env.db.exec("update zz_pzmaster set checkflag=1,checkpsn='钱审' where pid=1");
    DeleteVoucher(env.db, 4);
    env.db.exec("insert into zz_pzmaster(pid,xyear,xmonth,pztp,pzno,djdate,djpsn) values(9,2026,3,'0','0011','2026-03-21','张制')");
    // Only pid 5 changes: pid 1 is already reviewed, pid 4 is gone, and pid 9 was never in the
    // list.
    QCOMPARE(BatchReview(env.db, s, pids, true), 1);
    QCOMPARE(env.db.scalar("select checkpsn from zz_pzmaster where pid=1").toString(), QStringLiteral("钱审"));
    // Setting 24 is "1", so pid 5 is reviewed under the session's operator name, checked here as
    // "admin".
    QCOMPARE(env.db.scalar("select checkpsn from zz_pzmaster where pid=5").toString(), QStringLiteral("admin"));
    QCOMPARE(env.db.scalar("select checkflag from zz_pzmaster where pid=9").toInt(), 0);
    QCOMPARE(env.db.scalar("select count(*) from zz_pzmaster where pid=4").toInt(), 0);

    // A voucher posted since the list was read stays reviewed on un-review.
    env.db.exec("update zz_pzmaster set regflag=1,regpsn='李记' where pid=5");
    // Pid 1 is unreviewed; pid 5, now posted, keeps checkflag 1.
    QCOMPARE(BatchReview(env.db, s, {1, 5}, false), 1);
    QCOMPARE(env.db.scalar("select checkflag from zz_pzmaster where pid=5").toInt(), 1);

    // A list longer than one statement's share of values is still one batch.
    QList<qint64> many;
    // 3600 ids with repeats of 5 and 9 and 1200 unknown ids; pid 5 is already reviewed, so only
    // pid 9 changes.
    for (int i = 0; i < 1200; ++i)
        many << 5 << 9 << 1000 + i;
    QCOMPARE(BatchReview(env.db, s, many, true), 1);
}

void TstPzQuery::summary()
{
    QFETCH(QString, engine);
    Env env(engine);
    // First-level codes are 4 digits, so 560203 rolls up to 5602 and 100201 to 1002.
    const AccountCodeLayout layout = TestFixture::session({4, 2, 2}).CodeLayout;
    auto text = [](const QList<VoucherSumRow>& rows) {
        QStringList r;
        for (const VoucherSumRow& row : rows)
            r << QString("%1 %2 %3/%4").arg(row.kmcode, row.kmname).arg(row.jje).arg(row.dje);
        return r.join("; ");
    };
    VoucherSumFilter f;
    f.dateFrom = QDate(2026, 1, 1);
    f.dateTo = QDate(2026, 12, 31);
    // Sub-accounts roll up under their first-level code; reviewed or not, every voucher counts.
    QCOMPARE(text(VoucherSummary(env.db, layout, f)),
             QStringLiteral("1001 库存现金 0/3000; 1002 银行存款 1500/0; 5602 管理费用 1500/0"));
    f.posted = FlagFilter::On;
    // Only pid 3 is posted: 300 debit each, 600 credit.
    QCOMPARE(text(VoucherSummary(env.db, layout, f)),
             QStringLiteral("1001 库存现金 0/600; 1002 银行存款 300/0; 5602 管理费用 300/0"));
    f.posted = FlagFilter::Off;
    f.pztp = "0";
    f.pznoFrom = "2";
    // Unposted, type 0 and number from 2 leave pids 4 and 5: 400+500 = 900.
    QCOMPARE(text(VoucherSummary(env.db, layout, f)),
             QStringLiteral("1001 库存现金 0/1800; 1002 银行存款 900/0; 5602 管理费用 900/0"));
    // The date range decides, not the period: 2026-02-28 of period 3 is in February.
    f = {};
    f.dateFrom = QDate(2026, 2, 1);
    f.dateTo = QDate(2026, 2, 28);
    // February dates hold pids 2 and 4: 200+400 = 600 per debit account.
    QCOMPARE(text(VoucherSummary(env.db, layout, f)),
             QStringLiteral("1001 库存现金 0/1200; 1002 银行存款 600/0; 5602 管理费用 600/0"));
    f.dateFrom = QDate(2026, 6, 1);
    f.dateTo = QDate(2026, 6, 30);
    QVERIFY(VoucherSummary(env.db, layout, f).isEmpty());
    // A line on a code no first-level account has keeps an empty name.
    env.db.exec("insert into zz_pzdetail(pid,xh,kmcode,jje,dje) values(1,4,'9999',5,0)");
    f.dateFrom = QDate(2026, 1, 1);
    f.dateTo = QDate(2026, 1, 31);
    QCOMPARE(text(VoucherSummary(env.db, layout, f)),
             QStringLiteral("1001 库存现金 0/200; 1002 银行存款 100/0; 5602 管理费用 100/0; 9999  5/0"));
}

void TstPzQuery::summaryMatchesPostedBalances()
{
    QFETCH(QString, engine);
    Env env(engine);
    const SessionContext s = TestFixture::session({4, 2, 2});
    // Only pid 1 is in period 1; reviewing it lets the posting count exactly one voucher.
    env.db.exec("update zz_pzmaster set checkflag=1,checkpsn='王审' where xmonth=1");
    QCOMPARE(Posting::PostPeriod(env.db, TestLayout(), 2026, 1, "李记"), 1);
    VoucherSumFilter f;
    const QPair<QDate, QDate> january = PeriodDates(env.db, 1);
    QCOMPARE(january.first, QDate(2026, 1, 1));
    f.dateFrom = january.first;
    f.dateTo = january.second;
    const QList<VoucherSumRow> rows = VoucherSummary(env.db, s.CodeLayout, f);
    QVERIFY(!rows.isEmpty());
    double debit = 0, credit = 0;
    for (const VoucherSumRow& r : rows) {
        // Each summary code must have a January balance row with the same debit and credit totals.
        Query q = env.db.exec("select jje,dje from zz_kmye where xyear=2026 and xmonth=1 and kmcode=?", {r.kmcode});
        QVERIFY2(q.next(), qPrintable(r.kmcode));
        QCOMPARE(r.jje, q.d(0));
        QCOMPARE(r.dje, q.d(1));
        debit += r.jje;
        credit += r.dje;
    }
    // Every voucher balances, so the summed debits equal the summed credits: 200 each for January.
    QCOMPARE(debit, credit);
}

QTEST_GUILESS_MAIN(TstPzQuery)
#include "tst_pzquery.moc"
