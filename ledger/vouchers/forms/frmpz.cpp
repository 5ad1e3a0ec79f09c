#include "ledger/vouchers/forms/frmpz.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/assetbookings.h"
#include "common/errors.h"
#include "common/routines.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "ledger/vouchers/forms/currencyedit.h"
#include "ledger/vouchers/forms/linedialogs.h"
#include "ledger/vouchers/forms/pzlines.h"
#include "ledger/vouchers/forms/voucherpage.h"
#include "ledger/vouchers/voucherlists.h"
#include "ledger/vouchers/voucherprint.h"

namespace {

QLineEdit* readOnlyField(QWidget* parent, const char* name, int width)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    if (width > 0)
        e->setFixedWidth(width);
    return e;
}

bool isEnter(const QKeyEvent* k) { return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter; }

} // namespace

TfrmPz::TfrmPz(Database zt, Database sys, const SessionContext& session, QWidget* parent,
               std::optional<PzServices> services)
    : QDialog(parent), m_zt(zt), m_sys(sys), m_session(session),
      m_services(services ? *services : DefaultServices(zt, session))
{
    if (!m_services.today)
        m_services.today = [] { return QDate::currentDate(); };
    buildUi();
}

TfrmPz::~TfrmPz() = default;

// ---- layout ---------------------------------------------------------------------------------------

