/*
 * Turns a voucher into the text of its printed form. VoucherPrintFields fills one map of header
 * fields and one map per line, with amounts grouped by thousands and the debit total in Chinese
 * capital words. RenderVoucherTemplate puts those maps into an HTML template through {{name}}
 * markers and repeats one {{#lines}} block per line. The template is kept as pz.html under the
 * home rep folder. It is written from the built-in resource the first time its path is asked for,
 * and then read and saved there.
 */
#include "ledger/vouchers/voucherprint.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <cmath>

#include "common/config.h"
#include "common/errors.h"
#include "common/routines.h"

namespace {

const QChar kDigits[] = {u'零', u'壹', u'贰', u'叁', u'肆', u'伍', u'陆', u'柒', u'捌', u'玖'};

// Reads the number's digits left to right. A run of zeros becomes one 零, and only before a later
// non-zero digit. A group word (万, 亿, 万 again) is added only if its four-digit group had a digit.
// Trace for 10050: 壹, then 万 at position 4, then zeros, then 零伍拾, giving 壹万零伍拾. For 100000000 the
// result is 壹亿, with no 万, because the lower groups are empty. Zero gives an empty string.
QString integerWords(qint64 n)
{
    static const QString inGroup[] = {QString(), QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟")};
    static const QString groups[] = {QString(), QStringLiteral("万"), QStringLiteral("亿"), QStringLiteral("万")};
    const QString s = QString::number(n);
    const int len = int(s.size());
    QString r;
    bool zeroPending = false;
    bool groupHasDigit = false;
    for (int i = 0; i < len; ++i) {
        const int d = s[i].digitValue();
        const int pos = len - 1 - i;
        if (d == 0) {
            zeroPending = true;
        } else {
            if (zeroPending && !r.isEmpty())
                r += kDigits[0];
            zeroPending = false;
            r += kDigits[d];
            r += inGroup[pos % 4];
            groupHasDigit = true;
        }
        if (pos % 4 == 0 && pos > 0) {
            if (groupHasDigit)
                r += groups[(pos / 4) % 4];
            groupHasDigit = false;
        }
    }
    return r;
}

QString amountText(double v, bool blankZero)
{
    if (blankZero && IsZeroAmount(v))
        return {};
    const QString plain = QString::number(RoundDecimals(v, 2), 'f', 2);
    const bool negative = plain.startsWith('-');
    QString digits = negative ? plain.mid(1) : plain;
    const int point = int(digits.indexOf('.'));
    for (int at = point - 3; at > 0; at -= 3)
        digits.insert(at, ',');
    return negative ? '-' + digits : digits;
}

// Prints up to six decimals and trims trailing zeros and a bare point: 2.5 gives 2.5, 3 gives 3,
// and 0 gives an empty string.
QString numberText(double v)
{
    if (IsZeroAmount(v))
        return {};
    QString t = QString::number(v, 'f', 6);
    while (t.endsWith('0'))
        t.chop(1);
    if (t.endsWith('.'))
        t.chop(1);
    return t;
}

} // namespace

QString ChineseAmountWords(double amount)
{
    const double rounded = RoundDecimals(amount, 2);
    const qint64 cents = std::llround(std::fabs(rounded) * 100.0);
    const qint64 yuan = cents / 100;
    const int jiao = int((cents / 10) % 10);
    const int fen = int(cents % 10);
    QString r = rounded < 0 && cents > 0 ? QStringLiteral("负") : QString();
    if (yuan > 0)
        r += integerWords(yuan) + QStringLiteral("元");
    if (jiao == 0 && fen == 0)
        return r + (yuan > 0 ? QStringLiteral("整") : QStringLiteral("零元整"));
    if (jiao > 0)
        r += kDigits[jiao] + QStringLiteral("角");
    else if (yuan > 0)
        r += kDigits[0];
    r += fen > 0 ? kDigits[fen] + QStringLiteral("分") : QStringLiteral("整");
    return r;
}

// Totals are summed from all lines and are always printed, even at zero, while zero line amounts
// print blank. The words in dxje come from the debit total only. An unreadable date leaves the
// year, month and day blank.
VoucherPrintData VoucherPrintFields(const VoucherPrintHeader& header, const QList<VoucherLine>& lines)
{
    VoucherPrintData data;
    const QDate date = QDate::fromString(header.date, Qt::ISODate);
    double debit = 0, credit = 0;
    for (const VoucherLine& l : lines) {
        debit += l.jje;
        credit += l.dje;
    }
    auto& v = data.vars;
    v[QStringLiteral("dw")] = header.dw;
    v[QStringLiteral("xyear")] = date.isValid() ? QString::number(date.year()) : QString();
    v[QStringLiteral("xmonth")] = date.isValid() ? QString::number(date.month()) : QString();
    v[QStringLiteral("xday")] = date.isValid() ? QString::number(date.day()) : QString();
    v[QStringLiteral("pztp")] = header.pztp;
    v[QStringLiteral("pzno")] = header.pzno;
    v[QStringLiteral("jhjje")] = amountText(debit, false);
    v[QStringLiteral("dhjje")] = amountText(credit, false);
    v[QStringLiteral("dxje")] = ChineseAmountWords(debit);
    // Attachment text that is not a whole number prints as 0.
    v[QStringLiteral("fj")] = QString::number(header.fj.trimmed().toLongLong());
    v[QStringLiteral("djpsn")] = header.djpsn;
    v[QStringLiteral("checkpsn")] = header.checkpsn;
    v[QStringLiteral("regpsn")] = header.regpsn;
    v[QStringLiteral("master")] = header.master;

    for (const VoucherLine& l : lines) {
        QMap<QString, QString> f;
        // A line with neither account nor abstract prints without its number.
        f[QStringLiteral("xh")] = l.hasAccount() || !l.brief.isEmpty() ? QString::number(l.xh) : QString();
        f[QStringLiteral("brief")] = l.brief;
        f[QStringLiteral("kmcode")] = l.kmcode;
        f[QStringLiteral("km")] = l.km;
        // The general-ledger account and the rest of the full name, as the two
        // account columns of a paper voucher show them.
        QString name = l.km.isEmpty() ? QString() : NameOfListItem(l.km);
        const int cut = int(name.indexOf('_'));
        const int slash = int(name.indexOf('/'));
        // Cuts at whichever of '_' or '/' comes first. Example: 银行存款_工商银行/人民币 gives 银行存款 and
        // 工商银行/人民币.
        const int first = cut >= 0 && (slash < 0 || cut < slash) ? cut : slash;
        f[QStringLiteral("zkm")] = first < 0 ? name : name.left(first);
        f[QStringLiteral("mxkm")] = first < 0 ? QString() : name.mid(first + 1);
        f[QStringLiteral("jje")] = amountText(l.jje, true);
        f[QStringLiteral("dje")] = amountText(l.dje, true);
        f[QStringLiteral("jstp")] = l.jstp;
        f[QStringLiteral("jsno")] = l.jsno;
        f[QStringLiteral("hscode")] = l.hscode;
        f[QStringLiteral("sl")] = numberText(l.sl);
        f[QStringLiteral("price")] = numberText(l.price);
        f[QStringLiteral("wje")] = amountText(l.wje, true);
        f[QStringLiteral("hl")] = numberText(l.hl);
        data.lines << f;
    }
    return data;
}

// A marker may have spaces inside its braces. Each value is HTML-escaped, and a name with no field
// fills as empty text.
QString RenderVoucherTemplate(const QString& templateHtml, const VoucherPrintData& data)
{
    static const QRegularExpression name(QStringLiteral("\\{\\{\\s*([A-Za-z0-9_]+)\\s*\\}\\}"));
    auto fill = [&](const QString& text, const QMap<QString, QString>* line) {
        QString out;
        qsizetype last = 0;
        auto it = name.globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            out += text.mid(last, m.capturedStart() - last);
            const QString key = m.captured(1);
            QString value;
            // Inside the block a line field wins over a header field of the same name.
            if (line && line->contains(key))
                value = line->value(key);
            else
                value = data.vars.value(key);
            out += value.toHtmlEscaped();
            last = m.capturedEnd();
        }
        out += text.mid(last);
        return out;
    };

