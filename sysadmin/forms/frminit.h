#pragma once
#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class TdmSys;

// "帐套初始化": empties chosen groups of tables of one set or of the system database.
class TfrmInit : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInit(TdmSys& dm, QWidget* parent = nullptr);

    QComboBox* cboZt;
    QGroupBox* gb;
    QCheckBox* chkPz;
    QCheckBox* chkKm;
    QCheckBox* chkHs;
    QCheckBox* chkJs;
    QCheckBox* chkBb;
    QCheckBox* chkZz;
    QCheckBox* chkRole;
    QCheckBox* chkLog;
    QCheckBox* chkOper;
    QPushButton* btnOk;
    QPushButton* btnCancel;

public slots:
    void cboZtChange();
    void btnOkClick();

private:
    QList<QCheckBox*> boxes() const;
    TdmSys& m_dm;
};
