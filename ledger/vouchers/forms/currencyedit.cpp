#include "ledger/vouchers/forms/currencyedit.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolTip>
#include <qdrawutil.h>

void PaintAmountCells(QPainter& p, const QRect& rect, const AmountCellStyle& st, double value, bool focused, int caretCell,
                      bool selected)
{
    p.save();
    const AmountCellOptions& o = st.cells;
    const AmountCellGeometry g = ComputeAmountCellGeometry(rect.width(), o);
    const bool negative = value < 0;
    const QColor bg = focused ? st.focusedColor : (negative && st.showNegativeColor ? st.negativeColor : st.color);
    p.fillRect(rect, bg);
    for (int i = 1; i < o.digitalNumber; ++i) {
        QColor c;
        switch (AmountLineBefore(i, o)) {
        case AmountLine::Decimal: c = st.decimalSeparatorColor; break;
        case AmountLine::Kilobit: c = st.kilobitSeparatorColor; break;
        case AmountLine::Grid: c = st.gridLineColor; break;
        }
        p.fillRect(QRect(rect.left() + g.lineBefore(i), rect.top(), g.lineWidth, rect.height()), c);
    }
    const QFont font = negative && st.showNegativeFont ? st.negativeFont : st.font;
    p.setFont(font);
    const QFontMetrics fm(font);
    const int zeroWidth = fm.horizontalAdvance('0');
    const int zeroHeight = fm.height();
    int y = 0;
    switch (st.textLayout) {
    case AmountTextLayout::Top: y = 0; break;
    case AmountTextLayout::Centre: y = (rect.height() - zeroHeight) / 2 + 1; break;
    case AmountTextLayout::Bottom: y = rect.height() - zeroHeight; break;
    }
    const AmountCellContent content = AmountCellTexts(value, o, focused);
    p.setPen(negative && st.showNegativeFont ? st.negativeTextColor : st.textColor);
    if (selected) {
        // The whole amount is selected: shown as a text field shows its selection.
        int first = -1;
        for (int i = 0; i < content.cells.size() && first < 0; ++i)
            if (!content.cells[i].isEmpty() && i != content.symbolCell)
                first = i;
        if (first >= 0) {
            p.fillRect(QRect(rect.left() + (first == 0 ? 0 : g.cellStart(first)), rect.top() + 2,
                             rect.width() - (first == 0 ? 0 : g.cellStart(first)), rect.height() - 4),
                       st.selectionColor);
            p.setPen(st.selectedTextColor);
        }
    }
    const QPen digitPen = p.pen();
    for (int i = 0; i < content.cells.size(); ++i) {
        const QString& t = content.cells[i];
        if (t.isEmpty())
            continue;
        p.setPen(i == content.symbolCell && selected ? (negative && st.showNegativeFont ? st.negativeTextColor : st.textColor)
                                                     : digitPen);
        int x;
        if (i == content.symbolCell && i == 0)
            x = (g.margin + g.cellWidth - fm.horizontalAdvance(t)) / 2;
        else if (i == content.symbolCell)
            x = g.cellStart(i) + (g.cellWidth - fm.horizontalAdvance(t)) / 2;
        else
            x = g.cellStart(i) + (g.cellWidth - zeroWidth) / 2;
        p.drawText(rect.left() + x, rect.top() + y + fm.ascent(), t);
    }
    if (caretCell >= 0 && caretCell < o.digitalNumber) {
        const int bottom = qMin(y + zeroHeight, rect.height() - 2);
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(QRect(rect.left() + g.cellStart(caretCell) + (g.cellWidth - zeroWidth) / 2 - 1, rect.top() + bottom - 2,
                         zeroWidth + 2, 2),
                   Qt::white);
    }
    p.restore();
}

void DrawAmountCells(QPainter* canvas, const QRect& rect, const TlvxCustomCurrencyEdit& control, double value)
{
    PaintAmountCells(*canvas, rect, control.cellStyle(), value, false);
}

QString TooLongText(int maxLength)
{
    return QStringLiteral("金额的整数部分不能超过%1位").arg(maxLength);
}

// ---- the control ---------------------------------------------------------------------

TlvxCustomCurrencyEdit::TlvxCustomCurrencyEdit(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    resize(121, 25);
    m_style.font = font();
    m_style.negativeFont = font();
    m_style.color = palette().color(QPalette::Base);
    m_style.selectionColor = palette().color(QPalette::Active, QPalette::Highlight);
    m_style.selectedTextColor = palette().color(QPalette::Active, QPalette::HighlightedText);
    m_state = AmountStateFromValue(0, m_style.cells);
}

