#include "ledger/vouchers/forms/frmpzsum.h"

#include <QAction>
#include <QLabel>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "common/widgets/gridexport.h"
#include "common/widgets/gridprint.h"
#include "common/widgets/guarded.h"
#include "common/widgets/vgrid.h"
#include "ledger/shell/ledgercontext.h"
#include "ledger/vouchers/forms/frmpzquerysel.h"

namespace {
enum Column { KmCode, KmName, Jje, Dje };
}

TfrmPzSum::TfrmPzSum(const LedgerContext& ctx, QWidget* parent) : MdiChildForm(parent), m_dm(ctx)
{
    setObjectName(QStringLiteral("TfrmPzSum"));
    setWindowTitle(QStringLiteral("凭证汇总"));

    btnQuery = addToolAction("btnQuery", QStringLiteral("查询"), QStyle::SP_FileDialogContentsView);
    btnPrint = addToolAction("btnPrint", QStringLiteral("打印"), QStyle::SP_FileDialogDetailedView);
    btnExport = addToolAction("btnExport", QStringLiteral("导出"), QStyle::SP_DialogSaveButton);
    btnClose = addToolAction("btnClose", QStringLiteral("退出"), QStyle::SP_DialogCloseButton);
    connect(btnQuery, &QAction::triggered, this, Guard::Slot(this, [this] { btnQueryClick(); }));
    connect(btnPrint, &QAction::triggered, this, Guard::Slot(this, [this] { btnPrintClick(); }));
    connect(btnExport, &QAction::triggered, this, Guard::Slot(this, [this] { btnExportClick(); }));
    connect(btnClose, &QAction::triggered, this, [this] { CloseMdiChild(this); });

    pnlTitle = TitlePanel(QStringLiteral("凭证汇总表"), this);
    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));

    grid = new VGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setColumns(VoucherSumTable({}).columns);
    grid->rowsModel();
    grid->setFooterVisible(true);

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(pnlTitle);
    lay->addWidget(lblTitle);
    lay->addWidget(grid, 1);
    resize(640, 480);
    OpenSummary({}); // an empty sheet with its footer until the first selection
}

void TfrmPzSum::OpenSummary(const VoucherSumFilter& filter)
{
    QList<VoucherSumRow> rows;
    if (filter.dateFrom.isValid())
        rows = VoucherSummary(m_dm.conZt, m_dm.session.CodeLayout, filter);
    tmp = rows;
    QList<QVariantList> cells;
    for (const VoucherSumRow& r : std::as_const(tmp))
        cells << QVariantList{r.kmcode, r.kmname, r.jje, r.dje};
    grid->rowsModel()->setRows(cells);
    grid->setFooterText(KmName, QStringLiteral("合计："));
    // The totals show 0.00 too: an empty selection balances.
    for (int c : {Jje, Dje})
        grid->setFooterText(c, FormatAmount(grid->footerSum(c), false));
}

void TfrmPzSum::OpenFromSelection(const TfrmPzSumSel& sel)
{
    OpenSummary(sel.Filter);
    lblTitle->setText(sel.TitleText);
}

void TfrmPzSum::btnQueryClick()
{
    if (!SumSel || SumSel->exec() != QDialog::Accepted)
        return;
    OpenFromSelection(*SumSel);
}

void TfrmPzSum::btnPrintClick()
{
    GridPrintOptions o;
    o.PageTitle = pnlTitle->text();
    o.TitleLine = lblTitle->text();
    o.Orientation = QPageLayout::Portrait;
    PrintGrid(grid, o, this);
}

void TfrmPzSum::btnExportClick()
{
    // The file carries what the print carries above the grid.
    QStringList head;
    if (!lblTitle->text().isEmpty())
        head << lblTitle->text();
    ExportGridToXls(grid, this, pnlTitle->text(), head);
}
