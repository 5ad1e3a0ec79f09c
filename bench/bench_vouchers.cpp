// Voucher entry on a large account set: opening the window, moving to the
// next voucher and saving a 20-line voucher, each on 100 000 stored vouchers,
// on SQLite and (when a server is named) PostgreSQL.
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>

#include "common/routines.h"
#include "common/widgets/messages.h"
#include "ledger/vouchers/forms/frmpz.h"
#include "ledger/vouchers/forms/pzlines.h"
#include "ledger/vouchers/voucher.h"
#include "tests/support/testsupport.h"
#include "bench/voucherset.h"

namespace {

using namespace VoucherSet;

QList<VoucherLine> twentyLines(const QStringList& leaves)
{
    QList<VoucherLine> lines;
    for (int i = 1; i <= 20; ++i) {
        VoucherLine l;
        l.xh = i;
        l.brief = QString("批量摘要%1").arg(i);
        l.kmcode = leaves[40 + i];
        l.km = ListItem(l.kmcode, "x");
        (i <= 10 ? l.jje : l.dje) = 12.34 * i;
        lines << l;
    }
    // balance the two sides
    double d = 0, c = 0;
    for (const VoucherLine& l : lines) {
        d += l.jje;
        c += l.dje;
    }
    lines[0].jje += c - d;
    return lines;
}

void bench(const QString& engine)
{
    TestFixture f(engine);
    Database sys = f.createSystem();
    Database db = f.createAccountSet(QStringLiteral("kvt001"), kYear);
    QElapsedTimer gen;
    gen.start();
    const QStringList leaves = makeChart(db);
    makeVouchers(db, leaves);
    if (db.isPostgres())
        db.exec("analyze");
    printf("[%s] generated %d vouchers, %d lines in %.1f s\n", qPrintable(engine), kVouchers, kVouchers * 4,
           gen.elapsed() / 1000.0);

    SessionContext s = TestFixture::session({4, 2, 2}, kYear, 1);
    s.BusinessDate = QString("%1-12-20").arg(kYear);
    QList<double> open, next, save, coreSave;
    QElapsedTimer t;
    for (int i = 0; i < 15; ++i) {
        t.start();
        PzServices services = TfrmPz::DefaultServices(db, s);
        services.today = [] { return QDate(kYear, 12, 31); };
        TfrmPz w(db, sys, s, nullptr, services);
        w.show();
        QApplication::processEvents();
        open << t.nsecsElapsed() / 1e6;
        if (i == 0) {
            // Moving through the vouchers, from the middle of the set.
            w.btnCancelClick();
            for (int k = 0; k < 30; ++k) {
                t.start();
                w.btnPrevClick();
                QApplication::processEvents();
                next << t.nsecsElapsed() / 1e6;
            }
            // Saving a 20-line voucher through the window.
            w.btnAppendClick();
            for (int k = 0; k < 15; ++k) {
                w.tmp->loadLines(twentyLines(leaves));
                t.start();
                w.btnSaveClick();
                save << t.nsecsElapsed() / 1e6;
            }
        }
        w.hide();
    }
    for (int k = 0; k < 15; ++k) {
        VoucherDraft d;
        d.date = QDate(kYear, 12, 10);
        d.pztp = "2";
        d.fj = "0";
        d.djpsn = "admin";
        d.lines = twentyLines(leaves);
        t.start();
        const SaveOutcome out = SaveVoucher(db, &sys, s, d, QDate(kYear, 12, 31));
        coreSave << t.nsecsElapsed() / 1e6;
        if (!out.saved)
            printf("  save refused: %s\n", qPrintable(out.message));
    }
    printf("[%s] vouchers saved: %d\n", qPrintable(engine),
           db.scalar("select count(*) from zz_pzmaster").toInt() - kVouchers);
    printf("[%s] open the window:            median %7.1f ms (limit 100)\n", qPrintable(engine), median(open));
    printf("[%s] move to the next voucher:   median %7.1f ms (limit 100)\n", qPrintable(engine), median(next));
    printf("[%s] save a 20-line voucher:     median %7.1f ms (limit 100)  [core alone %.1f ms]\n", qPrintable(engine),
           median(save), median(coreSave));
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Messages::Recorder quiet; // no boxes in a benchmark
    for (const QString& engine : TestEnv::engines())
        bench(engine);
    if (!quiet.records.isEmpty())
        printf("messages: %s\n", qPrintable(quiet.texts().join("; ")));
    return 0;
}
