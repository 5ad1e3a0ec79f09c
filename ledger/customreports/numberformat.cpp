#include "ledger/customreports/numberformat.h"

#include <QDate>
#include <QLocale>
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

namespace {

const char* const kBuiltinFormats[50] = {
    "General", "0", "0.00", "#,##0", "#,##0.00",
    "\"\u00a5\"#,##0;\"\u00a5\"\\-#,##0", "\"\u00a5\"#,##0;[Red]\"\u00a5\"\\-#,##0",
    "\"\u00a5\"#,##0.00;\"\u00a5\"\\-#,##0.00", "\"\u00a5\"#,##0.00;[Red]\"\u00a5\"\\-#,##0.00",
    "0%", "0.00%", "0.00E+00", "# ?/?", "# ??" "/??", // split: no trigraph
    "yyyy/m/d", "d-mmm-yy", "d-mmm", "mmm-yy", "h:mm AM/PM", "h:mm:ss AM/PM", "h:mm", "h:mm:ss", "yyyy/m/d h:mm",
    // 23 to 26 have no format of their own in a Chinese-language spreadsheet.
    "General", "General", "General", "General",
    "yyyy\"\u5e74\"m\"\u6708\"", "m\"\u6708\"d\"\u65e5\"", "m\"\u6708\"d\"\u65e5\"", "m-d-yy",
    "yyyy\"\u5e74\"m\"\u6708\"d\"\u65e5\"", "h\"\u65f6\"mm\"\u5206\"", "h\"\u65f6\"mm\"\u5206\"ss\"\u79d2\"",
    "\u4e0a\u5348/\u4e0b\u5348h\"\u65f6\"mm\"\u5206\"", "\u4e0a\u5348/\u4e0b\u5348h\"\u65f6\"mm\"\u5206\"ss\"\u79d2\"",
    "yyyy\"\u5e74\"m\"\u6708\"",
    "#,##0 ;(#,##0)", "#,##0 ;[Red](#,##0)", "#,##0.00;(#,##0.00)", "#,##0.00;[Red](#,##0.00)",
    "_ * #,##0_ ;_ * \\-#,##0_ ;_ * \"-\"_ ;_ @_ ", "_ \"\u00a5\"* #,##0_ ;_ \"\u00a5\"* \\-#,##0_ ;_ \"\u00a5\"* \"-\"_ ;_ @_ ",
    "_ * #,##0.00_ ;_ * \\-#,##0.00_ ;_ * \"-\"??_ ;_ @_ ",
    "_ \"\u00a5\"* #,##0.00_ ;_ \"\u00a5\"* \\-#,##0.00_ ;_ \"\u00a5\"* \"-\"??_ ;_ @_ ",
    "mm:ss", "[h]:mm:ss", "mm:ss.0", "##0.0E+0", "@"};

// The sections of a format, split at ";" outside quotes.
QStringList formatSections(const QString& format)
{
    QStringList sections;
    QString cur;
    bool quoted = false;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == '\\' && !quoted && i + 1 < format.size()) {
            cur += c;
            cur += format[++i];
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        if (c == ';' && !quoted) {
            sections << cur;
            cur.clear();
        } else
            cur += c;
    }
    sections << cur;
    return sections;
}