void TfrmPz::buildUi()
{
    using namespace VoucherPage;
    SetUpWindow(this, "frmPz");

    btnAppend = ToolButton(this, "btnAppend", QStringLiteral("增加"), QStyle::SP_FileIcon);
    btnMdy = ToolButton(this, "btnMdy", QStringLiteral("修改"), QStyle::SP_FileDialogDetailedView);
    btnSave = ToolButton(this, "btnSave", QStringLiteral("保存"), QStyle::SP_DialogSaveButton);
    btnCancel = ToolButton(this, "btnCancel", QStringLiteral("取消"), QStyle::SP_DialogCancelButton);
    btnDel = ToolButton(this, "btnDel", QStringLiteral("删除"), QStyle::SP_TrashIcon);
    AddBrowseButtons(this);
    btnCustom = ToolButton(this, "btnCustom", QStringLiteral("定制"), QStyle::SP_FileDialogInfoView);
    btnKm = ToolButton(this, "btnKm", QStringLiteral("科目"), QStyle::SP_DirIcon);
    btnClose = ToolButton(this, "btnClose", QStringLiteral("退出"), QStyle::SP_DialogCloseButton);
    QHBoxLayout* bar = ToolBar({btnAppend, btnMdy, btnSave, btnCancel, btnDel, btnFirst, btnPrev, btnNext, btnLast,
                                btnLocate, btnPrint, btnCustom, btnKm, btnClose});
    // "参照" and "模版" have no command; they stay hidden.
    for (const auto& [name, caption] : {std::pair{"btnRef", "参照"}, std::pair{"btnModel", "模版"}}) {
        QToolButton* b = ToolButton(this, name, QString::fromUtf8(caption), QStyle::SP_FileIcon);
        b->setVisible(false);
    }
    // The whole window answers to the keyboard.
    const std::pair<QToolButton*, QKeySequence> keys[] = {
        {btnAppend, QKeySequence(Qt::CTRL | Qt::Key_N)},     {btnMdy, QKeySequence(Qt::CTRL | Qt::Key_E)},
        {btnSave, QKeySequence(Qt::CTRL | Qt::Key_S)},       {btnCancel, QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {btnDel, QKeySequence(Qt::CTRL | Qt::Key_D)},        {btnFirst, QKeySequence(Qt::CTRL | Qt::Key_Home)},
        {btnPrev, QKeySequence(Qt::CTRL | Qt::Key_PageUp)},  {btnNext, QKeySequence(Qt::CTRL | Qt::Key_PageDown)},
        {btnLast, QKeySequence(Qt::CTRL | Qt::Key_End)},     {btnLocate, QKeySequence(Qt::CTRL | Qt::Key_F)},
        {btnPrint, QKeySequence(Qt::CTRL | Qt::Key_P)},      {btnKm, QKeySequence(Qt::CTRL | Qt::Key_K)},
    };
    for (const auto& [b, k] : keys) {
        b->setShortcut(k);
        b->setToolTip(b->text() + QStringLiteral("（") + k.toString(QKeySequence::NativeText) + QStringLiteral("）"));
    }
    connect(btnAppend, &QToolButton::clicked, this, Guard::Slot(this, &TfrmPz::btnAppendClick));
    connect(btnMdy, &QToolButton::clicked, this, Guard::Slot(this, &TfrmPz::btnMdyClick));
    connect(btnSave, &QToolButton::clicked, this, Guard::Slot(this, &TfrmPz::btnSaveClick));
    connect(btnCancel, &QToolButton::clicked, this, Guard::Slot(this, &TfrmPz::btnCancelClick));
    connect(btnDel, &QToolButton::clicked, this, Guard::Slot(this, &TfrmPz::btnDelClick));
    connect(btnCustom, &QToolButton::clicked, this, Guard::Slot(this, &TfrmPz::btnCustomClick));
    connect(btnKm, &QToolButton::clicked, this, Guard::Slot(this, &TfrmPz::btnKmClick));
    connect(btnClose, &QToolButton::clicked, this, Guard::Slot(this, &TfrmPz::btnCloseClick));

    pnlTitle = Title(this, QStringLiteral("记 账 凭 证"));

    // Header
    edtDw = readOnlyField(this, "edtDw", 260);
    edtDt = DateField(this);
    edtDt->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    cboPztp = new QComboBox(this);
    cboPztp->setObjectName(QStringLiteral("cboPztp"));
    cboPztp->setMinimumWidth(110);
    edtPzno = readOnlyField(this, "edtPzno", 70);
    edtFj = new QLineEdit(this);
    edtFj->setObjectName(QStringLiteral("edtFj"));
    edtFj->setFixedWidth(40);
    edtFj->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), edtFj));
    QHBoxLayout* head = HeaderRow(this, edtDw, edtDt, cboPztp, edtPzno);
    head->addWidget(new QLabel(QStringLiteral("附件"), this));
    head->addWidget(edtFj);
    head->addWidget(new QLabel(QStringLiteral("张"), this));

    // Lines
    tmp = new PzLineModel(this);
    tmpHs = new PzItemModel(this);
    grid = new PzGrid(this);
    PzHeader* header = SetUpLineGrid(grid, tmp);
    auto* sel = new PzSelectionModel(tmp, grid);
    sel->canLeaveRow = [this](int from, int to) { return Guard::Value(this, false, [&] { return canLeaveRow(from, to); }); };
    sel->canLeaveAccountCell = [this] {
        return m_moving || Guard::Value(this, false, [&] { return settleAccountCell(false) != AccountOutcome::Refused; });
    };
    grid->setSelectionModel(sel);
    grid->leaveAccountEditor = [this](int key) {
        return Guard::Value(this, false, [&] {
            const QModelIndex at = grid->currentIndex();
            if (settleAccountCell(key != 0) == AccountOutcome::Refused)
                return false;
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
                grid->setCurrentIndex(tmp->index(at.row(), at.column() + (key == Qt::Key_Tab ? 1 : -1)));
            return true;
        });
    };
    grid->keyHook = [this](QKeyEvent* e) { return Guard::Value(this, true, [&] { return gridKeyDown(e); }); };

    lvx = AmountCells(this, grid, header);
    lvx->setFocusedColor(palette().color(QPalette::Base));
    lvx->setMoveOutAllowed(true);
    connect(lvx, &TlvxCustomCurrencyEdit::moveOut, this, Guard::Slot(this, &TfrmPz::lvxMoveOut));
    connect(lvx, &TlvxCustomCurrencyEdit::keyDown, this, Guard::Slot(this, &TfrmPz::lvxKeyDown));
    connect(lvx, &TlvxCustomCurrencyEdit::editRefused, this, Guard::Slot(this, &TfrmPz::amountRefused));
    connect(lvx, &TlvxCustomCurrencyEdit::changed, this, Guard::Slot(this, &TfrmPz::fitAmountColumns));
    connect(tmp, &PzLineModel::totalsChanged, this, Guard::Slot(this, &TfrmPz::fitAmountColumns));
    connect(tmp, &QAbstractItemModel::modelReset, this, Guard::Slot(this, &TfrmPz::fitAmountColumns));
    grid->pickHook = [this](const QModelIndex& idx) {
        return Guard::Value(this, true, [&] { return pickForCell(idx); });
    };

    footer = Footer(this, grid, tmp, lvx);

    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            Guard::Slot(this, [this](const QModelIndex& cur) { lineScrolled(cur.row()); }));
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this, Guard::Slot(this, [this] { placeAmountEditor(); }));
    connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, this, Guard::Slot(this, [this] { placeAmountEditor(); }));
    connect(tmp, &PzLineModel::amountEntered, this, Guard::Slot(this, &TfrmPz::AskQuantityOrCurrency));
    // The proposal follows the lines as they are typed: a bank line's item shows
    // while its settlement is filled in, not only once the line is left and taken up again.
    connect(tmp, &QAbstractItemModel::dataChanged, this, Guard::Slot(this, [this] {
        if (EntryMode != 3)
            showCashFlowItem(currentRow());
    }));

    // Line navigator
    nav = LineNavigator(this, {
        {"首行", QStyle::SP_MediaSkipBackward, [this] { grid->setCurrentIndex(tmp->index(0, PzLineModel::ColBrief)); }},
        {"前行", QStyle::SP_ArrowUp, [this] { grid->setCurrentIndex(tmp->index(qMax(0, currentRow() - 1), PzLineModel::ColBrief)); }},
        {"后行", QStyle::SP_ArrowDown, [this] { nextLine(); }},
        {"末行", QStyle::SP_MediaSkipForward, [this] { grid->setCurrentIndex(tmp->index(tmp->rowCount() - 1, PzLineModel::ColBrief)); }},
        {"插入", QStyle::SP_FileDialogNewFolder, [this] {
             if (CommitEditors() && PostLine()) {
                 const int r = tmp->appendLine();
                 if (r >= 0)
                     grid->setCurrentIndex(tmp->index(r, PzLineModel::ColBrief));
             }
         }},
        {"删除", QStyle::SP_DialogDiscardButton, [this] {
             const int r = currentRow();
             if (r < 0)
                 return;
             hideAmountEditor();
             grid->commitEditor();
             m_moving = true;
             tmp->deleteLine(r);
             grid->setCurrentIndex(tmp->index(qMin(r, tmp->rowCount() - 1), PzLineModel::ColBrief));
             m_moving = false;
             lineScrolled(currentRow());
         }},
        {"编辑", QStyle::SP_FileDialogDetailedView, [this] { grid->edit(grid->currentIndex()); }},
        {"保存", QStyle::SP_DialogApplyButton, [this] { CommitEditors() && PostLine(); }},
        {"取消", QStyle::SP_DialogCancelButton, [this] {
             grid->commitEditor();
             tmp->cancelEdit();
             lineScrolled(currentRow());
         }},
        {"刷新", QStyle::SP_BrowserReload, [this] { grid->viewport()->update(); }},
    });

    // Settlement, items, signatures
    grpJs = new QGroupBox(QStringLiteral("结算"), this);
    grpJs->setObjectName(QStringLiteral("grpJs"));
    cboJstp = new QComboBox(grpJs);
    cboJstp->setObjectName(QStringLiteral("cboJstp"));
    cboJstp->setMinimumWidth(150);
    edtJsno = new QLineEdit(grpJs);
    edtJsno->setObjectName(QStringLiteral("edtJsno"));
    edtJsno->setMaxLength(50); // the size of the stored column: a cheque number may hold letters
    LayOutSettlement(grpJs, cboJstp, edtJsno);
    cboXjxm = new QComboBox(grpJs);
    cboXjxm->setObjectName(QStringLiteral("cboXjxm"));
    cboXjxm->setMinimumWidth(150);
    cboXjxm->addItem(QString());
    Guard::Run(this, [this] {
        for (const CashFlow::Item& i : CashFlow::ReadItems(m_zt))
            cboXjxm->addItem(ListItem(i.code, i.name), i.code);
    });
    if (auto* js = qobject_cast<QGridLayout*>(grpJs->layout())) {
        js->addWidget(new QLabel(QStringLiteral("现金流量"), grpJs), 2, 0);
        js->addWidget(cboXjxm, 2, 1);
    }
    connect(cboXjxm, &QComboBox::activated, this, Guard::Slot(this, [this] { cashFlowItemChosen(); }));
    cboXjxm->installEventFilter(this);
    auto* toItem = new QShortcut(QKeySequence(Qt::Key_F8), this);
    toItem->setContext(Qt::WidgetWithChildrenShortcut);
    connect(toItem, &QShortcut::activated, this, [this] {
        if (cboXjxm->isEnabled())
            cboXjxm->setFocus();
    });
    connect(cboJstp, &QComboBox::currentIndexChanged, this, Guard::Slot(this, [this] { settlementEdited(); }));
    connect(edtJsno, &QLineEdit::textEdited, this, Guard::Slot(this, [this] { settlementEdited(); }));

    gridHs = new PzGrid(this);
    SetUpItemGrid(gridHs, tmpHs);
    static_cast<PzGrid*>(gridHs)->keyHook = [this](QKeyEvent* e) {
        return Guard::Value(this, true, [&] { return gridHsKeyDown(e); });
    };
    connect(tmpHs, &PzItemModel::itemTyped, this, Guard::Slot(this, [this] { m_itemDirty = true; }));
    // Down, Up or a click leave an item row as surely as Enter does.
    connect(gridHs->selectionModel(), &QItemSelectionModel::currentChanged, this,
            Guard::Slot(this, [this](const QModelIndex& current, const QModelIndex& previous) {
                itemRowLeft(current, previous);
            }));
    connect(gridHs, &QTableView::doubleClicked, this, Guard::Slot(this, [this](const QModelIndex& i) {
        if (i.column() == 1 && (tmpHs->flags(i) & Qt::ItemIsEditable) && chooseItem(i.row()))
            postItemRow(i.row());
    }));

    edtMaster = readOnlyField(this, "edtMaster", 90);
    edtDj = readOnlyField(this, "edtDj", 90);
    edtCheck = readOnlyField(this, "edtCheck", 90);
    edtReg = readOnlyField(this, "edtReg", 90);
    QGridLayout* sign = SignatureGrid(this, {{"主管", edtMaster}, {"制证", edtDj}, {"审核", edtCheck}, {"过帐", edtReg}}, 2);

    auto* hint = new QLabel(QStringLiteral("说明：科目摘要可按[ALT+↓]键下拉选择"), this);
    hint->setObjectName(QStringLiteral("lblHint"));

    LayOutPage(this, bar, pnlTitle, head, grid, footer, nav, grpJs, gridHs, sign, hint);
    stbStatus = new QStatusBar(this);
    stbStatus->setObjectName(QStringLiteral("stbStatus"));
    stbStatus->setSizeGripEnabled(false);
    layout()->addWidget(stbStatus);

    for (QWidget* w : {static_cast<QWidget*>(edtDt), static_cast<QWidget*>(cboPztp), static_cast<QWidget*>(edtFj),
                       static_cast<QWidget*>(cboJstp), static_cast<QWidget*>(edtJsno), static_cast<QWidget*>(grid)})
        w->installEventFilter(this);
    setTabOrder(edtDt, cboPztp);
    setTabOrder(cboPztp, edtFj);
    setTabOrder(edtFj, grid);
    setTabOrder(grid, cboJstp);
    setTabOrder(cboJstp, edtJsno);
    setTabOrder(edtJsno, gridHs);

    connect(cboPztp, &QComboBox::currentIndexChanged, this, Guard::Slot(this, [this] {
        if (EntryMode != 3 && !m_moving)
            ProposeNumber();
    }));
}

