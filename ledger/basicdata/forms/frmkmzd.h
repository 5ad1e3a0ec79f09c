#pragma once
#include <QDialog>

#include "ledger/basicdata/accounts.h"
#include "ledger/basicdata/forms/treelistpage.h"
#include "ledger/shell/ledgercontext.h"

class QAction;
class QToolBar;
class QTreeWidgetItem;

// "会计科目设置": the chart of accounts as a tree of types and accounts, and
// the list of what the selected node holds. Modal; the opener frees it.
class TfrmKmzd : public QDialog, public TreeListPage {
    Q_OBJECT
public:
    explicit TfrmKmzd(const LedgerContext& ctx, QWidget* parent = nullptr);

    // Tree node data.
    static constexpr int KeyRole = Qt::UserRole;
    static constexpr int IsTypeRole = Qt::UserRole + 1;

    void LoadAccountTree();
    // The list for the current tree node.
    void tvChange();
    // Runs the kept selection again (after a modify or delete from the list).
    void ReloadList();
    // The node labelled "<code>-<name>" (letter case ignored), expanded or not.
    QTreeWidgetItem* FindNode(const QString& label) const;
    QString CurrentListCode() const;
    // The list rows as they stand (display texts).
    const QList<AccountListRow>& ListRows() const { return tmp; }
    // The opened dialogs, for callers that drive them (set before the command).
    bool OpenModifyDialog(const QString& code);
    void OpenAddDialog(const QString& code);

    QToolBar* ToolBar1;
    QAction *mnuChild, *mnuSame, *mnuMdy, *mnuDel;
    QAction *mnuChild2, *mnuSame2, *mnuMdy2, *mnuDel2;

public slots:
    void mnuChildClick();
    void mnuChild2Click();
    void mnuSame2Click();
    void mnuMdyClick();
    void mnuMdy2Click();
    void mnuDelClick();
    void mnuDel2Click();
    void btnMdyClick();
    void btnDelClick();
    void btnRefreshClick();
    void btnPrintClick();
    void btnLocateClick();
    void btnSetupClick();
    void btnExportClick();
    void PopupMenu2Popup();

private:
    void FormCreate();
    void AddChildTo(const QString& key, bool typeNode);
    void ShowRows(const QList<AccountListRow>& rows);
    QList<AccountListRow> DecoratedRows(const AccountSelection& s);
    // Deletes after the checks and the question; true when the row went.
    bool DeleteWithQuestion(const QString& code);
    QTreeWidgetItem* RootOf(QTreeWidgetItem* node) const;
    void SetNodeIcon(QTreeWidgetItem* node) const;

    LedgerContext m_dm;
    AccountSelection m_selection;
    QList<AccountListRow> tmp;
};
