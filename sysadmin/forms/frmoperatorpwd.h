#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;
class TdmSys;

// "修改密码": the logged-in operator's own password.
class TfrmOperatorPwd : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOperatorPwd(TdmSys& dm, QWidget* parent = nullptr);

    QLineEdit* edtName;
    QLineEdit* edtOldPwd;
    QLineEdit* edtPwd;
    QLineEdit* edtPwd1;
    QPushButton* btnYes;
    QPushButton* btnCancel;

public slots:
    void btnYesClick();

private:
    TdmSys& m_dm;
};