// ---- opening, loading -------------------------------------------------------------------------------

void TfrmPz::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void TfrmPz::FormShow()
{
    Guard::Run(this, [this] {
        edtDw->setText(ReadParam(m_zt, Param::Company));
        edtMaster->setText(m_session.SupervisorName);
        edtCheck->clear();
        edtReg->clear();
        FillLists();
        btnAppendClick();
    });
    focusMonth();
}

void TfrmPz::focusMonth()
{
    // After the window has settled its focus: typing then replaces the month.
    edtDt->setFocus();
    QMetaObject::invokeMethod(this, [this] {
        edtDt->setFocus();
        edtDt->setSelectedSection(QDateTimeEdit::MonthSection);
    }, Qt::QueuedConnection);
}

void TfrmPz::FillLists()
{
    m_moving = true;
    cboPztp->clear();
    for (const auto& [code, name] : VoucherTypeList(m_zt))
        cboPztp->addItem(ListItem(code, name));
    cboPztp->setCurrentIndex(cboPztp->count() ? 0 : -1);
    LoadingItems = true;
    cboJstp->clear();
    cboJstp->addItem(QString());
    for (const auto& [code, name] : SettlementMethodList(m_zt))
        cboJstp->addItem(ListItem(code, name));
    cboJstp->setCurrentIndex(0);
    LoadingItems = false;
    grid->briefs = StandardAbstractList(m_zt);
    m_moving = false;
}

