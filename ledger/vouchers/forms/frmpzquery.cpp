/*
 * Shows a filtered list of vouchers, or of their lines, in a grid that reads lazily from the
 * ledger database, and lets the user open, review, print and export them. VoucherListModel first
 * reads only the ordered keys of the list, in chunks that grow as the view scrolls, and reads a
 * page's row contents only when a cell of that page is drawn, keeping up to 64 pages. Open resets
 * the keys and pages for a new filter, readKeys appends keys after the last one held, and page
 * merges the rows it reads with the keys so that every key keeps a row. TfrmPzQuery owns the
 * model, the grid and a hidden currency edit whose look the amount delegate borrows. After a batch
 * review it reopens the model with the same filter.
 */
#include "ledger/vouchers/forms/frmpzquery.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "common/config.h"
#include "common/widgets/frmsetup.h"
#include "common/widgets/gridexport.h"
#include "common/widgets/gridprint.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "common/widgets/procedureboxes.h"
#include "common/widgets/vgrid.h"
#include "ledger/shell/ledgercontext.h"
#include "ledger/vouchers/forms/currencyedit.h"
#include "ledger/vouchers/forms/frmpz2.h"
#include "ledger/vouchers/forms/frmpzquerysel.h"
#include "ledger/vouchers/review.h"
#include "ledger/vouchers/voucherprocedures.h"

// ---- model -----------------------------------------------------------------------------

VoucherListModel::VoucherListModel(QObject* parent) : QAbstractTableModel(parent) {}

void VoucherListModel::Open(Database zt, const VoucherFilter& filter)
{
    // Reads before the reset, so a throw leaves the old list in place. A chunk shorter than
    // KeyChunk means the filter has no more keys.
    QList<VoucherListKey> keys = VoucherListKeys(zt, filter, nullptr, KeyChunk);
    beginResetModel();
    m_zt = zt;
    m_filter = filter;
    m_allKeys = keys.size() < KeyChunk;
    m_keys = std::move(keys);
    // Cached pages belong to the old keys and filter, so they go with them.
    m_pages.clear();
    endResetModel();
}

void VoucherListModel::Close()
{
    beginResetModel();
    m_keys.clear();
    // Marking the list complete stops the view from calling fetchMore on an empty model.
    m_allKeys = true;
    m_pages.clear();
    endResetModel();
}

void VoucherListModel::failed(const QString& message) const
{
    auto* self = const_cast<VoucherListModel*>(this);
    // Called from const reads such as data() during painting. The queued call delivers the signal
    // from the event loop after the current read has returned.
    QMetaObject::invokeMethod(self, [self, message] { emit self->loadFailed(message); }, Qt::QueuedConnection);
}

void VoucherListModel::readKeys(int want)
{
    if (m_allKeys)
        return;
    QList<VoucherListKey> more;
    try {
        Database zt = m_zt;
        // Asks for keys after the last one held, or from the start when none are held.
        more = VoucherListKeys(zt, m_filter, m_keys.isEmpty() ? nullptr : &m_keys.last(), want);
    } catch (const VelmarError& e) {
        // The list ends at the keys read, not asking again at every scroll;
        // reading the list again tries anew.
        m_allKeys = true;
        failed(e.message());
        return;
    }
    // A want of zero or less marks the list complete after this read, which FetchAll relies on.
    // Otherwise a chunk shorter than asked for means the end was reached.
    m_allKeys = want <= 0 || more.size() < want;
    if (more.isEmpty())
        return;
    // first is the old key count. For example, with a PageRows of 50 and 120 keys held, page 2 was
    // built from rows 100 to 119 only; 120 % 50 is 20, so page 2 is dropped and is rebuilt with
    // its new rows when next drawn.
    const int first = int(m_keys.size());
    // A page read short at the old end has rows to take now.
    if (first % PageRows != 0)
        m_pages.remove(first / PageRows);
    // Rows are announced as inserted at the end rather than as a reset, so the view keeps its
    // current cell and scroll position.
    beginInsertRows({}, first, first + int(more.size()) - 1);
    m_keys.append(more);
    endInsertRows();
}

