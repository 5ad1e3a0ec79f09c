#include "sysadmin/forms/frmjz.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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

TfrmJz::TfrmJz(TdmSys& dm, const QString& selected, QWidget* parent) : QDialog(parent), m_dm(dm)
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
    // One next year per year: the balances carried are the source year's.
    edtY->setReadOnly(true);
    edtY->setFocusPolicy(Qt::NoFocus);
    lblReady = new QLabel(this);
    lblReady->setObjectName(QStringLiteral("lblReady"));
    lblReady->setWordWrap(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("转出帐套"), cboZt);
    form->addRow(QStringLiteral("新帐套编号"), edtCode);
    form->addRow(QStringLiteral("新帐套名称"), edtName);
    form->addRow(QStringLiteral("新帐套年份"), edtY);
    form->addRow(QStringLiteral("年末状态"), lblReady);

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
    Guard::Run(this, [this, &selected] {
        int at = -1;
        for (const SysAdmin::AccountSetRecord& r : SysAdmin::AccountSets(m_dm.conSys)) {
            if (r.code == selected)
                at = cboZt->count();
            cboZt->addItem(ListItem(r.code, r.name));
        }
        cboZt->setCurrentIndex(at >= 0 ? at : cboZt->count() - 1);
    });
    cboZtChange();
    connect(cboZt, &QComboBox::currentIndexChanged, this, [this] { cboZtChange(); });
    edtCode->setFocus();
}

void TfrmJz::cboZtChange()
{
    edtY->clear();
    lblReady->clear();
    const QString source = CodeOfListItem(cboZt->currentText());
    if (source.isEmpty())
        return;
    Guard::Run(this, [&] {
        edtY->setText(QString::number(SysAdmin::NextYearOf(m_dm.conSys, source)));
        const YearEndState s = SysAdmin::CarryReadiness(m_dm, source);
        QStringList lines = YearEndSummary(s);
        const QString carried = SysAdmin::CarriedInto(m_dm, source);
        if (!carried.isEmpty())
            lines << QStringLiteral("已结转至[%1]").arg(carried);
        lblReady->setText(lines.join('\n'));
    });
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
    const QString refusal = SysAdmin::CheckCarryForward(m_dm, in);
    if (!refusal.isEmpty()) {
        if (refusal == QStringLiteral("请选择数据项目"))
            Messages::Refuse(this, refusal);
        else
            Messages::Error(this, refusal);
        return;
    }
    // An unfinished year carries its open periods' balances and its profit
    // and loss as they stand: said plainly, and 否 unless the user chooses.
    const QString unfinished = SysAdmin::UnfinishedYearText(SysAdmin::CarryReadiness(m_dm, in.source));
    if (!unfinished.isEmpty()) {
        if (!Messages::AskBeforeLoss(this, unfinished + QStringLiteral("。仍要结转吗？")))
            return;
        in.unfinishedAccepted = true;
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
