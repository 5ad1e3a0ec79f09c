/*
 * Drives the shared grid and its helpers through Qt Test: number formats, drawn cells and footer
 * sums, figure columns that widen to fit, two-level titles, column setup kept in the ini file,
 * xlsx export read back from the workbook, find, and print pages. Most tests build their own grid
 * with fill, whose four columns and rows give known sums. init points the config home at the
 * temporary directory and deletes the config file before each test, so a column setup written by
 * one test never reaches the next. BlockModel hands rows over a block at a time through fetchMore,
 * to show that measuring follows what the model has handed over.
 */
#include <QtTest>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QPrinter>
#include <QProcess>
#include <QSettings>
#include <QTableView>

#include "common/config.h"
#include "common/errors.h"
#include "common/widgets/frmsetup.h"
#include "common/widgets/gridfind.h"
#include "common/widgets/gridexport.h"
#include "common/widgets/gridprint.h"
#include "common/widgets/messages.h"
#include "common/widgets/vgrid.h"
#include "tests/support/figurefit.h"

// The shared grid: formats, footer, column setup, export, print, find.
class TstGrid : public QObject {
    Q_OBJECT
private slots:
    void init();
    void formatFloat_data();
    void formatFloat();
    void cellsAndFooter();
    void figureColumnsFitTheirFigures();
    void figureColumnsGrowAsBlocksArrive();
    void drawnFiguresMeasured();
    void userWidthKept();
    void twoLevelTitles();
    void columnSetupPersists();
    void missingSetupShowsAll();
    void setupSurvivesReload();
    void xlsxName_data();
    void xlsxName();
    void exportReadBack();
    void exportLargeGrid();
    void exportCarriesTitle();
    void failedExportKeepsEarlierFile();
    void findNext_data();
    void findNext();
    void findDialog();
    void printPages();

private:
    // A voucher-like list: code, name, then debit and credit under one group.
    static void fill(VGrid& g, int rows = 3);
    static QString sheetXml(const QString& file);
    // Lives as long as the test object, so it serves every test both as config home and as the
    // folder for exported and printed files; init deletes only the config file, so each test uses
    // its own file names.
    QTemporaryDir m_home;
};

void TstGrid::init()
{
    // Qt Test calls init before every test function; without the remove, ApplyColumnSetup would
    // find a setup saved by an earlier test.
    VelmarHome::set(m_home.path());
    QFile::remove(VelmarHome::configFile());
}

void TstGrid::fill(VGrid& g, int rows)
{
    // A '|' in a title splits it into group and leaf, so columns 2 and 3 share the group 本期发生; the
    // two text columns get fixed widths of 90 and 160.
    g.setColumns({GridColumn::Text(QStringLiteral("科目代码"), 90), GridColumn::Text(QStringLiteral("科目名称"), 160),
                  GridColumn::Money(QStringLiteral("本期发生|借方")), GridColumn::Money(QStringLiteral("本期发生|贷方"))});
    QList<QVariantList> data;
    // Row i holds code 1001+i, debit 1000.5*(i+1), and credit -12.345 on even rows and 0 on odd
    // ones; with three rows the debit sum is 1000.5+2001+3001.5 = 6003.00 and the credit sum is 2
    // × -12.345 = -24.69.
    for (int i = 0; i < rows; ++i)
        data.append({QStringLiteral("%1").arg(1001 + i), QStringLiteral("科目%1").arg(i), 1000.5 * (i + 1),
                     i % 2 ? QVariant(0.0) : QVariant(-12.345)});
    g.rowsModel()->setRows(data);
}

QString TstGrid::sheetXml(const QString& file)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, QStringLiteral("xl/worksheets/sheet1.xml")});
    // waitForFinished also returns false when unzip cannot be started, so an empty string means no
    // sheet was read, and callers check for that.
    if (!unzip.waitForFinished(30000))
        return {};
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

