#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TRadioGroup;
class TdmMain;

// The currency dialog ("增加币别" / "修改币别").
class TfrmBbTypeMdy : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBbTypeMdy(TdmMain& dm, QWidget* parent = nullptr);

    int Mode = 1; // 1 add, 2 modify
    QString OrigCode;

    QLabel *lblCode, *lblName, *lblHl;
    QLineEdit *edtCode, *edtName, *edtHl;
    TRadioGroup *rgHlfs, *rgZsfs;
    QPushButton *btnYes, *btnCancel;

public slots:
    void btnYesClick();

private:
    TdmMain& m_dm;
};
