/*
 * Builds the voucher line grid. PzLineModel holds the lines and lets one row be edited at a time:
 * editRecord takes a backup, setData and updateLine change the row, and commitEdit records the
 * row's account in LineAccounts or cancelEdit restores the backup. A row can be taken up only when
 * the row above has an accepted account, so lines fill from the top. PzItemModel holds at least
 * two item rows for the current line. PzSelectionModel lets callbacks veto leaving a cell or row,
 * while PzGrid, PzHeader and PzDelegate draw amounts as digit cells and pass keys to hooks.
 * PzFooter repaints the totals whenever the model reports that they have changed.
 */
#include "ledger/vouchers/forms/pzlines.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include "common/routines.h"

// ---- lines --------------------------------------------------------------------------------------

PzLineModel::PzLineModel(QObject* parent) : QAbstractTableModel(parent) {}

int PzLineModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_lines.size()); }
int PzLineModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

// Display and edit roles give the same raw values; amounts come back as doubles and the delegate
// does the formatting.
QVariant PzLineModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const VoucherLine& l = m_lines[index.row()];
    switch (index.column()) {
    case ColBrief: return l.brief;
    case ColKm: return l.km;
    case ColJje: return l.jje;
    case ColDje: return l.dje;
    }
    return {};
}

QVariant PzLineModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, o, role);
    switch (section) {
    case ColBrief: return QStringLiteral("摘      要");
    case ColKm: return QStringLiteral("科  目  名  称");
    case ColJje: return QStringLiteral("借 方 金 额");
    case ColDje: return QStringLiteral("贷 方 金 额");
    }
    return {};
}

// Editability is decided per row, so a locked row is locked in every column.
Qt::ItemFlags PzLineModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.isValid() && recordEditable(index.row()))
        f |= Qt::ItemIsEditable;
    return f;
}

// Mode 3 makes every row read-only. Row 0 is always open; any other row needs an accepted account
// on the row above, e.g. LineAccounts ["1001", ""] opens row 1 but not row 2.
bool PzLineModel::recordEditable(int row) const
{
    if (EntryMode == 3 || row < 0 || row >= m_lines.size())
        return false;
    // Lines are filled from the top.
    return row == 0 || (row - 1 < LineAccounts.size() && !LineAccounts[row - 1].isEmpty());
}

// Re-entering the open row returns true without taking a new backup, and another open row refuses.
// The backup is taken before the balance proposal, so cancelling also removes the proposed amount.
// m_started is taken after it, so editHoldsInput does not count the proposal as user input.
bool PzLineModel::editRecord(int row)
{
    if (m_editing == row)
        return true;
    if (m_editing >= 0 || !recordEditable(row))
        return false;
    m_editing = row;
    m_editingNew = false;
    m_backup = m_lines[row];
    proposeBalance(row);
    m_started = m_lines[row];
    return true;
}

// A line with no account before the edit counts as holding input once it has an account, account
// text, or a nonzero amount that differs from the start. For example, a proposed debit of 100 left
// unchanged is not input, but typing 120 is. A line that had an account is compared to m_started
// field by field, using tolerance tests for the numbers.
bool PzLineModel::editHoldsInput() const
{
    if (m_editing < 0)
        return false;
    const VoucherLine& l = m_lines[m_editing];
    const bool amountTyped = (!IsZeroAmount(l.jje) || !IsZeroAmount(l.dje))
                             && (!IsZeroAmount(l.jje - m_started.jje) || !IsZeroAmount(l.dje - m_started.dje));
    if (!m_backup.hasAccount())
        return l.hasAccount() || !l.km.isEmpty() || amountTyped;
    return l.brief != m_started.brief || l.km != m_started.km || l.kmcode != m_started.kmcode
           || !IsZeroAmount(l.jje - m_started.jje) || !IsZeroAmount(l.dje - m_started.dje)
           || !IsZeroQuantity(l.sl - m_started.sl) || !IsZeroQuantity(l.price - m_started.price)
           || !IsZeroAmount(l.wje - m_started.wje) || !IsZeroQuantity(l.hl - m_started.hl);
}