// Only the top level has rows; the view asks for more while keys remain unread.
bool VoucherListModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && !m_allKeys; }

void VoucherListModel::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid())
        readKeys(KeyChunk);
}

void VoucherListModel::FetchAll() { readKeys(0); }

qint64 VoucherListModel::PidAt(int row) const
{
    // Rows out of range, including any row of an empty list, give pid 0.
    return row >= 0 && row < m_keys.size() ? m_keys[row].pid : 0;
}

QList<qint64> VoucherListModel::Vouchers()
{
    // Reads every remaining key first, so the result covers the whole filter and not just the part
    // scrolled to. Keys of one voucher lie together, so skipping a pid equal to the last one taken
    // yields each voucher once: pids 7, 7, 9 give 7, 9.
    FetchAll();
    QList<qint64> r;
    for (const VoucherListKey& k : std::as_const(m_keys))
        if (r.isEmpty() || r.last() != k.pid)
            r << k.pid;
    return r;
}

int VoucherListModel::RowOfVoucher(qint64 pid)
{
    // Keys come in voucher order: those read so far tell whether it is past them.
    if (m_keys.isEmpty() || m_keys.last().pid < pid)
        FetchAll();
    // The search lands on the first key not below {pid, 0}. Its row is returned only if that key
    // has the same pid; otherwise the result is -1.
    auto it = std::lower_bound(m_keys.cbegin(), m_keys.cend(), VoucherListKey{pid, 0});
    return it != m_keys.cend() && it->pid == pid ? int(it - m_keys.cbegin()) : -1;
}

const QList<VoucherListRow>& VoucherListModel::page(int index) const
{
    auto held = m_pages.constFind(index);
    if (held != m_pages.constEnd())
        return *held;
    // A few screens either way are plenty; past that the oldest reads go.
    if (m_pages.size() >= 64)
        m_pages.clear();
    const int first = index * PageRows;
    // The last page can be short, because end is clamped to the key count. For example, 120 keys
    // and page 2 with a PageRows of 50 give rows 100 to 119.
    const int end = std::min<int>(first + PageRows, int(m_keys.size()));
    QList<VoucherListRow> read;
    if (first < end) {
        try {
            Database zt = m_zt;
            // One read covers the key range from the page's first key to its last under the same
            // filter.
            read = VoucherListRows(zt, m_filter, m_keys[first], m_keys[end - 1]);
        } catch (const VelmarError& e) {
            // On failure read stays empty, so every row of the page falls back to an empty row.
            // The page is still cached, so the error is not raised again at each paint.
            failed(e.message());
        }
    }
    // Row for key: a voucher changed or deleted since the keys were read keeps
    // its place, shown as it is now or empty.
    QList<VoucherListRow> rows;
    rows.reserve(std::max(0, end - first));
    qsizetype j = 0;
    for (int i = first; i < end; ++i) {
        // Both lists are in key order, so one forward pass matches them. Rows read for keys that
        // are not held are passed over.
        while (j < read.size() && read[j].key() < m_keys[i])
            ++j;
        if (j < read.size() && read[j].key() == m_keys[i]) {
            rows << read[j];
            continue;
        }
        // Only pid and xh are set; the other fields keep their defaults, and data() shows nothing
        // for a row whose xmonth is 0.
        VoucherListRow empty;
        empty.pid = m_keys[i].pid;
        empty.xh = m_keys[i].xh;
        rows << empty;
    }
    // Returns a reference into the cache. A later lookup that clears the cache can invalidate it,
    // so callers use the reference before the next page lookup.
    return *m_pages.insert(index, std::move(rows));
}

// For example, with a PageRows of 50, row 130 is entry 30 of page 2.
const VoucherListRow& VoucherListModel::Row(int row) const { return page(row / PageRows)[row % PageRows]; }

int VoucherListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_keys.size()); }
int VoucherListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant VoucherListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_keys.size() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const int c = index.column();
    // Line columns stay blank while the list shows vouchers, and no page is read for them.
    if (c >= FirstLineColumn && !m_filter.showDetail)
        return {};
    const VoucherListRow& r = Row(index.row());
    if (r.xmonth == 0) // not read
        return {};
    switch (c) {
    case Xmonth: return r.xmonth;
    case Pztp: return r.pztp;
    case Pzno: return r.pzno;
    case Djdate: return r.djdate;
    case Fj: return r.fj;
    case Jhjje: return r.jhjje;
    case Dhjje: return r.dhjje;
    case Djpsn: return r.djpsn;
    case Checkpsn: return r.checkpsn;
    case Regpsn: return r.regpsn;
    case Brief: return r.brief;
    case Kmcode: return r.kmcode;
    case Kmname: return r.kmname;
    case Fx: return r.fx;
    case Jstp: return r.jstp;
    case Jsno: return r.jsno;
    case Jje: return r.jje;
    case Dje: return r.dje;
    case Sl: return r.sl;
    case Price: return r.price;
    case Wje: return r.wje;
    case Hl: return r.hl;
    default: return {};
    }
}

// ---- window ----------------------------------------------------------------------------

namespace {

// Amounts in digit cells, as the voucher shows them, in the hidden editor's look.
class AmountCellDelegate : public QStyledItemDelegate {
public:
    AmountCellDelegate(TlvxDBCurrencyEdit* cells, QObject* parent) : QStyledItemDelegate(parent), m_cells(cells) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Starts from the hidden editor's style and swaps in the palette's highlight colours for
        // selected cells.
        AmountCellStyle st = m_cells->cellStyle();
        if (option.state & QStyle::State_Selected) {
            st.color = option.palette.color(QPalette::Highlight);
            st.textColor = option.palette.color(QPalette::HighlightedText);
        }
        // The rect loses a pixel on the right and the bottom, keeping inside the grid lines.
        // EditRole gives the raw amount as a double.
        PaintAmountCells(*p, option.rect.adjusted(0, 0, -1, -1), st, index.data(Qt::EditRole).toDouble(), false);
    }

private:
    TlvxDBCurrencyEdit* m_cells;
};

QList<GridColumn> listColumns()
{
    // Builds one grid column per report column, in the same order.
    QList<GridColumn> cols;
    for (const ReportColumn& c : VoucherListColumns())
        cols << GridColumn::From(c);
    return cols;
}

const QString kSetupKey = QStringLiteral("PzQuery");

} // namespace

