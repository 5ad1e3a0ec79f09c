#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

#include "ledger/vouchers/forms/amountcells.h"
#include "ledger/vouchers/forms/currencyedit.h"

// The money cells: geometry and cell contents by tables, the key state machine
// by key sequences, and the control's events and data link.
class TstMoneyEdit : public QObject {
    Q_OBJECT
private slots:
    void geometry_data();
    void geometry();
    void lines();
    void cellTexts_data();
    void cellTexts();
    void keys_data();
    void keys();
    void tooLongRefused();
    void propertiesOutOfRangeIgnored();
    void controlEvents();
    void dataLink();
    void drawsNegativeInItsFont();
};

namespace {
AmountCellOptions twelve()
{
    AmountCellOptions o;
    o.digitalNumber = 12;
    o.decimalNumber = 2;
    return o;
}

// "53.75" -> cells as one string, blanks as "_", the symbol as "Y".
QString row(const AmountCellContent& c)
{
    QString s;
    for (const QString& cell : c.cells)
        s += cell.isEmpty() ? QStringLiteral("_") : cell == QStringLiteral("￥") ? QStringLiteral("Y") : cell;
    return s;
}

struct Key {
    int key;
    Qt::KeyboardModifiers mods;
};
QList<Key> parseKeys(const QString& text)
{
    QList<Key> keys;
    for (const QString& t : text.split(' ', Qt::SkipEmptyParts)) {
        if (t.size() == 1 && t[0].isDigit())
            keys << Key{Qt::Key_0 + t[0].digitValue(), {}};
        else if (t == ".")
            keys << Key{Qt::Key_Period, {}};
        else if (t == "BS")
            keys << Key{Qt::Key_Backspace, {}};
        else if (t == "DEL")
            keys << Key{Qt::Key_Delete, {}};
        else if (t == "^DEL")
            keys << Key{Qt::Key_Delete, Qt::ControlModifier};
        else if (t == "-")
            keys << Key{Qt::Key_Minus, {}};
        else if (t == "+")
            keys << Key{Qt::Key_Plus, {}};
        else if (t == "S=")
            keys << Key{Qt::Key_Equal, Qt::ShiftModifier};
        else if (t == "HOME")
            keys << Key{Qt::Key_Home, {}};
        else if (t == "END")
            keys << Key{Qt::Key_End, {}};
        else if (t == "L")
            keys << Key{Qt::Key_Left, {}};
        else if (t == "R")
            keys << Key{Qt::Key_Right, {}};
        else if (t == "^L")
            keys << Key{Qt::Key_Left, Qt::ControlModifier};
        else if (t == "^R")
            keys << Key{Qt::Key_Right, Qt::ControlModifier};
        else if (t == "U")
            keys << Key{Qt::Key_Up, {}};
        else
            qFatal("unknown key %s", qPrintable(t));
    }
    return keys;
}
} // namespace

void TstMoneyEdit::geometry_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("cellWidth");
    QTest::addColumn<int>("lineWidth");
    QTest::addColumn<int>("c");
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("lastStart");
    QTest::newRow("shared width, 2 px left over") << 121 << -1 << 1 << 11 << 2 << 2 + 9 * 12;
    QTest::newRow("exact fit") << 129 << -1 << 1 << 12 << 0 << 9 * 13;
    QTest::newRow("thick lines") << 120 << -1 << 2 << 10 << 2 << 2 + 9 * 12;
    QTest::newRow("fixed cell width ignores the width") << 500 << 8 << 1 << 8 << 0 << 9 * 9;
}

void TstMoneyEdit::geometry()
{
    QFETCH(int, width);
    QFETCH(int, cellWidth);
    QFETCH(int, lineWidth);
    QFETCH(int, c);
    QFETCH(int, margin);
    QFETCH(int, lastStart);
    AmountCellOptions o;
    o.cellWidth = cellWidth;
    o.gridLineWidth = lineWidth;
    const AmountCellGeometry g = ComputeAmountCellGeometry(width, o);
    QCOMPARE(g.cellWidth, c);
    QCOMPARE(g.margin, margin);
    QCOMPARE(g.cellStart(9), lastStart);
    QCOMPARE(g.lineBefore(9), lastStart - lineWidth);
    QCOMPARE(g.cellAt(lastStart, 10), 9);
    QCOMPARE(g.cellAt(lastStart - 1, 10), 8);
    QCOMPARE(g.cellAt(0, 10), 0);
    if (cellWidth >= 0)
        QCOMPARE(AmountCellsFixedWidth(o), 10 * cellWidth + 9 * lineWidth);
}