// Copies the brief from the line above onto an untouched, editable row that is not under edit. Row
// 0 has nothing above it to copy from.
void PzLineModel::proposeBrief(int row)
{
    if (EntryMode == 3 || row <= 0 || row >= m_lines.size() || row == m_editing || !recordEditable(row))
        return;
    VoucherLine& l = m_lines[row];
    if (l.hasAccount() || !l.km.isEmpty() || l.brief == m_lines[row - 1].brief)
        return;
    l.brief = m_lines[row - 1].brief;
    emit dataChanged(index(row, ColBrief), index(row, ColBrief));
}

// The cash-flow item is not a grid column, so no dataChanged is emitted. Only mode 3 blocks it; a
// locked row still takes the item.
void PzLineModel::setCashFlowItem(int row, const QString& code)
{
    if (EntryMode == 3 || row < 0 || row >= m_lines.size())
        return;
    m_lines[row].xjxm = code;
    // A line under edit keeps the item should the edit be dropped: the item is not part of it.
    if (row == m_editing) {
        m_backup.xjxm = code;
        m_started.xjxm = code;
    }
}

// For example, if the other lines total debit 500 and credit 300, then diff is 200 and this line
// is proposed a credit of 200.
void PzLineModel::proposeBalance(int row)
{
    // Only the last line taken up gets a proposal; one followed by accepted lines is left alone.
    if (row + 1 < LineAccounts.size() && !LineAccounts[row + 1].isEmpty())
        return;
    // The line's own amounts are left out of the sums, so that taking up a line
    // that already carries an amount proposes what balances the voucher rather
    // than a difference the line itself caused.
    double d = 0, c = 0;
    for (int i = 0; i < m_lines.size(); ++i)
        if (i != row) {
            d += m_lines[i].jje;
            c += m_lines[i].dje;
        }
    // Rounding to cents before the zero test keeps floating-point residue from producing a
    // proposal.
    const double diff = RoundDecimals(d - c, 2);
    if (IsZeroAmount(diff))
        return;
    VoucherLine& l = m_lines[row];
    m_inAmountChange = true;
    // A negative diff means credits exceed the debits, so the line gets the difference as a debit:
    // d 300 and c 500 give diff -200, so jje becomes 200.
    if (diff < 0) {
        l.jje = -diff;
        l.dje = 0;
    } else {
        l.dje = diff;
        l.jje = 0;
    }
    m_inAmountChange = false;
    emit dataChanged(index(row, ColJje), index(row, ColDje));
    emit totalsChanged();
}

// Any edit opens the row through editRecord. It is refused when another row is open or the row is
// locked. The account column stores only the typed text; kmcode is not touched here.
bool PzLineModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    const int row = index.row();
    if (!editRecord(row))
        return false;
    VoucherLine& l = m_lines[row];
    switch (index.column()) {
    case ColBrief:
        l.brief = value.toString();
        break;
    case ColKm:
        l.km = value.toString();
        break;
    case ColJje:
    case ColDje: {
        // Amounts are kept to cents. Only a positive amount typed outside updateLine or
        // proposeBalance clears the opposite side, so a zero or negative entry leaves it alone.
        const double v = RoundDecimals(value.toDouble(), 2);
        const bool debit = index.column() == ColJje;
        (debit ? l.jje : l.dje) = v;
        bool ask = false;
        if (!m_inAmountChange && EntryMode != 3 && v > MoneyEpsilon) {
            // A line is either debit or credit.
            (debit ? l.dje : l.jje) = 0;
            // amountEntered is emitted only for a line that already has an account. It comes after
            // the totals signal and carries the column, which tells the side that was typed.
            ask = l.hasAccount();
        }
        emit dataChanged(this->index(row, ColJje), this->index(row, ColDje));
        emit totalsChanged();
        if (ask)
            emit amountEntered(row, index.column());
        return true;
    }
    default:
        return false;
    }
    // Only the brief and account cases reach this line.
    emit dataChanged(index, index);
    return true;
}

// Runs an arbitrary change inside the row's edit with m_inAmountChange set. While it runs, a
// setData call keeps the opposite amount and does not emit amountEntered. The whole row and the
// totals are then announced.
bool PzLineModel::updateLine(int row, const std::function<void(VoucherLine&)>& change)
{
    if (!editRecord(row))
        return false;
    m_inAmountChange = true;
    change(m_lines[row]);
    m_inAmountChange = false;
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    emit totalsChanged();
    return true;
}

