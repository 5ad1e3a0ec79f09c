#include <QThread>
#include <QtTest>

#include "common/activitylog.h"
#include "common/posting.h"
#include "common/routines.h"
#include "ledger/vouchers/voucher.h"
#include "ledger/vouchers/voucherprint.h"
#include "tests/ledger/vouchertestdata.h"
#include "tests/support/testsupport.h"

using namespace VoucherTestData;

// The voucher core without a window: numbering, every refusal of saving and
// of the line check, modify and delete against a voucher changed meanwhile,
// concurrent savers, and the print fields.
class TstVoucher : public QObject {
    Q_OBJECT
private slots:
    void numbering_data();
    void numbering();
    void savesLinesTotalsCounterAndLog_data() { TestEnv::addEngineRows(); }
    void savesLinesTotalsCounterAndLog();
    void saveRefusals_data();
    void saveRefusals();
    void amountsStoredAtTheCent_data();
    void amountsStoredAtTheCent();
    void lineCheck_data();
    void lineCheck();
    void itemRowCheck_data();
    void itemRowCheck();
    void modifyKeepsOrRenumbers_data() { TestEnv::addEngineRows(); }
    void modifyKeepsOrRenumbers();
    void changedMeanwhile_data();
    void changedMeanwhile();
    void concurrentSavers_data() { TestEnv::addEngineRows(); }
    void concurrentSavers();
    void logFailureKeepsVoucher_data() { TestEnv::addEngineRows(); }
    void logFailureKeepsVoucher();
    void loadLocateNavigate_data() { TestEnv::addEngineRows(); }
    void loadLocateNavigate();
    void amountWords_data();
    void amountWords();
    void templateValuesArePlain();
};

namespace {
const QDate kToday(2026, 12, 31);

int count(Database& db, const QString& table)
{
    return db.scalar("select count(*) from " + table).toInt();
}
int counter(Database& db, const QString& type, int month)
{
    return db.scalar("select pzno from zz_pzno where pztp=? and xmonth=?", {type, month}).toInt();
}
} // namespace

void TstVoucher::numbering_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<int>("stored");   // counter row; -1 none
    QTest::addColumn<QString>("taken"); // a voucher already numbered, empty none
    QTest::addColumn<QString>("next");
    TestEnv::addEngineColumn();
    const struct {
        const char* name;
        const char* width;
        int stored;
        const char* taken;
        const char* next;
    } rows[] = {
        {"width 4, no counter", "4", -1, "", "0001"},
        {"width empty", "", -1, "", "1"},
        {"counter 7", "4", 7, "", "0008"},
        {"counter behind a stored number", "4", 2, "0003", "0004"},
        {"counter behind a number stored unpadded", "4", 2, "3", "0004"},
    };
    for (const auto& r : rows)
        for (const QString& e : TestEnv::engines())
            QTest::newRow(qPrintable(QString("%1 [%2]").arg(r.name, e)))
                << QString(r.width) << r.stored << QString(r.taken) << QString(r.next) << e;
}

void TstVoucher::numbering()
{
    QFETCH(QString, width);
    QFETCH(int, stored);
    QFETCH(QString, taken);
    QFETCH(QString, next);
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    seed(db);
    db.exec("update params set pvalue=? where pid=23", {width});
    if (stored >= 0)
        db.exec("insert into zz_pzno(pztp,xmonth,pzno) values('0',3,?)", {stored});
    if (!taken.isEmpty())
        db.exec("insert into zz_pzmaster(pid,xyear,xmonth,pztp,pzno,djdate) values(90,2026,3,'0',?,'2026-03-01')",
                {taken});
    QCOMPARE(NextVoucherNumber(db, "0", 3), next);
    // Proposing writes nothing; another type or month is untouched.
    QCOMPARE(count(db, "zz_pzno"), stored >= 0 ? 1 : 0);
    QCOMPARE(NextVoucherNumber(db, "1", 3), width.isEmpty() ? QString("1") : QString("0001"));

    const SaveOutcome out = SaveVoucher(db, nullptr, TestFixture::session(), draft(3), kToday);
    QVERIFY2(out.saved, qPrintable(out.message));
    QCOMPARE(out.pzno, next);
    QCOMPARE(counter(db, "0", 3), int(TextToInt(next)));
}

