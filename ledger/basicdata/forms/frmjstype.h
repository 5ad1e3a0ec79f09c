#pragma once
#include "ledger/basicdata/forms/codelisteditform.h"

// "结算方式设置": settlement methods edited in the grid.
class TfrmJsType : public CodeListEditForm {
    Q_OBJECT
public:
    explicit TfrmJsType(const LedgerContext& ctx, QWidget* parent = nullptr);

protected:
    QList<RowEditModel::Row> ReadRows() override;
    QString BeforePost(const RowEditModel::Row& row, bool isNew, const RowEditModel::Row& original) override;
    QVariant WriteRow(const RowEditModel::Row& row, bool isNew, const RowEditModel::Row& original) override;
    QString DeleteRefusal(const RowEditModel::Row& row) override;
    void DeleteRow(const RowEditModel::Row& row) override;
};
