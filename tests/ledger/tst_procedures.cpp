#include <QtTest>
#include <cstdio>
#include <zip.h>

#include "common/engine.h"

#include "common/database.h"
#include "common/routines.h"
#include "ledger/vouchers/journalexport.h"
#include "ledger/vouchers/voucherimport.h"
#include "ledger/vouchers/voucherprocedures.h"
#include "tests/ledger/vouchertestdata.h"
#include "tests/support/testsupport.h"

// The procedures front ends only start: the journal's opening balances, the
// voucher import's all-or-nothing, and posting's questions in their order.
class TstProcedures : public QObject {
    Q_OBJECT
private slots:
    void journalOpeningBalances_data();
    void journalOpeningBalances();
    void journalOfDemoSet_data();
    void journalOfDemoSet();
    void importKeepsAllOrNothing_data() { TestEnv::addEngineRows(); }
    void importKeepsAllOrNothing();
    void importTakesCentsAndOneSide_data();
    void importTakesCentsAndOneSide();
    void csvSheetRows();
    void xlsxSheetRows();
    void xlsxSheetRowsOfALargeSheet();
    void xlsxSheetUnreadable_data();
    void xlsxSheetUnreadable();
    void sheetEncodings_data();
    void sheetEncodings();
    void importReportsEveryFault_data() { TestEnv::addEngineRows(); }
    void importReportsEveryFault();
    void importRefusesRepeats_data() { TestEnv::addEngineRows(); }
    void importRefusesRepeats();
    void importSavesNothingWhenTheLastRowFails_data() { TestEnv::addEngineRows(); }
    void importSavesNothingWhenTheLastRowFails();
    void importNumbersBesideAnotherSaver_data() { TestEnv::addEngineRows(); }
    void importNumbersBesideAnotherSaver();
    void postingAsksInOrder_data() { TestEnv::addEngineRows(); }
    void postingAsksInOrder();
};

using Balances = QMap<QString, double>;

namespace {

struct Line {
    QString kmcode;
    double jje = 0, dje = 0;
};

void voucher(Database& db, int month, const QString& number, const QList<Line>& lines, bool reviewed, bool posted)
{
    const qint64 pid = NextVoucherId(db);
    db.exec("insert into zz_pzmaster(pid,xyear,xmonth,pztp,pzno,djdate,checkflag,regflag) values(?,2026,?,'0',?,?,?,?)",
            {pid, month, number, QString("2026-%1-10").arg(month, 2, 10, QChar('0')), reviewed ? 1 : 0, posted ? 1 : 0});
    int xh = 1;
    for (const Line& l : lines)
        db.exec("insert into zz_pzdetail(pid,xh,brief,kmcode,hscode,jje,dje) values(?,?,'x',?,'',?,?)", {pid, xh++, l.kmcode, l.jje, l.dje});
}

SheetRow row(int number, const QString& csv) { return {number, csv.split(',')}; }

int voucherCount(Database& db) { return db.scalar("select count(*) from zz_pzmaster").toInt(); }

} // namespace

void TstProcedures::journalOpeningBalances_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("postedOnly");
    QTest::addColumn<Balances>("expected");
    TestEnv::addEngineColumn();
    // Only the leaf rows of the year's openings count (the parent 1002 repeats
    // its children); 1000.005 is a cent up, half away from zero, and 0.004 is
    // nothing at the cent.
    const Balances year{{"1001", 500.00}, {"100201", 1000.01}, {"6001", -1500.00}};
    const auto with = [&](double moved) {
        Balances m = year;
        m["1001"] += moved;
        m["6001"] -= moved;
        return m;
    };
    for (const QString& e : TestEnv::engines()) {
        QTest::addRow("first period [%s]", qPrintable(e)) << 1 << false << year << e;
        QTest::addRow("after one period, posted only [%s]", qPrintable(e)) << 2 << true << with(100) << e;
        QTest::addRow("after two periods, all vouchers [%s]", qPrintable(e)) << 3 << false << with(130) << e;
    }
}

