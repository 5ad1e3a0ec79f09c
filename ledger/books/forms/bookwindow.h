#pragma once
#include <QPageLayout>
#include <QPointer>

#include "common/database.h"
#include "common/session.h"
#include "ledger/shell/forms/mdichildform.h"
#include "ledger/shell/ledgercontext.h"

class QAction;
class QLabel;
class VGrid;

// What the book and report windows share: their tool bar, the title panel
// (pnlTitle) over the title line (lblTitle), the read-only grid, and the
// print and export of what the grid shows. Subclasses fill the grid from a
// core function's rows and add their own buttons.
class BookWindow : public MdiChildForm {
    Q_OBJECT
public:
    BookWindow(const LedgerContext& ctx, const char* formClass, const QString& caption, QWidget* parent = nullptr);

    QAction* btnQuery = nullptr;
    QAction* btnPrint = nullptr;
    QAction* btnExport = nullptr;
    QAction* btnClose = nullptr;
    QLabel* pnlTitle;
    QLabel* lblTitle;
    VGrid* grid;

    void btnPrintClick();
    void btnExportClick();

protected:
    // Adds a tool button; its command runs guarded.
    QAction* addButton(const char* name, const QString& text, int icon, std::function<void()> command);
    // "查询", "打印", "导出", "退出", with the window's own buttons added after
    // "查询" (afterQuery) or after "打印" (afterPrint).
    void addStandardButtons(const std::function<void()>& query, const std::function<void()>& afterQuery = {},
                            const std::function<void()>& afterPrint = {});
    // Before printing or export: every row must be in the grid's model.
    virtual void prepareOutput() {}

    LedgerContext m_dm;
    QPageLayout::Orientation m_orientation = QPageLayout::Landscape;
};

struct GridColumn;
class QFontMetrics;
namespace Books {
struct Book;
}

// The ledgers' columns for a style: the sixteen book columns with the style's
// titles, then one per sub-account in the multi-column style.
QList<GridColumn> BookColumns(int accountYear, int style, const QStringList& subNames, const QFontMetrics& metrics);
// Whether one of the sixteen book columns shows in the style (-1: the general ledger).
bool BookColumnShown(int style, int column);
// Sets the grid's columns, their visibility and widths for the book in the style.
void ShowBookColumns(VGrid* grid, int accountYear, int style, const Books::Book& book);
// Sizes the shown columns to their titles and to what the rows hold, so that
// nothing is cut short; the stretch column (the abstract; -1 for none) takes
// in addition what the window's width leaves. The grid scrolls sideways when
// the content is wider than the window.
void FitColumnsToContent(VGrid* grid, int stretchColumn);
