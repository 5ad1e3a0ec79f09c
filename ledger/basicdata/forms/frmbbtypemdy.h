#pragma once
#include <QDialog>
#include "ledger/shell/ledgercontext.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TRadioGroup;

// The currency dialog ("增加币别" / "修改币别").
class TfrmBbTypeMdy : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBbTypeMdy(const LedgerContext& ctx, QWidget* parent = nullptr);

    int Mode = 1; // 1 add, 2 modify
    QString OrigCode;

    QLabel *lblCode, *lblName, *lblHl;
    QLineEdit *edtCode, *edtName, *edtHl;
    TRadioGroup *rgHlfs, *rgZsfs;
    QPushButton *btnYes, *btnCancel;

public slots:
    void btnYesClick();

private:
    LedgerContext m_dm;
};
