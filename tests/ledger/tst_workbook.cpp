#include <QtTest>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <zip.h>

#include "common/errors.h"
#include "ledger/customreports/exparser.h"
#include "ledger/customreports/recalc.h"
#include "ledger/customreports/workbook.h"
#include "ledger/customreports/sheettext.h"
#include "ledger/customreports/workbookfiles.h"
#include "tests/support/testsupport.h"

using namespace Reports;

// The report workbook without a database: the model's editing operations,
// its files, the recalculation of cell formulas and the formula evaluator.
class TstWorkbook : public QObject {
    Q_OBJECT
private slots:
    void roundTripXlsx();
    void writeKeepsOldFileOnFailure();
    void unreadableFiles_data();
    void unreadableFiles();
    void otherFormats();
    void recalculation();
    void recalculationInCents_data();
    void recalculationInCents();
    void insertDeleteShift();
    void formulaReferences_data();
    void formulaReferences();
    void copyRangeAndFind();
    void numberFormats_data();
    void numberFormats();
    void evaluator_data();
    void evaluator();
    void evaluatorFuzz();
    void libreOfficeOpensOurFile();
    void otherProgramsWorkbookKept();
    void builtinFormatsKeepTheirNumbers();
    void editingMovesCommentsAndConditions();
    void textExportsWriteDates();
};

namespace {

// Two sheets with every kind of content and look the files must keep.
Workbook sample()
{
    Workbook wb = Workbook::NewReportWorkbook();
    Sheet& t = wb.sheet(0);
    t.at(1, 1) = Cell{Cell::Text, QStringLiteral("资产负债表")};
    t.merges << CellRange{1, 1, 1, 4};
    CellStyle title;
    title.fontName = QStringLiteral("黑体");
    title.fontSize = 16;
    title.bold = true;
    title.hAlign = HAlign::Center;
    title.vAlign = VAlign::Center;
    wb.setCellStyle(t, 1, 1, title);
    CellStyle money;
    money.numberFormat = QStringLiteral("#,##0.00");
    money.left.line = money.right.line = money.top.line = money.bottom.line = BorderLine::Thin;
    money.bottom.color = 0x0000FF;
    money.hAlign = HAlign::Right;
    CellStyle label;
    label.italic = true;
    label.underline = true;
    label.fontColor = 0xFF0000;
    label.fill = 0xFFFF99;
    label.wrap = true;
    label.locked = false;
    for (int r = 3; r <= 9; ++r) {
        t.at(r, 1) = Cell{Cell::Text, QStringLiteral("项目%1").arg(r)};
        wb.setCellStyle(t, r, 1, label);
        Cell& v = t.at(r, 2);
        v.kind = Cell::Number;
        v.number = r * 1000.25;
        wb.setCellStyle(t, r, 2, money);
        t.at(r, 3) = Cell{Cell::Text, QStringLiteral("?jqm(\"100%1\")").arg(r)};
    }
    Cell& sum = t.at(10, 2);
    sum.kind = Cell::Formula;
    sum.text = QStringLiteral("SUM(B3:B9)");
    wb.setCellStyle(t, 10, 2, money);
    Cell& diff = t.at(11, 2);
    diff.kind = Cell::Formula;
    diff.text = QStringLiteral("B5-B6");
    t.rowHeights[1] = 30;
    t.colWidths[1] = 24;
    t.colWidths[3] = 5;
    t.hiddenRows << 12;
    t.at(12, 1) = Cell{Cell::Text, QStringLiteral("隐藏行")};
    t.hiddenCols << 5;
    t.at(2, 5) = Cell{Cell::Text, QStringLiteral("隐藏列")};
    t.settings.showGridLines = false;
    t.settings.showZeroValues = false;
    t.settings.zoom = 75;
    t.settings.page.landscape = true;
    t.settings.page.paperSize = 8;
    t.settings.page.marginLeft = 0.5;
    t.settings.page.marginTop = 1;
    t.settings.page.fitToWidth = true;
    t.settings.page.printArea = {1, 1, 11, 4};

    Sheet& m = wb.insertSheet(1, QStringLiteral("3月"));
    Cell& x = m.at(2, 2);
    x.kind = Cell::Formula;
    x.text = QStringLiteral("'模版'!B10*2");
    m.at(3, 2) = Cell{Cell::Number, QString(), 0.1 + 0.2};
    m.settings.protectedSheet = true;
    wb.insertSheet(2, QStringLiteral("备注"));
    RecalculateWorkbook(wb);
    return wb;
}

QString describe(const Workbook& wb)
{
    QStringList out;
    for (int i = 0; i < wb.NumSheets(); ++i) {
        const Sheet& s = wb.sheet(i);
        out << "sheet " + s.name;
        QStringList sizes;
        for (auto it = s.rowHeights.constBegin(); it != s.rowHeights.constEnd(); ++it)
            sizes << QStringLiteral("r%1=%2").arg(it.key()).arg(it.value(), 0, 'g', 17);
        for (auto it = s.colWidths.constBegin(); it != s.colWidths.constEnd(); ++it)
            sizes << QStringLiteral("c%1=%2").arg(it.key()).arg(it.value(), 0, 'g', 17);
        QList<int> hr = s.hiddenRows.values(), hc = s.hiddenCols.values();
        std::sort(hr.begin(), hr.end());
        std::sort(hc.begin(), hc.end());
        for (int r : hr)
            sizes << QStringLiteral("hidden r%1").arg(r);
        for (int c : hc)
            sizes << QStringLiteral("hidden c%1").arg(c);
        for (const CellRange& m : s.merges)
            sizes << QStringLiteral("merge %1:%2").arg(CellName(m.top, m.left), CellName(m.bottom, m.right));
        const SheetSettings& st = s.settings;
        const PageSetup& p = st.page;
        sizes << QStringLiteral("grid %1 zero %2 zoom %3 prot %4 range %5,%6,%7,%8").arg(st.showGridLines).arg(st.showZeroValues).arg(st.zoom).arg(st.protectedSheet).arg(st.minRow).arg(st.minCol).arg(st.maxRow).arg(st.maxCol);
        sizes << QStringLiteral("page %1 %2 %3 %4 %5 %6 %7 %8 fit %9").arg(p.landscape).arg(p.paperSize).arg(p.marginLeft).arg(p.marginRight).arg(p.marginTop).arg(p.marginBottom).arg(p.marginHeader).arg(p.marginFooter).arg(p.fitToWidth);
        sizes << QStringLiteral("area %1,%2,%3,%4").arg(p.printArea.top).arg(p.printArea.left).arg(p.printArea.bottom).arg(p.printArea.right);
        out << sizes;
        for (auto it = s.cells.constBegin(); it != s.cells.constEnd(); ++it)
            out << QStringLiteral("%1 k%2 [%3] %4 style{%5}")
                       .arg(CellName(it.key().row, it.key().col))
                       .arg(it->kind)
                       .arg(it->text)
                       .arg(it->number, 0, 'g', 15)
                       .arg(wb.style(it->style).key());
    }
    return out.join('\n');
}

} // namespace

