// The books on a posted year: 1 000 leaf accounts, 200 item combinations and
// (by default) a million voucher lines over twelve months, one leaf carrying
// 100 000 of them. Times posting each month, the account balance report of
// the year, the general ledger of a level-1 account and the detail ledger of
// the busy leaf (its first screen, the next block as it is scrolled to, and
// the rest at once as print and export read it), each against the plain
// query over the same rows, and the memory that detail ledger takes.
//   VELMAR_BENCH_BOOK_LINES   lines to generate (default 1000000)
//   VELMAR_BENCH_BOOK_BUSY    in how many of 100 vouchers the first line goes
//                             to the busy leaf (default 40: a tenth of all
//                             lines); 100 with 400000 lines gives a year of
//                             100 000 vouchers and a leaf of 100 000 lines
//                             (a kept set is reused whatever share made it)
//   VELMAR_BENCH_BOOK_KEEP    a folder: the generated set is kept (SQLite in
//                             that folder, PostgreSQL as benchbooks_kvt901) and
//                             later runs with as many lines reuse it, unposting
//                             it before posting it again
//   VELMAR_BENCH_BOOK_POSTING "0": a kept set already posted stays so and
//                             posting is not timed
//   VELMAR_BENCH_BOOK_SORTED  "1": the busy leaf's blocks are read as a quiet
//                             account's are (every line sorted), for comparison
//   VELMAR_BENCH_BOOK_SHOT    a .png file: the detail ledger window as its
//                             first screen shows, and then scrolled to its end
//                             (…-end.png); the closing balance is printed
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <cmath>
#include <cstdio>
#include <limits>
#include <ctime>
#include <random>

#include "bench/benchtime.h"
#include "bench/bulkinsert.h"
#include "common/initializer.h"
#include "common/posting.h"
#include "common/widgets/vgrid.h"
#include "ledger/books/books.h"
#include "ledger/books/forms/bookmodels.h"
#include "ledger/books/forms/frmbooks.h"
#include "ledger/shell/dmmain.h"
#include "tests/support/testsupport.h"

