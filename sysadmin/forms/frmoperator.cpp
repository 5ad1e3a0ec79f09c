#include "sysadmin/forms/frmoperator.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "common/widgets/vgrid.h"
#include "sysadmin/dmmain.h"
#include "sysadmin/forms/buttonrow.h"
#include "sysadmin/forms/frmoperatoradd.h"
#include "sysadmin/forms/frmoperatorreset.h"
#include "sysadmin/operators.h"

TfrmOperator::TfrmOperator(TdmSys& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("TfrmOperator"));
    setWindowTitle(QStringLiteral("操作员管理"));

    GroupBox1 = new QGroupBox(QStringLiteral("操作员列表"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    DBGridEh1 = new VGrid(GroupBox1);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setColumns({GridColumn::Text(QStringLiteral("编码"), 100), GridColumn::Text(QStringLiteral("名称"), 150),
                           GridColumn::Text(QStringLiteral("所属部门"), 120)});
    DBGridEh1->rowsModel();
    DBGridEh1->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh1->view()->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridEh1->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh1->setMinimumSize(400, 260);
    auto* gl = new QVBoxLayout(GroupBox1);
    gl->addWidget(DBGridEh1);

    QBoxLayout* buttons = ButtonRow(this, {{&btnAppend, {"btnAppend", QStringLiteral("创建")}},
                                           {&btnDel, {"btnDel", QStringLiteral("删除")}},
                                           {&btnReset, {"btnReset", QStringLiteral("重置密码")}},
                                           {&btnClose, {"btnClose", QStringLiteral("退出")}}});
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(GroupBox1);
    lay->addLayout(buttons);
    lay->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnAppend, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnAppendClick(); }));
    connect(btnDel, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnDelClick(); }));
    connect(btnReset, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnResetClick(); }));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    Guard::Run(this, [this] { ReloadOperators(); });
}

void TfrmOperator::ReloadOperators(const QString& operNo)
{
    GridModel* m = DBGridEh1->rowsModel();
    QList<QVariantList> rows;
    int current = 0;
    for (const SysAdmin::OperatorRecord& r : SysAdmin::Operators(m_dm.conSys)) {
        if (r.no == operNo)
            current = int(rows.size());
        rows << QVariantList{r.no, r.name, r.dept};
    }
    m->setRows(rows);
    if (!rows.isEmpty())
        DBGridEh1->view()->setCurrentIndex(m->index(current, 0));
}

QString TfrmOperator::SelectedNo() const
{
    const QModelIndex cur = DBGridEh1->view()->currentIndex();
    return cur.isValid() ? DBGridEh1->value(cur.row(), 0).toString() : QString();
}

QString TfrmOperator::SelectedName() const
{
    const QModelIndex cur = DBGridEh1->view()->currentIndex();
    return cur.isValid() ? DBGridEh1->value(cur.row(), 1).toString() : QString();
}

void TfrmOperator::btnAppendClick()
{
    TfrmOperatorAdd dlg(m_dm, this);
    dlg.exec();
    ReloadOperators(SelectedNo());
}

void TfrmOperator::btnDelClick()
{
    if (DBGridEh1->rowCount() == 0)
        return;
    const QString refusal = SysAdmin::DeleteOperatorRefusal(SelectedName());
    if (!refusal.isEmpty()) {
        Messages::Info(this, refusal);
        return;
    }
    if (!Messages::AskBeforeLoss(this, QStringLiteral("确认要删除操作员“") + SelectedName() + QStringLiteral("”吗？")))
        return;
    SysAdmin::DeleteOperator(m_dm, SelectedNo());
    ReloadOperators();
}

void TfrmOperator::btnResetClick()
{
    if (DBGridEh1->rowCount() == 0)
        return;
    const QString refusal = SysAdmin::ResetPasswordRefusal(m_dm, SelectedName());
    if (!refusal.isEmpty()) {
        Messages::Info(this, refusal);
        return;
    }
    TfrmOperatorReset dlg(m_dm, SelectedNo(), SelectedName(), this);
    dlg.exec();
}
