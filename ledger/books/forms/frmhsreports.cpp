#include "ledger/books/forms/frmhsreports.h"

#include <QAction>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QStyle>
#include <QTableView>
#include <memory>

#include "common/widgets/frmsetup.h"
#include "common/widgets/guarded.h"
#include "ledger/books/forms/hsreportsel.h"
#include "ledger/shell/ledgercontext.h"
#include "ledger/vouchers/forms/frmpz2.h"

namespace {

template <typename Dialog>
Dialog* kept(QPointer<Dialog>& selection, const LedgerContext& ctx, QWidget* owner)
{
    if (!selection)
        selection = new Dialog(ctx.conZt, ctx.session, owner);
    return selection;
}

} // namespace

// ---- HsRowsModel -------------------------------------------------------------------

void HsRowsModel::setRows(QList<QVariantList> rows, QList<bool> sums)
{
    m_sums = std::move(sums);
    GridModel::setRows(std::move(rows));
}

QVariant HsRowsModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::BackgroundRole && index.isValid()) {
        const QPalette p = QGuiApplication::palette();
        return m_sums.value(index.row()) ? p.color(QPalette::ToolTipBase) : p.color(QPalette::Base);
    }
    return GridModel::data(index, role);
}

// ---- TfrmHsDetail ------------------------------------------------------------------

TfrmHsDetail::TfrmHsDetail(const LedgerContext& ctx, QWidget* parent) : BookWindow(ctx, "TfrmHsDetail", QStringLiteral("核算项目明细表"), parent)
{
    addStandardButtons(
        [this] { btnQueryClick(); },
        [this] { btnPz = addButton("btnPz", QStringLiteral("凭证"), QStyle::SP_FileIcon, [this] { btnPzClick(); }); },
        [this] {
            btnSetup = addButton("btnSetup", QStringLiteral("设置"), QStyle::SP_FileDialogListView, [this] { btnSetupClick(); });
        });
    tmp = new HsRowsModel(this);
    tmp->setObjectName(QStringLiteral("tmp"));
    grid->SetupKey = QStringLiteral("HsDetail");
    // The window names the item and the account; their codes are the command line's.
    QList<ReportColumn> columns = HsReports::ItemDetailColumns(m_dm.session.AccountYear);
    columns.removeAt(HsReports::DetailKmCode);
    columns.removeAt(HsReports::DetailHsCode);
    grid->setColumns(columns);
    grid->setModel(tmp);
    ApplyColumnSetup(grid->SetupKey, grid);
    connect(grid->view(), &QAbstractItemView::doubleClicked, this, Guard::Slot(this, [this] { btnPzClick(); }));
    OpenVoucher = [this](qint64 pid) {
        TfrmPz2 w(m_dm.conZt, m_dm.conSys, m_dm.session, this);
        w.Mode = 2;
        w.LoadVoucher(pid);
        w.exec();
    };
}

void TfrmHsDetail::RunItemDetail(const HsReports::DetailFilter& filter, const QString& title)
{
    QList<HsReports::DetailRow> rows = HsReports::ItemDetail(m_dm.conZt, m_dm.session, filter);
    ReportTable table = HsReports::ItemDetailTable(rows, m_dm.session.AccountYear);
    table.removeColumns({QStringLiteral("hscode"), QStringLiteral("kmcode")});
    QList<bool> sums;
    sums.reserve(rows.size());
    for (const HsReports::DetailRow& r : rows)
        sums << (r.kind != HsReports::DetailRow::Line);
    QList<QVariantList> cells = std::move(table.rows);
    lblTitle->setText(title);
    m_rows = std::move(rows);
    tmp->setColumnCount(grid->columnCount());
    tmp->setRows(std::move(cells), std::move(sums));
    FitColumnsToContent(grid, HsReports::DetailBrief - 2);
}

