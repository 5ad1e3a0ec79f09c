#include <QtTest>

#include <cmath>

#include "common/database.h"
#include "common/errors.h"
#include "common/posting.h"
#include "common/routines.h"
#include "ledger/books/books.h"
#include "ledger/periodend/closing.h"
#include "ledger/periodend/periodprocedures.h"
#include "ledger/periodend/transfer.h"
#include "ledger/vouchers/review.h"
#include "ledger/vouchers/voucher.h"
#include "tests/support/testsupport.h"

// Automatic transfer and period closing in the core: the generated lines and
// amounts, what is refused before a number is used, the voucher as stored,
// the order in which periods close and reopen, and what a closed period refuses.
class TstPeriodEnd : public QObject {
    Q_OBJECT
private slots:
    void transfer_data();
    void transfer();
    void transferRefusesBothSides_data() { TestEnv::addEngineRows(); }
    void transferRefusesBothSides();
    void lineChecks_data();
    void lineChecks();
    void definitions_data() { TestEnv::addEngineRows(); }
    void definitions();
    void closingOrder_data();
    void closingOrder();
    void closingRefusals_data() { TestEnv::addEngineRows(); }
    void closingRefusals();
    void demoMonthEnd_data() { TestEnv::addEngineRows(); }
    void demoMonthEnd();
    void yearEndQuestion_data();
    void yearEndQuestion();
};

namespace {

const QDate March31(2026, 3, 31);

// A small chart with posted balances (levels 4-2-2):
//   5001 income, credit 1000 in March (and 500 in April, which a March transfer leaves alone);
//   5602 expenses: 560201 by department items 300 + 100, 560202 200;
//   140501 goods with quantities, 1000.00 for 40 units at the opening;
//   222102 VAT payable, credit 1000; 1002 bank and 3103 profit without balances.
struct PostedSet {
    explicit PostedSet(const QString& engine)
        : f(engine)
    {
        zt = f.createAccountSet();
        sys = f.createSystem();
        session = TestFixture::session({4, 2, 2}, 2026, 1);
        session.OperatorName = QStringLiteral("张会计");
        zt.exec("insert into zz_kmzd(kmcode,kmname,fx,isqty,hscode) values"
                "('1002','银行存款','J',0,''),('1405','库存商品','J',0,''),('140501','电热水壶','J',1,''),"
                "('2221','应交税费','D',0,''),('222102','未交增值税','D',0,''),('222105','应交城建税','D',0,''),"
                "('3103','本年利润','D',0,''),('5001','主营业务收入','D',0,''),('5602','管理费用','J',0,''),"
                "('560201','职工薪酬','J',0,'01'),('560202','办公费','J',0,'')");
        zt.exec("insert into zz_hstype(tpcode,tpname) values('01','部门')");
        zt.exec("insert into zz_hsxm(tpcode,hscode,hsname) values('01','001','行政部'),('01','002','财务部')");
        zt.exec("insert into zz_kmye(xyear,xmonth,kmcode,jje,dje,jsl,dsl) values"
                "(2026,3,'5001',0,1000,0,0),(2026,4,'5001',0,500,0,0),"
                "(2026,3,'5602',600,0,0,0),(2026,3,'560201',400,0,0,0),(2026,3,'560202',200,0,0,0),"
                "(2026,0,'1405',1000,0,40,0),(2026,0,'140501',1000,0,40,0),"
                "(2026,3,'2221',0,1000,0,0),(2026,3,'222102',0,1000,0,0)");
        zt.exec("insert into zz_hsye(xyear,xmonth,kmcode,hscode,jje,dje) values"
                "(2026,3,'560201','01:001',300,0),(2026,3,'560201','01:002',100,0)");
        WriteParam(zt, 0, "1");
        // One voucher typed by hand: the transfer takes the number after it.
        zt.exec("insert into zz_pzmaster(pid,xyear,xmonth,pztp,pzno,djdate,djpsn) values(1,2026,3,'0','0001','2026-03-05','张会计')");
        zt.exec("insert into zz_pzdetail(pid,xh,brief,kmcode,jje,dje) values(1,1,'a','1002',5,0),(1,2,'a','5001',0,5)");
        zt.exec("insert into zz_pzno(pztp,xmonth,pzno) values('0',3,1)");
    }
    // Lines "kmcode|hscode|dfx|skmcode|sfx|stype|svalue" as definition 1.
    void define(const QStringList& lines)
    {
        zt.exec("insert into zz_jzmaster(pid,brief,pztp) values(1,'结转','0')");
        int xh = 0;
        for (const QString& l : lines) {
            const QStringList p = l.split('|');
            zt.exec("insert into zz_jzdetail(pid,xh,brief,kmcode,hscode,dfx,skmcode,sfx,stype,svalue) "
                    "values(1,?,?,?,?,?,?,?,?,?)",
                    {++xh, xh == 1 ? "结转" : "", p[0], p[1], p[2], p[3], p[4], p[5], p[6].toDouble()});
        }
    }
    QString storedLines(qint64 pid)
    {
        QStringList rows;
        Query q = zt.exec("select kmcode,hscode,jje,dje,sl,price,wje,hl,jstp,jsno,brief from zz_pzdetail where pid=? order by xh",
                          {pid});
        while (q.next()) {
            QString row = QString("%1%2 %3 %4").arg(q.str(0), q.str(1).isEmpty() ? QString() : '/' + q.str(1))
                              .arg(q.d(2), 0, 'f', 2).arg(q.d(3), 0, 'f', 2);
            if (q.d(4) != 0 || q.d(5) != 0)
                row += QString(" sl%1 dj%2").arg(q.d(4)).arg(q.d(5));
            // Settlement and currency fields stay empty and zero on a generated line.
            if (q.d(6) != 0 || q.d(7) != 0 || !q.str(8).isEmpty() || !q.str(9).isEmpty() || q.str(10) != "结转")
                row += " !";
            rows << row;
        }
        return rows.join("; ");
    }

