#include "ledger/books/forms/bookwindow.h"

#include <QAction>
#include <QEvent>
#include <algorithm>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include "common/widgets/gridexport.h"
#include "common/widgets/gridprint.h"
#include "common/widgets/guarded.h"
#include "common/widgets/vgrid.h"
#include "ledger/books/books.h"
#include "ledger/books/forms/bookmodels.h"
#include "ledger/shell/ledgercontext.h"

BookWindow::BookWindow(const LedgerContext& ctx, const char* formClass, const QString& caption, QWidget* parent)
    : MdiChildForm(parent), m_dm(ctx)
{
    setObjectName(QLatin1String(formClass));
    setWindowTitle(caption);

    pnlTitle = TitlePanel(caption, this);
    lblTitle = new QLabel(QStringLiteral("标题："), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    grid = new VGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->addWidget(pnlTitle);
    lay->addWidget(lblTitle);
    lay->addWidget(grid, 1);
    resize(1000, 600);
}

QAction* BookWindow::addButton(const char* name, const QString& text, int icon, std::function<void()> command)
{
    QAction* a = addToolAction(name, text, icon);
    connect(a, &QAction::triggered, this, Guard::Slot(this, std::move(command)));
    return a;
}

void BookWindow::addStandardButtons(const std::function<void()>& query, const std::function<void()>& afterQuery,
                                    const std::function<void()>& afterPrint)
{
    btnQuery = addButton("btnQuery", QStringLiteral("查询"), QStyle::SP_FileDialogContentsView, query);
    if (afterQuery)
        afterQuery();
    btnPrint = addButton("btnPrint", QStringLiteral("打印"), QStyle::SP_FileDialogDetailedView, [this] { btnPrintClick(); });
    if (afterPrint)
        afterPrint();
    btnExport = addButton("btnExport", QStringLiteral("导出"), QStyle::SP_DialogSaveButton, [this] { btnExportClick(); });
    btnClose = addButton("btnClose", QStringLiteral("退出"), QStyle::SP_DialogCloseButton, [this] { CloseMdiChild(this); });
}

void BookWindow::btnPrintClick()
{
    prepareOutput();
    GridPrintOptions o;
    o.PageTitle = pnlTitle->text();
    o.TitleLine = lblTitle->text();
    o.Orientation = m_orientation;
    PrintGrid(grid, o, this);
}

void BookWindow::btnExportClick()
{
    prepareOutput();
    // The file carries what the print carries above the grid.
    QStringList head;
    if (lblTitle->text() != QStringLiteral("标题："))
        head << lblTitle->text();
    ExportGridToXls(grid, this, pnlTitle->text(), head);
}

// ---- the ledgers' columns ----------------------------------------------------------

QList<GridColumn> BookColumns(int accountYear, int style, const QStringList& subNames, const QFontMetrics& metrics)
{
    QList<GridColumn> cols;
    for (const ReportColumn& c : Books::BookColumns(accountYear, style, {}, subNames))
        cols << GridColumn::From(c);
    // Wide enough for its name and for an amount of a million: a narrower
    // column would cut the figures short.
    const int amountWidth = metrics.horizontalAdvance(QStringLiteral("-0000000.00")) + 10;
    for (int i = 0; i < subNames.size(); ++i) {
        GridColumn& c = cols[BookRowsModel::FirstSub + i];
        c.Width = std::max(metrics.horizontalAdvance(subNames[i]) + 10, amountWidth);
    }
    return cols;
}

bool BookColumnShown(int style, int column)
{
    const QList<ReportColumn> cols = Books::BookColumns(0, style, {}, {});
    return column >= cols.size() || cols[column].visible;
}

void ShowBookColumns(VGrid* grid, int accountYear, int style, const Books::Book& book)
{
    const QList<GridColumn> cols = BookColumns(accountYear, style, book.subNames, grid->fontMetrics());
    grid->setColumns(cols);
    for (int c = 0; c < cols.size(); ++c)
        grid->setColumnVisible(c, c >= BookRowsModel::FirstSub || BookColumnShown(style, c));
    // The summary takes what the window's width leaves, except in the
    // multi-column style, whose columns run on to the right.
    FitColumnsToContent(grid, style != Books::MultiColumnStyle ? int(BookRowsModel::Brief) : -1);
}

namespace {

// Sizes a grid's columns to what they show and keeps them so: again when the
// grid's font changes (a window filled before it is placed in the main
// window takes the main window's font only then), and the stretching column
// again when the view's width changes. Lives on the grid's viewport.
class ColumnFit : public QObject {
public:
    explicit ColumnFit(VGrid* grid) : QObject(grid->view()->viewport()), m_grid(grid)
    {
        setObjectName(QStringLiteral("columnFit"));
        grid->view()->viewport()->installEventFilter(this);
        // A figure column that grows as later rows arrive takes its room from
        // the stretching column, so the balance stays on the screen.
        connect(grid->view()->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int c) {
            if (!m_fitting && c != m_stretch)
                stretch();
        });
    }
    void fit(int stretchColumn)
    {
        m_stretch = stretchColumn;
        QTableView* view = m_grid->view();
        const QFontMetrics text = view->fontMetrics();
        const QFontMetrics title = view->horizontalHeader()->fontMetrics();
        // The rows the model holds: a long book hands over its first
        // screenfuls, which show what its columns carry.
        const int rows = std::min(m_grid->rowCount(), 1000);
        // No column wider than this for its content alone: one long abstract
        // should not push the figures of every line off the screen.
        const int widest = std::max(240, text.horizontalAdvance(QLatin1Char('0')) * 40);
        m_fitting = true;
        for (int c : m_grid->visibleColumns()) {
            const int titleWidth = title.horizontalAdvance(m_grid->leafTitle(c)) + 16;
            int width = titleWidth;
            for (int r = 0; r < rows; ++r)
                width = std::max(width, text.horizontalAdvance(m_grid->displayText(r, c)) + 12);
            m_grid->setColumnWidth(c, std::min(width, std::max(widest, titleWidth)));
        }
        m_fitting = false;
        m_least = m_stretch >= 0 && m_stretch < m_grid->columnCount() ? m_grid->column(m_stretch).Width : 0;
        stretch();
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::FontChange)
            fit(m_stretch);
        else if (e->type() == QEvent::Resize)
            stretch();
        return false;
    }

private:
    // The stretching column takes what the view's width leaves, never less than its content.
    void stretch()
    {
        if (m_stretch < 0 || m_stretch >= m_grid->columnCount())
            return;
        int others = 0;
        for (int c : m_grid->visibleColumns())
            if (c != m_stretch)
                others += m_grid->column(c).Width;
        const int width = std::max(m_least, m_grid->view()->viewport()->width() - others);
        if (width != m_grid->column(m_stretch).Width)
            m_grid->setColumnWidth(m_stretch, width);
    }

    VGrid* m_grid;
    int m_stretch = -1;
    int m_least = 0;
    // Sizing every column: the stretching one is worked out once they are done.
    bool m_fitting = false;
};

} // namespace

void FitColumnsToContent(VGrid* grid, int stretchColumn)
{
    grid->view()->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    auto* fit = grid->view()->viewport()->findChild<ColumnFit*>(QStringLiteral("columnFit"), Qt::FindDirectChildrenOnly);
    if (!fit)
        fit = new ColumnFit(grid);
    fit->fit(stretchColumn);
}