void TstProcedures::journalOpeningBalances()
{
    QFETCH(int, from);
    QFETCH(bool, postedOnly);
    QFETCH(Balances, expected);
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    VoucherTestData::seed(db);
    for (const auto& [code, jje, dje] : QList<std::tuple<QString, double, double>>{
             {"1001", 500.004, 0}, {"1002", 1000, 0}, {"100201", 1000.005, 0}, {"100203", 0.004, 0}, {"6001", 0, 1500}})
        db.exec("insert into zz_kmye(xyear,xmonth,kmcode,jje,dje) values(2026,0,?,?,?)", {code, jje, dje});
    voucher(db, 1, "0001", {{"1001", 100}, {"6001", 0, 100}}, true, true);
    voucher(db, 2, "0001", {{"1001", 30}, {"6001", 0, 30}}, false, false);

    const SessionContext s = TestFixture::session({4, 2, 2});
    JournalRange range;
    range.from = from;
    range.postedOnly = postedOnly;
    const QMap<QString, double> opening = JournalOpeningBalances(db, s, range);
    QCOMPARE(opening.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QVERIFY2(qAbs(opening.value(it.key()) - it.value()) < 1e-9, qPrintable(it.key()));

    // The openings do not balance by a cent; the journal shows it on an account
    // of its own so that the opening transaction still balances.
    const QString text = JournalText(db, s, range);
    QVERIFY2(text.contains(QStringLiteral("    1002 银行存款:100201 工商银行  1000.01 CNY\n")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("    期初余额不平衡  -0.01 CNY\n")), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("100203")));
}

// The demonstration set's journal, byte for byte as it was written when the
// export still read voucher by voucher: a faster reader must not change a byte.
void TstProcedures::journalOfDemoSet_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("postedOnly");
    QTest::addColumn<QString>("file");
    TestEnv::addEngineColumn();
    for (const QString& e : TestEnv::engines()) {
        QTest::addRow("whole year [%s]", qPrintable(e)) << 1 << false << "demo-year.journal" << e;
        QTest::addRow("posted only [%s]", qPrintable(e)) << 1 << true << "demo-posted.journal" << e;
        QTest::addRow("from the second period [%s]", qPrintable(e)) << 2 << false << "demo-from2.journal" << e;
    }
}

void TstProcedures::journalOfDemoSet()
{
    QFETCH(int, from);
    QFETCH(bool, postedOnly);
    QFETCH(QString, file);
    QFETCH(QString, engine);
    TestFixture f(engine);
    f.createSystemAndDemo();
    Database db = f.engine().open("kvtdemo");
    SessionContext s = TestFixture::session({4, 2, 2}, db.scalar("select min(xyear) from zz_pzmaster").toInt());
    s.AccountSetName = QStringLiteral("演示帐套");
    JournalRange range;
    range.from = from;
    range.postedOnly = postedOnly;
    const QByteArray text = JournalText(db, s, range).toUtf8();
    // VELMAR_WRITE_EXPECTED=1 writes the files afresh, for a change meant to show in the journal.
    const QString path = QStringLiteral(VELMAR_TEST_DATA "/") + file;
    if (qEnvironmentVariableIsSet("VELMAR_WRITE_EXPECTED")) {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(text);
        return;
    }
    QFile expected(path);
    QVERIFY2(expected.open(QIODevice::ReadOnly), qPrintable(file));
    QCOMPARE(text, expected.readAll());
}

void TstProcedures::importKeepsAllOrNothing()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    VoucherTestData::seed(db);
    SessionContext s = TestFixture::session({4, 2, 2});
    s.OperatorName = QStringLiteral("张会计");
    const QDate today(2026, 12, 31);
    const QList<SheetRow> good{row(1, "2026-03-10,记帐,1,办公用品,560202,50,,01:001,,,,"),
                               row(2, "2026-03-10,记帐,1,办公用品,100201,,50,,,,,02")};
    // A second voucher whose second line names a parent account.
    const QList<SheetRow> bad{row(3, "2026-03-11,付款,,取现,1001,20,,,,,,"), row(4, "2026-03-11,付款,,取现,1002,,20,,,,,")};
    const int before = voucherCount(db);

    ImportOutcome out = ImportVouchers(db, s, good + bad, false, today);
    QCOMPARE(out.faults.size(), 1);
    QCOMPARE(out.faults.first().row, 4);
    QCOMPARE(out.faults.first().message, QStringLiteral("不是末级科目"));
    QVERIFY(out.logTexts.isEmpty());
    QCOMPARE(voucherCount(db), before);

    // A trial that passes keeps nothing either.
    out = ImportVouchers(db, s, good, true, today);
    QVERIFY(out.ok());
    QCOMPARE(out.saved, 1);
    QCOMPARE(voucherCount(db), before);

    out = ImportVouchers(db, s, good, false, today);
    QVERIFY(out.ok());
    QCOMPARE(out.saved, 1);
    QCOMPARE(out.logTexts.size(), 1);
    QCOMPARE(voucherCount(db), before + 1);
    QCOMPARE(db.scalar("select jstp from zz_pzdetail where kmcode='100201'").toString(), QStringLiteral("02"));
    QCOMPARE(db.scalar("select djpsn from zz_pzmaster").toString(), QStringLiteral("张会计"));

    // A sheet of nothing but blank rows is no import at all.
    QVERIFY_THROWS_EXCEPTION(VelmarError, ImportVouchers(db, s, {}, false, today));
}