void TlvxCustomCurrencyEdit::setDigitalNumber(int n)
{
    if (n < m_style.cells.decimalNumber || n > 18 || n < 1)
        return;
    m_style.cells.digitalNumber = n;
    applyFixedWidth();
    update();
}

void TlvxCustomCurrencyEdit::setDecimalNumber(int n)
{
    if (n < 0 || n > m_style.cells.digitalNumber - 1)
        return;
    const double v = value();
    m_style.cells.decimalNumber = n;
    const bool selected = m_state.selected;
    m_state = AmountStateFromValue(v, m_style.cells);
    m_state.selected = selected;
    update();
}

void TlvxCustomCurrencyEdit::setMaxLength(int n)
{
    if (n < 0 || n > 18)
        return;
    m_style.cells.maxLength = n;
}

void TlvxCustomCurrencyEdit::setCellWidth(int w)
{
    m_style.cells.cellWidth = w;
    applyFixedWidth();
    update();
}

void TlvxCustomCurrencyEdit::setGridLineWidth(int w)
{
    m_style.cells.gridLineWidth = qMax(0, w);
    applyFixedWidth();
    update();
}

void TlvxCustomCurrencyEdit::setGridLineColor(const QColor& c) { m_style.gridLineColor = c; update(); }
void TlvxCustomCurrencyEdit::setKilobitSeparatorColor(const QColor& c) { m_style.kilobitSeparatorColor = c; update(); }
void TlvxCustomCurrencyEdit::setDecimalSeparatorColor(const QColor& c) { m_style.decimalSeparatorColor = c; update(); }
void TlvxCustomCurrencyEdit::setCurrencySymbol(const QString& s) { m_style.cells.currencySymbol = s; update(); }
void TlvxCustomCurrencyEdit::setCurrencySymbolAligned(bool on) { m_style.cells.currencySymbolAligned = on; update(); }
void TlvxCustomCurrencyEdit::setFocusedColor(const QColor& c) { m_style.focusedColor = c; update(); }
void TlvxCustomCurrencyEdit::setNegativeColor(const QColor& c) { m_style.negativeColor = c; update(); }
void TlvxCustomCurrencyEdit::setNegativeFont(const QFont& f, const QColor& color)
{
    m_style.negativeFont = f;
    m_style.negativeTextColor = color;
    update();
}
void TlvxCustomCurrencyEdit::setShowNegativeColor(bool on) { m_style.showNegativeColor = on; update(); }
void TlvxCustomCurrencyEdit::setShowNegativeFont(bool on) { m_style.showNegativeFont = on; update(); }
void TlvxCustomCurrencyEdit::setShowNegativeSign(bool on) { m_style.cells.showNegativeSign = on; update(); }
void TlvxCustomCurrencyEdit::setTextLayout(AmountTextLayout l) { m_style.textLayout = l; update(); }
void TlvxCustomCurrencyEdit::setZeroEmpty(bool on) { m_style.cells.zeroEmpty = on; update(); }
void TlvxCustomCurrencyEdit::setColor(const QColor& c) { m_style.color = c; update(); }
void TlvxCustomCurrencyEdit::setBorderStyle(Border b) { m_border = b; update(); }

void TlvxCustomCurrencyEdit::applyFixedWidth()
{
    if (m_style.cells.cellWidth >= 0) {
        const int frame = m_border == Border::Single ? 4 : 0;
        resize(AmountCellsFixedWidth(m_style.cells) + frame, height());
    }
}

double TlvxCustomCurrencyEdit::value() const { return AmountStateValue(m_state); }

void TlvxCustomCurrencyEdit::loadValue(double v)
{
    // A value put in from outside (a proposal, the balancing amount) stays selected when the amount was.
    const bool selected = m_state.selected;
    m_state = AmountStateFromValue(v, m_style.cells);
    m_state.selected = selected;
    m_inChange = false;
    update();
}

void TlvxCustomCurrencyEdit::selectAll()
{
    m_state.selected = true;
    m_state.caret = int(m_state.text.size());
    update();
}

int TlvxCustomCurrencyEdit::cursorCell() const { return AmountCursorCell(m_state, m_style.cells); }

bool TlvxCustomCurrencyEdit::DoBeforeChange()
{
    emit beforeChange();
    return true;
}

