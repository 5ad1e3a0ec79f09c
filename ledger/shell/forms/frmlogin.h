#pragma once
#include <QDialog>

#include "ledger/shell/login.h"

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "系统登陆": account set, operator, password and business date. Used at
// start-up and for the re-login; on OK the caller adopts loginResult().
class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogin(TdmMain& dm, QWidget* parent = nullptr);

    // The new state after an OK result; the caller adopts it as a whole.
    const LoginResult& loginResult() const { return m_result; }

    QGroupBox* GroupBox1;
    QComboBox* cboZt;
    QComboBox* cboName;
    QLineEdit* edtPwd;
    QDateEdit* edtDt;
    QPushButton* btnYes;
    QPushButton* btnCancel;
    QLabel* Image1;

public slots:
    void FormShow();
    void cboZtChange();
    void btnYesClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void FillAccountSets();
    void FillOperators();

    TdmMain& m_dm;
    LoginModel m_model;
    LoginResult m_result;
    bool m_shown = false;
};

// Runs the login dialog modally; nothing when it is cancelled.
std::optional<LoginResult> RunLoginDialog(TdmMain& dm, QWidget* parent = nullptr);