QString TfrmPz::selectedTypeItem() const { return cboPztp->currentText(); }
QString TfrmPz::selectedTypeCode() const { return CodeOfListItem(cboPztp->currentText()); }

void TfrmPz::LoadVoucher(qint64 pid)
{
    hideAmountEditor();
    grid->commitEditor();
    m_moving = true;
    m_loaded = pid > 0 ? ::LoadVoucher(m_zt, pid) : std::nullopt;
    if (m_loaded)
        ShowHeader(m_loaded->header);
    else
        InitNewHeader();
    tmp->loadLines(m_loaded ? m_loaded->lines : QList<VoucherLine>{});
    grid->setCurrentIndex(tmp->index(0, PzLineModel::ColBrief));
    m_moving = false;
    lineScrolled(0);
}

void TfrmPz::InitNewHeader()
{
    VoucherPage::ShowEmptyHeader({edtDw, edtDt, cboPztp, edtPzno, edtFj, edtDj, edtCheck, edtReg}, m_session);
    ProposeNumber();
}

void TfrmPz::ShowHeader(const VoucherHeader& h)
{
    VoucherPage::ShowHeader({edtDw, edtDt, cboPztp, edtPzno, edtFj, edtDj, edtCheck, edtReg}, h);
}

void TfrmPz::ProposeNumber()
{
    try {
        const QString type = selectedTypeCode();
        const int month = edtDt->date().month();
        if (EntryMode == 2 && m_loaded && m_loaded->header.pztp == type && m_loaded->header.xmonth == month)
            edtPzno->setText(m_loaded->header.pzno); // a modified voucher keeps its number
        else
            edtPzno->setText(NextVoucherNumber(m_zt, type, month, m_session.AccountYear));
    } catch (const VelmarError& e) {
        Messages::Error(this, e.message());
    }
}

