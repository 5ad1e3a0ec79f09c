#pragma once
#include <QPointer>

#include "ledger/books/books.h"
#include "ledger/books/forms/bookwindow.h"

class BalanceRowsModel;
class TfrmKmyeRepSel;

// "科目余额表": each account's opening balance, movements of the periods and
// of the year, and closing balance, with the total over level-1 accounts.
class TfrmKmyeRep : public BookWindow {
    Q_OBJECT
public:
    explicit TfrmKmyeRep(const LedgerContext& ctx, QWidget* parent = nullptr);

    QAction* btnSetup = nullptr;
    BalanceRowsModel* tmp;
    QPointer<TfrmKmyeRepSel> Selection;

    void RunBalanceReport(const Books::BalanceFilter& filter);
    void btnQueryClick();
    void btnSetupClick();
};
