#pragma once
#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QPushButton;

// "请选择月份": the month whose report is generated.
class TfrmMonthSel : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMonthSel(QWidget* parent = nullptr);

    QGroupBox* rg;         // "月份列表", the twelve months in three columns
    QButtonGroup* rgItems;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    // The chosen month, 1 to 12.
    int Month() const;
    void setMonth(int month);
};