// ---- modes ----------------------------------------------------------------------------------

void TfrmPz::UpdateControls()
{
    const bool editing = EntryMode != 3;
    edtDt->setReadOnly(!editing);
    edtDt->setButtonSymbols(editing ? QAbstractSpinBox::UpDownArrows : QAbstractSpinBox::NoButtons);
    cboPztp->setEnabled(editing);
    edtFj->setReadOnly(!editing);
    tmp->EntryMode = EntryMode;
    nav->setEnabled(editing);
    btnSave->setEnabled(editing);
    btnCancel->setEnabled(editing);
    for (QToolButton* b : {btnAppend, btnMdy, btnDel, btnFirst, btnPrev, btnNext, btnLast, btnPrint, btnCustom, btnLocate})
        b->setEnabled(!editing);
    if (!editing) {
        hideAmountEditor();
        // Viewing: the keys go to the lines, where the commands answer them.
        if (isVisible())
            grid->setFocus();
    } else {
        placeAmountEditor();
    }
    UpdateLineControls();
}

void TfrmPz::UpdateLineControls()
{
    const QString code = currentAccount();
    bool items = false, bank = false;
    try {
        items = EntryMode != 3 && AccountFlag(m_zt, code, 5);
        bank = AccountFlag(m_zt, code, 2);
    } catch (const VelmarError&) {
    }
    tmpHs->Editable = items;
    gridHs->setEditTriggers(items ? QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed
                                  : QAbstractItemView::NoEditTriggers);
    const bool js = EntryMode != 3 && bank;
    bool cash = false;
    Guard::Run(this, [&] { cash = EntryMode != 3 && proposer().isCash(code); });
    cboXjxm->setEnabled(cash);
    cboJstp->setEnabled(js);
    edtJsno->setReadOnly(!js);
    edtJsno->setFocusPolicy(js ? Qt::StrongFocus : Qt::NoFocus);
}

const CashFlow::Proposer& TfrmPz::proposer() const
{
    // The accounts and rules are read once a window: they change in 初始设置, not while typing.
    if (!m_proposer)
        m_proposer.emplace(const_cast<Database&>(m_zt));
    return *m_proposer;
}

QList<VoucherLine> TfrmPz::linesWithCashFlowItems() const
{
    QList<VoucherLine> lines = tmp->lines();
    QList<CashFlow::ProposalLine> plain;
    for (const VoucherLine& l : lines)
        plain << CashFlow::ProposalLine{l.kmcode, l.jje, l.dje};
    const QStringList proposals = proposer().propose(plain);
    bool anyOther = false;
    for (const VoucherLine& l : lines)
        anyOther = anyOther || (l.hasAccount() && !proposer().isCash(l.kmcode));
    for (int i = 0; i < lines.size(); ++i) {
        VoucherLine& l = lines[i];
        // Only a cash line of a voucher that moves money in or out carries an item.
        if (!proposer().isCash(l.kmcode) || !anyOther)
            l.xjxm.clear();
        else if (l.xjxm.isEmpty())
            l.xjxm = proposals.value(i);
    }
    return lines;
}

