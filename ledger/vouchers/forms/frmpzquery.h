#pragma once
#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>

#include "common/database.h"
#include "ledger/shell/forms/mdichildform.h"
#include "ledger/vouchers/voucherquery.h"
#include "ledger/shell/ledgercontext.h"

class QAction;
class QLabel;
class TfrmPzQuerySel;
class TlvxDBCurrencyEdit;
class VGrid;

// The voucher list over the keys of a filter: the list opens on the first
// chunk of its keys and grows a chunk at a time as the view reaches its last
// row (fetchMore); the rows themselves are read a page at a time as they come
// into view, so a year of vouchers neither waits for a count or every key nor
// holds every row. Going to a voucher, batch review, print and export read
// every key left. Rows keep the keys read for them until the list is read again.
class VoucherListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The columns in design order: ten of the voucher, twelve of its line.
    enum Column {
        Xmonth, Pztp, Pzno, Djdate, Fj, Jhjje, Dhjje, Djpsn, Checkpsn, Regpsn,
        Brief, Kmcode, Kmname, Fx, Jstp, Jsno, Jje, Dje, Sl, Price, Wje, Hl,
        ColumnCount
    };
    static constexpr int FirstLineColumn = Brief;
    static constexpr int PageRows = 200;
    // Keys read at a time (enough for a month of lines at once).
    int KeyChunk = 5000;

    explicit VoucherListModel(QObject* parent = nullptr);

    // Reads the first keys afresh; the rest follow as they are asked for.
    void Open(Database zt, const VoucherFilter& filter);
    void Close();
    const VoucherFilter& filter() const { return m_filter; }
    // Every voucher of the list, once each, in list order (every key is read).
    QList<qint64> Vouchers();
    // The first row of the voucher (every key up to it is read); -1 when it is not listed.
    int RowOfVoucher(qint64 pid);
    qint64 PidAt(int row) const;
    // Reads every key left, the list growing to its last row.
    void FetchAll();
    // How many keys have been read so far (the rows of the list).
    int KeysHeld() const { return int(m_keys.size()); }
    // The row as read from the database (read now when its page is not held).
    const VoucherListRow& Row(int row) const;
    int PagesHeld() const { return int(m_pages.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    // Keys or a page could not be read; the rows show empty or the list ends
    // there. Delivered queued, never while painting.
    void loadFailed(const QString& message);

private:
    const QList<VoucherListRow>& page(int index) const;
    // Reads up to `want` more keys (every one left when 0) and adds their rows.
    void readKeys(int want);
    void failed(const QString& message) const;

    Database m_zt;
    VoucherFilter m_filter;
    QList<VoucherListKey> m_keys;
    bool m_allKeys = true;
    mutable QHash<int, QList<VoucherListRow>> m_pages;
};

// "凭证列表": the vouchers of a filter, one row per voucher or per line. Opened
// by "凭证审核" (Mode 1, with "批审" and "批弃") and "凭证查询" (Mode 2).
class TfrmPzQuery : public MdiChildForm {
    Q_OBJECT
public:
    explicit TfrmPzQuery(const LedgerContext& ctx, QWidget* parent = nullptr);

    int Mode = 2; // 1 review, 2 query
    QAction *btnQuery, *btnPz, *btnCheckAll, *btnUnCheckAll, *btnPrint, *btnSetup, *btnExport, *btnClose;
    QLabel* pnlTitle;
    QLabel* lblTitle;
    VGrid* grid;
    TlvxDBCurrencyEdit* lvx;
    VoucherListModel* qryM;

    // The kept filter dialog "过滤" shows again.
    QPointer<TfrmPzQuerySel> QuerySel;

    // Caption of the title panel and the batch buttons of the mode.
    void SetMode(int mode);
    void OpenList(const VoucherFilter& filter);
    void ShowDetailColumns(bool show);
    // Opens the list as the filter dialog's last OK says: rows, title line, line columns.
    void OpenFromSelection(const TfrmPzQuerySel& sel);

    void FormCreate();
    void btnQueryClick();
    void btnPzClick();
    void btnCheckAllClick() { BatchReview(true); }
    void btnUnCheckAllClick() { BatchReview(false); }
    void btnPrintClick();
    void btnSetupClick();
    void btnExportClick();
    void BatchReview(bool review);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void applyColumns();
    qint64 currentPid() const;
    void goToVoucher(qint64 pid);

    LedgerContext m_dm;
    bool m_showDetail = false;
};
