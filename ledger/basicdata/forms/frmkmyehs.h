#pragma once
#include <QAbstractTableModel>
#include <QDialog>
#include <functional>

#include "ledger/basicdata/openingbalances.h"
#include "ledger/shell/ledgercontext.h"

class QPushButton;
class QToolButton;
class QWidget;
class BalanceCellDelegate;
class VGrid;

// The opening balances of one account per item combination, one row per
// combination: an item column per item type of the account, then the four values.
class ItemBalanceModel : public QAbstractTableModel {
    Q_OBJECT
public:
    ItemBalanceModel(int itemColumns, QObject* parent);
    QList<ItemBalanceRow> rows;
    int itemColumns() const { return m_items; }
    void setRowsList(QList<ItemBalanceRow> r);
    void insertEmptyRow(int at);
    void removeRowAt(int at);
    void setRow(int at, const ItemBalanceRow& row);

    int rowCount(const QModelIndex& = {}) const override { return int(rows.size()); }
    int columnCount(const QModelIndex& = {}) const override { return m_items + 4; }
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // Before a field of the row changes.
    void rowAboutToChange(int row);

private:
    int m_items;
};

// "核算项目余额": set AccountCode and HsTypes, exec(); on OK the account's item
// rows, its own row and its ancestors are saved and the totals are filled.
class TfrmKmyeHs : public QDialog {
    Q_OBJECT
public:
    explicit TfrmKmyeHs(const LedgerContext& ctx, QWidget* parent = nullptr);

    QString AccountCode;
    QString HsTypes;
    double TotalJje = 0, TotalJsl = 0, TotalDje = 0, TotalDsl = 0;

    // The item picker; replaced by tests. True with code and name when one was chosen.
    std::function<bool(const QString& type, QString& code, QString& name)> PickItem;

    VGrid* grid;
    QWidget* DBNavigator1;
    QToolButton *nbFirst, *nbPrior, *nbNext, *nbLast, *nbInsert, *nbDelete, *nbEdit, *nbPost, *nbCancel, *nbRefresh;
    QPushButton* btnYes;
    QPushButton* btnCancel;
    ItemBalanceModel* tmp = nullptr;

    void FormShow();
    void btnYesClick();
    // Stores the row being edited after its check; false (message shown) when refused.
    bool PostPending();
    void CancelPending();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void BuildItemTable();
    void LoadItemBalances();
    bool gridEnter(const QModelIndex& index);
    bool editorEnter(class QLineEdit* editor, const QModelIndex& index);
    void currentRowChanged(const QModelIndex& current, const QModelIndex& previous);
    // A row inserted and left empty: dropped, not refused.
    bool pendingUntouched() const;
    void moveTo(int row);
    void insertRow(int at);
    void deleteRow();
    QToolButton* navButton(const char* name, const QString& hint, int icon);

    LedgerContext m_dm;
    QStringList m_types;
    QStringList m_titles;
    BalanceCellDelegate* m_delegate = nullptr;
    int m_pending = -1;        // the row being edited, not yet checked
    bool m_pendingNew = false; // it was inserted, not loaded
    ItemBalanceRow m_original;
    bool m_loadedAny = false;  // the account had item rows when the dialog opened
    bool m_moving = false;
    bool m_shown = false;
};
