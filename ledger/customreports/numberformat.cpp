#include "ledger/customreports/numberformat.h"

#include <QRegularExpression>
#include <cmath>

#include "common/routines.h"
#include "ledger/customreports/workbook.h"

namespace Reports {

QString GeneralNumber(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("#NUM!");
    if (value == 0)
        return QStringLiteral("0");
    const double a = std::fabs(value);
    if (a >= 1e15 || a < 1e-9)
        return QString::number(value, 'g', 15);
    QString s = QString::number(value, 'f', qMax(0, 14 - int(std::floor(std::log10(a)))));
    if (s.contains('.')) {
        while (s.endsWith('0'))
            s.chop(1);
        if (s.endsWith('.'))
            s.chop(1);
    }
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

QString DisplayText(const Cell& cell)
{
    switch (cell.kind) {
    case Cell::Empty: return QString();
    case Cell::Text: return cell.text;
    case Cell::Number: return GeneralNumber(cell.number);
    case Cell::Formula: return cell.cachedIsText ? cell.cachedText : GeneralNumber(cell.number);
    }
    return QString();
}

QString FormatNumber(double value, const QString& format)
{
    if (format.isEmpty() || format.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0 || format == QLatin1String("@"))
        return GeneralNumber(value);
    // Split into sections at ";" outside quotes.
    QStringList sections;
    QString cur;
    bool quoted = false;
    for (QChar c : format) {
        if (c == '"')
            quoted = !quoted;
        if (c == ';' && !quoted) {
            sections << cur;
            cur.clear();
        } else
            cur += c;
    }
    sections << cur;
    QString sec = sections[0];
    bool minus = value < 0;
    if (value < 0 && sections.size() > 1) {
        sec = sections[1];
        minus = false; // the section writes its own sign
        value = -value;
    } else if (value == 0 && sections.size() > 2)
        sec = sections[2];
    else if (value < 0)
        value = -value;
    // Colour marks such as [Red] show nothing here.
    static const QRegularExpression bracket(QStringLiteral("\\[[^\\]]*\\]"));
    sec.remove(bracket);
    const int first = int(sec.indexOf(QRegularExpression(QStringLiteral("[0#]"))));
    if (first < 0) { // literal text only
        QString lit = sec;
        return lit.remove('"');
    }
    int last = first;
    for (int i = first; i < sec.size(); ++i)
        if (QStringLiteral("0#,.").contains(sec[i]))
            last = i;
        else
            break;
    const QString num = sec.mid(first, last - first + 1);
    const QString prefix = QString(sec.left(first)).remove('"').remove('\\');
    QString suffix = QString(sec.mid(last + 1)).remove('"').remove('\\');
    if (suffix.contains('%'))
        value *= 100;
    const int dot = int(num.indexOf('.'));
    const int decimals = dot < 0 ? 0 : int(num.size() - dot - 1);
    const bool grouping = num.contains(',');
    // The one rounding, half away from zero on the digits as written: 2.675 shows 2.68.
    QString digits = QString::number(RoundDecimals(value, decimals), 'f', decimals);
    if (grouping) {
        QString intPart = digits.section('.', 0, 0);
        const QString frac = digits.contains('.') ? '.' + digits.section('.', 1) : QString();
        for (int i = int(intPart.size()) - 3; i > 0; i -= 3)
            intPart.insert(i, ',');
        digits = intPart + frac;
    }
    const bool zero = digits.count(QRegularExpression(QStringLiteral("[1-9]"))) == 0;
    return (minus && !zero ? QStringLiteral("-") : QString()) + prefix + digits + suffix;
}

QString ShownText(const Workbook& wb, const Sheet& sheet, int row, int col)
{
    const Cell& c = sheet.cell(row, col);
    const bool number = c.kind == Cell::Number || (c.kind == Cell::Formula && !c.cachedIsText);
    if (!number)
        return DisplayText(c);
    if (c.number == 0 && !sheet.settings.showZeroValues)
        return QString();
    return FormatNumber(c.number, wb.style(c.style).numberFormat);
}

int FittingColumnWidth(const Workbook& wb, const Sheet& sheet, int col)
{
    int longest = 0;
    for (int r = 1; r <= sheet.LastRow(); ++r)
        longest = qMax(longest, int(ShownText(wb, sheet, r, col).toLocal8Bit().size()));
    return qBound(2, longest + 1, 100);
}

} // namespace Reports
