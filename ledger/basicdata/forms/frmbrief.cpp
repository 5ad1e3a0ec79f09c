#include "ledger/basicdata/forms/frmbrief.h"

#include "common/columnwidths.h"
#include "ledger/basicdata/codelists.h"
#include "ledger/shell/ledgercontext.h"

TfrmBrief::TfrmBrief(const LedgerContext& ctx, QWidget* parent)
    : CodeListEditForm(ctx, QStringLiteral("TfrmBrief"), QStringLiteral("摘要设置"), QStringLiteral("摘要列表"), parent)
{
    setColumns({{QStringLiteral("摘      要"), 322, ColumnWidth(QStringLiteral("zz_brief"), QStringLiteral("brief"))}});
    resize(470, 360);
    Reload();
}

QList<RowEditModel::Row> TfrmBrief::ReadRows()
{
    QList<RowEditModel::Row> rows;
    for (const BriefRow& b : ReadBriefs(m_dm.conZt))
        rows << RowEditModel::Row{b.xh, {b.brief}};
    return rows;
}

QString TfrmBrief::BeforePost(const RowEditModel::Row& row, bool, const RowEditModel::Row&)
{
    return CheckBriefSave(row.values[0]);
}

QVariant TfrmBrief::WriteRow(const RowEditModel::Row& row, bool isNew, const RowEditModel::Row& original)
{
    return SaveBrief(m_dm.conZt, isNew, original.key.toInt(), row.values[0]);
}

// Nothing refers to an abstract: vouchers keep their own copy of the text.
QString TfrmBrief::DeleteRefusal(const RowEditModel::Row&) { return {}; }

void TfrmBrief::DeleteRow(const RowEditModel::Row& row) { DeleteBrief(m_dm.conZt, row.key.toInt()); }
