#pragma once
#include "ledger/basicdata/codelists.h"
#include "ledger/basicdata/forms/codelisteditform.h"

// "币别设置": the currencies, changed through TfrmBbTypeMdy.
class TfrmBbType : public CodeListForm {
    Q_OBJECT
public:
    explicit TfrmBbType(const LedgerContext& ctx, QWidget* parent = nullptr);

    // Re-reads the list; the cursor goes to the given row when there is one.
    void OpenList(int row = 0);
    QString CurrentCode() const;

    QPushButton* btnRate;

public slots:
    void btnAppendClick();
    void btnMdyClick();
    void btnDelClick();
    // "期末汇率" of the current currency.
    void btnRateClick();

private:
    QList<CurrencyRow> m_rows;
};
