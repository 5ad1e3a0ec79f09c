// The two bulk paths of the command line on a year's worth of vouchers: the
// import of a generated sheet of 100 000 balanced vouchers (320 000 lines,
// months 4 to 11, items where the accounts keep them) into the demonstration
// set, as .xlsx (saved as a spreadsheet program saves it: shared strings,
// dates, codes and amounts as numbers) and as .csv, each into a set of its
// own, against a plain bulk insert of the same rows into an empty set; then
// the journal export of that year against a plain ordered select of its lines.
// Peak memory is the process's high-water mark after the import (the .xlsx
// is imported first, and written by a child process).
//   VELMAR_BENCH_IMPORT_VOUCHERS   vouchers to generate (default 100000)
//   VELMAR_BENCH_IMPORT_SHEET      a file name without its suffix: the
//                                  generated sheets are also kept there (.csv
//                                  and .xlsx), to import by hand with velmar
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include "bench/benchtime.h"
#include "common/database.h"
#include "common/routines.h"
#include "common/rowstream.h"
#include "ledger/vouchers/journalexport.h"
#include "ledger/vouchers/voucherimport.h"
#include "tests/support/testsupport.h"

namespace {

struct Account {
    QString code;
    QStringList types; // item types it keeps
};

long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Leaf accounts of the set and the items of each type.
QList<Account> leafAccounts(Database& db, QHash<QString, QStringList>& items)
{
    QList<Account> out;
    Query q = db.exec("select k.kmcode, k.hscode from zz_kmzd k where not exists "
                      "(select 1 from zz_kmzd c where c.kmcode<>k.kmcode and substr(c.kmcode,1,length(k.kmcode))=k.kmcode) "
                      "order by k.kmcode");
    while (q.next())
        out.append({q.str(0), q.str(1).split(',', Qt::SkipEmptyParts)});
    Query i = db.exec("select tpcode, hscode from zz_hsxm order by tpcode, hscode");
    while (i.next())
        items[i.str(0)] << i.str(1);
    return out;
}

// The sheet's rows as they are made, one call per line.
void eachRow(int vouchers, int year, const QString& typeName, const QList<Account>& accounts,
             const QHash<QString, QStringList>& items, const std::function<void(int v, const QStringList&)>& row)
{
    for (int v = 0; v < vouchers; ++v) {
        const int month = 4 + v * 8 / vouchers;
        const QString date = QDate(year, month, 1 + v % 28).toString(Qt::ISODate);
        // Four lines in every fifth voucher, three in the others: 3.2 a voucher.
        const int lines = v % 5 == 0 ? 4 : 3;
        const qint64 a = 10000 + (v * 7919LL) % 990000, b = 500 + (v * 104729LL) % 99000;
        QList<qint64> debit, credit;
        if (lines == 3) {
            debit = {a + b, 0, 0};
            credit = {0, a, b};
        } else {
            debit = {a, b, 0, 0};
            credit = {0, 0, a, b};
        }
        for (int k = 0; k < lines; ++k) {
            const Account& acc = accounts[(v * 13 + k * 37) % accounts.size()];
            QStringList pairs;
            for (const QString& t : acc.types)
                pairs << t + ':' + items.value(t).value((v + k) % qMax(1, int(items.value(t).size())));
            row(v, {date, typeName, QString::number(v + 1), QStringLiteral("业务%1").arg(v % 97), acc.code,
                    debit[k] ? QString::number(debit[k] / 100.0, 'f', 2) : QString(),
                    credit[k] ? QString::number(credit[k] / 100.0, 'f', 2) : QString(), pairs.join(','), QString(), QString(),
                    QString(), QString()});
        }
    }
}

const char* const Header[] = {"日期", "类别", "凭证号", "摘要", "科目代码", "借方", "贷方", "核算项目", "数量", "外币金额", "汇率", "结算方式"};

void writeCsv(const QString& path, const std::function<void(const std::function<void(int, const QStringList&)>&)>& rows)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("日期,类别,凭证号,摘要,科目代码,借方,贷方,核算项目,数量,外币金额,汇率,结算方式\n");
    QByteArray buf;
    rows([&](int, const QStringList& cells) {
        buf += '"' + cells.join(QStringLiteral("\",\"")).toUtf8() + "\"\n";
        if (buf.size() > (1 << 20)) {
            f.write(buf);
            buf.clear();
        }
    });
    f.write(buf);
}

