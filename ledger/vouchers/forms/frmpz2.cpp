#include "ledger/vouchers/forms/frmpz2.h"

#include <cmath>
#include "ledger/vouchers/voucherlists.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/activitylog.h"
#include "common/errors.h"
#include "common/routines.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "ledger/vouchers/forms/currencyedit.h"
#include "ledger/vouchers/forms/linedialogs.h"
#include "ledger/vouchers/forms/pzlines.h"
#include "ledger/vouchers/forms/voucherpage.h"
#include "ledger/vouchers/review.h"
#include "ledger/vouchers/voucherprint.h"

namespace {

// Every field of this window is shown, never typed into.
void infoBackground(QWidget* w)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, p.color(QPalette::ToolTipBase));
    w->setPalette(p);
}

QLineEdit* readOnlyField(QWidget* parent, const char* name, int width)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    infoBackground(e);
    if (width > 0)
        e->setFixedWidth(width);
    return e;
}

QComboBox* readOnlyCombo(QWidget* parent, const char* name, int width)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setMinimumWidth(width);
    infoBackground(c);
    return c;
}

bool isEnter(const QKeyEvent* k) { return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter; }

} // namespace

TfrmPz2::TfrmPz2(Database zt, Database sys, const SessionContext& session, QWidget* parent,
                 std::optional<PzServices> services)
    : QDialog(parent), m_zt(zt), m_sys(sys), m_session(session),
      m_services(services ? *services : TfrmPz::DefaultServices(zt, session))
{
    buildUi();
    // The type list must show a loaded voucher's own type from the first load on.
    FillLists();
}

TfrmPz2::~TfrmPz2() = default;

void TfrmPz2::buildUi()
{
    using namespace VoucherPage;
    SetUpWindow(this, "TfrmPz2");

    btnCheck = ToolButton(this, "btnCheck", QStringLiteral("审核"), QStyle::SP_DialogApplyButton);
    btnUnCheck = ToolButton(this, "btnUnCheck", QStringLiteral("弃审"), QStyle::SP_DialogResetButton);
    AddBrowseButtons(this);
    btnClose = ToolButton(this, "btnClose", QStringLiteral("退出"), QStyle::SP_DialogCloseButton);
    btnCheck->setEnabled(false);
    btnUnCheck->setEnabled(false);
    QHBoxLayout* bar = ToolBar({btnCheck, btnUnCheck, btnFirst, btnPrev, btnNext, btnLast, btnLocate, btnPrint, btnClose});
    connect(btnCheck, &QToolButton::clicked, this, Guard::Slot(this, &TfrmPz2::btnCheckClick));
    connect(btnUnCheck, &QToolButton::clicked, this, Guard::Slot(this, &TfrmPz2::btnUnCheckClick));
    connect(btnClose, &QToolButton::clicked, this, Guard::Slot(this, &TfrmPz2::btnCloseClick));

    pnlTitle = Title(this, QStringLiteral("凭 证 查 询"));

    edtDw = readOnlyField(this, "edtDw", 260);
    edtDt = DateField(this);
    edtDt->setReadOnly(true);
    edtDt->setButtonSymbols(QAbstractSpinBox::NoButtons);
    infoBackground(edtDt);
    cboPztp = readOnlyCombo(this, "cboPztp", 110);
    edtPzno = readOnlyField(this, "edtPzno", 70);
    edtFj = readOnlyField(this, "edtFj", 40);
    QHBoxLayout* head = HeaderRow(this, edtDw, edtDt, cboPztp, edtPzno);
    head->addWidget(new QLabel(QStringLiteral("附件         张"), this));
    head->addWidget(edtFj);

    tmp = new PzLineModel(this);
    tmp->EntryMode = 3;
    tmpHs = new PzItemModel(this);
    grid = new PzGrid(this);
    PzHeader* header = SetUpLineGrid(grid, tmp);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setDefaultSectionSize(30);

    // Hidden: it only lends its look to the amount cells and their footers.
    lvx = AmountCells(this, grid, header);
    footer = Footer(this, grid, tmp, lvx);
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            Guard::Slot(this, [this](const QModelIndex& cur) { tmpAfterScroll(cur.row()); }));

    auto moveTo = [this](std::function<int()> row) {
        return [this, row] { grid->setCurrentIndex(tmp->index(row(), PzLineModel::ColBrief)); };
    };
    nav = LineNavigator(this, {
        {"首行", QStyle::SP_MediaSkipBackward, moveTo([] { return 0; })},
        {"前行", QStyle::SP_ArrowUp, moveTo([this] { return qMax(0, grid->currentIndex().row() - 1); })},
        {"后行", QStyle::SP_ArrowDown, moveTo([this] { return qMin(tmp->rowCount() - 1, grid->currentIndex().row() + 1); })},
        {"末行", QStyle::SP_MediaSkipForward, moveTo([this] { return tmp->rowCount() - 1; })},
    });

    gbJs = new QGroupBox(QStringLiteral("结算"), this);
    gbJs->setObjectName(QStringLiteral("gbJs"));
    cboJstp = readOnlyCombo(gbJs, "cboJstp", 150);
    edtJsno = readOnlyField(gbJs, "edtJsno", 0);
    LayOutSettlement(gbJs, cboJstp, edtJsno);

    gridHs = new QTableView(this);
    SetUpItemGrid(gridHs, tmpHs);
    gridHs->setEditTriggers(QAbstractItemView::NoEditTriggers);

    edtDj = readOnlyField(this, "edtDj", 90);
    edtCheck = readOnlyField(this, "edtCheck", 90);
    edtReg = readOnlyField(this, "edtReg", 90);
    QGridLayout* sign = SignatureGrid(this, {{"制证", edtDj}, {"审核", edtCheck}, {"过帐", edtReg}}, 1);
    LayOutPage(this, bar, pnlTitle, head, grid, footer, nav, gbJs, gridHs, sign, nullptr);

    for (QWidget* w : {static_cast<QWidget*>(edtDt), static_cast<QWidget*>(cboPztp), static_cast<QWidget*>(cboJstp)})
        w->installEventFilter(this);
}

