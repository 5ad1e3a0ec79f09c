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
#include "ledger/shell/dmmain.h"
#include "ledger/shell/forms/ledgerwindows.h"
#include "ledger/vouchers/forms/frmpz2.h"

namespace {

const QString MoneyFormat = QStringLiteral("0.00;;#");

GridColumn centred(const QString& title, int width)
{
    GridColumn c = GridColumn::Text(title, width);
    c.Align = Qt::AlignCenter;
    return c;
}

template <typename Dialog>
Dialog* kept(QPointer<Dialog>& selection, TdmMain& dm, QWidget* owner)
{
    if (!selection)
        selection = new Dialog(dm.conZt, dm.session, owner);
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

TfrmHsDetail::TfrmHsDetail(TdmMain& dm, QWidget* parent) : BookWindow(dm, "TfrmHsDetail", QStringLiteral("核算项目明细表"), parent)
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
    grid->setColumns({GridColumn::Text(QStringLiteral("科目名称"), 173), GridColumn::Text(QStringLiteral("凭证日期"), 80),
                      GridColumn::Text(QStringLiteral("凭证字号"), 80),
                      GridColumn::Number(QStringLiteral("期初余额|借方"), 90, MoneyFormat),
                      GridColumn::Number(QStringLiteral("期初余额|贷方"), 90, MoneyFormat),
                      GridColumn::Number(QStringLiteral("本期发生额|借方"), 90, MoneyFormat),
                      GridColumn::Number(QStringLiteral("本期发生额|贷方"), 90, MoneyFormat),
                      GridColumn::Number(QStringLiteral("期末余额|借方"), 90, MoneyFormat),
                      GridColumn::Number(QStringLiteral("期末余额|贷方"), 90, MoneyFormat)});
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
    QList<QVariantList> cells;
    QList<bool> sums;
    cells.reserve(rows.size());
    for (const HsReports::DetailRow& r : rows) {
        const bool opening = r.showsOpening(), closing = r.showsClosing();
        cells << QVariantList{r.km,
                              r.djdate,
                              r.pztp,
                              opening ? QVariant(r.qcjje) : QVariant(),
                              opening ? QVariant(r.qcdje) : QVariant(),
                              r.jje,
                              r.dje,
                              closing ? QVariant(r.qmjje) : QVariant(),
                              closing ? QVariant(r.qmdje) : QVariant()};
        sums << (r.kind != HsReports::DetailRow::Line);
    }
    lblTitle->setText(title);
    m_rows = std::move(rows);
    tmp->setColumnCount(grid->columnCount());
    tmp->setRows(std::move(cells), std::move(sums));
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

TfrmHsTotal::TfrmHsTotal(TdmMain& dm, QWidget* parent) : BookWindow(dm, "TfrmHsTotal", QStringLiteral("核算项目汇总表"), parent)
{
    addStandardButtons([this] { btnQueryClick(); });
    tmp = new HsRowsModel(this);
    tmp->setObjectName(QStringLiteral("tmp"));
    grid->setModel(tmp);
}

void TfrmHsTotal::RunItemSummary(const HsReports::TotalFilter& filter, const QString& title)
{
    QList<HsReports::TotalRow> rows = HsReports::ItemSummary(m_dm.conZt, m_dm.session, filter);
    QList<GridColumn> columns;
    for (const QString& name : filter.TypeNames)
        columns << centred(name, 160);
    if (filter.ShowAccount)
        columns << centred(QStringLiteral("科目名称"), 230);
    columns << centred(QStringLiteral("会计期间"), 80);
    for (const char* t : {"期初余额|借方", "期初余额|贷方", "本期发生额|借方", "本期发生额|贷方", "期末余额|借方", "期末余额|贷方"})
        columns << GridColumn::Number(QString::fromUtf8(t), 80, MoneyFormat);

    QList<QVariantList> cells;
    QList<bool> sums;
    cells.reserve(rows.size());
    const qsizetype types = filter.TypeCodes.size();
    for (const HsReports::TotalRow& r : rows) {
        QVariantList c;
        for (qsizetype i = 0; i < types; ++i)
            c << r.names.value(i);
        if (filter.ShowAccount)
            c << r.kmname;
        c << r.xmonth;
        if (r.total)
            c << QVariant() << QVariant() << r.jje << r.dje << QVariant() << QVariant();
        else
            c << r.qcjje << r.qcdje << r.jje << r.dje << r.qmjje << r.qmdje;
        cells << c;
        sums << r.total;
    }
    lblTitle->setText(title);
    grid->setColumns(columns);
    tmp->setColumnCount(int(columns.size()));
    tmp->setRows(std::move(cells), std::move(sums));
}

void TfrmHsTotal::btnQueryClick()
{
    TfrmHsTotalSel* dlg = kept(Selection, m_dm, this);
    if (dlg->exec() == QDialog::Accepted)
        RunItemSummary(dlg->Filter(), dlg->TitleText());
}

// ---- TfrmZlRep ---------------------------------------------------------------------

TfrmZlRep::TfrmZlRep(TdmMain& dm, QWidget* parent) : BookWindow(dm, "TfrmZlRep", QStringLiteral("帐龄分析"), parent)
{
    m_orientation = QPageLayout::Portrait;
    addStandardButtons([this] { btnQueryClick(); });
    grid->setFooterVisible(true);
}

void TfrmZlRep::ShowAging(const HsReports::AgingTable& table)
{
    QList<GridColumn> columns{GridColumn::Text(QStringLiteral("项目代码"), 120), GridColumn::Text(QStringLiteral("项目名称"), 200),
                              GridColumn::Number(QStringLiteral("余额"), 100, MoneyFormat, true)};
    for (const HsReports::Interval& i : table.intervals)
        columns << GridColumn::Number(i.title, 100, MoneyFormat, true);
    QList<QVariantList> cells;
    cells.reserve(table.rows.size());
    for (const HsReports::AgingRow& r : table.rows) {
        QVariantList c{r.hscode, r.hsname, r.balance};
        for (double a : r.amounts)
            c << a;
        cells << c;
    }
    grid->setColumns(columns);
    grid->setFooterText(1, QStringLiteral("合计："));
    GridModel* model = grid->rowsModel();
    model->setColumnCount(int(columns.size()));
    model->setRows(std::move(cells));
}

void TfrmZlRep::RunAging(const HsReports::AgingFilter& filter, const QString& title)
{
    ShowAging(HsReports::Aging(m_dm.conZt, filter));
    lblTitle->setText(title);
}

void TfrmZlRep::btnQueryClick()
{
    TfrmZlRepSel* dlg = kept(Selection, m_dm, this);
    if (dlg->exec() == QDialog::Accepted)
        RunAging(dlg->Filter(), dlg->TitleText());
}

// ---- registration ------------------------------------------------------------------

void RegisterHsReportWindows()
{
    LedgerWindows::RegisterSelectionDialog(QStringLiteral("TfrmHsDetailSel"), [](TdmMain& dm, QWidget* parent) -> QDialog* {
        return new TfrmHsDetailSel(dm.conZt, dm.session, parent);
    });
    LedgerWindows::RegisterSelectionDialog(QStringLiteral("TfrmHsTotalSel"), [](TdmMain& dm, QWidget* parent) -> QDialog* {
        return new TfrmHsTotalSel(dm.conZt, dm.session, parent);
    });
    LedgerWindows::RegisterSelectionDialog(QStringLiteral("TfrmZlRepSel"), [](TdmMain& dm, QWidget* parent) -> QDialog* {
        return new TfrmZlRepSel(dm.conZt, dm.session, parent);
    });
    // A report that fails to run leaves no empty window behind.
    LedgerWindows::RegisterResultWindow(QStringLiteral("mnuHsDetail"), [](TdmMain& dm, QDialog& selection, QWidget* parent) -> QWidget* {
        auto& sel = static_cast<TfrmHsDetailSel&>(selection);
        auto w = std::make_unique<TfrmHsDetail>(dm, parent);
        w->Selection = &sel;
        w->RunItemDetail(sel.Filter(), sel.TitleText());
        return w.release();
    });
    LedgerWindows::RegisterResultWindow(QStringLiteral("mnuXsDj"), [](TdmMain& dm, QDialog& selection, QWidget* parent) -> QWidget* {
        auto& sel = static_cast<TfrmHsTotalSel&>(selection);
        auto w = std::make_unique<TfrmHsTotal>(dm, parent);
        w->Selection = &sel;
        w->RunItemSummary(sel.Filter(), sel.TitleText());
        return w.release();
    });
    LedgerWindows::RegisterResultWindow(QStringLiteral("N3"), [](TdmMain& dm, QDialog& selection, QWidget* parent) -> QWidget* {
        auto& sel = static_cast<TfrmZlRepSel&>(selection);
        auto w = std::make_unique<TfrmZlRep>(dm, parent);
        w->Selection = &sel;
        w->RunAging(sel.Filter(), sel.TitleText());
        return w.release();
    });
}
