#pragma once
#include <QList>
#include <QString>

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QSplitter;
class QToolBar;
class QTreeWidget;
class QWidget;
class VGrid;

// What the tree-plus-list windows share (会计科目, 核算项目): the list
// commands on a tool bar, the title line, and side by side a tree of what the
// list can show and the list itself, each in its group box with a context menu
// of its own (PopupMenu2 for the tree, PopupMenu1 for the list). The windows
// inherit these members and add their own.
struct TreeListPage {
    QAction *btnAppend = nullptr, *btnMdy = nullptr, *btnDel = nullptr, *btnRefresh = nullptr, *btnPrint = nullptr,
            *btnLocate = nullptr, *btnSetup = nullptr, *btnExport = nullptr, *btnClose = nullptr;
    QLabel* lblTitle = nullptr;
    QSplitter* Splitter1 = nullptr;
    QGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr;
    QTreeWidget* tv = nullptr;
    VGrid* grid = nullptr;
    QMenu *PopupMenu1 = nullptr, *PopupMenu2 = nullptr;

    struct Titles {
        QString title, tree, list;
    };
    // Builds the page as the host's whole content and its commands on the
    // bar; the bar goes on the page too when it is the host's own (a dialog
    // has no main window to dock it in). 设置 only where asked for.
    void BuildTreeListPage(QWidget* host, QToolBar* bar, bool barOnPage, const Titles& titles, const QList<int>& sizes,
                           bool withSetup);
};

// An entry of a context menu.
QAction* MenuEntry(QMenu* menu, const char* name, const QString& text);