// A sound voucher on rows 1-2, then the rows given from row 3 on; the faults
// as "row:message", none when the whole sheet is taken.
void TstProcedures::importTakesCentsAndOneSide_data()
{
    TestEnv::addEngineColumn();
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("faults");
    const QString cents = QStringLiteral("金额最多两位小数");
    for (const QString& e : TestEnv::engines()) {
        auto row = [&](const char* name) -> QTestData& { return QTest::newRow(qPrintable(e + ": " + name)); };
        row("a third decimal on a debit") << e
                                          << QStringList{"2026-03-11,记帐,2,a,1001,100.004,,,,,,", "2026-03-11,记帐,2,a,6001,,100,,,,,"}
                                          << QStringList{"3:" + cents};
        row("a third decimal on a credit") << e
                                           << QStringList{"2026-03-11,记帐,2,a,1001,100,,,,,,", "2026-03-11,记帐,2,a,6001,,100.001,,,,,"}
                                           << QStringList{"4:" + cents};
        row("a third decimal on a foreign amount")
            << e << QStringList{"2026-03-11,记帐,2,a,100203,71,,,,10.005,7.1,", "2026-03-11,记帐,2,a,6001,,71,,,,,"}
            << QStringList{"3:" + cents};
        row("both sides on one line") << e
                                      << QStringList{"2026-03-11,记帐,2,a,1001,100,100,,,,,", "2026-03-11,记帐,2,a,6001,,,,,,,"}
                                      << QStringList{"3:一条分录不能同时有借方和贷方金额", "4:借方和贷方金额不能同时为0"};
        // Quantities and rates keep their own precision; trailing zeros are no decimals.
        row("a fine quantity and rate") << e
                                        << QStringList{"2026-03-11,记帐,2,a,140501,100.000,,,3.125,,,",
                                                       "2026-03-11,记帐,2,a,100203,,100.00,,,14.06,7.1099,"}
                                        << QStringList{};
    }
}

void TstProcedures::importTakesCentsAndOneSide()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, faults);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    VoucherTestData::seed(db);
    SessionContext s = TestFixture::session({4, 2, 2});
    s.OperatorName = QStringLiteral("张会计");
    QList<SheetRow> sheet{row(1, "2026-03-10,记帐,1,a,1001,50,,,,,,"), row(2, "2026-03-10,记帐,1,a,6001,,50,,,,,")};
    for (const QString& r : rows)
        sheet << row(int(sheet.size()) + 1, r);

    const ImportOutcome out = ImportVouchers(db, s, sheet, false, QDate(2026, 12, 31));
    QStringList got;
    for (const ImportFault& fault : out.faults)
        got << QString("%1:%2").arg(fault.row).arg(fault.message);
    QCOMPARE(got, faults);
    if (!faults.isEmpty()) {
        // Refused: nothing of the sheet is kept, the sound voucher neither, and no number used.
        QCOMPARE(voucherCount(db), 0);
        QCOMPARE(db.scalar("select count(*) from zz_pzdetail").toInt(), 0);
        QCOMPARE(db.scalar("select count(*) from zz_pzno").toInt(), 0);
        return;
    }
    QCOMPARE(out.saved, 2);
    QCOMPARE(db.scalar("select sl from zz_pzdetail where kmcode='140501'").toDouble(), 3.125);
    QCOMPARE(db.scalar("select price from zz_pzdetail where kmcode='140501'").toDouble(), 32.0);
    QCOMPARE(db.scalar("select hl from zz_pzdetail where kmcode='100203'").toDouble(), 7.1099);
    QCOMPARE(db.scalar("select wje from zz_pzdetail where kmcode='100203'").toDouble(), 14.06);
}

