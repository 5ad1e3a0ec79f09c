#include "common/reportvalue.h"

#include "common/routines.h"

#include <QDate>
#include <QDateTime>
#include <cmath>

// ---- the money rule --------------------------------------------------------------

namespace {

double roundTo(double v, int decimals)
{
    // The one rounding of the core, with no negative zero: "-0.00" would
    // print where a total is even.
    const double r = RoundDecimals(v, decimals);
    return r == 0 ? 0.0 : r;
}

QString fixed(double v, int decimals, bool blankZero, bool grouped)
{
    if (std::isnan(v))
        return {};
    const double r = roundTo(v, decimals);
    if (r == 0)
        return blankZero ? QString() : QString::number(0.0, 'f', decimals);
    QString t = QString::number(std::fabs(r), 'f', decimals);
    if (grouped) {
        const qsizetype dot = t.indexOf('.');
        for (qsizetype i = (dot < 0 ? t.size() : dot) - 3; i > 0; i -= 3)
            t.insert(i, ',');
    }
    return r < 0 ? '-' + t : t;
}

bool isBlank(const QVariant& v)
{
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
}

} // namespace

double RoundMoney(double v) { return roundTo(v, 2); }

// ---- kinds -----------------------------------------------------------------------

bool IsNumberKind(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::Amount:
    case ColumnKind::Quantity:
    case ColumnKind::Price:
    case ColumnKind::Rate: return true;
    default: return false;
    }
}

QString FormatAmount(double v, bool blankZero, bool grouped) { return fixed(v, 2, blankZero, grouped); }
QString FormatQuantity(double v, bool blankZero) { return fixed(v, 2, blankZero, false); }
QString FormatPrice(double v, bool blankZero) { return fixed(v, 2, blankZero, false); }
QString FormatRate(double v, bool blankZero) { return fixed(v, 2, blankZero, false); }
QString FormatInteger(qint64 v) { return v ? QString::number(v) : QString(); }

QString FormatDate(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate);
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return v.toString();
}

// ---- columns ---------------------------------------------------------------------

ReportColumn ReportColumn::Text(const QString& field, const QString& caption, int width)
{
    ReportColumn c;
    c.field = field;
    c.caption = caption;
    c.width = width;
    return c;
}

ReportColumn ReportColumn::Number(const QString& field, const QString& caption, ColumnKind kind, int width, bool blankZero,
                                  bool sum)
{
    ReportColumn c;
    c.field = field;
    c.caption = caption;
    c.kind = kind;
    c.width = width;
    c.blankZero = blankZero;
    c.sum = sum;
    return c;
}

ReportColumn ReportColumn::Amount(const QString& field, const QString& caption, int width, bool sum)
{
    return Number(field, caption, ColumnKind::Amount, width, true, sum);
}

QString ReportColumn::groupTitle() const
{
    const qsizetype bar = caption.indexOf('|');
    return bar < 0 ? QString() : caption.left(bar);
}

QString ReportColumn::leafTitle() const
{
    const qsizetype bar = caption.indexOf('|');
    return bar < 0 ? caption : caption.mid(bar + 1);
}

Qt::Alignment ReportColumn::alignment() const
{
    if (align)
        return align;
    return IsNumberKind(kind) ? Qt::AlignRight : Qt::AlignLeft;
}

QString FormatValue(ColumnKind kind, bool blankZero, const QVariant& value)
{
    if (kind == ColumnKind::Text || kind == ColumnKind::Direction)
        return value.isNull() ? QString() : value.toString();
    if (isBlank(value))
        return {};
    bool ok = false;
    switch (kind) {
    case ColumnKind::Date: return FormatDate(value);
    case ColumnKind::Integer: {
        const qint64 n = value.toLongLong(&ok);
        return ok ? FormatInteger(n) : value.toString();
    }
    default: break;
    }
    const double d = value.toDouble(&ok);
    if (!ok)
        return value.toString();
    switch (kind) {
    case ColumnKind::Amount: return FormatAmount(d, blankZero);
    case ColumnKind::Quantity: return FormatQuantity(d, blankZero);
    case ColumnKind::Price: return FormatPrice(d, blankZero);
    default: return FormatRate(d, blankZero);
    }
}

bool CellNumber(ColumnKind kind, const QVariant& value, double& out)
{
    if (!IsNumberKind(kind) || isBlank(value))
        return false;
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok || std::isnan(d))
        return false;
    out = kind == ColumnKind::Amount ? RoundMoney(d) : d;
    return true;
}

QByteArray SpreadsheetFormat(const ReportColumn& column)
{
    if (!IsNumberKind(column.kind))
        return {};
    // The zero section left empty shows nothing, as the window does.
    return column.blankZero ? QByteArrayLiteral("#,##0.00;-#,##0.00;") : QByteArrayLiteral("#,##0.00");
}

// ---- tables ----------------------------------------------------------------------

QList<int> ReportTable::visibleColumns() const
{
    QList<int> r;
    for (int c = 0; c < columns.size(); ++c)
        if (columns[c].visible)
            r << c;
    return r;
}

void ReportTable::removeColumns(const QStringList& fields)
{
    for (qsizetype c = columns.size() - 1; c >= 0; --c) {
        if (!fields.contains(columns[c].field))
            continue;
        columns.removeAt(c);
        for (QVariantList& row : rows)
            if (c < row.size())
                row.removeAt(c);
        QHash<int, QString> texts;
        for (auto it = footerTexts.cbegin(); it != footerTexts.cend(); ++it)
            if (it.key() != c)
                texts.insert(it.key() > c ? it.key() - 1 : it.key(), it.value());
        footerTexts = texts;
    }
}

bool ReportTable::hasTwoLevelTitles() const
{
    for (const ReportColumn& c : columns)
        if (c.visible && c.caption.contains('|'))
            return true;
    return false;
}

double ReportTable::footerSum(int c) const
{
    const ColumnKind kind = columns.value(c).kind;
    double total = 0;
    for (const QVariantList& row : rows) {
        const QVariant& v = row.value(c);
        if (isBlank(v))
            continue;
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (ok && !std::isnan(d))
            total += d;
    }
    // Added as held, not as shown; a sum of amounts is an amount, to the cent.
    return kind == ColumnKind::Amount ? RoundMoney(total) : total;
}

QString ReportTable::footerText(int c) const
{
    if (footerTexts.contains(c))
        return footerTexts.value(c);
    if (c < 0 || c >= columns.size() || !columns[c].sum)
        return {};
    return FormatValue(columns[c].kind, columns[c].blankZero && !footerShowsZero, footerSum(c));
}

ReportSource ReportSource::Of(const ReportTable& table)
{
    ReportSource s;
    s.title = table.title;
    s.headLines = table.headLines;
    const QList<int> cols = table.visibleColumns();
    for (int c : cols) {
        s.columns << table.columns[c];
        if (table.footer) {
            const bool isSum = table.columns[c].sum && !table.footerTexts.contains(c);
            s.footerTexts << table.footerText(c);
            s.footerSums << (isSum ? table.footerSum(c) : 0.0);
            s.footerIsSum << isSum;
        }
    }
    s.rowCount = int(table.rows.size());
    s.footer = table.footer;
    s.cell = [&table, cols](int row, int column) { return table.rows[row].value(cols[column]); };
    return s;
}