void TlvxCustomCurrencyEdit::DoMoveOut(int key, Qt::KeyboardModifiers modifiers) { emit moveOut(key, modifiers); }

void TlvxCustomCurrencyEdit::DoChange() { emit changed(); }

QRect TlvxCustomCurrencyEdit::cellsRect() const
{
    return m_border == Border::Single ? rect().adjusted(2, 2, -2, -2) : rect();
}

void TlvxCustomCurrencyEdit::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (m_border == Border::Single)
        qDrawShadePanel(&p, rect(), palette(), true, 2);
    const bool selected = hasFocus() && m_state.selected;
    PaintAmountCells(p, cellsRect(), m_style, value(), hasFocus(), hasFocus() && m_caretOn && !selected ? cursorCell() : -1,
                     selected);
}

bool TlvxCustomCurrencyEdit::event(QEvent* e)
{
    // Tab stays with the focus chain; every other key reaches keyPressEvent.
    if (e->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Keys with Ctrl or Alt stay free for the window's commands (Ctrl+Delete excepted).
        const bool command = (k->modifiers() & (Qt::AltModifier | Qt::ControlModifier))
                             && !(k->key() == Qt::Key_Delete || k->key() == Qt::Key_Left || k->key() == Qt::Key_Right);
        if (k->key() != Qt::Key_Tab && k->key() != Qt::Key_Backtab && !command) {
            e->accept();
            return true;
        }
    }
    return QWidget::event(e);
}

void TlvxCustomCurrencyEdit::keyPressEvent(QKeyEvent* e)
{
    const int key = e->key();
    if (key == Qt::Key_Escape && handleEscape()) {
        e->accept();
        return;
    }
    const bool changingKey = (key >= Qt::Key_0 && key <= Qt::Key_9) || key == Qt::Key_Backspace || key == Qt::Key_Delete
                             || key == Qt::Key_Minus || key == Qt::Key_Plus;
    if (m_editLocked && changingKey) {
        e->accept();
        emit editRefused();
        return;
    }
    AmountEditState next = m_state;
    const AmountKeyResult r = ApplyAmountKey(next, key, e->modifiers(), m_style.cells, m_editLocked, m_moveOutAllowed);
    // A key the cells do not use, or one that leaves them, goes to whoever
    // listens; with nobody listening it goes on to the parent as usual.
    if (!r.handled) {
        const bool heard = isSignalConnected(QMetaMethod::fromSignal(&TlvxCustomCurrencyEdit::keyDown));
        e->setAccepted(heard);
        emit keyDown(key, e->modifiers());
        return;
    }
    if (r.tooLong) {
        // Said where the eye is, without stopping the typing with a box.
        QApplication::beep();
        QToolTip::showText(mapToGlobal(QPoint(0, height())), TooLongText(m_style.cells.maxLength), this);
        e->accept();
        return;
    }
    if (r.moveOut) {
        const bool heard = isSignalConnected(QMetaMethod::fromSignal(&TlvxCustomCurrencyEdit::moveOut));
        e->setAccepted(heard);
        DoMoveOut(key, e->modifiers());
        return;
    }
    if (r.changed) {
        if (!m_inChange) {
            if (!DoBeforeChange()) {
                update();
                e->accept();
                return;
            }
            m_inChange = true;
        }
        m_state = next;
        update();
        DoChange();
    } else {
        m_state = next;
        update();
    }
    e->accept();
}

void TlvxCustomCurrencyEdit::mousePressEvent(QMouseEvent* e)
{
    // A click that enters the control selects the whole amount (focusInEvent);
    // a click into the focused control puts the caret where it was clicked.
    if (!hasFocus()) {
        setFocus(Qt::MouseFocusReason);
    } else {
        const QRect r = cellsRect();
        const AmountCellGeometry g = ComputeAmountCellGeometry(r.width(), m_style.cells);
        const int cell = g.cellAt(int(e->position().x()) - r.left(), m_style.cells.digitalNumber);
        if (cell >= 0)
            AmountClickCaret(m_state, m_style.cells, cell);
    }
    update();
    QWidget::mousePressEvent(e);
}

void TlvxCustomCurrencyEdit::focusInEvent(QFocusEvent* e)
{
    // Entering the cells, by key or by mouse, selects the whole amount: a digit typed replaces it.
    selectAll();
    m_caretOn = true;
    if (!m_caretTimer)
        m_caretTimer = startTimer(500);
    update();
    QWidget::focusInEvent(e);
}

