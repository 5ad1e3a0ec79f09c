#pragma once
#include <QDialog>

#include "ledger/customreports/sheetediting.h"
#include "ledger/customreports/workbook.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;

// A colour chooser on a combo box: "自动" (or "无颜色"), the common colours and
// "其他颜色..." for any other. Used by the format bar and the format dialog.
void FillColorCombo(QComboBox* box, const QString& noneText);
Reports::Color ComboColor(const QComboBox* box);
void SetComboColor(QComboBox* box, Reports::Color color);
// Call from the box's activated(): on "其他颜色..." asks for the colour; false
// when that was cancelled (the box shows its colour from before again).
bool PickComboColor(QComboBox* box, int activated);


// The format-cells dialog ("单元格格式"): number, alignment, font, border, fill
// and protection pages over the selection; it starts from the first cell's format.
class TfrmCellFormat : public QDialog {
    Q_OBJECT
public:
    TfrmCellFormat(const Reports::Workbook& wb, const Reports::Sheet& sheet, const Reports::CellRange& range, QWidget* parent = nullptr);
    Reports::FormatChange Change() const { return m_change; }

    QTabWidget* pages;
    // 数字
    QListWidget* lstCategory;
    QSpinBox* spnDecimals;
    QCheckBox* chkThousands;
    QLineEdit* edtFormat;
    QLabel* lblSample;
    // 对齐
    QComboBox* cboHAlign;
    QComboBox* cboVAlign;
    QCheckBox* chkWrap;
    QCheckBox* chkMerge;
    // 字体
    QComboBox* cboFontName;
    QComboBox* cboFontSize;
    QCheckBox* chkBold;
    QCheckBox* chkItalic;
    QCheckBox* chkUnderline;
    QComboBox* cboFontColor;
    QLabel* lblFontSample;
    // 边框
    QComboBox* cboLine;
    QComboBox* cboLineColor;
    QPushButton *btnBorderNone, *btnBorderOutline, *btnBorderInside;
    QCheckBox *chkTop, *chkBottom, *chkLeft, *chkRight, *chkInsideH, *chkInsideV;
    // 填充
    QComboBox* cboFill;
    // 保护
    QCheckBox* chkLocked;
    QPushButton *btnOk, *btnCancel;

private:
    QWidget* numberPage();
    QWidget* alignPage();
    QWidget* fontPage();
    QWidget* borderPage();
    QWidget* fillPage();
    QWidget* protectPage();
    void load();
    void track();
    void numberChanged();
    void enableNumberFields();
    void showSamples();
    void accept() override;

    const Reports::Workbook& m_wb;
    const Reports::Sheet& m_sheet;
    Reports::CellRange m_range;
    Reports::CellStyle m_first;
    double m_sampleValue = 1234.5678;
    bool m_loading = false;
    Reports::FormatChange m_change;
};
