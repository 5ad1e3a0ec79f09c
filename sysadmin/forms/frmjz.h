#pragma once
#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TdmSys;

// "结转下年": a new account set for the next year, opening with the closing
// balances. It proposes the set selected in the main window's list and shows
// whether that set's year is ready to be carried.
class TfrmJz : public QDialog {
    Q_OBJECT
public:
    explicit TfrmJz(TdmSys& dm, const QString& selected = QString(), QWidget* parent = nullptr);

    QComboBox* cboZt;
    QLineEdit* edtCode;
    QLineEdit* edtName;
    QLineEdit* edtY;   // the source's year + 1, not editable
    QLabel* lblReady;  // where the source's year stands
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
    void cboZtChange();

private:
    TdmSys& m_dm;
    QString m_created;
};
