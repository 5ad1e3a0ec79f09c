#pragma once
#include "ledger/basicdata/forms/treelistpage.h"
#include "ledger/basicdata/hsitems.h"
#include "ledger/shell/forms/mdichildform.h"
#include "ledger/shell/ledgercontext.h"

class QAction;
class QTreeWidgetItem;

// "核算项目设置": the auxiliary item types in a tree and the items of the
// selected type in a list whose custom columns follow the type's fields.
class TfrmHsxm : public MdiChildForm, public TreeListPage {
    Q_OBJECT
public:
    explicit TfrmHsxm(const LedgerContext& ctx, QWidget* parent = nullptr);

    void LoadHsTypeTree();
    // The item list of the selected type, re-read.
    void tvChange();
    void OpenItemList(int row = 0);
    // Shows f1..f20 for the type's fields with their captions, hides the rest.
    void ApplyHsFieldColumns();
    QString SelectedType() const;
    QString CurrentItemCode() const;

    QAction *mnuAdd, *mnuMdy, *mnuDel, *mnuAdd2, *mnuMdy2, *mnuDel2;

public slots:
    void mnuAddClick();
    void mnuMdyClick();
    void mnuDelClick();
    void mnuAdd2Click();
    void mnuMdy2Click();
    void mnuDel2Click();
    void btnAppendClick();
    void btnMdyClick();
    void btnDelClick();
    void btnRefreshClick();
    void btnPrintClick();
    void btnLocateClick();
    void btnExportClick();
    void PopupMenu2Popup();

private:
    void FormCreate();
    LedgerContext m_dm;
    QString m_listType; // the type whose items the list holds
    QList<HsItemRecord> m_items;
};
