#pragma once
#include <QDialog>
#include "ledger/shell/ledgercontext.h"

class QComboBox;
class QLineEdit;
class QPushButton;

// Posting (Mode 1) and reverse posting (Mode 2) of one period of the account
// year. The checks, questions and work are the posting procedure's; this
// dialog asks its questions in message boxes and shows how it ended.
class TfrmPzReg : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPzReg(const LedgerContext& ctx, QWidget* parent = nullptr);

    int Mode = 1;

    QComboBox* cboKjq;
    QLineEdit* edtDt;
    QLineEdit* edtDt2;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    void FormShow();
    void cboKjqChange();
    void btnOkClick();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    int period() const;
    void log(const QString& text);
    LedgerContext m_dm;
};
