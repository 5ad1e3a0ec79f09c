#pragma once
#include "ledger/basicdata/codelists.h"
#include "ledger/shell/forms/mdichildform.h"

class QGroupBox;
class QPushButton;
class TdmMain;
class VGrid;

// "币别设置": the currencies, changed through TfrmBbTypeMdy.
class TfrmBbType : public MdiChildForm {
    Q_OBJECT
public:
    explicit TfrmBbType(TdmMain& dm, QWidget* parent = nullptr);

    // Re-reads the list; the cursor goes to the given row when there is one.
    void OpenList(int row = 0);
    QString CurrentCode() const;

    QGroupBox* GroupBox1;
    VGrid* DBGridEh1;
    QPushButton *btnAppend, *btnMdy, *btnDel, *btnClose;

    void FormActivate() override;

public slots:
    void btnAppendClick();
    void btnMdyClick();
    void btnDelClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool m_placed = false;
    TdmMain& m_dm;
    QList<CurrencyRow> m_rows;
};
