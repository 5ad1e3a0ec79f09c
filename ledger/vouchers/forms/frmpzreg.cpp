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
#include "common/routines.h"
#include "common/widgets/dialogrow.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "common/widgets/procedureboxes.h"
#include "ledger/shell/ledgercontext.h"
#include "ledger/vouchers/voucherprocedures.h"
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

TfrmPzReg::TfrmPzReg(const LedgerContext& ctx, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_dm(ctx)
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
    const ProcedureUi ui = Messages::ProcedureQuestions(this);
    const ProcedureOutcome out = Mode == 1 ? RunPosting(m_dm.conZt, m_dm.session, period(), ui)
                                           : RunUnposting(m_dm.conZt, m_dm.session, period(), ui);
    Messages::ShowOutcome(this, out);
    if (!out.done())
        return;
    log(out.logText);
    accept();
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