void TstGrid::formatFloat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // Sections run positive;negative;zero: an empty negative section borrows the positive one with
    // a minus, and '#' as the zero section draws zero blank.
    QTest::newRow("money two decimals") << "0.00;;#" << 1234.5 << "1234.50";
    QTest::newRow("money zero is blank") << "0.00;;#" << 0.0 << "";
    // -0.004 rounds to -0.00, which counts as zero and so falls into the blank zero section.
    QTest::newRow("money rounding to zero is blank") << "0.00;;#" << -0.004 << "";
    QTest::newRow("money negative takes the minus") << "0.00;;#" << -3.2 << "-3.20";
    // 2.675 on its own is stored just below the half, so the extra digits test half-up rounding on
    // a value that really is above it.
    QTest::newRow("money rounds half up") << "0.00;;#" << 2.675000001 << "2.68";
    QTest::newRow("plain shows zero") << "0.00" << 0.0 << "0.00";
    QTest::newRow("thousands") << "#,##0.00;;#" << 1234567.891 << "1,234,567.89";
    QTest::newRow("integer") << "0" << 2.6 << "3";
    QTest::newRow("own negative section") << "0.00;(0.00)" << -5.0 << "(5.00)";
    QTest::newRow("literal zero section") << "0.00;;-" << 0.0 << "-";
    QTest::newRow("optional decimals") << "0.##" << 1.5 << "1.5";
}

void TstGrid::formatFloat()
{
    QFETCH(QString, format);
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(FormatFloat(format, value), text);
}

void TstGrid::cellsAndFooter()
{
    VGrid g;
    fill(g);
    g.setFooterVisible(true);
    g.setFooterText(0, QStringLiteral("合计"));
    QCOMPARE(g.displayText(0, 2), QStringLiteral("1000.50"));
    // Row 1 is odd, so its credit is 0.0, drawn blank under the money format.
    QCOMPARE(g.displayText(1, 3), QString()); // zero drawn blank
    QCOMPARE(g.displayText(0, 3), QStringLiteral("-12.35"));
    QCOMPARE(g.displayText(0, 0), QStringLiteral("1001")); // a code stays text
    QCOMPARE(g.footerText(0), QStringLiteral("合计"));
    QCOMPARE(g.footerText(1), QString());
    // Footer 1 is a text column with no footer text set, so it stays empty; only money columns are
    // summed.
    QCOMPARE(g.footerText(2), QStringLiteral("6003.00"));
    QCOMPARE(g.footerText(3), QStringLiteral("-24.69"));
    // The sums follow the rows.
    g.rowsModel()->appendRow({QStringLiteral("2001"), QStringLiteral("短期借款"), 0.0, 24.69});
    // Adding 24.69 brings the credit sum to zero, which the money format draws blank, so the
    // footer follows row changes.
    QCOMPARE(g.footerText(3), QString());
    QCOMPARE(g.footerText(2), QStringLiteral("6003.00"));
}

void TstGrid::figureColumnsFitTheirFigures()
{
    VGrid g;
    g.resize(900, 300);
    fill(g);
    g.setFooterVisible(true);
    QHeaderView* h = g.view()->horizontalHeader();
    // Ten-digit figures, and a debit footer of eleven digits wider than any of its cells.
    g.rowsModel()->setRows({{QStringLiteral("1001"), QStringLiteral("库存现金"), 9876543210.99, -2503434980.12},
                            {QStringLiteral("1002"), QStringLiteral("银行存款"), 9000000000.0, -7500000000.0}});
    QApplication::processEvents();
    // 9876543210.99 + 9000000000.0 = 18876543210.99; this footer has one more digit than any cell,
    // so the column must fit the footer too.
    QCOMPARE(g.footerText(2), QStringLiteral("18876543210.99"));
    QCOMPARE(ClippedFigures(&g), QStringList());

    // A window asking for a narrow column gets the figures' width.
    g.setColumnWidth(3, 20);
    QCOMPARE(ClippedFigures(&g), QStringList());
    // The column's stored Width is updated to the widened section, so printing and export read the
    // same width as the screen.
    QCOMPARE(g.column(3).Width, h->sectionSize(3)); // print and export see the same width

    // A row added later with a wider figure widens its column; a text column is left as set.
    const int credit = h->sectionSize(3);
    g.rowsModel()->appendRow({QStringLiteral("2001"), QStringLiteral("短期借款"), 0.0, -99999999999.99});
    QApplication::processEvents();
    QCOMPARE(ClippedFigures(&g), QStringList());
    QVERIFY(h->sectionSize(3) > credit);
    // Column 1 is text, so it keeps the 160 pixels fill gave it even while the figure columns
    // grow.
    QCOMPARE(h->sectionSize(1), 160);

    // Smaller figures later never make a column narrower under the user's eyes.
    const int debit = h->sectionSize(2);
    g.rowsModel()->setRows({{QStringLiteral("1001"), QStringLiteral("库存现金"), 1.0, 2.0}});
    QApplication::processEvents();
    QCOMPARE(h->sectionSize(2), debit);
}

