#include "ledger/customreports/workbook.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace Reports {

namespace {
const Cell kEmptyCell;

QString colorKey(Color c) { return QString::number(c, 16); }
QString borderKey(const Border& b) { return QString::number(int(b.line)) + colorKey(b.color); }
} // namespace

bool CellStyle::isDefault() const { return key() == CellStyle().key(); }

QString CellStyle::key() const
{
    return QStringList{fontName,
                       QString::number(fontSize),
                       QString::number(int(bold) | int(italic) << 1 | int(underline) << 2 | int(wrap) << 3 | int(locked) << 4),
                       colorKey(fontColor),
                       colorKey(fill),
                       QString::number(int(hAlign)),
                       QString::number(int(vAlign)),
                       borderKey(left),
                       borderKey(right),
                       borderKey(top),
                       borderKey(bottom),
                       numberFormat}
        .join(QChar(0x1f));
}

bool operator==(const Cell& a, const Cell& b)
{
    if (a.kind != b.kind || a.style != b.style)
        return false;
    switch (a.kind) {
    case Cell::Empty: return true;
    case Cell::Text: return a.text == b.text;
    // Files keep 16 significant digits: equal up to the last of them.
    case Cell::Number: return a.number == b.number || std::fabs(a.number - b.number) <= 1e-14 * qMax(std::fabs(a.number), std::fabs(b.number));
    case Cell::Formula: return a.text == b.text;
    }
    return false;
}

bool operator==(const PageSetup& a, const PageSetup& b)
{
    return a.landscape == b.landscape && a.paperSize == b.paperSize && qFuzzyCompare(1 + a.marginLeft, 1 + b.marginLeft)
        && qFuzzyCompare(1 + a.marginRight, 1 + b.marginRight) && qFuzzyCompare(1 + a.marginTop, 1 + b.marginTop)
        && qFuzzyCompare(1 + a.marginBottom, 1 + b.marginBottom) && qFuzzyCompare(1 + a.marginHeader, 1 + b.marginHeader)
        && qFuzzyCompare(1 + a.marginFooter, 1 + b.marginFooter) && a.fitToWidth == b.fitToWidth
        && a.printArea == b.printArea;
}

bool operator==(const SheetSettings& a, const SheetSettings& b)
{
    return a.showGridLines == b.showGridLines && a.showZeroValues == b.showZeroValues && a.zoom == b.zoom
        && a.protectedSheet == b.protectedSheet && a.minRow == b.minRow && a.minCol == b.minCol && a.maxRow == b.maxRow
        && a.maxCol == b.maxCol && a.page == b.page;
}

// ---- Sheet ----

const Cell& Sheet::cell(int row, int col) const
{
    auto it = cells.constFind({row, col});
    return it == cells.constEnd() ? kEmptyCell : *it;
}

Cell& Sheet::at(int row, int col) { return cells[{row, col}]; }

void Sheet::clearCell(int row, int col) { cells.remove({row, col}); }

// The used extent along rows or columns: cells with content or style, and merges.
static int lastUsed(const Sheet& s, bool rows)
{
    int last = 0;
    for (auto it = s.cells.constBegin(); it != s.cells.constEnd(); ++it)
        if (!it->isBlank())
            last = qMax(last, rows ? it.key().row : it.key().col);
    for (const CellRange& m : s.merges)
        last = qMax(last, rows ? m.bottom : m.right);
    return last;
}

int Sheet::LastRow() const { return lastUsed(*this, true); }
int Sheet::LastCol() const { return lastUsed(*this, false); }

