#pragma once
#include <QAbstractTableModel>
#include <QStringList>
#include <QVariant>

#include "ledger/shell/forms/mdichildform.h"
#include "ledger/shell/ledgercontext.h"

class QGroupBox;
class QPushButton;
class QVBoxLayout;
class VGrid;

// Rows edited in place, one at a time: browsing, editing a row or inserting a
// new one. What a row means and how it is checked and written is the form's.
class RowEditModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class State { Browse, Edit, Insert };
    struct Row {
        QVariant key; // what identifies the stored row (code, order number); invalid for a new row
        QStringList values;
    };

    RowEditModel(int columns, QObject* parent);
    void setRows(QList<Row> rows);
    const Row& row(int r) const { return m_rows.at(r); }
    State state() const { return m_state; }
    int editRow() const { return m_editRow; }
    // The stored values of the row being edited (before the change).
    const Row& original() const { return m_original; }

    // Puts a row into edit mode (nothing while another row is pending).
    bool beginEdit(int r);
    // Appends an empty row in insert mode; its index.
    int append();
    // Discards the pending change.
    void cancel();
    // The pending row was written: browsing again.
    void posted(const QVariant& key);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void stateChanged();

private:
    void setState(State s, int row);
    int m_columns;
    QList<Row> m_rows;
    State m_state = State::Browse;
    int m_editRow = -1;
    Row m_original;
};

// The small code-list windows (currencies, settlement methods, abstracts): a
// grid in a group box and a column of buttons beside it, 添加, 修改, 删除, …,
// 退出; placed at the top left of the area and never maximised.
class CodeListForm : public MdiChildForm {
    Q_OBJECT
public:
    CodeListForm(const LedgerContext& ctx, const QString& formClass, const QString& caption, const QString& groupTitle,
                 QWidget* parent);

    QGroupBox* grpList;
    VGrid* grid;
    QPushButton *btnAppend, *btnMdy, *btnDel, *btnClose;

    void FormActivate() override;

protected:
    void showEvent(QShowEvent* e) override;
    // A further button of the column, before 退出.
    QPushButton* addButton(const char* name, const QString& text);
    LedgerContext m_dm;

private:
    QVBoxLayout* m_buttons;
    bool m_placed = false;
};

// The settlement-method and abstract windows: the grid edited in place, with
// 保存 and 取消, the buttons enabled by whether a row is pending.
class CodeListEditForm : public CodeListForm {
    Q_OBJECT
public:
    CodeListEditForm(const LedgerContext& ctx, const QString& formClass, const QString& caption, const QString& groupTitle,
                     QWidget* parent);

    QPushButton *btnSave, *btnCancel;
    RowEditModel* model() const { return m_model; }

    // Re-reads the rows; the current row goes to the one with that key when given.
    void Reload(const QVariant& currentKey = {});
    // Saves the pending row; false (and said why) when it was refused or failed.
    bool Post();

public slots:
    void btnAppendClick();
    void btnMdyClick();
    void btnDelClick();
    void btnSaveClick();
    void btnCancelClick();
    void DataSource1StateChange();

protected:
    // The stored rows, in list order.
    virtual QList<RowEditModel::Row> ReadRows() = 0;
    // The refusal before a row is written; empty when it may be.
    virtual QString BeforePost(const RowEditModel::Row& row, bool isNew, const RowEditModel::Row& original) = 0;
    // Writes the row; returns its key. Database errors go to the caller.
    virtual QVariant WriteRow(const RowEditModel::Row& row, bool isNew, const RowEditModel::Row& original) = 0;
    // Why the stored row may not go; empty when it may.
    virtual QString DeleteRefusal(const RowEditModel::Row& row) = 0;
    virtual void DeleteRow(const RowEditModel::Row& row) = 0;

    void closeEvent(QCloseEvent* e) override;
    struct EditColumn {
        QString title;
        int width;
        int maxLength = 0; // the stored column's width; 0 for no limit
    };
    void setColumns(const QList<EditColumn>& columns);

private:
    void PostPendingEdit();
    void currentRowChanged(int current, int previous);
    RowEditModel* m_model = nullptr;
    bool m_moving = false;
};