void TfrmPz2::FillLists()
{
    cboPztp->clear();
    for (const auto& [code, name] : VoucherTypeList(m_zt))
        cboPztp->addItem(ListItem(code, name));
    cboJstp->clear();
    cboJstp->addItem(QString());
    for (const auto& [code, name] : SettlementMethodList(m_zt))
        cboJstp->addItem(ListItem(code, name));
}

void TfrmPz2::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    Guard::Run(this, [this] { FormShow(); });
}

void TfrmPz2::FormShow()
{
    edtDw->setText(ReadParam(m_zt, Param::Company));
    if (Mode == 1) {
        setWindowTitle(QStringLiteral("凭证审核"));
        pnlTitle->setText(QStringLiteral("凭 证 审 核"));
    } else {
        setWindowTitle(QStringLiteral("凭证查询"));
        pnlTitle->setText(QStringLiteral("凭 证 查 询"));
        btnCheck->hide();
        btnUnCheck->hide();
        log(QStringLiteral("查询凭证") + cboPztp->currentText() + '-' + edtPzno->text());
    }
    ShowHeader();
    edtDt->setFocus();
    // After the focus has arrived, which selects the first section itself.
    QTimer::singleShot(0, this, [this] { edtDt->setSelectedSection(QDateTimeEdit::MonthSection); });
}

void TfrmPz2::LoadVoucher(qint64 pid)
{
    m_loaded = pid > 0 ? ::LoadVoucher(m_zt, pid) : std::nullopt;
    QList<VoucherLine> lines;
    if (m_loaded) {
        lines = m_loaded->lines;
        for (VoucherLine& l : lines)
            l.km = ListItem(l.kmcode, AccountFullName(m_zt, l.kmcode));
    }
    ShowHeader();
    tmp->loadLines(lines);
    // A large voucher widens its amount columns here as in entry, rather than show stars.
    double largest = qMax(std::fabs(tmp->debitTotal()), std::fabs(tmp->creditTotal()));
    for (const VoucherLine& l : lines)
        largest = qMax(largest, qMax(std::fabs(l.jje), std::fabs(l.dje)));
    VoucherPage::FitAmountColumns(grid, footer, lvx, largest);
    grid->setCurrentIndex(tmp->index(0, PzLineModel::ColBrief));
    tmpAfterScroll(0);
}

