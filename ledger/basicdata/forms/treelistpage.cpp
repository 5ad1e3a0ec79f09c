#include "ledger/basicdata/forms/treelistpage.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/widgets/fonts.h"
#include "common/widgets/vgrid.h"

void TreeListPage::BuildTreeListPage(QWidget* host, QToolBar* bar, bool barOnPage, const Titles& titles,
                                     const QList<int>& sizes, bool withSetup)
{
    auto tool = [bar](QAction*& a, const char* name, const char* text, QStyle::StandardPixmap icon) {
        a = bar->addAction(bar->style()->standardIcon(icon), QString::fromUtf8(text));
        a->setObjectName(QLatin1String(name));
    };
    tool(btnAppend, "btnAppend", "增加", QStyle::SP_FileDialogNewFolder);
    tool(btnMdy, "btnMdy", "修改", QStyle::SP_FileDialogDetailedView);
    tool(btnDel, "btnDel", "删除", QStyle::SP_TrashIcon);
    tool(btnRefresh, "btnRefresh", "刷新", QStyle::SP_BrowserReload);
    tool(btnPrint, "btnPrint", "打印", QStyle::SP_DialogSaveButton);
    tool(btnLocate, "btnLocate", "定位", QStyle::SP_FileDialogContentsView);
    if (withSetup)
        tool(btnSetup, "btnSetup", "设置", QStyle::SP_FileDialogListView);
    tool(btnExport, "btnExport", "导出", QStyle::SP_DriveFDIcon);
    tool(btnClose, "btnClose", "退出", QStyle::SP_DialogCloseButton);

    lblTitle = new QLabel(titles.title, host);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setFont(SongTiPoints(14, true));
    lblTitle->setAlignment(Qt::AlignCenter);

    GroupBox1 = new QGroupBox(titles.tree, host);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    tv = new QTreeWidget(GroupBox1);
    tv->setObjectName(QStringLiteral("tv"));
    tv->setHeaderHidden(true);
    tv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tv->setContextMenuPolicy(Qt::CustomContextMenu);
    (new QVBoxLayout(GroupBox1))->addWidget(tv);

    GroupBox2 = new QGroupBox(titles.list, host);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    grid = new VGrid(GroupBox2);
    grid->setObjectName(QStringLiteral("grid"));
    (new QVBoxLayout(GroupBox2))->addWidget(grid);

    Splitter1 = new QSplitter(Qt::Horizontal, host);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->addWidget(GroupBox1);
    Splitter1->addWidget(GroupBox2);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes(sizes);

    auto* lay = new QVBoxLayout(host);
    lay->setContentsMargins(4, 0, 4, 4);
    if (barOnPage)
        lay->addWidget(bar);
    lay->addWidget(lblTitle);
    lay->addWidget(Splitter1, 1);

    PopupMenu1 = new QMenu(host);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu2 = new QMenu(host);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    // A right click on a node makes it current first, so its menu acts on it.
    QObject::connect(tv, &QWidget::customContextMenuRequested, host, [this](const QPoint& pos) {
        if (QTreeWidgetItem* n = tv->itemAt(pos))
            tv->setCurrentItem(n);
        PopupMenu2->popup(tv->viewport()->mapToGlobal(pos));
    });
    grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(grid->view(), &QWidget::customContextMenuRequested, host,
                     [this](const QPoint& pos) { PopupMenu1->popup(grid->view()->viewport()->mapToGlobal(pos)); });
}

QAction* MenuEntry(QMenu* menu, const char* name, const QString& text)
{
    QAction* a = menu->addAction(text);
    a->setObjectName(QLatin1String(name));
    return a;
}