namespace {

// Moves index-keyed things (sizes, hidden marks) when rows or columns are inserted or deleted.
template <typename Map>
Map shiftKeys(const Map& in, int at, int delta)
{
    Map out;
    for (auto it = in.constBegin(); it != in.constEnd(); ++it) {
        int k = it.key();
        if (k >= at) {
            if (delta < 0 && k < at - delta)
                continue;
            k += delta;
        }
        out.insert(k, it.value());
    }
    return out;
}

QSet<int> shiftSet(const QSet<int>& in, int at, int delta)
{
    QSet<int> out;
    for (int k : in) {
        if (k >= at) {
            if (delta < 0 && k < at - delta)
                continue;
            k += delta;
        }
        out.insert(k);
    }
    return out;
}

// A merge after rows/columns [at, at+count) are inserted (delta > 0) or deleted (delta < 0).
bool shiftRange(CellRange& r, bool rows, int at, int delta)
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

} // namespace

static void shiftSheet(Sheet& s, bool rows, int at, int delta)
{
    QMap<CellPos, Cell> moved;
    for (auto it = s.cells.constBegin(); it != s.cells.constEnd(); ++it) {
        CellPos p = it.key();
        int& k = rows ? p.row : p.col;
        if (k >= at) {
            if (delta < 0 && k < at - delta)
                continue;
            k += delta;
        }
        Cell c = it.value();
        if (c.kind == Cell::Formula)
            c.text = ShiftFormulaReferences(c.text, rows, at, delta);
        moved.insert(p, c);
    }
    s.cells = moved;
    QList<CellRange> merges;
    for (CellRange m : s.merges)
        if (shiftRange(m, rows, at, delta) && !(m.top == m.bottom && m.left == m.right))
            merges << m;
    s.merges = merges;
    if (rows) {
        s.rowHeights = shiftKeys(s.rowHeights, at, delta);
        s.hiddenRows = shiftSet(s.hiddenRows, at, delta);
    } else {
        s.colWidths = shiftKeys(s.colWidths, at, delta);
        s.hiddenCols = shiftSet(s.hiddenCols, at, delta);
    }
}

void Sheet::insertRows(int row, int count) { if (count > 0) shiftSheet(*this, true, row, count); }
void Sheet::deleteRows(int row, int count) { if (count > 0) shiftSheet(*this, true, row, -count); }
void Sheet::insertCols(int col, int count) { if (count > 0) shiftSheet(*this, false, col, count); }
void Sheet::deleteCols(int col, int count) { if (count > 0) shiftSheet(*this, false, col, -count); }

void Sheet::insertCells(const CellRange& range, bool shiftDown)
{
    if (range.isEmpty())
        return;
    const int n = shiftDown ? range.bottom - range.top + 1 : range.right - range.left + 1;
    QMap<CellPos, Cell> moved;
    for (auto it = cells.constBegin(); it != cells.constEnd(); ++it) {
        CellPos p = it.key();
        if (shiftDown && p.col >= range.left && p.col <= range.right && p.row >= range.top)
            p.row += n;
        else if (!shiftDown && p.row >= range.top && p.row <= range.bottom && p.col >= range.left)
            p.col += n;
        moved.insert(p, it.value());
    }
    cells = moved;
}

void Sheet::deleteCells(const CellRange& range, bool shiftUp)
{
    if (range.isEmpty())
        return;
    const int n = shiftUp ? range.bottom - range.top + 1 : range.right - range.left + 1;
    QMap<CellPos, Cell> moved;
    for (auto it = cells.constBegin(); it != cells.constEnd(); ++it) {
        CellPos p = it.key();
        if (range.contains(p.row, p.col))
            continue;
        if (shiftUp && p.col >= range.left && p.col <= range.right && p.row > range.bottom)
            p.row -= n;
        else if (!shiftUp && p.row >= range.top && p.row <= range.bottom && p.col > range.right)
            p.col -= n;
        moved.insert(p, it.value());
    }
    cells = moved;
    merges.erase(std::remove_if(merges.begin(), merges.end(), [&](const CellRange& m) { return m.intersects(range); }),
                 merges.end());
}

CellRange Sheet::mergeAt(int row, int col) const
{
    for (const CellRange& m : merges)
        if (m.contains(row, col))
            return m;
    return {};
}

