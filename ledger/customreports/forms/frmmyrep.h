#pragma once
#include <QDialog>
#include <functional>

#include "ledger/customreports/workbook.h"
#include "ledger/customreports/workbookfiles.h"
#include "ledger/customreports/workbookhistory.h"
#include "ledger/shell/ledgercontext.h"

class QAction;
class QComboBox;
class QFontComboBox;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPrinter;
class QTabBar;
class QTableView;
class QToolBar;
class QToolButton;
class SheetModel;

// "会计报表": the report workbook editor. It edits the workbook model, reads
// and writes its files, generates month reports and prints; the accounting
// lives in the core it calls.
class TfrmMyRep : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMyRep(const LedgerContext& ctx, QWidget* parent = nullptr);
    ~TfrmMyRep() override;

    // Window state.
    QString WorkbookPath;
    Reports::FileType WorkbookFileType = Reports::FileType::Xlsx;
    int FMonth = 1;
    int XYear = 0;
    Reports::Workbook& workbook() { return m_wb; }

    // File choosers; tests replace them. Empty text: cancelled.
    std::function<QString()> chooseOpenFile;
    std::function<QString()> chooseSaveFile;
    // The month dialog; tests replace it. 0: cancelled.
    std::function<int()> chooseMonth;
    // The formula builder; tests replace it. Empty: cancelled.
    std::function<QString()> buildFormula;
    // The file name for "保存PDF" in the print preview; tests replace it. Empty: cancelled.
    std::function<QString()> choosePdfFile;

    QMenuBar* MainMenu1;
    QToolBar* tbCommon;
    QToolBar* tbFormat;
    QLineEdit* edtBar; // the edit bar: a cell's raw content
    QTableView* ff;
    QTabBar* tabs;
    QMenu* mnuEdit;

    QAction *mnuFileNew, *mnuFileOpen, *mnuFileSave, *mnuFileSaveAs, *mnuFilePageSetup, *mnuFilePrinter, *mnuFilePreview,
        *mnuFilePrint, *mnuFileExit;
    QAction *mnuEditUndo, *mnuEditRedo, *mnuEditCut, *mnuEditCopy, *mnuEditPaste, *mnuEditDel, *mnuEditDelSheet, *mnuEditFind,
        *mnuEditReplace, *mnuEditLocate;
    QAction *mnuViewCommon, *mnuViewFormat, *mnuViewEdit;
    QAction *mnuFormatCell, *mnuFormatRowHeigth, *mnuFormatRowFit, *mnuFormatRowHide, *mnuFormatRowUnHide, *mnuFormatRowDefault,
        *mnuFormatColWidth, *mnuFormatColFit, *mnuFormatColHide, *mnuFormatColUnHide, *mnuFormatColDefault, *mnuFormatTableProp,
        *mnuFormatTableProt;
    QAction *mnuInsertCell, *mnuInsertRow, *mnuInsertCol, *mnuInsertExpr;
    QAction *mnuToolRep, *mnuToolRecalc, *mnuToolOption, *A2;
    QFontComboBox* cboFont;
    QComboBox* cboSize;
    QComboBox* cboColor;
    QComboBox* cboScale;
    QAction *btnBold, *btnItalic, *btnUnderline, *btnLeft, *btnCenter, *btnRight;

    // Commands.
    void mnuFileNewClick();
    void mnuFileOpenClick();
    void mnuFileSaveClick();
    bool mnuFileSaveAsClick();
    void mnuFilePreviewClick();
    void mnuFilePrintClick();
    void mnuEditClick(); // the edit menu's state
    void mnuEditDelClick();
    void mnuEditDelSheetClick();
    void mnuInsertExprClick();
    void mnuFormatCellClick();
    void mnuToolOptionClick();
    void mnuToolRepClick();
    void mnuToolRecalcClick();
    // Opens a file without asking (after the open dialog, and for tests).
    void OpenFile(const QString& path);
    // Shows the current sheet of the workbook again.
    void ShowSheet(int index);
    // The selection as a range of cells (from 1); empty when nothing is selected.
    Reports::CellRange Selection() const;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    // The set's report folder, with its chart's statements; replacements go to the activity log.
    QString reportFolder();
    void buildMenus(); // from the window's command table
    void mnuFilePageSetupClick();
    void mnuFilePrinterClick();
    void mnuEditUndoClick();
    void mnuEditRedoClick();
    void mnuEditLocateClick();
    void mnuFormatRowHeigthClick();
    void mnuFormatColWidthClick();
    void mnuFormatColFitClick();
    void mnuFormatTablePropClick();
    void mnuFormatTableProtClick();
    void mnuInsertRowClick();
    void mnuInsertColClick();
    void aboutClick();
    // Changes each selected row (or column) as one undo step.
    void resizeSelection(bool rows, const std::function<void(Reports::Sheet&, int)>& change);
    void buildFormatBar();
    void ffSelChange();
    void beforeChange();           // keeps an undo step
    void changed();                // after a command changed the workbook
    void applyStyle(const std::function<void(Reports::CellStyle&)>& change);
    // False when the user keeps the file rather than lose what it cannot hold.
    bool writeFile(const QString& path, Reports::FileType type);
    bool m_lossDeclined = false; // the last save was declined for that
    bool askSaveOnClose();
    // Asks to save a modified workbook before it is left (是, 否, 取消);
    // true when the user may go on.
    bool leaveWorkbook(const QString& question);
    void commitEditing();
    void copySelection(bool cut);
    void paste();
    void shiftCells(bool inserting); // the insert-cells and delete-cells dialogs
    void findOrReplace(bool replacing);
    void preparePrinter(QPrinter* printer);
    void select(const Reports::CellRange& range);

    LedgerContext m_dm;
    Reports::Workbook m_wb;
    SheetModel* m_model;
    Reports::WorkbookHistory m_history;
    bool m_shown = false;
    bool m_updatingBar = false;
    QString m_printerName; // chosen in "打印设置"; empty: the system's default
};