void TstProcedures::csvSheetRows()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("in.csv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A byte-order mark, a quoted thousands separator, a doubled quote, a blank line and CRLF ends.
    file.write("\xEF\xBB\xBF" "a,\"1,000.50\",\"say \"\"hi\"\"\"\r\n\r\nb,2,\r\n");
    file.close();
    const QList<SheetRow> rows = ReadVoucherSheet(path);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].number, 1);
    QCOMPARE(rows[0].cells, (QStringList{"a", "1,000.50", "say \"hi\""}));
    QCOMPARE(rows[1].number, 3);
    QCOMPARE(rows[1].cells, (QStringList{"b", "2", ""}));
}

namespace {

using Parts = QList<std::pair<QString, QByteArray>>;

// A package of the given parts, as a spreadsheet program writes one.
void writeZip(const QString& path, const Parts& parts)
{
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QVERIFY(z);
    for (const auto& [name, bytes] : parts) {
        zip_source_t* src = zip_source_buffer(z, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        QVERIFY(zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_OVERWRITE) >= 0);
    }
    QCOMPARE(zip_close(z), 0);
}

const QByteArray MainNs = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

Parts workbookParts(const QByteArray& firstSheet)
{
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    return {
        {"_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"rId1\" Type=\"" + rel + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        // The first sheet in the workbook's order is not the first by id.
        {"xl/workbook.xml", "<workbook " + MainNs + "><sheets><sheet name=\"凭证\" sheetId=\"2\" r:id=\"rId2\"/>"
                            "<sheet name=\"其他\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                       "<Relationship Id=\"rId1\" Type=\"" + rel + "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                                       "<Relationship Id=\"rId2\" Type=\"" + rel + "worksheet\" Target=\"/xl/worksheets/vouchers.xml\"/>"
                                       "<Relationship Id=\"rId3\" Type=\"" + rel + "sharedStrings\" Target=\"strings.xml\"/>"
                                       "</Relationships>"},
        {"xl/strings.xml", "<sst " + MainNs + "><si><t>记帐</t></si>"
                           // Runs joined, the phonetic guide left out.
                           "<si><r><t>办公</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\">用品 </t></r><rPh sb=\"0\" eb=\"2\"><t>bangong</t></rPh></si>"
                           "<si><t xml:space=\"preserve\">  </t></si></sst>"},
        {"xl/worksheets/sheet1.xml", "<worksheet " + MainNs + "><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>not this sheet</t></is></c></row></sheetData></worksheet>"},
        {"xl/worksheets/vouchers.xml", firstSheet},
    };
}

} // namespace

// Rows streamed from the first sheet: shared, rich and inline strings, numbers,
// truth values, formulas' last results, dates typed, as text and worked out,
// rows and cells without their references, blank rows left out.
void TstProcedures::xlsxSheetRows()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("in.xlsx");
    writeZip(path, workbookParts("<worksheet " + MainNs + "><sheetData>"
                                 "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>46091</v></c><c r=\"B1\" t=\"s\"><v>0</v></c><c r=\"C1\"><v>7</v></c>"
                                 "<c r=\"D1\" t=\"s\"><v>1</v></c><c r=\"E1\"><v>560202</v></c><c r=\"F1\"><v>50.5</v></c>"
                                 "<c r=\"H1\" t=\"inlineStr\"><is><t>01:001</t></is></c><c r=\"M1\" t=\"inlineStr\"><is><t>past the columns</t></is></c></row>"
                                 "<row><c t=\"str\"><f>TEXT(A1+1,\"yyyy-mm-dd\")</f><v>2026-03-11</v></c><c t=\"s\"><v>0</v></c><c t=\"b\"><v>1</v></c>"
                                 "<c t=\"e\"><f>NA()</f><v>#N/A</v></c><c><f>1000+1</f><v>1001</v></c><c s=\"2\"/><c><v>0.1</v></c></row>"
                                 "<row r=\"5\"><c r=\"A5\" t=\"s\"><v>2</v></c><c r=\"F5\" s=\"3\"/></row>"
                                 "<row r=\"7\"><c r=\"A7\"><f>A1+2</f><v>46093</v></c><c r=\"B7\" t=\"d\"><v>2026-03-13T00:00:00</v></c>"
                                 "<c r=\"L7\" t=\"inlineStr\"><is><r><t>转</t></r><r><t>帐</t></r></is></c></row>"
                                 "</sheetData></worksheet>"));
    const QList<SheetRow> rows = ReadVoucherSheet(path);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0].number, 1);
    QCOMPARE(rows[0].cells, (QStringList{"2026-03-10", "记帐", "7", "办公用品 ", "560202", "50.5", "", "01:001", "", "", "", ""}));
    QCOMPARE(rows[1].number, 2);
    QCOMPARE(rows[1].cells, (QStringList{"2026-03-11", "记帐", "1", "#N/A", "1001", "", "0.1", "", "", "", "", ""}));
    QCOMPARE(rows[2].number, 7);
    QCOMPARE(rows[2].cells, (QStringList{"2026-03-12", "46094", "", "", "", "", "", "", "", "", "", "转帐"}));
}

