#include "sysadmin/forms/frmoperatorpwd.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/widgets/dialogrow.h"
#include "common/errors.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "sysadmin/dmmain.h"
#include "sysadmin/forms/entermoveson.h"
#include "sysadmin/forms/passwordedit.h"
#include "sysadmin/operators.h"

TfrmOperatorPwd::TfrmOperatorPwd(TdmSys& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("TfrmOperatorPwd"));
    setWindowTitle(QStringLiteral("修改密码"));

    edtName = new QLineEdit(m_dm.Session.OperatorName, this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setReadOnly(true);
    edtName->setFocusPolicy(Qt::NoFocus);
    edtOldPwd = PasswordEdit(this, QStringLiteral("edtOldPwd"));
    edtPwd = PasswordEdit(this, QStringLiteral("edtPwd"));
    edtPwd1 = PasswordEdit(this, QStringLiteral("edtPwd1"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("操作员名称"), edtName);
    form->addRow(QStringLiteral("旧密码"), edtOldPwd);
    form->addRow(QStringLiteral("新密码"), edtPwd);
    form->addRow(QStringLiteral("新密码确认"), edtPwd1);

    QBoxLayout* buttons = OkCancelRow(this, btnYes, btnCancel, {QStringLiteral("保存"), QStringLiteral("btnYes"), QStringLiteral("退出")});
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(buttons);
    lay->setSizeConstraint(QLayout::SetFixedSize);

    new EnterMovesOn(this);
    connect(btnYes, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnYesClick(); }));
    edtOldPwd->setFocus();
}

void TfrmOperatorPwd::btnYesClick()
{
    // The core's refusals ("两次输入的密码不一致", "输入的旧密码不正确") leave the dialog open.
    try {
        SysAdmin::ChangeOwnPassword(m_dm, edtOldPwd->text(), edtPwd->text(), edtPwd1->text());
    } catch (const VelmarError& e) {
        Messages::Refuse(this, e.message());
        return;
    }
    Messages::Info(this, QStringLiteral("密码修改成功"));
    accept();
}