// The format's characters that are not quoted, escaped or bracketed, lower case.
QString formatCodeLetters(const QString& sec)
{
    QString out;
    bool quoted = false;
    for (int i = 0; i < sec.size(); ++i) {
        const QChar c = sec[i];
        if (c == '"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == '\\' || c == '_' || c == '*')
            ++i;
        else if (c == '[') {
            const int end = int(sec.indexOf(']', i));
            const QString inside = sec.mid(i + 1, end - i - 1).toLower();
            // [h], [mm], [ss]: elapsed time counts as time.
            if (!inside.isEmpty() && QStringLiteral("hms").contains(inside[0]))
                out += inside;
            i = end < 0 ? int(sec.size()) : end;
        } else
            out += c.toLower();
    }
    return out;
}

QString padded(qint64 v, int width) { return QStringLiteral("%1").arg(v, width, 10, QChar('0')); }

// A serial day number shown with a date or time section.
QString formatDate(double value, const QString& sec)
{
    qint64 days = qint64(std::floor(value));
    const double frac = value - double(days);
    double secondsExact = frac * 86400;
    qint64 seconds = qint64(std::floor(secondsExact + 1e-6));
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
        secondsExact = 0;
    }
    const QDate date = QDate(1899, 12, 30).addDays(days);
    const qint64 hour = seconds / 3600, minute = seconds / 60 % 60, second = seconds % 60;
    const bool twelve = sec.contains(QLatin1String("AM/PM"), Qt::CaseInsensitive) || sec.contains(QStringLiteral("上午/下午"));
    const QLocale c = QLocale::c();
    QString out;
    QChar lastTimeUnit; // 'h' after an hour, so that "m" reads as minutes
    for (int i = 0; i < sec.size(); ++i) {
        const QChar ch = sec[i];
        const QChar lo = ch.toLower();
        if (ch == '"') {
            const int end = int(sec.indexOf('"', i + 1));
            out += sec.mid(i + 1, (end < 0 ? sec.size() : end) - i - 1);
            i = end < 0 ? int(sec.size()) : end;
        } else if (ch == '\\') {
            if (i + 1 < sec.size())
                out += sec[++i];
        } else if (ch == '_') {
            ++i;
            out += ' ';
        } else if (ch == '*') {
            ++i;
        } else if (ch == '[') {
            const int end = int(sec.indexOf(']', i));
            const QString inside = sec.mid(i + 1, end - i - 1).toLower();
            if (inside.startsWith('h'))
                out += QString::number(days * 24 + hour), lastTimeUnit = 'h';
            else if (inside.startsWith('m'))
                out += QString::number((days * 24 + hour) * 60 + minute), lastTimeUnit = 'm';
            else if (inside.startsWith('s'))
                out += QString::number(((days * 24 + hour) * 60 + minute) * 60 + second);
            i = end < 0 ? int(sec.size()) : end;
        } else if (sec.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0) {
            out += hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            i += 4;
        } else if (sec.mid(i, 5) == QStringLiteral("上午/下午")) {
            out += hour < 12 ? QStringLiteral("上午") : QStringLiteral("下午");
            i += 4;
        } else if (QStringLiteral("ymdhse").contains(lo)) {
            int n = 1;
            while (i + n < sec.size() && sec[i + n].toLower() == lo)
                ++n;
            i += n - 1;
            if (lo == 'y' || lo == 'e') {
                out += n <= 2 && lo == 'y' ? padded(date.year() % 100, 2) : QString::number(date.year());
            } else if (lo == 'd') {
                out += n == 1 ? QString::number(date.day()) : n == 2 ? padded(date.day(), 2)
                     : n == 3 ? c.dayName(date.dayOfWeek(), QLocale::ShortFormat) : c.dayName(date.dayOfWeek());
            } else if (lo == 'h') {
                const qint64 h = twelve ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
                out += n == 1 ? QString::number(h) : padded(h, 2);
                lastTimeUnit = 'h';
            } else if (lo == 's') {
                out += n == 1 ? QString::number(second) : padded(second, 2);
                // Fractions of a second: "ss.0".
                if (i + 1 < sec.size() && sec[i + 1] == '.') {
                    int z = 0;
                    while (i + 2 + z < sec.size() && sec[i + 2 + z] == '0')
                        ++z;
                    if (z) {
                        const qint64 f = qint64(std::floor((secondsExact - double(seconds)) * std::pow(10, z) + 1e-6));
                        out += '.' + padded(f, z);
                        i += 1 + z;
                    }
                }
                lastTimeUnit = 's';
            } else { // m: minutes after an hour or before seconds, else the month
                int j = i + 1;
                while (j < sec.size() && !sec[j].isLetter())
                    ++j;
                const bool minutes = (lastTimeUnit == 'h' && n <= 2) || (j < sec.size() && sec[j].toLower() == 's' && n <= 2);
                if (minutes) {
                    out += n == 1 ? QString::number(minute) : padded(minute, 2);
                    lastTimeUnit = 'm';
                } else {
                    out += n == 1 ? QString::number(date.month()) : n == 2 ? padded(date.month(), 2)
                         : n == 3 ? c.monthName(date.month(), QLocale::ShortFormat)
                         : n == 4 ? c.monthName(date.month()) : c.monthName(date.month()).left(1);
                }
            }
        } else {
            out += ch;
        }
    }
    return out;
}

} // namespace

QString BuiltinNumberFormat(int id)
{
    return id >= 0 && id < 50 ? QString::fromUtf8(kBuiltinFormats[id]) : QString();
}

int BuiltinNumberFormatId(const QString& format)
{
    const QString f = format.isEmpty() ? QStringLiteral("General") : format;
    for (int id = 0; id < 50; ++id)
        if (f.compare(QString::fromUtf8(kBuiltinFormats[id]), id == 0 ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0)
            return id;
    return -1;
}

bool IsDateFormat(const QString& format)
{
    const QString letters = formatCodeLetters(formatSections(format).value(0));
    if (letters == QLatin1String("general"))
        return false;
    for (QChar c : letters)
        if (QStringLiteral("ymdhs").contains(c))
            return true;
    return false;
}

double DateSerial(int year, int month, int day, int hour, int minute, double second)
{
    return double(QDate(1899, 12, 30).daysTo(QDate(year, month, day))) + (hour * 3600 + minute * 60 + second) / 86400.0;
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
    const QStringList sections = formatSections(format);
    if (IsDateFormat(format))
        return formatDate(value, sections[0]);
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
    // Colour marks such as [Red] show nothing here; "_x" leaves the room of an
    // x, "*x" fills the cell with x: a space and nothing in text.
    static const QRegularExpression bracket(QStringLiteral("\\[[^\\]]*\\]"));
    sec.remove(bracket);
    static const QRegularExpression spacing(QStringLiteral("_.|\\*."));
    sec.replace(spacing, QStringLiteral(" "));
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

QString ExportText(const Workbook& wb, const Cell& cell)
{
    const bool number = cell.kind == Cell::Number || (cell.kind == Cell::Formula && !cell.cachedIsText);
    if (!number || !std::isfinite(cell.number) || !IsDateFormat(wb.style(cell.style).numberFormat))
        return DisplayText(cell);
    const bool timeOfDay = std::fabs(cell.number - std::round(cell.number)) * 86400 >= 0.5;
    return FormatNumber(cell.number, timeOfDay ? QStringLiteral("yyyy-mm-dd hh:mm:ss") : QStringLiteral("yyyy-mm-dd"));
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
