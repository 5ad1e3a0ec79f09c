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

QString shownInteger(const AmountEditState& s) { return s.integerDigits.isEmpty() ? QStringLiteral("0") : s.integerDigits; }

bool isZero(const AmountEditState& s)
{
    if (!s.integerDigits.isEmpty())
        return false;
    for (QChar c : s.decimalDigits)
        if (c != '0')
            return false;
    return true;
}

// Leading zeros go, and zero carries no sign.
void normalise(AmountEditState& s)
{
    while (!s.integerDigits.isEmpty() && s.integerDigits.startsWith('0'))
        s.integerDigits.remove(0, 1);
    if (isZero(s))
        s.sign = 1;
}

} // namespace

AmountEditState AmountStateFromValue(double value, const AmountCellOptions& o)
{
    AmountEditState s;
    const QString t = AmountMagnitudeText(value, o.decimalNumber);
    const int point = int(t.indexOf('.'));
    s.integerDigits = point < 0 ? t : t.left(point);
    s.decimalDigits = point < 0 ? QString() : t.mid(point + 1);
    s.sign = value < 0 ? -1 : 1;
    normalise(s);
    s.cursor = o.unitsCell();
    return s;
}

double AmountStateValue(const AmountEditState& s)
{
    QString t = shownInteger(s);
    if (!s.decimalDigits.isEmpty())
        t += '.' + s.decimalDigits;
    const double v = t.toDouble();
    return v == 0 ? 0.0 : s.sign * v;
}

int AmountFirstDigitCell(const AmountEditState& s, const AmountCellOptions& o)
{
    return o.unitsCell() - int(shownInteger(s).size()) + 1;
}

int AmountInsertionCell(const AmountEditState& s, const AmountCellOptions& o) { return AmountFirstDigitCell(s, o) - 1; }

AmountKeyResult ApplyAmountKey(AmountEditState& s, int key, Qt::KeyboardModifiers mods, const AmountCellOptions& o,
                               bool editLocked, bool moveOutAllowed)
{
    AmountKeyResult r;
    const int D = o.digitalNumber, d = o.decimalNumber;
    const int u = o.unitsCell();
    const bool inDecimals = s.cursor > u;
    const bool ctrl = mods & Qt::ControlModifier;
    const double before = AmountStateValue(s);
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

    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        r.handled = true;
        if (editLocked || s.integerDigits.size() >= o.maxLength)
            return r;
        const QChar ch('0' + (key - Qt::Key_0));
        if (!inDecimals) {
            const QString shown = shownInteger(s);
            const int i = qMax(-1, s.cursor - AmountFirstDigitCell(s, o));
            s.integerDigits = shown.left(i + 1) + ch + shown.mid(i + 1);
        } else {
            const int j = s.cursor - (u + 1);
            s.decimalDigits = (s.decimalDigits.left(j) + ch + s.decimalDigits.mid(j)).left(d);
            if (s.cursor < D - 1)
                ++s.cursor;
        }
        return done();
    }

    switch (key) {
    case Qt::Key_Backspace:
        if (editLocked)
            return r.handled = true, r;
        if (!inDecimals) {
            QString shown = shownInteger(s);
            const int i = s.cursor - AmountFirstDigitCell(s, o);
            if (i > 0)
                shown.remove(i - 1, 1);
            else if (i == 0)
                shown.remove(0, 1);
            s.integerDigits = shown;
            normalise(s);
            if (s.cursor <= AmountFirstDigitCell(s, o))
                s.cursor = qMin(s.cursor + 1, u);
        } else {
            const int j = s.cursor - (u + 1);
            if (j == 0) {
                s.decimalDigits = s.decimalDigits.mid(1) + '0';
            } else {
                s.decimalDigits = s.decimalDigits.left(j - 1) + s.decimalDigits.mid(j) + '0';
                --s.cursor;
            }
        }
        return done();
    case Qt::Key_Delete:
        if (editLocked)
            return r.handled = true, r;
        if (ctrl) {
            s.integerDigits.clear();
            s.decimalDigits = QString(d, '0');
            s.sign = 1;
            s.cursor = u;
        } else if (!inDecimals) {
            QString shown = shownInteger(s);
            const int i = s.cursor - AmountFirstDigitCell(s, o);
            if (i >= 0) {
                shown.remove(i, 1);
                s.integerDigits = shown;
            }
            s.cursor = qMin(s.cursor + 1, u);
        } else {
            const int j = s.cursor - (u + 1);
            s.decimalDigits = s.decimalDigits.left(j) + s.decimalDigits.mid(j + 1) + '0';
        }
        return done();
    case Qt::Key_Minus:
        if (editLocked)
            return r.handled = true, r;
        s.sign = -s.sign;
        return done();
    case Qt::Key_Plus:
        if (editLocked)
            return r.handled = true, r;
        s.sign = 1;
        return done();
    case Qt::Key_Equal:
        if (!(mods & Qt::ShiftModifier))
            return r;
        if (editLocked)
            return r.handled = true, r;
        s.sign = 1;
        return done();
    case Qt::Key_Comma:
        if (!(mods & Qt::KeypadModifier))
            return r;
        [[fallthrough]];
    case Qt::Key_Period:
        r.handled = true;
        if (d > 0)
            s.cursor = inDecimals ? u : u + 1;
        return r;
    case Qt::Key_Home:
        r.handled = true;
        s.cursor = AmountInsertionCell(s, o);
        return r;
    case Qt::Key_End:
        r.handled = true;
        s.cursor = D - 1;
        return r;
    case Qt::Key_Left: {
        const int insertion = AmountInsertionCell(s, o);
        if (s.cursor <= insertion)
            return leave();
        r.handled = true;
        if (!ctrl) {
            --s.cursor;
        } else if (inDecimals) {
            const int j = s.cursor - (u + 1);
            s.cursor = j == 0 ? u : u + 1 + ((j - 1) / 3) * 3;
        } else {
            const int k = u - s.cursor;
            s.cursor = qMax(u - (k / 3 + 1) * 3, insertion);
        }
        return r;
    }
    case Qt::Key_Right:
        if (s.cursor >= D - 1)
            return leave();
        r.handled = true;
        if (!ctrl) {
            ++s.cursor;
        } else if (inDecimals) {
            const int j = s.cursor - (u + 1);
            s.cursor = qMin(u + 1 + (j / 3 + 1) * 3, D - 1);
        } else if (s.cursor == u) {
            s.cursor = u + 1;
        } else {
            const int k = u - s.cursor;
            s.cursor = u - ((k - 1) / 3) * 3;
        }
        return r;
    case Qt::Key_Up:
    case Qt::Key_Down:
        return leave();
    default:
        return r;
    }
}

int AmountClickCursor(const AmountEditState& s, const AmountCellOptions& o, int cell, bool hadFocus)
{
    const int limit = hadFocus ? AmountInsertionCell(s, o) : AmountFirstDigitCell(s, o);
    return qBound(qMax(0, limit), cell, o.digitalNumber - 1);
}
