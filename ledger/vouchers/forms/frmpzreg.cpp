#include "ledger/vouchers/forms/frmpzreg.h"

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "common/database.h"
#include "common/errors.h"
#include "common/posting.h"
#include "common/routines.h"
#include "common/widgets/dialogrow.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "ledger/shell/dmmain.h"
#include "ledger/vouchers/voucherquery.h"

namespace {
QLineEdit* infoEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    QPalette p = e->palette();
    p.setColor(QPalette::Base, p.color(QPalette::ToolTipBase));
    e->setPalette(p);
    return e;
}
} // namespace

TfrmPzReg::TfrmPzReg(TdmMain& dm, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_dm(dm)
{
    setObjectName(QStringLiteral("TfrmPzReg"));
    setWindowTitle(QStringLiteral("凭证过账"));

    cboKjq = new QComboBox(this);
    cboKjq->setObjectName(QStringLiteral("cboKjq"));
    for (int m = 1; m <= 12; ++m)
        cboKjq->addItem(QString::number(m));
    edtDt = infoEdit(this, "edtDt");
    edtDt2 = infoEdit(this, "edtDt2");

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("会计期间"), this), 0, 0);
    grid->addWidget(cboKjq, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("凭证日期"), this), 1, 0);
    grid->addWidget(edtDt, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("至"), this), 1, 2);
    grid->addWidget(edtDt2, 1, 3);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addSpacing(8);
    outer->addLayout(OkCancelRow(this, btnOk, btnCancel, {QStringLiteral("过账")}));
    outer->setSizeConstraint(QLayout::SetFixedSize);

    connect(cboKjq, &QComboBox::currentIndexChanged, this, Guard::Slot(this, [this] { cboKjqChange(); }));
    connect(btnOk, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnOkClick(); }));
}

void TfrmPzReg::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        Guard::Run(this, [this] { FormShow(); });
}

void TfrmPzReg::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfrmPzReg::FormShow()
{
    if (Mode == 1) {
        setWindowTitle(QStringLiteral("凭证过账"));
        btnOk->setText(QStringLiteral("过账"));
    } else {
        setWindowTitle(QStringLiteral("凭证反过账"));
        btnOk->setText(QStringLiteral("反过账"));
    }
    const int month = BusinessMonth(m_dm.session);
    const QSignalBlocker block(cboKjq);
    cboKjq->setCurrentIndex(month >= 1 && month <= 12 ? month - 1 : 0);
    cboKjqChange();
}

int TfrmPzReg::period() const { return cboKjq->currentIndex() + 1; }

void TfrmPzReg::cboKjqChange()
{
    const QPair<QDate, QDate> dates = PeriodDates(m_dm.conZt, period());
    edtDt->setText(dates.first.toString(QStringLiteral("yyyy-MM-dd")));
    edtDt2->setText(dates.second.toString(QStringLiteral("yyyy-MM-dd")));
}

void TfrmPzReg::btnOkClick()
{
    Database& zt = m_dm.conZt;
    if (ReadParam(zt, Param::OpeningConfirmed) == QLatin1String("0")) {
        Messages::Error(this, QStringLiteral("期初余额尚未进行平衡确认"));
        return;
    }
    if (Mode == 1 && !CheckPeriod())
        return;
    if (IsPeriodEnded(zt, period())) {
        Messages::Refuse(this, QStringLiteral("本期已结账"));
        return;
    }
    if (!Messages::Ask(this, Mode == 1 ? QStringLiteral("开始过账吗？") : QStringLiteral("开始反过账吗？")))
        return;
    if (!(Mode == 1 ? PostPeriod() : UnpostPeriod()))
        return;
    log(QStringLiteral("第%1期凭证%2").arg(period()).arg(Mode == 1 ? QStringLiteral("过账") : QStringLiteral("反过账")));
    accept();
}

bool TfrmPzReg::CheckPeriod()
{
    Database& zt = m_dm.conZt;
    const int year = m_dm.session.AccountYear, month = period();
    if (!Posting::HasVouchersToPost(zt, year, month)) {
        Messages::Refuse(this, QStringLiteral("本期未发现要过账的凭证，过账终止"));
        return false;
    }
    const auto gaps = Posting::NumberingGaps(zt, year, month);
    for (const auto& [type, name] : gaps) {
        if (!Messages::Ask(this, QStringLiteral("本期[") + name + QStringLiteral("]类凭证号不连续，\r\r要自动更正为连续吗？"))) {
            Messages::Refuse(this, QStringLiteral("凭证号不连续，过账终止"));
            return false;
        }
        try {
            Posting::RenumberVouchers(zt, year, month, type);
        } catch (const VelmarError& e) {
            Messages::Error(this, e.message());
            return false;
        }
    }
    const QStringList unreviewed = Posting::UnreviewedVouchers(zt, year, month);
    if (!unreviewed.isEmpty()) {
        Messages::Refuse(this, Posting::UnreviewedVouchersText(unreviewed));
        return false;
    }
    return true;
}

bool TfrmPzReg::PostPeriod()
{
    int posted = 0;
    try {
        posted = Posting::PostPeriod(m_dm.conZt, m_dm.session.AccountYear, period(), m_dm.session.OperatorName);
    } catch (const VelmarError& e) {
        Messages::Error(this, QStringLiteral("过账失败(") + e.message() + ')');
        return false;
    }
    // Another copy may have posted the period, or taken a review back, between
    // the checks and the answer to the question.
    if (posted == 0) {
        Messages::Refuse(this, QStringLiteral("本期没有已审核未过账的凭证，未过账任何凭证"));
        return false;
    }
    Messages::Info(this, QStringLiteral("过账成功，共过账%1张凭证").arg(posted));
    return true;
}

bool TfrmPzReg::UnpostPeriod()
{
    try {
        Posting::UnpostPeriod(m_dm.conZt, m_dm.session.AccountYear, period());
    } catch (const VelmarError& e) {
        Messages::Error(this, QStringLiteral("反过账失败(") + e.message() + ')');
        return false;
    }
    Messages::Info(this, QStringLiteral("反过账成功"));
    return true;
}

void TfrmPzReg::log(const QString& text)
{
    // The period is posted and committed; an activity log that cannot be
    // written must not make it look as if it were not.
    try {
        m_dm.Log(text);
    } catch (const VelmarError&) {
    }
}