// jstp and jsno are replaced only when their flags say so, but hscode is always replaced, so an
// empty code clears it. Recording kmcode in LineAccounts is what opens the next row; an empty
// kmcode leaves that row locked. No totals signal is needed, because the amounts were announced
// while they were edited.
void PzLineModel::commitEdit(const QString& jstp, bool setJstp, const QString& jsno, bool setJsno, const QString& hscode)
{
    if (m_editing < 0)
        return;
    const int row = m_editing;
    VoucherLine& l = m_lines[row];
    if (setJstp)
        l.jstp = jstp;
    if (setJsno)
        l.jsno = jsno;
    l.hscode = hscode;
    // Grows LineAccounts to cover the row in case it is shorter than the lines.
    while (LineAccounts.size() <= row)
        LineAccounts << QString();
    LineAccounts[row] = l.kmcode;
    m_editing = -1;
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

// Restores the state from before editRecord, which includes removing any proposed balance. The
// totals signal is sent because the amounts may revert.
void PzLineModel::cancelEdit()
{
    if (m_editing < 0)
        return;
    const int row = m_editing;
    m_lines[row] = m_backup;
    m_editing = -1;
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    emit totalsChanged();
}

// For example, with line numbers 1, 2 and 5 and NextLineNo 4, the new line gets 6 and NextLineNo
// becomes 7.
VoucherLine PzLineModel::blankLine()
{
    // Numbers only grow, so that a line added after a deletion never repeats one.
    int maxXh = 0;
    for (const VoucherLine& l : m_lines)
        maxXh = qMax(maxXh, l.xh);
    VoucherLine l;
    l.xh = qMax(NextLineNo, maxXh + 1);
    NextLineNo = l.xh + 1;
    return l;
}

// Any open edit is dropped without restoring its backup. A stored line with no kmcode leaves an
// empty entry in LineAccounts, which locks the rows below it. The grid is padded to five rows, so
// two stored lines get three blanks. blankLine still numbers them past any higher stored number.
void PzLineModel::loadLines(const QList<VoucherLine>& stored)
{
    beginResetModel();
    m_editing = -1;
    m_lines = stored;
    LineAccounts.clear();
    for (const VoucherLine& l : m_lines)
        LineAccounts << l.kmcode;
    NextLineNo = m_lines.isEmpty() ? 1 : m_lines.last().xh + 1;
    while (m_lines.size() < 5) {
        m_lines << blankLine();
        LineAccounts << QString();
    }
    endResetModel();
    emit totalsChanged();
}

// Returns the new row, or -1 in mode 3, during an edit, or when the last row has no accepted
// account.
int PzLineModel::appendLine()
{
    if (EntryMode == 3 || m_editing >= 0 || m_lines.isEmpty())
        return -1;
    const int last = int(m_lines.size()) - 1;
    if (last >= LineAccounts.size() || LineAccounts[last].isEmpty())
        return -1;
    beginInsertRows(QModelIndex(), last + 1, last + 1);
    m_lines << blankLine();
    LineAccounts << QString();
    endInsertRows();
    return last + 1;
}

// Deleting the row under edit drops the edit without restoring it. An edit below the deleted row
// moves up with its row. One blank row is added when five or fewer remain: seven rows become six,
// and six rows stay at six.
void PzLineModel::deleteLine(int row)
{
    if (row < 0 || row >= m_lines.size())
        return;
    if (m_editing == row)
        m_editing = -1;
    else if (m_editing > row)
        --m_editing;
    beginRemoveRows(QModelIndex(), row, row);
    m_lines.removeAt(row);
    endRemoveRows();
    // The padding row is not added to LineAccounts here; rebuildLineAccounts below makes the list
    // the same length as the lines.
    if (m_lines.size() <= 5) {
        beginInsertRows(QModelIndex(), int(m_lines.size()), int(m_lines.size()));
        m_lines << blankLine();
        endInsertRows();
    }
    rebuildLineAccounts();
    emit totalsChanged();
}

// The first line without an account ends the chain: that row and every row after it get an empty
// entry. For example, accounts [A, none, B] become [A, "", ""]. NextLineNo restarts from the
// highest remaining number plus one.
void PzLineModel::rebuildLineAccounts()
{
    LineAccounts.clear();
    bool gap = false;
    int maxXh = 0;
    for (const VoucherLine& l : m_lines) {
        gap = gap || !l.hasAccount();
        LineAccounts << (gap ? QString() : l.kmcode);
        maxXh = qMax(maxXh, l.xh);
    }
    NextLineNo = maxXh + 1;
}

// Sums the raw amounts and rounds once to cents; creditTotal does the same for credits.
double PzLineModel::debitTotal() const
{
    double s = 0;
    for (const VoucherLine& l : m_lines)
        s += l.jje;
    return RoundDecimals(s, 2);
}

double PzLineModel::creditTotal() const
{
    double s = 0;
    for (const VoucherLine& l : m_lines)
        s += l.dje;
    return RoundDecimals(s, 2);
}

// ---- items -------------------------------------------------------------------------------------

PzItemModel::PzItemModel(QObject* parent) : QAbstractTableModel(parent) { m_rows = {{}, {}}; }

int PzItemModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }
int PzItemModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

