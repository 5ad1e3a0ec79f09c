#pragma once
#include <QDialog>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TdmSys;

// "系统登陆": the operator, his password and the business date.
class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogin(TdmSys& dm, QWidget* parent = nullptr);

    QGroupBox* GroupBox1;
    QComboBox* cboName;
    QLineEdit* edtPwd;
    QDateEdit* edtDt;
    QPushButton* btnYes;
    QPushButton* btnCancel;
    QLabel* Image1;

    // Set by a successful check: the password typed and whether it must be replaced.
    QString TypedPassword() const { return m_typed; }
    bool MustChangePassword() const { return m_mustChange; }

public slots:
    void btnYesClick();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void FormShow();
    TdmSys& m_dm;
    QString m_typed;
    bool m_mustChange = false;
};
