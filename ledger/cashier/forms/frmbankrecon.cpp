/*
 * Provides the bank reconciliation window, two helper dialogs (one for the statement-import column
 * mapping, one for typing a statement line), and the window that shows the balance reconciliation
 * statement with its selection dialog. TfrmBankRecon keeps StatementRows and BookRows in the same
 * order as the grid rows, so every button that works on a selection maps grid row numbers straight
 * back to statement ids and voucher lines. Each action that changes data calls Refresh afterwards,
 * so the lists and the grids stay in step. Actions that change the statement pass through
 * mayChangeStatement, and the matching itself is left to the Cashier functions.
 */
#include "ledger/cashier/forms/frmbankrecon.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "common/ledgerrights.h"
#include "common/routines.h"
#include "common/widgets/dialogrow.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "common/widgets/vgrid.h"
#include "ledger/cashier/cashbook.h"
#include "ledger/cashier/statements.h"
#include "ledger/shell/permissions.h"

namespace {

// Shared by every dialog here: an editable date in the ISO form the books store, with a calendar
// popup. Unlike the date fields of the journal selection, it has no range limit.
QDateEdit* dateEdit(QWidget* parent, const char* name, const QDate& d)
{
    auto* e = new QDateEdit(d, parent);
    e->setObjectName(QLatin1String(name));
    e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    e->setCalendarPopup(true);
    return e;
}

// Shows each bank account as "code name" and keeps the bare code as item data. Account() and
// TfrmReconSel::Account() read that data, so the display text plays no part in lookups.
QComboBox* bankAccounts(Database& zt, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QStringLiteral("cboKm"));
    for (const auto& [code, name] : Cashier::CashierAccounts(zt, true))
        c->addItem(code + ' ' + name, code);
    return c;
}

// The business date within the account year: where the cashier's day is.
QDate workingDate(Database& zt, const SessionContext& session)
{
    const auto [from, to] = Cashier::YearDates(zt, session);
    const QDate d = QDate::fromString(session.BusinessDate, Qt::ISODate);
    // An unreadable business date, or one outside the account year, falls back to the year's last
    // day. A session dated in a later year therefore opens on the year end.
    return d.isValid() && d >= from && d <= to ? d : to;
}

// Reads a money field leniently. Thousands separators are stripped, so "1,234.50" gives 1234.5,
// and a blank field counts as 0. Text that fails to parse, or that parses to infinity or NaN,
// throws a VelmarError naming the field, which stops the caller before anything is saved.
double typedAmount(const QLineEdit* e, const QString& what)
{
    const QString t = e->text().trimmed().remove(',');
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        throw VelmarError(what + QStringLiteral("不是数字"));
    return v;
}

} // namespace

// ---- mapping and hand entry ---------------------------------------------------------

TfrmStmtMap::TfrmStmtMap(const Cashier::StatementMapping& m, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmStmtMap"));
    setWindowTitle(QStringLiteral("导入银行对账单"));
    // Column numbers can go up to 100. Date, debit and credit start at 1, while method, number,
    // brief and the header row count may be 0. The form's first row labels 0 as "not in the file".
    auto spin = [this](const char* name, int value, int min) {
        auto* s = new QSpinBox(this);
        s->setObjectName(QLatin1String(name));
        s->setRange(min, 100);
        s->setValue(value);
        return s;
    };
    spnDate = spin("spnDate", m.date, 1);
    spnMethod = spin("spnMethod", m.method, 0);
    spnNumber = spin("spnNumber", m.number, 0);
    spnDebit = spin("spnDebit", m.debit, 1);
    spnCredit = spin("spnCredit", m.credit, 1);
    spnBrief = spin("spnBrief", m.brief, 0);
    spnHeader = spin("spnHeader", m.headerRows, 0);
    auto* form = new QFormLayout;
    form->addRow(new QLabel(QStringLiteral("各项所在的列（第几列，0 表示文件中没有）："), this));
    form->addRow(QStringLiteral("日期："), spnDate);
    form->addRow(QStringLiteral("结算方式："), spnMethod);
    form->addRow(QStringLiteral("结算号："), spnNumber);
    form->addRow(QStringLiteral("借方金额（支出）："), spnDebit);
    form->addRow(QStringLiteral("贷方金额（收入）："), spnCredit);
    form->addRow(QStringLiteral("摘要："), spnBrief);
    form->addRow(QStringLiteral("表头行数："), spnHeader);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(OkCancelRow(this, btnOk, btnCancel));
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
}