// Column 0 shows the item type and column 1 the item name.
QVariant PzItemModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const VoucherItemRow& r = m_rows[index.row()];
    return index.column() == 0 ? r.hstype : r.hsname;
}

QVariant PzItemModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && role == Qt::DisplayRole)
        return section == 0 ? QStringLiteral("核算项目类别") : QStringLiteral("核算项目名称");
    return QAbstractTableModel::headerData(section, o, role);
}

// Only the name column can be edited, and only when Editable is set and the row has an item type.
Qt::ItemFlags PzItemModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.isValid() && index.column() == 1 && Editable && !m_rows[index.row()].hstype.isEmpty())
        f |= Qt::ItemIsEditable;
    return f;
}

// Goes through flags, so locked cells refuse. Unchanged text returns true without signals, which
// means itemTyped fires only on a real change.
bool PzItemModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != 1 || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    if (m_rows[index.row()].hsname == value.toString())
        return true;
    m_rows[index.row()].hsname = value.toString();
    emit dataChanged(index, index);
    emit itemTyped(index.row());
    return true;
}

// Pads to two rows, the same as the constructor.
void PzItemModel::setRows(const QList<VoucherItemRow>& rows)
{
    beginResetModel();
    m_rows = rows;
    while (m_rows.size() < 2)
        m_rows << VoucherItemRow{};
    endResetModel();
}

// The row must exist, because nothing here checks it. The name cell shows what ListItem builds
// from the code and the name.
void PzItemModel::setItem(int row, const QString& code, const QString& name)
{
    m_rows[row].hscode = code;
    m_rows[row].hsname = ListItem(code, name);
    emit dataChanged(index(row, 0), index(row, 1));
}

// Clears the chosen item but keeps the item type of the row.
void PzItemModel::clearItem(int row)
{
    m_rows[row].hscode.clear();
    m_rows[row].hsname.clear();
    emit dataChanged(index(row, 0), index(row, 1));
}

// ---- selection, header, grid ----------------------------------------------------------------

void PzSelectionModel::setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command)
{
    // The account cell is checked first: leaving it for any other cell, even on the same row,
    // needs canLeaveAccountCell. Moving to another row then needs canLeaveRow(from, to). A false
    // answer from either keeps the current cell, and a callback that is not set never vetoes.
    const QModelIndex cur = currentIndex();
    if (index.isValid() && cur.isValid() && index != cur && cur.column() == PzLineModel::ColKm && canLeaveAccountCell
        && !canLeaveAccountCell())
        return;
    if (index.isValid() && cur.isValid() && index.row() != cur.row() && canLeaveRow && !canLeaveRow(cur.row(), index.row()))
        return;
    QItemSelectionModel::setCurrentIndex(index, command);
}

PzHeader::PzHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(false);
    setHighlightSections(false);
}