namespace {

// A long list handed out a hundred rows at a time; one figure deep down is far wider than the rest.
class BlockModel : public QAbstractTableModel {
public:
    // 3000 rows in all, handed over 100 at a time; row 2500 alone carries the wide figure, and
    // every other row shows its own number.
    static constexpr int Rows = 3000, Block = 100, Wide = 2500;
    // The deepest row whose contents were asked for.
    mutable int deepest = -1;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_shown; }
    int columnCount(const QModelIndex& = {}) const override { return 2; }
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        deepest = std::max(deepest, i.row());
        if (i.column() == 0)
            return QString::number(i.row());
        return i.row() == Wide ? -1234567890.12 : double(i.row());
    }
    // Only the root has more to fetch, and only while fewer than Rows are shown.
    bool canFetchMore(const QModelIndex& parent) const override { return !parent.isValid() && m_shown < Rows; }
    void fetchMore(const QModelIndex& parent) override
    {
        if (!canFetchMore(parent))
            return;
        // min keeps the last block from running past Rows.
        const int n = std::min(Block, Rows - m_shown);
        beginInsertRows({}, m_shown, m_shown + n - 1);
        m_shown += n;
        endInsertRows();
    }

private:
    // Starts at one block, so the grid first sees 100 rows.
    int m_shown = Block;
};

} // namespace

void TstGrid::figureColumnsGrowAsBlocksArrive()
{
    VGrid g;
    g.resize(600, 300);
    // The money column asks for only 40 pixels, so any figure wider than that must widen it.
    g.setColumns({GridColumn::Text(QStringLiteral("行")), GridColumn::Money(QStringLiteral("余额"), 40)});
    BlockModel m;
    g.setModel(&m);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    // Only the rows handed over are measured: the grid reads no further on its own.
    QCOMPARE(g.rowCount(), BlockModel::Block);
    QCOMPARE(ClippedFigures(&g), QStringList());
    const int first = g.view()->columnWidth(1);
    // Starting from 100 rows, 25 fetches bring the count to 2600, the first that passes row 2500;
    // canFetchMore stays true with 400 rows left, so the grid never fetched them itself.
    while (g.rowCount() <= BlockModel::Wide)
        m.fetchMore({});
    QApplication::processEvents();
    QVERIFY(m.canFetchMore({}));
    QCOMPARE(g.displayText(BlockModel::Wide, 1), QStringLiteral("-1234567890.12"));
    QCOMPARE(ClippedFigures(&g), QStringList());
    QVERIFY(g.view()->columnWidth(1) > first);
}

