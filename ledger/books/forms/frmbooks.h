#pragma once
#include <QPointer>
#include <functional>

#include "ledger/books/books.h"
#include "ledger/books/forms/bookwindow.h"

class BookRowsModel;
class TfrmBookSel;

// "总分类帐": one account's brought-forward balance and, per period, its
// turnover, "本期合计" and "本年累计".
class TfrmBookTotal : public BookWindow {
    Q_OBJECT
public:
    explicit TfrmBookTotal(const LedgerContext& ctx, QWidget* parent = nullptr);

    BookRowsModel* tmp;
    // The kept selection dialog "查询" shows again; made here when not given.
    QPointer<TfrmBookSel> Selection;

    void ShowBook(const Books::BookChoice& choice);
    void btnQueryClick();

protected:
    void prepareOutput() override;

private:
    Books::BookChoice m_choice;
};

// "明细帐": every voucher line of one account and its sub-accounts in one of
// the five book styles; "凭证" opens the line's voucher.
class TfrmBookDetail : public BookWindow {
    Q_OBJECT
public:
    explicit TfrmBookDetail(const LedgerContext& ctx, QWidget* parent = nullptr);

    QAction* btnPz = nullptr;
    BookRowsModel* tmp;
    QPointer<TfrmBookSel> Selection;
    // Shows a voucher read-only; replaced by tests.
    std::function<void(qint64 pid)> OpenVoucher;

    void ShowBook(const Books::BookChoice& choice);
    void btnQueryClick();
    void btnPzClick();

protected:
    void prepareOutput() override;

private:
    Books::BookChoice m_choice;
};

// Readies the kept dialog for one of the ledgers: the general ledger has no
// styles to choose, the detail ledger keeps its last choice.
void PrepareBookSelection(TfrmBookSel& dlg, bool generalLedger);
