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
#include "ledger/shell/dmmain.h"

BookWindow::BookWindow(TdmMain& dm, const char* formClass, const QString& caption, QWidget* parent)
    : MdiChildForm(parent), m_dm(dm)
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
    const QString year = QString::number(accountYear);
    const QString money = QStringLiteral("0.00;;#");
    auto text = [](const QString& title, int width, Qt::Alignment align = Qt::AlignCenter) {
        GridColumn c = GridColumn::Text(title, width);
        c.Align = align;
        return c;
    };
    auto number = [&](const QString& title, int width = 100) { return GridColumn::Number(title, width, money); };
    // Quantities and foreign amounts share their columns; the titles tell which.
    const bool twoSided = style == Books::QuantityStyle || style == Books::ForeignStyle;
    const QString qty = style == Books::ForeignStyle ? QStringLiteral("外币金额") : QStringLiteral("数量");
    const QString price = style == Books::ForeignStyle ? QStringLiteral("汇率") : QStringLiteral("单价");
    const QString dr = QStringLiteral("借      方|"), cr = QStringLiteral("贷      方|"), bal = QStringLiteral("余      额|");
    QList<GridColumn> cols{text(year + QStringLiteral("|月"), 32),
                           text(year + QStringLiteral("|日"), 32),
                           text(QStringLiteral("凭证|字"), 40),
                           text(QStringLiteral("凭证|号"), 50),
                           text(QStringLiteral("摘      要"), 240, Qt::AlignLeft | Qt::AlignVCenter),
                           text(QStringLiteral("结算方式"), 70),
                           number(dr + qty, 80),
                           number(dr + price, 70),
                           number(twoSided ? dr + QStringLiteral("金额") : QStringLiteral("借方金额")),
                           number(cr + qty, 80),
                           number(cr + price, 70),
                           number(twoSided ? cr + QStringLiteral("金额") : QStringLiteral("贷方金额")),
                           text(QStringLiteral("方向"), 40),
                           number(bal + qty, 80),
                           number(bal + price, 70),
                           number(twoSided ? bal + QStringLiteral("金额") : QStringLiteral("余  额"))};
    // Wide enough for its name and for an amount of a million: a narrower
    // column would cut the figures short.
    const int amountWidth = metrics.horizontalAdvance(QStringLiteral("-0000000.00")) + 10;
    for (const QString& name : subNames) {
        GridColumn c = GridColumn::Number(name, std::max(metrics.horizontalAdvance(name) + 10, amountWidth), QStringLiteral("0.00"));
        c.Align = Qt::AlignRight | Qt::AlignVCenter;
        cols << c;
    }
    return cols;
}

bool BookColumnShown(int style, int column)
{
    switch (column) {
    case BookRowsModel::Jstp: return style == Books::BankStyle;
    case BookRowsModel::Jsl:
    case BookRowsModel::Jprice:
    case BookRowsModel::Dsl:
    case BookRowsModel::Dprice:
    case BookRowsModel::Qmsl:
    case BookRowsModel::Qmprice: return style == Books::QuantityStyle || style == Books::ForeignStyle;
    default: return true;
    }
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
