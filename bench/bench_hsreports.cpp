// The item reports on a posted year: 1122 kept by customer (20 customers)
// and department, 100 000 of its lines over twelve months, one customer
// taking a fifth of them (20 000). Times the item summary of the customer
// type over the year against the plain group by over the same lines, the item
// detail of the busy customer against the plain select of its lines, and the
// aging of 1122 by customer at the year's end.
//   VELMAR_BENCH_HS_LINES   lines of 1122 to generate (default 100000)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <random>

#include "bench/benchtime.h"
#include "bench/bulkinsert.h"
#include "common/posting.h"
#include "ledger/books/hsreports.h"
#include "tests/support/testsupport.h"

namespace {

constexpr int Year = 2026;

// Each voucher: 1122 dr [customer, department] / 6001 cr / 1002 dr / 1122 cr [customer, department].
int generate(Database& db, int itemLines)
{
    Transaction t(db);
    db.exec(QStringLiteral("insert into zz_kmzd(kmcode,kmname,kmtype,fx,hscode) values('1002','银行存款','1','J',''),"
                           "('1122','应收账款','1','J','01,02'),('6001','主营业务收入','6','D','')"));
    db.exec(QStringLiteral("insert into zz_hstype(tpcode,tpname) values('01','客户'),('02','部门')"));
    {
        BulkInsert items(db, QStringLiteral("insert into zz_hsxm(tpcode,hscode,hsname) values"), 3);
        for (int i = 1; i <= 20; ++i)
            items.add({QStringLiteral("01"), QStringLiteral("%1").arg(i, 3, 10, QChar('0')), QStringLiteral("客户%1").arg(i)});
        for (int i = 1; i <= 5; ++i)
            items.add({QStringLiteral("02"), QStringLiteral("%1").arg(i, 2, 10, QChar('0')), QStringLiteral("部门%1").arg(i)});
    }
    db.exec(QStringLiteral("delete from zz_pztype"));
    db.exec(QStringLiteral("insert into zz_pztype(tpcode,tpname) values('0','记')"));

    std::mt19937 rnd(20260101);
    std::uniform_int_distribution<int> customer(2, 20), dept(1, 5), cents(1, 5000000), pick(0, 99), day(1, 28);
    auto customerCode = [&] { return QStringLiteral("%1").arg(pick(rnd) < 20 ? 1 : customer(rnd), 3, 10, QChar('0')); };
    const int vouchers = itemLines / 2;
    const int perMonth = vouchers / 12;
    BulkInsert masters(db, QStringLiteral("insert into zz_pzmaster(pid,xyear,xmonth,pztp,pzno,djdate,checkflag,regflag) values"), 8);
    BulkInsert lines(db, QStringLiteral("insert into zz_pzdetail(pid,xh,brief,kmcode,hscode,jje,dje) values"), 7);
    int pid = 0, written = 0;
    for (int month = 1; month <= 12; ++month)
        for (int n = 1; n <= perMonth; ++n) {
            ++pid;
            masters.add({pid, Year, month, QStringLiteral("0"), QString::number(n),
                         QStringLiteral("%1-%2-%3").arg(Year).arg(month, 2, 10, QChar('0')).arg(day(rnd), 2, 10, QChar('0')), 1, 0});
            const double sale = cents(rnd) / 100.0, paid = cents(rnd) / 200.0;
            const QString items = QStringLiteral("01:") + customerCode() + QStringLiteral(",02:%1").arg(dept(rnd), 2, 10, QChar('0'));
            lines.add({pid, 1, QStringLiteral("销售"), QStringLiteral("1122"), items, sale, 0.0});
            lines.add({pid, 2, QStringLiteral("销售"), QStringLiteral("6001"), QString(), 0.0, sale});
            lines.add({pid, 3, QStringLiteral("收款"), QStringLiteral("1002"), QString(), paid, 0.0});
            lines.add({pid, 4, QStringLiteral("收款"), QStringLiteral("1122"),
                       QStringLiteral("01:") + customerCode() + QStringLiteral(",02:%1").arg(dept(rnd), 2, 10, QChar('0')), 0.0, paid});
            written += 2;
        }
    masters.flush();
    lines.flush();
    t.commit();
    return written;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int itemLines = qEnvironmentVariableIntValue("VELMAR_BENCH_HS_LINES") > 0
                              ? qEnvironmentVariableIntValue("VELMAR_BENCH_HS_LINES")
                              : 100000;
    bool ok = true;
    for (const QString& engine : TestEnv::engines()) {
        TestFixture f(engine);
        Database db = f.createAccountSet(QStringLiteral("kvt902"), Year);
        const SessionContext session = TestFixture::session({4, 2, 2}, Year, 1);
        QElapsedTimer t;
        t.start();
        const int lines = generate(db, itemLines);
        for (int month = 1; month <= 12; ++month)
            Posting::PostPeriod(db, AccountCodeLayout::fromLevels({4, 2, 2}), Year, month, QStringLiteral("过账人"));
        std::printf("[%s] generated and posted %d lines of 1122 in %.1f s\n", qPrintable(engine), lines, seconds(t));

        HsReports::TotalFilter total;
        total.FromMonth = 1;
        total.ToMonth = 12;
        total.TypeCodes = {QStringLiteral("01")};
        total.TypeNames = {QStringLiteral("客户")};
        int totalRows = 0;
        const double summary = best([&] { totalRows = int(HsReports::ItemSummary(db, session, total).size()); });
        const double summaryPlain = best([&] {
            drain(db.exec(QStringLiteral("select d.hscode,d.kmcode,m.xmonth,sum(d.jje),sum(d.dje) from zz_pzdetail d "
                                         "join zz_pzmaster m on m.pid=d.pid where m.xyear=? and m.xmonth>=1 and m.xmonth<=12 "
                                         "and d.hscode like ? group by d.hscode,d.kmcode,m.xmonth"),
                          {Year, QStringLiteral("%01:%")}));
        });

        HsReports::DetailFilter detail;
        detail.FromMonth = 1;
        detail.ToMonth = 12;
        detail.TypeCode = QStringLiteral("01");
        detail.ItemCodes = {QStringLiteral("001")};
        int detailRows = 0;
        const double detailTime = best([&] { detailRows = int(HsReports::ItemDetail(db, session, detail).size()); });
        int plainRows = 0;
        const double detailPlain = best([&] {
            plainRows = drain(db.exec(QStringLiteral("select d.kmcode,m.djdate,m.pztp,m.pzno,d.jje,d.dje from zz_pzdetail d "
                                                     "join zz_pzmaster m on m.pid=d.pid where m.xyear=? and m.xmonth>=1 "
                                                     "and m.xmonth<=12 and d.hscode like ? "
                                                     "order by d.kmcode,m.djdate,m.pztp,m.pzno"),
                                      {Year, QStringLiteral("%01:001%")}));
        });

        HsReports::AgingFilter aging;
        aging.CutOff = QDate(Year, 12, 31);
        aging.AccountCode = QStringLiteral("1122");
        aging.TypeCode = QStringLiteral("01");
        aging.Width = 1;
        aging.Unit = QStringLiteral("月");
        aging.Count = 12;
        int agingRows = 0;
        const double agingTime = best([&] { agingRows = int(HsReports::Aging(db, session.CodeLayout, aging).rows.size()); });

        const bool pass = summary <= 3 * summaryPlain && detailTime <= 2 * detailPlain && agingTime < 1.0;
        ok = ok && pass;
        std::printf("[%s] item summary of 客户 over 12 months: %.3f s (%d rows), plain group by %.3f s, ratio %.2f (target 3)\n",
                    qPrintable(engine), summary, totalRows, summaryPlain, summary / summaryPlain);
        std::printf("[%s] item detail of 001: %.3f s (%d rows), plain select %.3f s (%d lines), ratio %.2f (target 2)\n",
                    qPrintable(engine), detailTime, detailRows, detailPlain, plainRows, detailTime / detailPlain);
        std::printf("[%s] aging of 1122 by 客户, 12 intervals: %.3f s (%d rows; target 1 s)\n", qPrintable(engine), agingTime,
                    agingRows);
        std::printf("[%s] %s\n", qPrintable(engine), pass ? "within targets" : "OUTSIDE TARGETS");
        std::fflush(stdout);
    }
    return ok ? 0 : 1;
}
