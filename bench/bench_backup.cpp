// Backup and restore of one account set of 100 000 vouchers, against the
// engine's own tools: on SQLite the online backup of the sqlite3 shell plus a
// zip of its file, and a plain file copy for the restore; on PostgreSQL
// pg_dump -Fc and pg_restore. Each should take at most twice its reference.
// The SQLite restore is also set against a copy that the sqlite3 shell then
// checks (quick_check), the safe form of taking in a file from outside: the
// restored file becomes the live database, so it is checked first, and that
// is the reference it is held to; the bare copy's ratio is printed beside it.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

#include "common/database.h"
#include "sysadmin/bakfile.h"
#include "sysadmin/vqaarchive.h"
#include "tests/support/testsupport.h"

namespace {

// Each voucher gets four detail lines, so the set holds 400 000 lines.
constexpr int Vouchers = 100000;

// Vouchers of four lines over the year, made by the database itself.
void generate(Database& db)
{
    Transaction t(db);
    // A recursive CTE numbering 1 to Vouchers is prefixed to both inserts, so the rows are made
    // inside the database rather than sent one by one.
    const QString numbers = QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<%1) ")
                                .arg(Vouchers);
    db.exec(numbers + QStringLiteral(
                "insert into zz_pzmaster(pid,xyear,xmonth,pztp,pzno,djdate,jhjje,dhjje,djpsn,checkflag,regflag) "
                "select i,2026,1+i%12,'0',cast(i as varchar(20)),'2026-01-15',i*1.25,i*1.25,'制单',1,0 from n"));
    db.exec(numbers + QStringLiteral(
                "insert into zz_pzdetail(pid,xh,brief,kmcode,hscode,jje,dje) "
                "select i,x,'摘要'||cast(i as varchar(20)),cast(1001+(i*7+x)%900 as varchar(20)),'',"
                "case when x<=2 then i*0.625 else 0 end,case when x>2 then i*0.625 else 0 end "
                "from n cross join (select 1 as x union all select 2 union all select 3 union all select 4) k"));
    t.commit();
    // Runs after commit, because PostgreSQL does not allow vacuum inside a transaction block.
    if (db.isPostgres())
        db.exec(QStringLiteral("vacuum analyze"));
}

double seconds(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e9; }

// Waits without a timeout and returns false, printing stderr, on a crash or a nonzero exit; on
// success, output receives the trimmed stdout.
bool runTool(const QString& program, const QStringList& args, QByteArray* output = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return false;
    }
    if (output)
        *output = p.readAllStandardOutput().trimmed();
    return true;
}

long maxRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // ru_maxrss is the peak resident size in kilobytes on Linux, so the division gives megabytes.
    return u.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool ok = true;
    for (const QString& engine : TestEnv::engines()) {
        TestFixture f(engine);
        Database db = f.createAccountSet(QStringLiteral("kvt901"), 2026);
        QElapsedTimer t;
        t.start();
        generate(db);
        std::printf("[%s] generated %d vouchers, %d lines in %.1f s\n", qPrintable(engine), Vouchers, Vouchers * 4,
                    seconds(t));
        // Releases this connection before the set is backed up and later dropped; PostgreSQL
        // refuses to drop a database that still has connections.
        db = Database();
        QTemporaryDir box;
        const QString bak = box.path() + QStringLiteral("/zt901.bak");

        t.restart();
        SysAdmin::WriteBak(f.engine(), QStringLiteral("kvt901"), bak);
        const double copy = seconds(t);
        // The timer is not restarted, so backup measures the copy and the zip together, and the
        // zip alone is printed as backup - copy.
        Vqa::Write(box.path() + QStringLiteral("/bk.vqa"), {bak});
        const double backup = seconds(t);
        std::printf("[%s] backup: copy %.2f s (%lld kB), zip %.2f s (%lld kB)\n", qPrintable(engine), copy,
                    QFileInfo(bak).size() / 1024, backup - copy,
                    QFileInfo(box.path() + QStringLiteral("/bk.vqa")).size() / 1024);
        // Read here so that the peak up to the backup is printed apart from the peak after the
        // restore.
        const long rssAfterBackup = maxRssMb();

        t.restart();
        // The restore goes into a second set, kvt902, which leaves kvt901 for the reference tools.
        SysAdmin::LoadBak(f.engine(), bak, QStringLiteral("kvt902"));
        const double restore = seconds(t);

        double refBackup = 0, refRestore = 0, refChecked = 0;
        if (engine == QLatin1String("postgres")) {
            const ConnectionSettings s = f.engine().settings();
            const QString dump = box.path() + QStringLiteral("/ref.dump");
            const QStringList where{QStringLiteral("-h"), s.host, QStringLiteral("-p"), QString::number(s.port),
                                    QStringLiteral("-U"), s.user.isEmpty() ? QStringLiteral("postgres") : s.user};
            t.restart();
            // ok is placed after the call so that the tool still runs when an earlier step has
            // failed.
            ok = runTool(QStringLiteral("pg_dump"), where + QStringList{QStringLiteral("-Fc"), QStringLiteral("-f"), dump,
                                                                       s.prefix + QStringLiteral("kvt901")})
                && ok;
            refBackup = seconds(t);
            // pg_restore -d needs an existing target, so kvt903 is created before timing and
            // dropped after it.
            f.engine().createDatabase(QStringLiteral("kvt903"));
            t.restart();
            ok = runTool(QStringLiteral("pg_restore"),
                         where + QStringList{QStringLiteral("-d"), s.prefix + QStringLiteral("kvt903"), dump})
                && ok;
            refRestore = seconds(t);
            f.engine().dropDatabase(QStringLiteral("kvt903"));
        } else {
            const QString src = f.home() + QStringLiteral("/data/kvt901.db");
            const QString copy = box.path() + QStringLiteral("/ref.db");
            t.restart();
            ok = runTool(QStringLiteral("sqlite3"), {src, QStringLiteral(".backup '") + copy + '\''}) && ok;
            Vqa::Write(box.path() + QStringLiteral("/ref.vqa"), {copy});
            refBackup = seconds(t);
            t.restart();
            // A bare file copy is the plain restore reference.
            QFile::copy(copy, box.path() + QStringLiteral("/ref2.db"));
            refRestore = seconds(t);
            t.restart();
            QByteArray verdict;
            // The copy must pass quick_check with output exactly "ok", and the time covers both
            // steps; this checked time becomes the restore's reference.
            ok = QFile::copy(copy, box.path() + QStringLiteral("/ref3.db"))
                && runTool(QStringLiteral("sqlite3"), {box.path() + QStringLiteral("/ref3.db"), QStringLiteral("pragma quick_check")},
                           &verdict)
                && verdict == "ok" && ok;
            refChecked = seconds(t);
        }
        const QString checked = refChecked > 0 ? QStringLiteral("; file copy + sqlite3 quick_check %1 s, ratio %2")
                                                     .arg(refChecked, 0, 'f', 2)
                                                     .arg(restore / refChecked, 0, 'f', 2)
                                               : QString();
        // Restore is held to twice the checked reference on SQLite and to twice pg_restore on
        // PostgreSQL, where refChecked stays 0.
        const bool fast = backup <= 2 * refBackup && restore <= 2 * (refChecked > 0 ? refChecked : refRestore);
        std::printf("[%s] backup %.2f s (reference %.2f s, ratio %.2f); restore %.2f s (reference %.2f s, ratio %.2f%s); "
                    "peak memory %ld MB after the backup, %ld MB at the end; %s\n",
                    qPrintable(engine), backup, refBackup, backup / refBackup, restore, refRestore,
                    restore / qMax(refRestore, 1e-6), qPrintable(checked), rssAfterBackup, maxRssMb(),
                    fast ? "within limits" : "TOO SLOW");
        std::fflush(stdout);
        // Both sets are dropped so that the next engine's run starts without them.
        f.engine().dropDatabase(QStringLiteral("kvt902"));
        f.engine().dropDatabase(QStringLiteral("kvt901"));
        ok = ok && fast;
    }
    return ok ? 0 : 1;
}