// Reads the spin boxes back into a fresh mapping. The mapping passed to the constructor only sets
// their starting values.
Cashier::StatementMapping TfrmStmtMap::Mapping() const
{
    Cashier::StatementMapping m;
    m.date = spnDate->value();
    m.method = spnMethod->value();
    m.number = spnNumber->value();
    m.debit = spnDebit->value();
    m.credit = spnCredit->value();
    m.brief = spnBrief->value();
    m.headerRows = spnHeader->value();
    return m;
}

TfrmStmtLine::TfrmStmtLine(const QDate& date, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmStmtLine"));
    setWindowTitle(QStringLiteral("录入银行对账单"));
    edtDate = dateEdit(this, "edtDate", date);
    auto line = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    edtMethod = line("edtMethod");
    edtNumber = line("edtNumber");
    edtBrief = line("edtBrief");
    edtDebit = line("edtDebit");
    edtCredit = line("edtCredit");
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("日期："), edtDate);
    form->addRow(QStringLiteral("结算方式："), edtMethod);
    form->addRow(QStringLiteral("结算号："), edtNumber);
    form->addRow(QStringLiteral("摘要："), edtBrief);
    form->addRow(QStringLiteral("借方金额（支出）："), edtDebit);
    form->addRow(QStringLiteral("贷方金额（收入）："), edtCredit);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    // OK is not connected to accept here, unlike in TfrmStmtMap. btnAddClick attaches the save to
    // it, so the dialog closes only after a line has been stored.
    lay->addLayout(OkCancelRow(this, btnOk, btnCancel, SaveRow()));
}

// ---- 银行对账 ---------------------------------------------------------------------------

