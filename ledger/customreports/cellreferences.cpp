#include "ledger/customreports/cellreferences.h"

#include <QRegularExpression>

namespace Reports {

bool ShiftRange(CellRange& r, bool rows, int at, int delta)
{
    int& lo = rows ? r.top : r.left;
    int& hi = rows ? r.bottom : r.right;
    if (delta > 0) {
        if (lo >= at)
            lo += delta;
        if (hi >= at)
            hi += delta;
        return true;
    }
    const int gone = -delta, end = at + gone; // deleted: [at, end)
    auto move = [&](int v, bool isLo) {
        if (v < at)
            return v;
        if (v >= end)
            return v - gone;
        return isLo ? at : at - 1;
    };
    lo = move(lo, true);
    hi = move(hi, false);
    return hi >= lo;
}

QString ColumnName(int col)
{
    QString s;
    while (col > 0) {
        const int r = (col - 1) % 26;
        s.prepend(QChar('A' + r));
        col = (col - 1) / 26;
    }
    return s;
}

QString CellName(int row, int col) { return ColumnName(col) + QString::number(row); }

bool ParseCellName(const QString& name, int& row, int& col)
{
    static const QRegularExpression re(QStringLiteral("^\\$?([A-Za-z]{1,3})\\$?([0-9]{1,7})$"));
    const auto m = re.match(name.trimmed());
    if (!m.hasMatch())
        return false;
    col = 0;
    for (QChar ch : m.captured(1).toUpper())
        col = col * 26 + (ch.unicode() - 'A' + 1);
    row = m.captured(2).toInt();
    return row > 0 && col > 0 && col <= 16384 && row <= 1048576;
}

namespace {

struct Ref {
    bool absCol = false, absRow = false;
    int col = 0, row = 0;
    QString text() const
    {
        return (absCol ? "$" : "") + ColumnName(col) + (absRow ? "$" : "") + QString::number(row);
    }
};

// Walks the references of a formula outside its string literals and sheet
// prefixes, handing each "A1" or "A1:B2" to `edit`, which returns its new text.
template <typename Edit>
QString rewriteReferences(const QString& f, Edit edit)
{
    static const QRegularExpression ref(
        QStringLiteral("(\\$?)([A-Za-z]{1,3})(\\$?)([0-9]{1,7})(?::(\\$?)([A-Za-z]{1,3})(\\$?)([0-9]{1,7}))?"));
    QString out;
    int i = 0;
    const int n = int(f.size());
    auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == '_' || c == '.'; };
    while (i < n) {
        const QChar c = f[i];
        if (c == '"' || c == '\'') { // string literal or quoted sheet name: copied untouched
            int j = i + 1;
            while (j < n) {
                if (f[j] == c) {
                    if (j + 1 < n && f[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += f.mid(i, j - i + 1);
            i = j + 1;
            continue;
        }
        if ((c.isLetter() || c == '$') && (i == 0 || !isNameChar(f[i - 1]))) {
            const auto m = ref.match(f, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            const int end = m.hasMatch() ? int(m.capturedEnd()) : i;
            const bool qualified = i > 0 && f[i - 1] == '!';
            if (m.hasMatch() && (end >= n || (!isNameChar(f[end]) && f[end] != '(' && f[end] != '!')) && !qualified) {
                auto mk = [&](int k) {
                    Ref r;
                    r.absCol = !m.captured(k).isEmpty();
                    int col = 0;
                    for (QChar ch : m.captured(k + 1).toUpper())
                        col = col * 26 + (ch.unicode() - 'A' + 1);
                    r.col = col;
                    r.absRow = !m.captured(k + 2).isEmpty();
                    r.row = m.captured(k + 3).toInt();
                    return r;
                };
                const Ref a = mk(1);
                if (m.captured(6).isEmpty())
                    out += edit(a, nullptr);
                else {
                    const Ref b = mk(5);
                    out += edit(a, &b);
                }
                i = end;
                continue;
            }
            // A name or function: copy the whole word.
            int j = i;
            while (j < n && (isNameChar(f[j]) || f[j] == '$'))
                ++j;
            out += f.mid(i, j - i);
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace

QString ShiftFormulaReferences(const QString& formula, bool rows, int at, int delta)
{
    return rewriteReferences(formula, [&](Ref a, const Ref* pb) -> QString {
        auto key = [&](Ref& r) -> int& { return rows ? r.row : r.col; };
        if (!pb) {
            int& k = key(a);
            if (k >= at) {
                if (delta < 0 && k < at - delta)
                    return QStringLiteral("#REF!");
                k += delta;
            }
            return a.text();
        }
        Ref b = *pb;
        CellRange r{a.row, a.col, b.row, b.col};
        if (!ShiftRange(r, rows, at, delta))
            return QStringLiteral("#REF!");
        a.row = r.top, a.col = r.left, b.row = r.bottom, b.col = r.right;
        return a.text() + ':' + b.text();
    });
}

QString OffsetFormula(const QString& formula, int rowOffset, int colOffset)
{
    bool broken = false;
    QString out = rewriteReferences(formula, [&](Ref a, const Ref* pb) -> QString {
        auto move = [&](Ref& r) {
            if (!r.absRow)
                r.row += rowOffset;
            if (!r.absCol)
                r.col += colOffset;
            if (r.row < 1 || r.col < 1)
                broken = true;
        };
        move(a);
        if (!pb)
            return broken ? QStringLiteral("#REF!") : a.text();
        Ref b = *pb;
        move(b);
        return broken ? QStringLiteral("#REF!") : a.text() + ':' + b.text();
    });
    return out;
}

} // namespace Reports
