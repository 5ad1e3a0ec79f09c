#include "cli/output.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstdio>
#include <unistd.h>

#include "cli/cli.h"

namespace Cli {

void AddOutputOptions(QCommandLineParser& p, const QList<ReportColumn>& fields, const QString& note)
{
    p.addOption({QStringLiteral("format"), QStringLiteral("输出格式：table、csv、xlsx、pdf（终端上默认 table，管道中默认 csv）"),
                 QStringLiteral("FORMAT")});
    p.addOption({{QStringLiteral("o"), QStringLiteral("output")},
                 QStringLiteral("写入文件（.csv 文件以 UTF-8 字节顺序标记开头，Excel 可直接打开）"), QStringLiteral("FILE")});
    p.addOption({QStringLiteral("captions"), QStringLiteral("CSV 的表头用中文标题（默认用字段名）")});
    if (!fields.isEmpty())
        p.setApplicationDescription(FieldsHelp(fields, note).trimmed());
}

QString PlainCaption(const QString& caption)
{
    // Spaces between two Chinese characters only spread a title across a
    // window's column; between Latin words they are part of it.
    static const QRegularExpression spread(QStringLiteral("(?<=[^\\x{0}-\\x{7f}])\\s+(?=[^\\x{0}-\\x{7f}])"));
    return caption.trimmed().replace(spread, QString());
}

QString FlatCaption(const ReportColumn& column)
{
    if (column.caption.trimmed().isEmpty())
        return column.field;
    const QString group = PlainCaption(column.groupTitle());
    const QString leaf = PlainCaption(column.leafTitle());
    static const QRegularExpression year(QStringLiteral("^\\d+$"));
    // A year heads its months and days; it is no part of their names.
    if (group.isEmpty() || year.match(group).hasMatch())
        return leaf;
    return group + leaf;
}

QString FieldsHelp(const QList<ReportColumn>& fields, const QString& note)
{
    int width = 0;
    for (const ReportColumn& c : fields)
        width = qMax(width, int(c.field.size()));
    QString t = QStringLiteral("CSV 的列（字段名  中文标题；--captions 时表头用中文标题）：\n");
    for (const ReportColumn& c : fields)
        t += QStringLiteral("  ") + c.field.leftJustified(width + 2) + FlatCaption(c) + '\n';
    if (!note.isEmpty())
        t += note + '\n';
    return t;
}

QList<HeaderSpan> HeaderSpans(const QList<ReportColumn>& columns)
{
    QList<HeaderSpan> spans;
    for (int i = 0; i < columns.size(); ++i) {
        const QString group = PlainCaption(columns[i].groupTitle());
        if (!group.isEmpty() && !spans.isEmpty() && spans.last().group == group && spans.last().first + spans.last().count == i)
            ++spans.last().count;
        else
            spans.append({group, i, 1});
    }
    return spans;
}

QList<ReportColumn> CaptionedColumns(const Report& r)
{
    QList<ReportColumn> cols;
    for (int c : r.visibleColumns()) {
        ReportColumn col = r.columns[c];
        if (col.caption.trimmed().isEmpty())
            col.caption = col.field;
        cols << col;
    }
    return cols;
}

QString AmountText(double v) { return FormatAmount(v, false); }

QList<QStringList> CellTexts(const Report& r)
{
    const QList<int> cols = r.visibleColumns();
    QList<QStringList> out;
    out.reserve(r.rows.size() + 1);
    for (const QVariantList& row : r.rows) {
        QStringList cells;
        for (int c : cols)
            cells << FormatCell(r.columns[c], row.value(c));
        out << cells;
    }
    if (r.footer) {
        QStringList cells;
        for (int c : cols)
            cells << r.footerText(c);
        out << cells;
    }
    return out;
}

namespace {

QStringList fieldNames(const Report& r)
{
    QStringList names;
    for (int c : r.visibleColumns())
        names << r.columns[c].field;
    return names;
}

bool isWide(uint c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0xA4CF)
        || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F)
        || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

QString padded(const QString& s, int width, bool right)
{
    const QString fill(qMax(0, width - DisplayWidth(s)), ' ');
    return right ? fill + s : s + fill;
}

} // namespace

int DisplayWidth(const QString& s)
{
    int w = 0;
    for (uint c : s.toUcs4())
        w += isWide(c) ? 2 : 1;
    return w;
}

QString FormulaSafe(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    if (text.isEmpty() || !QStringLiteral("=+-@\t\r").contains(text.front()) || number.match(text).hasMatch())
        return text;
    return '\'' + text;
}

QString CsvLine(const QStringList& values)
{
    QStringList out;
    for (const QString& v : values) {
        if (v.contains(',') || v.contains('"') || v.contains('\n') || v.contains('\r'))
            out << '"' + QString(v).replace('"', QStringLiteral("\"\"")) + '"';
        else
            out << v;
    }
    return out.join(',');
}