TfrmBankRecon::TfrmBankRecon(const LedgerContext& ctx, QWidget* parent) : MdiChildForm(parent), m_dm(ctx)
{
    setObjectName(QStringLiteral("TfrmBankRecon"));
    setWindowTitle(QStringLiteral("银行对账"));
    // Each toolbar action gets its text and a standard style icon, and runs its handler through
    // Guard::Slot with the window as context.
    auto button = [this](QAction*& a, const char* name, const QString& text, int icon, std::function<void()> f) {
        a = addToolAction(name, text, icon);
        connect(a, &QAction::triggered, this, Guard::Slot(this, std::move(f)));
    };
    button(btnImport, "btnImport", QStringLiteral("导入"), QStyle::SP_DialogOpenButton, [this] { btnImportClick(); });
    button(btnAdd, "btnAdd", QStringLiteral("录入"), QStyle::SP_FileIcon, [this] { btnAddClick(); });
    button(btnDelete, "btnDelete", QStringLiteral("删除"), QStyle::SP_TrashIcon, [this] { btnDeleteClick(); });
    button(btnAuto, "btnAuto", QStringLiteral("自动对账"), QStyle::SP_BrowserReload, [this] { btnAutoClick(); });
    button(btnMatch, "btnMatch", QStringLiteral("手工对账"), QStyle::SP_DialogApplyButton, [this] { btnMatchClick(); });
    button(btnUnmatch, "btnUnmatch", QStringLiteral("取消对账"), QStyle::SP_DialogResetButton, [this] { btnUnmatchClick(); });
    button(btnClose, "btnClose", QStringLiteral("退出"), QStyle::SP_DialogCloseButton, [this] { CloseMdiChild(this); });

    cboKm = bankAccounts(m_dm.conZt, this);
    edtTo = dateEdit(this, "edtTo", workingDate(m_dm.conZt, m_dm.session));
    chkAll = new QCheckBox(QStringLiteral("显示已对账"), this);
    chkAll->setObjectName(QStringLiteral("chkAll"));
    edtOpening = new QLineEdit(this);
    edtOpening->setObjectName(QStringLiteral("edtOpening"));
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("银行科目："), this));
    top->addWidget(cboKm);
    top->addWidget(new QLabel(QStringLiteral("截止日期："), this));
    top->addWidget(edtTo);
    top->addWidget(chkAll);
    top->addWidget(new QLabel(QStringLiteral("对账单年初余额："), this));
    top->addWidget(edtOpening);
    top->addStretch(1);

    // Both grids are read-only and select whole rows, several at a time. selectedRows relies on
    // this row selection to get one index per chosen row.
    auto makeGrid = [this](const char* name, const QList<ReportColumn>& cols) {
        auto* g = new VGrid(this);
        g->setObjectName(QLatin1String(name));
        g->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
        g->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->view()->setSelectionMode(QAbstractItemView::ExtendedSelection);
        g->setColumns(cols);
        g->rowsModel()->setColumnCount(int(cols.size()));
        return g;
    };
    QList<ReportColumn> stmtCols = Cashier::StatementColumns();
    // The statement grid adds the match number after Cashier's own statement columns, and Refresh
    // appends e.matchno last to each statement row to fit.
    stmtCols << ReportColumn::Number(QStringLiteral("matchno"), QStringLiteral("对账号"), ColumnKind::Integer, 60);
    ReportColumn date = ReportColumn::Text(QStringLiteral("date"), QStringLiteral("日期"), 90);
    date.kind = ColumnKind::Date;
    // This order must follow the QVariantList that Refresh builds for each book row: date,
    // voucher, brief, method, number, debit, credit, match number.
    const QList<ReportColumn> bookCols{date,
                                       ReportColumn::Text(QStringLiteral("voucher"), QStringLiteral("凭证"), 70),
                                       ReportColumn::Text(QStringLiteral("brief"), QStringLiteral("摘要"), 200),
                                       ReportColumn::Text(QStringLiteral("jstp"), QStringLiteral("结算方式"), 80),
                                       ReportColumn::Text(QStringLiteral("jsno"), QStringLiteral("结算号"), 90),
                                       ReportColumn::Amount(QStringLiteral("jje"), QStringLiteral("借方金额"), 100, true),
                                       ReportColumn::Amount(QStringLiteral("dje"), QStringLiteral("贷方金额"), 100, true),
                                       ReportColumn::Number(QStringLiteral("matchno"), QStringLiteral("对账号"), ColumnKind::Integer, 60)};
    gridStmt = makeGrid("gridStmt", stmtCols);
    gridBook = makeGrid("gridBook", bookCols);
    gridStmt->setFooterVisible(true);
    gridBook->setFooterVisible(true);
    auto* split = new QSplitter(Qt::Horizontal, this);
    auto side = [&](const QString& title, VGrid* g) {
        auto* w = new QWidget(split);
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new QLabel(title, w));
        l->addWidget(g, 1);
        split->addWidget(w);
    };
    side(QStringLiteral("银行对账单"), gridStmt);
    side(QStringLiteral("银行日记账"), gridBook);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->addWidget(TitlePanel(QStringLiteral("银行对账"), this));
    lay->addLayout(top);
    lay->addWidget(split, 1);
    resize(1100, 600);

    // Changing the account, the cut-off date or the "show matched" box re-reads everything. The
    // opening balance is saved only when editing finishes, not on each keystroke.
    connect(cboKm, &QComboBox::currentIndexChanged, this, Guard::Slot(this, [this] { Refresh(); }));
    connect(edtTo, &QDateEdit::dateChanged, this, Guard::Slot(this, [this] { Refresh(); }));
    connect(chkAll, &QCheckBox::toggled, this, Guard::Slot(this, [this] { Refresh(); }));
    connect(edtOpening, &QLineEdit::editingFinished, this, Guard::Slot(this, [this] { SaveOpening(); }));
}

QString TfrmBankRecon::Account() const { return cboKm->currentData().toString(); }