bool operator==(const Sheet& a, const Sheet& b)
{
    auto solid = [](const QMap<CellPos, Cell>& cells) {
        QMap<CellPos, Cell> out;
        for (auto it = cells.constBegin(); it != cells.constEnd(); ++it)
            if (!it->isBlank())
                out.insert(it.key(), it.value());
        return out;
    };
    auto sortedMerges = [](QList<CellRange> m) {
        std::sort(m.begin(), m.end(), [](const CellRange& x, const CellRange& y) {
            return std::tie(x.top, x.left, x.bottom, x.right) < std::tie(y.top, y.left, y.bottom, y.right);
        });
        return m;
    };
    return a.name == b.name && a.settings == b.settings && solid(a.cells) == solid(b.cells)
        && sortedMerges(a.merges) == sortedMerges(b.merges) && a.rowHeights == b.rowHeights
        && a.colWidths == b.colWidths && a.hiddenRows == b.hiddenRows && a.hiddenCols == b.hiddenCols;
}

// ---- Workbook ----

Workbook::Workbook()
{
    m_styles << CellStyle();
    m_styleIndex.insert(CellStyle().key(), 0);
    m_sheets << Sheet();
    m_sheets[0].name = QStringLiteral("Sheet1");
}

Workbook Workbook::NewReportWorkbook()
{
    Workbook wb;
    wb.m_sheets[0].name = QStringLiteral("模版");
    wb.defaultFontName = QStringLiteral("宋体");
    wb.defaultFontSize = 12;
    return wb;
}