namespace {

constexpr int Year = 2026;
constexpr int LinesPerVoucher = 4;
const QString Busy = QStringLiteral("10010101");

// "VmRSS" (now) or "VmHWM" (the peak so far) of this process, in MiB.
double memoryMiB(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field)) + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// 10 level-1 accounts, 100 at level 2, 1 000 leaves (layout 4-2-2); ten
// leaves keep one item type of 20 items: 200 combinations. The first leaf
// takes a tenth of all lines.
int generate(Database& db, int totalLines, int busyShare)
{
    Transaction t(db);
    QStringList leaves, itemLeaves;
    {
        BulkInsert km(db, QStringLiteral("insert into zz_kmzd(kmcode,kmname,kmtype,fx,hscode) values"), 5);
        for (int a = 1; a <= 10; ++a) {
            const QString l1 = QStringLiteral("10%1").arg(a, 2, 10, QChar('0'));
            km.add({l1, QStringLiteral("科目") + l1, QStringLiteral("1"), QStringLiteral("J"), QString()});
            for (int b = 1; b <= 10; ++b) {
                const QString l2 = l1 + QStringLiteral("%1").arg(b, 2, 10, QChar('0'));
                km.add({l2, QStringLiteral("科目") + l2, QStringLiteral("1"), QStringLiteral("J"), QString()});
                for (int c = 1; c <= 10; ++c) {
                    const QString l3 = l2 + QStringLiteral("%1").arg(c, 2, 10, QChar('0'));
                    const bool items = a == 2 && b == 1;
                    km.add({l3, QStringLiteral("科目") + l3, QStringLiteral("1"), QStringLiteral("J"),
                            items ? QStringLiteral("01") : QString()});
                    if (l3 != Busy)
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
    db.exec(QStringLiteral("delete from zz_pztype"));
    db.exec(QStringLiteral("insert into zz_pztype(tpcode,tpname) values('0','记')"));

    std::mt19937 rnd(20260101);
    std::uniform_int_distribution<int> leaf(0, int(leaves.size()) - 1), itemLeaf(0, int(itemLeaves.size()) - 1),
        item(1, 20), cents(1, 5000000), pick(0, 99), day(1, 28);
    const int vouchers = totalLines / LinesPerVoucher;
    const int perMonth = vouchers / 12;
    BulkInsert masters(db, QStringLiteral("insert into zz_pzmaster(pid,xyear,xmonth,pztp,pzno,djdate,djpsn,checkflag,checkpsn,regflag) values"), 10);
    BulkInsert lines(db, QStringLiteral("insert into zz_pzdetail(pid,xh,brief,kmcode,hscode,jje,dje,sl,wje) values"), 9);
    int pid = 0, written = 0;
    for (int month = 1; month <= 12; ++month) {
        for (int n = 1; n <= perMonth; ++n) {
            ++pid;
            masters.add({pid, Year, month, QStringLiteral("0"), QStringLiteral("%1").arg(n, 5, 10, QChar('0')),
                         QStringLiteral("%1-%2-%3").arg(Year).arg(month, 2, 10, QChar('0')).arg(day(rnd), 2, 10, QChar('0')),
                         QStringLiteral("制单"), 1, QStringLiteral("审核"), 0});
            const double a1 = cents(rnd) / 100.0, a2 = cents(rnd) / 100.0;
            const double amounts[LinesPerVoucher] = {a1, a2, -(a1 + a2) / 2, -(a1 + a2) / 2};
            for (int x = 0; x < LinesPerVoucher; ++x) {
                QString code, hs;
                // 40 in 100 first lines by default: a tenth of all lines on the busy leaf.
                if (x == 0 && pick(rnd) < busyShare)
                    code = Busy;
                else if (pick(rnd) < 10) {
                    code = itemLeaves[itemLeaf(rnd)];
                    hs = QStringLiteral("01:%1").arg(item(rnd), 3, 10, QChar('0'));
                } else
                    code = leaves[leaf(rnd)];
                const double amount = amounts[x];
                lines.add({pid, x + 1, QStringLiteral("摘要"), code, hs, amount > 0 ? amount : 0.0, amount < 0 ? -amount : 0.0,
                           pick(rnd) < 20 ? pick(rnd) : 0, 0.0});
                ++written;
            }
        }
    }
    masters.flush();
    lines.flush();
    t.commit();
    return written;
}

// "load 1.23" (the one-minute load average): others share the machine.
QString load()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("load ?");
    return QStringLiteral("load ") + QString::fromLatin1(f.readAll()).section(' ', 0, 0);
}

// This process's processor time: steadier than the clock when others load
// the machine (on PostgreSQL it leaves out the server's share).
double cpuNow()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// best() that also gives the processor time of the fastest run.
template <class F>
double bestCpu(double& cpu, F&& f)
{
    double b = 1e9;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        const double c = cpuNow();
        t.start();
        f();
        if (seconds(t) < b) {
            b = seconds(t);
            cpu = cpuNow() - c;
        }
    }
    return b;
}

// With VELMAR_BENCH_BOOK_KEEP: the engine the kept set lives on.
std::unique_ptr<Engine> keptEngine(const QString& engine)
{
    const QString folder = qEnvironmentVariable("VELMAR_BENCH_BOOK_KEEP");
    if (folder.isEmpty())
        return nullptr;
    ConnectionSettings s;
    if (engine == QLatin1String("postgres")) {
        s = ConnectionSettings::parse(qEnvironmentVariable("VELMAR_TEST_PG"));
        s.prefix = QStringLiteral("benchbooks_");
    } else {
        s.kind = ConnectionSettings::Kind::Embedded;
        s.folder = QDir(folder).absolutePath();
        QDir().mkpath(s.folder);
    }
    return Engine::create(s);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int totalLines = qEnvironmentVariableIntValue("VELMAR_BENCH_BOOK_LINES") > 0
                               ? qEnvironmentVariableIntValue("VELMAR_BENCH_BOOK_LINES")
                               : 1000000;
    bool ok = true;
    for (const QString& engine : TestEnv::engines()) {
        TestFixture f(engine);
        TdmMain dm;
        const QString name = QStringLiteral("kvt901");
        const std::unique_ptr<Engine> kept = keptEngine(engine);
        // What generate() writes: whole vouchers, as many each month.
        const int expectedLines = totalLines / LinesPerVoucher / 12 * 12 * LinesPerVoucher;
        bool reused = false;
        if (kept) {
            if (kept->databaseExists(name)) {
                Database old = kept->open(name);
                // Generation is one transaction: a set with every line is whole.
                reused = old.scalar(QStringLiteral("select count(*) from zz_pzdetail")).toLongLong() == expectedLines;
                if (reused)
                    dm.conZt = old;
                else {
                    old = Database();
                    kept->dropDatabase(name);
                }
            }
            if (!reused) {
                kept->createDatabase(name);
                dm.conZt = kept->open(name);
                Transaction lay(dm.conZt);
                Initializer::LayAccountSetTemplate(dm.conZt, Year);
                lay.commit();
            }
        } else
            dm.conZt = f.createAccountSet(name, Year);
        dm.session = TestFixture::session({4, 2, 2}, Year, 1);
        Database& db = dm.conZt;
        QElapsedTimer t;
        t.start();
        if (reused)
            std::printf("[%s] reusing the kept set of %d lines\n", qPrintable(engine), expectedLines);
        else {
            const int busyShare = qEnvironmentVariableIsSet("VELMAR_BENCH_BOOK_BUSY")
                                      ? qEnvironmentVariableIntValue("VELMAR_BENCH_BOOK_BUSY")
                                      : 40;
            const int lines = generate(db, totalLines, busyShare);
            std::printf("[%s] generated 1110 accounts (1000 leaves), 200 item combinations, %d lines in %.1f s (%s)\n",
                        qPrintable(engine), lines, seconds(t), qPrintable(load()));
        }
        // What the server's autovacuum does within a minute of so many new rows.
        if (db.isPostgres())
            db.exec(QStringLiteral("analyze"));
        std::fflush(stdout);

        // Posting, month by month, against the plain aggregate of that month.
        const bool timePosting = !reused || qEnvironmentVariable("VELMAR_BENCH_BOOK_POSTING") != QLatin1String("0")
                                 || Posting::HasVouchersToPost(db, Year, 12);
        if (reused && timePosting)
            for (int month = 12; month >= 1; --month)
                Posting::UnpostPeriod(db, Year, month);
        double worstPosting = 0;
        for (int month = 1; timePosting && month <= 12; ++month) {
            double aggregateCpu = 0;
            const double aggregate = bestCpu(aggregateCpu, [&] {
                drain(db.exec(QStringLiteral("select kmcode,hscode,sum(jje),sum(dje),sum(sl) from zz_pzdetail d "
                                             "join zz_pzmaster m on m.pid=d.pid where m.xyear=? and m.xmonth=? "
                                             "group by kmcode,hscode"),
                              {Year, month}));
            });
            // Best of three postings, as the aggregate is best of three runs:
            // the month is unposted again between them.
            double post = 1e9, postCpu = 1e9;
            for (int run = 0; run < 3; ++run) {
                if (run > 0)
                    Posting::UnpostPeriod(db, Year, month);
                const double postCpu0 = cpuNow();
                t.restart();
                Posting::PostPeriod(db, AccountCodeLayout::fromLevels({4, 2, 2}), Year, month, QStringLiteral("过账人"));
                post = std::min(post, seconds(t));
                postCpu = std::min(postCpu, cpuNow() - postCpu0);
            }
            worstPosting = std::max(worstPosting, post / aggregate);
            std::printf("[%s] posting month %2d: %.3f s, plain aggregate %.3f s, ratio %.2f; cpu %.3f/%.3f s, ratio %.2f (%s)\n",
                        qPrintable(engine), month, post, aggregate, post / aggregate, postCpu, aggregateCpu, postCpu / aggregateCpu,
                        qPrintable(load()));
            std::fflush(stdout);
        }

        // The account balance report of the year, all levels, with items.
        int reportRows = 0;
        const double report = best([&] {
            reportRows = int(Books::AccountBalanceReport(db, dm.session, {1, 12, {}, {}, true, true}).size());
        });
        const double reportPlain = best([&] {
            drain(db.exec(QStringLiteral("select kmcode,sum(jje),sum(dje) from zz_kmye where xyear=? group by kmcode"), {Year}));
            drain(db.exec(QStringLiteral("select kmcode,hscode,sum(jje),sum(dje) from zz_hsye where xyear=? group by kmcode,hscode"),
                          {Year}));
        });

        // The general ledger of a level-1 account.
        const Books::BookChoice year1{QStringLiteral("1001"), 1, 12, 0, false};
        double glCpu = 0, glPlainCpu = 0, dlCpu = 0, dlPlainCpu = 0;
        const double gl = bestCpu(glCpu, [&] { Books::GeneralLedger(db, dm.session, year1); });
        const QStringList codes = Books::BookAccountCodes(db, dm.session.CodeLayout, QStringLiteral("1001"));
        QVariantList glParams{Year};
        for (const QString& c : codes)
            glParams << c;
        const double glPlain = bestCpu(glPlainCpu, [&] {
            drain(db.exec(QStringLiteral("select m.xmonth,count(*),sum(d.jje),sum(d.dje) from zz_pzdetail d "
                                         "cross join zz_pzmaster m where m.pid=d.pid and m.xyear=? and d.kmcode in (")
                              + QStringList(codes.size(), QStringLiteral("?")).join(',') + QStringLiteral(") group by m.xmonth"),
                          glParams));
        });

        if (qEnvironmentVariable("VELMAR_BENCH_BOOK_SORTED") == QLatin1String("1"))
            Books::DetailLedgerBlocks::BusyAccountLines = std::numeric_limits<int>::max();
        // The detail ledger of the busy leaf: built, then shown to its first screen.
        const Books::BookChoice busy{Busy, 1, 12, 0, false};
        const double dlPlain = bestCpu(dlPlainCpu, [&] {
            drain(db.exec(QStringLiteral("select m.pid,d.xh,m.xmonth,m.djdate,m.pztp,m.pzno,d.brief,d.jstp,d.jje,d.dje,d.sl,"
                                         "d.price,d.wje,d.hl from zz_pzdetail d cross join zz_pzmaster m "
                                         "where m.pid=d.pid and m.xyear=? and d.kmcode=?"),
                          {Year, Busy}));
        });
        // The window first, on a process that has not built the book yet, so
        // that its peak memory is the book's own.
        {
            // Forget the peak of what ran before (generation, posting, the plain selects).
            QFile reset(QStringLiteral("/proc/self/clear_refs"));
            if (reset.open(QIODevice::WriteOnly))
                reset.write("5");
        }
        const double before = memoryMiB("VmRSS:");
        t.start();
        double firstScreen = 0, rss = 0, nextBlock = 0, allRows = 0;
        int firstRows = 0, shownRows = 0;
        {
            TfrmBookDetail w(dm.Context());
            w.resize(1200, 800);
            w.show();
            w.ShowBook(busy);
            QApplication::processEvents();
            w.grid->view()->viewport()->repaint();
            firstScreen = seconds(t);
            rss = memoryMiB("VmHWM:") - before;
            const QString shot = qEnvironmentVariable("VELMAR_BENCH_BOOK_SHOT");
            if (!shot.isEmpty())
                w.grab().save(shot);
            firstRows = w.tmp->rowCount();
            // Scrolled to the end of what was read: the next block.
            t.start();
            w.grid->view()->scrollToBottom();
            QApplication::processEvents();
            w.grid->view()->viewport()->repaint();
            nextBlock = seconds(t);
            // What print and export do first: every row.
            t.start();
            w.tmp->fetchAll();
            allRows = seconds(t);
            shownRows = w.tmp->rowCount();
            if (!shot.isEmpty()) {
                w.grid->view()->scrollToBottom();
                QApplication::processEvents();
                w.grab().save(QString(shot).replace(QStringLiteral(".png"), QStringLiteral("-end.png")));
                const Books::BookRow& last = w.tmp->book().rows.last();
                std::printf("[%s] the detail ledger of %s ends on %s: %s %.2f\n", qPrintable(engine), qPrintable(Busy),
                            qPrintable(last.brief), qPrintable(last.fx), last.qmje);
            }
        }
        int dlRows = 0;
        const double dl = bestCpu(dlCpu, [&] { dlRows = int(Books::DetailLedger(db, dm.session, busy).rows.size()); });

        const bool fast = report < 0.3 && gl < 0.3 && firstScreen < 0.2 && dl <= 2 * dlPlain && rss < 150 && worstPosting <= 2.5;
        ok = ok && fast;
        std::printf("[%s] balance report, year, all levels with items: %.3f s (%d rows), plain sums %.3f s, ratio %.2f\n"
                    "[%s] general ledger of 1001, year: %.3f s, plain grouped query %.3f s, ratio %.2f; cpu %.3f/%.3f s\n"
                    "[%s] detail ledger of %s (%d rows): built %.3f s, plain select %.3f s, ratio %.2f; cpu %.3f/%.3f s, "
                    "ratio %.2f; window to first screen %.3f s (%d rows, limit 0.2 s), next block %.3f s, the rest %.3f s (%d rows); "
                    "memory to the first screen %.0f MiB\n"
                    "[%s] worst posting ratio %.2f; %s (%s)\n",
                    qPrintable(engine), report, reportRows, reportPlain, report / reportPlain, qPrintable(engine), gl,
                    glPlain, gl / glPlain, glCpu, glPlainCpu, qPrintable(engine), qPrintable(Busy), dlRows, dl, dlPlain, dl / dlPlain,
                    dlCpu, dlPlainCpu, dlCpu / dlPlainCpu, firstScreen, firstRows, nextBlock, allRows, shownRows, rss, qPrintable(engine), worstPosting, fast ? "within limits" : "some TOO SLOW", qPrintable(load()));
        std::fflush(stdout);
        dm.conZt = Database();
        if (kept)
            std::printf("[%s] the set is kept for the next run\n", qPrintable(engine));
    }
    return ok ? 0 : 1;
}