void TstVoucher::savesLinesTotalsCounterAndLog()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database sys = f.createSystem();
    Database db = f.createAccountSet();
    seed(db);
    const SessionContext s = TestFixture::session();

    const SaveOutcome a = SaveVoucher(db, &sys, s, draft(3), kToday);
    QVERIFY2(a.saved, qPrintable(a.message));
    const SaveOutcome b = SaveVoucher(db, &sys, s, draft(3), kToday);
    QVERIFY(b.saved);
    QCOMPARE(a.pzno, QString("0001"));
    QCOMPARE(b.pzno, QString("0002"));
    QVERIFY(b.pid > a.pid);
    QCOMPARE(counter(db, "0", 3), 2);

    // Blank lines 4 and 5 are not stored; xh as the form kept them.
    Query q = db.exec("select xh,kmcode,hscode,jje,dje from zz_pzdetail where pid=? order by xh", {a.pid});
    QStringList got;
    while (q.next())
        got << QString("%1 %2 %3 %4 %5").arg(q.i("xh")).arg(q.str("kmcode"), q.str("hscode")).arg(q.d("jje")).arg(q.d("dje"));
    QCOMPARE(got, QStringList({"1 560203 01:001,02:005 300 0", "2 100201  0 250", "3 1001  0 50"}));
    Query m = db.exec("select * from zz_pzmaster where pid=?", {a.pid});
    QVERIFY(m.next());
    QCOMPARE(m.d("jhjje"), 300.0);
    QCOMPARE(m.d("dhjje"), 300.0);
    QCOMPARE(m.str("djdate"), QString("2026-03-10"));
    QCOMPARE(m.str("djpsn"), QString("admin"));
    QCOMPARE(m.str("fj"), QString("2"));
    QCOMPARE(m.i("xyear"), 2026);
    QVERIFY(!m.b("checkflag") && !m.b("regflag"));

    QVERIFY(a.logWritten);
    QCOMPARE(a.logText, QString("新增凭证[0]记帐-0001"));
    QCOMPARE(sys.scalar("select count(*) from xlog where mm=?", {a.logText}).toInt(), 1);
}

void TstVoucher::saveRefusals_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("line");
    TestEnv::addEngineColumn();
    const struct {
        const char* fault;
        const char* message;
        int line;
    } rows[] = {
        {"unbalanced", "借贷不平衡", -1},
        {"date after today", "凭证日期不能在系统日期之后", -1},
        {"other year", "凭证日期年份错误", -1},
        {"before start month", "凭证日期不能在启用日期之前", -1},
        {"period closed", "第3期已结账", -1},
        {"no line", "请选择会计科目", 0},
        {"account not in chart", "会计科目输入错误", 1},
        {"parent account", "不是末级科目", 1},
        {"no abstract", "请输入摘要", 2},
        {"no amount", "借方和贷方金额不能同时为0", 1},
        {"both sides on a line", "一条分录不能同时有借方和贷方金额", 1},
        {"item missing", "请选择核算项目", 0},
        {"item type dropped", "请选择核算项目", 0},
        {"item types swapped", "请选择核算项目", 0},
        {"item type too many", "请选择核算项目", 0},
        {"items on an account without", "请选择核算项目", 1},
        {"a line past 13 integer digits", "金额的整数部分不能超过13位", 0},
        {"lines within, total past 13 digits", "金额的整数部分不能超过13位", -1},
    };
    for (const auto& r : rows)
        for (const QString& e : TestEnv::engines())
            QTest::newRow(qPrintable(QString("%1 [%2]").arg(r.fault, e)))
                << QString(r.fault) << QString::fromUtf8(r.message) << r.line << e;
}

