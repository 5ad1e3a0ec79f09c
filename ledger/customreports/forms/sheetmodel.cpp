#include "ledger/customreports/forms/sheetmodel.h"

#include <QFont>
#include <QHeaderView>
#include <QPainter>
#include <QTableView>

using namespace Reports;

namespace {
QColor qcolor(Color c) { return QColor::fromRgb(QRgb(0xFF000000u | quint32(c))); }
} // namespace

SheetModel::SheetModel(Workbook& wb, QObject* parent) : QAbstractTableModel(parent), m_wb(wb) {}

void SheetModel::setSheet(int index)
{
    beginResetModel();
    m_sheet = qBound(0, index, m_wb.NumSheets() - 1);
    endResetModel();
}

void SheetModel::refresh()
{
    beginResetModel();
    m_sheet = qBound(0, m_sheet, m_wb.NumSheets() - 1);
    endResetModel();
}

int SheetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : qMax(MinRows, m_wb.sheet(m_sheet).LastRow() + 20);
}

int SheetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : qMax(MinCols, m_wb.sheet(m_sheet).LastCol() + 5);
}

QVariant SheetModel::data(const QModelIndex& index, int role) const
{
    const Sheet& s = m_wb.sheet(m_sheet);
    const int r = index.row() + 1, c = index.column() + 1;
    const Cell& cell = s.cell(r, c);
    const CellStyle& st = m_wb.style(cell.style);
    switch (role) {
    case Qt::DisplayRole: return ShownText(m_wb, s, r, c);
    case Qt::EditRole:
    case RawRole: return RawText(cell);
    case Qt::FontRole: {
        QFont f(st.fontName.isEmpty() ? m_wb.defaultFontName : st.fontName);
        f.setPointSizeF(st.fontSize > 0 ? st.fontSize : m_wb.defaultFontSize);
        f.setBold(st.bold);
        f.setItalic(st.italic);
        f.setUnderline(st.underline);
        return f;
    }
    case Qt::ForegroundRole: return st.fontColor == NoColor ? QVariant() : QVariant(qcolor(st.fontColor));
    case Qt::BackgroundRole: return st.fill == NoColor ? QVariant() : QVariant(qcolor(st.fill));
    case Qt::TextAlignmentRole: {
        Qt::Alignment a;
        const bool number = cell.kind == Cell::Number || (cell.kind == Cell::Formula && !cell.cachedIsText);
        switch (st.hAlign) {
        case HAlign::General: a = number ? Qt::AlignRight : Qt::AlignLeft; break;
        case HAlign::Left: a = Qt::AlignLeft; break;
        case HAlign::Center: a = Qt::AlignHCenter; break;
        case HAlign::Right: a = Qt::AlignRight; break;
        }
        a |= st.vAlign == VAlign::Top ? Qt::AlignTop : st.vAlign == VAlign::Center ? Qt::AlignVCenter : Qt::AlignBottom;
        return int(a);
    }
    case StyleRole: return cell.style;
    default: return QVariant();
    }
}

bool SheetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    const int r = index.row() + 1, c = index.column() + 1;
    const QString before = RawText(std::as_const(m_wb).sheet(m_sheet).cell(r, c));
    const QString input = value.toString();
    if (before == input)
        return false;
    // The undo step copies the workbook first: a sheet taken for writing
    // before that copy would change the copy too.
    if (beforeEdit)
        beforeEdit();
    Sheet& s = m_wb.sheet(m_sheet);
    Cell& cell = s.at(r, c);
    SetCellFromInput(cell, input);
    if (cell.isBlank())
        s.clearCell(r, c);
    m_wb.Modified = true;
    if (onEdited)
        onEdited(r, c, before);
    emit dataChanged(this->index(0, 0), this->index(rowCount() - 1, columnCount() - 1));
    return true;
}

Qt::ItemFlags SheetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    const Sheet& s = m_wb.sheet(m_sheet);
    const bool locked = m_wb.style(s.cell(index.row() + 1, index.column() + 1).style).locked;
    if (!(s.settings.protectedSheet && locked))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant SheetModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, o, role);
    return o == Qt::Horizontal ? ColumnName(section + 1) : QString::number(section + 1);
}

void SheetDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const Cell& c = m_model->sheet().cell(index.row() + 1, index.column() + 1);
    // Text wraps only in cells formatted to wrap; else a long formula would
    // show its last line alone at the cell's bottom.
    if (m_wb.style(c.style).wrap)
        option->features |= QStyleOptionViewItem::WrapText;
    else
        option->features &= ~QStyleOptionViewItem::WrapText;
    const bool number = c.kind == Cell::Number || (c.kind == Cell::Formula && !c.cachedIsText);
    if (!number || option->text.isEmpty())
        return;
    const int room = option->rect.width() - 8; // the item's own margins
    const QFontMetrics fm(option->font);
    if (room <= 0 || fm.horizontalAdvance(option->text) <= room)
        return;
    option->textElideMode = Qt::ElideNone;
    // The general form gives up decimals first, as spreadsheets do.
    if (m_wb.style(c.style).numberFormat.isEmpty() && option->text.contains('.') && !option->text.contains('e')) {
        for (int decimals = int(option->text.section('.', 1).size()) - 1; decimals >= 0; --decimals) {
            const QString shorter = QString::number(c.number, 'f', decimals);
            if (fm.horizontalAdvance(shorter) <= room) {
                option->text = shorter;
                return;
            }
        }
    }
    option->text = QString(qMax(1, room / qMax(1, fm.horizontalAdvance(QLatin1Char('#')))), QLatin1Char('#'));
}

void SheetDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(p, option, index);
    const Sheet& s = m_model->sheet();
    const CellRange m = s.mergeAt(index.row() + 1, index.column() + 1);
    // A merged area takes the borders of its first cell.
    const Cell& cell = m.isEmpty() ? s.cell(index.row() + 1, index.column() + 1) : s.cell(m.top, m.left);
    const CellStyle& st = m_wb.style(cell.style);
    const QRect r = option.rect;
    auto line = [&](const Border& b, QPoint a, QPoint z) {
        if (b.line == BorderLine::None)
            return;
        QPen pen(b.color == NoColor ? QColor(Qt::black) : qcolor(b.color));
        pen.setWidth(b.line == BorderLine::Medium ? 2 : b.line == BorderLine::Thick ? 3 : 1);
        if (b.line == BorderLine::Dashed)
            pen.setStyle(Qt::DashLine);
        else if (b.line == BorderLine::Dotted)
            pen.setStyle(Qt::DotLine);
        p->save();
        p->setPen(pen);
        p->drawLine(a, z);
        p->restore();
    };
    line(st.left, r.topLeft(), r.bottomLeft());
    line(st.right, r.topRight(), r.bottomRight());
    line(st.top, r.topLeft(), r.topRight());
    line(st.bottom, r.bottomLeft(), r.bottomRight());
}

void ApplySheetLayout(QTableView* view, const Sheet& sheet, int zoom)
{
    view->clearSpans();
    for (const CellRange& m : sheet.merges)
        view->setSpan(m.top - 1, m.left - 1, m.bottom - m.top + 1, m.right - m.left + 1);
    const double z = qBound(10, zoom, 400) / 100.0;
    QHeaderView* h = view->horizontalHeader();
    QHeaderView* v = view->verticalHeader();
    const int charWidth = 8; // pixels of one character of the default font at 100%
    for (int c = 0; c < view->model()->columnCount(); ++c) {
        view->setColumnWidth(c, int(sheet.colWidths.value(c + 1, 8.43) * charWidth * z + 5));
        h->setSectionHidden(c, sheet.hiddenCols.contains(c + 1));
    }
    for (int r = 0; r < view->model()->rowCount(); ++r) {
        view->setRowHeight(r, int(sheet.rowHeights.value(r + 1, 15) * 96.0 / 72.0 * z));
        v->setSectionHidden(r, sheet.hiddenRows.contains(r + 1));
    }
    view->setShowGrid(sheet.settings.showGridLines);
}
