#include "common/columnwidths.h"
#include "ledger/basicdata/forms/frmjstype.h"

#include "ledger/basicdata/codelists.h"
#include "ledger/shell/ledgercontext.h"

TfrmJsType::TfrmJsType(const LedgerContext& ctx, QWidget* parent)
    : CodeListEditForm(ctx, QStringLiteral("TfrmJsType"), QStringLiteral("结算方式设置"), QStringLiteral("结算方式列表"),
                       parent)
{
    setColumns({{QStringLiteral("代码"), 98, ColumnWidth(QStringLiteral("zz_jstype"), QStringLiteral("tpcode"))},
                {QStringLiteral("结算方式"), 188, ColumnWidth(QStringLiteral("zz_jstype"), QStringLiteral("tpname"))}});
    resize(430, 360);
    Reload();
}

QList<RowEditModel::Row> TfrmJsType::ReadRows()
{
    QList<RowEditModel::Row> rows;
    for (const JsTypeRow& j : ReadJsTypes(m_dm.conZt))
        rows << RowEditModel::Row{j.tpcode, {j.tpcode, j.tpname}};
    return rows;
}

QString TfrmJsType::BeforePost(const RowEditModel::Row& row, bool isNew, const RowEditModel::Row& original)
{
    return CheckJsTypeSave(m_dm.conZt, isNew, original.key.toString(), JsTypeRow{row.values[0], row.values[1]});
}

QVariant TfrmJsType::WriteRow(const RowEditModel::Row& row, bool isNew, const RowEditModel::Row& original)
{
    SaveJsType(m_dm.conZt, isNew, original.key.toString(), JsTypeRow{row.values[0], row.values[1]});
    return row.values[0];
}

QString TfrmJsType::DeleteRefusal(const RowEditModel::Row& row) { return JsTypeDeleteRefusal(m_dm.conZt, row.key.toString()); }

void TfrmJsType::DeleteRow(const RowEditModel::Row& row) { DeleteJsType(m_dm.conZt, row.key.toString()); }