// A sheet far longer than one block of what is inflated at a time, its
// elements prefixed as some programs write them, escaped text and a comment:
// every row arrives once, whole and in order.
void TstProcedures::xlsxSheetRowsOfALargeSheet()
{
    QByteArray sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                       "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                       "<x:dimension ref=\"A1:D20000\"/><x:sheetData>";
    const int count = 20000;
    for (int r = 1; r <= count; ++r) {
        sheet += QStringLiteral("<x:row r=\"%1\" spans=\"1:4\"><x:c r=\"A%1\" t=\"inlineStr\"><x:is><x:t>甲&amp;乙 %1</x:t></x:is></x:c>"
                                "<x:c r=\"D%1\"><x:v>%1.5</x:v></x:c></x:row>")
                     .arg(r)
                     .toUtf8();
        if (r % 1000 == 0)
            sheet += "<!-- 小计 -->";
    }
    sheet += "</x:sheetData><x:pageMargins left=\"0.7\"/></x:worksheet>";
    Parts parts = workbookParts({});
    parts.last().second = sheet;
    QTemporaryDir dir;
    const QString path = dir.filePath("in.xlsx");
    writeZip(path, parts);
    int next = 1;
    ReadVoucherSheet(path, [&](SheetRow& row) {
        if (row.number != next || row.cells.value(0) != QStringLiteral("甲&乙 %1").arg(next)
            || row.cells.value(3) != QStringLiteral("%1.5").arg(next))
            QFAIL(qPrintable(QStringLiteral("row %1: %2").arg(row.number).arg(row.cells.join('|'))));
        ++next;
    });
    QCOMPARE(next, count + 1);
}

void TstProcedures::xlsxSheetUnreadable_data()
{
    QTest::addColumn<Parts>("parts"); // none: not a package at all
    QTest::newRow("not a package") << Parts{};
    QTest::newRow("no workbook") << Parts{{"a.txt", "x"}};
    QTest::newRow("sheet cut off") << workbookParts("<worksheet " + MainNs + "><sheetData><row r=\"1\"><c r=\"A1\"><v>1");
}

void TstProcedures::xlsxSheetUnreadable()
{
    QFETCH(Parts, parts);
    QTemporaryDir dir;
    const QString path = dir.filePath("in.xlsx");
    if (parts.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("日期,类别\n");
    } else {
        writeZip(path, parts);
    }
    try {
        ReadVoucherSheet(path);
        QFAIL("read");
    } catch (const VelmarError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("in.xlsx无法读取(")), qPrintable(e.message()));
    }
}

void TstProcedures::sheetEncodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected"); // the second row's third cell, or the refusal's row "第N行："
    const QByteArray utf8 = QStringLiteral("日期,类别,摘要\r\n2026-03-10,记帐,购买办公用品\r\n").toUtf8();
    QTest::newRow("UTF-8 with its mark") << QByteArray("\xEF\xBB\xBF" + utf8) << "购买办公用品";
    QTest::newRow("UTF-8 without a mark") << utf8 << "购买办公用品";
    // As Excel on Chinese Windows saves a CSV: GBK, CRLF.
    QTest::newRow("GBK") << QByteArray("date,type,brief\r\n2026-03-10,\xbc\xc7\xd5\xca,\xb9\xba\xc2\xf2\xb0\xec\xb9\xab\xd3\xc3\xc6\xb7\r\n")
                         << "购买办公用品";
    // A character beyond GBK: four bytes of GB18030.
    QTest::newRow("GB18030 beyond GBK") << QByteArray("a,b,c\n1,\xbc\xc7\xd5\xca,\x95\x32\x82\x36\n") << QStringLiteral("\U00020000");
    // A sheet begun in UTF-8 and finished by another program: read as GB18030
    // it would pass as garbage, so it is refused where it breaks.
    QTest::newRow("UTF-8, then a GBK row") << QByteArray(utf8 + "2026-03-11,\xbc\xc7\xd5\xca,x\r\n") << "第3行：";
    QTest::newRow("neither") << QByteArray("a,b,c\n1,2,3\n4,5,caf\xe9\n") << "第3行：";
    QTest::newRow("cut off in a character") << QByteArray("a,b,c\n1,2,\xb9") << "第2行：";
}