void TstVoucher::saveRefusals()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    QFETCH(int, line);
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    seed(db);
    SessionContext s = TestFixture::session({4, 2, 2}, 2026, fault == "before start month" ? 4 : 1);
    VoucherDraft d = draft(3);
    QDate today = kToday;
    if (fault == "unbalanced")
        d.lines[2].dje = 49.99;
    else if (fault == "date after today")
        today = QDate(2026, 3, 9);
    else if (fault == "other year")
        d.date = QDate(2025, 3, 10);
    else if (fault == "period closed")
        db.exec("update zz_kjq set ended=1 where kjq=3");
    else if (fault == "no line")
        d.lines = {VoucherTestData::line(1, "", "", 0, 0)};
    else if (fault == "account not in chart")
        d.lines[1].kmcode = "100299", d.lines[1].km = "[100299]x";
    else if (fault == "parent account")
        d.lines[1].kmcode = "1002", d.lines[1].km = "[1002]x";
    else if (fault == "no abstract")
        d.lines[2].brief = "  ";
    else if (fault == "no amount")
        d.lines[1].dje = 0, d.lines[0].jje = 50;
    else if (fault == "both sides on a line")
        d.lines[1].jje = 10, d.lines[0].jje = 310;
    else if (fault == "item missing")
        d.lines[0].hscode = "01:001,02:";
    else if (fault == "item type dropped") // a typed row left without its code
        d.lines[0].hscode = "02:005";
    else if (fault == "item types swapped")
        d.lines[0].hscode = "02:005,01:001";
    else if (fault == "item type too many")
        d.lines[0].hscode = "01:001,02:005,03:001";
    else if (fault == "items on an account without")
        d.lines[1].hscode = "01:001";
    else if (fault == "a line past 13 integer digits")
        d.lines[0].jje = 1e13 + 50, d.lines[1].dje = 1e13;
    else if (fault == "lines within, total past 13 digits")
        d.lines[0].jje = 9e12, d.lines[1].jje = 9e12, d.lines[1].dje = 0, d.lines[2].dje = 9e12,
        d.lines[3] = VoucherTestData::line(4, "出差报销", "1001", 0, 9e12);

    const SaveOutcome out = SaveVoucher(db, nullptr, s, d, today);
    QVERIFY(!out.saved);
    QVERIFY(!out.dbFailure);
    QCOMPARE(out.message, message);
    QCOMPARE(out.line, line);
    QCOMPARE(count(db, "zz_pzmaster"), 0);
    QCOMPARE(count(db, "zz_pzdetail"), 0);
    QCOMPARE(count(db, "zz_pzno"), 0);
}

// Amounts as typed, "1001:100.004" a debit line and "6001:-100.00" a credit
// line; the stored lines as "code debit credit" at full precision, or the refusal.
void TstVoucher::amountsStoredAtTheCent_data()
{
    TestEnv::addEngineColumn();
    QTest::addColumn<QStringList>("debits");
    QTest::addColumn<QStringList>("credits");
    QTest::addColumn<QString>("result");
    for (const QString& e : TestEnv::engines()) {
        auto row = [&](const char* name) -> QTestData& { return QTest::newRow(qPrintable(e + ": " + name)); };
        row("a fraction of a cent is dropped") << e << QStringList{"1001:100.004"} << QStringList{"6001:100"}
                                               << "1001 100 0; 6001 0 100";
        row("half a cent goes up") << e << QStringList{"1001:10.005"} << QStringList{"6001:10.01"}
                                   << "1001 10.01 0; 6001 0 10.01";
        row("a red half cent goes down") << e << QStringList{"1001:-10.005"} << QStringList{"6001:-10.01"}
                                         << "1001 -10.01 0; 6001 0 -10.01";
        row("the foreign amount too") << e << QStringList{"100203:71.00:10.004"} << QStringList{"6001:71"}
                                      << "100203 71 0 10; 6001 0 71";
        // Their unrounded sums agree; the cents stored would not.
        row("balanced only before rounding") << e << QStringList{"1001:33.335", "100201:33.335", "140501:33.33"}
                                             << QStringList{"6001:100"} << "借贷不平衡";
        row("a line under a cent is no amount") << e << QStringList{"1001:100", "100201:0.004"} << QStringList{"6001:100"}
                                                << "借方和贷方金额不能同时为0";
    }
}

