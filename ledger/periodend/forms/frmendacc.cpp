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
#include "common/widgets/vgrid.h"
#include "ledger/periodend/closing.h"
#include "ledger/periodend/forms/infocolumns.h"
#include "ledger/shell/dmmain.h"

TfrmEndAcc::TfrmEndAcc(TdmMain& dm, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowCloseButtonHint)
    , m_dm(dm)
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
    Database& zt = m_dm.conZt;
    const SessionContext& s = m_dm.session;
    if (ReadParam(zt, Param::OpeningConfirmed) == QLatin1String("0")) {
        Messages::Error(this, QStringLiteral("期初余额尚未进行平衡确认"));
        return;
    }
    const int period = Mode == 1 ? PeriodToClose(zt, s) : PeriodToReopen(zt, s);
    if (period == 0)
        return;
    if (Mode == 1) {
        const QString unposted = UnpostedVouchersRefusal(zt, s.AccountYear, period);
        if (!unposted.isEmpty()) {
            Messages::Refuse(this, unposted);
            return;
        }
    }
    if (!Messages::Ask(this, QStringLiteral("确认要对第 %1 期进行%2结帐吗？").arg(period).arg(Mode == 1 ? QString() : QStringLiteral("反"))))
        return;
    QString refusal;
    try {
        refusal = Mode == 1 ? ClosePeriod(zt, s, period) : ReopenPeriod(zt, s, period);
    } catch (const VelmarError& e) {
        Messages::Error(this, QStringLiteral("结账失败(") + e.message() + ')');
        return;
    }
    if (!refusal.isEmpty()) {
        OpenList();
        Messages::Refuse(this, refusal);
        return;
    }
    // Closed and committed: a log that cannot be written must not make it look otherwise.
    try {
        m_dm.Log(QStringLiteral("第%1期末%2结帐").arg(period).arg(Mode == 1 ? QString() : QStringLiteral("反")));
    } catch (const VelmarError&) {
    }
    OpenList();
    Messages::Info(this, QStringLiteral("结帐成功"));
}
