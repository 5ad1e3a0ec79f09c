#pragma once
#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TdmSys;

// "结转下年": a new account set for the next year, opening with the closing balances.
class TfrmJz : public QDialog {
    Q_OBJECT
public:
    explicit TfrmJz(TdmSys& dm, QWidget* parent = nullptr);

    QComboBox* cboZt;
    QLineEdit* edtCode;
    QLineEdit* edtName;
    QLineEdit* edtY;
    QGroupBox* gb;
    QCheckBox* chkKm;
    QCheckBox* chkHs;
    QCheckBox* chkJs;
    QCheckBox* chkBb;
    QCheckBox* chkJz;
    QCheckBox* chkYe;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    // The code of the set made, once the dialog closed with OK.
    QString CreatedCode() const { return m_created; }

public slots:
    void btnOkClick();

private:
    TdmSys& m_dm;
    QString m_created;
};