void TstVoucher::amountsStoredAtTheCent()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, debits);
    QFETCH(QStringList, credits);
    QFETCH(QString, result);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    seed(db);
    VoucherDraft d = draft(3);
    d.lines.clear();
    for (const QString& t : debits + credits) {
        const QStringList p = t.split(':');
        const double amount = p[1].toDouble();
        const bool debit = debits.contains(t);
        VoucherLine l = line(int(d.lines.size()) + 1, "a", p[0], debit ? amount : 0, debit ? 0 : amount);
        l.wje = p.value(2).toDouble();
        d.lines << l;
    }
    const SaveOutcome out = SaveVoucher(db, nullptr, TestFixture::session(), d, kToday);
    if (!result.at(0).isDigit()) {
        QVERIFY(!out.saved);
        QCOMPARE(out.message, result);
        QCOMPARE(count(db, "zz_pzdetail"), 0);
        return;
    }
    QVERIFY2(out.saved, qPrintable(out.message));
    QStringList got;
    double debit = 0, credit = 0;
    Query q = db.exec("select kmcode,jje,dje,wje from zz_pzdetail where pid=? order by xh", {out.pid});
    while (q.next()) {
        QString row = QString("%1 %2 %3").arg(q.str(0)).arg(q.d(1), 0, 'g', 17).arg(q.d(2), 0, 'g', 17);
        if (q.d(3) != 0)
            row += QString(" %1").arg(q.d(3), 0, 'g', 17);
        got << row;
        debit += q.d(1);
        credit += q.d(2);
    }
    QCOMPARE(got.join("; "), result);
    // The voucher's totals are the sums of its stored lines.
    QCOMPARE(db.scalar("select jhjje from zz_pzmaster where pid=?", {out.pid}).toDouble(), RoundDecimals(debit, 2));
    QCOMPARE(db.scalar("select dhjje from zz_pzmaster where pid=?", {out.pid}).toDouble(), RoundDecimals(credit, 2));

    // Posted, each account's balance is the sum of its stored lines to the cent.
    db.exec("update zz_pzmaster set checkflag=1");
    QCOMPARE(Posting::PostPeriod(db, TestFixture::session().CodeLayout, 2026, 3, "a"), 1);
    Query a = db.exec("select d.kmcode, sum(d.jje), sum(d.dje), max(y.jje), max(y.dje) from zz_pzdetail d "
                      "join zz_kmye y on y.kmcode=d.kmcode and y.xyear=2026 and y.xmonth=3 group by d.kmcode");
    int accounts = 0;
    while (a.next()) {
        QCOMPARE(a.d(3), RoundDecimals(a.d(1), 2));
        QCOMPARE(a.d(4), RoundDecimals(a.d(2), 2));
        ++accounts;
    }
    QCOMPARE(accounts, int(debits.size() + credits.size()));
}

