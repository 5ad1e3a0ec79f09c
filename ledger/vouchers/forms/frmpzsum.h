#pragma once
#include <QPointer>

#include "ledger/shell/forms/mdichildform.h"
#include "ledger/vouchers/vouchersum.h"
#include "ledger/shell/ledgercontext.h"

class QAction;
class QLabel;
class TfrmPzSumSel;
class VGrid;

// "凭证汇总": the debit and credit totals of the chosen vouchers per
// first-level account (科目汇总表), with footer sums, print and export.
class TfrmPzSum : public MdiChildForm {
    Q_OBJECT
public:
    explicit TfrmPzSum(const LedgerContext& ctx, QWidget* parent = nullptr);

    QAction *btnQuery, *btnPrint, *btnExport, *btnClose;
    QLabel* pnlTitle;
    QLabel* lblTitle;
    VGrid* grid;
    QList<VoucherSumRow> tmp;

    // The kept filter dialog "查询" shows again.
    QPointer<TfrmPzSumSel> SumSel;

    void OpenSummary(const VoucherSumFilter& filter);
    void OpenFromSelection(const TfrmPzSumSel& sel);
    void btnQueryClick();
    void btnPrintClick();
    void btnExportClick();

private:
    LedgerContext m_dm;
};