void TstProcedures::sheetEncodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("in.csv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    if (!expected.startsWith(QStringLiteral("第"))) {
        const QList<SheetRow> rows = ReadVoucherSheet(path);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1].cells.value(2), expected);
        return;
    }
    try {
        ReadVoucherSheet(path);
        QFAIL("read");
    } catch (const VelmarError& e) {
        QVERIFY2(e.message().startsWith(expected) && e.message().contains(QStringLiteral("GBK")), qPrintable(e.message()));
    }
}

// Faults that used to hide one another (a row's second fault, the other rows
// of a voucher that lost one, the date of an unbalanced voucher) all in one pass.
void TstProcedures::importReportsEveryFault()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    VoucherTestData::seed(db);
    SessionContext s = TestFixture::session({4, 2, 2});
    s.OperatorName = QStringLiteral("张会计");
    const QList<SheetRow> sheet{row(1, "2026-03-10,记帐,1,a,1001,50,,,,,,"),
                                row(2, "2026-03-10,记帐,1,a,6001,,50,,,,,"),
                                row(3, "2026-03-11,记帐,2,b,560202,5o,,01:009,,,,"),
                                row(4, "2026-03-11,记帐,2,b,5602,,50,,,,,"),
                                row(5, "2025-03-12,付款,3,c,1001,30,,,,,,"),
                                row(6, "2025-03-12,付款,3,c,6001,,20,,,,,"),
                                row(7, "2026-03-13,调整,4,d,1001,10,,,,,,99")};
    const ImportOutcome out = ImportVouchers(db, s, sheet, false, QDate(2026, 12, 31));
    QStringList got;
    for (const ImportFault& fault : out.faults)
        got << QString("%1:%2").arg(fault.row).arg(fault.message);
    QCOMPARE(got, (QStringList{"3:借方金额不是数字：5o", "3:核算项目不存在：01:009", "4:不是末级科目", "5:借贷不平衡",
                               "5:凭证日期年份错误", "7:凭证类别不存在：调整", "7:结算方式不存在：99"}));
    QCOMPARE(voucherCount(db), 0);
}

// The same sheet twice is refused as a repeat, voucher by voucher; a voucher
// of other amounts is not one, nor are two equal vouchers of one sheet.
void TstProcedures::importRefusesRepeats()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    VoucherTestData::seed(db);
    SessionContext s = TestFixture::session({4, 2, 2});
    s.OperatorName = QStringLiteral("张会计");
    const QDate today(2026, 12, 31);
    QList<SheetRow> sheet{row(1, "2026-03-10,记帐,1,a,560202,50,,01:001,,,,"), row(2, "2026-03-10,记帐,1,a,100201,,50,,,,,"),
                          row(3, "2026-03-10,记帐,2,a,560202,50,,01:001,,,,"), row(4, "2026-03-10,记帐,2,a,100201,,50,,,,,"),
                          row(5, "2026-03-10,付款,3,b,1001,20,,,,,,"),         row(6, "2026-03-10,付款,3,b,6001,,20,,,,,")};
    ImportOutcome out = ImportVouchers(db, s, sheet, false, today);
    QVERIFY(out.ok());
    QVERIFY(out.repeats.isEmpty());
    QCOMPARE(voucherCount(db), 3);

    // Again, with the third voucher's amounts changed; another abstract does not hide a repeat.
    sheet[0] = row(1, "2026-03-10,记帐,1,重复的摘要,560202,50,,01:001,,,,");
    sheet[4] = row(5, "2026-03-10,付款,3,b,1001,25,,,,,,");
    sheet[5] = row(6, "2026-03-10,付款,3,b,6001,,25,,,,,");
    const QString pzno = db.scalar("select min(pzno) from zz_pzmaster where pztp='0'").toString();
    for (const bool trial : {false, true}) {
        out = ImportVouchers(db, s, sheet, trial, today);
        QCOMPARE(out.faults.size(), 2);
        QCOMPARE(out.faults[0].row, 1);
        QCOMPARE(out.faults[1].row, 3);
        QVERIFY2(out.faults[0].message.contains(QStringLiteral("记帐-") + pzno + QStringLiteral("（2026-03-10）")),
                 qPrintable(out.faults[0].message));
        QCOMPARE(voucherCount(db), 3);
    }
    // A trial that allows them lists them and passes; the import that allows them saves.
    out = ImportVouchers(db, s, sheet, true, today, true);
    QVERIFY(out.ok());
    QCOMPARE(out.repeats.size(), 2);
    QCOMPARE(voucherCount(db), 3);
    out = ImportVouchers(db, s, sheet, false, today, true);
    QVERIFY(out.ok());
    QCOMPARE(out.saved, 3);
    QCOMPARE(voucherCount(db), 6);
}