void TstWorkbook::roundTripXlsx()
{
    QTemporaryDir dir;
    const Workbook wb = sample();
    const QString a = dir.filePath("a.xlsx"), b = dir.filePath("b.xlsx");
    WriteWorkbook(wb, a);
    Workbook back = ReadWorkbook(a);
    QCOMPARE(back.TableName, QStringLiteral("a.xlsx"));
    QVERIFY(!back.Modified);
    if (describe(back) != describe(wb)) {
        const QStringList x = describe(back).split(QLatin1Char(10)), y = describe(wb).split(QLatin1Char(10));
        for (int i = 0; i < qMin(x.size(), y.size()); ++i)
            QCOMPARE(x[i], y[i]);
        QCOMPARE(x.size(), y.size());
    }
    QVERIFY2(back == wb, "model read back differs");
    // Cached results come back as written, so other programs show values at once.
    QCOMPARE(back.sheet(0).cell(10, 2).number, 42 * 1000.25);
    QCOMPARE(back.sheet(1).cell(2, 2).number, back.sheet(0).cell(10, 2).number * 2);
    QCOMPARE(back.sheet(1).cell(3, 2).number, 0.1 + 0.2); // full precision
    WriteWorkbook(back, b);
    QVERIFY(ReadWorkbook(b) == wb);
}

void TstWorkbook::writeKeepsOldFileOnFailure()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("r.xlsx");
    WriteWorkbook(sample(), path);
    const QByteArray before = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    Workbook bad = sample();
    bad.renameSheet(1, QStringLiteral("a/b[c]")); // a name no spreadsheet accepts
    QVERIFY_THROWS_EXCEPTION(VelmarError, WriteWorkbook(bad, path));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1); // no temporary left behind
}

void TstWorkbook::unreadableFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("missing file") << "none.xlsx" << QByteArray();
    QTest::newRow("not a zip") << "junk.xlsx" << QByteArray("this is no workbook");
    QTest::newRow("empty file") << "empty.xlsx" << QByteArray("");
    QTest::newRow("broken ods") << "junk.ods" << QByteArray("PK\x03\x04garbage", 14);
}

