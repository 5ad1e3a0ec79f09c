#pragma once
#include <QComboBox>
#include <QDialog>
#include <QTableWidget>
#include <array>
#include <functional>

#include "sysadmin/accountsets.h"

class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class TdmSys;

// The custom voucher-type list: one column "类型名称". Down on the last row or
// Insert adds a row, Ctrl+Delete removes one. A row is kept only with a name; a
// new row left untouched is dropped again.
class VoucherTypeGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit VoucherTypeGrid(QWidget* parent = nullptr);
    // The posted names in their order.
    QStringList Names() const;
    void SetNames(const QStringList& names);
    // Refused with "凭证类型不能超过10个" when the list is full.
    bool AppendRow();
    void DeleteCurrentRow();
    // Called by the editor when a name is posted; false when it was refused.
    bool PostName(int row, const QString& name, bool edited);

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

// A combo box that tells its owner before its list drops down.
class DropDownComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> OnDropDown;
    void showPopup() override;
};

// What the create and modify dialogs share: the two pages "基本信息" and
// "凭证类型", the code layout and the voucher-type presets.
class AccountSetForm : public QDialog {
    Q_OBJECT
public:
    AccountSetForm(TdmSys& dm, bool creating, QWidget* parent);

    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    QLineEdit* edtCode;
    QLineEdit* edtName;
    QComboBox* cboMaster;
    QDateEdit* edtStart = nullptr;   // create only
    QSpinBox* edtKmjs;
    DropDownComboBox* cboClass = nullptr; // create only
    std::array<QSpinBox*, 6> edtLevel; // edt1..edt6
    QLineEdit* edtDw;
    QCheckBox* chkSame;
    QGroupBox* rgPzType;
    QButtonGroup* rgPzTypeButtons;
    QGroupBox* rgPz;
    VoucherTypeGrid* DBGridEh1;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    int PzTypeIndex() const;
    void SetPzTypeIndex(int index);
    // The dialog's fields as the core takes them.
    SysAdmin::AccountSetInput Input() const;

public slots:
    void rgPzTypeClick();
    virtual void btnOkClick() = 0;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    TdmSys& m_dm;
};
