#include "cli/output.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <unistd.h>

#include "cli/cli.h"

namespace Cli {

void AddOutputOptions(QCommandLineParser& p)
{
    p.addOption({QStringLiteral("format"), QStringLiteral("输出格式：table、csv、xlsx、pdf（终端上默认 table，管道中默认 csv）"),
                 QStringLiteral("FORMAT")});
    p.addOption({{QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("写入文件"), QStringLiteral("FILE")});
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

QByteArray CsvText(const Report& r)
{
    QString text = CsvLine(fieldNames(r)) + '\n';
    for (const QStringList& cells : CellTexts(r))
        text += CsvLine(cells) + '\n';
    return text.toUtf8();
}

QByteArray TableText(const Report& r)
{
    const QStringList names = fieldNames(r);
    QList<bool> right;
    QList<int> widths;
    for (int c : r.visibleColumns())
        right << IsNumberKind(r.columns[c].kind);
    for (const QString& n : names)
        widths << DisplayWidth(n);
    QList<QStringList> cells = CellTexts(r);
    for (QStringList& line : cells)
        for (int i = 0; i < line.size(); ++i) {
            line[i].replace('\n', ' ');
            widths[i] = qMax(widths[i], DisplayWidth(line[i]));
        }
    QString text;
    if (!r.title.isEmpty())
        text += r.title + '\n';
    for (const QString& l : r.headLines)
        text += l + '\n';
    auto lineOf = [&](const QStringList& values) {
        QStringList parts;
        for (int i = 0; i < values.size(); ++i)
            parts << padded(values[i], widths[i], right[i]);
        QString l = parts.join(QStringLiteral("  "));
        while (l.endsWith(' '))
            l.chop(1);
        return l + '\n';
    };
    QStringList rules;
    for (int w : widths)
        rules << QString(w, '-');
    text += lineOf(names) + lineOf(rules);
    for (const QStringList& line : cells)
        text += lineOf(line);
    return text.toUtf8();
}

void WriteXlsx(const Report& r, const QString& fileName) { WriteReportXlsx(ReportSource::Of(r), fileName); }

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
        bytes = CsvText(r);
    else if (format == QLatin1String("table"))
        bytes = TableText(r);
    else
        throw UsageError(QStringLiteral("未知的输出格式：") + format);
    if (file.isEmpty()) {
        Print(bytes);
        return;
    }
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw VelmarError(QStringLiteral("无法写入文件 ") + file);
}

} // namespace Cli