void TstWorkbook::unreadableFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    if (!content.isNull()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    try {
        ReadWorkbook(path);
        QFAIL("read an unreadable file");
    } catch (const VelmarError& e) {
        QVERIFY2(e.message().contains(name) && e.message().contains(QStringLiteral("无法读取(")), qPrintable(e.message()));
    }
}

void TstWorkbook::otherFormats()
{
    QTemporaryDir dir;
    Workbook wb = sample();
    wb.current = 0;
    const QString txt = dir.filePath("t.txt"), html = dir.filePath("t.htm"), csv = dir.filePath("c.csv");
    WriteWorkbook(wb, txt, FileTypeOf(txt));
    WriteWorkbook(wb, html, FileTypeOf(html));
    Workbook t = ReadWorkbook(txt);
    QCOMPARE(t.sheet(0).cell(3, 1).text, QStringLiteral("项目3"));
    QCOMPARE(t.sheet(0).cell(3, 2).number, 3000.75);
    QCOMPARE(t.sheet(0).cell(10, 2).kind, Cell::Number); // values only
    QFile h(html);
    QVERIFY(h.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(h.readAll());
    QVERIFY(page.contains(QStringLiteral("colspan=\"4\"")));
    QVERIFY(!page.contains(QStringLiteral("隐藏行")));

    QFile c(csv);
    QVERIFY(c.open(QIODevice::WriteOnly));
    c.write("名称,金额\n\"现金, 零用\",12.5\n");
    c.close();
    Workbook fromCsv = ReadWorkbook(csv);
    QCOMPARE(fromCsv.sheet(0).cell(2, 1).text, QStringLiteral("现金, 零用"));
    QCOMPARE(fromCsv.sheet(0).cell(2, 2).number, 12.5);
}

void TstWorkbook::recalculation()
{
    Workbook wb;
    Sheet& s = wb.sheet(0);
    for (int r = 3; r <= 9; ++r)
        s.at(r, 2) = Cell{Cell::Number, QString(), double(r)};
    auto formula = [&](int r, int c, const QString& f) {
        Cell& x = s.at(r, c);
        x.kind = Cell::Formula;
        x.text = f;
    };
    formula(10, 2, QStringLiteral("SUM(B3:B9)"));
    formula(11, 2, QStringLiteral("B10-B3"));
    formula(12, 2, QStringLiteral("B3/0"));
    formula(13, 2, QStringLiteral("NOSUCHFUNCTION(1)"));
    formula(14, 2, QStringLiteral("\"合计\"&\"数\""));
    s.at(3, 3) = Cell{Cell::Text, QStringLiteral("?jqm(\"1001\")")};
    formula(15, 2, QStringLiteral("B10+C3"));
    const QList<FormulaProblem> problems = RecalculateWorkbook(wb);
    // Each failing formula is named with its place and what is wrong.
    QStringList named;
    for (const FormulaProblem& p : problems)
        named << p.sheet + '!' + CellName(p.row, p.col) + ' ' + p.message;
    QVERIFY2(named.size() >= 2 && named.size() <= 3, qPrintable(named.join('\n')));
    QVERIFY2(named[0].startsWith(QStringLiteral("Sheet1!B12 =B3/0：#DIV/0!")), qPrintable(named[0]));
    QVERIFY2(named[1].startsWith(QStringLiteral("Sheet1!B13 =NOSUCHFUNCTION(1)：#NAME?")), qPrintable(named[1]));
    QCOMPARE(s.cell(10, 2).number, 42.0);
    QCOMPARE(s.cell(11, 2).number, 39.0);
    QVERIFY(s.cell(12, 2).cachedIsText && s.cell(12, 2).cachedText.startsWith('#'));
    QVERIFY(s.cell(13, 2).cachedIsText && s.cell(13, 2).cachedText.startsWith('#'));
    QCOMPARE(DisplayText(s.cell(14, 2)), QStringLiteral("合计数"));
    // Changing an input and recalculating moves the totals.
    s.at(3, 2).number = 103;
    RecalculateWorkbook(wb);
    QCOMPARE(s.cell(10, 2).number, 142.0);
}

void TstWorkbook::recalculationInCents_data()
{
    // A1..A3 hold 0.10, 0.20, 0.30; A4 a price of 1.2345, A5 a quantity of 3;
    // sheet "表二" holds 0.20 in B1.
    QTest::addColumn<QString>("formula");
    QTest::addColumn<double>("expected");
    QTest::newRow("sum of cents") << "A1+A2" << 0.3;
    QTest::newRow("nil total") << "A1+A2-A3" << 0.0;
    QTest::newRow("range and reference") << "SUM(A1:A2)-A3" << 0.0;
    QTest::newRow("other sheet") << "'表二'!B1+A1-A3" << 0.0;
    QTest::newRow("over a total further down") << "A7-A3" << 0.0;
    QTest::newRow("price keeps its decimals") << "A4+A1" << 1.2345 + 0.1;
    QTest::newRow("product is no sum") << "A4*A5" << 1.2345 * 3;
    QTest::newRow("literal below the cent") << "A1+0.005" << 0.1 + 0.005;
}

void TstWorkbook::recalculationInCents()
{
    QFETCH(QString, formula);
    QFETCH(double, expected);
    Workbook wb;
    wb.insertSheet(1, QStringLiteral("表二")).at(1, 2) = Cell{Cell::Number, QString(), 0.2};
    Sheet& s = wb.sheet(0);
    const double values[] = {0.1, 0.2, 0.3, 1.2345, 3};
    for (int r = 1; r <= 5; ++r)
        s.at(r, 1) = Cell{Cell::Number, QString(), values[r - 1]};
    Cell& x = s.at(6, 1);
    x.kind = Cell::Formula;
    x.text = formula;
    Cell& total = s.at(7, 1);
    total.kind = Cell::Formula;
    total.text = QStringLiteral("A1+A2");
    RecalculateWorkbook(wb);
    const Cell& c = wb.sheet(0).cell(6, 1);
    QVERIFY2(!c.cachedIsText, qPrintable(c.cachedText));
    // Exactly, to the last bit: 5.55E-17 is no zero here, nor "-0".
    QCOMPARE(QString::number(c.number, 'g', 17), QString::number(expected, 'g', 17));
}

void TstWorkbook::insertDeleteShift()
{
    Workbook wb = sample();
    Sheet& s = wb.sheet(0);
    s.insertRows(4, 2);
    QCOMPARE(s.cell(5, 1).kind, Cell::Empty);
    QCOMPARE(s.cell(6, 1).text, QStringLiteral("项目4"));
    QCOMPARE(s.cell(12, 2).text, QStringLiteral("SUM(B3:B11)"));
    QCOMPARE(s.cell(13, 2).text, QStringLiteral("B7-B8"));
    QVERIFY(s.hiddenRows.contains(14));
    QCOMPARE(s.LastRow(), 14);
    RecalculateWorkbook(wb);
    QCOMPARE(s.cell(12, 2).number, 42 * 1000.25); // same total, moved
    s.deleteRows(4, 2);
    QCOMPARE(s.cell(10, 2).text, QStringLiteral("SUM(B3:B9)"));
    s.deleteRows(5, 1); // B5 goes: the difference loses a reference
    QCOMPARE(s.cell(10, 2).text, QStringLiteral("#REF!-B5"));
    QCOMPARE(s.cell(9, 2).text, QStringLiteral("SUM(B3:B8)"));
    s.insertCols(1, 1);
    QCOMPARE(s.cell(1, 2).text, QStringLiteral("资产负债表"));
    QVERIFY(s.merges.contains(CellRange{1, 2, 1, 5}));
    QCOMPARE(s.colWidths.value(2), 24.0);
    QVERIFY(s.hiddenCols.contains(6));
    s.deleteCols(1, 1);
    s.insertCells({3, 1, 3, 1}, true);
    QCOMPARE(s.cell(4, 1).text, QStringLiteral("项目3"));
    QCOMPARE(s.cell(3, 2).number, 3000.75);
    s.deleteCells({3, 1, 3, 1}, true);
    QCOMPARE(s.cell(3, 1).text, QStringLiteral("项目3"));
    s.deleteCells({1, 1, 1, 1}, false); // cuts into the title merge, which goes
    QVERIFY(s.mergeAt(1, 2).isEmpty());
    QCOMPARE(s.cell(1, 1).kind, Cell::Empty);
}

void TstWorkbook::formulaReferences_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<bool>("rows");
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("delta");
    QTest::addColumn<QString>("expected");
    QTest::newRow("insert above moves") << "B5+B3" << true << 4 << 1 << "B6+B3";
    QTest::newRow("absolute moves too") << "$B$5*2" << true << 5 << 2 << "$B$7*2";
    QTest::newRow("range grows") << "SUM(B3:B9)" << true << 5 << 1 << "SUM(B3:B10)";
    QTest::newRow("range shrinks") << "SUM(B3:B9)" << true << 4 << -2 << "SUM(B3:B7)";
    QTest::newRow("range gone") << "SUM(B3:B4)" << true << 3 << -2 << "SUM(#REF!)";
    QTest::newRow("column insert") << "C1-A1" << false << 2 << 1 << "D1-A1";
    QTest::newRow("strings untouched") << "\"B5\"&B5" << true << 1 << 1 << "\"B5\"&B6";
    QTest::newRow("function names untouched") << "LOG10(B5)" << true << 1 << 1 << "LOG10(B6)";
    QTest::newRow("other sheet untouched") << "'3月'!B5+B5" << true << 1 << 1 << "'3月'!B5+B6";
}

