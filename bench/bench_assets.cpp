// The month's depreciation of 10 000 asset cards, the voucher included: the
// cards read with their history, each month worked out, the rows written and
// the voucher saved through voucher entry. Under a second on each engine.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

#include "bench/benchtime.h"
#include "bench/bulkinsert.h"
#include "common/database.h"
#include "common/routines.h"
#include "ledger/assets/assets.h"
#include "tests/support/testsupport.h"

namespace {

// The count of cards generated; main passes only when the 2026 depreciation rows in fa_zj number
// exactly this, so each card must give one row for the month run.
constexpr int Cards = 10000;
// Department codes run 01 to 20, and share rows pick (i+s)%Departments+1, which keeps every share
// inside that range.
constexpr int Departments = 20;

// Five categories, twenty departments charging five expense accounts, cards
// of all four methods with one to three departments each and a year of history.
void generate(Database& zt, const SessionContext& session)
{
    Transaction t(zt);
    zt.exec("insert into zz_kmzd(kmcode,kmname,fx,hscode) values('1002','银行存款','J',''),('1601','固定资产','J',''),"
            "('1602','累计折旧','D',''),('1606','固定资产清理','J',''),('5602','管理费用','J','')");
    for (int c = 1; c <= 5; ++c) {
        zt.exec("insert into zz_kmzd(kmcode,kmname,fx,hscode) values(?,?,'J','')",
                {QString("16010%1").arg(c), QString("类别%1").arg(c)});
        zt.exec("insert into zz_kmzd(kmcode,kmname,fx,hscode) values(?,?,'J','')",
                {QString("56020%1").arg(c), QString("折旧费%1").arg(c)});
        SaveAssetCategory(zt, {QString("0%1").arg(c), QString("类别%1").arg(c), 60, 5, 1, QString("16010%1").arg(c), "1602"});
    }
    for (int d = 1; d <= Departments; ++d)
        SaveAssetDepartment(zt, {QString("%1").arg(d, 2, 10, QChar('0')), QString("部门%1").arg(d), {},
                                 QString("56020%1").arg(d % 5 + 1)});
    SaveAssetStatus(zt, {"1", "在用", true});
    // Rows are buffered and written in batches; 17 matches the columns listed, as 3, 6 and 4 do
    // for the inserts below, and each add() gives that many values.
    BulkInsert cards(zt,
                     "insert into fa_card(cardid,cardno,cardname,lbcode,zkcode,indate,adddate,yz,ljzj0,used0,life,rate,"
                     "method,gzl,gzl0,bljzj,bused) values",
                     17);
    BulkInsert shares(zt, "insert into fa_cardbm(cardid,bmcode,share) values", 3);
    BulkInsert history(zt, "insert into fa_zj(xyear,xmonth,cardid,zje,gzl,bmtext) values", 6);
    BulkInsert units(zt, "insert into fa_gzl(xyear,xmonth,cardid,gzl) values", 4);
    for (int i = 1; i <= Cards; ++i) {
        // Methods cycle 2, 3, 4, 1 over consecutive cards (card 1 gets 2), so each method has 2
        // 500 cards.
        const int method = i % 4 + 1;
        // Values lie between 1 000 and 50 900: card 1 gives 1000 + 37*100 = 4 700.
        const double value = 1000 + (i * 37 % 500) * 100;
        cards.add({i, QString("C%1").arg(i, 5, 10, QChar('0')), QString("资产%1").arg(i), QString("0%1").arg(i % 5 + 1),
                   "1", "2024-06-01", "2024-06-01", value, 0.0, 0, 60, 5.0, method, method == 2 ? 100000.0 : 0.0, 0.0,
                   0.0, 0});
        // One to three departments per card: card 1 has two, card 2 three, card 3 one.
        const int n = i % 3 + 1;
        for (int s = 0; s < n; ++s)
            shares.add({i, QString("%1").arg((i + s) % Departments + 1, 2, 10, QChar('0')),
                        s + 1 == n ? 100.0 - (n - 1) * (100.0 / n) : 100.0 / n});
        for (int m = 1; m <= 12; ++m)
            history.add({2025, m, i, RoundMoney(value * 0.95 / 60), method == 2 ? 1000.0 : 0.0, QString()});
        if (method == 2)
            units.add({session.AccountYear, 1, i, 1200.0});
    }
    // The flushes write what is still buffered, and they come before commit so those rows land
    // inside the transaction.
    cards.flush();
    shares.flush();
    history.flush();
    units.flush();
    t.commit();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool ok = true;
    for (const QString& engine : TestEnv::engines()) {
        TestFixture f(engine);
        Database zt = f.createAccountSet();
        Database sys = f.createSystem();
        // The session is built before generate() because generation reads AccountYear from it.
        SessionContext session = TestFixture::session({4, 2, 2}, 2026, 1);
        session.OperatorName = "bench";
        QElapsedTimer gen;
        gen.start();
        generate(zt, session);
        std::printf("[%s] %d cards with a year of history in %.1f s\n", qPrintable(engine), Cards, seconds(gen));
        DepreciationRequest r;
        r.month = 1;
        r.again = true;
        ProcedureOutcome out;
        // The first run, then the run again replacing its own voucher.
        const double run = best([&] { out = RunDepreciation(zt, &sys, session, r, QDate(2026, 12, 31), {}); });
        // The total is recomputed outside the timed run, only to be printed.
        const double total = ComputeDepreciation(zt, 2026, 1).total;
        const int rows = zt.scalar("select count(*) from fa_zj where xyear=2026").toInt();
        // A pass needs a finished outcome, one 2026 row per card and a best run under one second.
        const bool pass = out.done() && rows == Cards && run < 1.0;
        ok = ok && pass;
        std::printf("[%s] depreciation of %d cards with its voucher: %.3f s (limit 1 s) — %s; total %.2f, voucher %s\n",
                    qPrintable(engine), rows, run, pass ? "ok" : "TOO SLOW OR FAILED", total,
                    qPrintable(out.reference.isEmpty() ? out.message : out.reference));
    }
    return ok ? 0 : 1;
}
