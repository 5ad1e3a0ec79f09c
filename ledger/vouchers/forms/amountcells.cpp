#include "ledger/vouchers/forms/amountcells.h"

#include <cmath>

int AmountCellGeometry::cellAt(int x, int cells) const
{
    if (x < 0)
        return -1;
    for (int i = cells - 1; i >= 0; --i)
        if (x >= (i == 0 ? 0 : cellStart(i)))
            return i;
    return 0;
}

AmountCellGeometry ComputeAmountCellGeometry(int width, const AmountCellOptions& o)
{
    AmountCellGeometry g;
    const int D = o.digitalNumber;
    g.lineWidth = o.gridLineWidth;
    if (o.cellWidth < 0) {
        g.cellWidth = D > 0 ? (width - (D - 1) * g.lineWidth) / D : 0;
        if (g.cellWidth < 0)
            g.cellWidth = 0;
        g.margin = width - (D - 1) * g.lineWidth - D * g.cellWidth;
    } else {
        g.cellWidth = o.cellWidth;
        g.margin = 0;
    }
    return g;
}

int AmountCellsFixedWidth(const AmountCellOptions& o)
{
    return o.cellWidth * o.digitalNumber + (o.digitalNumber - 1) * o.gridLineWidth;
}

AmountLine AmountLineBefore(int i, const AmountCellOptions& o)
{
    const int D = o.digitalNumber, d = o.decimalNumber;
    if (i == D - d)
        return AmountLine::Decimal;
    if ((D - d - i) % 3 == 0)
        return AmountLine::Kilobit;
    return AmountLine::Grid;
}

QString AmountMagnitudeText(double value, int decimals)
{
    return QString::number(std::fabs(value), 'f', decimals);
}

AmountCellContent AmountCellTexts(double value, const AmountCellOptions& o, bool focused)
{
    const int D = o.digitalNumber, d = o.decimalNumber;
    AmountCellContent c;
    for (int i = 0; i < D; ++i)
        c.cells << QString();
    if (o.zeroEmpty && value == 0 && !focused)
        return c;
    QString t = AmountMagnitudeText(value, d);
    if (value < 0 && o.showNegativeSign)
        t.prepend('-');
    const int h = d > 0 ? 1 : 0;
    int L = int(t.size());
    const bool symbol = !o.currencySymbol.isEmpty();
    auto stars = [&](int integerCells) {
        QString s(qMax(0, integerCells), '*');
        if (d > 0)
            s += '.' + QString(d, '*');
        return s;
    };
    if (symbol && D + h - L < 1) {
        t = stars(D - d - 1);
        L = D + h - 1;
        c.overflow = true;
    } else if (!symbol && D + h - L < 0) {
        t = stars(D - d);
        L = D + h;
        c.overflow = true;
    }
    if (symbol) {
        c.symbolCell = (o.currencySymbolAligned || D + h - L == 1) ? 0 : D + h - L - 1;
        if (c.symbolCell >= 0 && c.symbolCell < D)
            c.cells[c.symbolCell] = o.currencySymbol;
    }
    const int point = d > 0 ? int(t.indexOf('.')) : int(t.size());
    const QString integerPart = t.left(point);
    const QString decimals = d > 0 ? t.mid(point + 1) : QString();
    int cell = D + h - L;
    for (QChar ch : integerPart) {
        if (cell >= 0 && cell < D - d)
            c.cells[cell] = ch;
        ++cell;
    }
    for (int k = 0; k < d && k < decimals.size(); ++k)
        c.cells[D - d + k] = decimals[k];
    return c;
}

// ---- editing ----------------------------------------------------------------------

namespace {

// Leading zeros go ("05" is "5", "0.5" stays), and zero carries no sign.
void normalise(AmountEditState& s)
{
    int lead = 0;
    const int n = s.integerCount();
    while (lead < n && s.text[lead] == '0')
        ++lead;
    if (lead > 0) {
        s.text.remove(0, lead);
        s.caret = qMax(0, s.caret - lead);
    }
    s.caret = qBound(0, s.caret, int(s.text.size()));
}

// The point and everything after it go together.
void dropPoint(AmountEditState& s)
{
    const int point = int(s.text.indexOf('.'));
    if (point < 0)
        return;
    s.text.truncate(point);
    s.caret = qMin(s.caret, point);
}

} // namespace

AmountEditState AmountStateFromValue(double value, const AmountCellOptions& o)
{
    AmountEditState s;
    QString t = AmountMagnitudeText(value, o.decimalNumber);
    if (t.contains('.')) {
        while (t.endsWith('0'))
            t.chop(1);
        if (t.endsWith('.'))
            t.chop(1);
    }
    if (t == QStringLiteral("0"))
        t.clear();
    else if (t.startsWith(QStringLiteral("0.")))
        t.remove(0, 1); // ".5": no integer digits typed
    s.text = t;
    s.caret = int(t.size());
    s.sign = value < 0 ? -1 : 1;
    return s;
}

double AmountStateValue(const AmountEditState& s)
{
    QString t = s.text;
    if (t.isEmpty() || t == QStringLiteral("."))
        return 0.0;
    if (t.startsWith('.'))
        t.prepend('0');
    if (t.endsWith('.'))
        t.chop(1);
    const double v = t.toDouble();
    return v == 0 ? 0.0 : s.sign * v;
}

int AmountInsertionCell(const AmountEditState& s, const AmountCellOptions& o)
{
    return o.unitsCell() - qMax(1, s.integerCount());
}

