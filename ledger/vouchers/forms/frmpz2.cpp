#include "ledger/vouchers/forms/frmpz2.h"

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
#include "common/widgets/messages.h"
#include "ledger/vouchers/forms/currencyedit.h"
#include "ledger/vouchers/forms/linedialogs.h"
#include "ledger/vouchers/forms/pzlines.h"
#include "ledger/vouchers/review.h"
#include "ledger/vouchers/voucherprint.h"

namespace {

QToolButton* toolButton(QWidget* parent, const char* name, const QString& caption, QStyle::StandardPixmap icon)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumWidth(52);
    return b;
}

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
    setObjectName(QStringLiteral("TfrmPz2"));
    setWindowTitle(QStringLiteral("填制凭证"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setFont(VoucherFont(14));

    auto* bar = new QHBoxLayout;
    bar->setSpacing(0);
    btnCheck = toolButton(this, "btnCheck", QStringLiteral("审核"), QStyle::SP_DialogApplyButton);
    btnUnCheck = toolButton(this, "btnUnCheck", QStringLiteral("弃审"), QStyle::SP_DialogResetButton);
    btnFirst = toolButton(this, "btnFirst", QStringLiteral("开始"), QStyle::SP_MediaSkipBackward);
    btnPrev = toolButton(this, "btnPrev", QStringLiteral("向前"), QStyle::SP_MediaSeekBackward);
    btnNext = toolButton(this, "btnNext", QStringLiteral("向后"), QStyle::SP_MediaSeekForward);
    btnLast = toolButton(this, "btnLast", QStringLiteral("最后"), QStyle::SP_MediaSkipForward);
    btnLocate = toolButton(this, "btnLocate", QStringLiteral("定位"), QStyle::SP_FileDialogContentsView);
    btnPrint = toolButton(this, "btnPrint", QStringLiteral("打印"), QStyle::SP_ComputerIcon);
    btnClose = toolButton(this, "btnClose", QStringLiteral("退出"), QStyle::SP_DialogCloseButton);
    btnCheck->setEnabled(false);
    btnUnCheck->setEnabled(false);
    for (QToolButton* b : {btnCheck, btnUnCheck, btnFirst, btnPrev, btnNext, btnLast, btnLocate, btnPrint, btnClose})
        bar->addWidget(b);
    bar->addStretch();
    connect(btnCheck, &QToolButton::clicked, this, &TfrmPz2::btnCheckClick);
    connect(btnUnCheck, &QToolButton::clicked, this, &TfrmPz2::btnUnCheckClick);
    connect(btnFirst, &QToolButton::clicked, this, &TfrmPz2::btnFirstClick);
    connect(btnPrev, &QToolButton::clicked, this, &TfrmPz2::btnPrevClick);
    connect(btnNext, &QToolButton::clicked, this, &TfrmPz2::btnNextClick);
    connect(btnLast, &QToolButton::clicked, this, &TfrmPz2::btnLastClick);
    connect(btnLocate, &QToolButton::clicked, this, &TfrmPz2::btnLocateClick);
    connect(btnPrint, &QToolButton::clicked, this, &TfrmPz2::btnPrintClick);
    connect(btnClose, &QToolButton::clicked, this, &TfrmPz2::btnCloseClick);

    pnlTitle = new QLabel(QStringLiteral("凭 证 查 询"), this);
    pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    QFont titleFont = VoucherFont(21, true);
    titleFont.setUnderline(true);
    pnlTitle->setFont(titleFont);
    pnlTitle->setAlignment(Qt::AlignCenter);

    edtDw = readOnlyField(this, "edtDw", 260);
    edtDt = new QDateEdit(this);
    edtDt->setObjectName(QStringLiteral("edtDt"));
    edtDt->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edtDt->setReadOnly(true);
    edtDt->setButtonSymbols(QAbstractSpinBox::NoButtons);
    infoBackground(edtDt);
    cboPztp = readOnlyCombo(this, "cboPztp", 110);
    edtPzno = readOnlyField(this, "edtPzno", 70);
    edtFj = readOnlyField(this, "edtFj", 40);
    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("单位"), this));
    head->addWidget(edtDw);
    head->addSpacing(12);
    head->addWidget(new QLabel(QStringLiteral("日期"), this));
    head->addWidget(edtDt);
    head->addSpacing(12);
    head->addWidget(new QLabel(QStringLiteral("凭证字"), this));
    head->addWidget(cboPztp);
    head->addWidget(new QLabel(QStringLiteral("凭证号"), this));
    head->addWidget(edtPzno);
    head->addStretch();
    head->addWidget(new QLabel(QStringLiteral("附件         张"), this));
    head->addWidget(edtFj);

    tmp = new PzLineModel(this);
    tmp->EntryMode = 3;
    tmpHs = new PzItemModel(this);
    grid = new PzGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    auto* header = new PzHeader(grid);
    grid->setHorizontalHeader(header);
    grid->setModel(tmp);
    grid->setItemDelegate(new PzDelegate(grid));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setDefaultSectionSize(30);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->setColumnWidth(PzLineModel::ColBrief, 200);
    grid->setColumnWidth(PzLineModel::ColKm, 337);
    grid->setColumnWidth(PzLineModel::ColJje, 144);
    grid->setColumnWidth(PzLineModel::ColDje, 144);
    grid->setFixedWidth(200 + 337 + 144 + 144 + 2 * grid->frameWidth() + grid->verticalScrollBar()->sizeHint().width());
    grid->setMinimumHeight(30 * 5 + header->sizeHint().height() + 4);

    // Hidden: it only lends its look to the amount cells and their footers.
    lvx = new TlvxDBCurrencyEdit(grid->viewport());
    lvx->setObjectName(QStringLiteral("lvx"));
    lvx->setBorderStyle(TlvxCustomCurrencyEdit::Border::None);
    lvx->setCurrencySymbol(QStringLiteral("￥"));
    lvx->setDigitalNumber(12);
    lvx->setGridLineColor(QColor(0, 128, 128));
    lvx->setColor(palette().color(QPalette::Base));
    lvx->setShowNegativeSign(false);
    lvx->setShowNegativeFont(true);
    lvx->setNegativeFont(lvx->font(), Qt::red);
    lvx->setFont(VoucherFont(13));
    lvx->hide();
    header->cells = lvx;
    grid->cells = lvx;

    footer = new PzFooter(grid, tmp, this);
    footer->setObjectName(QStringLiteral("footer"));
    footer->cells = lvx;
    footer->setFixedWidth(grid->width());
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& cur) { tmpAfterScroll(cur.row()); });

    nav = new QWidget(this);
    nav->setObjectName(QStringLiteral("nav"));
    auto* navRow = new QHBoxLayout(nav);
    navRow->setContentsMargins(0, 0, 0, 0);
    navRow->setSpacing(0);
    const struct {
        const char* hint;
        QStyle::StandardPixmap icon;
        std::function<int()> row;
    } moves[] = {
        {"首行", QStyle::SP_MediaSkipBackward, [] { return 0; }},
        {"前行", QStyle::SP_ArrowUp, [this] { return qMax(0, grid->currentIndex().row() - 1); }},
        {"后行", QStyle::SP_ArrowDown, [this] { return qMin(tmp->rowCount() - 1, grid->currentIndex().row() + 1); }},
        {"末行", QStyle::SP_MediaSkipForward, [this] { return tmp->rowCount() - 1; }},
    };
    for (const auto& m : moves) {
        auto* b = new QToolButton(nav);
        b->setIcon(style()->standardIcon(m.icon));
        b->setToolTip(QString::fromUtf8(m.hint));
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, [this, row = m.row] {
            grid->setCurrentIndex(tmp->index(row(), PzLineModel::ColBrief));
        });
        navRow->addWidget(b);
    }
    navRow->addStretch();

    gbJs = new QGroupBox(QStringLiteral("结算"), this);
    gbJs->setObjectName(QStringLiteral("gbJs"));
    cboJstp = readOnlyCombo(gbJs, "cboJstp", 150);
    edtJsno = readOnlyField(gbJs, "edtJsno", 0);
    auto* js = new QGridLayout(gbJs);
    js->addWidget(new QLabel(QStringLiteral("结算方式"), gbJs), 0, 0);
    js->addWidget(cboJstp, 0, 1);
    js->addWidget(new QLabel(QStringLiteral("结 算 号"), gbJs), 1, 0);
    js->addWidget(edtJsno, 1, 1);

    gridHs = new QTableView(this);
    gridHs->setObjectName(QStringLiteral("gridHs"));
    gridHs->setModel(tmpHs);
    gridHs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridHs->verticalHeader()->setDefaultSectionSize(26);
    gridHs->setColumnWidth(0, 150);
    gridHs->horizontalHeader()->setStretchLastSection(true);
    gridHs->setFixedHeight(26 * 2 + gridHs->horizontalHeader()->sizeHint().height() + 6);

    edtDj = readOnlyField(this, "edtDj", 90);
    edtCheck = readOnlyField(this, "edtCheck", 90);
    edtReg = readOnlyField(this, "edtReg", 90);
    auto* sign = new QGridLayout;
    sign->addWidget(new QLabel(QStringLiteral("制证"), this), 0, 0);
    sign->addWidget(edtDj, 0, 1);
    sign->addWidget(new QLabel(QStringLiteral("审核"), this), 1, 0);
    sign->addWidget(edtCheck, 1, 1);
    sign->addWidget(new QLabel(QStringLiteral("过帐"), this), 2, 0);
    sign->addWidget(edtReg, 2, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(gbJs);
    bottom->addWidget(gridHs, 1);
    bottom->addLayout(sign);

    auto* box = new QVBoxLayout(this);
    box->addLayout(bar);
    box->addWidget(pnlTitle);
    box->addLayout(head);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(0);
    lines->addWidget(grid);
    lines->addWidget(footer);
    box->addLayout(lines);
    box->addWidget(nav);
    box->addLayout(bottom);
    box->setSizeConstraint(QLayout::SetFixedSize);

    for (QWidget* w : {static_cast<QWidget*>(edtDt), static_cast<QWidget*>(cboPztp), static_cast<QWidget*>(cboJstp)})
        w->installEventFilter(this);
}