// Rebuilds both lists and both grids from ReadReconcileState up to edtTo's date. Unless chkAll is
// checked, only rows with matchno 0 are kept, so by default each grid shows just the open items.
// With no account chosen both lists stay empty and the grids are cleared. The opening field is
// overwritten with the stored value on every refresh, which discards any typing not yet saved.
void TfrmBankRecon::Refresh()
{
    StatementRows.clear();
    BookRows.clear();
    const QString km = Account();
    if (!km.isEmpty()) {
        const Cashier::ReconcileState st = Cashier::ReadReconcileState(m_dm.conZt, m_dm.session, km, edtTo->date());
        for (const Cashier::StatementEntry& e : st.statement)
            if (chkAll->isChecked() || e.matchno == 0)
                StatementRows << e;
        for (const Cashier::BookLine& l : st.book)
            if (chkAll->isChecked() || l.matchno == 0)
                BookRows << l;
        edtOpening->setText(FormatAmount(Cashier::StatementOpening(m_dm.conZt, km), false));
    }
    QList<QVariantList> s, b;
    for (const Cashier::StatementEntry& e : std::as_const(StatementRows))
        s << QVariantList{e.line.date.toString(Qt::ISODate), e.line.jstp, e.line.jsno, e.line.brief, e.line.jje, e.line.dje,
                          e.matchno};
    for (const Cashier::BookLine& l : std::as_const(BookRows))
        b << QVariantList{l.date.toString(Qt::ISODate), l.pztp + '-' + l.pzno, l.brief, l.jstp, l.jsno, l.jje, l.dje, l.matchno};
    gridStmt->rowsModel()->setRows(std::move(s));
    gridBook->rowsModel()->setRows(std::move(b));
}

// Permission is asked only when the value really changes. Typing "1,000" over a stored 1000
// compares equal after RoundMoney, so the check is skipped and the text is only reformatted. On
// refusal the field goes back to the stored value. A bad number throws from typedAmount before
// anything is written.
void TfrmBankRecon::SaveOpening()
{
    if (Account().isEmpty())
        return;
    const double v = typedAmount(edtOpening, QStringLiteral("对账单年初余额"));
    if (RoundMoney(v) != Cashier::StatementOpening(m_dm.conZt, Account())) {
        if (!mayChangeStatement()) {
            edtOpening->setText(FormatAmount(Cashier::StatementOpening(m_dm.conZt, Account()), false));
            return;
        }
        Cashier::SetStatementOpening(m_dm.conZt, Account(), v);
    }
    edtOpening->setText(FormatAmount(v, false));
}

bool TfrmBankRecon::mayChangeStatement()
{
    // The window opens with the right to reconcile; the statement itself is
    // another command's, asked again each time as the main window asks.
    if (Permissions::MayRun(m_dm.conSys, m_dm.session.OperatorName, LedgerRight::BankStatement))
        return true;
    Messages::Refuse(this, Permissions::NoRightText());
    return false;
}

