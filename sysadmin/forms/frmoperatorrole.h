#pragma once
#include <QDialog>
#include <QList>

class QComboBox;
class QListWidget;
class QGroupBox;
class QPushButton;
class TdmSys;

// "权限设定": the permissions of one operator, saved as the differences from
// what was loaded for that operator.
class TfrmOperatorRole : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOperatorRole(TdmSys& dm, QWidget* parent = nullptr);

    QComboBox* cboName;
    QPushButton* btnSelect;
    QPushButton* btnEmpty;
    QPushButton* btnSave;
    QPushButton* btnExit;
    QGroupBox* GroupBox1;
    QListWidget* list;

public slots:
    void LoadChecks();
    void btnSelectClick();
    void btnEmptyClick();
    void btnSaveClick();

private:
    TdmSys& m_dm;
    // Parallel to the items of list: the roleid and the state loaded for the operator.
    QList<int> m_roleIds;
    QList<bool> m_loaded;
};
