#pragma once
#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

// "修改密码": the logged-in operator's own password, in both programs. The
// dialog only gathers the three texts; the program's change function checks,
// stores and logs, and its refusal leaves the dialog open.
class TfrmOperatorPwd : public QDialog {
    Q_OBJECT
public:
    using ChangeFunction = std::function<void(const QString& oldPwd, const QString& newPwd, const QString& confirmation)>;

    TfrmOperatorPwd(const QString& operatorName, ChangeFunction change, QWidget* parent = nullptr);
    // At login, with a password that must be replaced: the old one is what was
    // just typed and is not asked again; cancelling ends the login.
    void RequireNewPassword(const QString& typedPassword, const QString& reason);

    QLabel* lblReason;
    QLineEdit* edtName;
    QLineEdit* edtOldPwd;
    QLineEdit* edtPwd;
    QLineEdit* edtPwd1;
    QPushButton* btnYes;
    QPushButton* btnCancel;

public slots:
    void btnYesClick();

private:
    ChangeFunction m_change;
    QString m_typedPassword;
    bool m_atLogin = false;
};

// The login windows' wait after a failed login: the event loop keeps running
// (the window repaints) while the caller keeps its window disabled.
void UseWindowLoginPacing();