    TestFixture f;
    Database zt, sys;
    SessionContext session;
};

} // namespace

void TstPeriodEnd::transfer_data()
{
    TestEnv::addEngineColumn();
    QTest::addColumn<QStringList>("definition");
    QTest::addColumn<QString>("result"); // the stored lines, or the refusal
    for (const QString& e : TestEnv::engines()) {
        auto row = [&](const char* name) -> QTestData& { return QTest::newRow(qPrintable(e + ": " + name)); };
        row("wildcard: every leaf and item is its own source")
            << e << QStringList{"5602*||D|5602*|J|0|0", "3103||J|5602|J|0|0"}
            << "560201/01:001 0.00 300.00; 560201/01:002 0.00 100.00; 560202 0.00 200.00; 3103 600.00 0.00";
        row("wildcard pairs target and source by position")
            << e << QStringList{"1405*||J|2221*|D|0|0", "222102||D|222102|D|0|0"}
            << "140501 1000.00 0.00; 222102 0.00 1000.00";
        row("ratio of a half") << e << QStringList{"560202||J|222102|D|2|0.5", "222105||D|222102|D|2|0.5"}
                               << "560202 500.00 0.00; 222105 0.00 500.00";
        row("ratio kept to the cent") << e << QStringList{"560202||J|222102|D|2|0.07777", "222105||D|222102|D|2|0.07777"}
                                      << "560202 77.77 0.00; 222105 0.00 77.77";
        row("ratio rounded to the cent") << e << QStringList{"560202||J|222102|D|2|0.123456", "222105||D|222102|D|2|0.123456"}
                                         << "560202 123.46 0.00; 222105 0.00 123.46";
        row("constant with quantities")
            << e << QStringList{"560202||J|140501|J|1|200", "140501||D|140501|J|1|200"}
            << "560202 200.00 0.00 sl8 dj25; 140501 0.00 200.00 sl8 dj25";
        row("full balance with quantities") << e << QStringList{"560202||J|140501|J|0|0", "140501||D|140501|J|0|0"}
                                            << "560202 1000.00 0.00 sl40 dj25; 140501 0.00 1000.00 sl40 dj25";
        // March's transfer reads March's balance: April's 500 stays out.
        row("source on the other side gives a negative amount")
            << e << QStringList{"560202||J|5001|J|0|0", "5001||D|5001|J|0|0"} << "560202 -1000.00 0.00; 5001 0.00 -1000.00";
        row("exchange line on a source without foreign currency")
            << e << QStringList{"5001||J|5001|D|0|0", "3103||D|5001|D|0|0", "1002||J|5001|D|3|0"}
            << "科目5001不是外币核算科目，不能按汇兑取数";
        row("every balance zero") << e << QStringList{"560202||J|1002|J|0|0", "1002||D|1002|J|0|0"} << "科目余额为零，转帐失败";
        row("totals differ") << e << QStringList{"560202||J|5001|D|0|0", "5001||D|5001|D|2|0.5"}
                             << "借贷不平衡：借方合计1000.00，贷方合计500.00，相差500.00，转帐失败";
        row("wildcard lists of different length")
            << e << QStringList{"5602*||D|2221*|J|0|0", "3103||J|5602|J|0|0"}
            << "第1笔分录：科目5602*有5个明细余额，来源科目2221*有2个，不能逐一对应，转帐失败";
        row("target no longer a leaf") << e << QStringList{"5602||J|5001|D|0|0", "5001||D|5001|D|0|0"}
                                       << "第1笔分录[5602]：不是末级科目";
        row("target keeps items, line has none") << e << QStringList{"560201||J|5001|D|0|0", "5001||D|5001|D|0|0"}
                                                 << "第1笔分录[560201]：请选择核算项目";
        row("target not in the chart") << e << QStringList{"9999||J|5001|D|0|0", "5001||D|5001|D|0|0"}
                                       << "第1笔分录[9999]：会计科目输入错误";
    }
}

