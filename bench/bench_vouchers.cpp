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

namespace {

const int kVouchers = 100000;
const int kYear = 2026;

// A chart of 300 leaf accounts under 30 parents, a bank and an item-kept expense.
QStringList makeChart(Database& db)
{
    QStringList leaves;
    Transaction t(db);
    db.exec("insert into zz_hstype(tpcode,tpname) values('01','部门')");
    for (int i = 1; i <= 20; ++i)
        db.exec("insert into zz_hsxm(tpcode,hscode,hsname) values('01',?,?)", {ZeroPad(i, 3), QString("部门%1").arg(i)});
    for (int p = 0; p < 30; ++p) {
        const QString parent = QString::number(1001 + p * 100 + (p >= 10 ? 3000 : 0));
        db.exec("insert into zz_kmzd(kmcode,kmname,hlpcode,kmtype,fx) values(?,?,?,?,?)",
                {parent, QString("科目%1").arg(parent), QString("P%1").arg(p), parent.left(1), "J"});
        for (int c = 1; c <= 10; ++c) {
            const QString code = parent + ZeroPad(c, 2);
            db.exec("insert into zz_kmzd(kmcode,kmname,hlpcode,kmtype,fx,isbank,hscode) values(?,?,?,?,?,?,?)",
                    {code, QString("明细%1").arg(code), QString("L%1").arg(code), code.left(1), "J", p == 1 ? 1 : 0,
                     p == 2 ? "01" : ""});
            leaves << code;
        }
    }
    db.exec("delete from zz_pztype");
    db.exec("insert into zz_pztype(tpcode,tpname) values('0','收款'),('1','付款'),('2','转帐')");
    db.exec("insert into zz_jstype(tpcode,tpname) values('01','现金支票'),('02','转账支票')");
    t.commit();
    return leaves;
}

// 100 000 vouchers of 4 lines over twelve months and three types, numbered
// as entry numbers them, written in multi-row statements.
void makeVouchers(Database& db, const QStringList& leaves)
{
    const int perStatement = 100;
    QHash<QString, int> counters;
    Transaction t(db);
    QString masterSql, detailSql;
    QVariantList masterValues, detailValues;
    auto flush = [&] {
        if (!masterValues.isEmpty()) {
            masterSql.chop(1);
            db.exec("insert into zz_pzmaster(pid,xyear,xmonth,pztp,pzno,djdate,fj,jhjje,dhjje,djpsn,checkpsn,regpsn,"
                    "checkflag,regflag) values " + masterSql, masterValues);
            detailSql.chop(1);
            db.exec("insert into zz_pzdetail(pid,xh,brief,kmcode,hscode,jstp,jsno,jje,dje) values " + detailSql,
                    detailValues);
        }
        masterSql.clear();
        detailSql.clear();
        masterValues.clear();
        detailValues.clear();
    };
    for (int pid = 1; pid <= kVouchers; ++pid) {
        const int month = 1 + (pid - 1) * 12 / kVouchers;
        const QString type = QString::number(pid % 3);
        const int no = ++counters[type + '/' + QString::number(month)];
        const double amount = 100 + (pid % 997);
        masterSql += "(?,?,?,?,?,?,?,?,?,?,?,?,?,?),";
        masterValues << pid << kYear << month << type << ZeroPad(no, 4)
                     << QString("%1-%2-%3").arg(kYear).arg(month, 2, 10, QChar('0')).arg(1 + pid % 28, 2, 10, QChar('0'))
                     << "1" << amount * 2 << amount * 2 << "admin" << "" << "" << 0 << 0;
        for (int x = 1; x <= 4; ++x) {
            const QString km = leaves[(pid * 7 + x * 13) % leaves.size()];
            detailSql += "(?,?,?,?,?,?,?,?,?),";
            detailValues << pid << x << QString("业务摘要%1").arg(pid % 50) << km << "" << "" << "" << (x <= 2 ? amount : 0.0)
                         << (x > 2 ? amount : 0.0);
        }
        if (pid % perStatement == 0)
            flush();
    }
    flush();
    for (auto it = counters.begin(); it != counters.end(); ++it) {
        const QStringList k = it.key().split('/');
        db.exec("insert into zz_pzno(pztp,xmonth,pzno) values(?,?,?)", {k[0], k[1].toInt(), it.value()});
    }
    t.commit();
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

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