void TstVoucher::lineCheck_data()
{
    TestEnv::addEngineColumn();
    QTest::addColumn<QString>("km");
    QTest::addColumn<QString>("kmcode");
    QTest::addColumn<QString>("brief");
    QTest::addColumn<double>("jje");
    QTest::addColumn<double>("dje");
    QTest::addColumn<QString>("item"); // hsname of the first of two typed item rows ("-": no typed rows)
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("clear");
    QTest::addColumn<bool>("focusItems");
    for (const QString& e : TestEnv::engines()) {
        QTest::newRow(qPrintable(e + ": no account")) << e << "" << "" << "a" << 1.0 << 0.0 << "-" << "请选择会计科目" << false << false;
        QTest::newRow(qPrintable(e + ": typed text, no code")) << e << "100201" << "" << "a" << 1.0 << 0.0 << "-" << "会计科目输入错误" << true << false;
        QTest::newRow(qPrintable(e + ": text of another code")) << e << "[1001]库存现金" << "100201" << "a" << 1.0 << 0.0 << "-" << "会计科目输入错误" << true << false;
        QTest::newRow(qPrintable(e + ": code not in chart")) << e << "[9999]x" << "9999" << "a" << 1.0 << 0.0 << "-" << "会计科目输入错误" << true << false;
        QTest::newRow(qPrintable(e + ": parent")) << e << "[1002]银行存款" << "1002" << "a" << 1.0 << 0.0 << "-" << "不是末级科目" << false << false;
        QTest::newRow(qPrintable(e + ": no abstract")) << e << "[1001]库存现金" << "1001" << "" << 1.0 << 0.0 << "-" << "请输入摘要" << false << false;
        QTest::newRow(qPrintable(e + ": both amounts zero")) << e << "[1001]库存现金" << "1001" << "a" << 0.00001 << 0.0 << "-" << "借方和贷方金额不能同时为0" << false << false;
        QTest::newRow(qPrintable(e + ": item missing: focus, no message")) << e << "[560203]差旅费" << "560203" << "a" << 1.0 << 0.0 << "" << "" << false << true;
        QTest::newRow(qPrintable(e + ": items complete")) << e << "[560203]差旅费" << "560203" << "a" << 1.0 << 0.0 << "[001]行政部" << "" << false << false;
        QTest::newRow(qPrintable(e + ": credit only")) << e << "[6001]主营业务收入" << "6001" << "a" << 0.0 << 5.0 << "-" << "" << false << false;
        QTest::newRow(qPrintable(e + ": both sides")) << e << "[1001]库存现金" << "1001" << "a" << 1.0 << 5.0 << "-" << "一条分录不能同时有借方和贷方金额" << false << false;
        QTest::newRow(qPrintable(e + ": other side below a cent")) << e << "[1001]库存现金" << "1001" << "a" << 1.0 << 0.004 << "-" << "" << false << false;
    }
}

void TstVoucher::lineCheck()
{
    QFETCH(QString, engine);
    QFETCH(QString, km);
    QFETCH(QString, kmcode);
    QFETCH(QString, brief);
    QFETCH(double, jje);
    QFETCH(double, dje);
    QFETCH(QString, item);
    QFETCH(QString, message);
    QFETCH(bool, clear);
    QFETCH(bool, focusItems);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    seed(db);
    VoucherLine l = line(1, brief, kmcode, jje, dje);
    l.km = km;
    QList<VoucherItemRow> rows{{}, {}};
    if (item != "-")
        rows = {{"[01]部门", item, CodeOfListItem(item)}, {"[02]职员", "[005]孙志强", "005"}};
    const LineCheck c = CheckVoucherLine(db, l, rows);
    QCOMPARE(c.message, message);
    QCOMPARE(c.clearAccount, clear);
    QCOMPARE(c.focusItems, focusItems);
    if (item != "-" && !focusItems)
        QCOMPARE(ItemsText(rows), QString("01:001,02:005"));
}

void TstVoucher::itemRowCheck_data()
{
    QTest::addColumn<QString>("hsname");
    QTest::addColumn<QString>("hscode");
    QTest::addColumn<QString>("message");
    QTest::newRow("no item") << "" << "" << "请选择核算项目";
    QTest::newRow("typed, not chosen") << "行政部" << "" << "核算项目输入错误";
    QTest::newRow("text of another item") << "[002]财务部" << "001" << "核算项目输入错误";
    QTest::newRow("chosen") << "[001]行政部" << "001" << "";
}

void TstVoucher::itemRowCheck()
{
    QFETCH(QString, hsname);
    QFETCH(QString, hscode);
    QFETCH(QString, message);
    QCOMPARE(CheckItemRow({"[01]部门", hsname, hscode}), message);
}

