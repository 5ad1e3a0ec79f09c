#include <QtTest>
#include <cmath>
#include <limits>

#include "common/reportvalue.h"
#include "common/xlsxnumbers.h"

// The one money rule and the one writer per column kind that every renderer
// of a report goes through.
class TstReportValue : public QObject {
    Q_OBJECT
private slots:
    void roundMoney_data();
    void roundMoney();
    void cellText_data();
    void cellText();
    void cellNumbers();
    void footerAndRemovedColumns();
    void xlsxNumberText_data();
    void xlsxNumberText();
};

void TstReportValue::roundMoney_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("rounded");
    QTest::newRow("half goes up") << 0.125 << 0.13;
    QTest::newRow("half of a negative goes down") << -0.125 << -0.13;
    // Held in binary just under the half; meant as the half.
    QTest::newRow("1.005 as typed") << 1.005 << 1.01;
    QTest::newRow("2.675 as typed") << 2.675 << 2.68;
    QTest::newRow("-1.005 as typed") << -1.005 << -1.01;
    QTest::newRow("just under the half stays") << 1.0049 << 1.0;
    QTest::newRow("a sum that drifted") << 0.1 + 0.2 << 0.3;
    QTest::newRow("tiny negative is zero") << -0.004 << 0.0;
    QTest::newRow("ten billion keeps its cents") << 9999999999.99 << 9999999999.99;
    QTest::newRow("large whole stays whole") << 5002550025000.0 << 5002550025000.0;
}

void TstReportValue::roundMoney()
{
    QFETCH(double, value);
    QFETCH(double, rounded);
    QCOMPARE(RoundMoney(value), rounded);
    // Never a negative zero: it would print "-0.00" where the total is even.
    if (rounded == 0)
        QVERIFY(!std::signbit(RoundMoney(value)));
}

void TstReportValue::cellText_data()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("blankZero");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    const int amount = int(ColumnKind::Amount);
    QTest::newRow("amount two decimals") << amount << true << QVariant(1234.5) << "1234.50";
    QTest::newRow("amount half away at .005") << amount << true << QVariant(0.005) << "0.01";
    QTest::newRow("negative amount at .005") << amount << true << QVariant(-2.675) << "-2.68";
    QTest::newRow("zero amount blank") << amount << true << QVariant(0.0) << "";
    QTest::newRow("zero amount shown") << amount << false << QVariant(0.0) << "0.00";
    QTest::newRow("rounds to zero, never -0.00") << amount << false << QVariant(-0.001) << "0.00";
    QTest::newRow("large amount, no grouping") << amount << true << QVariant(1234567890.126) << "1234567890.13";
    QTest::newRow("NaN is empty") << amount << false << QVariant(nan) << "";
    QTest::newRow("null is empty") << amount << false << QVariant() << "";
    QTest::newRow("empty text is empty") << amount << false << QVariant(QString()) << "";
    QTest::newRow("amount from text") << amount << true << QVariant(QStringLiteral("12.5")) << "12.50";
    QTest::newRow("words in an amount column stay") << amount << true << QVariant(QStringLiteral("合计")) << "合计";
    QTest::newRow("quantity two places") << int(ColumnKind::Quantity) << true << QVariant(1.23456) << "1.23";
    QTest::newRow("zero quantity shown") << int(ColumnKind::Quantity) << false << QVariant(0.0) << "0.00";
    QTest::newRow("negative price") << int(ColumnKind::Price) << true << QVariant(-3.2) << "-3.20";
    QTest::newRow("rate") << int(ColumnKind::Rate) << true << QVariant(6.8349) << "6.83";
    QTest::newRow("integer zero is empty") << int(ColumnKind::Integer) << true << QVariant(0) << "";
    QTest::newRow("integer") << int(ColumnKind::Integer) << true << QVariant(12) << "12";
    QTest::newRow("date") << int(ColumnKind::Date) << true << QVariant(QDate(2026, 3, 9)) << "2026-03-09";
    QTest::newRow("text keeps spaces") << int(ColumnKind::Text) << true << QVariant(QStringLiteral(" a ")) << " a ";
    QTest::newRow("direction") << int(ColumnKind::Direction) << true << QVariant(QStringLiteral("平")) << "平";
}

void TstReportValue::cellText()
{
    QFETCH(int, kind);
    QFETCH(bool, blankZero);
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    ReportColumn c;
    c.kind = ColumnKind(kind);
    c.blankZero = blankZero;
    QCOMPARE(FormatCell(c, value), text);
}

