/*
 * Binds the cash-flow item list and the cash-flow rule list to the shared code-list grid editor.
 * Each form turns CashFlow records into grid rows in ReadRows and turns an edited row back into a
 * record with itemOf or ruleOf. BeforePost lets CashFlow check that record, WriteRow stores it,
 * and DeleteRefusal and DeleteRow decide and carry out deletion. Direction and section are shown
 * by name but stored as codes, and typed text that maps to no code passes through unchanged.
 */
#include "ledger/cashflow/forms/frmxjxm.h"

#include "ledger/cashflow/cashflow.h"
#include "ledger/shell/ledgercontext.h"

namespace {

// The typed row as an item: 方向 and 类别 are typed as their names ("流出", "投资活动")
// or their codes; a name that is none is kept as typed, for the check to refuse.
CashFlow::Item itemOf(const RowEditModel::Row& row)
{
    CashFlow::Item i;
    i.code = row.values.value(0).trimmed();
    i.name = row.values.value(1).trimmed();
    const QString fx = CashFlow::DirectionCode(row.values.value(2));
    // Unlike code and name, direction and section text goes to the lookup untrimmed, and the raw
    // text is kept when the lookup returns empty.
    i.fx = fx.isEmpty() ? row.values.value(2) : fx;
    const QString lb = CashFlow::SectionCode(row.values.value(3));
    i.lb = lb.isEmpty() ? row.values.value(3) : lb;
    // An empty or non-numeric 行次 becomes 0 through toInt, and ReadRows shows 0 back as a blank
    // cell.
    i.hc = row.values.value(4).trimmed().toInt();
    return i;
}

CashFlow::Rule ruleOf(const RowEditModel::Row& row)
{
    CashFlow::Rule r;
    // The row key is the rule's sequence number; WriteRow overwrites it for new rows.
    r.xh = row.key.toInt();
    r.kmcode = row.values.value(0).trimmed();
    const QString typed = row.values.value(1).trimmed();
    // A blank direction stays empty, which the form's caption describes as covering both
    // directions. Typed text is converted to its code, and text with no code is kept as typed.
    r.fx = typed.isEmpty() ? QString() : CashFlow::DirectionCode(typed);
    if (!typed.isEmpty() && r.fx.isEmpty())
        r.fx = typed;
    r.xmcode = row.values.value(2).trimmed();
    return r;
}

} // namespace

TfrmXjxm::TfrmXjxm(const LedgerContext& ctx, QWidget* parent)
    : CodeListEditForm(ctx, QStringLiteral("TfrmXjxm"), QStringLiteral("现金流量项目"), QStringLiteral("现金流量项目列表"),
                       parent)
{
    setColumns({{QStringLiteral("代码"), 60, 20},
                {QStringLiteral("项目名称"), 330, 100},
                {QStringLiteral("方向"), 50, 2},
                {QStringLiteral("类别"), 80, 4},
                {QStringLiteral("行次"), 50, 3}});
    resize(760, 480);
    Reload();
}

QList<RowEditModel::Row> TfrmXjxm::ReadRows()
{
    QList<RowEditModel::Row> rows;
    // Each item row is keyed by its code, which is also the first visible cell.
    for (const CashFlow::Item& i : CashFlow::ReadItems(m_dm.conZt))
        rows << RowEditModel::Row{i.code,
                                  {i.code, i.name, CashFlow::DirectionName(i.fx), CashFlow::SectionName(i.lb),
                                   i.hc > 0 ? QString::number(i.hc) : QString()}};
    return rows;
}

QString TfrmXjxm::BeforePost(const RowEditModel::Row& row, bool isNew, const RowEditModel::Row& original)
{
    // original.key is the code the row was read with; CheckItemSave gets it together with isNew
    // and the edited item.
    return CashFlow::CheckItemSave(m_dm.conZt, isNew, original.key.toString(), itemOf(row));
}

QVariant TfrmXjxm::WriteRow(const RowEditModel::Row& row, bool isNew, const RowEditModel::Row& original)
{
    const CashFlow::Item i = itemOf(row);
    CashFlow::SaveItem(m_dm.conZt, isNew, original.key.toString(), i);
    // The saved code is returned, the same value ReadRows uses as an item row's key.
    return i.code;
}

QString TfrmXjxm::DeleteRefusal(const RowEditModel::Row& row)
{
    // Whether an item may be deleted is decided entirely by CashFlow::ItemDeleteRefusal.
    return CashFlow::ItemDeleteRefusal(m_dm.conZt, row.key.toString());
}

void TfrmXjxm::DeleteRow(const RowEditModel::Row& row) { CashFlow::DeleteItem(m_dm.conZt, row.key.toString()); }

TfrmXjgz::TfrmXjgz(const LedgerContext& ctx, QWidget* parent)
    : CodeListEditForm(ctx, QStringLiteral("TfrmXjgz"), QStringLiteral("现金流量分配规则"),
                       QStringLiteral("对方科目（代码开头，空白为其余科目）、现金方向（流入、流出，空白为两者）和项目代码"), parent)
{
    setColumns({{QStringLiteral("对方科目"), 100, 40}, {QStringLiteral("方向"), 60, 2}, {QStringLiteral("项目代码"), 80, 20}});
    resize(470, 480);
    Reload();
}

QList<RowEditModel::Row> TfrmXjgz::ReadRows()
{
    QList<RowEditModel::Row> rows;
    for (const CashFlow::Rule& r : CashFlow::ReadRules(m_dm.conZt))
        rows << RowEditModel::Row{r.xh, {r.kmcode, r.fx.isEmpty() ? QString() : CashFlow::DirectionName(r.fx), r.xmcode}};
    return rows;
}

QString TfrmXjgz::BeforePost(const RowEditModel::Row& row, bool, const RowEditModel::Row&)
{
    // isNew and original are ignored, so a rule is checked on its own content only.
    return CashFlow::CheckRuleSave(m_dm.conZt, ruleOf(row));
}

QVariant TfrmXjgz::WriteRow(const RowEditModel::Row& row, bool isNew, const RowEditModel::Row& original)
{
    CashFlow::Rule r = ruleOf(row);
    // The xh that ruleOf read is overwritten: a new rule gets 0 and an existing one keeps its
    // original key. SaveRule's result is returned as the row's result.
    r.xh = isNew ? 0 : original.key.toInt();
    return CashFlow::SaveRule(m_dm.conZt, r);
}

// A rule is only a proposal: nothing refers to it.
QString TfrmXjgz::DeleteRefusal(const RowEditModel::Row&) { return {}; }

// Rules are deleted by their sequence number taken from the row key.
void TfrmXjgz::DeleteRow(const RowEditModel::Row& row) { CashFlow::DeleteRule(m_dm.conZt, row.key.toInt()); }
