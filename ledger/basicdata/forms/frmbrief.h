#pragma once
#include "ledger/basicdata/forms/codelisteditform.h"

// "摘要设置": the stock abstracts, edited in the grid; a saved one goes last.
class TfrmBrief : public CodeListEditForm {
    Q_OBJECT
public:
    explicit TfrmBrief(const LedgerContext& ctx, QWidget* parent = nullptr);

protected:
    QList<RowEditModel::Row> ReadRows() override;
    QString BeforePost(const RowEditModel::Row& row, bool isNew, const RowEditModel::Row& original) override;
    QVariant WriteRow(const RowEditModel::Row& row, bool isNew, const RowEditModel::Row& original) override;
    QString DeleteRefusal(const RowEditModel::Row& row) override;
    void DeleteRow(const RowEditModel::Row& row) override;
};
