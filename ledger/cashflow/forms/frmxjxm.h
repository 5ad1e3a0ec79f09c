#pragma once
#include "ledger/basicdata/forms/codelisteditform.h"

// "现金流量项目": the lines of the set's 现金流量表 that cash and bank lines are
// classed under, edited in the grid like the other code lists.
class TfrmXjxm : public CodeListEditForm {
    Q_OBJECT
public:
    explicit TfrmXjxm(const LedgerContext& ctx, QWidget* parent = nullptr);

protected:
    QList<RowEditModel::Row> ReadRows() override;
    QString BeforePost(const RowEditModel::Row& row, bool isNew, const RowEditModel::Row& original) override;
    QVariant WriteRow(const RowEditModel::Row& row, bool isNew, const RowEditModel::Row& original) override;
    QString DeleteRefusal(const RowEditModel::Row& row) override;
    void DeleteRow(const RowEditModel::Row& row) override;
};

// "现金流量分配规则": which item a cash line is proposed from its counter-account.
class TfrmXjgz : public CodeListEditForm {
    Q_OBJECT
public:
    explicit TfrmXjgz(const LedgerContext& ctx, QWidget* parent = nullptr);

protected:
    QList<RowEditModel::Row> ReadRows() override;
    QString BeforePost(const RowEditModel::Row& row, bool isNew, const RowEditModel::Row& original) override;
    QVariant WriteRow(const RowEditModel::Row& row, bool isNew, const RowEditModel::Row& original) override;
    QString DeleteRefusal(const RowEditModel::Row& row) override;
    void DeleteRow(const RowEditModel::Row& row) override;
};
