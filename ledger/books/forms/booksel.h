#pragma once
#include <QDialog>

#include "common/database.h"
#include "common/session.h"
#include "ledger/books/books.h"

class AccountField;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// "帐簿浏览": the account, the periods, the book style and whether unposted
// vouchers count, for both ledgers. Kept for the program's run, so it shows
// the last choice again; the general ledger disables the style list.
class TfrmBookSel : public QDialog {
    Q_OBJECT
public:
    TfrmBookSel(Database zt, const SessionContext& session, QWidget* parent = nullptr);

    QComboBox* cboMonth;
    QComboBox* cboMonth2;
    QLineEdit* edtKm;
    QComboBox* cboZb;
    QCheckBox* chkReg;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    AccountField* km;

    // What the last OK chose.
    Books::BookChoice Choice() const { return m_choice; }

public slots:
    void btnOkClick();

private:
    void FormCreate();

    Database m_zt;
    SessionContext m_session;
    Books::BookChoice m_choice;
};

// "请选择过滤条件" of the account balance report: periods, an account code
// range, sub-accounts and item lines.
class TfrmKmyeRepSel : public QDialog {
    Q_OBJECT
public:
    TfrmKmyeRepSel(Database zt, const SessionContext& session, QWidget* parent = nullptr);

    QComboBox* cboMonth;
    QComboBox* cboMonth2;
    QLineEdit* edtKm;
    QLineEdit* edtKm2;
    QCheckBox* chkDetail;
    QCheckBox* chkHs;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    AccountField* km;
    AccountField* km2;

    Books::BalanceFilter Filter() const { return m_filter; }

public slots:
    void btnOkClick();

private:
    Database m_zt;
    SessionContext m_session;
    Books::BalanceFilter m_filter;
};
