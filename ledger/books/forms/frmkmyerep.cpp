#include "ledger/books/forms/frmkmyerep.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTableView>

#include "common/widgets/frmsetup.h"
#include "common/widgets/vgrid.h"
#include "ledger/books/forms/bookmodels.h"
#include "ledger/books/forms/booksel.h"
#include "ledger/shell/ledgercontext.h"

TfrmKmyeRep::TfrmKmyeRep(const LedgerContext& ctx, QWidget* parent) : BookWindow(ctx, "TfrmKmyeRep", QStringLiteral("科目余额表"), parent)
{
    addStandardButtons([this] { btnQueryClick(); }, {}, [this] {
        btnSetup = addButton("btnSetup", QStringLiteral("设置"), QStyle::SP_FileDialogListView, [this] { btnSetupClick(); });
    });
    tmp = new BalanceRowsModel(this);
    tmp->setObjectName(QStringLiteral("tmp"));
    grid->SetupKey = QStringLiteral("RepKmye");
    // The account's own direction is the command line's; the window tells it by the side the figure stands on.
    QList<ReportColumn> columns = Books::BalanceColumns();
    columns.removeAt(Books::BalanceFx);
    grid->setColumns(columns);
    grid->setModel(tmp);
    ApplyColumnSetup(grid->SetupKey, grid);
    FitColumnsToContent(grid, BalanceRowsModel::KmName);
}

void TfrmKmyeRep::RunBalanceReport(const Books::BalanceFilter& filter)
{
    QList<Books::BalanceRow> rows = Books::AccountBalanceReport(m_dm.conZt, m_dm.session, filter);
    lblTitle->setText(Books::BalanceTitleLine(m_dm.conZt, m_dm.session, filter));
    tmp->setRows(std::move(rows));
    // The names keep their room however wide the figures grow; the name
    // column takes what the window leaves.
    FitColumnsToContent(grid, BalanceRowsModel::KmName);
}

void TfrmKmyeRep::btnQueryClick()
{
    if (!Selection)
        Selection = new TfrmKmyeRepSel(m_dm.conZt, m_dm.session, this);
    if (Selection->exec() == QDialog::Accepted)
        RunBalanceReport(Selection->Filter());
}

void TfrmKmyeRep::btnSetupClick() { TfrmSetup::Run(grid->SetupKey, grid, this); }
