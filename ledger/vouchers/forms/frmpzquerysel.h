#pragma once
#include <QDialog>

#include "ledger/vouchers/voucherquery.h"
#include "ledger/vouchers/vouchersum.h"
#include "ledger/shell/ledgercontext.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLineEdit;
class QPushButton;

// "请选择凭证过滤条件": the conditions of the voucher list. Created at its first
// use and kept, with its entries, while the program runs; "凭证审核" and
// "凭证查询" share it. OK is given only for conditions the list can run.
class TfrmPzQuerySel : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPzQuerySel(const LedgerContext& ctx, QWidget* parent = nullptr);

    QComboBox *cboMonth, *cboMonth2;
    QDateEdit *edtSDT, *edtEDT;
    QComboBox* cboPztp;
    QLineEdit *edtPzno, *edtPzno2;
    QComboBox *cboCheck, *cboReg;
    QComboBox *cboPsnDj, *cboPsnCheck, *cboPsnReg;
    QCheckBox* chkDetail;
    QPushButton *btnOk, *btnCancel;

    // What the last OK confirmed.
    VoucherFilter Filter;
    QString TitleText;

    void FormCreate();
    void btnOkClick();
    void chkDetailClick();

private:
    LedgerContext m_dm;
};

// "请选择凭证汇总条件": the vouchers the summary totals. Kept like the list's filter.
class TfrmPzSumSel : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPzSumSel(const LedgerContext& ctx, QWidget* parent = nullptr);

    QDateEdit *edtSDT, *edtEDT;
    QComboBox* cboPztp;
    QLineEdit *edtPzno, *edtPzno2;
    QComboBox* cboReg;
    QPushButton *btnOk, *btnCancel;

    VoucherSumFilter Filter;
    QString TitleText;

    void FormCreate();
    void btnOkClick();

private:
    LedgerContext m_dm;
};
