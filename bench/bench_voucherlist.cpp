// The voucher list and summary on a year of 100 000 vouchers / 400 000 lines:
// the list to its first screen (vouchers, and lines), a jump to its end, batch
// review of a month, and the year's summary against the plain group by over
// the same lines; on SQLite and (when a server is named) PostgreSQL.
#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>

#include "bench/voucherset.h"
#include "common/widgets/messages.h"
#include "common/widgets/vgrid.h"
#include "ledger/shell/dmmain.h"
#include "ledger/vouchers/forms/frmpzquery.h"
#include "ledger/vouchers/review.h"
#include "ledger/vouchers/vouchersum.h"
#include "tests/support/testsupport.h"

namespace {

using namespace VoucherSet;

VoucherFilter year(bool lines)
{
    VoucherFilter f;
    f.dateFrom = QDate(kYear, 1, 1);
    f.dateTo = QDate(kYear, 12, 31);
    f.showDetail = lines;
    return f;
}

// Opens the list as the main window does and shows it; ms to the first screen painted.
double openList(TdmMain& dm, const VoucherFilter& f, int* rows = nullptr, bool jumpToEnd = false, double* jump = nullptr)
{
    QElapsedTimer t;
    t.start();
    TfrmPzQuery w(dm.Context());
    w.resize(1200, 800);
    w.OpenList(f);
    w.ShowDetailColumns(f.showDetail);
    w.show();
    w.grid->view()->viewport()->repaint();
    QApplication::processEvents();
    const double ms = t.nsecsElapsed() / 1e6;
    if (jumpToEnd) {
        // What going to the last voucher does: every key left is read first.
        t.start();
        w.qryM->FetchAll();
        w.grid->view()->scrollToBottom();
        w.grid->view()->viewport()->repaint();
        QApplication::processEvents();
        *jump = t.nsecsElapsed() / 1e6;
    }
    if (rows) {
        w.qryM->FetchAll();
        *rows = w.grid->rowCount();
    }
    return ms;
}

void bench(const QString& engine)
{
    TestFixture f(engine);
    TdmMain dm;
    dm.conSys = f.createSystem();
    dm.conZt = f.createAccountSet(QStringLiteral("kvt001"), kYear);
    Database& db = dm.conZt;
    QElapsedTimer gen;
    gen.start();
    makeVouchers(db, makeChart(db));
    if (db.isPostgres())
        db.exec("analyze");
    printf("[%s] generated %d vouchers, %d lines in %.1f s\n", qPrintable(engine), kVouchers, kVouchers * 4,
           gen.elapsed() / 1000.0);
    dm.session = TestFixture::session({4, 2, 2}, kYear, 1);
    dm.session.OperatorName = QStringLiteral("李审");
    const QByteArray name = engine.toUtf8();
    const char* e = name.constData();

    QList<double> vouchers, lines, jumps, keys;
    int voucherRows = 0, lineRows = 0;
    for (int i = 0; i < 5; ++i) {
        double jump = 0;
        vouchers << openList(dm, year(false), &voucherRows);
        lines << openList(dm, year(true), &lineRows, true, &jump);
        jumps << jump;
        QElapsedTimer t;
        t.start();
        VoucherListKeys(db, year(true));
        keys << t.nsecsElapsed() / 1e6;
    }
    printf("[%s] year's list, %d vouchers, first screen:   median %7.1f ms (limit 300)\n", e, voucherRows, median(vouchers));
    printf("[%s] year's list, %d lines, first screen:      median %7.1f ms (limit 300)  [every key %.1f ms]\n",
           e, lineRows, median(lines), median(keys));
    printf("[%s] jump to the list's last line (every key read): median %5.1f ms\n", e, median(jumps));

    // Batch review of a month through the window (question answered, list read again), then back.
    QList<double> review, unreview;
    int month = 0;
    for (int m = 5; m <= 7; ++m) {
        TfrmPzQuery w(dm.Context());
        VoucherFilter f = year(false);
        f.monthFrom = f.monthTo = m;
        w.OpenList(f);
        month = int(w.qryM->Vouchers().size());
        QElapsedTimer t;
        t.start();
        w.BatchReview(true);
        review << t.nsecsElapsed() / 1e6;
        t.start();
        w.BatchReview(false);
        unreview << t.nsecsElapsed() / 1e6;
    }
    printf("[%s] 批审 of a month, %d vouchers:               median %7.1f ms (limit 2000)\n", e, month, median(review));
    printf("[%s] 批弃 of the same month:                      median %7.1f ms\n", e, median(unreview));

    // The summary of the year against the plain aggregate over the same lines.
    QList<double> plain, summary;
    VoucherSumFilter sf;
    sf.dateFrom = QDate(kYear, 1, 1);
    sf.dateTo = QDate(kYear, 12, 31);
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        Query q = db.exec("select kmcode,sum(jje),sum(dje) from zz_pzdetail group by kmcode");
        while (q.next()) {
        }
        plain << t.nsecsElapsed() / 1e6;
        t.start();
        VoucherSummary(db, dm.session.CodeLayout, sf);
        summary << t.nsecsElapsed() / 1e6;
    }
    printf("[%s] summary of the year:                         median %7.1f ms, plain group by %.1f ms, ratio %.2f (limit 3)\n",
           e, median(summary), median(plain), median(summary) / std::max(0.001, median(plain)));
    dm.conZt = Database();
    dm.conSys = Database();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Messages::Recorder quiet; // questions answered Yes, no boxes
    for (const QString& engine : TestEnv::engines())
        bench(engine);
    QStringList said = quiet.texts();
    said.removeDuplicates();
    printf("messages: %s\n", qPrintable(said.join("; ")));
    return 0;
}
