#pragma once
#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <functional>

#include "ledger/customreports/sheetediting.h"
#include "ledger/customreports/workbook.h"

class QTableView;

// One sheet of the workbook as a table: shown text with its number format,
// font, colours and alignment; the raw content (also "?" formulas) to edit.
class SheetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int MinRows = 100, MinCols = 26;
    enum { RawRole = Qt::UserRole + 1, StyleRole };

    explicit SheetModel(Reports::Workbook& wb, QObject* parent = nullptr);
    void setSheet(int index); // resets the model
    int sheetIndex() const { return m_sheet; }
    Reports::Sheet& sheet() { return m_wb.sheet(m_sheet); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    // Called just before a typed entry changes a cell (the undo step) and after
    // it did (recalculation). An entry equal to the cell's content calls neither.
    std::function<void()> beforeEdit;
    std::function<void(int row, int col, const QString& before)> onEdited;
    // Everything may have changed.
    void refresh();

private:
    Reports::Workbook& m_wb;
    int m_sheet = 0;
};

// Paints the borders and fills the table's own drawing leaves out.
class SheetDelegate : public QStyledItemDelegate {
public:
    SheetDelegate(Reports::Workbook& wb, SheetModel* model, QObject* parent = nullptr)
        : QStyledItemDelegate(parent), m_wb(wb), m_model(model) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    // Wrapping as the cell's format says; a number too wide for its cell
    // shows fewer decimals or "###", never a cut-off figure.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    Reports::Workbook& m_wb;
    SheetModel* m_model;
};

// Lays the sheet's merges, sizes, hidden rows and columns and grid lines onto the view.
void ApplySheetLayout(QTableView* view, const Reports::Sheet& sheet, int zoom);