TfrmPzQuery::TfrmPzQuery(const LedgerContext& ctx, QWidget* parent) : MdiChildForm(parent), m_dm(ctx)
{
    setObjectName(QStringLiteral("TfrmPzQuery"));
    setWindowTitle(QStringLiteral("凭证列表"));

    btnQuery = addToolAction("btnQuery", QStringLiteral("过滤"), QStyle::SP_FileDialogContentsView);
    btnPz = addToolAction("btnPz", QStringLiteral("凭证"), QStyle::SP_FileIcon);
    btnCheckAll = addToolAction("btnCheckAll", QStringLiteral("批审"), QStyle::SP_DialogApplyButton);
    btnUnCheckAll = addToolAction("btnUnCheckAll", QStringLiteral("批弃"), QStyle::SP_DialogResetButton);
    btnPrint = addToolAction("btnPrint", QStringLiteral("打印"), QStyle::SP_FileDialogDetailedView);
    btnSetup = addToolAction("btnSetup", QStringLiteral("设置"), QStyle::SP_FileDialogListView);
    btnExport = addToolAction("btnExport", QStringLiteral("导出"), QStyle::SP_DialogSaveButton);
    btnClose = addToolAction("btnClose", QStringLiteral("退出"), QStyle::SP_DialogCloseButton);
    // Every button except Close runs its handler through Guard::Slot; Close only closes the child
    // window.
    connect(btnQuery, &QAction::triggered, this, Guard::Slot(this, [this] { btnQueryClick(); }));
    connect(btnPz, &QAction::triggered, this, Guard::Slot(this, [this] { btnPzClick(); }));
    connect(btnCheckAll, &QAction::triggered, this, Guard::Slot(this, [this] { btnCheckAllClick(); }));
    connect(btnUnCheckAll, &QAction::triggered, this, Guard::Slot(this, [this] { btnUnCheckAllClick(); }));
    connect(btnPrint, &QAction::triggered, this, Guard::Slot(this, [this] { btnPrintClick(); }));
    connect(btnSetup, &QAction::triggered, this, Guard::Slot(this, [this] { btnSetupClick(); }));
    connect(btnExport, &QAction::triggered, this, Guard::Slot(this, [this] { btnExportClick(); }));
    connect(btnClose, &QAction::triggered, this, [this] { CloseMdiChild(this); });

    pnlTitle = new QLabel(QStringLiteral("凭证列表"), this);
    pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    QFont big = pnlTitle->font();
    big.setBold(true);
    big.setUnderline(true);
    big.setPointSizeF(big.pointSizeF() * 1.6);
    pnlTitle->setFont(big);
    pnlTitle->setAlignment(Qt::AlignCenter);
    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));

    grid = new VGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->SetupKey = kSetupKey;
    grid->setColumns(listColumns());
    qryM = new VoucherListModel(this);
    qryM->setObjectName(QStringLiteral("qryM"));
    // The list reads its rows' contents a page at a time as they are shown.
    grid->setMeasureArrivingRows(false);
    grid->setModel(qryM);
    // The model's queued load errors surface here as a message box over this window.
    connect(qryM, &VoucherListModel::loadFailed, this, [this](const QString& text) { Messages::Error(this, text); });

    // Hidden: it only lends its look to the amount cells.
    lvx = new TlvxDBCurrencyEdit(this);
    lvx->setObjectName(QStringLiteral("lvx"));
    lvx->setBorderStyle(TlvxCustomCurrencyEdit::Border::None);
    lvx->setCurrencySymbol(QStringLiteral("￥"));
    lvx->setDigitalNumber(12);
    lvx->setGridLineColor(QColor(0, 128, 128));
    lvx->setColor(palette().color(QPalette::Base));
    lvx->setShowNegativeSign(false);
    lvx->setShowNegativeFont(true);
    lvx->setNegativeFont(lvx->font(), Qt::red);
    lvx->hide();
    auto* amounts = new AmountCellDelegate(lvx, this);
    // One shared delegate draws all four amount columns, both the voucher totals and the line
    // amounts.
    for (int c : {VoucherListModel::Jhjje, VoucherListModel::Dhjje, VoucherListModel::Jje, VoucherListModel::Dje})
        grid->view()->setItemDelegateForColumn(c, amounts);
    // A double-click opens the current voucher, just as the voucher button does.
    connect(grid->view(), &QAbstractItemView::doubleClicked, this, Guard::Slot(this, [this] { btnPzClick(); }));
    // The filter sees key presses before the view does, which the Ctrl+End handling below needs.
    grid->view()->installEventFilter(this);

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(pnlTitle);
    lay->addWidget(lblTitle);
    lay->addWidget(grid, 1);
    resize(900, 560);
    // Applies the saved column setup once the grid has its columns.
    FormCreate();
}

void TfrmPzQuery::FormCreate() { applyColumns(); }

// Ctrl+End goes to the list's last row, not to the last of the keys read so far.
bool TfrmPzQuery::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == grid->view() && e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_End && (k->modifiers() & Qt::ControlModifier))
            qryM->FetchAll();
    }
    // Passing the event on lets the view still move to the end, now over the full key list.
    return MdiChildForm::eventFilter(watched, e);
}

void TfrmPzQuery::SetMode(int mode)
{
    Mode = mode;
    // Mode 1 is review: the title and the batch buttons follow it. Any other value gives the plain
    // query, and the mode is also handed to the voucher window.
    pnlTitle->setText(mode == 1 ? QStringLiteral("凭证审核") : QStringLiteral("凭证查询"));
    btnCheckAll->setVisible(mode == 1);
    btnUnCheckAll->setVisible(mode == 1);
}

void TfrmPzQuery::OpenList(const VoucherFilter& filter) { qryM->Open(m_dm.conZt, filter); }

