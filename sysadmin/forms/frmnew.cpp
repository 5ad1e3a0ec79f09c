#include "sysadmin/forms/frmnew.h"

#include <QAbstractItemView>
#include <QDateEdit>
#include <QFontMetrics>
#include <QLineEdit>
#include <QScreen>
#include <QSpinBox>

#include "common/errors.h"
#include "common/routines.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "sysadmin/dmmain.h"

TfrmNew::TfrmNew(TdmSys& dm, QWidget* parent) : AccountSetForm(dm, true, parent)
{
    setObjectName(QStringLiteral("TfrmNew"));
    setWindowTitle(QStringLiteral("创建新帐套"));

    // The accounting systems' names are long: their list may be wider than the box.
    cboClass->OnDropDown = [this] { Guard::Run(this, [this] { cboClassDropDown(); }); };

    try {
        cboClass->addItems(SysAdmin::AccountingSystemItems(m_dm.conSys));
    } catch (const VelmarError& e) {
        Messages::Error(this, e.message());
    }
    if (cboClass->count() > 0)
        cboClass->setCurrentIndex(0);
    connect(cboClass, &QComboBox::currentIndexChanged, this, Guard::Slot(this, &TfrmNew::cboClassChange));
    cboClassChange();
    setTabOrder(edtCode, edtName);
    edtCode->setFocus();
}

void TfrmNew::cboClassChange()
{
    if (cboClass->currentIndex() < 0)
        return;
    try {
        edtLevel[0]->setValue(SysAdmin::FirstLevelLength(m_dm.conSys, CodeOfListItem(cboClass->currentText()).toInt()));
    } catch (const VelmarError& e) {
        Messages::Error(this, e.message());
    }
}

void TfrmNew::cboClassDropDown()
{
    const QFontMetrics fm(cboClass->view()->font());
    int widest = 0;
    for (int i = 0; i < cboClass->count(); ++i)
        widest = qMax(widest, fm.horizontalAdvance(cboClass->itemText(i)));
    cboClass->view()->setMinimumWidth(widest > cboClass->width() ? widest + 80 : cboClass->width());
}

void TfrmNew::btnOkClick()
{
    const SysAdmin::AccountSetInput in = Input();
    try {
        const QString refusal = SysAdmin::CheckNewAccountSet(m_dm.conSys, in);
        if (!refusal.isEmpty()) {
            Messages::Error(this, refusal);
            return;
        }
    } catch (const VelmarError& e) {
        Messages::Error(this, e.message());
        return;
    }
    try {
        SysAdmin::CreateAccountSet(m_dm, in);
    } catch (const VelmarError& e) {
        Messages::Error(this, QStringLiteral("帐套创建失败(") + e.message() + ')');
        return;
    }
    m_created = in.code;
    Messages::Info(this, QStringLiteral("帐套创建成功"));
    accept();
}