void TstPeriodEnd::transfer()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, definition);
    QFETCH(QString, result);
    PostedSet b(engine);
    b.define(definition);

    const TransferOutcome out = ExecuteTransfer(b.zt, &b.sys, b.session, 1, March31, March31);
    const bool saves = result.at(0).isDigit();
    if (!saves) {
        QCOMPARE(out.message, result);
        QCOMPARE(out.kind, TransferOutcome::Kind::Error);
        // Refused before a number or an id was used.
        QCOMPARE(b.zt.scalar("select count(*) from zz_pzmaster").toInt(), 1);
        QCOMPARE(b.zt.scalar("select pzno from zz_pzno where pztp='0' and xmonth=3").toInt(), 1);
        return;
    }
    QCOMPARE(out.message, QStringLiteral("转帐成功！"));
    QCOMPARE(b.storedLines(out.pid), result);
    Query h = b.zt.exec("select pztp,pzno,xmonth,djdate,djpsn,checkflag,regflag,jhjje,dhjje from zz_pzmaster where pid=?",
                        {out.pid});
    QVERIFY(h.next());
    QCOMPARE(QString("%1-%2 %3 %4 %5 %6%7").arg(h.str(0), h.str(1)).arg(h.i(2)).arg(h.str(3), h.str(4)).arg(h.i(5)).arg(h.i(6)),
             QStringLiteral("0-0002 3 2026-03-31 张会计 00"));
    QCOMPARE(h.d(7), h.d(8));
    // Stored at the cent, the voucher's total the sum of its lines.
    Query d = b.zt.exec("select jje,dje from zz_pzdetail where pid=?", {out.pid});
    double debit = 0;
    while (d.next()) {
        QCOMPARE(d.d(0), RoundDecimals(d.d(0), 2));
        QCOMPARE(d.d(1), RoundDecimals(d.d(1), 2));
        debit += d.d(0);
    }
    QCOMPARE(h.d(7), RoundDecimals(debit, 2));
    QCOMPARE(out.pzno, QStringLiteral("0002"));
    QCOMPARE(b.zt.scalar("select pzno from zz_pzno where pztp='0' and xmonth=3").toInt(), 2);
}

// Lines come out of a definition on one side each; lines handed over with
// two sides are refused by the save like typed ones, before a number is used.
void TstPeriodEnd::transferRefusesBothSides()
{
    QFETCH(QString, engine);
    PostedSet b(engine);
    TransferLine both;
    both.brief = QStringLiteral("结转");
    both.kmcode = QStringLiteral("560202");
    both.jje = 10;
    both.dje = 10;
    TransferLine other = both;
    other.kmcode = QStringLiteral("1002");
    other.jje = other.dje = 0;
    const TransferOutcome out = SaveTransferVoucher(b.zt, nullptr, b.session, "0", March31, {both, other}, March31);
    QCOMPARE(out.kind, TransferOutcome::Kind::Error);
    QCOMPARE(out.message, QStringLiteral("第1笔分录[560202]：一条分录不能同时有借方和贷方金额"));
    QCOMPARE(b.zt.scalar("select count(*) from zz_pzmaster").toInt(), 1);
    QCOMPARE(b.zt.scalar("select pzno from zz_pzno where pztp='0' and xmonth=3").toInt(), 1);
}

