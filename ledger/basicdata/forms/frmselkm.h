#pragma once
#include <QDialog>

#include "common/database.h"
#include "common/session.h"

class QGroupBox;
class QLineEdit;
class QPushButton;
class ListFinder;
class QTreeWidget;
class QTreeWidgetItem;
class VGrid;

// "请选择会计科目": a tree of account types and accounts. With LeafOnly only
// an account without sub-accounts may be chosen. The caller puts the result
// into its field as "[" + ChosenCode + "]" + ChosenName.
//
//   TfrmSelKm dlg(ctx.conZt, ctx.session.CodeLayout, this);
//   dlg.LeafOnly = true;
//   if (dlg.exec() == QDialog::Accepted) edt->setText(ListItem(dlg.ChosenCode, dlg.ChosenName));
class TfrmSelKm : public QDialog {
    Q_OBJECT
public:
    TfrmSelKm(Database zt, const AccountCodeLayout& layout, QWidget* parent = nullptr);

    bool LeafOnly = false;
    QString ChosenCode;
    QString ChosenName;

    QGroupBox* grpAccounts;
    // Typed code, name or help code narrows the tree to the accounts that answer.
    QLineEdit* edtFind;
    QTreeWidget* tv;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QPushButton* btnRefresh;

    // Starts the search with what the asking field holds.
    void setFind(const QString& typed);

    // Fills the tree from the chart of accounts as it stands now.
    void BuildAccountTree();

public slots:
    void btnOkClick();
    void btnRefreshClick();
    void tvDblClick(QTreeWidgetItem* item);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Enter on the highlighted node: a node with children opens, an account is taken.
    void enterOnNode();
    Database m_zt;
    AccountCodeLayout m_layout;
    ListFinder* m_finder = nullptr;
};

// "请选择拼音简码重复的会计科目": the accounts whose help code begins with
// what was typed in an account field, when more than one does. Voucher entry
// takes leaves only; the books' filters take any account.
class TfrmSelKm2 : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSelKm2(QWidget* parent = nullptr);

    // Lists the accounts whose help code begins with typed; returns how many.
    int Open(Database zt, const QString& typed);

    bool LeafOnly = true;
    QString ChosenCode;
    QString ChosenName;

    QGroupBox* grpAccounts;
    VGrid* grid;
    QPushButton* btnOk;
    QPushButton* btnCancel;

public slots:
    void btnOkClick();

private:
    Database m_zt;
};
