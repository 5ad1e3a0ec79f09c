#include "ledger/customreports/workbook.h"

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

} // namespace

static void shiftSheet(Sheet& s, bool rows, int at, int delta)
{
    // Moves a position past the insertion or deletion; false when it was deleted.
    auto shift = [&](CellPos& p) {
        int& k = rows ? p.row : p.col;
        if (k >= at) {
            if (delta < 0 && k < at - delta)
                return false;
            k += delta;
        }
        return true;
    };
    QMap<CellPos, Cell> moved;
    for (auto it = s.cells.constBegin(); it != s.cells.constEnd(); ++it) {
        CellPos p = it.key();
        if (!shift(p))
            continue;
        Cell c = it.value();
        if (c.kind == Cell::Formula)
            c.text = ShiftFormulaReferences(c.text, rows, at, delta);
        moved.insert(p, c);
    }
    s.cells = moved;
    QList<CellRange> merges;
    for (CellRange m : s.merges)
        if (ShiftRange(m, rows, at, delta) && !(m.top == m.bottom && m.left == m.right))
            merges << m;
    s.merges = merges;
    QMap<CellPos, CellComment> comments;
    for (auto it = s.comments.constBegin(); it != s.comments.constEnd(); ++it) {
        CellPos p = it.key();
        if (shift(p))
            comments.insert(p, it.value());
    }
    s.comments = comments;
    QList<ConditionalFormat> conditions;
    for (ConditionalFormat cf : s.conditionalFormats)
        if (ShiftRange(cf.range, rows, at, delta)) {
            for (QString& f : cf.formulas)
                f = ShiftFormulaReferences(f, rows, at, delta);
            conditions << cf;
        }
    s.conditionalFormats = conditions;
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
        && a.colWidths == b.colWidths && a.hiddenRows == b.hiddenRows && a.hiddenCols == b.hiddenCols
        && a.comments == b.comments && a.conditionalFormats == b.conditionalFormats;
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
    // A name of the sheet goes with it.
    const QString name = m_sheets[index].name;
    names.erase(std::remove_if(names.begin(), names.end(), [&](const DefinedName& n) { return n.sheet == name; }), names.end());
    m_sheets.removeAt(index);
    if (current > index || current >= m_sheets.size())
        current = qMax(0, current - 1);
    Modified = true;
}

void Workbook::renameSheet(int index, const QString& name)
{
    for (DefinedName& n : names)
        if (n.sheet == m_sheets[index].name)
            n.sheet = name;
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
    dst.comments = src.comments;
    dst.conditionalFormats = src.conditionalFormats;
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
    if (a.m_sheets.size() != b.m_sheets.size() || a.names != b.names)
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

} // namespace Reports
