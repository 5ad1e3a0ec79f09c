#include "sysadmin/forms/frmmdy.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include "common/errors.h"
#include "common/widgets/messages.h"
#include "sysadmin/dmmain.h"

TfrmMdy::TfrmMdy(TdmSys& dm, QWidget* parent) : AccountSetForm(dm, false, parent)
{
    setObjectName(QStringLiteral("TfrmMdy"));
    setWindowTitle(QStringLiteral("修改帐套参数"));
    edtCode->setReadOnly(true);
}

void TfrmMdy::FormShow(const QString& code)
{
    const SysAdmin::AccountSetDetails d = SysAdmin::LoadAccountSetDetails(m_dm, code);
    m_record = d.record;
    edtCode->setText(d.record.code);
    edtName->setText(d.record.name);
    cboMaster->setCurrentIndex(cboMaster->findText(d.record.master, Qt::MatchExactly));
    edtKmjs->setValue(d.record.levels);
    for (int k = 0; k < 6; ++k)
        edtLevel[k]->setValue(d.record.lengths[k]);
    SetPzTypeIndex(d.record.pzType);
    edtDw->setText(d.company);
    chkSame->setChecked(d.selfReview);
    DBGridEh1->SetNames(d.customTypes);
    edtName->setFocus();
}

void TfrmMdy::btnOkClick()
{
    SysAdmin::AccountSetInput in = Input();
    in.code = m_record.code;
    try {
        const QString refusal = SysAdmin::CheckModifiedAccountSet(m_dm.conZt, m_record, in);
        if (!refusal.isEmpty()) {
            Messages::Error(this, refusal);
            return;
        }
    } catch (const VelmarError& e) {
        Messages::Error(this, e.message());
        return;
    }
    try {
        SysAdmin::ModifyAccountSet(m_dm, in);
    } catch (const VelmarError& e) {
        Messages::Error(this, QStringLiteral("帐套修改失败(") + e.message() + ')');
        return;
    }
    Messages::Info(this, QStringLiteral("帐套修改成功"));
    accept();
}
