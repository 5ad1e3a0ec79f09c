#include "sysadmin/forms/frmoperatorreset.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/errors.h"
#include "common/signon.h"
#include "common/widgets/dialogrow.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "sysadmin/dmmain.h"
#include "sysadmin/forms/entermoveson.h"
#include "sysadmin/forms/passwordedit.h"
#include "sysadmin/operators.h"

TfrmOperatorReset::TfrmOperatorReset(TdmSys& dm, const QString& operNo, const QString& operName, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_operNo(operNo)
{
    setObjectName(QStringLiteral("TfrmOperatorReset"));
    setWindowTitle(QStringLiteral("重置密码"));

    edtName = new QLineEdit(operName, this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setReadOnly(true);
    edtName->setFocusPolicy(Qt::NoFocus);
    edtPwd = PasswordEdit(this, QStringLiteral("edtPwd"));
    edtPwd1 = PasswordEdit(this, QStringLiteral("edtPwd1"));
    edtPwd->setPlaceholderText(QStringLiteral("至少%1个字符").arg(MinPasswordLength));

    auto* note = new QLabel(QStringLiteral("操作员下次登陆时须改用自己的新密码。"), this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("操作员名称"), edtName);
    form->addRow(QStringLiteral("新密码"), edtPwd);
    form->addRow(QStringLiteral("新密码确认"), edtPwd1);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addWidget(note);
    lay->addLayout(OkCancelRow(this, btnYes, btnCancel, SaveRow()));
    lay->setSizeConstraint(QLayout::SetFixedSize);

    new EnterMovesOn(this);
    connect(btnYes, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnYesClick(); }));
    edtPwd->setFocus();
}

void TfrmOperatorReset::btnYesClick()
{
    try {
        SysAdmin::ResetPassword(m_dm, m_operNo, edtPwd->text(), edtPwd1->text());
    } catch (const VelmarError& e) {
        Messages::Refuse(this, e.message());
        return;
    }
    Messages::Info(this, QStringLiteral("密码已重置，") + edtName->text() + QStringLiteral("下次登陆时须设置新密码"));
    accept();
}
