#pragma once
#include <QList>

#include "ledger/cashflow/cashflow.h"
#include "ledger/shell/forms/mdichildform.h"
#include "ledger/shell/ledgercontext.h"

class QLabel;
class QPushButton;
class QSpinBox;
class VGrid;

// "现金流量项目分配": the cash and bank lines of a range of months that carry no
// item, each with the item the rules propose; 分配 writes exactly the rows
// previewed, so what the user saw is what the books receive.
class TfrmXjfp : public MdiChildForm {
    Q_OBJECT
public:
    explicit TfrmXjfp(const LedgerContext& ctx, QWidget* parent = nullptr);

    QSpinBox *edtFrom, *edtTo;
    QPushButton *btnPreview, *btnAssign, *btnClose;
    QLabel* lblCount;
    VGrid* grid;

    void btnPreviewClick();
    void btnAssignClick();
    const QList<CashFlow::Assignment>& preview() const { return m_preview; }

private:
    LedgerContext m_dm;
    QList<CashFlow::Assignment> m_preview;
};