void TstVoucher::modifyKeepsOrRenumbers()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    seed(db);
    const SessionContext s = TestFixture::session();
    const SaveOutcome first = SaveVoucher(db, nullptr, s, draft(3), kToday);
    SaveVoucher(db, nullptr, s, draft(3), kToday);
    QCOMPARE(counter(db, "0", 3), 2);

    // Same type and month: the number stays, the lines are replaced.
    VoucherDraft d = draft(3);
    d.mode = 2;
    d.pid = first.pid;
    d.pzno = "0009"; // a stale proposal on screen changes nothing
    d.lines.removeAt(2);
    d.lines[1].dje = 300;
    SaveOutcome out = SaveVoucher(db, nullptr, s, d, kToday);
    QVERIFY2(out.saved, qPrintable(out.message));
    QCOMPARE(out.pzno, QString("0001"));
    QCOMPARE(out.logText, QString("修改凭证[0]记帐-0001"));
    QCOMPARE(db.scalar("select count(*) from zz_pzdetail where pid=?", {first.pid}).toInt(), 2);
    QCOMPARE(counter(db, "0", 3), 2);

    // Another month: a new number there; the old counter never goes back.
    d.date = QDate(2026, 4, 2);
    out = SaveVoucher(db, nullptr, s, d, kToday);
    QVERIFY(out.saved);
    QCOMPARE(out.pzno, QString("0001"));
    QCOMPARE(db.scalar("select xmonth from zz_pzmaster where pid=?", {first.pid}).toInt(), 4);
    QCOMPARE(counter(db, "0", 3), 2);
    QCOMPARE(counter(db, "0", 4), 1);
    QCOMPARE(NextVoucherNumber(db, "0", 3), QString("0003"));
}

void TstVoucher::changedMeanwhile_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("modifyMessage");
    QTest::addColumn<QString>("deleteMessage");
    TestEnv::addEngineColumn();
    const struct {
        const char* change;
        const char* modify;
        const char* del;
    } rows[] = {
        {"reviewed by someone else", "不能修改已审核的凭证", "凭证已审核，不能删除"},
        {"posted", "不能修改已审核的凭证", "凭证已审核，不能删除"},
        {"period closed", "第3期已结账", "第3期已结账"},
        {"deleted", "凭证不存在", "凭证不存在"},
    };
    for (const auto& r : rows)
        for (const QString& e : TestEnv::engines())
            QTest::newRow(qPrintable(QString("%1 [%2]").arg(r.change, e)))
                << QString(r.change) << QString::fromUtf8(r.modify) << QString::fromUtf8(r.del) << e;
}

void TstVoucher::changedMeanwhile()
{
    QFETCH(QString, change);
    QFETCH(QString, modifyMessage);
    QFETCH(QString, deleteMessage);
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    seed(db);
    const SessionContext s = TestFixture::session();
    const SaveOutcome saved = SaveVoucher(db, nullptr, s, draft(3), kToday);
    const std::optional<Voucher> shown = LoadVoucher(db, saved.pid);
    QVERIFY(shown);
    // The window still shows the voucher as it was: both commands are offered.
    QVERIFY(CheckModifyAllowed(s, shown->header).isEmpty());
    QVERIFY(CheckDeleteAllowed(s, shown->header).isEmpty());

    // ... while another operator changes it in the database.
    Database other = f.engine().open(db.name());
    if (change == "reviewed by someone else")
        other.exec("update zz_pzmaster set checkflag=1,checkpsn='李主管' where pid=?", {saved.pid});
    else if (change == "posted")
        other.exec("update zz_pzmaster set checkflag=1,checkpsn='李主管',regflag=1,regpsn='王' where pid=?", {saved.pid});
    else if (change == "period closed")
        other.exec("update zz_kjq set ended=1 where kjq=3");
    else
        other.exec("delete from zz_pzmaster where pid=?", {saved.pid});
    const int detailRows = count(db, "zz_pzdetail");

    VoucherDraft d = draft(3);
    d.mode = 2;
    d.pid = saved.pid;
    d.lines[0].brief = "改过";
    const SaveOutcome m = SaveVoucher(db, nullptr, s, d, kToday);
    QVERIFY(!m.saved);
    QCOMPARE(m.message, modifyMessage);
    QCOMPARE(db.scalar("select count(*) from zz_pzdetail where brief='改过'").toInt(), 0);

    const DeleteOutcome del = DeleteVoucherChecked(db, s, saved.pid);
    QVERIFY(!del.deleted);
    QCOMPARE(del.message, deleteMessage);
    QCOMPARE(count(db, "zz_pzdetail"), detailRows);
}

