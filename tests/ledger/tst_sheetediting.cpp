#include <QtTest>
#include <functional>

#include "ledger/customreports/recalc.h"
#include "ledger/customreports/sheetediting.h"
#include "ledger/customreports/workbook.h"
#include "ledger/customreports/workbookhistory.h"

using namespace Reports;

// The report window's undo history and clipboard text, driven without the window.
class TstSheetEditing : public QObject {
    Q_OBJECT
private slots:
    void oneActionIsOneStep_data();
    void oneActionIsOneStep();
    void newChangeForgetsRedo();
    void oldestStepsDropBeyondLimit_data();
    void oldestStepsDropBeyondLimit();
    void clipboardTextRoundTrip();
};

namespace {

using Action = std::function<void(Workbook&)>;

// Two amounts, their sum as a formula, and two captions to search.
Workbook smallReport()
{
    Workbook wb;
    Sheet& s = wb.sheet(0);
    SetCellFromInput(s.at(1, 1), QStringLiteral("5"));
    SetCellFromInput(s.at(2, 1), QStringLiteral("6"));
    SetCellFromInput(s.at(3, 1), QStringLiteral("=A1+A2"));
    SetCellFromInput(s.at(1, 2), QStringLiteral("收入"));
    SetCellFromInput(s.at(2, 2), QStringLiteral("其他收入"));
    RecalculateWorkbook(wb);
    wb.Modified = false;
    return wb;
}

// One step holding the value of A1, so steps can be told apart.
double a1(const Workbook& wb) { return wb.sheet(0).cell(1, 1).number; }
void setA1(Workbook& wb, double v) { wb.sheet(0).at(1, 1).number = v; }

} // namespace

void TstSheetEditing::oneActionIsOneStep_data()
{
    QTest::addColumn<Action>("action");
    // What the window does between keeping the step and showing the result.
    QTest::newRow("typing a cell recalculates the sum") << Action([](Workbook& wb) {
        SetCellFromInput(wb.sheet(0).at(2, 1), QStringLiteral("7"));
        RecalculateWorkbook(wb);
        QCOMPARE(wb.sheet(0).cell(3, 1).number, 12.0);
    });
    QTest::newRow("format dialog: font, borders and merge of a range") << Action([](Workbook& wb) {
        FormatChange ch;
        ch.fields = FormatChange::Bold | FormatChange::NumberFormat;
        ch.style.bold = true;
        ch.style.numberFormat = QStringLiteral("#,##0.00");
        ch.edges[FormatChange::Top] = Qt::Checked;
        ch.edges[FormatChange::InsideH] = Qt::Checked;
        ch.merge = Qt::Checked;
        ApplyFormatChange(wb, wb.sheet(0), {1, 1, 2, 2}, ch);
        QCOMPARE(wb.sheet(0).merges.size(), 1);
    });
    QTest::newRow("replace-all over several cells") << Action([](Workbook& wb) {
        QCOMPARE(wb.replace(0, QStringLiteral("收入"), QStringLiteral("营业收入")), 2);
    });
}

void TstSheetEditing::oneActionIsOneStep()
{
    QFETCH(Action, action);
    Workbook wb = smallReport();
    const Workbook before = wb;
    WorkbookHistory history;
    QVERIFY(!history.undo(wb) && !history.redo(wb));

    history.record(wb);
    action(wb);
    const Workbook after = wb;
    QVERIFY(!(after == before));

    QVERIFY(history.undo(wb));
    QVERIFY(wb == before);
    QVERIFY(wb.Modified); // no longer what was saved
    QVERIFY(!history.canUndo());

    QVERIFY(history.redo(wb));
    QVERIFY(wb == after);
    QVERIFY(!history.canRedo());
    QVERIFY(history.undo(wb) && wb == before);
}

void TstSheetEditing::newChangeForgetsRedo()
{
    Workbook wb;
    WorkbookHistory history;
    for (double v : {1.0, 2.0, 3.0}) {
        history.record(wb);
        setA1(wb, v);
    }
    QVERIFY(history.undo(wb) && history.undo(wb));
    QCOMPARE(a1(wb), 1.0);
    QCOMPARE(history.redoCount(), 2);

    history.record(wb);
    setA1(wb, 9);
    QVERIFY(!history.canRedo());
    QVERIFY(!history.redo(wb));
    QCOMPARE(a1(wb), 9.0);
    QVERIFY(history.undo(wb));
    QCOMPARE(a1(wb), 1.0);

    // Opening another workbook leaves nothing to go back to, either way.
    history.clear();
    QVERIFY(!history.undo(wb) && !history.redo(wb));
    QCOMPARE(a1(wb), 1.0);
}

void TstSheetEditing::oldestStepsDropBeyondLimit_data()
{
    QTest::addColumn<int>("limit"); // 0: the window's default
    QTest::newRow("the window's limit") << 0;
    QTest::newRow("a limit of three") << 3;
}

void TstSheetEditing::oldestStepsDropBeyondLimit()
{
    QFETCH(int, limit);
    WorkbookHistory history = limit > 0 ? WorkbookHistory(limit) : WorkbookHistory();
    if (limit == 0) {
        QCOMPARE(history.limit(), 50);
        limit = 50;
    }
    Workbook wb;
    for (int v = 1; v <= limit + 2; ++v) {
        history.record(wb); // keeps the state holding v - 1
        setA1(wb, v);
    }
    QCOMPARE(history.undoCount(), limit);
    int undone = 0;
    while (history.undo(wb))
        ++undone;
    QCOMPARE(undone, limit);
    QCOMPARE(a1(wb), 2.0); // the states holding 0 and 1 were dropped
    QCOMPARE(history.redoCount(), limit);
}

void TstSheetEditing::clipboardTextRoundTrip()
{
    Workbook wb;
    Sheet& s = wb.sheet(0);
    SetCellFromInput(s.at(2, 2), QStringLiteral("应收\t账款\n合计"));
    SetCellFromInput(s.at(2, 3), QStringLiteral("1234.5"));
    SetCellFromInput(s.at(3, 2), QStringLiteral("=B2*2"));
    s.at(3, 3).text = QStringLiteral("?QC(\"1001\")"), s.at(3, 3).kind = Cell::Text;
    const QString text = RangeAsTabText(s, {2, 2, 4, 3});
    // The cell's own tab and line break would split it: they become spaces.
    QCOMPARE(text, QStringLiteral("应收 账款 合计\t1234.5\n=B2*2\t?QC(\"1001\")\n\t"));

    // Pasted elsewhere, over a cell that the blank field clears.
    SetCellFromInput(s.at(12, 11), QStringLiteral("旧"));
    PasteTabText(s, 10, 10, text + QLatin1Char('\n')); // a trailing line break adds no row
    QCOMPARE(s.cell(10, 10).text, QStringLiteral("应收 账款 合计"));
    QCOMPARE(s.cell(10, 11).kind, Cell::Number);
    QCOMPARE(s.cell(10, 11).number, 1234.5);
    QCOMPARE(s.cell(11, 10).kind, Cell::Formula);
    QCOMPARE(s.cell(11, 10).text, QStringLiteral("B2*2"));
    QCOMPARE(s.cell(11, 11).text, QStringLiteral("?QC(\"1001\")"));
    QVERIFY(!s.cells.contains({12, 11}));
    QVERIFY(!s.cells.contains({13, 10}));
}

QTEST_GUILESS_MAIN(TstSheetEditing)
#include "tst_sheetediting.moc"