void TfrmPzQuery::ShowDetailColumns(bool show)
{
    m_showDetail = show;
    applyColumns();
}

void TfrmPzQuery::OpenFromSelection(const TfrmPzQuerySel& sel)
{
    // The list opens before the detail columns are applied, and both come from the same filter.
    OpenList(sel.Filter);
    lblTitle->setText(sel.TitleText);
    ShowDetailColumns(sel.Filter.showDetail);
}

// The column setup decides, except that the line columns stay hidden while
// the list shows vouchers, whatever the setup says of them.
void TfrmPzQuery::applyColumns()
{
    ApplyColumnSetup(kSetupKey, grid);
    if (!m_showDetail)
        for (int c = VoucherListModel::FirstLineColumn; c < VoucherListModel::ColumnCount; ++c)
            grid->setColumnVisible(c, false);
}

qint64 TfrmPzQuery::currentPid() const
{
    const QModelIndex cur = grid->view()->currentIndex();
    // With no current cell, the first row's voucher is used.
    return qryM->PidAt(cur.isValid() ? cur.row() : 0);
}

void TfrmPzQuery::goToVoucher(qint64 pid)
{
    if (qryM->rowCount() == 0)
        return;
    // A voucher that is no longer in the list falls back to row 0.
    const int row = std::max(0, qryM->RowOfVoucher(pid));
    const QList<int> shown = grid->visibleColumns();
    // Uses the first visible column so that the current cell is never in a hidden column.
    const QModelIndex at = qryM->index(row, shown.isEmpty() ? 0 : shown.first());
    grid->view()->setCurrentIndex(at);
    grid->view()->scrollTo(at);
}

void TfrmPzQuery::btnQueryClick()
{
    // Nothing happens unless a selection dialog has been set on the window.
    if (!QuerySel)
        return;
    if (QuerySel->exec() != QDialog::Accepted)
        return;
    OpenFromSelection(*QuerySel);
}

void TfrmPzQuery::btnPzClick()
{
    if (qryM->rowCount() == 0)
        return;
    // Opens the voucher modally in the same mode, so review mode carries over.
    TfrmPz2 w(m_dm.conZt, m_dm.conSys, m_dm.session, this);
    w.Mode = Mode;
    w.LoadVoucher(currentPid());
    w.exec();
}

void TfrmPzQuery::BatchReview(bool review)
{
    if (qryM->rowCount() == 0)
        return;
    // The current voucher is taken before the run, because reopening the list resets the view.
    const qint64 keep = currentPid();
    // Passes every voucher in the filter, not only the rows read so far, because Vouchers reads
    // all the keys.
    const ProcedureOutcome out = RunBatchReview(m_dm.conZt, m_dm.session, qryM->Vouchers(), review, Messages::ProcedureQuestions(this));
    // When done() is false, the list is left as it is and no outcome is shown.
    if (!out.done())
        return;
    // Reopens with the model's own filter so the reviewed state is shown.
    qryM->Open(m_dm.conZt, qryM->filter());
    goToVoucher(keep);
    Messages::ShowOutcome(this, out);
}

void TfrmPzQuery::btnPrintClick()
{
    GridPrintOptions o;
    o.PageTitle = pnlTitle->text();
    o.TitleLine = lblTitle->text();
    // The line columns make the grid wide, so the detail list prints in landscape.
    o.Orientation = m_showDetail ? QPageLayout::Landscape : QPageLayout::Portrait;
    PrintGrid(grid, o, this);
}

void TfrmPzQuery::btnSetupClick()
{
    TfrmSetup dlg(kSetupKey, grid, this);
    // After the setup's own handler: the line columns stay hidden in a list of vouchers.
    connect(dlg.list, &QListWidget::itemChanged, this, [this] { applyColumns(); });
    dlg.exec();
}

void TfrmPzQuery::btnExportClick()
{
    // The file carries what the print carries above the grid.
    QStringList head;
    // An empty selection title adds no head line.
    if (!lblTitle->text().isEmpty())
        head << lblTitle->text();
    ExportGridToXls(grid, this, pnlTitle->text(), head);
}