void TstVoucher::concurrentSavers()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    seed(db);
    const QString name = db.name();
    const int perWriter = 15;
    QString errors[2];
    auto worker = [&](int k) {
        try {
            Database own = f.engine().open(name);
            SessionContext s = TestFixture::session();
            for (int i = 0; i < perWriter; ++i) {
                const SaveOutcome out = SaveVoucher(own, nullptr, s, draft(3), kToday);
                if (!out.saved)
                    errors[k] += out.message + ";";
            }
        } catch (const VelmarError& e) {
            errors[k] += e.message();
        }
    };
    std::unique_ptr<QThread> a(QThread::create(worker, 0)), b(QThread::create(worker, 1));
    a->start();
    b->start();
    QVERIFY(a->wait(120000) && b->wait(120000));
    QVERIFY2(errors[0].isEmpty() && errors[1].isEmpty(), qPrintable(errors[0] + errors[1]));
    QCOMPARE(count(db, "zz_pzmaster"), 2 * perWriter);
    QCOMPARE(db.scalar("select count(distinct pzno) from zz_pzmaster").toInt(), 2 * perWriter);
    QCOMPARE(db.scalar("select max(pzno) from zz_pzmaster").toString(), ZeroPad(2 * perWriter, 4));
    QCOMPARE(counter(db, "0", 3), 2 * perWriter);
    QCOMPARE(count(db, "zz_pzdetail"), 3 * 2 * perWriter);
}

void TstVoucher::logFailureKeepsVoucher()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    seed(db);
    Database sys = f.createSystem();
    sys.exec("drop table xlog");
    const SaveOutcome out = SaveVoucher(db, &sys, TestFixture::session(), draft(3), kToday);
    QVERIFY(out.saved);
    QVERIFY(out.message.isEmpty());
    QVERIFY(!out.logWritten);
    QCOMPARE(count(db, "zz_pzmaster"), 1);
}

void TstVoucher::loadLocateNavigate()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    seed(db);
    const SessionContext s = TestFixture::session();
    QCOMPARE(NavigateVoucher(db, VoucherStep::First, 0), qint64(0));
    QCOMPARE(NavigateVoucher(db, VoucherStep::Last, 0), qint64(0));
    qint64 pids[5];
    for (int i = 0; i < 5; ++i)
        pids[i] = SaveVoucher(db, nullptr, s, draft(3), kToday).pid;

    const std::optional<Voucher> v = LoadVoucher(db, pids[4]);
    QVERIFY(v);
    QCOMPARE(v->header.pzno, QString("0005"));
    QCOMPARE(v->lines.size(), 3);
    QCOMPARE(v->lines[0].km, QString("[560203]管理费用_差旅费/行政部/孙志强"));
    QCOMPARE(v->lines[1].km, QString("[100201]银行存款_工商银行"));
    const QList<VoucherItemRow> rows = LineItemRows(db, v->lines[0].hscode);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[1].hstype, QString("[02]职员"));
    QCOMPARE(rows[1].hsname, QString("[005]孙志强"));
    QCOMPARE(AccountItemTypeRows(db, "01").size(), 2);
    QVERIFY(!LoadVoucher(db, 999));

    QCOMPARE(LocateVoucher(db, 2026, 3, "0", "5"), pids[4]);
    QCOMPARE(LocateVoucher(db, 2026, 3, "0", "0005"), pids[4]);
    QCOMPARE(LocateVoucher(db, 2026, 3, "0", "00005"), pids[4]);
    QCOMPARE(LocateVoucher(db, 2026, 3, "0", "6"), qint64(0));
    QCOMPARE(LocateVoucher(db, 2026, 4, "0", "5"), qint64(0));
    QCOMPARE(LocateVoucher(db, 2026, 3, "1", "5"), qint64(0));
    QCOMPARE(LocateVoucher(db, 2026, 3, "0", "5'--"), qint64(0));

    QCOMPARE(NavigateVoucher(db, VoucherStep::First, 0), pids[0]);
    QCOMPARE(NavigateVoucher(db, VoucherStep::Last, 0), pids[4]);
    QCOMPARE(NavigateVoucher(db, VoucherStep::Next, pids[1]), pids[2]);
    QCOMPARE(NavigateVoucher(db, VoucherStep::Prev, pids[1]), pids[0]);
    QCOMPARE(NavigateVoucher(db, VoucherStep::Prev, pids[0]), pids[0]);
    QCOMPARE(NavigateVoucher(db, VoucherStep::Next, pids[4]), pids[4]);
}