void TstGrid::drawnFiguresMeasured()
{
    VGrid g;
    g.resize(600, 300);
    g.setColumns({GridColumn::Text(QStringLiteral("行")), GridColumn::Money(QStringLiteral("余额"), 40)});
    // A list that reads its contents as they are shown: nothing is read to measure it.
    g.setMeasureArrivingRows(false);
    BlockModel m;
    g.setModel(&m);
    while (m.rowCount() <= BlockModel::Wide)
        m.fetchMore({});
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    QApplication::processEvents();
    // deepest below 50 after showing 2600 rows proves only rows near the top were read.
    QVERIFY(m.deepest >= 0);
    QVERIFY(m.deepest < 50);
    // The wide figure is measured as it comes into view.
    g.view()->scrollTo(m.index(BlockModel::Wide, 1));
    // QTRY waits because the width is measured when the scrolled-to row is painted; the figure
    // width is checked against the text advance of the wide figure.
    QTRY_VERIFY(g.figureWidth(1) > g.view()->fontMetrics().horizontalAdvance(QStringLiteral("-1234567890.12")));
    QTRY_COMPARE(g.view()->columnWidth(1), g.figureWidth(1));
    QCOMPARE(ClippedFigures(&g), QStringList());
}

void TstGrid::userWidthKept()
{
    VGrid g;
    g.resize(900, 300);
    fill(g);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    QHeaderView* h = g.view()->horizontalHeader();
    // The user drags the debit column's right divider 40 pixels to the left.
    QWidget* vp = h->viewport();
    // The last pixel of section 2, near the header's bottom edge, where a press grabs the divider.
    const int divider = h->sectionViewportPosition(2) + h->sectionSize(2) - 1;
    const int before = h->sectionSize(2);
    const QPoint at(divider, h->height() - 4);
    QTest::mousePress(vp, Qt::LeftButton, {}, at);
    // The move is sent as a QMouseEvent with the left button held, so the header treats it as a
    // drag of the divider.
    QMouseEvent move(QEvent::MouseMove, at - QPoint(40, 0), vp->mapToGlobal(at - QPoint(40, 0)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, at - QPoint(40, 0));
    QCOMPARE(h->sectionSize(2), before - 40);

    // A wider figure arriving later leaves the user's width alone.
    g.rowsModel()->appendRow({QStringLiteral("2001"), QStringLiteral("短期借款"), 99999999999.99, 99999999999.99});
    QApplication::processEvents();
    QCOMPARE(h->sectionSize(2), before - 40);
    // Both money columns get the wide figure, yet only column 2 is clipped: column 3 still widens,
    // because only a width the user set is kept.
    QCOMPARE(ClippedFigures(&g).size(), 1);
    QVERIFY(ClippedFigures(&g).first().contains(QStringLiteral("column 2")));
}

void TstGrid::twoLevelTitles()
{
    VGrid g;
    g.setColumns({GridColumn::Text(QStringLiteral("摘要"))});
    // Measured before fill, while the only title has no group, to give the height of one title
    // row.
    const int oneLevel = g.view()->horizontalHeader()->sizeHint().height();
    fill(g);
    QVERIFY(g.hasTwoLevelTitles());
    QCOMPARE(g.groupTitle(2), QStringLiteral("本期发生"));
    QCOMPARE(g.leafTitle(3), QStringLiteral("贷方"));
    QCOMPARE(g.groupTitle(0), QString());
    QCOMPARE(g.leafTitle(0), QStringLiteral("科目代码"));
    // Any '|' title makes the header exactly two title rows high.
    QCOMPARE(g.view()->horizontalHeader()->sizeHint().height(), 2 * oneLevel);
}

void TstGrid::columnSetupPersists()
{
    VGrid g;
    fill(g);
    TfrmSetup setup(QStringLiteral("Kmzd"), &g);
    setup.show();
    QCOMPARE(setup.windowTitle(), QStringLiteral("项目显示设置"));
    auto* list = setup.findChild<QListWidget*>(QStringLiteral("list"));
    QCOMPARE(list->count(), 4);
    // The list shows the stored title, with its group and '|', not only the leaf.
    QCOMPARE(list->item(2)->text(), QStringLiteral("本期发生|借方")); // the title as stored
    list->item(2)->setCheckState(Qt::Unchecked);
    QVERIFY(!g.isColumnVisible(2)); // at once
    QSettings ini(VelmarHome::configFile(), QSettings::IniFormat);
    // Each column is saved under its key as colN, with "0" for hidden and "1" for shown; unticking
    // writes at once.
    QCOMPARE(ini.value(QStringLiteral("Kmzd/col2")).toString(), QStringLiteral("0"));
    QCOMPARE(ini.value(QStringLiteral("Kmzd/col1")).toString(), QStringLiteral("1"));

    // The next window of that list opens with the column hidden, and the setup shows it unticked.
    VGrid next;
    fill(next);
    // A new grid with the same key reads the saved flags, hiding column 2 without any setup
    // window.
    ApplyColumnSetup(QStringLiteral("Kmzd"), &next);
    QCOMPARE(next.visibleColumns(), (QList<int>{0, 1, 3}));
    TfrmSetup again(QStringLiteral("Kmzd"), &next);
    again.show();
    QCOMPARE(again.list->item(2)->checkState(), Qt::Unchecked);
    QCOMPARE(again.list->item(3)->checkState(), Qt::Checked);
}

void TstGrid::missingSetupShowsAll()
{
    // Only another key has a saved entry, so the key applied here has none.
    WriteIniString(QStringLiteral("Other"), QStringLiteral("col0"), QStringLiteral("0"));
    VGrid g;
    fill(g);
    g.setColumnVisible(1, false);
    ApplyColumnSetup(QStringLiteral("RepKmye"), &g);
    // With no entries for the key, every column is shown, even column 1 that was hidden before.
    QCOMPARE(g.visibleColumns(), (QList<int>{0, 1, 2, 3}));
}

void TstGrid::setupSurvivesReload()
{
    // Windows apply the setup when they open, before their rows are loaded.
    WriteIniString(QStringLiteral("Kmzd"), QStringLiteral("col1"), QStringLiteral("0"));
    VGrid g;
    // Zero rows: the setup is applied before any data, as a window does when it opens.
    fill(g, 0);
    VGrid bare;
    bare.setColumns(g.columns());
    for (VGrid* grid : {&g, &bare})
        ApplyColumnSetup(QStringLiteral("Kmzd"), grid);
    g.rowsModel()->setRows({{QStringLiteral("1001"), QStringLiteral("库存现金"), 1.0, 2.0}});
    // The new model has the grid as its parent and replaces the model entirely; the hidden column
    // and column 0's width of 90 must survive this as well as setRows.
    auto* other = new GridModel(4, &bare);
    bare.setModel(other);
    for (VGrid* grid : {&g, &bare}) {
        QCOMPARE(grid->visibleColumns(), (QList<int>{0, 2, 3}));
        QVERIFY(grid->view()->isColumnHidden(1));
        QCOMPARE(grid->view()->columnWidth(0), 90);
    }
    g.setColumnVisible(1, true);
    // Clearing rows does not apply the saved setup again, so a column the user showed stays shown.
    g.rowsModel()->clear();
    QVERIFY(!g.view()->isColumnHidden(1));
}

void TstGrid::xlsxName_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    // .xlsx is added unless the name already ends in it, in any letter case; .xls is completed to
    // .xlsx, and a dot inside the name is not taken as an extension.
    QTest::newRow("extension added") << "/tmp/report" << "/tmp/report.xlsx";
    QTest::newRow("extension kept") << "/tmp/report.xlsx" << "/tmp/report.xlsx";
    QTest::newRow("any letter case") << "/tmp/REPORT.XLSX" << "/tmp/REPORT.XLSX";
    QTest::newRow("old extension completed") << "/tmp/report.xls" << "/tmp/report.xlsx";
    QTest::newRow("dot in the name") << "/tmp/2026.01" << "/tmp/2026.01.xlsx";
}

