#include "cli/output.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <xlsxwriter.h>

#include "cli/cli.h"

namespace Cli {

void AddOutputOptions(QCommandLineParser& p)
{
    p.addOption({QStringLiteral("format"), QStringLiteral("输出格式：table、csv、xlsx、pdf（终端上默认 table，管道中默认 csv）"),
                 QStringLiteral("FORMAT")});
    p.addOption({{QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("写入文件"), QStringLiteral("FILE")});
}

QString AmountText(double v)
{
    if (std::isnan(v))
        return {};
    // Two decimals as the windows round them; never "-0.00".
    QString t = QString::number(v, 'f', 2);
    if (t == QLatin1String("-0.00"))
        t = QStringLiteral("0.00");
    return t;
}

namespace {

QString cellText(const Field& f, const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (f.amount) {
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok ? AmountText(d) : v.toString();
    }
    return v.toString();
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
    QStringList names;
    for (const Field& f : r.fields)
        names << f.name;
    QString text = CsvLine(names) + '\n';
    for (const QVariantList& row : r.rows) {
        QStringList cells;
        for (int i = 0; i < r.fields.size(); ++i)
            cells << cellText(r.fields[i], row.value(i));
        text += CsvLine(cells) + '\n';
    }
    return text.toUtf8();
}

QByteArray TableText(const Report& r)
{
    QList<QStringList> cells;
    QList<int> widths;
    for (const Field& f : r.fields)
        widths << DisplayWidth(f.name);
    for (const QVariantList& row : r.rows) {
        QStringList line;
        for (int i = 0; i < r.fields.size(); ++i) {
            line << cellText(r.fields[i], row.value(i)).replace('\n', ' ');
            widths[i] = qMax(widths[i], DisplayWidth(line.last()));
        }
        cells << line;
    }
    QString text;
    if (!r.title.isEmpty())
        text += r.title + '\n';
    for (const QString& l : r.headLines)
        text += l + '\n';
    auto lineOf = [&](const QStringList& values) {
        QStringList parts;
        for (int i = 0; i < values.size(); ++i)
            parts << padded(values[i], widths[i], r.fields[i].amount);
        QString l = parts.join(QStringLiteral("  "));
        while (l.endsWith(' '))
            l.chop(1);
        return l + '\n';
    };
    QStringList names;
    QStringList rules;
    for (int i = 0; i < r.fields.size(); ++i) {
        names << r.fields[i].name;
        rules << QString(widths[i], '-');
    }
    text += lineOf(names) + lineOf(rules);
    for (const QStringList& line : cells)
        text += lineOf(line);
    return text.toUtf8();
}

void WriteXlsx(const Report& r, const QString& fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    lxw_workbook* wb = workbook_new(path.constData());
    if (!wb)
        throw VelmarError(QStringLiteral("导出失败(无法创建文件 ") + fileName + ')');
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format* money = workbook_add_format(wb);
    format_set_num_format(money, "#,##0.00");
    for (int c = 0; c < r.fields.size(); ++c) {
        worksheet_write_string(ws, 0, lxw_col_t(c), r.fields[c].name.toUtf8().constData(), bold);
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), r.fields[c].amount ? 14 : 12, nullptr);
    }
    lxw_row_t row = 1;
    for (const QVariantList& values : r.rows) {
        for (int c = 0; c < r.fields.size(); ++c) {
            const QVariant v = values.value(c);
            if (!v.isValid() || v.isNull())
                continue;
            bool ok = false;
            const double d = v.toDouble(&ok);
            if (r.fields[c].amount && ok) {
                if (!std::isnan(d))
                    worksheet_write_number(ws, row, lxw_col_t(c), std::round(d * 100) / 100, money);
            } else if (!v.toString().isEmpty()) {
                worksheet_write_string(ws, row, lxw_col_t(c), v.toString().toUtf8().constData(), nullptr);
            }
        }
        ++row;
    }
    const lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR)
        throw VelmarError(QStringLiteral("导出失败(") + QString::fromUtf8(lxw_strerror(err)) + ')');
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
