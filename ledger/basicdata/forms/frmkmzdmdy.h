#pragma once
#include <QDialog>

#include "ledger/basicdata/accounts.h"
#include "ledger/shell/ledgercontext.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The account dialog ("增加科目" / "修改科目"). In add mode it stays open after
// each save with the next code; in modify mode it closes with OK.
class TfrmKmzdMdy : public QDialog {
    Q_OBJECT
public:
    explicit TfrmKmzdMdy(const LedgerContext& ctx, QWidget* parent = nullptr);

    int Mode = 1; // 1 add, 2 modify
    QString OrigCode;

    // Modify mode: the fields from the stored account.
    void LoadAccount(const QString& code);
    // Selects the type entry of that code ("科目类别" is found by code, not position).
    void SelectType(const QString& tpcode);
    // The account as the fields describe it.
    AccountRecord Record() const;
    // The bracketed codes of the ticked item types, joined with ",".
    QString CheckedHsTypes() const;

    QLabel *lblCode, *lblName, *lblHp, *lblTp, *lblFx, *lblZb, *lblQty, *lblFc;
    QLineEdit *edtCode, *edtName, *edtHp, *edtQty;
    QComboBox *cboTp, *cboFx, *cboZb, *cboBb;
    QCheckBox *chkCash, *chkBank, *chkQty, *chkFc, *chkTh, *chkHs;
    QGroupBox *grpQty, *grpFc, *grpHs;
    QListWidget* lstHs;
    QPushButton *btnYes, *btnCancel;

public slots:
    void btnYesClick();
    void chkQtyClick();
    void chkFcClick();
    void chkHsClick();

private:
    void FormCreate();
    LedgerContext m_dm;
};