void TstGrid::xlsxName()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QCOMPARE(XlsxFileName(chosen), written);
}

void TstGrid::exportReadBack()
{
    VGrid g;
    fill(g);
    g.setFooterVisible(true);
    g.setFooterText(0, QStringLiteral("合计"));
    g.setColumnVisible(1, false);
    // An existing file with other content must be overwritten by the workbook.
    const QString file = m_home.filePath(QStringLiteral("report.xlsx"));
    QFile stale(file);
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("old");
    stale.close();
    WriteGridXlsx(&g, file);
    const QString xml = sheetXml(file);
    QVERIFY2(!xml.isEmpty(), "the file is a workbook with a first sheet");

    // Titles: the group merged over its two columns, the leaf titles below.
    QVERIFY(xml.contains(QStringLiteral("科目代码")));
    QVERIFY(xml.contains(QStringLiteral("本期发生")));
    // With column 1 hidden, columns are A code, B debit, C credit; row 1 holds group titles,
    // merged over B1:C1, and row 2 the leaf titles.
    QVERIFY(xml.contains(QStringLiteral("<mergeCell ref=\"B1:C1\"/>")));
    QVERIFY(xml.contains(QStringLiteral("借方")));
    QVERIFY(xml.contains(QStringLiteral("贷方")));
    // The hidden column is left out; codes stay text, amounts are numbers.
    QVERIFY(!xml.contains(QStringLiteral("科目名称")));
    QVERIFY(!xml.contains(QStringLiteral("科目0")));
    // Row 3 is the first data row; the code 1001 is written as an inline string, not a number.
    QRegularExpression code(QStringLiteral("<c r=\"A3\"[^>]*t=\"inlineStr\"[^>]*><is><t>1001</t>"));
    QVERIFY2(code.match(xml).hasMatch(), qPrintable(xml.left(2000)));
    QRegularExpression amount(QStringLiteral("<c r=\"B3\"[^>]*><v>1000.5</v></c>"));
    QVERIFY2(amount.match(xml).hasMatch(), qPrintable(xml.left(2000)));
    // C4 is row i=1's credit, 0: drawn blank on screen but written as the number 0.
    QRegularExpression zero(QStringLiteral("<c r=\"C4\"[^>]*><v>0</v></c>"));
    QVERIFY(zero.match(xml).hasMatch());
    // Every row, then the footer with its sum as a number.
    QVERIFY(xml.contains(QStringLiteral("<row r=\"5\"")));
    QVERIFY(xml.contains(QStringLiteral("<row r=\"6\"")));
    QVERIFY(!xml.contains(QStringLiteral("<row r=\"7\"")));
    QRegularExpression total(QStringLiteral("<c r=\"B6\"[^>]*><v>6003</v></c>"));
    QVERIFY(total.match(xml).hasMatch());
    QVERIFY(xml.contains(QStringLiteral("合计")));
}

