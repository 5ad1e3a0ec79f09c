// Report workbooks: generating a month of a 300-formula report over a year of
// posted balances (under 0.5 s), and writing and reading a 10 000-cell
// workbook (each under 0.5 s).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <random>

#include "common/database.h"
#include "ledger/customreports/monthreport.h"
#include "ledger/customreports/recalc.h"
#include "ledger/customreports/workbookfiles.h"
#include "tests/support/testsupport.h"

using namespace Reports;

namespace {

constexpr int Year = 2026;

double seconds(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e9; }

// The balance rows posting leaves after a year: 1010 accounts (4-2-2) with
// every month 0..12, and 200 item combinations on ten leaves.
QStringList generateYear(Database& db)
{
    Transaction t(db);
    std::mt19937 rnd(20261231);
    std::uniform_int_distribution<int> cents(0, 5000000);
    QStringList codes;
    QVariantList values;
    int rows = 0;
    auto flush = [&](const QString& head, int columns) {
        if (!rows)
            return;
        const QString one = '(' + QStringList(columns, QStringLiteral("?")).join(',') + ')';
        db.exec(head + QStringList(rows, one).join(','), values);
        values.clear();
        rows = 0;
    };
    const QString kmye = QStringLiteral("insert into zz_kmye(xyear,xmonth,kmcode,jje,dje) values");
    for (int a = 1; a <= 10; ++a) {
        const QString l1 = QStringLiteral("1%1").arg(a, 3, 10, QChar('0'));
        codes << l1;
        for (int b = 1; b <= 10; ++b) {
            const QString l2 = l1 + QStringLiteral("%1").arg(b, 2, 10, QChar('0'));
            codes << l2;
            for (int c = 1; c <= 9; ++c)
                codes << l2 + QStringLiteral("%1").arg(c, 2, 10, QChar('0'));
        }
    }
    for (const QString& code : codes)
        for (int m = 0; m <= 12; ++m) {
            values << Year << m << code << cents(rnd) / 100.0 << cents(rnd) / 100.0;
            if (++rows == 400)
                flush(kmye, 5);
        }
    flush(kmye, 5);
    const QString hsye = QStringLiteral("insert into zz_hsye(xyear,xmonth,kmcode,hscode,jje,dje) values");
    for (int leaf = 1; leaf <= 10; ++leaf)
        for (int item = 1; item <= 20; ++item)
            for (int m = 0; m <= 12; ++m) {
                values << Year << m << QStringLiteral("10010%1").arg(leaf) << QStringLiteral("01:%1").arg(item, 3, 10, QChar('0'))
                       << cents(rnd) / 100.0 << cents(rnd) / 100.0;
                if (++rows == 400)
                    flush(hsye, 6);
            }
    flush(hsye, 6);
    t.commit();
    return codes;
}

Workbook reportTemplate(const QStringList& codes)
{
    static const char* fns[] = {"jqc", "dqc", "jnc", "dnc", "jqm", "dqm", "jfs", "dfs", "jfsl", "dfsl"};
    std::mt19937 rnd(7);
    std::uniform_int_distribution<int> code(0, int(codes.size()) - 1), fn(0, 9), item(1, 20), pick(0, 9);
    Workbook wb = Workbook::NewReportWorkbook();
    Sheet& s = wb.sheet(0);
    for (int i = 0; i < 300; ++i) {
        const int row = i / 3 + 2, col = i % 3 * 2 + 2;
        s.at(row, col - 1) = Cell{Cell::Text, QStringLiteral("项目%1").arg(i)};
        QString f = QStringLiteral("?%1(\"%2\")").arg(fns[fn(rnd)], codes[code(rnd)]);
        if (pick(rnd) == 0)
            f = QStringLiteral("?jqm(\"10010%1\",\"01:%2\")").arg(pick(rnd) + 1).arg(item(rnd), 3, 10, QChar('0'));
        else if (pick(rnd) < 3)
            f += QStringLiteral("+%1(\"%2\")").arg(fns[fn(rnd)], codes[code(rnd)]);
        s.at(row, col) = Cell{Cell::Text, f};
    }
    Cell& total = s.at(103, 2);
    total.kind = Cell::Formula;
    total.text = QStringLiteral("SUM(B2:B101)");
    return wb;
}

Workbook bigWorkbook()
{
    Workbook wb = Workbook::NewReportWorkbook();
    Sheet& s = wb.sheet(0);
    CellStyle money;
    money.numberFormat = QStringLiteral("#,##0.00");
    money.bottom.line = BorderLine::Thin;
    const int styled = wb.styleIndex(money);
    for (int r = 1; r <= 1000; ++r)
        for (int c = 1; c <= 10; ++c) {
            Cell& x = s.at(r, c);
            if (c == 1) {
                x.kind = Cell::Text;
                x.text = QStringLiteral("第%1行").arg(r);
            } else if (c == 10) {
                x.kind = Cell::Formula;
                x.text = QStringLiteral("SUM(B%1:I%1)").arg(r);
            } else {
                x.kind = Cell::Number;
                x.number = r * c + 0.25;
            }
            x.style = c > 1 ? styled : 0;
        }
    return wb;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool ok = true;
    for (const QString& engine : TestEnv::engines()) {
        TestFixture f(engine);
        Database db = f.createAccountSet(QStringLiteral("kvt901"), Year);
        const QStringList codes = generateYear(db);
        const Workbook tpl = reportTemplate(codes);
        double best = 1e9;
        for (int run = 0; run < 3; ++run) {
            Workbook wb = tpl;
            AccountingFunctions fn(db, Year); // fresh: the balance reads are part of the time
            fn.month = 6;
            QElapsedTimer t;
            t.start();
            const MonthReportOutcome o = GenerateMonthReport(wb, fn, {});
            best = std::min(best, seconds(t));
            ok = ok && o == MonthReportOutcome::Done;
        }
        const bool fast = best < 0.5;
        ok = ok && fast;
        std::printf("[%s] month report of 300 formula cells over %lld balance rows: %.3f s (best of 3); %s\n",
                    qPrintable(engine), db.scalar("select count(*) from zz_kmye").toLongLong(), best,
                    fast ? "within 0.5 s" : "TOO SLOW");
        std::fflush(stdout);
    }

    QTemporaryDir dir;
    Workbook big = bigWorkbook();
    RecalculateWorkbook(big);
    const QString path = dir.filePath("big.xlsx");
    double write = 1e9, read = 1e9;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer t;
        t.start();
        WriteWorkbook(big, path);
        write = std::min(write, seconds(t));
        t.restart();
        const Workbook back = ReadWorkbook(path);
        read = std::min(read, seconds(t));
        ok = ok && back.sheet(0).cells.size() == 10000;
    }
    QElapsedTimer t;
    t.start();
    RecalculateWorkbook(big);
    const double recalc = seconds(t);
    const bool fast = write < 0.5 && read < 0.5;
    ok = ok && fast;
    std::printf("10 000-cell workbook: write %.3f s, read %.3f s, recalculate 1000 formulas %.3f s (best of 3); %s\n", write,
                read, recalc, fast ? "within 0.5 s" : "TOO SLOW");
    return ok ? 0 : 1;
}