// As a spreadsheet program saves what was typed: the date a day number with
// a date format, the voucher number, account code and amounts numbers, the
// rest shared strings. Written by a child process, so that the writer's
// memory stays out of the import's figure.
bool writeXlsx(const QString& path, const std::function<void(const std::function<void(int, const QStringList&)>&)>& rows)
{
    const pid_t child = fork();
    if (child == 0) {
        lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
        lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
        lxw_format* date = workbook_add_format(wb);
        format_set_num_format(date, "yyyy-mm-dd");
        for (int c = 0; c < 12; ++c)
            worksheet_write_string(ws, 0, lxw_col_t(c), Header[c], nullptr);
        lxw_row_t r = 0;
        rows([&](int, const QStringList& cells) {
            ++r;
            worksheet_write_number(ws, r, 0, double(QDate(1899, 12, 30).daysTo(QDate::fromString(cells[0], Qt::ISODate))), date);
            for (int c = 1; c < cells.size(); ++c) {
                if (cells[c].isEmpty())
                    continue;
                bool number = false;
                const double d = cells[c].toDouble(&number);
                if (number && c != 7)
                    worksheet_write_number(ws, r, lxw_col_t(c), d, nullptr);
                else
                    worksheet_write_string(ws, r, lxw_col_t(c), cells[c].toUtf8().constData(), nullptr);
            }
        });
        _exit(workbook_close(wb) == LXW_NO_ERROR ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool bench(const QString& engineName, int vouchers)
{
    double xlsxImport = 0;
    for (const char* const suffix : {"xlsx", "csv"}) {
        const QString format = QString::fromLatin1(suffix);
        TestFixture f(engineName);
        f.createSystemAndDemo();
        Database db = f.engine().open("kvtdemo");
        const int year = db.scalar("select min(xyear) from zz_pzmaster").toInt();
        SessionContext s = TestFixture::session({4, 2, 2}, year);
        s.OperatorName = QStringLiteral("张会计");
        s.AccountSetName = QStringLiteral("演示帐套");
        QHash<QString, QStringList> items;
        const QList<Account> accounts = leafAccounts(db, items);
        const QString typeCode = db.scalar("select min(tpcode) from zz_pztype").toString();
        const QString typeName = db.scalar("select tpname from zz_pztype where tpcode=?", {typeCode}).toString();
        auto rows = [&](const std::function<void(int, const QStringList&)>& row) {
            eachRow(vouchers, year, typeName, accounts, items, row);
        };
        QTemporaryDir dir;
        const QString sheet = dir.filePath("year." + format);
        if (format == QLatin1String("csv")) {
            writeCsv(sheet, rows);
        } else if (!writeXlsx(sheet, rows)) {
            std::printf("[%s] the .xlsx sheet could not be written\n", qPrintable(engineName));
            return false;
        }
        const QString keep = qEnvironmentVariable("VELMAR_BENCH_IMPORT_SHEET");
        if (!keep.isEmpty()) {
            QFile::remove(keep + '.' + format);
            QFile::copy(sheet, keep + '.' + format);
        }
        const long before = peakKb();

        QElapsedTimer t;
        t.start();
        const ImportOutcome out = ImportVouchersFrom(
            db, s, [&](const std::function<void(SheetRow&)>& take) { ReadVoucherSheet(sheet, take); }, false,
            QDate(year, 12, 31));
        const double import = seconds(t);
        const long peak = peakKb();
        if (!out.ok()) {
            std::printf("[%s] import refused: row %d %s\n", qPrintable(engineName), out.faults.first().row,
                        qPrintable(out.faults.first().message));
            return false;
        }
        std::printf("[%s] import of the .%s sheet of %d vouchers: %.2f s; peak memory %ld MB (%ld MB before the import)\n",
                    qPrintable(engineName), qPrintable(format), out.saved, import, peak / 1024, before / 1024);
        if (format == QLatin1String("xlsx")) {
            xlsxImport = import;
            continue;
        }

        // The same headers and lines, inserted plainly into an empty set.
        Database plain = f.createAccountSet("kvt002", year);
        QList<QVariantList> masters, lines;
        int lastVoucher = -1;
        int xh = 0;
        rows([&](int v, const QStringList& c) {
            if (v != lastVoucher) {
                masters.append({v + 1, year, QDate::fromString(c[0], Qt::ISODate).month(), typeCode, ZeroPad(v + 1, 4), c[0], "0",
                                0.0, 0.0, s.OperatorName, "", "", 0, 0, 0});
                lastVoucher = v;
                xh = 0;
            }
            lines.append({v + 1, ++xh, c[3], c[4], c[7], "", "", c[5].toDouble(), c[6].toDouble(), 0.0, 0.0, 0.0, 0.0});
        });
        t.restart();
        {
            Transaction tr(plain);
            for (qsizetype i = 0; i < masters.size(); i += 500)
                plain.insertRows("zz_pzmaster", {"pid", "xyear", "xmonth", "pztp", "pzno", "djdate", "fj", "jhjje", "dhjje",
                                                 "djpsn", "checkpsn", "regpsn", "checkflag", "regflag", "jzpid"},
                                 masters.mid(i, 500));
            for (qsizetype i = 0; i < lines.size(); i += 1600)
                plain.insertRows("zz_pzdetail", {"pid", "xh", "brief", "kmcode", "hscode", "jstp", "jsno", "jje", "dje", "sl",
                                                 "price", "wje", "hl"},
                                 lines.mid(i, 1600));
            tr.commit();
        }
        const double insert = seconds(t);
        std::printf("[%s] plain insert of the same %lld lines: %.2f s; ratio .xlsx %.2f, .csv %.2f\n", qPrintable(engineName),
                    qlonglong(lines.size()), insert, xlsxImport / insert, import / insert);

        JournalRange range;
        const double journal = best([&] { JournalText(db, s, range); });
        const double select = best([&] {
            RowStream q(db, "select m.pid, m.djdate, m.pztp, m.pzno, m.checkflag, m.regflag, d.brief, d.kmcode, d.hscode, d.jje, "
                            "d.dje, d.sl from zz_pzmaster m join zz_pzdetail d on d.pid=m.pid where m.xyear=? "
                            "order by m.djdate, m.xmonth, m.pztp, m.pzno, m.pid, d.xh",
                        {year});
            while (q.next())
                for (int c = 0; c < 12; ++c)
                    q.value(c);
        });
        std::printf("[%s] journal export of the year: %.2f s, plain ordered select of its lines %.2f s, ratio %.2f\n",
                    qPrintable(engineName), journal, select, journal / select);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int vouchers = qEnvironmentVariableIsSet("VELMAR_BENCH_IMPORT_VOUCHERS")
                             ? qEnvironmentVariableIntValue("VELMAR_BENCH_IMPORT_VOUCHERS")
                             : 100000;
    bool ok = true;
    for (const QString& engine : TestEnv::engines())
        ok &= bench(engine, vouchers);
    return ok ? 0 : 1;
}
