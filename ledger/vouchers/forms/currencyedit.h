#pragma once
#include <QColor>
#include <QFont>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QWidget>

#include "ledger/vouchers/forms/amountcells.h"

class QAbstractItemModel;
class QPainter;

// A model whose rows are records that must be put into editing before a field
// changes (the voucher's in-memory lines). editRecord may refuse.
class RecordEditing {
public:
    virtual ~RecordEditing() = default;
    virtual bool editRecord(int row) = 0;
    virtual bool recordEditable(int row) const = 0;
};

enum class AmountTextLayout { Top, Centre, Bottom };

// Everything the cells are drawn with; shared by the control and DrawAmountCells.
struct AmountCellStyle {
    AmountCellOptions cells;
    QColor color = QColor(Qt::white);
    QColor gridLineColor = QColor(Qt::lightGray);
    QColor kilobitSeparatorColor = QColor(Qt::black);
    QColor decimalSeparatorColor = QColor(Qt::red);
    QColor focusedColor = QColor(Qt::yellow);
    QColor negativeColor = QColor(Qt::red);
    QFont font;
    QFont negativeFont;
    QColor textColor = QColor(Qt::black);
    QColor negativeTextColor = QColor(Qt::red); // the colour of NegativeFont
    QColor selectionColor = QColor(0, 120, 215);
    QColor selectedTextColor = QColor(Qt::white);
    bool showNegativeColor = false;
    bool showNegativeFont = false;
    AmountTextLayout textLayout = AmountTextLayout::Centre;
};

// Paints the value into the rectangle as the cells show it; focused: the
// control's own look while it has the focus. The painter is left as it was.
void PaintAmountCells(QPainter& p, const QRect& rect, const AmountCellStyle& style, double value, bool focused,
                      int caretCell = -1, bool selected = false);

// What a digit refused for the length of the integer part says.
QString TooLongText(int maxLength);

// The money-cell editor: one digit per cell, thousands and decimal lines, the
// currency symbol left of the amount, the keys of a paper ledger.
class TlvxCustomCurrencyEdit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int DigitalNumber READ DigitalNumber WRITE setDigitalNumber)
    Q_PROPERTY(int DecimalNumber READ DecimalNumber WRITE setDecimalNumber)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE setMaxLength)
    Q_PROPERTY(double Value READ value)

public:
    enum class Border { None, Single };

    explicit TlvxCustomCurrencyEdit(QWidget* parent = nullptr);

    int DigitalNumber() const { return m_style.cells.digitalNumber; }
    void setDigitalNumber(int n);
    int DecimalNumber() const { return m_style.cells.decimalNumber; }
    void setDecimalNumber(int n);
    int MaxLength() const { return m_style.cells.maxLength; }
    void setMaxLength(int n);
    int CellWidth() const { return m_style.cells.cellWidth; }
    void setCellWidth(int w);
    void setGridLineWidth(int w);
    void setGridLineColor(const QColor& c);
    void setKilobitSeparatorColor(const QColor& c);
    void setDecimalSeparatorColor(const QColor& c);
    void setCurrencySymbol(const QString& s);
    void setCurrencySymbolAligned(bool on);
    void setFocusedColor(const QColor& c);
    void setNegativeColor(const QColor& c);
    void setNegativeFont(const QFont& f, const QColor& color = QColor(Qt::red));
    void setShowNegativeColor(bool on);
    void setShowNegativeFont(bool on);
    void setShowNegativeSign(bool on);
    void setTextLayout(AmountTextLayout l);
    void setZeroEmpty(bool on);
    void setColor(const QColor& c);
    bool MoveOutAllowed() const { return m_moveOutAllowed; }
    void setMoveOutAllowed(bool on) { m_moveOutAllowed = on; }
    void setBorderStyle(Border b);

    const AmountCellStyle& cellStyle() const { return m_style; }
    double value() const;
    // The cell where the next digit lands.
    int cursorCell() const;
    // The whole amount selected, as on entering: a digit typed replaces it.
    void selectAll();
    bool amountSelected() const { return m_state.selected; }
    bool EditLocked() const { return m_editLocked; }
    void setEditLocked(bool on) { m_editLocked = on; }
    bool inChange() const { return m_inChange; }

    // A load of the value (from the data link): no event, InChange cleared.
    void loadValue(double v);

    QSize sizeHint() const override { return {121, 25}; }

signals:
    void beforeChange();
    void changed();
    void moveOut(int key, Qt::KeyboardModifiers modifiers);
    // Keys the cells do not use (Enter, Tab, Escape, ...), before they go on.
    void keyDown(int key, Qt::KeyboardModifiers modifiers);
    // A key that would change the amount while it cannot be changed: the owner says why.
    void editRefused();

protected:
    // false drops the change (the record could not be put into editing).
    virtual bool DoBeforeChange();
    virtual void DoMoveOut(int key, Qt::KeyboardModifiers modifiers);
    virtual void DoChange();
    // Escape: false lets the key go on.
    virtual bool handleEscape() { return false; }

    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool event(QEvent* e) override;

    QRect cellsRect() const;
    AmountEditState m_state;
    bool m_inChange = false;

private:
    void applyFixedWidth();
    void stopCaret();
    AmountCellStyle m_style;
    bool m_editLocked = false;
    bool m_moveOutAllowed = false;
    Border m_border = Border::Single;
    int m_caretTimer = 0;
    bool m_caretOn = false;
};

// The editor bound to one field of a record model: the value follows the
// field, a change puts the record into editing, leaving writes the value back.
class TlvxDBCurrencyEdit : public TlvxCustomCurrencyEdit {
    Q_OBJECT
public:
    explicit TlvxDBCurrencyEdit(QWidget* parent = nullptr);

    // DataSource and DataField: the model and the field's index (row = record).
    void setDataLink(QAbstractItemModel* model, const QModelIndex& field);
    QModelIndex dataField() const { return m_field; }
    bool ReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on) { m_readOnly = on; }
    // Writes the value into the field when the user changed it; false when the field refused it.
    bool updateRecord();
    // Loads the field's value again, dropping the user's change.
    void resetFromField();

protected:
    bool DoBeforeChange() override;
    bool handleEscape() override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    bool canModify() const;
    void fieldChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    QPointer<QAbstractItemModel> m_model;
    QPersistentModelIndex m_field;
    bool m_readOnly = false;
    QMetaObject::Connection m_dataConn, m_resetConn;
};

// Paints the value as the control would show it, in its colours, fonts and
// options, on the control's own background (never the focus colour). Used by
// the voucher grids for amount cells and footer sums.
void DrawAmountCells(QPainter* canvas, const QRect& rect, const TlvxCustomCurrencyEdit& control, double value);