QSize PzHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    // The height allows two text lines, the title above and the digit places below in the amount
    // columns.
    s.setHeight(fontMetrics().height() * 2 + 8);
    return s;
}

// Non-amount sections, and every section when no cell style is set, show only a centred title.
// Amount sections split into a title half and a row of digit-place labels. The separators are
// coloured by kind: decimal, thousands or plain.
void PzHeader::paintSection(QPainter* p, const QRect& rect, int section) const
{
    p->save();
    p->fillRect(rect, palette().color(QPalette::Button));
    p->setPen(palette().color(QPalette::Dark));
    p->drawRect(rect.adjusted(0, 0, -1, -1));
    p->setPen(palette().color(QPalette::ButtonText));
    const QString title = model() ? model()->headerData(section, Qt::Horizontal).toString() : QString();
    const bool amount = section == PzLineModel::ColJje || section == PzLineModel::ColDje;
    if (!amount || !cells) {
        p->drawText(rect, Qt::AlignCenter, title);
        p->restore();
        return;
    }
    const QRect top(rect.left(), rect.top(), rect.width(), rect.height() / 2);
    const QRect bottom(rect.left(), top.bottom() + 1, rect.width(), rect.bottom() - top.bottom());
    p->drawText(top, Qt::AlignCenter, title);
    p->setPen(palette().color(QPalette::Dark));
    p->drawLine(bottom.topLeft(), bottom.topRight());
    // The digit places of a paper ledger, from the right: 分 角 元 十 百 千 万 ...
    static const QString places = QStringLiteral("分角元十百千万十百千亿十百千");
    const AmountCellOptions& o = cells->cellStyle().cells;
    const AmountCellGeometry g = ComputeAmountCellGeometry(bottom.width(), o);
    QFont small = font();
    // The label font is at least 8 px and no larger than a cell or three quarters of the text
    // height.
    small.setPixelSize(qMax(8, qMin(g.cellWidth, fontMetrics().height() * 3 / 4)));
    p->setFont(small);
    // With 2 decimals the rightmost cell is 分. With 0 decimals skip is 2, so the rightmost cell is
    // 元. For example, 11 digits and 2 decimals give the leftmost cell fromRight 10, which is 亿.
    const int skip = 2 - o.decimalNumber; // with fewer decimals the places start further right
    for (int i = 0; i < o.digitalNumber; ++i) {
        const int fromRight = o.digitalNumber - 1 - i + skip;
        if (i > 0) {
            const AmountLine kind = AmountLineBefore(i, o);
            p->fillRect(QRect(bottom.left() + g.lineBefore(i), bottom.top(), g.lineWidth, bottom.height()),
                        kind == AmountLine::Decimal   ? cells->cellStyle().decimalSeparatorColor
                        : kind == AmountLine::Kilobit ? cells->cellStyle().kilobitSeparatorColor
                                                      : cells->cellStyle().gridLineColor);
        }
        // Places beyond the fourteen labels stay blank.
        if (fromRight < places.size()) {
            p->setPen(palette().color(QPalette::ButtonText));
            // The first cell also covers the left margin.
            const QRect cell(bottom.left() + (i == 0 ? 0 : g.cellStart(i)), bottom.top(),
                             i == 0 ? g.margin + g.cellWidth : g.cellWidth, bottom.height());
            p->drawText(cell, Qt::AlignCenter, places.mid(fromRight, 1));
        }
    }
    p->restore();
}

// Tab is not used to move between cells. Rows have a fixed height of 30 px.
PzGrid::PzGrid(QWidget* parent) : QTableView(parent)
{
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(30);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// Returns false when no editor is visible. Otherwise the delegate's setModelData writes the text
// before the editor closes.
bool PzGrid::commitEditor()
{
    QWidget* e = m_editor;
    if (!e || !e->isVisible())
        return false;
    commitData(e);
    closeEditor(e, QAbstractItemDelegate::NoHint);
    m_editor = nullptr;
    return true;
}

// Closes the editor without writing its text, so anything typed is lost.
void PzGrid::discardEditor()
{
    QWidget* e = m_editor;
    m_editor = nullptr;
    if (e)
        closeEditor(e, QAbstractItemDelegate::NoHint);
}

bool PzGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // The amount cells have the money-cell editor laid over them instead.
    if (index.column() == PzLineModel::ColJje || index.column() == PzLineModel::ColDje)
        return false;
    // When pickHook reports that it handled a double-click, no editor opens.
    if (trigger == QAbstractItemView::DoubleClicked && pickHook && pickHook(index))
        return false;
    const bool opened = QTableView::edit(index, trigger, event);
    // If the delegate did not record the editor, the widget at the index is taken.
    if (opened && !m_editor)
        m_editor = indexWidget(index);
    return opened;
}