QByteArray CsvText(const Report& r, bool captions)
{
    QStringList header;
    if (captions) {
        for (const ReportColumn& c : CaptionedColumns(r))
            header << FlatCaption(c);
    } else {
        header = fieldNames(r);
    }
    QList<bool> text;
    for (int c : r.visibleColumns())
        text << !IsNumberKind(r.columns[c].kind);
    QString out = CsvLine(header) + '\n';
    for (QStringList cells : CellTexts(r)) {
        for (int i = 0; i < cells.size(); ++i)
            if (text.value(i))
                cells[i] = FormulaSafe(cells[i]);
        out += CsvLine(cells) + '\n';
    }
    return out.toUtf8();
}

QByteArray TableText(const Report& r)
{
    const QList<ReportColumn> cols = CaptionedColumns(r);
    const QList<HeaderSpan> spans = HeaderSpans(cols);
    const bool twoLines = r.hasTwoLevelTitles();
    QStringList titles;
    QList<bool> right;
    QList<int> widths;
    for (const ReportColumn& c : cols) {
        titles << (twoLines ? PlainCaption(c.leafTitle()) : FlatCaption(c));
        right << IsNumberKind(c.kind);
        widths << DisplayWidth(titles.last());
    }
    QList<QStringList> cells = CellTexts(r);
    for (QStringList& line : cells)
        for (int i = 0; i < line.size(); ++i) {
            line[i].replace('\n', ' ');
            widths[i] = qMax(widths[i], DisplayWidth(line[i]));
        }
    // A group's title wider than its columns widens the last of them.
    auto spanWidth = [&](const HeaderSpan& s) {
        int w = 2 * (s.count - 1);
        for (int i = s.first; i < s.first + s.count; ++i)
            w += widths[i];
        return w;
    };
    if (twoLines)
        for (const HeaderSpan& s : spans)
            if (!s.group.isEmpty())
                widths[s.first + s.count - 1] += qMax(0, DisplayWidth(s.group) - spanWidth(s));

    QString text;
    if (!r.title.isEmpty())
        text += r.title + '\n';
    for (const QString& l : r.headLines)
        text += l + '\n';
    auto trimmed = [](QString l) {
        while (l.endsWith(' '))
            l.chop(1);
        return l + '\n';
    };
    auto lineOf = [&](const QStringList& values) {
        QStringList parts;
        for (int i = 0; i < values.size(); ++i)
            parts << padded(values[i], widths[i], right[i]);
        return trimmed(parts.join(QStringLiteral("  ")));
    };
    if (twoLines) {
        QStringList groups;
        for (const HeaderSpan& s : spans) {
            const int w = spanWidth(s);
            const int free = qMax(0, w - DisplayWidth(s.group));
            groups << QString(free / 2, ' ') + s.group + QString(free - free / 2, ' ');
        }
        text += trimmed(groups.join(QStringLiteral("  ")));
        // A column without a group has its title on the line next to the rule.
    }
    QStringList rules;
    for (int w : widths)
        rules << QString(w, '-');
    text += lineOf(titles) + lineOf(rules);
    for (const QStringList& line : cells)
        text += lineOf(line);
    return text.toUtf8();
}

void WriteXlsx(const Report& r, const QString& fileName)
{
    Report captioned = r;
    for (ReportColumn& c : captioned.columns)
        if (c.caption.trimmed().isEmpty())
            c.caption = c.field;
    WriteReportXlsx(ReportSource::Of(captioned), fileName);
}

void Print(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void PrintLine(const QString& text) { Print((text + '\n').toUtf8()); }

void PrintError(const QString& text)
{
    const QByteArray b = (text + '\n').toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), stderr);
    std::fflush(stderr);
}

void WriteReport(const Report& r, const QCommandLineParser& p)
{
    const QString file = p.value(QStringLiteral("o"));
    QString format = p.value(QStringLiteral("format")).toLower();
    if (format.isEmpty()) {
        const QString suffix = QFileInfo(file).suffix().toLower();
        if (!file.isEmpty())
            format = suffix == QLatin1String("xlsx") || suffix == QLatin1String("pdf") || suffix == QLatin1String("csv")
                ? suffix
                : QStringLiteral("table");
        else
            format = isatty(STDOUT_FILENO) ? QStringLiteral("table") : QStringLiteral("csv");
    }
    if (format == QLatin1String("xlsx") || format == QLatin1String("pdf")) {
        if (file.isEmpty())
            throw UsageError(QStringLiteral("--format ") + format + QStringLiteral(" 需要 -o FILE"));
        format == QLatin1String("xlsx") ? WriteXlsx(r, file) : WritePdf(r, file);
        return;
    }
    QByteArray bytes;
    if (format == QLatin1String("csv"))
        bytes = CsvText(r, p.isSet(QStringLiteral("captions")));
    else if (format == QLatin1String("table"))
        bytes = TableText(r);
    else
        throw UsageError(QStringLiteral("未知的输出格式：") + format);
    if (file.isEmpty()) {
        Print(bytes);
        return;
    }
    // Excel reads a CSV file as the system's code page unless it starts with
    // the mark; a program reading standard output wants the text alone.
    if (format == QLatin1String("csv"))
        bytes.prepend("\xEF\xBB\xBF");
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw VelmarError(QStringLiteral("无法写入文件 ") + file);
}

} // namespace Cli