void TstPeriodEnd::lineChecks_data()
{
    TestEnv::addEngineColumn();
    QTest::addColumn<QString>("line"); // kmcode|hscode|skmcode|stype|svalue
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("hscode"); // after the check
    for (const QString& e : TestEnv::engines()) {
        auto row = [&](const char* name) -> QTestData& { return QTest::newRow(qPrintable(e + ": " + name)); };
        row("source missing") << e << "560202|||0|0" << "必须填写科目和来源科目" << "";
        row("parent without star") << e << "5602||5001|0|0" << "凭证分录科目必须是末级，非末级请在末尾加*" << "";
        row("star on the source only") << e << "560202||5602*|0|0" << "凭证分录没有*，来源科目也不能有*" << "";
        row("target unknown") << e << "9999||5001|0|0" << "科目不存在" << "";
        row("star prefix not a level") << e << "56*||56*|0|0" << "科目不存在" << "";
        row("source unknown") << e << "5602*||8888*|0|0" << "来源科目不存在" << "";
        row("constant without value") << e << "560202||5001|1|0" << "请填写常数或比率的数值" << "";
        row("ratio below a cent's fraction") << e << "560202||5001|2|0.00001" << "请填写常数或比率的数值" << "";
        row("wildcard accepted") << e << "5602*||5602*|0|0" << "" << "";
        row("items cleared on an account without items") << e << "560202|01:001|5001|0|0" << "" << "";
        row("items kept on an account with items") << e << "560201|01:001|5001|2|0.5" << "" << "01:001";
    }
}

void TstPeriodEnd::lineChecks()
{
    QFETCH(QString, engine);
    QFETCH(QString, line);
    QFETCH(QString, refusal);
    QFETCH(QString, hscode);
    PostedSet b(engine);
    b.zt.exec("insert into zz_jzmaster(pid,brief,pztp) values(1,'','0')");
    const QStringList p = line.split('|');
    TransferDefLine l;
    l.pid = 1;
    l.brief = "结转";
    l.kmcode = p[0];
    l.hscode = p[1];
    l.skmcode = p[2];
    l.stype = p[3];
    l.svalue = p[4].toDouble();
    QCOMPARE(SaveTransferLine(b.zt, b.session.CodeLayout, l, 0), refusal);
    QCOMPARE(b.zt.scalar("select count(*) from zz_jzdetail").toInt(), refusal.isEmpty() ? 1 : 0);
    if (refusal.isEmpty())
        QCOMPARE(b.zt.scalar("select hscode from zz_jzdetail").toString(), hscode);
}