void TfrmHsDetail::btnQueryClick()
{
    TfrmHsDetailSel* dlg = kept(Selection, m_dm, this);
    if (dlg->exec() == QDialog::Accepted)
        RunItemDetail(dlg->Filter(), dlg->TitleText());
}

void TfrmHsDetail::btnPzClick()
{
    const QModelIndex current = grid->view()->currentIndex();
    if (!current.isValid() || current.row() >= m_rows.size())
        return;
    const HsReports::DetailRow& r = m_rows.at(current.row());
    if (r.kind == HsReports::DetailRow::Line && r.pid > 0)
        OpenVoucher(r.pid);
}

void TfrmHsDetail::btnSetupClick() { TfrmSetup::Run(grid->SetupKey, grid, this); }

// ---- TfrmHsTotal -------------------------------------------------------------------

TfrmHsTotal::TfrmHsTotal(const LedgerContext& ctx, QWidget* parent) : BookWindow(ctx, "TfrmHsTotal", QStringLiteral("核算项目汇总表"), parent)
{
    addStandardButtons([this] { btnQueryClick(); });
    tmp = new HsRowsModel(this);
    tmp->setObjectName(QStringLiteral("tmp"));
    grid->setModel(tmp);
}

void TfrmHsTotal::RunItemSummary(const HsReports::TotalFilter& filter, const QString& title)
{
    QList<HsReports::TotalRow> rows = HsReports::ItemSummary(m_dm.conZt, m_dm.session, filter);
    ReportTable table = HsReports::ItemSummaryTable(filter, rows);
    // The window names the items and the account; their codes are the command line's.
    QStringList codes{QStringLiteral("kmcode")};
    for (const QString& t : filter.TypeCodes)
        codes << QStringLiteral("hscode_") + t;
    table.removeColumns(codes);
    QList<bool> sums;
    sums.reserve(rows.size());
    for (const HsReports::TotalRow& r : rows)
        sums << r.total;
    const QList<ReportColumn> columns = table.columns;
    QList<QVariantList> cells = std::move(table.rows);
    lblTitle->setText(title);
    grid->setColumns(columns);
    tmp->setColumnCount(int(columns.size()));
    tmp->setRows(std::move(cells), std::move(sums));
    FitColumnsToContent(grid, filter.ShowAccount ? int(columns.size()) - 7 : -1);
}

void TfrmHsTotal::btnQueryClick()
{
    TfrmHsTotalSel* dlg = kept(Selection, m_dm, this);
    if (dlg->exec() == QDialog::Accepted)
        RunItemSummary(dlg->Filter(), dlg->TitleText());
}

// ---- TfrmZlRep ---------------------------------------------------------------------

TfrmZlRep::TfrmZlRep(const LedgerContext& ctx, QWidget* parent) : BookWindow(ctx, "TfrmZlRep", QStringLiteral("帐龄分析"), parent)
{
    m_orientation = QPageLayout::Portrait;
    addStandardButtons([this] { btnQueryClick(); });
    grid->setFooterVisible(true);
}

void TfrmZlRep::ShowAging(const HsReports::AgingTable& table)
{
    ReportTable report = HsReports::AgingReport(table);
    grid->setColumns(report.columns);
    for (auto it = report.footerTexts.cbegin(); it != report.footerTexts.cend(); ++it)
        grid->setFooterText(it.key(), it.value());
    GridModel* model = grid->rowsModel();
    model->setColumnCount(int(report.columns.size()));
    model->setRows(std::move(report.rows));
}

void TfrmZlRep::RunAging(const HsReports::AgingFilter& filter, const QString& title)
{
    ShowAging(HsReports::Aging(m_dm.conZt, m_dm.session.CodeLayout, filter));
    lblTitle->setText(title);
}

void TfrmZlRep::btnQueryClick()
{
    TfrmZlRepSel* dlg = kept(Selection, m_dm, this);
    if (dlg->exec() == QDialog::Accepted)
        RunAging(dlg->Filter(), dlg->TitleText());
}