int AmountCursorCell(const AmountEditState& s, const AmountCellOptions& o)
{
    const int n = s.integerCount();
    if (s.caret <= n) {
        // After integer digit caret-1: a digit typed now lands in that digit's cell.
        if (n == 0)
            return o.unitsCell();
        return o.unitsCell() - n + s.caret;
    }
    const int decimalsBefore = s.caret - n - 1;
    return qMin(o.firstDecimalCell() + decimalsBefore, o.digitalNumber - 1);
}

AmountKeyResult ApplyAmountKey(AmountEditState& s, int key, Qt::KeyboardModifiers mods, const AmountCellOptions& o,
                               bool editLocked, bool moveOutAllowed)
{
    AmountKeyResult r;
    const bool ctrl = mods & Qt::ControlModifier;
    const double before = AmountStateValue(s);
    // A minus on an empty amount waits for the digits that follow it.
    auto done = [&]() {
        normalise(s);
        r.handled = true;
        r.changed = AmountStateValue(s) != before;
        return r;
    };
    auto leave = [&]() {
        r.handled = true;
        r.moveOut = moveOutAllowed;
        return r;
    };
    // A key that starts a new amount replaces a selected one.
    auto replaceSelection = [&]() {
        if (s.selected) {
            s.text.clear();
            s.caret = 0;
            s.sign = 1;
            s.selected = false;
        }
    };

    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        r.handled = true;
        if (editLocked)
            return r;
        replaceSelection();
        const QChar ch('0' + (key - Qt::Key_0));
        const int point = s.hasPoint() ? int(s.text.indexOf('.')) : -1;
        if (point >= 0 && s.caret > point) {
            const int decimals = int(s.text.size()) - point - 1;
            if (decimals >= o.decimalNumber) {
                // Both cents typed: the digit takes the place of the one after the caret, as in the cells.
                if (s.caret >= int(s.text.size()))
                    return r;
                s.text[s.caret] = ch;
                ++s.caret;
                return done();
            }
        } else {
            if (s.integerCount() >= o.maxLength) {
                r.tooLong = true;
                return r;
            }
        }
        s.text.insert(s.caret, ch);
        ++s.caret;
        return done();
    }

    switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete: {
        r.handled = true;
        if (editLocked)
            return r;
        if (ctrl && key == Qt::Key_Delete) {
            s.text.clear();
            s.caret = 0;
            s.sign = 1;
            s.selected = false;
            return done();
        }
        if (s.selected) {
            replaceSelection();
            return done();
        }
        const int at = key == Qt::Key_Backspace ? s.caret - 1 : s.caret;
        if (at < 0 || at >= s.text.size())
            return done();
        if (s.text[at] == '.') {
            dropPoint(s);
        } else {
            s.text.remove(at, 1);
            if (key == Qt::Key_Backspace)
                --s.caret;
        }
        return done();
    }
    case Qt::Key_Minus:
        r.handled = true;
        if (editLocked)
            return r;
        if (s.selected) {
            // A minus typed over the amount starts a negative one.
            replaceSelection();
            s.sign = -1;
            return done();
        }
        s.sign = -s.sign;
        return done();
    case Qt::Key_Plus:
        r.handled = true;
        if (editLocked)
            return r;
        s.sign = 1;
        return done();
    case Qt::Key_Equal:
        if (!(mods & Qt::ShiftModifier))
            return r;
        r.handled = true;
        if (editLocked)
            return r;
        s.sign = 1;
        return done();
    case Qt::Key_Comma:
        if (!(mods & Qt::KeypadModifier))
            return r;
        [[fallthrough]];
    case Qt::Key_Period: {
        r.handled = true;
        if (o.decimalNumber <= 0)
            return r;
        if (s.selected) {
            if (editLocked) {
                s.selected = false;
                return r;
            }
            replaceSelection();
        }
        const int point = int(s.text.indexOf('.'));
        if (point < 0) {
            // The point goes after the integer digits: the decimals begin there.
            s.text.append('.');
            s.caret = int(s.text.size());
            return r; // no change of value
        }
        // Between the integer digits and the decimals, as the point key does in the cells.
        s.caret = s.caret > point ? point : int(s.text.size());
        return r;
    }
    case Qt::Key_Home:
        r.handled = true;
        s.selected = false;
        s.caret = 0;
        return r;
    case Qt::Key_End:
        r.handled = true;
        s.selected = false;
        s.caret = int(s.text.size());
        return r;
    case Qt::Key_Left:
        if (s.selected && moveOutAllowed)
            return leave();
        if (s.selected || ctrl) {
            s.selected = false;
            s.caret = 0;
            r.handled = true;
            return r;
        }
        if (s.caret <= 0)
            return leave();
        r.handled = true;
        --s.caret;
        return r;
    case Qt::Key_Right:
        if (s.selected && moveOutAllowed)
            return leave();
        if (s.selected || ctrl) {
            s.selected = false;
            s.caret = int(s.text.size());
            r.handled = true;
            return r;
        }
        if (s.caret >= s.text.size())
            return leave();
        r.handled = true;
        ++s.caret;
        return r;
    case Qt::Key_Up:
    case Qt::Key_Down:
        return leave();
    default:
        return r;
    }
}

void AmountClickCaret(AmountEditState& s, const AmountCellOptions& o, int cell)
{
    s.selected = false;
    const int n = s.integerCount();
    if (cell <= o.unitsCell()) {
        // After the digit clicked on; left of the number, before its first digit.
        s.caret = qBound(0, cell - (o.unitsCell() - n), n);
        return;
    }
    if (!s.hasPoint())
        s.text.append('.');
    const int point = int(s.text.indexOf('.'));
    s.caret = qMin(point + 1 + (cell - o.firstDecimalCell()), int(s.text.size()));
}