void TstPeriodEnd::definitions()
{
    QFETCH(QString, engine);
    PostedSet b(engine);
    Database& zt = b.zt;
    const AccountCodeLayout& layout = b.session.CodeLayout;
    zt.exec("insert into zz_pztype(tpcode,tpname) values('1','收款'),('2','付款')");

    QCOMPARE(AppendTransferDefinition(zt), 1);
    QCOMPARE(AppendTransferDefinition(zt), 2);
    QCOMPARE(TransferDefinitions(zt).first().pztp, QStringLiteral("0"));
    QCOMPARE(TransferDefinitions(zt).first().typeName, QStringLiteral("记帐"));
    QCOMPARE(CycleTransferType(zt, 1), QStringLiteral("1"));
    QCOMPARE(CycleTransferType(zt, 1), QStringLiteral("2"));
    QCOMPARE(CycleTransferType(zt, 1), QStringLiteral("0")); // after the last, the first
    zt.exec("update zz_jzmaster set pztp='' where pid=1");
    QCOMPARE(CycleTransferType(zt, 1), QStringLiteral("0"));

    // A changed line moves to the end; the summary of the definition is its first line's.
    TransferDefLine a;
    a.pid = 1;
    a.brief = "结转收入";
    a.kmcode = "5001";
    a.skmcode = "5001";
    TransferDefLine c = a;
    c.brief = "结转利润";
    c.kmcode = "3103";
    QCOMPARE(SaveTransferLine(zt, layout, a, 0), QString());
    QCOMPARE(SaveTransferLine(zt, layout, c, 0), QString());
    a.dfx = ToggleTransferSide(a.dfx);
    QCOMPARE(SaveTransferLine(zt, layout, a, a.xh), QString());
    QCOMPARE(a.xh, 3);
    const QList<TransferDefLine> lines = TransferDefinitionLines(zt, 1);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.first().kmcode, QStringLiteral("3103"));
    QCOMPARE(lines.last().dfx, QStringLiteral("D"));
    QVERIFY(FinishTransferDefinition(zt, 1));
    QCOMPARE(TransferDefinitions(zt).first().brief, QStringLiteral("结转利润"));

    // A definition left with a single line does not survive the editor.
    TransferDefLine one = a;
    one.pid = 2;
    QCOMPARE(SaveTransferLine(zt, layout, one, 0), QString());
    QVERIFY(!FinishTransferDefinition(zt, 2));
    QCOMPARE(TransferDefinitions(zt).size(), 1);
    QCOMPARE(zt.scalar("select count(*) from zz_jzdetail where pid=2").toInt(), 0);

    DeleteTransferDefinition(zt, 1);
    QVERIFY(TransferDefinitions(zt).isEmpty());
    QCOMPARE(zt.scalar("select count(*) from zz_jzdetail").toInt(), 0);

    // A definition whose voucher type was deleted makes no voucher.
    b.define({"5001||J|5001|D|0|0", "3103||D|5001|D|0|0"});
    zt.exec("update zz_jzmaster set pztp='9' where pid=1");
    QCOMPARE(ExecuteTransfer(zt, nullptr, b.session, 1, March31, March31).message,
             QStringLiteral("凭证类型不存在，请先选择转帐凭证的类型"));

    QCOMPARE(NextTransferLineType("0"), QStringLiteral("1"));
    QCOMPARE(NextTransferLineType("3"), QStringLiteral("0"));
    QCOMPARE(NextTransferLineType("x"), QStringLiteral("0"));
    QCOMPARE(ToggleTransferSide("D"), QStringLiteral("J"));
    QCOMPARE(ToggleTransferSide(""), QStringLiteral("J"));
}

void TstPeriodEnd::closingOrder_data()
{
    TestEnv::addEngineColumn();
    QTest::addColumn<int>("startMonth");
    QTest::addColumn<QList<int>>("closed");
    QTest::addColumn<int>("toClose");
    QTest::addColumn<int>("toReopen");
    for (const QString& e : TestEnv::engines()) {
        auto row = [&](const char* name) -> QTestData& { return QTest::newRow(qPrintable(e + ": " + name)); };
        row("1-3 closed: closing takes 4, reopening 3") << e << 1 << QList<int>{1, 2, 3} << 4 << 3;
        row("start month 7: earlier periods never chosen") << e << 7 << QList<int>{} << 7 << 0;
        row("start month 7, periods before it closed") << e << 7 << QList<int>{1, 2} << 7 << 0;
        row("every period closed: nothing to close") << e << 1 << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12} << 0 << 12;
        row("none closed: nothing to reopen") << e << 1 << QList<int>{} << 1 << 0;
        row("1-5 closed: reopening takes the last") << e << 1 << QList<int>{1, 2, 3, 4, 5} << 6 << 5;
    }
}

void TstPeriodEnd::closingOrder()
{
    QFETCH(QString, engine);
    QFETCH(int, startMonth);
    QFETCH(QList<int>, closed);
    QFETCH(int, toClose);
    QFETCH(int, toReopen);
    TestFixture f(engine);
    Database zt = f.createAccountSet();
    const SessionContext s = TestFixture::session({4, 2, 2}, 2026, startMonth);
    for (int m : closed)
        zt.exec("update zz_kjq set ended=1 where kjq=?", {m});
    QCOMPARE(PeriodToClose(zt, s), toClose);
    QCOMPARE(PeriodToReopen(zt, s), toReopen);

    const QList<PeriodRow> rows = PeriodList(zt, s);
    QCOMPARE(rows.size(), 12);
    QCOMPARE(rows.at(1).sdt, QStringLiteral("2026-02-01"));
    QCOMPARE(rows.at(1).edt, QStringLiteral("2026-02-28"));
    for (const PeriodRow& r : rows)
        QCOMPARE(r.ended2, r.kjq < startMonth ? QString() : closed.contains(r.kjq) ? QStringLiteral("已结帐") : QStringLiteral("未结帐"));

    if (toClose) {
        QCOMPARE(ClosePeriod(zt, s, toClose), QString());
        QVERIFY(IsPeriodEnded(zt, toClose));
    }
    if (toReopen) {
        const int last = PeriodToReopen(zt, s);
        QCOMPARE(ReopenPeriod(zt, s, last), QString());
        QVERIFY(!IsPeriodEnded(zt, last));
        // The periods before it stay closed in one run.
        for (int m = startMonth; m < last; ++m)
            QVERIFY(IsPeriodEnded(zt, m));
    }
}

