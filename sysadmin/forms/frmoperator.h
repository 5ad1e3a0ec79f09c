#pragma once
#include <QDialog>

class QGroupBox;
class QPushButton;
class TdmSys;
class VGrid;

// "操作员管理": the operators, with creation, deletion and the reset of a
// forgotten password.
class TfrmOperator : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOperator(TdmSys& dm, QWidget* parent = nullptr);

    QGroupBox* GroupBox1;
    VGrid* DBGridEh1;
    QPushButton* btnDel;
    QPushButton* btnAppend;
    QPushButton* btnReset;
    QPushButton* btnClose;

    // Reads the operators again; the row of operNo stays current when it is still there.
    void ReloadOperators(const QString& operNo = QString());
    // The operno and opername of the current row; empty when the list is empty.
    QString SelectedNo() const;
    QString SelectedName() const;

public slots:
    void btnAppendClick();
    void btnDelClick();
    void btnResetClick();

private:
    TdmSys& m_dm;
};