void TfrmPz::showCashFlowItem(int row)
{
    if (row < 0 || row >= tmp->rowCount())
        return;
    // A proposal is shown, not kept: the lines typed after it may change it; saving takes
    // the proposal of the lines as they are then, or what the user chose here.
    const QString code = EntryMode == 3 ? tmp->line(row).xjxm : linesWithCashFlowItems().value(row).xjxm;
    m_showingCashFlow = true;
    const int at = code.isEmpty() ? 0 : cboXjxm->findData(code);
    cboXjxm->setCurrentIndex(at < 0 ? 0 : at);
    m_showingCashFlow = false;
}

void TfrmPz::cashFlowItemChosen()
{
    if (m_showingCashFlow || EntryMode == 3)
        return;
    tmp->setCashFlowItem(currentRow(), cboXjxm->currentData().toString());
}

void TfrmPz::btnAppendClick()
{
    EntryMode = 1;
    tmp->EntryMode = 1;
    LoadVoucher(0);
    UpdateControls();
    if (isVisible())
        focusMonth();
}

void TfrmPz::btnMdyClick()
{
    if (!m_loaded)
        return;
    const QString refusal = CheckModifyAllowed(m_session, m_loaded->header);
    if (!refusal.isEmpty()) {
        Messages::Error(this, refusal);
        return;
    }
    grid->commitEditor();
    EntryMode = 2;
    UpdateControls();
    grid->setFocus();
}

bool TfrmPz::holdsUnsavedInput() const
{
    if (EntryMode == 1) {
        for (const VoucherLine& l : tmp->lines())
            if (l.hasAccount() || !l.km.trimmed().isEmpty() || !IsZeroAmount(l.jje) || !IsZeroAmount(l.dje)
                || !l.brief.trimmed().isEmpty())
                return true;
        return false;
    }
    if (EntryMode != 2 || !m_loaded)
        return false;
    const VoucherHeader& h = m_loaded->header;
    if (edtDt->date().toString(QStringLiteral("yyyy-MM-dd")) != h.djdate || selectedTypeCode() != h.pztp
        || edtFj->text() != h.fj)
        return true;
    QList<VoucherLine> now;
    for (const VoucherLine& l : tmp->lines())
        if (l.hasAccount() || !l.km.isEmpty())
            now << l;
    if (now.size() != m_loaded->lines.size())
        return true;
    for (int i = 0; i < now.size(); ++i) {
        const VoucherLine &a = now[i], &b = m_loaded->lines[i];
        if (a.brief != b.brief || a.kmcode != b.kmcode || a.hscode != b.hscode || a.jstp != b.jstp || a.jsno != b.jsno
            || !IsZeroAmount(a.jje - b.jje) || !IsZeroAmount(a.dje - b.dje) || !IsZeroQuantity(a.sl - b.sl)
            || !IsZeroQuantity(a.price - b.price) || !IsZeroAmount(a.wje - b.wje) || !IsZeroQuantity(a.hl - b.hl))
            return true;
    }
    return false;
}

void TfrmPz::btnCancelClick()
{
    if (EntryMode == 3)
        return;
    grid->commitEditor();
    lvx->updateRecord();
    // Ctrl+Z is one slip away from Ctrl+X: what was typed is not thrown away unasked.
    if (holdsUnsavedInput()
        && !Messages::AskBeforeLoss(this, EntryMode == 1 ? QStringLiteral("凭证尚未保存，放弃本张凭证吗？")
                                                         : QStringLiteral("凭证的修改尚未保存，放弃修改吗？")))
        return;
    const int was = EntryMode;
    EntryMode = 3;
    tmp->EntryMode = 3;
    if (was == 1)
        LoadVoucher(::NavigateVoucher(m_zt, VoucherStep::Last, 0));
    else
        LoadVoucher(currentPid());
    UpdateControls();
}

void TfrmPz::btnDelClick()
{
    if (!m_loaded)
        return;
    QString refusal = CheckDeleteAllowed(m_session, m_loaded->header);
    // Refused before asking: a voucher of the fixed assets is undone there.
    if (refusal.isEmpty())
        refusal = AssetVoucherRefusal(m_zt, currentPid());
    if (!refusal.isEmpty()) {
        Messages::Error(this, refusal);
        return;
    }
    if (!Messages::AskBeforeLoss(this, QStringLiteral("确认要删除吗？")))
        return;
    const DeleteOutcome out = DeleteVoucherChecked(m_zt, m_session, currentPid());
    if (out.deleted) {
        LoadVoucher(::NavigateVoucher(m_zt, VoucherStep::Last, 0));
        UpdateControls();
        Messages::Info(this, QStringLiteral("删除成功"));
    } else if (out.dbFailure) {
        Messages::Refuse(this, QStringLiteral("删除失败"));
    } else {
        // Changed by someone else meanwhile: say why and show it as it is now.
        Messages::Error(this, out.message);
        LoadVoucher(currentPid());
        UpdateControls();
    }
}

