#include "ledger/periodend/forms/frmendacc.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

#include "common/widgets/dialogrow.h"
#include "common/errors.h"
#include "common/routines.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "common/widgets/procedureboxes.h"
#include "common/widgets/vgrid.h"
#include "ledger/periodend/closing.h"
#include "ledger/periodend/forms/infocolumns.h"
#include "ledger/periodend/periodprocedures.h"
#include "ledger/shell/ledgercontext.h"

TfrmEndAcc::TfrmEndAcc(const LedgerContext& ctx, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowCloseButtonHint)
    , m_dm(ctx)
{
    setObjectName(QStringLiteral("TfrmEndAcc"));
    setWindowTitle(QStringLiteral("期末结帐"));

    Label1 = new QLabel(QStringLiteral("会计期间列表"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    grid = new VGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setColumns({GridColumn::Text(QStringLiteral("会计期间"), 70), GridColumn::Text(QStringLiteral("起始日期"), 100),
                      GridColumn::Text(QStringLiteral("终止日期"), 100), GridColumn::Text(QStringLiteral("是否结帐"), 80)});
    m_rows = new InfoColumnsModel(4, {0, 1, 2}, this);
    grid->setModel(m_rows);
    grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    QHBoxLayout* buttons = OkCancelRow(this, btnOk, btnCancel, {QStringLiteral("结帐")});
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(Label1);
    lay->addWidget(grid, 1);
    lay->addLayout(buttons);
    resize(420, 400);

    connect(btnOk, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnOkClick(); }));
}

void TfrmEndAcc::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        Guard::Run(this, [this] { FormShow(); });
}

void TfrmEndAcc::FormShow()
{
    setWindowTitle(Mode == 1 ? QStringLiteral("期末结帐") : QStringLiteral("期末反结帐"));
    btnOk->setText(Mode == 1 ? QStringLiteral("结帐") : QStringLiteral("反结帐"));
    OpenList();
}

void TfrmEndAcc::OpenList()
{
    QList<QVariantList> rows;
    for (const PeriodRow& r : PeriodList(m_dm.conZt, m_dm.session))
        rows << QVariantList{r.kjq, r.sdt, r.edt, r.ended2};
    m_rows->setRows(rows);
}

void TfrmEndAcc::btnOkClick()
{
    ProcedureUi ui = Messages::ProcedureQuestions(this);
    // Closing's only choice (profit and loss not yet transferred) defaults to no.
    ui.ask = [this](const QString& q) { return Messages::AskBeforeLoss(this, q); };
    const ProcedureOutcome out = Mode == 1 ? RunClosing(m_dm.conZt, m_dm.session, 0, ui) : RunReopening(m_dm.conZt, m_dm.session, ui);
    if (out.done()) {
        // Closed and committed: a log that cannot be written must not make it look otherwise.
        try {
            m_dm.Log(out.logText);
        } catch (const VelmarError&) {
        }
    }
    // The list shows what the close found, done or refused.
    if (out.kind == ProcedureOutcome::Kind::Done || out.kind == ProcedureOutcome::Kind::Refused)
        OpenList();
    Messages::ShowOutcome(this, out);
}