void TstWorkbook::formulaReferences()
{
    QFETCH(QString, formula);
    QFETCH(bool, rows);
    QFETCH(int, at);
    QFETCH(int, delta);
    QFETCH(QString, expected);
    QCOMPARE(ShiftFormulaReferences(formula, rows, at, delta), expected);
}

void TstWorkbook::copyRangeAndFind()
{
    Workbook wb = sample();
    const int to = wb.sheetIndex(QStringLiteral("备注"));
    wb.copyRange(wb, 0, {3, 1, 11, 2}, to, 5, 3);
    const Sheet& d = wb.sheet(to);
    QCOMPARE(d.cell(5, 3).text, QStringLiteral("项目3"));
    QCOMPARE(d.cell(12, 4).text, QStringLiteral("SUM(D5:D11)")); // relative references follow the copy
    QCOMPARE(wb.style(d.cell(5, 4).style).numberFormat, QStringLiteral("#,##0.00"));
    QCOMPARE(wb.sheetIndex(QStringLiteral("模版")), 0);
    QCOMPARE(wb.sheetIndex(QStringLiteral("3月")), 1);

    QCOMPARE(wb.find(0, QStringLiteral("项目")).size(), 7);
    QCOMPARE(wb.find(0, QStringLiteral("sum(")).size(), 1);
    QCOMPARE(wb.find(0, QStringLiteral("sum("), {true}).size(), 0);
    QCOMPARE(wb.find(0, QStringLiteral("项目3"), {false, true}).size(), 1);
    wb.Modified = false;
    QCOMPARE(wb.replace(0, QStringLiteral("jqm"), QStringLiteral("dqm")), 7);
    QVERIFY(wb.Modified);
    QCOMPARE(wb.sheet(0).cell(3, 3).text, QStringLiteral("?dqm(\"1003\")"));
}