void TfrmPz::NavigateVoucher(VoucherStep step)
{
    try {
        const qint64 pid = ::NavigateVoucher(m_zt, step, currentPid());
        LoadVoucher(pid);
        UpdateControls();
    } catch (const VelmarError& e) {
        Messages::Error(this, e.message());
    }
}

void TfrmPz::btnFirstClick() { NavigateVoucher(VoucherStep::First); }
void TfrmPz::btnPrevClick() { NavigateVoucher(VoucherStep::Prev); }
void TfrmPz::btnNextClick() { NavigateVoucher(VoucherStep::Next); }
void TfrmPz::btnLastClick() { NavigateVoucher(VoucherStep::Last); }

void TfrmPz::btnLocateClick()
{
    const qint64 pid = VoucherPage::AskLocate(this, m_services, m_zt, m_session);
    if (pid == 0)
        return;
    LoadVoucher(pid);
    UpdateControls();
}

void TfrmPz::btnKmClick()
{
    if (m_services.showChart)
        m_services.showChart(this);
}

QString TfrmPz::PrintHtml() const { return RenderVoucherTemplate(ReadVoucherTemplate(), PrintData()); }

VoucherPrintData TfrmPz::PrintData() const
{
    VoucherPrintHeader h = VoucherPage::PrintHeader({edtDw, edtDt, cboPztp, edtPzno, edtFj, edtDj, edtCheck, edtReg});
    h.master = edtMaster->text();
    return VoucherPrintFields(h, tmp->lines());
}

void TfrmPz::btnPrintClick()
{
    if (m_services.preview)
        m_services.preview(this, PrintHtml());
}

void TfrmPz::btnCustomClick()
{
    if (m_services.design)
        m_services.design(this, PrintData());
}

// ---- saving, closing ---------------------------------------------------------------------------

bool TfrmPz::SaveVoucherNow()
{
    if (EntryMode == 3)
        return false;
    if (!CommitEditors() || !PostLine())
        return false;
    VoucherDraft d;
    d.mode = EntryMode;
    d.pid = currentPid();
    d.date = edtDt->date();
    d.pztp = selectedTypeCode();
    d.pzno = edtPzno->text();
    d.fj = edtFj->text();
    d.djpsn = edtDj->text();
    d.lines = linesWithCashFlowItems();
    const QString typeName = NameOfListItem(selectedTypeItem());
    const SaveOutcome out = ::SaveVoucher(m_zt, m_sys.isValid() ? &m_sys : nullptr, m_session, d, m_services.today());
    if (!out.saved) {
        if (out.line >= 0 && out.line < tmp->rowCount()) {
            m_moving = true;
            grid->setCurrentIndex(tmp->index(out.line, PzLineModel::ColKm));
            m_moving = false;
            lineScrolled(out.line);
        }
        if (out.dbFailure)
            Messages::Refuse(this, out.message);
        else
            Messages::Error(this, out.message);
        if (out.stale) {
            // It can no longer be changed here: show it as it is stored now, so
            // the window is usable (browse, locate, add) instead of stuck in an
            // edit that cannot be saved.
            EntryMode = 3;
            tmp->EntryMode = 3;
            const qint64 pid = currentPid();
            LoadVoucher(::LoadVoucher(m_zt, pid) ? pid : ::NavigateVoucher(m_zt, VoucherStep::Last, 0));
            UpdateControls();
        }
        return false;
    }
    if (EntryMode == 2) {
        EntryMode = 3;
        tmp->EntryMode = 3;
        LoadVoucher(out.pid);
        UpdateControls();
    } else {
        btnAppendClick();
    }
    // The next voucher is on screen: the number the saved one took is said here.
    stbStatus->showMessage(QStringLiteral("凭证已保存：") + typeName + '-' + out.pzno);
    return true;
}

void TfrmPz::btnSaveClick() { SaveVoucherNow(); }

void TfrmPz::btnCloseClick() { close(); }