void TlvxCustomCurrencyEdit::focusOutEvent(QFocusEvent* e)
{
    stopCaret();
    update();
    QWidget::focusOutEvent(e);
}

void TlvxCustomCurrencyEdit::stopCaret()
{
    if (m_caretTimer) {
        killTimer(m_caretTimer);
        m_caretTimer = 0;
    }
    m_caretOn = false;
}

void TlvxCustomCurrencyEdit::timerEvent(QTimerEvent* e)
{
    if (e->timerId() == m_caretTimer) {
        m_caretOn = !m_caretOn;
        update();
        return;
    }
    QWidget::timerEvent(e);
}

void TlvxCustomCurrencyEdit::changeEvent(QEvent* e)
{
    // The cells draw in the control's font; the negative font keeps its face in step.
    if (e->type() == QEvent::FontChange) {
        const bool sameNegative = m_style.negativeFont == m_style.font;
        m_style.font = font();
        if (sameNegative)
            m_style.negativeFont = font();
        update();
    }
    QWidget::changeEvent(e);
}

void TlvxCustomCurrencyEdit::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    update();
}

// ---- the data-aware control --------------------------------------------------------------

TlvxDBCurrencyEdit::TlvxDBCurrencyEdit(QWidget* parent) : TlvxCustomCurrencyEdit(parent) {}

void TlvxDBCurrencyEdit::setDataLink(QAbstractItemModel* model, const QModelIndex& field)
{
    if (m_model) {
        disconnect(m_dataConn);
        disconnect(m_resetConn);
    }
    m_model = model;
    m_field = field;
    if (m_model) {
        m_dataConn = connect(m_model, &QAbstractItemModel::dataChanged, this, &TlvxDBCurrencyEdit::fieldChanged);
        m_resetConn = connect(m_model, &QAbstractItemModel::modelReset, this, &TlvxDBCurrencyEdit::resetFromField);
    }
    resetFromField();
    // Another cell: entered afresh.
    selectAll();
}

void TlvxDBCurrencyEdit::resetFromField()
{
    // No field (or no model): the value is 0.
    const double v = (m_model && m_field.isValid()) ? m_model->data(m_field, Qt::EditRole).toDouble() : 0.0;
    loadValue(v);
    setEditLocked(!canModify() || !(m_model && m_field.isValid()));
}

void TlvxDBCurrencyEdit::fieldChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    if (!m_field.isValid() || m_inChange)
        return;
    if (m_field.row() >= topLeft.row() && m_field.row() <= bottomRight.row() && m_field.column() >= topLeft.column()
        && m_field.column() <= bottomRight.column())
        loadValue(m_model->data(m_field, Qt::EditRole).toDouble());
}

bool TlvxDBCurrencyEdit::canModify() const
{
    if (m_readOnly || !m_model || !m_field.isValid())
        return false;
    if (!(m_model->flags(m_field) & Qt::ItemIsEditable))
        return false;
    if (auto* rec = dynamic_cast<RecordEditing*>(m_model.data()))
        return rec->recordEditable(m_field.row());
    return true;
}

bool TlvxDBCurrencyEdit::DoBeforeChange()
{
    if (!canModify())
        return false;
    if (auto* rec = dynamic_cast<RecordEditing*>(m_model.data()))
        if (!rec->editRecord(m_field.row()))
            return false;
    return TlvxCustomCurrencyEdit::DoBeforeChange();
}

bool TlvxDBCurrencyEdit::updateRecord()
{
    if (!m_inChange || !m_model || !m_field.isValid())
        return true;
    const double v = value();
    m_inChange = false;
    if (!m_model->setData(m_field, v, Qt::EditRole)) {
        m_inChange = true;
        return false;
    }
    return true;
}

bool TlvxDBCurrencyEdit::handleEscape()
{
    if (!m_inChange)
        return false;
    resetFromField();
    return true;
}

void TlvxDBCurrencyEdit::focusInEvent(QFocusEvent* e)
{
    setEditLocked(!canModify());
    TlvxCustomCurrencyEdit::focusInEvent(e);
}

void TlvxDBCurrencyEdit::focusOutEvent(QFocusEvent* e)
{
    TlvxCustomCurrencyEdit::focusOutEvent(e);
    if (!updateRecord() && isVisible())
        setFocus(Qt::OtherFocusReason);
}