void TstWorkbook::numberFormats_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("shown");
    QTest::newRow("general keeps 15 digits") << 0.1 + 0.2 << "" << "0.3";
    QTest::newRow("general large") << 1234567.891 << "General" << "1234567.891";
    QTest::newRow("thousands and cents") << 1234567.891 << "#,##0.00" << "1,234,567.89";
    QTest::newRow("negative amount") << -1234.5 << "#,##0.00" << "-1,234.50";
    QTest::newRow("negative section") << -1234.5 << "#,##0.00;(#,##0.00)" << "(1,234.50)";
    QTest::newRow("zero section blank") << 0.0 << "#,##0.00;-#,##0.00;\"\"" << "";
    QTest::newRow("whole number") << 2.5 << "0" << "3";
    QTest::newRow("half a cent as written rounds up") << 2.675 << "#,##0.00" << "2.68";
    QTest::newRow("percent") << 0.125 << "0.0%" << "12.5%";
    QTest::newRow("colour mark ignored") << -3.0 << "0.00;[Red]-0.00" << "-3.00";
    QTest::newRow("small negative rounds to zero") << -0.001 << "0.00" << "0.00";
    QTest::newRow("date") << 46082.0 << "yyyy/m/d" << "2026/3/1";
    QTest::newRow("date and time") << 46082.75 << "yyyy/m/d h:mm" << "2026/3/1 18:00";
    QTest::newRow("chinese date") << 46113.0 << "yyyy\"年\"m\"月\"d\"日\"" << "2026年4月1日";
    QTest::newRow("minutes after hours") << 0.5625 << "h:mm:ss" << "13:30:00";
    QTest::newRow("twelve hours") << 0.5625 << "h:mm AM/PM" << "1:30 PM";
    QTest::newRow("month names") << 46082.0 << "d-mmm-yy" << "1-Mar-26";
    QTest::newRow("elapsed hours") << 1.5 << "[h]:mm:ss" << "36:00:00";
}

void TstWorkbook::numberFormats()
{
    QFETCH(double, value);
    QFETCH(QString, format);
    QFETCH(QString, shown);
    QCOMPARE(FormatNumber(value, format), shown);
}