void TfrmPz2::ShowHeader()
{
    if (!m_loaded) {
        VoucherPage::ShowEmptyHeader({edtDw, edtDt, cboPztp, edtPzno, edtFj, edtDj, edtCheck, edtReg}, m_session);
        edtPzno->clear();
        // Nothing to review on an empty voucher.
        btnCheck->setEnabled(false);
        btnUnCheck->setEnabled(false);
        return;
    }
    const VoucherHeader& h = m_loaded->header;
    VoucherPage::ShowHeader({edtDw, edtDt, cboPztp, edtPzno, edtFj, edtDj, edtCheck, edtReg}, h);
    if (Mode == 1) {
        btnCheck->setEnabled(!h.checkflag);
        btnUnCheck->setEnabled(h.checkflag);
    }
}

void TfrmPz2::tmpAfterScroll(int row)
{
    if (row < 0 || row >= tmp->rowCount())
        return;
    const VoucherLine& l = tmp->line(row);
    if (!l.hasAccount()) {
        cboJstp->setCurrentIndex(0);
        edtJsno->clear();
        tmpHs->setRows({});
        return;
    }
    QStringList items;
    for (int i = 0; i < cboJstp->count(); ++i)
        items << cboJstp->itemText(i);
    cboJstp->setCurrentIndex(l.jstp.isEmpty() ? 0 : qMax(0, IndexOfContaining(items, '[' + l.jstp + ']')));
    edtJsno->setText(l.jsno);
    tmpHs->setRows(l.hscode.isEmpty() ? QList<VoucherItemRow>{} : LineItemRows(m_zt, l.hscode));
}

void TfrmPz2::btnCheckClick() { ReviewVoucher(true); }
void TfrmPz2::btnUnCheckClick() { ReviewVoucher(false); }

void TfrmPz2::ReviewVoucher(bool review)
{
    if (!m_loaded)
        return;
    const qint64 pid = m_loaded->header.pid;
    const QString refusal = ReviewRefusal(m_zt, m_session, pid, review);
    if (!refusal.isEmpty()) {
        Messages::Info(this, refusal);
        return;
    }
    const QString what = review ? QStringLiteral("审核") : QStringLiteral("弃审");
    if (!Messages::Ask(this, QStringLiteral("确认要") + what + QStringLiteral("吗？")))
        return;
    const ReviewOutcome out = ::ReviewVoucher(m_zt, m_session, pid, review);
    if (!out.done)
        Messages::Info(this, out.message);
    else
        log(out.logText);
    // Shown again as it is stored now, whichever way it went.
    LoadVoucher(pid);
}

void TfrmPz2::Navigate(VoucherStep step)
{
    LoadVoucher(::NavigateVoucher(m_zt, step, currentPid()));
}

void TfrmPz2::btnFirstClick() { Navigate(VoucherStep::First); }
void TfrmPz2::btnPrevClick() { Navigate(VoucherStep::Prev); }
void TfrmPz2::btnNextClick() { Navigate(VoucherStep::Next); }
void TfrmPz2::btnLastClick() { Navigate(VoucherStep::Last); }

void TfrmPz2::btnLocateClick()
{
    const qint64 pid = VoucherPage::AskLocate(this, m_services, m_zt, m_session);
    if (pid == 0)
        return;
    LoadVoucher(pid);
}

VoucherPrintData TfrmPz2::PrintData() const
{
    const VoucherPrintHeader h = VoucherPage::PrintHeader({edtDw, edtDt, cboPztp, edtPzno, edtFj, edtDj, edtCheck, edtReg});
    return VoucherPrintFields(h, tmp->lines()); // no supervisor on a reviewed print
}

void TfrmPz2::btnPrintClick()
{
    if (m_services.preview)
        m_services.preview(this, RenderVoucherTemplate(ReadVoucherTemplate(), PrintData()));
}

void TfrmPz2::btnCloseClick() { close(); }

bool TfrmPz2::eventFilter(QObject* o, QEvent* e)
{
    // Read-only lists: no key, click or wheel changes what they show.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (isEnter(k) || k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab)
            return false;
        if (o == edtDt)
            return k->key() == Qt::Key_Delete || k->key() == Qt::Key_Backspace;
        return true;
    }
    if (o != edtDt && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick
                       || e->type() == QEvent::Wheel))
        return true;
    return QDialog::eventFilter(o, e);
}

void TfrmPz2::keyPressEvent(QKeyEvent* e)
{
    if (isEnter(e)) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfrmPz2::log(const QString& text)
{
    // What was done is done; a log that cannot be written does not undo it.
    try {
        WriteActivityLog(m_sys, m_session.OperatorName, m_session.AccountSetName, text);
    } catch (const VelmarError&) {
    }
}
