/*
 * Provides the cash and bank journal windows and their selection dialog. One bool chooses cash or
 * bank for the account list, the titles and the grid setup key. TfrmCashJournal creates its
 * TfrmCashJournalSel on the first query and reuses it. It takes the JournalChoice accepted there,
 * has Cashier build the journal, and renders it as a table.
 */
#include "ledger/cashier/forms/frmcashjournal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "common/routines.h"
#include "common/widgets/dialogrow.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "common/widgets/vgrid.h"

TfrmCashJournalSel::TfrmCashJournalSel(Database zt, const SessionContext& session, bool bank, QWidget* parent)
    : QDialog(parent), m_zt(std::move(zt)), m_session(session)
{
    setObjectName(QStringLiteral("TfrmCashJournalSel"));
    setWindowTitle(bank ? QStringLiteral("银行日记账") : QStringLiteral("现金日记账"));
    cboKm = new QComboBox(this);
    cboKm->setObjectName(QStringLiteral("cboKm"));
    for (const auto& [code, name] : Cashier::CashierAccounts(m_zt, bank))
        cboKm->addItem(code + ' ' + name, code);
    const auto [yearFrom, yearTo] = Cashier::YearDates(m_zt, m_session);
    // Both dates are confined to the account year, so no choice can span two years.
    auto dateEdit = [&](const char* name, const QDate& d) {
        auto* e = new QDateEdit(d, this);
        e->setObjectName(QLatin1String(name));
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        e->setCalendarPopup(true);
        e->setDateRange(yearFrom, yearTo);
        return e;
    };
    // The month of the business date, as the cashier reads the journal most days.
    QDate today = QDate::fromString(m_session.BusinessDate, Qt::ISODate);
    // An unreadable business date, or one outside the year, falls back to the year's first day. In
    // that case From and To both start on that day.
    if (!today.isValid() || today < yearFrom || today > yearTo)
        today = yearFrom;
    edtFrom = dateEdit("edtFrom", QDate(today.year(), today.month(), 1));
    edtTo = dateEdit("edtTo", today);
    chkReg = new QCheckBox(QStringLiteral("包含未过帐凭证"), this);
    chkReg->setObjectName(QStringLiteral("chkReg"));
    // Unposted vouchers are included by default.
    chkReg->setChecked(true);

    auto* form = new QFormLayout;
    form->addRow(bank ? QStringLiteral("银行科目：") : QStringLiteral("现金科目："), cboKm);
    form->addRow(QStringLiteral("起始日期："), edtFrom);
    form->addRow(QStringLiteral("截止日期："), edtTo);
    form->addRow(chkReg);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(OkCancelRow(this, btnOk, btnCancel, {QStringLiteral("确定"), QStringLiteral("btnOk"), QStringLiteral("取消"),
                                                       DialogRow::Enter::Accepts}));
    connect(btnOk, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnOkClick(); }));
}

// Checks the account first, then the date order. m_choice changes only when both checks pass, so
// after a cancel Choice() still returns the previous choice.
void TfrmCashJournalSel::btnOkClick()
{
    if (cboKm->currentIndex() < 0) {
        Messages::Refuse(this, QStringLiteral("请选择科目"));
        return;
    }
    if (edtTo->date() < edtFrom->date()) {
        Messages::Refuse(this, QStringLiteral("截止日期不能早于起始日期"));
        return;
    }
    m_choice.AccountCode = cboKm->currentData().toString();
    m_choice.From = edtFrom->date();
    m_choice.To = edtTo->date();
    m_choice.IncludeUnposted = chkReg->isChecked();
    accept();
}

TfrmCashJournal::TfrmCashJournal(const LedgerContext& ctx, bool bank, QWidget* parent)
    : BookWindow(ctx, "TfrmCashJournal", bank ? QStringLiteral("银行日记账") : QStringLiteral("现金日记账"), parent), m_bank(bank)
{
    addStandardButtons([this] { btnQueryClick(); });
    grid->SetupKey = bank ? QStringLiteral("BankJournal") : QStringLiteral("CashJournal");
}

void TfrmCashJournal::ShowJournal(const Cashier::JournalChoice& choice)
{
    const Cashier::Journal j = Cashier::CashJournal(m_dm.conZt, m_dm.session, choice);
    const ReportTable t = Cashier::JournalTable(j, m_dm.session.AccountYear);
    pnlTitle->setText(j.kmcode + '-' + AccountFullName(m_dm.conZt, j.kmcode) + ' ' + windowTitle());
    lblTitle->setText(Cashier::JournalTitleLine(m_dm.conZt, m_dm.session, choice));
    grid->setColumns(t.columns);
    grid->rowsModel()->setColumnCount(int(t.columns.size()));
    grid->rowsModel()->setRows(t.rows);
    // Column 4 takes the spare width. The index refers to the column order JournalTable returns,
    // so a change to that order moves the stretch.
    grid->view()->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
}

void TfrmCashJournal::btnQueryClick()
{
    if (!Selection)
        Selection = new TfrmCashJournalSel(m_dm.conZt, m_dm.session, m_bank, this);
    if (Selection->exec() == QDialog::Accepted)
        ShowJournal(Selection->Choice());
}
