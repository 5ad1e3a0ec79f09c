#pragma once
#include <QDialog>
#include <functional>

#include "ledger/customreports/workbook.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// Why a sheet of the workbook may not be given that name (empty text: it may).
// Names follow what the spreadsheet files accept, so that a save never fails on one.
QString SheetNameProblem(const Reports::Workbook& wb, int sheet, const QString& name);

// "工作表属性": name, grid lines, zero values, scale and protection of one sheet.
class TfrmSheetProp : public QDialog {
    Q_OBJECT
public:
    TfrmSheetProp(const Reports::Workbook& wb, int sheet, QWidget* parent = nullptr);
    QString Name() const;
    Reports::SheetSettings Settings() const; // the sheet's settings with the dialog's changes

    QLineEdit* edtName;
    QCheckBox* chkGridLines;
    QCheckBox* chkZeroValues;
    QSpinBox* spnZoom;
    QCheckBox* chkProtect;
    QPushButton *btnOk, *btnCancel;

private:
    void accept() override;
    const Reports::Workbook& m_wb;
    int m_sheet;
};

// "页面设置": the sheet's page setup that printing and the preview use.
class TfrmPageSetup : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPageSetup(const Reports::Sheet& sheet, QWidget* parent = nullptr);
    Reports::PageSetup Page() const { return m_page; }

    QRadioButton* rbPortrait;
    QRadioButton* rbLandscape;
    QComboBox* cboPaper;
    QDoubleSpinBox *spnTop, *spnBottom, *spnLeft, *spnRight; // centimetres
    QCheckBox* chkFitWidth;
    QLineEdit* edtPrintArea;
    QPushButton *btnOk, *btnCancel;

private:
    void accept() override;
    Reports::PageSetup m_page;
};

// "选项": what the window shows and the workbook's default font.
class TfrmRepOptions : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRepOptions(QWidget* parent = nullptr);

    QCheckBox* chkEditBar;
    QCheckBox* chkCommon;
    QCheckBox* chkFormat;
    QComboBox* cboDefFont;
    QComboBox* cboDefSize;
    QPushButton *btnOk, *btnCancel;

    void setDefaultFont(const QString& name, double size);
    QString DefaultFontName() const;
    double DefaultFontSize() const;

private:
    void accept() override;
};

// A font size typed into the box: 1 to 409 points. Otherwise refuses it and
// puts the focus there; false then.
bool CheckFontSize(QWidget* parent, QComboBox* box, double& size);

// "插入" / "删除" of cells: which way the other cells move, or whole rows or columns.
class TfrmShiftCells : public QDialog {
    Q_OBJECT
public:
    enum Shift { Sideways, UpDown, WholeRows, WholeCols };
    explicit TfrmShiftCells(bool inserting, QWidget* parent = nullptr);
    Shift Choice() const;

    QRadioButton* rbSideways; // "活动单元格右移" / "右侧单元格左移"
    QRadioButton* rbUpDown;   // "活动单元格下移" / "下方单元格上移"
    QRadioButton* rbRows;
    QRadioButton* rbCols;
    QPushButton *btnOk, *btnCancel;
};

// "查找" and "替换": the window does the finding; the dialog stays open for the next one.
class TfrmSheetFind : public QDialog {
    Q_OBJECT
public:
    TfrmSheetFind(bool replacing, QWidget* parent = nullptr);
    // Moves to the next cell that matches; false when none does.
    std::function<bool(const QString& what, const Reports::FindOptions& options)> findNext;
    // Replaces in every cell that matches; the count of cells changed.
    std::function<int(const QString& what, const QString& with, const Reports::FindOptions& options)> replaceAll;

    QLineEdit* edtFind;
    QLineEdit* edtReplace; // replacing only
    QCheckBox* chkCase;
    QCheckBox* chkWhole;
    QPushButton* btnNext;
    QPushButton* btnReplaceAll; // replacing only
    QPushButton* btnClose;

private:
    Reports::FindOptions options() const;
};

// Parses "A1:H40" (or one cell, "$" allowed) into a range; false when it is none.
bool ParseRange(const QString& text, Reports::CellRange& range);
QString RangeText(const Reports::CellRange& range);
