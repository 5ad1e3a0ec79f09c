// Bank reconciliation over a year: 20 000 voucher lines of one bank account
// against 20 000 statement lines (most of them the same payments a few days
// later, a settlement number on half; some only on one side, some differing
// in amount; amounts drawn from a few hundred, as salaries and rents repeat).
// Times the matcher alone and the whole automatic match (read both sides,
// match, write the pairs), against a plain read of the same lines.
//   VELMAR_BENCH_RECONCILE_LINES   lines on each side (default 20000)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

#include "bench/benchtime.h"
#include "common/database.h"
#include "common/routines.h"
#include "ledger/cashier/reconcile.h"
#include "tests/support/testsupport.h"

namespace {

// A small deterministic generator: the same set on every run and engine.
struct Lcg {
    quint64 s = 20260101;
    quint32 next()
    {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return quint32(s >> 33);
    }
    int below(int n) { return int(next() % quint32(n)); }
};

void run(const QString& engine, int n)
{
    TestFixture f(engine);
    Database db = f.createAccountSet(QStringLiteral("kvt001"), 2026);
    SessionContext s = TestFixture::session({4, 2}, 2026);
    db.exec("insert into zz_kmzd(kmcode,kmname,kmtype,fx,isbank) values('1002','银行存款','1','J',1),('100201','工商银行','1','J',1),"
            "('6001','收入','6','D',0)");
    Lcg r;
    QList<double> pool;
    for (int i = 0; i < 300; ++i)
        pool << (100 + r.below(5000000)) / 100.0;
    QList<QVariantList> masters, lines, stmt;
    const QDate start(2026, 1, 1);
    int stmtCount = 0;
    for (int v = 1; v <= n; ++v) {
        const QDate d = start.addDays(r.below(358));
        const double amount = pool[r.below(pool.size())];
        const bool in = r.below(2) == 0;
        const QString no = r.below(2) == 0 ? QString::number(100000 + v) : QString();
        masters << QVariantList{v, 2026, d.month(), "0", QString::number(v), d.toString(Qt::ISODate)};
        lines << QVariantList{v, 1, "银行", "100201", no, in ? amount : 0.0, in ? 0.0 : amount};
        lines << QVariantList{v, 2, "对方", "6001", QString(), in ? 0.0 : amount, in ? amount : 0.0};
        const int kind = r.below(100);
        if (kind < 4)
            continue; // not yet at the bank
        const double seen = kind < 6 ? amount + 1 : amount; // a few differ
        const QDate sd = d.addDays(r.below(6));
        stmt << QVariantList{++stmtCount, "100201", sd.toString(Qt::ISODate), no, in ? 0.0 : seen, in ? seen : 0.0};
    }
    while (stmtCount < n) { // the bank's own: charges and interest
        const QDate d = start.addDays(r.below(364));
        stmt << QVariantList{++stmtCount, "100201", d.toString(Qt::ISODate), QString(), 0.0, (1 + r.below(50000)) / 100.0};
    }
    db.begin();
    db.insertRows("zz_pzmaster", {"pid", "xyear", "xmonth", "pztp", "pzno", "djdate"}, masters);
    db.insertRows("zz_pzdetail", {"pid", "xh", "brief", "kmcode", "jsno", "jje", "dje"}, lines);
    db.insertRows("cn_stmt", {"id", "kmcode", "stdate", "jsno", "jje", "dje"}, stmt);
    db.commit();

    // The matcher alone, on what the automatic match reads.
    Cashier::ReconcileState st;
    const double read = best([&] { st = Cashier::ReadReconcileState(db, s, "100201"); });
    QList<Cashier::MatchItem> si, bi;
    for (const Cashier::StatementEntry& e : st.statement)
        si << Cashier::MatchItem{e.line.id, e.line.date.toJulianDay(), qint64(std::llround(e.line.dje * 100)) - qint64(std::llround(e.line.jje * 100)), e.line.jsno};
    for (const Cashier::BookLine& l : st.book)
        bi << Cashier::MatchItem{l.pid * 100000 + l.xh, l.date.toJulianDay(), qint64(std::llround(l.jje * 100)) - qint64(std::llround(l.dje * 100)), l.jsno};
    int pairs = 0;
    const double matcher = best([&] { pairs = int(Cashier::MatchLines(si, bi, Cashier::DefaultMatchWindow).size()); });

    auto clear = [&] {
        db.exec("delete from cn_matchline");
        db.exec("delete from cn_matchstmt");
        db.exec("delete from cn_match");
    };
    double whole = 1e9;
    int made = 0;
    for (int i = 0; i < 3; ++i) {
        clear();
        QElapsedTimer t;
        t.start();
        made = Cashier::AutoMatch(db, s, "100201", Cashier::DefaultMatchWindow, "bench");
        whole = std::min(whole, seconds(t));
    }
    const double plain = best([&] {
        drain(db.exec("select d.pid,d.xh,m.djdate,d.jje,d.dje,d.jsno from zz_pzdetail d join zz_pzmaster m on m.pid=d.pid "
                      "where d.kmcode='100201'"));
        drain(db.exec("select id,stdate,jje,dje,jsno from cn_stmt where kmcode='100201'"));
    });
    std::printf("%-8s %d voucher lines x %d statement lines: reading both sides %.3f s; matcher %.3f s (%d pairs); automatic match %.3f s (%d pairs "
                "written); plain read of both %.3f s (x%.1f)\n",
                qPrintable(engine), int(bi.size()), int(si.size()), read, matcher, pairs, whole, made, plain, whole / plain);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int n = qEnvironmentVariableIsSet("VELMAR_BENCH_RECONCILE_LINES") ? qEnvironmentVariableIntValue("VELMAR_BENCH_RECONCILE_LINES")
                                                                              : 20000;
    for (const QString& engine : TestEnv::engines())
        run(engine, n);
    return 0;
}
