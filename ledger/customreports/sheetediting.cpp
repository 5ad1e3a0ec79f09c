#include "ledger/customreports/sheetediting.h"

#include <QStringList>

namespace Reports {

QString RawText(const Cell& c)
{
    switch (c.kind) {
    case Cell::Empty: return QString();
    case Cell::Text: return c.text;
    case Cell::Number: return GeneralNumber(c.number);
    case Cell::Formula: return '=' + c.text;
    }
    return QString();
}

void SetCellFromInput(Cell& c, const QString& input)
{
    bool ok = false;
    const double d = input.trimmed().toDouble(&ok);
    if (input.isEmpty()) {
        c.kind = Cell::Empty;
        c.text.clear();
    } else if (input.startsWith('=') && input.size() > 1) {
        c.kind = Cell::Formula;
        c.text = input.mid(1);
    } else if (ok) {
        c.kind = Cell::Number;
        c.number = d;
        c.text.clear();
    } else {
        c.kind = Cell::Text;
        c.text = input;
    }
}

QString RangeAsTabText(const Sheet& s, const CellRange& r)
{
    QStringList lines;
    for (int row = r.top; row <= r.bottom; ++row) {
        QStringList line;
        for (int col = r.left; col <= r.right; ++col)
            line << RawText(s.cell(row, col)).replace('\t', ' ').replace('\n', ' ');
        lines << line.join('\t');
    }
    return lines.join('\n');
}

void PasteTabText(Sheet& s, int top, int left, const QString& text)
{
    const QStringList lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        if (i == lines.size() - 1 && lines[i].isEmpty())
            break;
        const QStringList fields = lines[i].split('\t');
        for (int j = 0; j < fields.size(); ++j) {
            Cell& c = s.at(top + i, left + j);
            SetCellFromInput(c, fields[j]);
            if (c.isBlank())
                s.clearCell(top + i, left + j);
        }
    }
}

CellPos NextFound(const QList<CellPos>& found, const CellPos& here)
{
    for (const CellPos& p : found)
        if (here < p)
            return p;
    return found.first();
}

bool FormatChange::isEmpty() const
{
    if (fields != 0 || merge != Qt::PartiallyChecked)
        return false;
    for (Qt::CheckState e : edges)
        if (e != Qt::PartiallyChecked)
            return false;
    return true;
}

void ApplyFormatChange(Workbook& wb, Sheet& s, const CellRange& r, const FormatChange& ch)
{
    if (r.isEmpty())
        return;
    const CellStyle& v = ch.style;
    auto edge = [&](Border& b, FormatChange::Edge e) {
        if (ch.edges[e] == Qt::Checked)
            b = ch.line;
        else if (ch.edges[e] == Qt::Unchecked)
            b = Border{};
    };
    for (int row = r.top; row <= r.bottom; ++row)
        for (int col = r.left; col <= r.right; ++col) {
            CellStyle st = wb.cellStyle(s, row, col);
            const int f = ch.fields;
            if (f & FormatChange::NumberFormat) st.numberFormat = v.numberFormat;
            if (f & FormatChange::HAlignField) st.hAlign = v.hAlign;
            if (f & FormatChange::VAlignField) st.vAlign = v.vAlign;
            if (f & FormatChange::Wrap) st.wrap = v.wrap;
            if (f & FormatChange::FontName) st.fontName = v.fontName;
            if (f & FormatChange::FontSize) st.fontSize = v.fontSize;
            if (f & FormatChange::Bold) st.bold = v.bold;
            if (f & FormatChange::Italic) st.italic = v.italic;
            if (f & FormatChange::Underline) st.underline = v.underline;
            if (f & FormatChange::FontColor) st.fontColor = v.fontColor;
            if (f & FormatChange::Fill) st.fill = v.fill;
            if (f & FormatChange::Locked) st.locked = v.locked;
            edge(st.top, row == r.top ? FormatChange::Top : FormatChange::InsideH);
            edge(st.bottom, row == r.bottom ? FormatChange::Bottom : FormatChange::InsideH);
            edge(st.left, col == r.left ? FormatChange::Left : FormatChange::InsideV);
            edge(st.right, col == r.right ? FormatChange::Right : FormatChange::InsideV);
            if (!(st == wb.cellStyle(s, row, col)))
                wb.setCellStyle(s, row, col, st);
        }
    // A line taken away from an edge goes from the neighbour's facing side too,
    // or the sheet would still show it.
    auto clearFacing = [&](int row, int col, Border CellStyle::*side) {
        if (row < 1 || col < 1 || !s.cells.contains(CellPos{row, col}))
            return;
        CellStyle st = wb.cellStyle(s, row, col);
        if ((st.*side).line == BorderLine::None)
            return;
        st.*side = Border{};
        wb.setCellStyle(s, row, col, st);
    };
    for (int col = r.left; col <= r.right; ++col) {
        if (ch.edges[FormatChange::Top] == Qt::Unchecked)
            clearFacing(r.top - 1, col, &CellStyle::bottom);
        if (ch.edges[FormatChange::Bottom] == Qt::Unchecked)
            clearFacing(r.bottom + 1, col, &CellStyle::top);
    }
    for (int row = r.top; row <= r.bottom; ++row) {
        if (ch.edges[FormatChange::Left] == Qt::Unchecked)
            clearFacing(row, r.left - 1, &CellStyle::right);
        if (ch.edges[FormatChange::Right] == Qt::Unchecked)
            clearFacing(row, r.right + 1, &CellStyle::left);
    }
    if (ch.merge != Qt::PartiallyChecked) {
        s.merges.removeIf([&](const CellRange& m) { return m.intersects(r); });
        if (ch.merge == Qt::Checked && !(r.top == r.bottom && r.left == r.right))
            s.merges << r;
        wb.Modified = true;
    }
}

} // namespace Reports
