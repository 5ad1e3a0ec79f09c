#pragma once
#include <QAbstractTableModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>

#include "ledger/vouchers/forms/currencyedit.h"
#include "ledger/vouchers/voucher.h"

// The voucher's lines in memory (the form's tmp): the line rules that hold
// while the book-keeper types — lines filled from the top, the balancing
// proposal when a line is taken up, the debit/credit exclusion, line numbers.
class PzLineModel : public QAbstractTableModel, public RecordEditing {
    Q_OBJECT
public:
    enum Column { ColBrief, ColKm, ColJje, ColDje, ColumnCount };

    explicit PzLineModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // 1 new, 2 modify, 3 view: no line can be edited while viewing.
    int EntryMode = 3;

    // The stored lines (or none for a new voucher), padded with blank lines to five.
    void loadLines(const QList<VoucherLine>& stored);
    const QList<VoucherLine>& lines() const { return m_lines; }
    const VoucherLine& line(int row) const { return m_lines[row]; }
    // Sets fields of a line directly (account taken, dialogs' results); puts it into editing first.
    bool updateLine(int row, const std::function<void(VoucherLine&)>& change);

    // RecordEditing: a line may be taken up when the line above has an account.
    bool editRecord(int row) override;
    bool recordEditable(int row) const override;
    int editingRow() const { return m_editing; }
    bool editingNew() const { return m_editingNew; }
    // Ends the edit of a line that passed its check: the account is accepted.
    void commitEdit(const QString& jstp, bool setJstp, const QString& jsno, bool setJsno, const QString& hscode);
    // Drops the edit: the line as it was.
    void cancelEdit();
    // The line being edited holds what the user put in: an account (or text
    // for one), an amount other than the proposal, or — on a line accepted
    // before — any change. Dropping such an edit is asked first.
    bool editHoldsInput() const;
    // The line being edited had been accepted before: dropping the edit keeps it as it was.
    bool editingAcceptedLine() const { return m_editing >= 0 && m_backup.hasAccount(); }
    // A line not yet filled starts with the abstract of the line above; shown,
    // not yet taken up, so leaving the line untouched leaves nothing to check.
    void proposeBrief(int row);
    // The cash-flow item of a line: a classification beside the line, set
    // without taking the line up for editing (no amount or account changes).
    void setCashFlowItem(int row, const QString& code);

    // A new line at the end; refused while the last line has no account. Returns its row or -1.
    int appendLine();
    // Removes a line; fewer than six left get a blank one, the accepted accounts are rebuilt.
    void deleteLine(int row);

    QStringList LineAccounts; // entry k: the account of line k as last accepted; grows with the lines
    int NextLineNo = 1;

    // The footer sums: every line, rounded to cents.
    double debitTotal() const;
    double creditTotal() const;

signals:
    // The user typed an amount into a line with an account: ask for quantity or currency.
    void amountEntered(int row, int column);
    void totalsChanged();

private:
    void proposeBalance(int row);
    void rebuildLineAccounts();
    VoucherLine blankLine();
    QList<VoucherLine> m_lines;
    int m_editing = -1;
    bool m_editingNew = false;
    VoucherLine m_backup;
    VoucherLine m_started; // as editing began, the proposal included
    bool m_inAmountChange = false;
};

// The current line's auxiliary items (the form's tmpHs).
class PzItemModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit PzItemModel(QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    bool Editable = false;
    void setRows(const QList<VoucherItemRow>& rows);
    const QList<VoucherItemRow>& rows() const { return m_rows; }
    void setItem(int row, const QString& code, const QString& name);
    void clearItem(int row);

signals:
    void itemTyped(int row);

private:
    QList<VoucherItemRow> m_rows;
};

// Vetoes moving the current line while the line being edited fails its check.
class PzSelectionModel : public QItemSelectionModel {
    Q_OBJECT
public:
    using QItemSelectionModel::QItemSelectionModel;
    std::function<bool(int from, int to)> canLeaveRow;
    // Asked first when the current cell is an account cell being left.
    std::function<bool()> canLeaveAccountCell;
    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;
};

// The amount columns' title: the caption above, the digit places below.
class PzHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit PzHeader(QWidget* parent = nullptr);
    const TlvxCustomCurrencyEdit* cells = nullptr;

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* p, const QRect& rect, int section) const override;
};

// The line grid: an editor per text cell, amounts painted as digit cells by
// the money-cell editor, keys as a book-keeper expects them.
class PzGrid : public QTableView {
    Q_OBJECT
public:
    explicit PzGrid(QWidget* parent = nullptr);
    // Hands the open text editor's value to the model and closes it; false when none was open.
    bool commitEditor();
    // Closes the open text editor without handing its text to the model.
    void discardEditor();
    // The account cell's editor is being left (Tab, focus elsewhere): false keeps it open.
    std::function<bool(int key)> leaveAccountEditor;
    QWidget* openEditor() const { return m_editor; }
    void setOpenEditor(QWidget* w) { m_editor = w; }
    std::function<bool(QKeyEvent*)> keyHook; // the form's key handling; true when it took the key
    // A double click on a cell that is picked from a list (the account): true when it opened the list.
    std::function<bool(const QModelIndex&)> pickHook;
    using QTableView::edit;
    const TlvxCustomCurrencyEdit* cells = nullptr;
    QStringList briefs; // the pick list of abstracts

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    QPointer<QWidget> m_editor;
};

class PzDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    PzDelegate(PzGrid* grid);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    PzGrid* m_grid;
};

// The footer row under the grid: "合    计：" and the two sums as digit cells.
class PzFooter : public QWidget {
    Q_OBJECT
public:
    PzFooter(PzGrid* grid, PzLineModel* model, QWidget* parent = nullptr);
    const TlvxCustomCurrencyEdit* cells = nullptr;
    QString debitText() const;  // "0.00"
    QString creditText() const;

protected:
    void paintEvent(QPaintEvent*) override;
    QSize sizeHint() const override { return {100, 30}; }

private:
    PzGrid* m_grid;
    PzLineModel* m_model;
};