void TstWorkbook::evaluator_data()
{
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QVariant>("expected"); // double, QString, or an error reason prefix as QStringList
    auto err = [](const QString& r) { return QVariant(QStringList{r}); };
    QTest::newRow("number") << "42" << QVariant(42.0);
    QTest::newRow("decimals and exponent") << "1.5e2 + .5" << QVariant(150.5);
    QTest::newRow("precedence") << "2+3*4-6/2" << QVariant(11.0);
    QTest::newRow("parentheses") << "(2+3)*4" << QVariant(20.0);
    QTest::newRow("unary minus") << "-2*-3 - -1" << QVariant(7.0);
    QTest::newRow("signs of the book") << "6×2÷3−1" << QVariant(3.0);
    QTest::newRow("string") << "\"a\"\"b\"" << QVariant(QStringLiteral("a\"b"));
    QTest::newRow("function call") << "f(1,2)+F(3)" << QVariant(1.0 + 2 + 3);
    QTest::newRow("no arguments") << "date()" << QVariant(QStringLiteral("2026年1月31日"));
    QTest::newRow("nested calls") << "f(f(1,1),(2))" << QVariant(4.0);
    QTest::newRow("numeric text counts") << "\"12\"+1" << QVariant(13.0);
    QTest::newRow("texts join") << "\"单位：\"+date()" << QVariant(QStringLiteral("单位：2026年1月31日"));
    QTest::newRow("blanks anywhere") << "  f ( 1 , 2 )  *  2 " << QVariant(6.0);
    QTest::newRow("unclosed parenthesis") << "(1+2" << err(QStringLiteral("缺少右括号"));
    QTest::newRow("unclosed call") << "f(1,2" << err(QStringLiteral("缺少右括号"));
    QTest::newRow("unclosed string") << "\"abc" << err(QStringLiteral("字符串缺少结束的引号"));
    QTest::newRow("trailing operator") << "1+" << err(QStringLiteral("公式不完整"));
    QTest::newRow("empty") << "" << err(QStringLiteral("公式不完整"));
    QTest::newRow("two numbers") << "1 2" << err(QStringLiteral("多余的字符"));
    QTest::newRow("bare name") << "abc+1" << err(QStringLiteral("未知的名称"));
    QTest::newRow("text in arithmetic") << "\"x\"*2" << err(QStringLiteral("\"x\"不是数值"));
    QTest::newRow("division by zero") << "1/(2-2)" << err(QStringLiteral("除数为零"));
    QTest::newRow("unknown character") << "1#2" << err(QStringLiteral("多余的字符"));
    QTest::newRow("callback refuses") << "bad()" << err(QStringLiteral("refused"));
    QTest::newRow("deep nesting") << QString(500, '(') + "1" + QString(500, ')') << err(QStringLiteral("公式嵌套太深"));
}

void TstWorkbook::evaluator()
{
    QFETCH(QString, expr);
    QFETCH(QVariant, expected);
    auto fn = [](const QString& name, const QVariantList& args) -> QVariant {
        if (name.compare(QLatin1String("f"), Qt::CaseInsensitive) == 0) {
            double s = 0;
            for (const QVariant& a : args)
                s += a.toDouble();
            return s;
        }
        if (name == QLatin1String("date"))
            return QStringLiteral("2026年1月31日");
        throw ExParser::Error(QStringLiteral("refused"), -1);
    };
    if (expected.typeId() == QMetaType::QStringList) {
        try {
            const QVariant v = ExParser::Evaluate(expr, fn);
            QFAIL(qPrintable("evaluated to " + v.toString()));
        } catch (const ExParser::Error& e) {
            QVERIFY2(e.reason().startsWith(expected.toStringList().first()), qPrintable(e.reason()));
        }
        return;
    }
    const QVariant v = ExParser::Evaluate(expr, fn);
    QCOMPARE(v.typeId(), expected.typeId());
    QCOMPARE(v, expected);
}

void TstWorkbook::evaluatorFuzz()
{
    // Random formulas from the evaluator's own alphabet and a little more never
    // crash it: each gives a value or an ExParser::Error.
    const QString alphabet = QStringLiteral("0123456789.+-*/()\",  eEjqmdfsl×÷−（）?中");
    auto* rng = QRandomGenerator::global();
    int values = 0, errors = 0;
    auto fn = [](const QString&, const QVariantList& args) -> QVariant { return double(args.size()); };
    for (int i = 0; i < 20000; ++i) {
        QString s;
        const int n = rng->bounded(1, 40);
        for (int k = 0; k < n; ++k)
            s += alphabet[rng->bounded(int(alphabet.size()))];
        if (rng->bounded(4) == 0)
            s = QStringLiteral("jqm(") + s + ')';
        try {
            ExParser::Evaluate(s, fn);
            ++values;
        } catch (const ExParser::Error&) {
            ++errors;
        }
    }
    QVERIFY(values > 0);
    QVERIFY(errors > 0);
}