void TstGrid::exportLargeGrid()
{
    VGrid g;
    fill(g, 100000);
    QCOMPARE(g.rowCount(), 100000);
    // Debits sum 1000.5 × (1+…+n) = 1000.5 × n(n+1)/2 for n = 100000.
    QCOMPARE(g.footerSum(2), 1000.5 * 100000.0 * 100001.0 / 2.0);
    const QString file = m_home.filePath(QStringLiteral("big"));
    WriteGridXlsx(&g, XlsxFileName(file));
    const QString xml = sheetXml(file + QStringLiteral(".xlsx"));
    // Two title rows plus 100000 rows end at row 100002; the footer is off, so nothing follows.
    QVERIFY(xml.contains(QStringLiteral("<row r=\"100002\"")));
    // The last code is 1001+99999 = 101000, still written as text.
    QVERIFY(xml.contains(QStringLiteral("<is><t>101000</t></is>")));
}

void TstGrid::exportCarriesTitle()
{
    VGrid g;
    fill(g);
    g.setColumnVisible(1, false);
    const QString file = m_home.filePath(QStringLiteral("titled.xlsx"));
    // Passes a page title and one line under it, which the export puts above the table.
    WriteGridXlsx(&g, file, QStringLiteral("1002-银行存款 明细账"), {QStringLiteral("单位：明远商贸        会计期：2026年第1期～第3期")});
    const QString xml = sheetXml(file);
    // Title, then the period line, each across the three columns shown; the
    // table's two title rows follow, its first row in row 5.
    QVERIFY2(QRegularExpression(QStringLiteral("<c r=\"A1\"[^>]*><is><t>1002-银行存款 明细账</t>")).match(xml).hasMatch(),
             qPrintable(xml.left(1500)));
    QVERIFY(QRegularExpression(QStringLiteral("<c r=\"A2\"[^>]*><is><t>单位：明远商贸        会计期：2026年第1期～第3期</t>"))
                .match(xml)
                .hasMatch());
    QVERIFY(xml.contains(QStringLiteral("<mergeCell ref=\"A1:C1\"/>")));
    QVERIFY(xml.contains(QStringLiteral("<mergeCell ref=\"A2:C2\"/>")));
    // With a title and one line in rows 1 and 2, the group titles move to row 3 and the leaf
    // titles to row 4.
    QVERIFY(xml.contains(QStringLiteral("<mergeCell ref=\"B3:C3\"/>")));
    QVERIFY(QRegularExpression(QStringLiteral("<c r=\"A5\"[^>]*><is><t>1001</t>")).match(xml).hasMatch());
}

