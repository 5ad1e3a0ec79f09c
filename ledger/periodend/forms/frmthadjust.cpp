#include "ledger/periodend/forms/frmthadjust.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "common/errors.h"
#include "common/routines.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "common/widgets/procedureboxes.h"
#include "common/widgets/vgrid.h"
#include "ledger/books/forms/accountfield.h"
#include "ledger/vouchers/voucherlists.h"


TfrmThAdjust::TfrmThAdjust(const LedgerContext& ctx, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_dm(ctx)
{
    setObjectName(QStringLiteral("TfrmThAdjust"));
    setWindowTitle(QStringLiteral("期末调汇"));

    const int year = m_dm.session.AccountYear;
    edtDt = new QDateEdit(this);
    edtDt->setObjectName(QStringLiteral("edtDt"));
    edtDt->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edtDt->setCalendarPopup(true);
    // The voucher belongs to the account year; another year is not offered.
    edtDt->setDateRange(QDate(year, 1, 1), QDate(year, 12, 31));
    edtKm = new QLineEdit(this);
    edtKm->setObjectName(QStringLiteral("edtKm"));
    kmField = new AccountField(edtKm, m_dm.conZt, m_dm.session.CodeLayout, false);
    kmField->LeafOnly = true;
    kmField->Picked = [this](const QString&) { Preview(); };
    cboPztp = new QComboBox(this);
    cboPztp->setObjectName(QStringLiteral("cboPztp"));

    auto* head = new QFormLayout;
    head->addRow(QStringLiteral("凭证日期"), edtDt);
    head->addRow(QStringLiteral("汇兑损益科目"), edtKm);
    head->addRow(QStringLiteral("凭证类型"), cboPztp);

    GroupBox1 = new QGroupBox(QStringLiteral("外币科目余额"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    grid = new VGrid(GroupBox1);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setColumns(RevaluationReport({}, year, 1).columns);
    grid->setFooterVisible(true);
    grid->setFooterText(0, QStringLiteral("合计"));
    grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    lblInfo = new QLabel(GroupBox1);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);
    auto* gl = new QVBoxLayout(GroupBox1);
    gl->addWidget(grid, 1);
    gl->addWidget(lblInfo);

    btnExec = new QPushButton(QStringLiteral("生成凭证"), this);
    btnExec->setObjectName(QStringLiteral("btnExec"));
    btnExec->setAutoDefault(false);
    btnClose = new QPushButton(QStringLiteral("退出"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnExec);
    buttons->addWidget(btnClose);

    edtKm->setMinimumWidth(260);
    auto* top = new QHBoxLayout;
    top->addLayout(head);
    top->addStretch();
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(GroupBox1, 1);
    lay->addLayout(buttons);
    resize(900, 420);

    connect(btnExec, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnExecClick(); }));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    Guard::Run(this, [this] { FormCreate(); });
    // Connected after the first preview: a new month (or an account) reads the rows again.
    connect(edtDt, &QDateEdit::dateChanged, this, Guard::Slot(this, [this] { Preview(); }));
}

void TfrmThAdjust::FormCreate()
{
    edtDt->setDate(m_dm.BusinessDate());
    for (const auto& [code, name] : VoucherTypeList(m_dm.conZt))
        cboPztp->addItem(ListItem(code, name), code);
    cboPztp->setCurrentIndex(qMax(0, cboPztp->findData(RevaluationVoucherType(m_dm.conZt))));
    const QString account = RevaluationAccount(m_dm.conZt);
    if (!account.isEmpty())
        edtKm->setText(ListItem(account, AccountName(m_dm.conZt, account)));
    Preview();
    try {
        m_dm.Log(windowTitle());
    } catch (const VelmarError&) {
    }
}

QString TfrmThAdjust::accountCode() const { return kmField->code(); }

void TfrmThAdjust::Preview()
{
    m_shown = Revaluation();
    grid->rowsModel()->setRows({});
    lblInfo->clear();
    try {
        m_shown = ComputeRevaluation(m_dm.conZt, m_dm.session.AccountYear, edtDt->date().month(), accountCode());
    } catch (const DbError&) {
        throw;
    } catch (const VelmarError& e) {
        // A rate still to be entered: said here, refused only by "生成凭证".
        lblInfo->setText(e.message());
        return;
    }
    grid->rowsModel()->setRows(RevaluationReport(m_shown, m_dm.session.AccountYear, edtDt->date().month()).rows);
    const double net = m_shown.net;
    if (!m_shown.hasAccounts())
        lblInfo->setText(QStringLiteral("没有需要调汇的外币科目余额"));
    else if (accountCode().isEmpty())
        lblInfo->setText(QStringLiteral("请选择汇兑损益科目"));
    else if (IsZeroAmount(net))
        lblInfo->setText(m_shown.hasDifference() ? QStringLiteral("汇兑收益与损失相抵") : QStringLiteral("没有调汇差额"));
    else
        lblInfo->setText((net > 0 ? QStringLiteral("汇兑收益：贷 ") : QStringLiteral("汇兑损失：借 "))
                         + ListItem(accountCode(), AccountName(m_dm.conZt, accountCode())) + ' '
                         + FormatAmount(std::abs(net)));
}

void TfrmThAdjust::btnExecClick()
{
    ProcedureUi ui = Messages::ProcedureQuestions(this);
    // Both questions guard against booking the differences twice or short: Enter answers 否.
    ui.ask = [this](const QString& q) { return Messages::AskBeforeLoss(this, q); };
    RevaluationRequest request;
    request.date = edtDt->date();
    request.pztp = cboPztp->currentData().toString();
    request.lossAccount = accountCode();
    const RevaluationOutcome out = RunRevaluation(m_dm.conZt, &m_dm.conSys, m_dm.session, request,
                                                  QDate::currentDate(), ui);
    if (out.outcome.done())
        Messages::Info(this, out.outcome.message + QStringLiteral("凭证号：") + cboPztp->currentText() + '-'
                                 + out.outcome.reference);
    else
        Messages::ShowOutcome(this, out.outcome);
}