// With row selection on, selectedRows() yields one index per selected row. Sorting puts the
// numbers in grid order rather than click order, and they index StatementRows and BookRows
// directly.
QList<int> TfrmBankRecon::selectedRows(VGrid* grid) const
{
    QList<int> rows;
    for (const QModelIndex& i : grid->view()->selectionModel()->selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Checks the right again itself, since a caller can reach it without btnImportClick. On failure,
// at most the first ten faults are listed, and a fault with row 0 or less is shown without its row
// prefix. On success, in.saved is the line count reported.
void TfrmBankRecon::ImportFile(const QString& path, const Cashier::StatementMapping& mapping)
{
    if (!mayChangeStatement())
        return;
    const Cashier::StatementImport in =
        Cashier::ImportStatement(m_dm.conZt, m_dm.session, Account(), path, mapping, m_dm.session.OperatorName);
    if (!in.ok()) {
        QStringList lines;
        for (const Cashier::StatementFault& f : in.faults.mid(0, 10))
            lines << (f.row > 0 ? QStringLiteral("第%1行：").arg(f.row) + f.message : f.message);
        Messages::Refuse(this, lines.join('\n') + QStringLiteral("\n导入失败，未保存任何对账单行"));
        return;
    }
    Refresh();
    Messages::Info(this, QStringLiteral("导入成功，共 %1 行").arg(in.saved));
}

void TfrmBankRecon::btnImportClick()
{
    if (Account().isEmpty())
        return Messages::Refuse(this, QStringLiteral("请选择银行科目"));
    if (!mayChangeStatement())
        return;
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("导入银行对账单"), QString(),
                                                      QStringLiteral("对账单 (*.csv *.xlsx)"));
    if (path.isEmpty())
        return;
    // The mapping dialog opens with what ReadStatementMapping gives for the account. Cancelling it
    // imports nothing, even though a file was chosen.
    TfrmStmtMap map(Cashier::ReadStatementMapping(m_dm.conZt, Account()), this);
    if (map.exec() == QDialog::Accepted)
        ImportFile(path, map.Mapping());
}

void TfrmBankRecon::btnAddClick()
{
    if (Account().isEmpty())
        return Messages::Refuse(this, QStringLiteral("请选择银行科目"));
    if (!mayChangeStatement())
        return;
    TfrmStmtLine d(edtTo->date(), this);
    // The dialog stays open with what was typed until the line is saved or given up.
    connect(d.btnOk, &QPushButton::clicked, &d, Guard::Slot(&d, [&] {
                // Runs on each OK press, so Account() is read at the moment of saving. Both
                // amounts are parsed before SaveStatementLine, so a bad figure throws before
                // anything is stored. Debit and credit left blank both become 0.
                Cashier::StatementLine l;
                l.kmcode = Account();
                l.date = d.edtDate->date();
                l.jstp = d.edtMethod->text().trimmed();
                l.jsno = d.edtNumber->text().trimmed();
                l.brief = d.edtBrief->text().trimmed();
                l.jje = typedAmount(d.edtDebit, QStringLiteral("借方金额"));
                l.dje = typedAmount(d.edtCredit, QStringLiteral("贷方金额"));
                Cashier::SaveStatementLine(m_dm.conZt, m_dm.session, l);
                d.accept();
            }));
    // Refresh runs only when a line was saved; cancelling leaves the grids as they were.
    if (d.exec() == QDialog::Accepted)
        Refresh();
}

// Works on the statement grid only; selected book rows are ignored. The selection is checked
// before the right, so an empty selection is refused without asking for permission.
void TfrmBankRecon::btnDeleteClick()
{
    QList<qint64> ids;
    for (int r : selectedRows(gridStmt))
        ids << StatementRows.value(r).line.id;
    if (ids.isEmpty())
        return Messages::Refuse(this, QStringLiteral("请在对账单中选择要删除的行"));
    if (!mayChangeStatement())
        return;
    if (!Messages::AskBeforeLoss(this, QStringLiteral("删除选中的 %1 行对账单吗？").arg(ids.size())))
        return;
    Cashier::DeleteStatementLines(m_dm.conZt, ids);
    Refresh();
}

// Matches within the default date window. n is the number of new one-to-one pairs AutoMatch
// returns, and Refresh runs before the message so the grids already show the result.
void TfrmBankRecon::btnAutoClick()
{
    if (Account().isEmpty())
        return;
    const int n = Cashier::AutoMatch(m_dm.conZt, m_dm.session, Account(), Cashier::DefaultMatchWindow, m_dm.session.OperatorName);
    Refresh();
    Messages::Info(this, QStringLiteral("自动对账完成，新对上 %1 笔").arg(n));
}

void TfrmBankRecon::btnMatchClick()
{
    QList<qint64> ids;
    QList<QPair<qint64, int>> lines;
    qint64 stmtCents = 0, bookCents = 0;
    for (int r : selectedRows(gridStmt)) {
        const Cashier::StatementLine& l = StatementRows.at(r).line;
        ids << l.id;
        stmtCents += std::llround(l.dje * 100) - std::llround(l.jje * 100);
    }
    for (int r : selectedRows(gridBook)) {
        const Cashier::BookLine& l = BookRows.at(r);
        lines << QPair<qint64, int>(l.pid, l.xh);
        bookCents += std::llround(l.jje * 100) - std::llround(l.dje * 100);
    }
    if (ids.isEmpty() || lines.isEmpty())
        return Messages::Refuse(this, QStringLiteral("请在对账单和日记账中各选择至少一行"));
    bool allow = false;
    // Unequal totals need the operator's consent. allow is then passed on so that ManualMatch does
    // not throw on the difference.
    if (stmtCents != bookCents) {
        if (!Messages::Ask(this, QStringLiteral("对账单金额 %1 与日记账金额 %2 不相等，仍然对账吗？差额将列入余额调节表。")
                                     .arg(FormatAmount(stmtCents / 100.0, false), FormatAmount(bookCents / 100.0, false))))
            return;
        allow = true;
    }
    Cashier::ManualMatch(m_dm.conZt, m_dm.session, Account(), ids, lines, allow, m_dm.session.OperatorName);
    Refresh();
}

// Collects each match number once from the selected rows of both grids; rows with matchno 0 add
// nothing. Matched rows appear only when chkAll is on, which the refusal text points to. Unmatch
// removes every line of each chosen match, including lines that were not selected.
void TfrmBankRecon::btnUnmatchClick()
{
    QList<qint64> matches;
    for (int r : selectedRows(gridStmt))
        if (StatementRows.at(r).matchno && !matches.contains(StatementRows.at(r).matchno))
            matches << StatementRows.at(r).matchno;
    for (int r : selectedRows(gridBook))
        if (BookRows.at(r).matchno && !matches.contains(BookRows.at(r).matchno))
            matches << BookRows.at(r).matchno;
    if (matches.isEmpty())
        return Messages::Refuse(this, QStringLiteral("请选择已对账的行（勾选“显示已对账”）"));
    if (!Messages::Ask(this, QStringLiteral("取消选中行的 %1 笔对账吗？").arg(matches.size())))
        return;
    Cashier::Unmatch(m_dm.conZt, matches);
    Refresh();
}

// ---- 余额调节表 -------------------------------------------------------------------------

TfrmReconSel::TfrmReconSel(Database zt, const SessionContext& session, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmReconSel"));
    setWindowTitle(QStringLiteral("余额调节表"));
    cboKm = bankAccounts(zt, this);
    edtDate = dateEdit(this, "edtDate", workingDate(zt, session));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("银行科目："), cboKm);
    form->addRow(QStringLiteral("调节日期："), edtDate);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(OkCancelRow(this, btnOk, btnCancel, {QStringLiteral("确定"), QStringLiteral("btnOk"), QStringLiteral("取消"),
                                                       DialogRow::Enter::Accepts}));
    // currentIndex is -1 only when the combo holds no bank account at all.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        if (cboKm->currentIndex() < 0)
            return Messages::Refuse(this, QStringLiteral("请选择银行科目"));
        accept();
    });
}