void TstMoneyEdit::lines()
{
    // 12 cells, 2 decimals: red before 10, black before 1, 4 and 7, grid lines elsewhere.
    QString kinds;
    for (int i = 1; i < 12; ++i) {
        const AmountLine k = AmountLineBefore(i, twelve());
        kinds += k == AmountLine::Decimal ? 'D' : k == AmountLine::Kilobit ? 'K' : '.';
    }
    QCOMPARE(kinds, QString("K..K..K..D."));
}

void TstMoneyEdit::cellTexts_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("aligned");
    QTest::addColumn<bool>("symbol");
    QTest::addColumn<bool>("sign");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<QString>("cells");
    QTest::newRow("1234.5") << 1234.5 << false << true << true << false << "_____Y123450";
    QTest::newRow("symbol aligned") << 1234.5 << true << true << true << false << "Y_____123450";
    QTest::newRow("9 integer digits fill all but the symbol cell") << 123456789.0 << false << true << true << false
                                                                  << "Y12345678900";
    QTest::newRow("10 integer digits overflow") << 1234567890.0 << false << true << true << false << "Y***********";
    QTest::newRow("no symbol: 10 digits fit") << 1234567890.0 << false << false << true << false << "123456789000";
    QTest::newRow("no symbol: 11 digits overflow") << 12345678901.0 << false << false << true << false << "************";
    QTest::newRow("zero empty in a grid") << 0.0 << false << true << true << false << "____________";
    QTest::newRow("zero shown while focused") << 0.0 << false << true << true << true << "________Y000";
    QTest::newRow("negative with sign") << -53.75 << false << true << true << false << "______Y-5375";
    QTest::newRow("negative without sign") << -53.75 << false << true << false << false << "_______Y5375";
    QTest::newRow("cents") << 0.05 << false << true << true << false << "________Y005";
}

void TstMoneyEdit::cellTexts()
{
    QFETCH(double, value);
    QFETCH(bool, aligned);
    QFETCH(bool, symbol);
    QFETCH(bool, sign);
    QFETCH(bool, focused);
    QFETCH(QString, cells);
    AmountCellOptions o = twelve();
    o.currencySymbolAligned = aligned;
    o.showNegativeSign = sign;
    if (!symbol)
        o.currencySymbol.clear();
    const AmountCellContent c = AmountCellTexts(value, o, focused);
    QCOMPARE(row(c).remove('_').size(), cells.count(QRegularExpression("[^_]")));
    QCOMPARE(row(c), cells);
}

void TstMoneyEdit::keys_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<bool>("entered"); // the amount selected, as on entering the cells
    QTest::addColumn<QString>("keys");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("cursor"); // 12 cells: units 9, decimals 10 and 11
    QTest::addColumn<bool>("moveOut");
    QTest::addColumn<bool>("locked");
    // Entered: whatever starts a new amount replaces the one selected.
    QTest::newRow("digits replace the selected amount") << 33900.0 << true << "3 0 0 0 0" << 30000.0 << 9 << false << false;
    QTest::newRow("point replaces it too") << 33900.0 << true << ". 5" << 0.5 << 11 << false << false;
    QTest::newRow("backspace clears the selection") << 500.0 << true << "BS" << 0.0 << 9 << false << false;
    QTest::newRow("delete clears the selection") << 500.0 << true << "DEL" << 0.0 << 9 << false << false;
    QTest::newRow("minus starts a negative amount") << 500.0 << true << "- 5" << -5.0 << 9 << false << false;
    QTest::newRow("left leaves a selected amount") << 500.0 << true << "L" << 500.0 << 9 << true << false;
    QTest::newRow("end keeps it, backspace takes its last digit") << 2600.0 << true << "END BS" << 260.0 << 9 << false << false;
    QTest::newRow("home keeps it, a digit goes in front") << 2600.0 << true << "HOME 1" << 12600.0 << 5 << false << false;
    // Not selected: the keys act on the digits as typed.
    QTest::newRow("typing 53.75") << 0.0 << false << "5 3 . 7 5" << 53.75 << 11 << false << false;
    QTest::newRow("a digit left of the caret goes in there") << 53.0 << false << "L 7" << 573.0 << 8 << false << false;
    QTest::newRow("backspace takes back the last digit") << 53.0 << false << "BS" << 5.0 << 9 << false << false;
    QTest::newRow("backspace takes the last cent") << 53.75 << false << "BS" << 53.7 << 11 << false << false;
    QTest::newRow("backspace over the point takes the decimals") << 53.75 << false << "BS BS BS" << 53.0 << 9 << false
                                                                << false;
    QTest::newRow("no stray decimals: 26000.2, backspace three times") << 26000.2 << false << "END BS BS BS" << 2600.0 << 9
                                                                       << false << false;
    QTest::newRow("delete on the point takes the decimals") << 53.75 << false << "HOME R R DEL" << 53.0 << 9 << false
                                                            << false;
    QTest::newRow("delete on a digit") << 53.75 << false << "HOME DEL" << 3.75 << 8 << false << false;
    QTest::newRow("ctrl+delete clears") << 53.75 << false << "^DEL" << 0.0 << 9 << false << false;
    QTest::newRow("minus changes the sign") << 53.75 << false << "-" << -53.75 << 11 << false << false;
    QTest::newRow("minus twice") << 53.75 << false << "- -" << 53.75 << 11 << false << false;
    QTest::newRow("plus makes positive") << -53.75 << false << "+" << 53.75 << 11 << false << false;
    QTest::newRow("plus leaves positive") << 53.75 << false << "S=" << 53.75 << 11 << false << false;
    QTest::newRow("zero shows no sign, the digits after a minus get it") << 0.0 << false << "- 5" << -5.0 << 9 << false
                                                                         << false;
    QTest::newRow("point moves back to the units") << 53.75 << false << "." << 53.75 << 9 << false << false;
    QTest::newRow("a third decimal is not taken") << 53.75 << false << "9" << 53.75 << 11 << false << false;
    QTest::newRow("home to the insertion cell") << 53.75 << false << "HOME" << 53.75 << 7 << false << false;
    QTest::newRow("digit at the insertion cell") << 53.75 << false << "HOME 4" << 453.75 << 7 << false << false;
    QTest::newRow("left past the first digit leaves") << 53.75 << false << "HOME L" << 53.75 << 7 << true << false;
    QTest::newRow("right past the end leaves") << 53.75 << false << "R" << 53.75 << 11 << true << false;
    QTest::newRow("up leaves") << 53.75 << false << "U" << 53.75 << 11 << true << false;
    QTest::newRow("ctrl+left to the first digit") << 1234567.0 << false << "^L" << 1234567.0 << 2 << false << false;
    QTest::newRow("locked: digits ignored, moving works") << 53.75 << false << "1 BS - L" << 53.75 << 11 << false << true;
    QTest::newRow("at most 18 integer digits") << 0.0 << false << "1 2 3 4 5 6 7 8 9 1 2 3 4 5 6 7 8 9 9"
                                               << 123456789123456789.0 << 9 << false << false;
}