void TstGrid::failedExportKeepsEarlierFile()
{
    const QString file = m_home.filePath(QStringLiteral("kept.xlsx"));
    VGrid good;
    fill(good);
    WriteGridXlsx(&good, file);
    const QString before = sheetXml(file);
    QVERIFY(before.contains(QStringLiteral("科目代码")));
    // A cell longer than a spreadsheet cell may hold fails the write half-way.
    VGrid bad;
    fill(bad, 3);
    // A 40000-character cell is beyond the 32767 characters a spreadsheet cell may hold; setRows
    // replaces the three rows with this single one.
    bad.rowsModel()->setRows({{QStringLiteral("1001"), QString(40000, QChar('x')), 1.0, 2.0}});
    QVERIFY_THROWS_EXCEPTION(VelmarError, WriteGridXlsx(&bad, file));
    // The earlier workbook reads back unchanged after the throw.
    QCOMPARE(sheetXml(file), before);
    // Nothing half-written is left beside it.
    QCOMPARE(QDir(m_home.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("kept")),
             QStringList{QStringLiteral("kept.xlsx")});
}

void TstGrid::findNext_data()
{
    QTest::addColumn<int>("fromRow");
    QTest::addColumn<int>("fromColumn");
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("columnOnly");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    // An invalid start index begins at the first cell; row 0 column 1 holds 科目0.
    QTest::newRow("from nothing: first match") << -1 << -1 << "科目" << false << false << 0 << 1;
    QTest::newRow("next after the current cell") << 0 << 1 << "科目" << false << false << 1 << 1;
    // From (2,1) the search passes the end and wraps to (0,1).
    QTest::newRow("wraps round to the start") << 2 << 1 << "科目0" << false << false << 0 << 1;
    // Row 1's debit is 2001.0 but drawn as 2001.00, and that drawn text is what matches.
    QTest::newRow("drawn text is searched") << -1 << -1 << "2001.00" << false << false << 1 << 2;
    // Column 0 only, from code 1001 in row 0: the next cell holding 1 is 1002 in row 1.
    QTest::newRow("current column only") << 0 << 0 << "1" << true << false << 1 << 0;
    // Row 2's name is changed to ABC商品 in findNext, so abc matches it only when letter case is
    // ignored.
    QTest::newRow("letter case ignored") << -1 << -1 << "abc" << false << false << 2 << 1;
    QTest::newRow("letter case kept") << -1 << -1 << "abc" << false << true << -1 << -1;
    QTest::newRow("nothing found") << -1 << -1 << "不存在" << false << false << -1 << -1;
}

