#include "ledger/books/forms/frmbooks.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QStyle>
#include <QTableView>

#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "common/widgets/vgrid.h"
#include "ledger/books/forms/bookmodels.h"
#include "ledger/books/forms/booksel.h"
#include "ledger/shell/ledgercontext.h"
#include "ledger/vouchers/forms/frmpz2.h"

namespace {
TfrmBookSel* keptSelection(QPointer<TfrmBookSel>& kept, const LedgerContext& ctx, QWidget* owner)
{
    if (!kept)
        kept = new TfrmBookSel(ctx.conZt, ctx.session, owner);
    return kept;
}
} // namespace

void PrepareBookSelection(TfrmBookSel& dlg, bool generalLedger)
{
    if (generalLedger)
        dlg.cboZb->setCurrentIndex(0);
    dlg.cboZb->setEnabled(!generalLedger);
}

// ---- TfrmBookTotal -----------------------------------------------------------------

TfrmBookTotal::TfrmBookTotal(const LedgerContext& ctx, QWidget* parent)
    : BookWindow(ctx, "TfrmBookTotal", QStringLiteral("总分类帐"), parent)
{
    addStandardButtons([this] { btnQueryClick(); });
    tmp = new BookRowsModel(this);
    tmp->setObjectName(QStringLiteral("tmp"));
    grid->setModel(tmp);
    ShowBookColumns(grid, m_dm.session.AccountYear, Books::PlainStyle, tmp->book());
    grid->setColumnVisible(BookRowsModel::Jstp, false);
}

void TfrmBookTotal::ShowBook(const Books::BookChoice& choice)
{
    Books::Book book = Books::GeneralLedger(m_dm.conZt, m_dm.session, choice);
    m_choice = choice;
    pnlTitle->setText(Books::BookTitle(m_dm.conZt, choice.AccountCode, QStringLiteral("总分类账")));
    lblTitle->setText(Books::PeriodTitleLine(m_dm.conZt, m_dm.session, choice.FromPeriod, choice.ToPeriod));
    tmp->setBook(std::move(book));
    FitColumnsToContent(grid, BookRowsModel::Brief);
}

void TfrmBookTotal::btnQueryClick()
{
    TfrmBookSel* dlg = keptSelection(Selection, m_dm, this);
    PrepareBookSelection(*dlg, true);
    if (dlg->exec() == QDialog::Accepted)
        ShowBook(dlg->Choice());
}

void TfrmBookTotal::prepareOutput() { tmp->fetchAll(); }

// ---- TfrmBookDetail ----------------------------------------------------------------

TfrmBookDetail::TfrmBookDetail(const LedgerContext& ctx, QWidget* parent)
    : BookWindow(ctx, "TfrmBookDetail", QStringLiteral("明细帐"), parent)
{
    addStandardButtons([this] { btnQueryClick(); }, [this] {
        btnPz = addButton("btnPz", QStringLiteral("凭证"), QStyle::SP_FileIcon, [this] { btnPzClick(); });
    });
    tmp = new BookRowsModel(this);
    tmp->setObjectName(QStringLiteral("tmp"));
    grid->setModel(tmp);
    ShowBookColumns(grid, m_dm.session.AccountYear, Books::PlainStyle, tmp->book());
    connect(grid->view(), &QAbstractItemView::doubleClicked, this, Guard::Slot(this, [this] { btnPzClick(); }));
    connect(tmp, &BookRowsModel::loadFailed, this, [this](const QString& text) { Messages::Error(this, text); });
    OpenVoucher = [this](qint64 pid) {
        TfrmPz2 w(m_dm.conZt, m_dm.conSys, m_dm.session, this);
        w.Mode = 2;
        w.LoadVoucher(pid);
        w.exec();
    };
}

void TfrmBookDetail::ShowBook(const Books::BookChoice& choice)
{
    // A busy account's lines are read a block at a time as they scroll into view.
    auto blocks = std::make_unique<Books::DetailLedgerBlocks>(m_dm.conZt, m_dm.session, choice);
    const QString title = Books::BookTitle(m_dm.conZt, choice.AccountCode, QStringLiteral("明细账"));
    const QString period = Books::PeriodTitleLine(m_dm.conZt, m_dm.session, choice.FromPeriod, choice.ToPeriod);
    tmp->setBlocks(std::move(blocks));
    m_choice = choice;
    pnlTitle->setText(title);
    lblTitle->setText(period);
    ShowBookColumns(grid, m_dm.session.AccountYear, tmp->book().style, tmp->book());
}

void TfrmBookDetail::btnQueryClick()
{
    TfrmBookSel* dlg = keptSelection(Selection, m_dm, this);
    PrepareBookSelection(*dlg, false);
    if (dlg->exec() == QDialog::Accepted)
        ShowBook(dlg->Choice());
}

void TfrmBookDetail::btnPzClick()
{
    const QModelIndex current = grid->view()->currentIndex();
    if (!current.isValid() || current.row() >= tmp->book().rows.size())
        return;
    // Computed rows (brought forward, totals) have no voucher.
    const Books::BookRow& r = tmp->book().rows.at(current.row());
    if (r.kind == Books::BookRow::Line && r.pid > 0)
        OpenVoucher(r.pid);
}

void TfrmBookDetail::prepareOutput() { tmp->fetchAll(); }