void TstMoneyEdit::keys()
{
    QFETCH(double, start);
    QFETCH(bool, entered);
    QFETCH(QString, keys);
    QFETCH(double, value);
    QFETCH(int, cursor);
    QFETCH(bool, moveOut);
    QFETCH(bool, locked);
    const AmountCellOptions o = twelve();
    AmountEditState s = AmountStateFromValue(start, o);
    s.selected = entered;
    AmountKeyResult last;
    for (const Key& k : parseKeys(keys)) {
        last = ApplyAmountKey(s, k.key, k.mods, o, locked, true);
        QVERIFY(last.handled);
    }
    QCOMPARE(AmountStateValue(s), value);
    QCOMPARE(AmountCursorCell(s, o), cursor);
    QCOMPARE(last.moveOut, moveOut);

    // Without MoveOutAllowed the arrow keys never leave.
    AmountEditState t = AmountStateFromValue(start, o);
    t.selected = entered;
    for (const Key& k : parseKeys(keys))
        QVERIFY(!ApplyAmountKey(t, k.key, k.mods, o, locked, false).moveOut);
}

void TstMoneyEdit::tooLongRefused()
{
    AmountCellOptions o = twelve();
    o.maxLength = 13;
    AmountEditState s = AmountStateFromValue(1234567890123.0, o);
    const AmountKeyResult r = ApplyAmountKey(s, Qt::Key_4, {}, o, false, true);
    QVERIFY(r.handled && r.tooLong && !r.changed);
    QCOMPARE(AmountStateValue(s), 1234567890123.0);
    // Cents still go in behind the point.
    ApplyAmountKey(s, Qt::Key_Period, {}, o, false, true);
    ApplyAmountKey(s, Qt::Key_5, {}, o, false, true);
    QCOMPARE(AmountStateValue(s), 1234567890123.5);
    QCOMPARE(TooLongText(13), QStringLiteral("金额的整数部分不能超过13位"));
}

void TstMoneyEdit::propertiesOutOfRangeIgnored()
{
    TlvxCustomCurrencyEdit e;
    QCOMPARE(e.DigitalNumber(), 10);
    QCOMPARE(e.DecimalNumber(), 2);
    e.setDigitalNumber(19);
    e.setDigitalNumber(1); // below the decimals
    QCOMPARE(e.DigitalNumber(), 10);
    e.setDecimalNumber(10);
    e.setDecimalNumber(-1);
    QCOMPARE(e.DecimalNumber(), 2);
    e.setMaxLength(19);
    QCOMPARE(e.MaxLength(), 18);
    e.setDigitalNumber(12);
    e.setDecimalNumber(0);
    QCOMPARE(e.DigitalNumber(), 12);
    QCOMPARE(e.DecimalNumber(), 0);
    QCOMPARE(e.size(), QSize(121, 25));
}

