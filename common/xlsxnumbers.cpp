#include "common/xlsxnumbers.h"

#include <QByteArray>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <zip.h>

#include "common/errors.h"

QString TidyNumberText(const QString& text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok)
        return text;
    const double at15 = QString::asprintf("%.15G", v).toDouble();
    // Plain digits: an exponent ("5e+05") is read back imprecisely by some readers.
    return QString::number(at15 == 0 ? 0.0 : at15, 'f', QLocale::FloatingPointShortest);
}

namespace {

// A cell's value: its attributes, an optional formula, the value text. Cells
// of a type (shared string, inline text, error, boolean, formula text) are
// left as written.
const QRegularExpression CellValue(QStringLiteral("<c ([^>]*)>(<f[^>]*>.*?</f>|<f[^>]*/>)?<v>([-+0-9.Ee]+)</v>"));

QByteArray tidySheet(const QByteArray& xml)
{
    const QString text = QString::fromUtf8(xml);
    QString out;
    out.reserve(text.size());
    qsizetype last = 0;
    auto it = CellValue.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString attrs = m.captured(1);
        if (attrs.contains(QStringLiteral(" t=\"")) || attrs.startsWith(QStringLiteral("t=\""))) {
            if (!attrs.contains(QStringLiteral("t=\"n\"")))
                continue;
        }
        out += QStringView(text).mid(last, m.capturedStart(3) - last);
        out += TidyNumberText(m.captured(3));
        last = m.capturedEnd(3);
    }
    out += QStringView(text).mid(last);
    return out.toUtf8();
}

} // namespace

void TidyXlsxNumbers(const QString& fileName)
{
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(fileName).constData(), 0, &error);
    if (!z)
        throw VelmarError(QStringLiteral("无法打开文件：") + fileName);
    QList<QByteArray> keep; // buffers must live until the archive is closed
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* name = zip_get_name(z, zip_uint64_t(i), 0);
        if (!name || !QByteArray(name).startsWith("xl/worksheets/sheet") || !QByteArray(name).endsWith(".xml"))
            continue;
        zip_stat_t st;
        if (zip_stat_index(z, zip_uint64_t(i), 0, &st) != 0)
            continue;
        zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
        if (!f)
            continue;
        QByteArray data(qsizetype(st.size), Qt::Uninitialized);
        const zip_int64_t got = zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        if (got != zip_int64_t(st.size))
            continue;
        const QByteArray tidy = tidySheet(data);
        if (tidy == data)
            continue;
        keep << tidy;
        zip_source_t* src = zip_source_buffer(z, keep.last().constData(), zip_uint64_t(keep.last().size()), 0);
        if (!src || zip_file_replace(z, zip_uint64_t(i), src, 0) != 0) {
            if (src)
                zip_source_free(src);
            zip_discard(z);
            throw VelmarError(QStringLiteral("无法写入文件：") + fileName);
        }
    }
    if (zip_close(z) != 0) {
        zip_discard(z);
        throw VelmarError(QStringLiteral("无法写入文件：") + fileName);
    }
}