void TstProcedures::postingAsksInOrder()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    VoucherTestData::seed(db);
    voucher(db, 3, "0001", {{"1001", 10}, {"6001", 0, 10}}, true, false);
    voucher(db, 3, "0003", {{"1001", 5}, {"6001", 0, 5}}, true, false);
    const SessionContext s = TestFixture::session({4, 2, 2});
    QStringList asked;
    bool renumber = false, goAhead = false;
    ProcedureUi ui;
    ui.ask = [&](const QString& q) {
        asked << "ask:" + q;
        return renumber;
    };
    ui.confirm = [&](const QString& q) {
        asked << "confirm:" + q;
        return goAhead;
    };
    auto posted = [&] { return db.scalar("select count(*) from zz_pzmaster where regflag=1").toInt(); };

    // Nothing is asked while the opening balances wait for their confirmation.
    WriteParam(db, Param::OpeningConfirmed, "0");
    ProcedureOutcome out = RunPosting(db, s, 3, ui);
    QCOMPARE(out.kind, ProcedureOutcome::Kind::Error);
    QCOMPARE(out.message, QStringLiteral("期初余额尚未进行平衡确认"));
    QVERIFY(asked.isEmpty());
    WriteParam(db, Param::OpeningConfirmed, "1");

    // The gap in the numbers is asked about first; "no" stops before the go-ahead.
    out = RunPosting(db, s, 3, ui);
    QCOMPARE(out.kind, ProcedureOutcome::Kind::Refused);
    QCOMPARE(out.message, QStringLiteral("凭证号不连续，过账终止"));
    QCOMPARE(asked, QStringList{QStringLiteral("ask:本期[记帐]类凭证号不连续，\n\n要自动更正为连续吗？")});

    // Renumbered, then the go-ahead refused: nothing posted, nothing to log.
    asked.clear();
    renumber = true;
    out = RunPosting(db, s, 3, ui);
    QCOMPARE(out.kind, ProcedureOutcome::Kind::Cancelled);
    QCOMPARE(asked.last(), QStringLiteral("confirm:开始过账吗？"));
    QCOMPARE(posted(), 0);

    asked.clear();
    goAhead = true;
    out = RunPosting(db, s, 3, ui);
    QCOMPARE(asked, QStringList{QStringLiteral("confirm:开始过账吗？")}); // numbered 1, 2 by now
    QVERIFY(out.done());
    QCOMPARE(out.message, QStringLiteral("过账成功，共过账2张凭证"));
    QCOMPARE(out.logText, QStringLiteral("第3期凭证过账"));
    QCOMPARE(posted(), 2);
}

// A sheet of 600 sound vouchers whose very last row names an account the
// chart does not have: the vouchers before it were already written in
// batches, and must all go again, with the numbers they took.
void TstProcedures::importSavesNothingWhenTheLastRowFails()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    VoucherTestData::seed(db);
    SessionContext s = TestFixture::session({4, 2, 2});
    s.OperatorName = QStringLiteral("张会计");
    QList<SheetRow> sheet;
    for (int v = 1; v <= 600; ++v) {
        sheet << row(2 * v - 1, QString("2026-03-%1,记帐,%2,a,560203,10,,01:001;02:005,,,,").arg(1 + v % 28).arg(v));
        sheet << row(2 * v, QString("2026-03-%1,记帐,%2,a,100201,,10,,,,,").arg(1 + v % 28).arg(v));
    }
    sheet.last() = row(1200, "2026-03-13,记帐,600,a,100299,,10,,,,,");
    const ImportOutcome out = ImportVouchers(db, s, sheet, false, QDate(2026, 12, 31));
    QCOMPARE(out.faults.size(), 1);
    QCOMPARE(out.faults.first().row, 1200);
    QCOMPARE(out.faults.first().message, QStringLiteral("会计科目输入错误"));
    QCOMPARE(out.saved, 0);
    QVERIFY(out.logTexts.isEmpty());
    QCOMPARE(voucherCount(db), 0);
    QCOMPARE(db.scalar("select count(*) from zz_pzdetail").toInt(), 0);
    QCOMPARE(db.scalar("select count(*) from zz_pzno").toInt(), 0);

    // Put right, the sheet goes in whole, numbered from 1 in the order of its rows.
    sheet.last() = row(1200, "2026-03-13,记帐,600,a,100201,,10,,,,,");
    QVERIFY(ImportVouchers(db, s, sheet, false, QDate(2026, 12, 31)).ok());
    QCOMPARE(voucherCount(db), 600);
    QCOMPARE(db.scalar("select count(*) from zz_pzdetail where hscode='01:001,02:005'").toInt(), 600);
    QCOMPARE(db.scalar("select pzno from zz_pzmaster where djdate='2026-03-03' order by pid limit 1").toString(), QStringLiteral("0002"));
    QCOMPARE(db.scalar("select pzno from zz_pzno where pztp='0' and xmonth=3").toInt(), 600);
}

