#include "sysadmin/forms/frmoperatoradd.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/widgets/dialogrow.h"
#include "common/widgets/fitcolumn.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "sysadmin/dmmain.h"
#include "sysadmin/forms/entermoveson.h"
#include "sysadmin/forms/passwordedit.h"
#include "sysadmin/operators.h"

TfrmOperatorAdd::TfrmOperatorAdd(TdmSys& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("TfrmOperatorAdd"));
    setWindowTitle(QStringLiteral("创建操作员"));

    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setMinimumWidth(180);
        return e;
    };
    edtNo = FitToColumn(edit("edtNo"), "operator", "operno");
    edtName = FitToColumn(edit("edtName"), "operator", "opername");
    edtPwd = PasswordEdit(this, QStringLiteral("edtPwd"));
    edtPwd1 = PasswordEdit(this, QStringLiteral("edtPwd1"));
    edtBm = FitToColumn(edit("edtBm"), "operator", "dept");

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("操作员编码："), edtNo);
    form->addRow(QStringLiteral("操作员名称："), edtName);
    form->addRow(QStringLiteral("密    码："), edtPwd);
    form->addRow(QStringLiteral("确认密码："), edtPwd1);
    form->addRow(QStringLiteral("所属部门："), edtBm);

    QBoxLayout* buttons = OkCancelRow(this, btnYes, btnCancel, SaveRow());
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(buttons);
    lay->setSizeConstraint(QLayout::SetFixedSize);

    new EnterMovesOn(this);
    connect(btnYes, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnYesClick(); }));
    edtNo->setFocus();
}

void TfrmOperatorAdd::btnYesClick()
{
    const SysAdmin::NewOperator in{edtNo->text(), edtName->text(), edtPwd->text(), edtPwd1->text(), edtBm->text()};
    const QString refusal = SysAdmin::CheckNewOperator(m_dm.conSys, in);
    if (!refusal.isEmpty()) {
        Messages::Refuse(this, refusal);
        return;
    }
    SysAdmin::AddOperator(m_dm, in);
    for (QLineEdit* e : {edtNo, edtName, edtPwd, edtPwd1, edtBm})
        e->clear();
    edtName->setFocus();
}