void TstWorkbook::libreOfficeOpensOurFile()
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        QSKIP("LibreOffice is not installed; the read-back above stands in for it");
    QTemporaryDir dir;
    Workbook wb = sample();
    WriteWorkbook(wb, dir.filePath("r.xlsx"));
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start(soffice, {"--headless", "-env:UserInstallation=file://" + dir.filePath("profile"), "--convert-to",
                      // UTF-8 (76) whatever the machine's locale, or the Chinese texts come out as "?";
                      // the values as stored, not as their number formats show them.
                      "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false",
                      "--outdir", dir.path(), dir.filePath("r.xlsx")});
    QVERIFY(p.waitForFinished(120000));
    QFile csv(dir.filePath("r.csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(csv.readAll());
    QVERIFY2(text.contains(QStringLiteral("资产负债表")) && text.contains(QStringLiteral("42010.5")), qPrintable(text));
}

namespace {

QByteArray partOf(const QString& xlsx, const char* part)
{
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(xlsx).constData(), ZIP_RDONLY, &err);
    if (!z)
        return {};
    QByteArray out;
    if (zip_file_t* f = zip_fopen(z, part, 0)) {
        char buf[4096];
        zip_int64_t n;
        while ((n = zip_fread(f, buf, sizeof buf)) > 0)
            out.append(buf, qsizetype(n));
        zip_fclose(f);
    }
    zip_discard(z);
    return out;
}

} // namespace

void TstWorkbook::otherProgramsWorkbookKept()
{
    // Written part by part as another spreadsheet program writes them: built-in
    // formats by number alone, dates as numbers, names, comments with their
    // drawing, conditional formats, and a few things we cannot keep.
    QTemporaryDir dir;
    const QString in = dir.filePath("other.xlsx"), out = dir.filePath("saved.xlsx");
    QVERIFY(ZipFolder(QFINDTESTDATA("data/foreign-xlsx"), in));
    const Workbook wb = ReadWorkbook(in);
    const Sheet& s = wb.sheet(0);

    QCOMPARE(s.cell(2, 1).kind, Cell::Number);
    QCOMPARE(s.cell(2, 1).number, 46082.0);
    const QList<std::tuple<int, int, QString>> shown{
        {2, 1, "2026/3/1"}, {3, 1, "2026/3/1 12:00"}, {2, 3, "2026年4月1日"}, {2, 4, "13:30:00"},
        {2, 2, "1,234.50"}, {3, 2, "12.50%"},         {4, 2, "3.142"},          {4, 3, "00123"}};
    for (const auto& [row, col, text] : shown)
        QCOMPARE(ShownText(wb, s, row, col), text);
    QCOMPARE(wb.cellStyle(s, 3, 3).numberFormat, BuiltinNumberFormat(44));
    QCOMPARE(wb.cellStyle(s, 4, 3).numberFormat, QStringLiteral("@"));

    QCOMPARE(wb.names, (QList<DefinedName>{{"Amounts", "", "模版!$B$2:$B$4"}, {"Rate", "Rates", "Rates!$A$1"}}));
    QCOMPARE(s.settings.page.printArea, (CellRange{1, 1, 5, 4}));

    QCOMPARE(s.comments.size(), 2);
    QCOMPARE(s.comments.value({2, 1}), (CellComment{QStringLiteral("张三:\n开帐日"), QStringLiteral("张三"), false}));
    QCOMPARE(s.comments.value({3, 2}), (CellComment{QStringLiteral("税率"), QStringLiteral("李四"), true}));

    QCOMPARE(s.conditionalFormats.size(), 2);
    const ConditionalFormat& over = s.conditionalFormats[0];
    QCOMPARE(over.type, ConditionalFormat::CellValue);
    QCOMPARE(over.op, QStringLiteral("greaterThan"));
    QCOMPARE(over.formulas, QStringList{"1000"});
    QCOMPARE(over.range, (CellRange{2, 2, 4, 2}));
    QVERIFY(over.look.bold);
    QCOMPARE(over.look.fontColor, 0x9C0006);
    QCOMPARE(over.look.fill, 0xFFC7CE);
    const ConditionalFormat& negative = s.conditionalFormats[1];
    QCOMPARE(negative.type, ConditionalFormat::Expression);
    QCOMPARE(negative.formulas, QStringList{"$C2<0"});
    QVERIFY(negative.look.italic);

    // What the model has no place for is named, so saving can ask first.
    QCOMPARE(WhatSavingLoses(wb), (QStringList{"图表", "工作表“模版”：条件格式（colorScale）", "工作表“模版”：数据有效性"}));
    QVERIFY(WhatSavingLoses(wb, FileType::TabText).isEmpty());

    // Saved by us and read again: everything kept is still there, and the
    // built-in formats are still named by number, not as formats of our own.
    WriteWorkbook(wb, out);
    const Workbook back = ReadWorkbook(out);
    QVERIFY(back == wb);
    QVERIFY(back.notKept.isEmpty());
    QCOMPARE(back.sheet(0).comments.value({3, 2}).visible, true);
    const QByteArray styles = partOf(out, "xl/styles.xml");
    QVERIFY2(styles.contains("numFmtId=\"14\"") && !styles.contains("yyyy/m/d"), styles.constData());
}

