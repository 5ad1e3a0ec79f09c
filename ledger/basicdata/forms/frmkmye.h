#pragma once
#include <QAbstractTableModel>
#include <functional>

#include "ledger/basicdata/openingbalances.h"
#include "ledger/shell/forms/mdichildform.h"
#include "ledger/shell/ledgercontext.h"

class QAction;
class QComboBox;
class QLabel;
class QWidget;
class VGrid;

// The accounts of one type with their opening balances. Only the values of
// leaf accounts are editable, and only while the entry is open; a change goes
// to the database at once (through the commit callback) and the rows are read again.
class OpeningRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { KmCode, KmName, Fx, Jje, Jsl, Dje, Dsl, HsCode2, ColumnCount };

    explicit OpeningRowsModel(QObject* parent);
    QList<OpeningRow> rows;
    bool ReadOnly = false;
    // Stores the new values of a row; false when nothing was stored.
    std::function<bool(int row, const OpeningValues& values)> commit;
    void setRowsList(QList<OpeningRow> r);

    int rowCount(const QModelIndex& = {}) const override { return int(rows.size()); }
    int columnCount(const QModelIndex& = {}) const override { return ColumnCount; }
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
};

// "期初余额": the opening balances of the account year, entered on leaf
// accounts and rolled up at once, checked by the trial balance and closed by "确定".
class TfrmKmye : public MdiChildForm {
    Q_OBJECT
public:
    explicit TfrmKmye(const LedgerContext& ctx, QWidget* parent = nullptr);

    QAction *btnCheck, *btnOk, *btnPrint, *btnClose;
    QWidget* pnlHeader;
    QComboBox* cboType;
    VGrid* grid;
    OpeningRowsModel* tmp;

    // The item dialog; replaced by tests. Runs it for the account and returns true on OK.
    std::function<bool(const QString& kmcode, const QString& hsTypes)> EditItemBalances;

    void FormCreate();
    void LoadKmTypes();
    void cboTypeChange();
    void gridCellClick(const QModelIndex& index);
    void btnCheckClick();
    void btnOkClick();
    void btnPrintClick();

private:
    bool storeRow(int row, const OpeningValues& values);
    // Reads the rows of the type again and moves to the account's row.
    void reload(const QString& kmcode, int column);
    void setReadOnly(bool readOnly);

    LedgerContext m_dm;
};
