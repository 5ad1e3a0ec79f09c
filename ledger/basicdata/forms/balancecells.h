#pragma once
#include <QSet>
#include <QStyledItemDelegate>
#include <functional>

class QLineEdit;
class QTableView;
class VGrid;

// The cells of the opening-balance grids: numbers drawn in their column's
// format, typed into a plain line editor, and Enter moving on to the next cell
// as book-keepers type a whole row from the keyboard.
class BalanceCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit BalanceCellDelegate(VGrid* grid);

    // The item dialog takes no sign: balances there are entered by side.
    bool UnsignedNumbers = false;
    // Enter in an open editor, before the cell is left; true keeps the editor open.
    std::function<bool(QLineEdit* editor, const QModelIndex& index)> EnterInEditor;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool isNumber(int column) const;
    VGrid* m_grid;
};

// True while an editor is open on the view's current cell.
bool EditorOpen(const QTableView* view);
// The next editable cell after the current one, row by row; the current cell
// when there is none.
QModelIndex NextEditableCell(const QTableView* view);
// Enter outside an editor moves to the next cell; the grid's other keys are left alone.
// before (optional) runs first and may take the key (returns true).
void EnterMovesToNextCell(QTableView* view, std::function<bool(const QModelIndex&)> before = {});
