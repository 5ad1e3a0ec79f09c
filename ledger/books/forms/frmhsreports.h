#pragma once
#include <QPointer>
#include <functional>

#include "common/widgets/vgrid.h"
#include "ledger/books/forms/bookwindow.h"
#include "ledger/books/hsreports.h"

class TfrmHsDetailSel;
class TfrmHsTotalSel;
class TfrmZlRepSel;

// Rows of a report with its sums ("小计", "合计") painted apart.
class HsRowsModel : public GridModel {
    Q_OBJECT
public:
    explicit HsRowsModel(QObject* parent = nullptr) : GridModel(0, parent) {}
    void setRows(QList<QVariantList> rows, QList<bool> sums);
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<bool> m_sums;
};

// "核算项目明细表": a ledger per item (and account) with running balances.
class TfrmHsDetail : public BookWindow {
    Q_OBJECT
public:
    explicit TfrmHsDetail(const LedgerContext& ctx, QWidget* parent = nullptr);

    QAction* btnPz = nullptr;
    QAction* btnSetup = nullptr;
    HsRowsModel* tmp;
    QPointer<TfrmHsDetailSel> Selection;
    // Opens a voucher in query mode; replaced by tests.
    std::function<void(qint64 pid)> OpenVoucher;

    void RunItemDetail(const HsReports::DetailFilter& filter, const QString& title);
    const QList<HsReports::DetailRow>& rows() const { return m_rows; }
    void btnQueryClick();
    void btnPzClick();
    void btnSetupClick();

private:
    QList<HsReports::DetailRow> m_rows;
};

// "核算项目汇总表": per item combination (and account) its opening, movement
// and closing; the columns follow the chosen item types.
class TfrmHsTotal : public BookWindow {
    Q_OBJECT
public:
    explicit TfrmHsTotal(const LedgerContext& ctx, QWidget* parent = nullptr);

    HsRowsModel* tmp;
    QPointer<TfrmHsTotalSel> Selection;

    void RunItemSummary(const HsReports::TotalFilter& filter, const QString& title);
    void btnQueryClick();
};

// "帐龄分析": each item's balance and its split into age intervals.
class TfrmZlRep : public BookWindow {
    Q_OBJECT
public:
    explicit TfrmZlRep(const LedgerContext& ctx, QWidget* parent = nullptr);

    QPointer<TfrmZlRepSel> Selection;

    void ShowAging(const HsReports::AgingTable& table);
    void RunAging(const HsReports::AgingFilter& filter, const QString& title);
    void btnQueryClick();
};
