#include "sysadmin/forms/frminit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/widgets/dialogrow.h"
#include "common/errors.h"
#include "common/routines.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "sysadmin/accountsets.h"
#include "sysadmin/backup.h"
#include "sysadmin/dmmain.h"
#include "sysadmin/maintenance.h"

namespace {
const char* const GroupProperty = "InitGroup";
}

TfrmInit::TfrmInit(TdmSys& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("TfrmInit"));
    setWindowTitle(QStringLiteral("帐套初始化"));

    cboZt = new QComboBox(this);
    cboZt->setObjectName(QStringLiteral("cboZt"));
    cboZt->setMinimumWidth(240);
    gb = new QGroupBox(QStringLiteral("数据列表"), this);
    gb->setObjectName(QStringLiteral("gb"));
    auto box = [this](const char* name, const QString& caption, SysAdmin::InitGroup g) {
        auto* c = new QCheckBox(caption, gb);
        c->setObjectName(QLatin1String(name));
        // Tag 1: a group of the system database; 0: of an account set.
        c->setProperty("Tag", SysAdmin::IsSystemGroup(g) ? 1 : 0);
        c->setProperty(GroupProperty, int(g));
        return c;
    };
    using G = SysAdmin::InitGroup;
    chkPz = box("chkPz", QStringLiteral("凭证"), G::Vouchers);
    chkKm = box("chkKm", QStringLiteral("会计科目"), G::Accounts);
    chkHs = box("chkHs", QStringLiteral("核算项目"), G::Items);
    chkJs = box("chkJs", QStringLiteral("结算方式"), G::Settlements);
    chkBb = box("chkBb", QStringLiteral("币别"), G::Currencies);
    chkZz = box("chkZz", QStringLiteral("转帐定义"), G::Transfers);
    chkRole = box("chkRole", QStringLiteral("操作员权限"), G::Rights);
    chkLog = box("chkLog", QStringLiteral("系统日志"), G::Log);
    chkOper = box("chkOper", QStringLiteral("操作员"), G::Operators);
    auto* grid = new QGridLayout(gb);
    const QList<QCheckBox*> all = boxes();
    for (int i = 0; i < all.size(); ++i)
        grid->addWidget(all[i], i / 3, i % 3);

    QBoxLayout* buttons = OkCancelRow(this, btnOk, btnCancel, {QStringLiteral("清空")});

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("请选择帐套："), this));
    top->addWidget(cboZt, 1);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(gb);
    lay->addLayout(buttons);
    lay->setSizeConstraint(QLayout::SetFixedSize);

    // What one group empties the others depend on: ticking pulls them along,
    // unticking what they need lets them go.
    connect(chkOper, &QCheckBox::toggled, this, [this](bool on) {
        if (on) {
            chkRole->setChecked(true);
            chkLog->setChecked(true);
        }
    });
    for (QCheckBox* need : {chkRole, chkLog})
        connect(need, &QCheckBox::toggled, this, [this](bool on) {
            if (!on)
                chkOper->setChecked(false);
        });
    for (QCheckBox* user : {chkKm, chkHs, chkJs})
        connect(user, &QCheckBox::toggled, this, [this](bool on) {
            if (on)
                chkPz->setChecked(true);
        });
    connect(chkPz, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            for (QCheckBox* c : {chkKm, chkHs, chkJs})
                c->setChecked(false);
    });

    connect(btnOk, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnOkClick(); }));
    Guard::Run(this, [this] {
        cboZt->addItem(SysAdmin::SystemRestoreItem());
        for (const SysAdmin::AccountSetRecord& r : SysAdmin::AccountSets(m_dm.conSys))
            cboZt->addItem(ListItem(r.code, r.name));
    });
    cboZt->setCurrentIndex(0);
    connect(cboZt, &QComboBox::currentIndexChanged, this, &TfrmInit::cboZtChange);
    cboZtChange();
}

QList<QCheckBox*> TfrmInit::boxes() const
{
    return {chkPz, chkKm, chkHs, chkJs, chkBb, chkZz, chkRole, chkLog, chkOper};
}

void TfrmInit::cboZtChange()
{
    const bool system = cboZt->currentIndex() == 0;
    for (QCheckBox* c : boxes()) {
        c->setChecked(false);
        c->setEnabled((c->property("Tag").toInt() == 1) == system);
    }
}

void TfrmInit::btnOkClick()
{
    QSet<SysAdmin::InitGroup> groups;
    for (QCheckBox* c : boxes())
        if (c->isChecked() && c->isEnabled())
            groups << SysAdmin::InitGroup(c->property(GroupProperty).toInt());
    if (groups.isEmpty()) {
        Messages::Refuse(this, QStringLiteral("请选择数据项目"));
        return;
    }
    const bool system = cboZt->currentIndex() == 0;
    const QString code = system ? QString() : CodeOfListItem(cboZt->currentText());
    if (!system) {
        try {
            m_dm.OpenAccountSet(code);
        } catch (const VelmarError& e) {
            Messages::Refuse(this, QStringLiteral("连接帐套") + cboZt->currentText() + QStringLiteral("失败(") + e.message()
                                       + ')');
            return;
        }
    }
    // The emptied tables cannot be brought back but from a backup.
    if (!Messages::AskBeforeLoss(this, QStringLiteral("确认要清空所选数据吗？")))
        return;
    SysAdmin::InitialiseData(m_dm, code, groups);
    Messages::Info(this, QStringLiteral("帐套初始化成功"));
}
