#include "ledger/books/forms/bookwindow.h"

#include <QAction>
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
    ExportGridToXls(grid, this);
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
    QHeaderView* h = grid->view()->horizontalHeader();
    h->setSectionResizeMode(QHeaderView::Interactive);
    if (style != Books::MultiColumnStyle)
        h->setSectionResizeMode(BookRowsModel::Brief, QHeaderView::Stretch);
}