int Workbook::sheetIndex(const QString& name) const
{
    for (int i = 0; i < m_sheets.size(); ++i)
        if (m_sheets[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

Sheet& Workbook::insertSheet(int index, const QString& name)
{
    index = qBound(0, index, int(m_sheets.size()));
    Sheet s;
    s.name = name;
    m_sheets.insert(index, s);
    if (current >= index && m_sheets.size() > 1)
        ++current;
    Modified = true;
    return m_sheets[index];
}

void Workbook::deleteSheet(int index)
{
    if (index < 0 || index >= m_sheets.size() || m_sheets.size() == 1)
        return;
    m_sheets.removeAt(index);
    if (current > index || current >= m_sheets.size())
        current = qMax(0, current - 1);
    Modified = true;
}

void Workbook::renameSheet(int index, const QString& name)
{
    m_sheets[index].name = name;
    Modified = true;
}

void Workbook::moveSheet(int from, int to)
{
    m_sheets.move(from, to);
    Modified = true;
}

int Workbook::styleIndex(const CellStyle& style)
{
    const QString k = style.key();
    auto it = m_styleIndex.constFind(k);
    if (it != m_styleIndex.constEnd())
        return *it;
    m_styles << style;
    m_styleIndex.insert(k, int(m_styles.size() - 1));
    return int(m_styles.size() - 1);
}

void Workbook::setCellStyle(Sheet& s, int row, int col, const CellStyle& style)
{
    const int idx = styleIndex(style);
    if (idx == 0 && s.cell(row, col).kind == Cell::Empty)
        s.clearCell(row, col);
    else
        s.at(row, col).style = idx;
    Modified = true;
}

void Workbook::copyRange(const Workbook& from, int fromSheet, const CellRange& range, int toSheet, int row, int col)
{
    if (range.isEmpty())
        return;
    // Read first: the source may be the destination.
    const Sheet src = from.m_sheets[fromSheet];
    Sheet& dst = m_sheets[toSheet];
    const int dr = row - range.top, dc = col - range.left;
    const CellRange target{row, col, row + range.bottom - range.top, col + range.right - range.left};
    for (auto it = dst.cells.begin(); it != dst.cells.end();)
        it = target.contains(it.key().row, it.key().col) ? dst.cells.erase(it) : std::next(it);
    dst.merges.erase(std::remove_if(dst.merges.begin(), dst.merges.end(),
                                    [&](const CellRange& m) { return m.intersects(target); }),
                     dst.merges.end());
    for (auto it = src.cells.constBegin(); it != src.cells.constEnd(); ++it) {
        if (!range.contains(it.key().row, it.key().col))
            continue;
        Cell c = it.value();
        if (&from != this)
            c.style = styleIndex(from.m_styles[c.style]);
        if (c.kind == Cell::Formula && (dr || dc))
            c.text = OffsetFormula(c.text, dr, dc);
        dst.cells.insert({it.key().row + dr, it.key().col + dc}, c);
    }
    for (const CellRange& m : src.merges)
        if (m.top >= range.top && m.bottom <= range.bottom && m.left >= range.left && m.right <= range.right)
            dst.merges << CellRange{m.top + dr, m.left + dc, m.bottom + dr, m.right + dc};
    Modified = true;
}

void Workbook::copySheetContent(int fromSheet, int toSheet)
{
    if (fromSheet == toSheet)
        return;
    const Sheet& src = m_sheets[fromSheet];
    Sheet& dst = m_sheets[toSheet];
    dst.cells = src.cells;
    dst.merges = src.merges;
    dst.rowHeights = src.rowHeights;
    dst.colWidths = src.colWidths;
    dst.hiddenRows = src.hiddenRows;
    dst.hiddenCols = src.hiddenCols;
    dst.settings = src.settings;
    Modified = true;
}

namespace {
bool matches(const QString& text, const QString& what, const FindOptions& o)
{
    const Qt::CaseSensitivity cs = o.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    return o.wholeCell ? text.compare(what, cs) == 0 : text.contains(what, cs);
}
QString searchText(const Cell& c, const FindOptions& o)
{
    if (c.kind == Cell::Formula && o.inFormulas)
        return '=' + c.text;
    return DisplayText(c);
}
} // namespace

QList<CellPos> Workbook::find(int sheetIndex, const QString& what, const FindOptions& options) const
{
    QList<CellPos> out;
    if (what.isEmpty())
        return out;
    const Sheet& s = m_sheets[sheetIndex];
    for (auto it = s.cells.constBegin(); it != s.cells.constEnd(); ++it)
        if (it->kind != Cell::Empty && matches(searchText(*it, options), what, options))
            out << it.key();
    return out;
}

int Workbook::replace(int sheetIndex, const QString& what, const QString& with, const FindOptions& options)
{
    if (what.isEmpty())
        return 0;
    int n = 0;
    const Qt::CaseSensitivity cs = options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (Cell& c : m_sheets[sheetIndex].cells) {
        if (c.kind != Cell::Text && c.kind != Cell::Formula)
            continue;
        if (!matches(searchText(c, options), what, options))
            continue;
        if (options.wholeCell)
            c.text = with;
        else
            c.text.replace(what, with, cs);
        ++n;
    }
    if (n)
        Modified = true;
    return n;
}

bool operator==(const Workbook& a, const Workbook& b)
{
    if (a.m_sheets.size() != b.m_sheets.size())
        return false;
    for (int i = 0; i < a.m_sheets.size(); ++i) {
        // Style indexes are private to each workbook: compare the styles they stand for.
        Sheet x = a.m_sheets[i], y = b.m_sheets[i];
        for (auto it = x.cells.begin(); it != x.cells.end(); ++it) {
            const CellStyle& sx = a.m_styles[it->style];
            const CellStyle& sy = b.m_styles[y.cell(it.key().row, it.key().col).style];
            if (!(sx == sy))
                return false;
            it->style = sx.isDefault() ? 0 : 1;
        }
        for (auto it = y.cells.begin(); it != y.cells.end(); ++it)
            it->style = b.m_styles[it->style].isDefault() ? 0 : 1;
        if (!(x == y))
            return false;
    }
    return true;
}

// ---- texts and names ----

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
    QString digits = QString::number(value, 'f', decimals);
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
        if (!shiftRange(r, rows, at, delta))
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