void TstPeriodEnd::closingRefusals()
{
    QFETCH(QString, engine);
    PostedSet b(engine);
    Database& zt = b.zt;
    const SessionContext& s = b.session;
    zt.exec("update zz_kjq set ended=1 where kjq<3");
    zt.exec("update zz_pzmaster set checkflag=1,checkpsn='李主管'");

    // A period after the first open one is not closed out of order.
    QCOMPARE(ClosePeriod(zt, s, 4), QStringLiteral("第4期不是要结帐的期间"));
    QCOMPARE(ReopenPeriod(zt, s, 1), QStringLiteral("第1期不是要反结帐的期间"));

    const QString unposted = QStringLiteral("第 3 期有未过账的凭证，请先过账");
    QCOMPARE(UnpostedVouchersRefusal(zt, 2026, 3), unposted);
    QCOMPARE(ClosePeriod(zt, s, 3), unposted);
    QVERIFY(!IsPeriodEnded(zt, 3));
    QCOMPARE(Posting::PostPeriod(zt, TestLayout(), 2026, 3, "李主管"), 1);
    QCOMPARE(UnpostedVouchersRefusal(zt, 2026, 3), QString());

    // The window found nothing unposted; another workstation saves a voucher
    // before the command runs: the check inside the closing sees it.
    Database other = b.f.engine().open("kvt001");
    VoucherDraft d;
    d.date = QDate(2026, 3, 20);
    d.pztp = "0";
    d.djpsn = s.OperatorName;
    d.lines = {VoucherLine{1, "a", "1002", "[1002]银行存款", "", "", "", 7, 0},
               VoucherLine{2, "a", "5001", "[5001]主营业务收入", "", "", "", 0, 7}};
    QVERIFY(SaveVoucher(other, nullptr, s, d, March31).saved);
    QCOMPARE(ClosePeriod(zt, s, 3), unposted);
    zt.exec("update zz_pzmaster set checkflag=1,checkpsn='李主管'");
    Posting::PostPeriod(zt, TestLayout(), 2026, 3, "李主管");
    QCOMPARE(ClosePeriod(zt, s, 3), QString());
    QVERIFY(IsPeriodEnded(zt, 3));

    // A closed period refuses entry, transfer, posting and reverse posting.
    const SaveOutcome entry = SaveVoucher(zt, nullptr, s, d, March31);
    QVERIFY(!entry.saved);
    QCOMPARE(entry.message, QStringLiteral("第3期已结账"));
    b.define({"5001||J|5001|D|0|0", "3103||D|5001|D|0|0"});
    QCOMPARE(ExecuteTransfer(zt, nullptr, s, 1, March31, March31).message, QStringLiteral("第3期已结账"));
    QVERIFY_THROWS_EXCEPTION(VelmarError, Posting::PostPeriod(zt, TestLayout(), 2026, 3, "李主管"));
    try {
        Posting::UnpostPeriod(zt, 2026, 3);
        QFAIL("reverse posting a closed period");
    } catch (const VelmarError& e) {
        QCOMPARE(e.message(), QStringLiteral("本期已结账"));
    }
    QCOMPARE(zt.scalar("select count(*) from zz_pzmaster where xmonth=3 and regflag=1").toInt(), 2);
}

