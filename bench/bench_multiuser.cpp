// Several workstations on one account set at once: book-keepers saving
// vouchers into the same period, one reviewing and one posting as they come,
// each in a process of its own (PostgreSQL: 8 savers; SQLite: 4 processes in
// all sharing the file). Reports vouchers per second, then checks what must
// hold however the work interleaved: every number of a type and month used
// once and none skipped, every voucher a saver was told was saved is there,
// each posted period's balances equal the sum of its posted lines, and no
// process ended on anything but a clearly reported busy or lock message.
//
//   bench_multiuser                       every engine of the run, 60 s each
//   VELMAR_BENCH_SECONDS=10 bench_multiuser
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QThread>
#include <cstdio>
#include <random>

#include "common/database.h"
#include "common/errors.h"
#include "common/posting.h"
#include "common/routines.h"
#include "ledger/vouchers/review.h"
#include "ledger/vouchers/voucher.h"
#include "tests/support/testsupport.h"

namespace {

constexpr int Year = 2026;
constexpr int Month = 3;
const QStringList Accounts{QStringLiteral("1001"), QStringLiteral("1002"), QStringLiteral("1122"),
                           QStringLiteral("2202"), QStringLiteral("5001"), QStringLiteral("5602")};

// What another workstation's lock looks like when it reaches the user: the
// engines' busy texts inside the save's own "凭证保存失败(…)".
bool isBusy(const QString& message)
{
    const QString m = message.toLower();
    return m.contains(QLatin1String("locked")) || m.contains(QLatin1String("busy"))
        || m.contains(QLatin1String("deadlock")) || m.contains(QLatin1String("could not serialize"))
        || m.contains(QLatin1String("lock timeout")) || m.contains(QLatin1String("canceling statement"));
}

SessionContext sessionFor(const QString& operatorName)
{
    SessionContext s = TestFixture::session({4, 2, 2}, Year, 1);
    s.OperatorName = operatorName;
    s.BusinessDate = QStringLiteral("%1-%2-28").arg(Year).arg(Month, 2, 10, QLatin1Char('0'));
    return s;
}

void prepare(Database& db)
{
    Transaction t(db);
    for (const QString& code : Accounts)
        db.exec(QStringLiteral("insert into zz_kmzd(kmcode,kmname,kmtype,fx,hscode) values(?,?,'1',?,'')"),
                {code, QStringLiteral("科目") + code,
                 code.startsWith('2') || code == QLatin1String("5001") ? QStringLiteral("D") : QStringLiteral("J")});
    if (db.scalar(QStringLiteral("select count(*) from zz_pztype")).toInt() == 0)
        db.exec(QStringLiteral("insert into zz_pztype(tpcode,tpname) values('0','记帐')"));
    WriteParam(db, Param::OpeningConfirmed, QStringLiteral("1"));
    WriteParam(db, Param::MakerMayReview, QStringLiteral("0"));
    t.commit();
}

// ---- the workers, each in its own process -----------------------------------------

struct Tally {
    int done = 0;
    int busy = 0;
};

int saver(Database& db, int id, QElapsedTimer& clock, qint64 ms, Tally& tally)
{
    std::mt19937 rng(id * 7919u + 17u);
    std::uniform_int_distribution<int> cents(1, 9999999);
    std::uniform_int_distribution<int> pick(0, int(Accounts.size()) - 1);
    const SessionContext s = sessionFor(QStringLiteral("张会计%1").arg(id));
    const QString type = db.scalar(QStringLiteral("select min(tpcode) from zz_pztype")).toString();
    const QDate date(Year, Month, 1 + id % 28);
    while (clock.elapsed() < ms) {
        VoucherDraft d;
        d.date = date;
        d.pztp = type;
        d.djpsn = s.OperatorName;
        const double a = cents(rng) / 100.0, b = cents(rng) / 100.0;
        const QString x = Accounts[pick(rng)], y = Accounts[pick(rng)], z = Accounts[pick(rng)];
        d.lines = {VoucherLine{1, QStringLiteral("并发%1").arg(id), x, ListItem(x, QString()), "", "", "", a + b, 0},
                   VoucherLine{2, QStringLiteral("并发%1").arg(id), y, ListItem(y, QString()), "", "", "", 0, a},
                   VoucherLine{3, QStringLiteral("并发%1").arg(id), z, ListItem(z, QString()), "", "", "", 0, b}};
        const SaveOutcome out = SaveVoucher(db, nullptr, s, d, date);
        if (out.saved) {
            ++tally.done;
            std::printf("saved %s\n", qPrintable(out.pzno));
        } else if (out.dbFailure && isBusy(out.message)) {
            ++tally.busy;
        } else {
            std::fprintf(stderr, "saver %d: %s\n", id, qPrintable(out.message));
            return 1;
        }
    }
    return 0;
}

int reviewer(Database& db, QElapsedTimer& clock, qint64 ms, Tally& tally)
{
    const SessionContext s = sessionFor(QStringLiteral("李主管"));
    while (clock.elapsed() < ms) {
        try {
            QList<qint64> pids;
            Query q = db.exec(QStringLiteral("select pid from zz_pzmaster where coalesce(checkflag,0)=0 order by pid limit 50"));
            while (q.next())
                pids << q.i(0);
            if (pids.isEmpty())
                QThread::msleep(50);
            else
                tally.done += BatchReview(db, s, pids, true);
        } catch (const VelmarError& e) {
            if (!isBusy(e.message())) {
                std::fprintf(stderr, "reviewer: %s\n", qPrintable(e.message()));
                return 1;
            }
            ++tally.busy;
        }
    }
    return 0;
}

int poster(Database& db, QElapsedTimer& clock, qint64 ms, Tally& tally)
{
    while (clock.elapsed() < ms) {
        try {
            tally.done += Posting::PostPeriod(db, TestLayout(), Year, Month, QStringLiteral("王出纳"));
        } catch (const VelmarError& e) {
            // Nothing reviewed yet is the one refusal a poster expects here.
            if (!isBusy(e.message()) && !e.message().contains(QStringLiteral("没有")) && !e.message().contains(QStringLiteral("未发现"))) {
                std::fprintf(stderr, "poster: %s\n", qPrintable(e.message()));
                return 1;
            }
            ++tally.busy;
        }
        QThread::msleep(200);
    }
    return 0;
}

int worker(const QStringList& args)
{
    // --worker ROLE ID SECONDS CONNSTR DBNAME
    const QString role = args[2];
    const int id = args[3].toInt();
    const qint64 ms = args[4].toLongLong() * 1000;
    std::unique_ptr<Engine> engine = Engine::fromString(args[5]);
    Database db = engine->open(args[6]);
    QElapsedTimer clock;
    clock.start();
    Tally tally;
    int rc = 0;
    try {
        rc = role == QLatin1String("save") ? saver(db, id, clock, ms, tally)
           : role == QLatin1String("review") ? reviewer(db, clock, ms, tally)
                                             : poster(db, clock, ms, tally);
    } catch (const VelmarError& e) {
        std::fprintf(stderr, "%s %d: %s\n", qPrintable(role), id, qPrintable(e.message()));
        rc = 1;
    }
    std::printf("tally %d %d\n", tally.done, tally.busy);
    return rc;
}

// ---- the coordinator -------------------------------------------------------------------

struct Run {
    QString role;
    int id = 0;
    QProcess* process = nullptr;
};

bool check(bool ok, const QString& what)
{
    std::printf("  %s %s\n", ok ? "ok  " : "FAIL", qPrintable(what));
    return ok;
}

bool bench(const QString& engineName, int seconds)
{
    TestFixture f(engineName);
    f.createSystem();
    Database db = f.createAccountSet(QStringLiteral("kvt001"), Year);
    prepare(db);
    const int savers = engineName == QLatin1String("postgres") ? 8 : 2;

    QList<Run> runs;
    auto start = [&](const QString& role, int id) {
        Run r{role, id, new QProcess};
        r.process->start(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--worker"), role, QString::number(id), QString::number(seconds),
                          f.connectionString(), QStringLiteral("kvt001")});
        runs << r;
    };
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; i <= savers; ++i)
        start(QStringLiteral("save"), i);
    start(QStringLiteral("review"), 0);
    start(QStringLiteral("post"), 0);

    bool ok = true;
    int saved = 0, reviewed = 0, posted = 0, busy = 0;
    QStringList told;
    for (Run& r : runs) {
        r.process->waitForFinished(seconds * 1000 + 120000);
        const QStringList out = QString::fromUtf8(r.process->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        const QString err = QString::fromUtf8(r.process->readAllStandardError()).trimmed();
        int done = 0, waited = 0;
        for (const QString& line : out) {
            if (line.startsWith(QLatin1String("saved ")))
                told << line.mid(6);
            if (line.startsWith(QLatin1String("tally "))) {
                done = line.section(' ', 1, 1).toInt();
                waited = line.section(' ', 2, 2).toInt();
            }
        }
        busy += waited;
        (r.role == QLatin1String("save") ? saved : r.role == QLatin1String("review") ? reviewed : posted) += done;
        ok &= check(r.process->exitStatus() == QProcess::NormalExit && r.process->exitCode() == 0,
                    QStringLiteral("%1 %2 ended cleanly%3").arg(r.role).arg(r.id).arg(err.isEmpty() ? QString() : ": " + err));
        delete r.process;
    }
    const double elapsed = clock.elapsed() / 1000.0;
    std::printf("[%s] %d savers, %.0f s: %d vouchers saved (%.1f/s), %d reviewed, %d posted while saving, %d busy waits\n",
                qPrintable(engineName), savers, elapsed, saved, saved / elapsed, reviewed, posted, busy);

    // What must hold, whatever the interleaving.
    Query numbers = db.exec(QStringLiteral("select pztp,xmonth,count(*),count(distinct pzno),max(pzno) from zz_pzmaster "
                                           "group by pztp,xmonth"));
    int stored = 0;
    while (numbers.next()) {
        const int n = int(numbers.i(2));
        stored += n;
        ok &= check(n == numbers.i(3) && numbers.str(4).toInt() == n,
                    QStringLiteral("type %1 month %2: %3 vouchers numbered 1..%4 without a gap or a repeat")
                        .arg(numbers.str(0)).arg(numbers.i(1)).arg(n).arg(numbers.str(4)));
    }
    QSet<QString> distinctTold(told.begin(), told.end());
    ok &= check(stored == saved && distinctTold.size() == told.size(),
                QStringLiteral("every voucher reported saved is stored (%1 reported, %2 stored)").arg(saved).arg(stored));
    ok &= check(db.scalar(QStringLiteral("select count(*) from zz_pzmaster m where abs(jhjje-dhjje)>0.005 or not exists "
                                         "(select 1 from zz_pzdetail d where d.pid=m.pid)"))
                        .toInt()
                    == 0,
                QStringLiteral("every voucher balances and has its lines"));

    // Review and post what is left, then compare the period's balances with its posted lines.
    const SessionContext chief = sessionFor(QStringLiteral("李主管"));
    QList<qint64> left;
    Query q = db.exec(QStringLiteral("select pid from zz_pzmaster where coalesce(checkflag,0)=0"));
    while (q.next())
        left << q.i(0);
    BatchReview(db, chief, left, true);
    try {
        Posting::PostPeriod(db, TestLayout(), Year, Month, QStringLiteral("王出纳"));
    } catch (const VelmarError&) {
    }
    Query mismatch = db.exec(QStringLiteral(
        "select count(*) from (select kmcode,sum(jje) j,sum(dje) d from zz_pzdetail l join zz_pzmaster m on m.pid=l.pid "
        "where m.regflag=1 and m.xmonth=? group by kmcode) lines "
        "full outer join (select kmcode,jje,dje from zz_kmye where xyear=? and xmonth=?) b on b.kmcode=lines.kmcode "
        "where abs(coalesce(lines.j,0)-coalesce(b.jje,0))>0.005 or abs(coalesce(lines.d,0)-coalesce(b.dje,0))>0.005"),
                               {Month, Year, Month});
    const int unposted = db.scalar(QStringLiteral("select count(*) from zz_pzmaster where coalesce(regflag,0)<>1")).toInt();
    ok &= check(mismatch.next() && mismatch.i(0) == 0 && unposted == 0,
                QStringLiteral("the posted period's balances equal the sum of its posted lines (%1 left unposted)").arg(unposted));
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 7 && args[1] == QLatin1String("--worker"))
        return worker(args);
    const int seconds = qMax(1, qEnvironmentVariableIntValue("VELMAR_BENCH_SECONDS"));
    const int runFor = qEnvironmentVariableIsSet("VELMAR_BENCH_SECONDS") ? seconds : 60;
    bool ok = true;
    for (const QString& engine : TestEnv::engines())
        ok &= bench(engine, runFor);
    return ok ? 0 : 1;
}
