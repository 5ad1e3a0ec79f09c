#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;
class TdmMain;

// "修改密码": the logged-in operator's own password.
class TfrmOperatorPwd : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOperatorPwd(TdmMain& dm, QWidget* parent = nullptr);

    QLineEdit* edtName;
    QLineEdit* edtOldPwd;
    QLineEdit* edtPwd;
    QLineEdit* edtPwd1;
    QPushButton* btnYes;
    QPushButton* btnCancel;

public slots:
    void btnYesClick();

private:
    TdmMain& m_dm;
};