void TstWorkbook::builtinFormatsKeepTheirNumbers()
{
    QTemporaryDir dir;
    Workbook wb;
    for (int id = 0; id < 50; ++id) {
        Sheet& s = wb.sheet(0);
        s.at(id + 1, 1) = Cell{Cell::Number, QString(), 46082.5 - id};
        CellStyle st;
        st.numberFormat = BuiltinNumberFormat(id);
        if (st.numberFormat == QLatin1String("General"))
            st.numberFormat.clear();
        wb.setCellStyle(s, id + 1, 1, st);
        QCOMPARE(BuiltinNumberFormatId(BuiltinNumberFormat(id)) <= id, true);
    }
    QCOMPARE(BuiltinNumberFormatId(QStringLiteral("0.000")), -1);
    WriteWorkbook(wb, dir.filePath("f.xlsx"));
    QVERIFY(ReadWorkbook(dir.filePath("f.xlsx")) == wb);
    // Every one of them by its number: no format of our own was written.
    QVERIFY(!partOf(dir.filePath("f.xlsx"), "xl/styles.xml").contains("<numFmt "));
}

void TstWorkbook::editingMovesCommentsAndConditions()
{
    Workbook wb;
    Sheet& s = wb.sheet(0);
    s.comments.insert({5, 2}, CellComment{QStringLiteral("注"), QString(), false});
    s.comments.insert({2, 2}, CellComment{QStringLiteral("上"), QString(), false});
    ConditionalFormat cf;
    cf.type = ConditionalFormat::Expression;
    cf.formulas = {QStringLiteral("B5>0")};
    cf.range = {5, 2, 6, 2};
    s.conditionalFormats << cf;
    s.insertRows(3, 2);
    QCOMPARE(s.comments.keys(), (QList<CellPos>{{2, 2}, {7, 2}}));
    QCOMPARE(s.conditionalFormats[0].range, (CellRange{7, 2, 8, 2}));
    QCOMPARE(s.conditionalFormats[0].formulas, QStringList{"B7>0"});
    s.deleteRows(7, 2);
    QCOMPARE(s.comments.keys(), QList<CellPos>{(CellPos{2, 2})});
    QVERIFY(s.conditionalFormats.isEmpty());

    // A sheet's own names follow its renaming and go with it; the file stays writable.
    wb.insertSheet(1, QStringLiteral("Rates"));
    wb.names = {{"Rate", "Rates", "Rates!$A$1"}, {"Total", "", "Sheet1!$B$2"}};
    wb.renameSheet(1, QStringLiteral("汇率"));
    QCOMPARE(wb.names[0].sheet, QStringLiteral("汇率"));
    QTemporaryDir dir;
    WriteWorkbook(wb, dir.filePath("n.xlsx"));
    QCOMPARE(ReadWorkbook(dir.filePath("n.xlsx")).names, wb.names);
    wb.deleteSheet(1);
    QCOMPARE(wb.names, (QList<DefinedName>{{"Total", "", "Sheet1!$B$2"}}));
    WriteWorkbook(wb, dir.filePath("n.xlsx"));
}

void TstWorkbook::textExportsWriteDates()
{
    Workbook wb;
    Sheet& s = wb.sheet(0);
    s.at(1, 1) = Cell{Cell::Number, QString(), 46082};
    s.at(1, 2) = Cell{Cell::Number, QString(), 46082.5};
    s.at(1, 3) = Cell{Cell::Number, QString(), 1234.5};
    CellStyle date;
    date.numberFormat = BuiltinNumberFormat(14);
    wb.setCellStyle(s, 1, 1, date);
    wb.setCellStyle(s, 1, 2, date);
    QCOMPARE(SheetAsTabText(wb, 0), QStringLiteral("2026-03-01\t2026-03-01 12:00:00\t1234.5\n"));
    QVERIFY(SheetAsHtml(wb, 0).contains(QStringLiteral(">2026-03-01<")));
}

QTEST_GUILESS_MAIN(TstWorkbook)
#include "tst_workbook.moc"
