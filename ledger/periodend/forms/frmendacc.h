#pragma once
#include <QDialog>
#include "ledger/shell/ledgercontext.h"

class InfoColumnsModel;
class QLabel;
class QPushButton;
class VGrid;

// Closing (Mode 1, "期末结帐") and reverse closing (Mode 2, "期末反结帐"):
// the periods of the year with their state; the button closes the first open
// period or reopens the last closed one. The dialog stays open, so that the
// next period can follow at once.
class TfrmEndAcc : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEndAcc(const LedgerContext& ctx, QWidget* parent = nullptr);

    int Mode = 1;

    QLabel* Label1;
    VGrid* grid;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    void FormShow();
    void OpenList();
    void btnOkClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    LedgerContext m_dm;
    InfoColumnsModel* m_rows;
};
