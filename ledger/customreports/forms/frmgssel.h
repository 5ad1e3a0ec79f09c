#pragma once
#include <QDialog>

#include "common/database.h"
#include "common/session.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// "公式编辑器": builds the text of a report formula from a data name, an
// account and an auxiliary item, or from a cash-flow item; the caller writes "?" + Formula() into the cell.
class TfrmGsSel : public QDialog {
    Q_OBJECT
public:
    TfrmGsSel(Database zt, const AccountCodeLayout& layout, QWidget* parent = nullptr);

    QLineEdit* edtGs;
    QPushButton *btnPlus, *btnMinus, *btnCheng, *btnDiv, *btnLeft, *btnRight;
    QLabel* lblMeaning = nullptr;
    QListWidget* lstData;
    QLineEdit* edtKm;
    QComboBox* cboTp;
    QLineEdit* edtHsxm;
    QComboBox* cboXjxm; // the cash-flow item of the cash-flow data names
    QPushButton* btnAdd;
    QPushButton* btnClear;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    QString Formula() const;

    void btnAddClick();
    void btnOkClick();
    void edtKmButtonClick();
    void edtHsxmButtonClick();
    // Enter in the account field: a typed code prefix is looked up.
    void edtKmEnter();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void append(const QString& text);
    Database m_zt;
    AccountCodeLayout m_layout;
};
