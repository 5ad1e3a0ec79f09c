#pragma once
#include <QDialog>
#include "ledger/shell/ledgercontext.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The item type dialog ("增加核算项目类别" / "修改核算项目类别"): code, name,
// remark and one custom field caption per line.
class TfrmHsxmMdy2 : public QDialog {
    Q_OBJECT
public:
    explicit TfrmHsxmMdy2(const LedgerContext& ctx, QWidget* parent = nullptr);

    int Mode = 1; // 1 add, 2 modify
    QString OrigTypeCode;

    // Modify mode: the stored type; the fields are locked while the type has items,
    // whose values sit in the columns the fields name.
    void LoadType(const QString& type);

    QLabel *lblCode, *lblName, *lblMm;
    QLineEdit *edtCode, *edtName, *edtMm;
    QGroupBox* grpFields;
    QPlainTextEdit* memFields;
    QPushButton *btnYes, *btnCancel;

public slots:
    void btnYesClick();

private:
    LedgerContext m_dm;
};