namespace {

// The other workstation: saves vouchers of March one by one as entry does,
// waiting out the import's lock, until it has saved the number asked.
int saveBeside(const QString& connection, const QString& dbName, int count)
{
    std::unique_ptr<Engine> engine = Engine::fromString(connection);
    Database db = engine->open(dbName);
    SessionContext s = TestFixture::session({4, 2, 2});
    s.OperatorName = QStringLiteral("李会计");
    int saved = 0;
    while (saved < count) {
        VoucherDraft d;
        d.date = QDate(2026, 3, 20);
        d.pztp = QStringLiteral("0");
        d.djpsn = s.OperatorName;
        d.lines = {VoucherTestData::line(1, QStringLiteral("旁边"), QStringLiteral("1001"), 5, 0),
                   VoucherTestData::line(2, QStringLiteral("旁边"), QStringLiteral("6001"), 0, 5)};
        const SaveOutcome out = SaveVoucher(db, nullptr, s, d, QDate(2026, 12, 31));
        if (out.saved) {
            ++saved;
            std::printf("%s\n", qPrintable(out.pzno));
            std::fflush(stdout);
        } else if (!out.dbFailure) {
            std::fprintf(stderr, "%s\n", qPrintable(out.message));
            return 1;
        }
    }
    return 0;
}

} // namespace

// Another process saves vouchers into March while sheets of March are
// imported: between them every number of the type and month is given once,
// from 1 on, none skipped.
void TstProcedures::importNumbersBesideAnotherSaver()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    VoucherTestData::seed(db);
    SessionContext s = TestFixture::session({4, 2, 2});
    s.OperatorName = QStringLiteral("张会计");
    const int besides = 60;
    QProcess saver;
    saver.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--save-beside"), f.connectionString(), QStringLiteral("kvt001"), QString::number(besides)});
    QVERIFY(saver.waitForStarted());
    // The imports begin once the other saver is under way.
    while (voucherCount(db) == 0 && saver.state() == QProcess::Running)
        QThread::msleep(5);
    int imported = 0;
    for (int sheetNo = 0; sheetNo < 6; ++sheetNo) {
        QList<SheetRow> sheet;
        for (int v = 1; v <= 25; ++v) {
            const QString date = QString("2026-03-%1").arg(1 + v % 28, 2, 10, QChar('0'));
            const QString amount = QString::number(sheetNo * 100 + v);
            sheet << row(2 * v - 1, date + ",记帐,," + "导入,1001," + amount + ",,,,,,");
            sheet << row(2 * v, date + ",记帐,," + "导入,6001,," + amount + ",,,,,");
        }
        const ImportOutcome out = ImportVouchers(db, s, sheet, false, QDate(2026, 12, 31));
        QVERIFY2(out.ok(), qPrintable(out.faults.value(0).message));
        imported += out.saved;
    }
    QVERIFY(saver.waitForFinished(120000));
    QCOMPARE(saver.exitCode(), 0);
    QCOMPARE(imported, 150);
    const int total = besides + imported;
    Query numbers = db.exec("select count(*), count(distinct pzno), max(pzno), min(pzno) from zz_pzmaster where pztp='0' and xmonth=3");
    QVERIFY(numbers.next());
    QCOMPARE(int(numbers.i(0)), total);
    QCOMPARE(int(numbers.i(1)), total);
    QCOMPARE(numbers.str(2).toInt(), total);
    QCOMPARE(numbers.str(3).toInt(), 1);
    QCOMPARE(db.scalar("select pzno from zz_pzno where pztp='0' and xmonth=3").toInt(), total);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], "--save-beside") == 0)
        return saveBeside(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), atoi(argv[4]));
    TstProcedures t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}
#include "tst_procedures.moc"