bool TfrmPz::closeQuestion()
{
    if (EntryMode == 3)
        return true;
    grid->commitEditor();
    lvx->updateRecord();
    // Any line with an account is input worth keeping, not only the current one.
    bool filled = false;
    for (const VoucherLine& l : tmp->lines())
        filled = filled || l.hasAccount();
    if (!filled)
        return true;
    switch (Messages::AskSave(this, QStringLiteral("凭证已修改，保存吗？"))) {
    case Messages::Answer::No:
        return true;
    case Messages::Answer::Cancel:
        return false; // back to the voucher as typed
    case Messages::Answer::Yes:
        break;
    }
    // A refused save keeps the window open with the input.
    return SaveVoucherNow();
}

void TfrmPz::closeEvent(QCloseEvent* e)
{
    // A save that fails on the way keeps the window open with the voucher as typed.
    if (Guard::Value(this, false, [this] { return closeQuestion(); })) {
        EntryMode = 3; // asked once
        e->accept();
        QDialog::done(QDialog::Rejected);
    } else {
        e->ignore();
    }
}

void TfrmPz::keyPressEvent(QKeyEvent* e)
{
    // Escape belongs to the cells and lines; the window closes by "退出".
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// ---- header keys --------------------------------------------------------------------------------

bool TfrmPz::eventFilter(QObject* o, QEvent* e)
{
    // Coming back to the lines on an amount cell: its money-cell editor takes the keys.
    if (e->type() == QEvent::FocusIn && o == grid) {
        QMetaObject::invokeMethod(this, [this] {
            if (grid->hasFocus())
                placeAmountEditor();
        }, Qt::QueuedConnection);
        return false;
    }
    if (o == grid)
        return QDialog::eventFilter(o, e);
    if (e->type() == QEvent::FocusIn && o == edtDt)
        DateOnEnter = edtDt->date();
    if (e->type() == QEvent::FocusOut && o == edtDt && EntryMode != 3 && edtDt->date() != DateOnEnter)
        Guard::Run(this, [this] { ProposeNumber(); });
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    if (o == cboXjxm && (isEnter(k) || k->key() == Qt::Key_Escape)) {
        grid->setFocus();
        return true;
    }
    if (o == edtJsno) {
        if (isEnter(k)) {
            grid->setFocus();
            nextLine();
            return true;
        }
        return QDialog::eventFilter(o, e);
    }
    if (o == cboJstp && (k->key() == Qt::Key_F7 || (k->key() == Qt::Key_Down && (k->modifiers() & Qt::AltModifier)))) {
        Guard::Run(this, [this] { pickSettlement(); });
        return true;
    }
    if (isEnter(k)) {
        if (o == cboJstp) {
            edtJsno->isReadOnly() ? (void)grid->setFocus() : edtJsno->setFocus();
            return true;
        }
        FocusNextControl(static_cast<QWidget*>(o));
        return true;
    }
    if (o == edtDt && (k->key() == Qt::Key_Delete || k->key() == Qt::Key_Backspace))
        return true;
    if (o == edtFj) {
        const QString t = k->text();
        if (k->key() == Qt::Key_Delete)
            return true;
        if (!t.isEmpty() && t[0].isPrint() && !t[0].isDigit())
            return true;
    }
    if (o == cboPztp || o == cboJstp) {
        if (k->key() == Qt::Key_Delete)
            return true;
        // The lists are chosen from, never typed into.
        if (!k->text().isEmpty() && k->text()[0].isPrint())
            return true;
    }
    return QDialog::eventFilter(o, e);
}

// ---- the program's services --------------------------------------------------------------------------

PzServices TfrmPz::DefaultServices(Database zt, const SessionContext& session)
{
    PzServices s;
    s.askQuantity = [](QWidget* p, const QString& unit, double& q, double& price, double& amount) {
        return AskQuantity(p, unit, q, price, amount);
    };
    s.askCurrency = [zt](QWidget* p, const QString& fc, double& w, double& hl, double& amount) {
        return AskForeignCurrency(p, zt, fc, w, hl, amount);
    };
    s.askLocate = [zt, session](QWidget* p, int& period, QString& type, QString& number) {
        TfrmPzLocate dlg(zt, session, p);
        if (dlg.exec() != QDialog::Accepted)
            return false;
        period = dlg.LocatePeriod;
        type = dlg.LocateTypeCode;
        number = dlg.LocateNumber;
        return true;
    };
    s.today = [] { return QDate::currentDate(); };
    AddProgramPzServices(s, zt, session);
    return s;
}
