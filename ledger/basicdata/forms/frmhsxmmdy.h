#pragma once
#include <QDialog>
#include "ledger/shell/ledgercontext.h"

class QPushButton;
class QTableWidget;

// The item dialog ("增加核算项目" / "修改核算项目"): one row per value, the
// code first, then the name, the type's custom fields and the remark.
class TfrmHsxmMdy : public QDialog {
    Q_OBJECT
public:
    explicit TfrmHsxmMdy(const LedgerContext& ctx, QWidget* parent = nullptr);

    int Mode = 1; // 1 add, 2 modify
    QString TypeCode;
    QString OrigItemCode;

    // Rows for TypeCode: code, name, one per custom field, remark.
    void FillItemRows();
    // Modify mode: the values of the stored item into the rows.
    void LoadItem(const QString& code);
    QString Value(int row) const;
    void SetValue(int row, const QString& value);

    QTableWidget* grid;
    QPushButton *btnYes, *btnCancel;

public slots:
    void btnYesClick();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void PostPendingEdit();
    void NextRow();
    LedgerContext m_dm;
};
