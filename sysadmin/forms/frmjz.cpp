#include "sysadmin/forms/frmjz.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "common/widgets/dialogrow.h"
#include "common/widgets/fitcolumn.h"
#include "common/errors.h"
#include "common/routines.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "sysadmin/accountsets.h"
#include "sysadmin/dmmain.h"
#include "sysadmin/forms/entermoveson.h"
#include "sysadmin/forms/workprogress.h"
#include "sysadmin/maintenance.h"

TfrmJz::TfrmJz(TdmSys& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("TfrmJz"));
    setWindowTitle(QStringLiteral("结转下年"));

    cboZt = new QComboBox(this);
    cboZt->setObjectName(QStringLiteral("cboZt"));
    cboZt->setMinimumWidth(220);
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    edtCode = edit("edtCode");
    edtName = edit("edtName");
    // A code names a database: one that is not all digits is refused on saving,
    // with the reason, rather than losing characters silently while typing.
    FitToColumn(edtCode, "ztparam", "ztcode");
    FitToColumn(edtName, "ztparam", "ztname");
    edtY = edit("edtY");
    edtY->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), edtY));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("转出帐套"), cboZt);
    form->addRow(QStringLiteral("新帐套编号"), edtCode);
    form->addRow(QStringLiteral("新帐套名称"), edtName);
    form->addRow(QStringLiteral("新帐套年份"), edtY);

    gb = new QGroupBox(QStringLiteral("结转项目"), this);
    gb->setObjectName(QStringLiteral("gb"));
    auto box = [this](const char* name, const QString& caption) {
        auto* c = new QCheckBox(caption, gb);
        c->setObjectName(QLatin1String(name));
        c->setChecked(true);
        return c;
    };
    chkKm = box("chkKm", QStringLiteral("会计科目"));
    chkHs = box("chkHs", QStringLiteral("核算项目"));
    chkJs = box("chkJs", QStringLiteral("结算方式"));
    chkBb = box("chkBb", QStringLiteral("币别"));
    chkJz = box("chkJz", QStringLiteral("转帐定义"));
    chkYe = box("chkYe", QStringLiteral("科目余额"));
    auto* grid = new QGridLayout(gb);
    const QList<QCheckBox*> all{chkKm, chkHs, chkJs, chkBb, chkJz, chkYe};
    for (int i = 0; i < all.size(); ++i)
        grid->addWidget(all[i], i / 3, i % 3);

    QBoxLayout* buttons = OkCancelRow(this, btnOk, btnCancel, {QStringLiteral("结转")});
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addWidget(gb);
    lay->addLayout(buttons);
    lay->setSizeConstraint(QLayout::SetFixedSize);

    new EnterMovesOn(this);
    connect(btnOk, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnOkClick(); }));
    Guard::Run(this, [this] {
        for (const SysAdmin::AccountSetRecord& r : SysAdmin::AccountSets(m_dm.conSys))
            cboZt->addItem(ListItem(r.code, r.name));
        cboZt->setCurrentIndex(cboZt->count() - 1);
        edtY->setText(QString::number(SysAdmin::ProposedYear(m_dm.conSys)));
    });
    edtCode->setFocus();
}

void TfrmJz::btnOkClick()
{
    SysAdmin::CarryInput in;
    in.source = CodeOfListItem(cboZt->currentText());
    in.code = edtCode->text();
    in.name = edtName->text();
    in.year = edtY->text();
    in.accounts = chkKm->isChecked();
    in.items = chkHs->isChecked();
    in.settlements = chkJs->isChecked();
    in.currencies = chkBb->isChecked();
    in.transfers = chkJz->isChecked();
    in.balances = chkYe->isChecked();
    const QString refusal = SysAdmin::CheckCarryForward(m_dm.conSys, in);
    if (!refusal.isEmpty()) {
        if (refusal == QStringLiteral("请选择数据项目"))
            Messages::Refuse(this, refusal);
        else
            Messages::Error(this, refusal);
        return;
    }
    SysAdmin::CarryResult r;
    try {
        WorkProgress progress(this, QStringLiteral("结转下年"));
        r = SysAdmin::CarryForward(m_dm, in, progress.callback());
    } catch (const VelmarError& e) {
        Messages::Refuse(this, QStringLiteral("结转失败(") + e.message() + ')');
        return;
    }
    if (r.rowsWithoutAccount > 0)
        Messages::Info(this, QStringLiteral("有%1行余额的科目不在会计科目中，已按借贷方合计结转").arg(r.rowsWithoutAccount));
    m_created = in.code;
    Messages::Info(this, QStringLiteral("数据结转成功"));
    accept();
}
