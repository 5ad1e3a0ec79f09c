#pragma once
#include <QDialog>

#include "ledger/periodend/revaluation.h"
#include "ledger/shell/ledgercontext.h"

class AccountField;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class VGrid;

// "期末调汇": the foreign balances of the month valued at the period-end
// rates, shown before "生成凭证" books the differences in one voucher.
class TfrmThAdjust : public QDialog {
    Q_OBJECT
public:
    explicit TfrmThAdjust(const LedgerContext& ctx, QWidget* parent = nullptr);

    QDateEdit* edtDt;
    QLineEdit* edtKm; // 汇兑损益
    AccountField* kmField;
    QComboBox* cboPztp;
    QGroupBox* GroupBox1;
    VGrid* grid;
    QLabel* lblInfo;
    QPushButton *btnExec, *btnClose;

    void FormCreate();
    // Reads the rows again for the date's month and the chosen account.
    void Preview();
    void btnExecClick();
    const Revaluation& Shown() const { return m_shown; }

private:
    QString accountCode() const;
    LedgerContext m_dm;
    Revaluation m_shown;
};
