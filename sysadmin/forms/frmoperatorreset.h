#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;
class TdmSys;

// "重置密码": a new password for an operator who forgot his; he replaces it
// with his own at the next login.
class TfrmOperatorReset : public QDialog {
    Q_OBJECT
public:
    TfrmOperatorReset(TdmSys& dm, const QString& operNo, const QString& operName, QWidget* parent = nullptr);

    QLineEdit* edtName;
    QLineEdit* edtPwd;
    QLineEdit* edtPwd1;
    QPushButton* btnYes;
    QPushButton* btnCancel;

public slots:
    void btnYesClick();

private:
    TdmSys& m_dm;
    QString m_operNo;
};