void TstReportValue::cellNumbers()
{
    // Grouping is for spreadsheets and whoever asks for it.
    QCOMPARE(FormatAmount(-1234567.891, true, true), QStringLiteral("-1,234,567.89"));
    QCOMPARE(FormatAmount(999.995, true, true), QStringLiteral("1,000.00"));

    // A spreadsheet cell holds the amount as shown, a quantity as held.
    const ReportColumn amount = ReportColumn::Amount(QStringLiteral("jje"), QStringLiteral("借方"));
    const ReportColumn qty = ReportColumn::Number(QStringLiteral("sl"), QStringLiteral("数量"), ColumnKind::Quantity);
    double d = 0;
    QVERIFY(CellNumber(amount, 1.005, d));
    QCOMPARE(d, 1.01);
    QVERIFY(CellNumber(qty, 1.2345, d));
    QCOMPARE(d, 1.2345);
    QVERIFY(!CellNumber(amount, std::numeric_limits<double>::quiet_NaN(), d));
    QVERIFY(!CellNumber(amount, QVariant(), d));
    QVERIFY(!CellNumber(ReportColumn::Text(QStringLiteral("kmcode"), QStringLiteral("代码")), 1001, d));
    // The number format hides what the window leaves blank.
    QCOMPARE(SpreadsheetFormat(amount), QByteArray("#,##0.00;-#,##0.00;"));
    QCOMPARE(SpreadsheetFormat(ReportColumn::Number(QStringLiteral("f"), QStringLiteral("f"), ColumnKind::Amount, 100, false)),
             QByteArray("#,##0.00"));
    QVERIFY(SpreadsheetFormat(ReportColumn::Text(QStringLiteral("kmcode"), QStringLiteral("代码"))).isEmpty());
}

void TstReportValue::footerAndRemovedColumns()
{
    ReportTable t;
    t.columns = {ReportColumn::Text(QStringLiteral("kmcode"), QStringLiteral("科目代码")),
                 ReportColumn::Text(QStringLiteral("kmname"), QStringLiteral("科目名称")),
                 ReportColumn::Amount(QStringLiteral("jje"), QStringLiteral("本期|借方"), 100, true),
                 ReportColumn::Amount(QStringLiteral("dje"), QStringLiteral("本期|贷方"), 100, true)};
    t.rows = {{QStringLiteral("1001"), QStringLiteral("库存现金"), 0.1, 0.0},
              {QStringLiteral("1002"), QStringLiteral("银行存款"), 0.2, QVariant()}};
    t.footer = true;
    t.footerTexts.insert(1, QStringLiteral("合计："));
    QCOMPARE(t.footerText(2), QStringLiteral("0.30"));
    QCOMPARE(t.footerText(3), QString());
    t.footerShowsZero = true;
    QCOMPARE(t.footerText(3), QStringLiteral("0.00"));
    QVERIFY(t.hasTwoLevelTitles());

    t.removeColumns({QStringLiteral("kmcode")});
    QCOMPARE(t.columns.size(), 3);
    QCOMPARE(t.rows[1], (QVariantList{QStringLiteral("银行存款"), 0.2, QVariant()}));
    // The footer's fixed text moves with its column.
    QCOMPARE(t.footerText(0), QStringLiteral("合计："));
    QCOMPARE(t.footerText(1), QStringLiteral("0.30"));

    const ReportSource s = ReportSource::Of(t);
    QCOMPARE(s.rowCount, 2);
    QCOMPARE(s.cell(0, 1).toDouble(), 0.1);
    QCOMPARE(s.footerIsSum, (QList<bool>{false, true, true}));
    QCOMPARE(s.footerSums.value(1), 0.3);
}

void TstReportValue::xlsxNumberText_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("tidy");
    // What the writer's 16 digits make of cent figures, and what must stay.
    QTest::newRow("cents a hair below") << "73040.28999999999" << "73040.29";
    QTest::newRow("the same, negative") << "-59340.42999999999" << "-59340.43";
    QTest::newRow("a tenth") << "0.3000000000000000" << "0.3";
    QTest::newRow("whole") << "100" << "100";
    QTest::newRow("shared string index") << "12" << "12";
    QTest::newRow("fine price keeps 15 digits") << "1234567.891234567" << "1234567.89123457";
    QTest::newRow("tiny, without an exponent") << "2.5E-07" << "0.00000025";
    QTest::newRow("large, without an exponent") << "5E+05" << "500000";
}

void TstReportValue::xlsxNumberText()
{
    QFETCH(QString, written);
    QTEST(TidyNumberText(written), "tidy");
    // The tidy text reads back as the figure itself.
    QCOMPARE(TidyNumberText(written).toDouble(), QString::asprintf("%.15G", written.toDouble()).toDouble());
}

QTEST_APPLESS_MAIN(TstReportValue)
#include "tst_reportvalue.moc"
