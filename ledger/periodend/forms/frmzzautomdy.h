#pragma once
#include <QAbstractTableModel>
#include <QDialog>

#include "ledger/periodend/transfer.h"
#include "ledger/shell/ledgercontext.h"

class QAction;
class QToolBar;
class VGrid;

// The lines of one transfer definition as the editor holds them. At most one
// line is being edited at a time (EditRow); typing into a cell of another line
// starts editing it when none is.
class TransferLinesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Brief, KmCode, HsCode, Dfx, SKmCode, Sfx, SType, SValue, ColumnCount };

    explicit TransferLinesModel(QObject* parent) : QAbstractTableModel(parent) {}
    QList<TransferDefLine> rows;
    int EditRow = -1;
    bool Appended = false; // EditRow is a new line, not yet stored
    void setRowsList(QList<TransferDefLine> r);
    // A new line at the end, being edited at once; its row.
    int appendLine(const TransferDefLine& line);
    // Space on a side or type column: the next value, editing the line.
    bool toggle(const QModelIndex& index);
    bool beginEdit(int row);

    int rowCount(const QModelIndex& = {}) const override { return int(rows.size()); }
    int columnCount(const QModelIndex& = {}) const override { return ColumnCount; }
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void editStateChanged();
};

// "转帐分录定义": the lines of one definition, each a target account and side
// and a source account whose balance gives the amount.
class TfrmZzAutoMdy : public QDialog {
    Q_OBJECT
public:
    TfrmZzAutoMdy(const LedgerContext& ctx, int pid, QWidget* parent = nullptr);

    QToolBar* ToolBar1;
    QAction *btnAppend, *btnMdy, *btnDel, *btnSave, *btnCancel, *btnKm, *btnClose;
    VGrid* grid;
    TransferLinesModel* tmp;

    void FormShow(int xh = 0);
    void btnAppendClick();
    void btnMdyClick();
    void btnDelClick();
    bool btnSaveClick();
    void btnCancelClick();
    void btnKmClick();
    void UpdateButtons();

    void done(int r) override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void commitEditor();
    bool mayClose();
    LedgerContext m_dm;
    int m_pid;
    QString m_lastBrief; // the summary of the last line saved here, for the next new line
};