bool PzGrid::event(QEvent* e)
{
    // Ctrl and Alt keys are the window's commands, not text that starts editing a cell.
    if (e->type() == QEvent::ShortcutOverride) {
        // Leaving the override unaccepted lets Ctrl and Alt shortcuts fire. Delete combinations
        // still reach the grid.
        auto* k = static_cast<QKeyEvent*>(e);
        if ((k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && k->key() != Qt::Key_Delete)
            return false;
    }
    return QTableView::event(e);
}

void PzGrid::keyPressEvent(QKeyEvent* e)
{
    // keyHook sees every key first; a true result stops the grid's own handling.
    if (keyHook && keyHook(e))
        return;
    QTableView::keyPressEvent(e);
}

// ---- delegate ---------------------------------------------------------------------------------

PzDelegate::PzDelegate(PzGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

// Opening an editor starts the row's edit through editRecord, which takes the backup and proposes
// a balance. No editor opens when another row is open or the row is locked. The brief gets an
// editable list of m_grid->briefs that does not add typed text and takes 50 characters. The
// account cell is named edtKm, which eventFilter depends on.
QWidget* PzDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    auto* m = const_cast<PzLineModel*>(qobject_cast<const PzLineModel*>(index.model()));
    if (!m || !m->editRecord(index.row()))
        return nullptr;
    QWidget* editor;
    if (index.column() == PzLineModel::ColBrief) {
        auto* combo = new QComboBox(parent);
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setFrame(false);
        combo->addItems(m_grid->briefs);
        combo->setObjectName(QStringLiteral("edtBrief"));
        combo->lineEdit()->setMaxLength(50);
        editor = combo;
    } else {
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        edit->setObjectName(QStringLiteral("edtKm"));
        editor = edit;
    }
    editor->installEventFilter(const_cast<PzDelegate*>(this));
    m_grid->setOpenEditor(editor);
    return editor;
}

void PzDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // Clearing the current index first stops the list's first entry from replacing the cell's
        // text.
        combo->setCurrentIndex(-1);
        combo->setEditText(text);
        combo->lineEdit()->selectAll(); // typing replaces the cell, as in the other cells
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        edit->setText(text);
    }
}

void PzDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    QString text;
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        text = combo->currentText();
    else if (auto* edit = qobject_cast<QLineEdit*>(editor))
        text = edit->text();
    // Text that has not changed writes nothing to the model.
    if (text != index.data(Qt::EditRole).toString())
        model->setData(index, text);
}

bool PzDelegate::eventFilter(QObject* o, QEvent* e)
{
    // F7 and Alt+Down in an open cell open the cell's list, as they do on the closed cell.
    if (e->type() == QEvent::KeyPress && m_grid->keyHook) {
        // The return value of keyHook decides whether the editor still sees the key.
        auto* k = static_cast<QKeyEvent*>(e);
        if ((k->key() == Qt::Key_F7 && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            || (k->key() == Qt::Key_Down && (k->modifiers() & Qt::AltModifier)))
            return m_grid->keyHook(k);
    }
    // The account cell settles its text itself when it is left: a code is
    // looked up (and an unknown one refused) before anything reaches the line.
    auto* editor = qobject_cast<QLineEdit*>(o);
    // The account handling below applies only to the edtKm editor, and only when
    // leaveAccountEditor is set.
    if (!editor || editor->objectName() != QLatin1String("edtKm") || !m_grid->leaveAccountEditor)
        return QStyledItemDelegate::eventFilter(o, e);
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Enter goes on to the grid, which takes the account up.
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return false;
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            // Tab is swallowed whatever leaveAccountEditor answers.
            m_grid->leaveAccountEditor(key);
            return true;
        }
    }
    if (e->type() == QEvent::FocusOut) {
        // Another window in front (a message, a picker) or a popup: the
        // editor waits, as typed, until the focus comes back.
        const Qt::FocusReason why = static_cast<QFocusEvent*>(e)->reason();
        if (why == Qt::ActiveWindowFocusReason || why == Qt::PopupFocusReason)
            return true;
        // A refused leave puts focus back after the current event. QPointer guards against the
        // editor being destroyed before then. The focus-out is consumed either way.
        if (!m_grid->leaveAccountEditor(0)) {
            QPointer<QLineEdit> keep(editor);
            QMetaObject::invokeMethod(m_grid, [keep] {
                if (keep)
                    keep->setFocus();
            }, Qt::QueuedConnection);
        }
        return true;
    }
    return QStyledItemDelegate::eventFilter(o, e);
}

void PzDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    // Clears the grid's record only if it still points at this editor.
    if (m_grid->openEditor() == editor)
        m_grid->setOpenEditor(nullptr);
    QStyledItemDelegate::destroyEditor(editor, index);
}

// Text cells are left-aligned. Amount cells are drawn as digit cells, so the focus frame is drawn
// here as a dotted rectangle.
void PzDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool amount = index.column() == PzLineModel::ColJje || index.column() == PzLineModel::ColDje;
    if (!amount || !m_grid->cells) {
        QStyleOptionViewItem o = option;
        o.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        QStyledItemDelegate::paint(p, o, index);
        return;
    }
    DrawAmountCells(p, option.rect.adjusted(0, 0, -1, -1), *m_grid->cells, index.data(Qt::EditRole).toDouble());
    if (option.state & QStyle::State_HasFocus) {
        p->save();
        p->setPen(QPen(option.palette.color(QPalette::Highlight), 1, Qt::DotLine));
        p->drawRect(option.rect.adjusted(0, 0, -2, -2));
        p->restore();
    }
}

// ---- footer ---------------------------------------------------------------------------------

PzFooter::PzFooter(PzGrid* grid, PzLineModel* model, QWidget* parent) : QWidget(parent), m_grid(grid), m_model(model)
{
    setMinimumHeight(30);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The footer repaints on total changes, model resets and column resizes. Brief and account
    // edits change no total, so they send no repaint.
    connect(model, &PzLineModel::totalsChanged, this, qOverload<>(&QWidget::update));
    connect(model, &QAbstractItemModel::modelReset, this, qOverload<>(&QWidget::update));
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, qOverload<>(&QWidget::update));
}

QString PzFooter::debitText() const { return QString::number(m_model->debitTotal(), 'f', 2); }
QString PzFooter::creditText() const { return QString::number(m_model->creditTotal(), 'f', 2); }

void PzFooter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    const QHeaderView* h = m_grid->horizontalHeader();
    const int x0 = m_grid->frameWidth();
    // Columns are placed from the header's viewport positions plus the frame width, so the footer
    // lines up with the grid's columns.
    auto sectionRect = [&](int col) {
        return QRect(x0 + h->sectionViewportPosition(col), 0, h->sectionSize(col), height());
    };
    p.setPen(palette().color(QPalette::Dark));
    for (int c = 0; c < PzLineModel::ColumnCount; ++c)
        p.drawRect(sectionRect(c).adjusted(0, 0, -1, -1));
    p.setPen(palette().color(QPalette::ButtonText));
    p.drawText(sectionRect(PzLineModel::ColKm).adjusted(6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("合    计："));
    // The totals use the grid's cell style in bold on the button colour; without a style only the
    // label is drawn.
    if (cells) {
        AmountCellStyle st = cells->cellStyle();
        st.font = bold;
        st.negativeFont.setBold(true);
        st.color = palette().color(QPalette::Button);
        PaintAmountCells(p, sectionRect(PzLineModel::ColJje).adjusted(1, 1, -1, -1), st, m_model->debitTotal(), false);
        PaintAmountCells(p, sectionRect(PzLineModel::ColDje).adjusted(1, 1, -1, -1), st, m_model->creditTotal(), false);
    }
}
