// Posting and reverse posting of one large month, against the plain aggregate
// query over the same lines. Posting should cost no more than three times the
// aggregate plus half a second; reverse posting under a second.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <cmath>
#include <cstdio>
#include <random>

#include "common/database.h"
#include "common/posting.h"
#include "bench/bulkinsert.h"
#include "tests/support/testsupport.h"

namespace {

constexpr int Year = 2026;
constexpr int Month = 1;
constexpr int Vouchers = 50000;
constexpr int LinesPerVoucher = 4;

struct Generated {
    double debit = 0;
    int lines = 0;
};

// 10 level-1 accounts, 100 at level 2, 900 leaves at level 3 (layout 4-2-2);
// ten leaves keep items of one type with 20 items: 200 combinations.
Generated generate(Database& db)
{
    Transaction t(db);
    QStringList leaves, itemLeaves;
    {
        BulkInsert km(db, QStringLiteral("insert into zz_kmzd(kmcode,kmname,kmtype,fx,hscode) values"), 5);
        for (int a = 1; a <= 10; ++a) {
            const QString l1 = QStringLiteral("1%1").arg(a, 3, 10, QChar('0'));
            km.add({l1, QStringLiteral("科目") + l1, QStringLiteral("1"), QStringLiteral("J"), QString()});
            for (int b = 1; b <= 10; ++b) {
                const QString l2 = l1 + QStringLiteral("%1").arg(b, 2, 10, QChar('0'));
                km.add({l2, QStringLiteral("科目") + l2, QStringLiteral("1"), QStringLiteral("J"), QString()});
                for (int c = 1; c <= 9; ++c) {
                    const QString l3 = l2 + QStringLiteral("%1").arg(c, 2, 10, QChar('0'));
                    const bool items = a == 1 && (b == 1 || (b == 2 && c == 1)); // ten leaves
                    km.add({l3, QStringLiteral("科目") + l3, QStringLiteral("1"), QStringLiteral("J"),
                            items ? QStringLiteral("01") : QString()});
                    (items ? itemLeaves : leaves) << l3;
                }
            }
        }
    }
    db.exec(QStringLiteral("insert into zz_hstype(tpcode,tpname) values('01','客户')"));
    {
        BulkInsert items(db, QStringLiteral("insert into zz_hsxm(tpcode,hscode,hsname) values"), 3);
        for (int i = 1; i <= 20; ++i)
            items.add({QStringLiteral("01"), QStringLiteral("%1").arg(i, 3, 10, QChar('0')), QStringLiteral("客户%1").arg(i)});
    }

    std::mt19937 rnd(20260101);
    std::uniform_int_distribution<int> leaf(0, int(leaves.size()) - 1), itemLeaf(0, int(itemLeaves.size()) - 1),
        item(1, 20), cents(1, 5000000), pick(0, 99);
    Generated g;
    BulkInsert masters(db, QStringLiteral("insert into zz_pzmaster(pid,xyear,xmonth,pztp,pzno,djdate,djpsn,checkflag,checkpsn,regflag) values"), 10);
    BulkInsert lines(db, QStringLiteral("insert into zz_pzdetail(pid,xh,brief,kmcode,hscode,jje,dje,sl,wje) values"), 9);
    for (int v = 1; v <= Vouchers; ++v) {
        masters.add({v, Year, Month, QStringLiteral("0"), QStringLiteral("%1").arg(v, 5, 10, QChar('0')),
                     QStringLiteral("2026-01-15"), QStringLiteral("制单"), 1, QStringLiteral("审核"), 0});
        const double a1 = cents(rnd) / 100.0, a2 = cents(rnd) / 100.0;
        const double amounts[LinesPerVoucher] = {a1, a2, -(a1 + a2) / 2, -(a1 + a2) / 2};
        for (int x = 0; x < LinesPerVoucher; ++x) {
            QString code, hs;
            if (pick(rnd) < 10) {
                code = itemLeaves[itemLeaf(rnd)];
                hs = QStringLiteral("01:%1").arg(item(rnd), 3, 10, QChar('0'));
            } else
                code = leaves[leaf(rnd)];
            const double amount = amounts[x];
            const double sl = pick(rnd) < 20 ? pick(rnd) : 0, wje = pick(rnd) < 10 ? pick(rnd) * 1.5 : 0;
            lines.add({v, x + 1, QStringLiteral("摘要"), code, hs, amount > 0 ? amount : 0.0, amount < 0 ? -amount : 0.0, sl, wje});
            if (amount > 0)
                g.debit += amount;
            ++g.lines;
        }
    }
    masters.flush();
    lines.flush();
    t.commit();
    return g;
}

double seconds(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e9; }

// The aggregate every book could run itself: best of three.
double aggregateSeconds(Database& db)
{
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        Query q = db.exec(QStringLiteral("select kmcode,sum(jje),sum(dje) from zz_pzdetail d join zz_pzmaster m on m.pid=d.pid "
                                         "where m.xyear=? and m.xmonth=? group by kmcode"),
                          {Year, Month});
        int rows = 0;
        while (q.next())
            ++rows;
        best = std::min(best, seconds(t));
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool ok = true;
    for (const QString& engine : TestEnv::engines()) {
        TestFixture f(engine);
        Database db = f.createAccountSet(QStringLiteral("kvt900"), Year);
        QElapsedTimer gen;
        gen.start();
        const Generated g = generate(db);
        std::printf("[%s] generated 1010 accounts, 200 item combinations, %d vouchers, %d lines in %.1f s\n",
                    qPrintable(engine), Vouchers, g.lines, seconds(gen));

        const double aggregate = aggregateSeconds(db);
        QElapsedTimer t;
        t.start();
        const int posted = Posting::PostPeriod(db, AccountCodeLayout::fromLevels({4, 2, 2}), Year, Month, QStringLiteral("过账人"));
        const double post = seconds(t);
        t.restart();
        Posting::UnpostPeriod(db, Year, Month);
        const double unpost = seconds(t);
        t.restart();
        Posting::PostPeriod(db, AccountCodeLayout::fromLevels({4, 2, 2}), Year, Month, QStringLiteral("过账人"));
        const double repost = seconds(t);

        const double level1 = db.scalar(QStringLiteral("select sum(jje) from zz_kmye where xyear=? and xmonth=? and length(kmcode)=4"),
                                        {Year, Month})
                                  .toDouble();
        const double limit = 3 * aggregate + 0.5;
        const bool right = posted == Vouchers && std::fabs(level1 - g.debit) < 0.01;
        const bool fast = post <= limit && repost <= limit && unpost < 1.0;
        ok = ok && right && fast;
        std::printf("[%s] aggregate query %.3f s; posting %.3f s (again after reverse posting %.3f s), ratio %.2f, "
                    "limit %.3f s; reverse posting %.3f s; totals %s; %s\n",
                    qPrintable(engine), aggregate, post, repost, post / aggregate, limit, unpost,
                    right ? "agree" : "DISAGREE", fast ? "within limits" : "TOO SLOW");
        std::fflush(stdout);
    }
    return ok ? 0 : 1;
}