QString TfrmReconSel::Account() const { return cboKm->currentData().toString(); }
QDate TfrmReconSel::Date() const { return edtDate->date(); }

// Portrait pages and the "ReconRep" setup key set this report apart from other BookWindows. The
// query button opens the selection dialog.
TfrmReconRep::TfrmReconRep(const LedgerContext& ctx, QWidget* parent)
    : BookWindow(ctx, "TfrmReconRep", QStringLiteral("银行存款余额调节表"), parent)
{
    addStandardButtons([this] { btnQueryClick(); });
    grid->SetupKey = QStringLiteral("ReconRep");
    m_orientation = QPageLayout::Portrait;
}

// Resets the grid's columns and rows from the table on each call, so the grid takes whatever
// layout ReconciliationTable returns.
void TfrmReconRep::ShowStatement(const QString& kmcode, const QDate& date)
{
    const Cashier::Reconciliation r = Cashier::ReconciliationAt(m_dm.conZt, m_dm.session, kmcode, date);
    const ReportTable t = Cashier::ReconciliationTable(r);
    pnlTitle->setText(kmcode + '-' + AccountFullName(m_dm.conZt, kmcode) + QStringLiteral(" 银行存款余额调节表"));
    lblTitle->setText(Cashier::ReconciliationTitleLine(m_dm.conZt, r));
    grid->setColumns(t.columns);
    grid->rowsModel()->setColumnCount(int(t.columns.size()));
    grid->rowsModel()->setRows(t.rows);
}

void TfrmReconRep::btnQueryClick()
{
    // Selection is created on first use and kept, so the dialog reopens with the last account and
    // date. Because it is a QPointer, the test sees null again if the dialog has been destroyed.
    if (!Selection)
        Selection = new TfrmReconSel(m_dm.conZt, m_dm.session, this);
    if (Selection->exec() == QDialog::Accepted)
        ShowStatement(Selection->Account(), Selection->Date());
}
