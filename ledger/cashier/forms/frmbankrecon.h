#pragma once
#include <QDialog>
#include <QPointer>

#include "common/database.h"
#include "common/session.h"
#include "ledger/books/forms/bookwindow.h"
#include "ledger/cashier/reconcile.h"
#include "ledger/shell/forms/mdichildform.h"
#include "ledger/shell/ledgercontext.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QSpinBox;
class VGrid;

// "导入银行对账单": the columns of the file the fields stand in, and its title rows.
class TfrmStmtMap : public QDialog {
    Q_OBJECT
public:
    TfrmStmtMap(const Cashier::StatementMapping& mapping, QWidget* parent = nullptr);
    QSpinBox *spnDate, *spnMethod, *spnNumber, *spnDebit, *spnCredit, *spnBrief, *spnHeader;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    Cashier::StatementMapping Mapping() const;
};

// "录入银行对账单": one statement line typed by hand.
class TfrmStmtLine : public QDialog {
    Q_OBJECT
public:
    TfrmStmtLine(const QDate& date, QWidget* parent = nullptr);
    QDateEdit* edtDate;
    QLineEdit *edtMethod, *edtNumber, *edtBrief, *edtDebit, *edtCredit;
    QPushButton* btnOk;
    QPushButton* btnCancel;
};

// "银行对账": a bank account's statement lines beside its voucher lines, the
// unmatched of both (or every line with its match), automatic and manual
// matching, undoing matches, and the statement's import and entry.
class TfrmBankRecon : public MdiChildForm {
    Q_OBJECT
public:
    explicit TfrmBankRecon(const LedgerContext& ctx, QWidget* parent = nullptr);

    QComboBox* cboKm;
    QDateEdit* edtTo;
    QCheckBox* chkAll;
    QLineEdit* edtOpening;
    VGrid* gridStmt;
    VGrid* gridBook;
    QAction *btnImport, *btnAdd, *btnDelete, *btnAuto, *btnMatch, *btnUnmatch, *btnClose;

    QString Account() const;
    void Refresh();
    // The file with the mapping (the dialog's, or given by a test).
    void ImportFile(const QString& path, const Cashier::StatementMapping& mapping);
    void btnImportClick();
    void btnAddClick();
    void btnDeleteClick();
    void btnAutoClick();
    void btnMatchClick();
    void btnUnmatchClick();
    void SaveOpening();

    // What the grids show, row for row.
    QList<Cashier::StatementEntry> StatementRows;
    QList<Cashier::BookLine> BookRows;

private:
    // Whether the operator may change the statement (import, entry, deletion, its opening); refused with the box if not.
    bool mayChangeStatement();
    QList<int> selectedRows(VGrid* grid) const;
    LedgerContext m_dm;
};

// "余额调节表" with its selection: the bank account and the date.
class TfrmReconSel : public QDialog {
    Q_OBJECT
public:
    TfrmReconSel(Database zt, const SessionContext& session, QWidget* parent = nullptr);
    QComboBox* cboKm;
    QDateEdit* edtDate;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QString Account() const;
    QDate Date() const;
};

class TfrmReconRep : public BookWindow {
    Q_OBJECT
public:
    explicit TfrmReconRep(const LedgerContext& ctx, QWidget* parent = nullptr);
    QPointer<TfrmReconSel> Selection;
    void ShowStatement(const QString& kmcode, const QDate& date);
    void btnQueryClick();
};