    const QString open = QStringLiteral("{{#lines}}");
    const QString close = QStringLiteral("{{/lines}}");
    const qsizetype a = templateHtml.indexOf(open);
    const qsizetype b = a < 0 ? -1 : templateHtml.indexOf(close, a);
    // With no closing marker the whole template is filled once, and the block markers stay in the
    // text.
    if (a < 0 || b < 0)
        return fill(templateHtml, nullptr);
    // Only the first block is repeated. Text before and after it sees header fields only.
    const QString block = templateHtml.mid(a + open.size(), b - a - open.size());
    QString body;
    for (const auto& line : data.lines)
        body += fill(block, &line);
    return fill(templateHtml.left(a), nullptr) + body + fill(templateHtml.mid(b + close.size()), nullptr);
}

QString DefaultVoucherTemplate()
{
    QFile f(QStringLiteral(":/vouchers/pz.html"));
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

// Creating the file here lets a user edit a real file. If writing it fails, no file is left, and
// ReadVoucherTemplate falls back to the built-in template.
QString VoucherTemplatePath()
{
    const QString path = VelmarHome::subDir(QStringLiteral("rep")) + QStringLiteral("/pz.html");
    if (!QFileInfo::exists(path)) {
        QSaveFile f(path);
        if (f.open(QIODevice::WriteOnly)) {
            f.write(DefaultVoucherTemplate().toUtf8());
            f.commit();
        }
    }
    return path;
}

QString ReadVoucherTemplate()
{
    QFile f(VoucherTemplatePath());
    if (!f.open(QIODevice::ReadOnly))
        return DefaultVoucherTemplate();
    return QString::fromUtf8(f.readAll());
}

// QSaveFile commits only a complete write, so on failure the old template stays and the error text
// goes into the thrown message.
void WriteVoucherTemplate(const QString& html)
{
    QSaveFile f(VoucherTemplatePath());
    if (!f.open(QIODevice::WriteOnly) || f.write(html.toUtf8()) < 0 || !f.commit())
        throw VelmarError(QStringLiteral("凭证模板保存失败(") + f.errorString() + ')');
}