void TfrmPz2::FillLists()
{
    cboPztp->clear();
    Query t = m_zt.exec(QStringLiteral("select tpcode,tpname from zz_pztype order by tpcode"));
    while (t.next())
        cboPztp->addItem(ListItem(t.str(0), t.str(1)));
    cboJstp->clear();
    cboJstp->addItem(QString());
    Query j = m_zt.exec(QStringLiteral("select tpcode,tpname from zz_jstype order by tpcode"));
    while (j.next())
        cboJstp->addItem(ListItem(j.str(0), j.str(1)));
}

void TfrmPz2::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void TfrmPz2::FormShow()
{
    edtDw->setText(ReadParam(m_zt, 18));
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
    grid->setCurrentIndex(tmp->index(0, PzLineModel::ColBrief));
    tmpAfterScroll(0);
}

void TfrmPz2::ShowHeader()
{
    if (!m_loaded) {
        edtDt->setDate(QDate::fromString(m_session.BusinessDate, Qt::ISODate));
        cboPztp->setCurrentIndex(cboPztp->count() ? 0 : -1);
        edtPzno->clear();
        edtFj->setText(QStringLiteral("0"));
        edtDj->setText(m_session.OperatorName);
        edtCheck->clear();
        edtReg->clear();
        // Nothing to review on an empty voucher.
        btnCheck->setEnabled(false);
        btnUnCheck->setEnabled(false);
        return;
    }
    const VoucherHeader& h = m_loaded->header;
    edtDt->setDate(QDate::fromString(h.djdate, Qt::ISODate));
    QStringList items;
    for (int i = 0; i < cboPztp->count(); ++i)
        items << cboPztp->itemText(i);
    // Found by the code in brackets, so that type "1" is not taken for "[10]".
    cboPztp->setCurrentIndex(IndexOfContaining(items, '[' + h.pztp + ']'));
    edtPzno->setText(h.pzno);
    edtFj->setText(h.fj);
    edtDj->setText(h.djpsn);
    edtCheck->setText(h.checkpsn);
    edtReg->setText(h.regpsn);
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
    int period = 0;
    QString type, number;
    if (!m_services.askLocate || !m_services.askLocate(this, period, type, number))
        return;
    const qint64 pid = LocateVoucher(m_zt, m_session.AccountYear, period, type, number);
    if (pid == 0) {
        Messages::Info(this, QStringLiteral("凭证不存在"));
        return;
    }
    LoadVoucher(pid);
}

VoucherPrintData TfrmPz2::PrintData() const
{
    VoucherPrintHeader h;
    h.dw = edtDw->text();
    h.date = edtDt->date().toString(QStringLiteral("yyyy-MM-dd"));
    h.pztp = NameOfListItem(cboPztp->currentText());
    h.pzno = edtPzno->text();
    h.fj = edtFj->text();
    h.djpsn = edtDj->text();
    h.checkpsn = edtCheck->text();
    h.regpsn = edtReg->text();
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