void TstGrid::findNext()
{
    QFETCH(int, fromRow);
    QFETCH(int, fromColumn);
    QFETCH(QString, what);
    QFETCH(bool, columnOnly);
    QFETCH(bool, matchCase);
    QFETCH(int, row);
    QFETCH(int, column);
    VGrid g;
    fill(g);
    auto* m = g.rowsModel();
    // The rows are copied, edited and set back as a whole.
    QList<QVariantList> rows = m->rows();
    rows[2][1] = QStringLiteral("ABC商品");
    m->setRows(rows);
    const QModelIndex from = fromRow < 0 ? QModelIndex() : m->index(fromRow, fromColumn);
    const QModelIndex found = g.FindNext(what, from, columnOnly, matchCase);
    QCOMPARE(found.isValid() ? found.row() : -1, row);
    QCOMPARE(found.isValid() ? found.column() : -1, column);
}

void TstGrid::findDialog()
{
    Messages::Recorder rec;
    VGrid g;
    fill(g, 5);
    g.show();
    g.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&g));
    g.view()->setFocus();
    // Ctrl+F on the view opens the grid's find window as its child.
    QTest::keyClick(g.view(), Qt::Key_F, Qt::ControlModifier);
    auto* find = g.findChild<TfrmFind*>();
    QVERIFY(find && find->isVisible());
    QCOMPARE(find->windowTitle(), QStringLiteral("查找"));
    find->edtText->setText(QStringLiteral("科目3"));
    QTest::mouseClick(find->btnFind, Qt::LeftButton);
    // Five rows give 科目0 to 科目4, so 科目3 lands on row 3, column 1.
    QCOMPARE(g.view()->currentIndex(), g.model()->index(3, 1));
    find->edtText->setText(QStringLiteral("不存在"));
    QTest::mouseClick(find->btnFind, Qt::LeftButton);
    QCOMPARE(rec.last(), QStringLiteral("找不到“不存在”"));
    // A failed search leaves the current cell where the last hit put it.
    QCOMPARE(g.view()->currentIndex(), g.model()->index(3, 1));
    QCOMPARE(g.ShowFindDialog(), find); // one per grid, kept with its entries
}

void TstGrid::printPages()
{
    VGrid g;
    fill(g, 120);
    g.setFooterVisible(true);
    GridPrintOptions o;
    o.PageTitle = QStringLiteral("科目余额表");
    o.TitleLine = QStringLiteral("2026年1月");
    // The printer's orientation is the one chosen last (in the preview, the page
    // setup or the print dialog); the caller's is only where the preview starts.
    auto pagesFor = [&](QPageLayout::Orientation chosen, QPageLayout::Orientation initial) {
        o.Orientation = initial;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setOutputFileName(m_home.filePath(QStringLiteral("print.pdf")));
        printer.setPageOrientation(chosen);
        const int pages = RenderGrid(&g, o, &printer);
        // -1 makes the comparisons below fail if RenderGrid replaced the printer's orientation
        // with the options' one.
        if (printer.pageLayout().orientation() != chosen)
            return -1;
        return pages;
    };
    const int portrait = pagesFor(QPageLayout::Portrait, QPageLayout::Portrait);
    const int landscape = pagesFor(QPageLayout::Landscape, QPageLayout::Landscape);
    QVERIFY(portrait >= 3);
    QVERIFY2(landscape > portrait, "a landscape page holds fewer rows");
    // Crossed orientations must give the same page counts as the printer's orientation alone.
    QCOMPARE(pagesFor(QPageLayout::Landscape, QPageLayout::Portrait), landscape);
    QCOMPARE(pagesFor(QPageLayout::Portrait, QPageLayout::Landscape), portrait);
    QVERIFY(QFileInfo(m_home.filePath(QStringLiteral("print.pdf"))).size() > 0);

    VGrid empty;
    fill(empty, 0);
    o.Orientation = QPageLayout::Portrait;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_home.filePath(QStringLiteral("empty.pdf")));
    // A grid without rows still prints one page, not none.
    QCOMPARE(RenderGrid(&empty, o, &printer), 1);
}

QTEST_MAIN(TstGrid)
#include "tst_grid.moc"
