#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;
class TdmSys;

// "创建操作员": stays open for the next operator until "取消".
class TfrmOperatorAdd : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOperatorAdd(TdmSys& dm, QWidget* parent = nullptr);

    QLineEdit* edtNo;
    QLineEdit* edtName;
    QLineEdit* edtPwd;
    QLineEdit* edtPwd1;
    QLineEdit* edtBm;
    QPushButton* btnYes;
    QPushButton* btnCancel;

public slots:
    void btnYesClick();

private:
    TdmSys& m_dm;
};