void TstMoneyEdit::controlEvents()
{
    QWidget top;
    auto* e = new TlvxCustomCurrencyEdit(&top);
    e->setDigitalNumber(12);
    e->setMoveOutAllowed(true);
    top.show();
    QVERIFY(QTest::qWaitForWindowExposed(&top));
    e->setFocus();
    QSignalSpy before(e, &TlvxCustomCurrencyEdit::beforeChange);
    QSignalSpy changed(e, &TlvxCustomCurrencyEdit::changed);
    QSignalSpy out(e, &TlvxCustomCurrencyEdit::moveOut);
    QSignalSpy other(e, &TlvxCustomCurrencyEdit::keyDown);
    QTest::keyClicks(e, "53.75");
    QCOMPARE(e->value(), 53.75);
    QCOMPARE(before.count(), 1);
    QCOMPARE(changed.count(), 4);
    QTest::keyClick(e, Qt::Key_Down);
    QCOMPARE(out.count(), 1);
    QCOMPARE(out.first().at(0).toInt(), int(Qt::Key_Down));
    QTest::keyClick(e, Qt::Key_Return);
    QCOMPARE(other.count(), 1);
    // A load clears InChange: the next change asks again.
    e->loadValue(1);
    QVERIFY(!e->inChange());
    QTest::keyClick(e, Qt::Key_2);
    QCOMPARE(before.count(), 2);
    QCOMPARE(e->value(), 12.0); // the caret stands at the end of the amount loaded
}

void TstMoneyEdit::dataLink()
{
    QStandardItemModel model(2, 1);
    model.setData(model.index(0, 0), 40.0);
    model.setData(model.index(1, 0), 7.5);
    QWidget top;
    auto* e = new TlvxDBCurrencyEdit(&top);
    auto* next = new QWidget(&top);
    next->setFocusPolicy(Qt::StrongFocus);
    top.show();
    QVERIFY(QTest::qWaitForWindowExposed(&top));
    e->setDataLink(&model, model.index(0, 0));
    QCOMPARE(e->value(), 40.0);
    model.setData(model.index(0, 0), 41.0);
    QCOMPARE(e->value(), 41.0);

    e->setFocus();
    QVERIFY(e->amountSelected()); // entering selects the amount: a digit replaces it
    QTest::keyClick(e, Qt::Key_5);
    QCOMPARE(e->value(), 5.0);
    QCOMPARE(model.data(model.index(0, 0)).toDouble(), 41.0); // written back on leaving only
    QTest::keyClick(e, Qt::Key_Escape);                       // Escape drops the change
    QCOMPARE(e->value(), 41.0);
    QVERIFY(!e->amountSelected());
    QTest::keyClick(e, Qt::Key_6);
    next->setFocus();
    QCOMPARE(model.data(model.index(0, 0)).toDouble(), 416.0);

    // Moving to another record loads its value; a field that cannot be edited locks the keys.
    e->setDataLink(&model, model.index(1, 0));
    QCOMPARE(e->value(), 7.5);
    model.item(1, 0)->setEditable(false);
    e->setFocus();
    QVERIFY(e->EditLocked());
    QTest::keyClick(e, Qt::Key_9);
    QCOMPARE(e->value(), 7.5);
    e->setDataLink(nullptr, QModelIndex());
    QCOMPARE(e->value(), 0.0);
}

void TstMoneyEdit::drawsNegativeInItsFont()
{
    TlvxCustomCurrencyEdit e;
    e.setDigitalNumber(12);
    e.setDecimalSeparatorColor(Qt::black);
    e.setShowNegativeSign(false);
    e.setShowNegativeFont(true);
    e.setNegativeFont(e.font(), QColor(255, 0, 0));
    auto redPixels = [&](double v) {
        QImage img(240, 30, QImage::Format_RGB32);
        QPainter p(&img);
        DrawAmountCells(&p, img.rect(), e, v);
        p.end();
        int red = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                red += c.red() > 150 && c.green() < 100 && c.blue() < 100;
            }
        return red;
    };
    QVERIFY(redPixels(-53.75) > 20);
    QCOMPARE(redPixels(53.75), 0);
    QCOMPARE(redPixels(0), 0);
}

QTEST_MAIN(TstMoneyEdit)
#include "tst_moneyedit.moc"
