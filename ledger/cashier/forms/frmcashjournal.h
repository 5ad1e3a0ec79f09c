#pragma once
#include <QDialog>
#include <QPointer>

#include "common/database.h"
#include "common/session.h"
#include "ledger/books/forms/bookwindow.h"
#include "ledger/cashier/cashbook.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;

// "请选择日记账": the cash or bank account, the dates and whether unposted
// vouchers count. Kept for the run, so it shows the last choice again.
class TfrmCashJournalSel : public QDialog {
    Q_OBJECT
public:
    TfrmCashJournalSel(Database zt, const SessionContext& session, bool bank, QWidget* parent = nullptr);

    QComboBox* cboKm;
    QDateEdit* edtFrom;
    QDateEdit* edtTo;
    QCheckBox* chkReg;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    Cashier::JournalChoice Choice() const { return m_choice; }
    void btnOkClick();

private:
    Database m_zt;
    SessionContext m_session;
    Cashier::JournalChoice m_choice;
};

// "现金日记账" and "银行日记账": the journal of one account, day by day.
class TfrmCashJournal : public BookWindow {
    Q_OBJECT
public:
    TfrmCashJournal(const LedgerContext& ctx, bool bank, QWidget* parent = nullptr);

    QPointer<TfrmCashJournalSel> Selection;
    void ShowJournal(const Cashier::JournalChoice& choice);
    void btnQueryClick();

private:
    bool m_bank;
};