// The demonstration set at the end of March, as a book-keeper works it:
// post March, run 结转损益, review and post the transfer; every 损益 account
// then stands at zero and 本年利润 holds the profit. The ratio definition
// gives the surcharges the set's own March voucher carries. Then January to
// March are closed, March refuses posting, and reverse closing opens March alone.
void TstPeriodEnd::demoMonthEnd()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    f.createSystemAndDemo();
    Database zt = f.engine().open("kvtdemo");
    Database sys = f.engine().open("kvtsys");
    const int year = zt.scalar("select max(xyear) from zz_pzmaster").toInt();
    SessionContext maker = TestFixture::session({4, 2, 2}, year);
    maker.OperatorName = "张会计";
    SessionContext chief = maker;
    chief.OperatorName = "李主管";
    const QDate end(year, 3, 31);

    QVERIFY(Posting::PostPeriod(zt, TestLayout(), year, 3, chief.OperatorName) > 0);
    auto balance = [&](const QString& sql) {
        return zt.scalar("select coalesce(sum(dje),0)-coalesce(sum(jje),0) from zz_kmye where xyear=? and xmonth<=3 and " + sql,
                         {year}).toDouble();
    };
    const double profit = balance("kmcode like '5%' and length(kmcode)=4");
    QVERIFY(profit > 1000);

    const QList<TransferDefinition> defs = TransferDefinitions(zt);
    QCOMPARE(defs.size(), 3);
    QCOMPARE(defs.at(0).brief, QStringLiteral("结转损益"));
    QCOMPARE(defs.at(2).brief, QStringLiteral("结转本年利润"));

    // The ratio example: 7%, 3% and 2% of March's unpaid VAT.
    const TransferOutcome tax = ExecuteTransfer(zt, &sys, maker, defs.at(1).pid, end, end);
    QCOMPARE(tax.message, QStringLiteral("转帐成功！"));
    std::optional<Voucher> v = LoadVoucher(zt, tax.pid);
    QVERIFY(v);
    QStringList amounts;
    for (const VoucherLine& l : v->lines)
        amounts << l.kmcode + ' ' + QString::number(l.jje + l.dje, 'f', 2);
    QCOMPARE(amounts, (QStringList{"5403 1269.36", "222105 1269.36", "5403 544.01", "222106 544.01", "5403 362.67",
                                   "222107 362.67"}));
    QVERIFY(DeleteVoucherChecked(zt, maker, tax.pid).deleted);

    const TransferOutcome out = ExecuteTransfer(zt, &sys, maker, defs.at(0).pid, end, end);
    QCOMPARE(out.message, QStringLiteral("转帐成功！"));
    QVERIFY(ReviewVoucher(zt, chief, out.pid, true).done);
    QCOMPARE(Posting::PostPeriod(zt, TestLayout(), year, 3, chief.OperatorName), 1);

    Query accounts = zt.exec("select kmcode, coalesce(sum(jje),0)-coalesce(sum(dje),0) from zz_kmye "
                             "where xyear=? and xmonth<=3 and kmcode like '5%' group by kmcode",
                             {year});
    int seen = 0;
    while (accounts.next()) {
        ++seen;
        QVERIFY2(std::fabs(accounts.d(1)) < 0.005, qPrintable(accounts.str(0) + " " + QString::number(accounts.d(1))));
    }
    QVERIFY(seen > 10);
    Query items = zt.exec("select kmcode, hscode, coalesce(sum(jje),0)-coalesce(sum(dje),0) from zz_hsye "
                          "where xyear=? and xmonth<=3 and kmcode like '5%' group by kmcode, hscode",
                          {year});
    while (items.next())
        QVERIFY2(std::fabs(items.d(2)) < 0.005, qPrintable(items.str(0) + "/" + items.str(1)));
    QVERIFY(std::fabs(balance("kmcode='3103'") - profit) < 0.005);
    // The balance report for March says the same.
    Books::BalanceFilter march;
    march.FromMonth = march.ToMonth = 3;
    march.WithSubAccounts = march.WithItems = true;
    int lossProfitRows = 0;
    for (const Books::BalanceRow& r : Books::AccountBalanceReport(zt, maker, march)) {
        if (r.kmcode.startsWith('5')) {
            ++lossProfitRows;
            QVERIFY2(std::fabs(r.qmjje) < 0.005 && std::fabs(r.qmdje) < 0.005, qPrintable(r.kmcode));
        } else if (r.kmcode == "3103")
            QVERIFY(std::fabs(r.qmdje - r.qmjje - profit) < 0.005);
    }
    QVERIFY(lossProfitRows > 10);
    // Nothing left to transfer once it is posted.
    QCOMPARE(ExecuteTransfer(zt, &sys, maker, defs.at(0).pid, end, end).message, QStringLiteral("科目余额为零，转帐失败"));

    for (int m = 1; m <= 3; ++m) {
        QCOMPARE(PeriodToClose(zt, maker), m);
        QCOMPARE(ClosePeriod(zt, maker, m), QString());
    }
    QVERIFY_THROWS_EXCEPTION(VelmarError, Posting::PostPeriod(zt, TestLayout(), year, 3, chief.OperatorName));
    QCOMPARE(PeriodToReopen(zt, maker), 3);
    QCOMPARE(ReopenPeriod(zt, maker, 3), QString());
    QVERIFY(!IsPeriodEnded(zt, 3));
    QVERIFY(IsPeriodEnded(zt, 1) && IsPeriodEnded(zt, 2));
}

