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
    // The password the accepted login was made with.
    QString TypedPassword() const { return m_typed; }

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
    QString m_typed;
};

// After a login with an empty or reset password: the operator sets a new one
// (logged "修改密码"); false when he cancelled.
bool SetNewPasswordAtLogin(TdmMain& dm, const LoginResult& r, const QString& typedPassword, QWidget* parent = nullptr);
// Runs the login dialog modally, then the setting of a new password where one
// is due; nothing when either is cancelled.
std::optional<LoginResult> RunLoginDialog(TdmMain& dm, QWidget* parent = nullptr);