void TstVoucher::amountWords_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("words");
    QTest::newRow("zero") << 0.0 << "零元整";
    QTest::newRow("whole") << 300.0 << "叁佰元整";
    QTest::newRow("jiao") << 1234.5 << "壹仟贰佰叁拾肆元伍角整";
    QTest::newRow("fen without jiao") << 10.05 << "壹拾元零伍分";
    QTest::newRow("cents only") << 0.56 << "伍角陆分";
    QTest::newRow("inner zeros") << 10010.0 << "壹万零壹拾元整";
    QTest::newRow("empty ten-thousands") << 100000001.0 << "壹亿零壹元整";
    QTest::newRow("ten thousands group") << 1000001.0 << "壹佰万零壹元整";
    QTest::newRow("rounded to cents") << 2.675 << "贰元陆角捌分";
    QTest::newRow("negative") << -5.2 << "负伍元贰角整";
}

void TstVoucher::amountWords()
{
    QFETCH(double, amount);
    QFETCH(QString, words);
    QCOMPARE(ChineseAmountWords(amount), words);
}

void TstVoucher::templateValuesArePlain()
{
    VoucherPrintHeader h;
    h.dw = "A&B <公司>";
    h.date = "2026-03-10";
    h.pztp = "记帐";
    h.pzno = "{{dw}}";
    h.fj = "2";
    VoucherLine l1 = line(1, "<b>报销</b>", "560203", 1234.5, 0);
    l1.km = "[560203]管理费用_差旅费/行政部";
    const VoucherLine l2 = line(2, "", "", 0, 0);
    const VoucherPrintData data = VoucherPrintFields(h, {l1, l2});
    QCOMPARE(data.vars["xmonth"], QString("3"));
    QCOMPARE(data.vars["dxje"], QString("壹仟贰佰叁拾肆元伍角整"));
    QCOMPARE(data.lines[0]["zkm"], QString("管理费用"));
    QCOMPARE(data.lines[0]["mxkm"], QString("差旅费/行政部"));
    QCOMPARE(data.lines[0]["jje"], QString("1,234.50"));
    QCOMPARE(data.lines[0]["dje"], QString());

    const QString html = RenderVoucherTemplate("<p>{{dw}}|{{pzno}}|{{ nothing }}</p>{{#lines}}<tr>{{brief}};{{jje}};{{dw}}</tr>{{/lines}}<i>{{jhjje}}</i>",
                                               data);
    QCOMPARE(html, QString("<p>A&amp;B &lt;公司&gt;|{{dw}}|</p><tr>&lt;b&gt;报销&lt;/b&gt;;1,234.50;A&amp;B &lt;公司&gt;</tr>"
                           "<tr>;;A&amp;B &lt;公司&gt;</tr><i>1,234.50</i>"));

    // The shipped template names only fields that exist.
    const QString shipped = DefaultVoucherTemplate();
    QVERIFY(shipped.contains("{{#lines}}"));
    h.pzno = "0001";
    const QString page = RenderVoucherTemplate(shipped, VoucherPrintFields(h, {l1, l2}));
    QVERIFY(!page.contains("{{"));
    QVERIFY(page.contains("壹仟贰佰叁拾肆元伍角整"));
}

QTEST_GUILESS_MAIN(TstVoucher)
#include "tst_voucher.moc"