void TstPeriodEnd::yearEndQuestion_data()
{
    TestEnv::addEngineColumn();
    QTest::addColumn<int>("period");   // the period closed; the ones before it are closed already
    QTest::addColumn<int>("stage");    // 0 nothing transferred, 1 结转损益 posted, 2 结转本年利润 too
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("question"); // empty: not asked
    QTest::addColumn<bool>("closed");
    const QString pnl = QStringLiteral("年末结帐前应先自动转帐：结转损益（损益类科目还有余额：5001 主营业务收入、5602 "
                                       "管理费用）。是否继续结帐？");
    const QString profit = QStringLiteral("年末结帐前应先自动转帐：结转本年利润（3103 本年利润还有余额）。是否继续结帐？");
    for (const QString& e : TestEnv::engines()) {
        auto row = [&](const char* name) -> QTestData& { return QTest::newRow(qPrintable(e + ": " + name)); };
        row("year end with balances: no keeps it open") << e << 12 << 0 << false << pnl << false;
        row("year end with balances: yes closes") << e << 12 << 0 << true << pnl << true;
        row("profit not moved on: no keeps it open") << e << 12 << 1 << false << profit << false;
        row("year end transferred: not asked") << e << 12 << 2 << false << QString() << true;
        row("another month: not asked") << e << 11 << 0 << false << QString() << true;
    }
}

// Closing the year's last period while income and expense accounts or 本年利润
// carry posted balances asks first, naming the transfer not run, and the safe
// answer keeps the period open.
void TstPeriodEnd::yearEndQuestion()
{
    QFETCH(QString, engine);
    QFETCH(int, period);
    QFETCH(int, stage);
    QFETCH(bool, answer);
    QFETCH(QString, question);
    QFETCH(bool, closed);
    const bool asked = !question.isEmpty();
    PostedSet b(engine);
    Database& zt = b.zt;
    zt.exec("insert into zz_kmtype(tpcode,tpname) values('1','资产'),('5','损益')");
    zt.exec("update zz_kmzd set kmtype='5' where kmcode like '5%'");
    zt.exec("update zz_pzmaster set checkflag=1,checkpsn='李主管'");
    Posting::PostPeriod(zt, TestLayout(), 2026, 3, "李主管");
    if (stage >= 1) {
        b.define({"5001||J|5001|D|0|0", "5602*||D|5602*|J|0|0", "3103||D|5001|D|0|0", "3103||J|5602|J|0|0"});
        const QDate end(2026, 12, 31);
        const TransferOutcome out = ExecuteTransfer(zt, nullptr, b.session, 1, end, end);
        QCOMPARE(out.message, QStringLiteral("转帐成功！"));
        zt.exec("update zz_pzmaster set checkflag=1,checkpsn='李主管' where pid=?", {out.pid});
        QCOMPARE(Posting::PostPeriod(zt, TestLayout(), 2026, 12, "李主管"), 1);
    }
    if (stage >= 2) // 本年利润 moved on to 利润分配, as the year's second transfer posts it
        zt.exec("update zz_kmye set jje=dje where xyear=2026 and xmonth=12 and kmcode='3103'");
    zt.exec("update zz_kjq set ended=1 where kjq<?", {period});

    QStringList questions;
    ProcedureUi ui;
    ui.ask = [&](const QString& q) {
        questions << q;
        return answer;
    };
    const ProcedureOutcome out = RunClosing(zt, b.session, 0, ui);
    QCOMPARE(questions, asked ? QStringList{question} : QStringList{});
    QCOMPARE(out.done(), closed);
    QCOMPARE(IsPeriodEnded(zt, period), closed);
    // Unanswered, as the command line without its option: the safe no.
    if (asked && !closed)
        QCOMPARE(RunClosing(zt, b.session, 0, {}).kind, ProcedureOutcome::Kind::Cancelled);
}

QTEST_GUILESS_MAIN(TstPeriodEnd)
#include "tst_periodend.moc"
