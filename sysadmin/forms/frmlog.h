#pragma once
#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class TdmSys;
class VGrid;

// "日志查询": the activity log by date range, operator and text, with export
// to .xlsx. The live list of the main window shows only the newest entries.
class TfrmLog : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLog(TdmSys& dm, QWidget* parent = nullptr);

    QDateEdit* edtFrom;
    QDateEdit* edtTo;
    QComboBox* cboOper;
    QLineEdit* edtText;
    QPushButton* btnQuery;
    QPushButton* btnExport;
    QPushButton* btnClose;
    VGrid* grid;

public slots:
    void btnQueryClick();
    void btnExportClick();

private:
    TdmSys& m_dm;
};
