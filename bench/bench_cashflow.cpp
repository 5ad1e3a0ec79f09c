// Cash-flow items: the 现金流量表 of a year of 1 000 000 posted lines (under
// 0.5 s), from the core and from the shipped workbook, and assigning items to
// 100 000 cash lines by the rules, proposal and writing together (under 5 s).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

#include "bench/benchtime.h"
#include "common/cashflowseed.h"
#include "common/database.h"
#include "ledger/cashflow/cashflow.h"
#include "ledger/customreports/monthreport.h"
#include "ledger/customreports/statements.h"
#include "tests/support/testsupport.h"

namespace {

constexpr int Year = 2026;
// 250 000 vouchers of four lines give 1 000 000 lines.
constexpr int Vouchers = 250000; // four lines each: one bank line and three counter-lines

// The counter-accounts, each under an account the rules know.
const char* const Counters[] = {"1122", "5001", "2221", "1403", "2211", "1601", "2001", "5602", "2231", "2202"};

void generate(Database& db)
{
    Transaction t(db);
    // Only 1001 is flagged cash, and the five bank subaccounts 100201 to 100205 are flagged bank.
    db.exec("insert into zz_kmzd(kmcode,kmname,kmtype,fx,iscash) values('1001','库存现金','1','J',1)");
    db.exec("insert into zz_kmzd(kmcode,kmname,kmtype,fx) values('1002','银行存款','1','J')");
    for (int b = 1; b <= 5; ++b)
        db.exec("insert into zz_kmzd(kmcode,kmname,kmtype,fx,isbank) values(?,?,'1','J',1)",
                {QString("10020%1").arg(b), QString("银行%1").arg(b)});
    QStringList counters;
    for (const char* c : Counters) {
        db.exec("insert into zz_kmzd(kmcode,kmname,kmtype,fx) values(?,?,?,'J')", {QString(c), QString(c), QString(c).left(1)});
        // Each counter account gets 20 children named by its code plus two digits (1122 gives
        // 112201 to 112220), 200 leaves in all.
        for (int k = 1; k <= 20; ++k) {
            const QString code = QString(c) + QString("%1").arg(k, 2, 10, QChar('0'));
            db.exec("insert into zz_kmzd(kmcode,kmname,kmtype,fx) values(?,?,?,'J')", {code, code, code.left(1)});
            counters << code;
        }
    }
    db.exec("delete from zz_pztype");
    db.exec("insert into zz_pztype(tpcode,tpname) values('0','记')");
    CashFlowSeed::LayItems(db, 1);
    QList<QVariantList> masters, details;
    // Writes the buffered masters and then their details, and empties both lists; it runs every 20
    // 000 vouchers to bound memory and once more for the remainder.
    auto flush = [&] {
        db.insertRows("zz_pzmaster", {"pid", "xyear", "xmonth", "pztp", "pzno", "djdate", "checkflag", "regflag"}, masters);
        db.insertRows("zz_pzdetail", {"pid", "xh", "brief", "kmcode", "jje", "dje"}, details);
        masters.clear();
        details.clear();
    };
    for (int pid = 1; pid <= Vouchers; ++pid) {
        // Integer division spreads vouchers evenly: pids 1 to 20 834 fall in month 1, and pid 250
        // 000 gives 249999*12/250000 = 11, month 12.
        const int month = 1 + (pid - 1) * 12 / Vouchers;
        masters << QVariantList{pid, Year, month, "0", QString::number(pid), QString("%1-%2-15").arg(Year).arg(month, 2, 10, QChar('0')), 1, 1};
        // Amounts run from 100 to 1 096; on even pids the bank line debits three times the amount
        // and each counter-line credits it once, with the sides swapped on odd pids, so every
        // voucher balances.
        const double amount = 100 + pid % 997;
        const bool in = pid % 2 == 0;
        const QString bank = QString("10020%1").arg(1 + pid % 5);
        details << QVariantList{pid, 1, "收付款", bank, in ? amount * 3 : 0.0, in ? 0.0 : amount * 3};
        for (int x = 2; x <= 4; ++x)
            details << QVariantList{pid, x, "收付款", counters[(pid * 7 + x * 13) % counters.size()], in ? 0.0 : amount,
                                    in ? amount : 0.0};
        if (pid % 20000 == 0)
            flush();
    }
    flush();
    // The balance rows posting leaves on 货币资金.
    db.exec("insert into zz_kmye(xyear,xmonth,kmcode,jje,dje) values(?,0,'1002',1000000,0)", {Year});
    t.commit();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (const QString& engine : TestEnv::engines()) {
        TestFixture f(engine);
        Database db = f.createAccountSet("kvt001", Year);
        QElapsedTimer g;
        g.start();
        generate(db);
        const qint64 lines = db.scalar("select count(*) from zz_pzdetail").toLongLong();
        std::printf("[%s] generated %lld lines in %.1f s\n", qPrintable(engine), lines, seconds(g));

        QElapsedTimer a;
        a.start();
        // Months 1 to 5 are proposed and written under the timer against the 5 s limit; months 6
        // to 12 are assigned afterwards, untimed, so that the statement sees items for the whole
        // year.
        const QList<CashFlow::Assignment> rows = CashFlow::ProposeAssignments(db, Year, 1, 5);
        const double proposeTime = seconds(a);
        const int written = CashFlow::WriteAssignments(db, rows);
        std::printf("[%s] assign: %lld cash lines proposed in %.2f s, %d written, %.2f s in all (limit 5 s)\n",
                    qPrintable(engine), qint64(rows.size()), proposeTime, written, seconds(a));
        CashFlow::WriteAssignments(db, CashFlow::ProposeAssignments(db, Year, 6, 12));
        db.exec(db.isPostgres() ? "analyze" : "analyze");

        const double core = best([&] { CashFlow::Statement(db, Year, 12, 12); });
        std::printf("[%s] 现金流量表 (core, month 12 and the year): %.3f s (limit 0.5 s)\n", qPrintable(engine), core);
        const double sheet = best([&] {
            Reports::Workbook wb = Reports::ShippedStatement(Reports::Chart::Small, QStringLiteral("现金流量表"));
            Reports::AccountingFunctions fn(db, Year);
            fn.month = 12;
            Reports::GenerateMonthReport(wb, fn, {});
        });
        std::printf("[%s] 现金流量表 (workbook, month 12): %.3f s (limit 0.5 s)\n", qPrintable(engine), sheet);
        const double plain = best([&] {
            // The baseline sums posted lines (regflag=1) by item and month, the same rows the
            // statement reads.
            drain(db.exec("select d.xjxm, m.xmonth, sum(d.jje), sum(d.dje) from zz_pzdetail d join zz_pzmaster m on m.pid=d.pid "
                          "where m.xyear=? and m.regflag=1 group by d.xjxm, m.xmonth",
                          {Year}));
        });
        std::printf("[%s] plain aggregate over the same lines: %.3f s (ratio %.2f)\n", qPrintable(engine), plain, core / plain);
    }
    // Returns 0 whatever the timings; the limits are only printed.
    return 0;
}
