#pragma once
#include <QDialog>
#include <optional>

#include "common/database.h"
#include "common/session.h"
#include "ledger/vouchers/forms/frmpz.h"
#include "ledger/vouchers/voucher.h"

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTableView;
class QToolButton;
class PzFooter;
class PzGrid;
class PzItemModel;
class PzLineModel;
class TlvxDBCurrencyEdit;

// A stored voucher shown as the entry window lays it out, read-only, with
// navigation over all vouchers, locate and print; in review mode (Mode 1) the
// reviewer's "审核" and "弃审". The opener sets Mode and calls LoadVoucher
// before showing it.
class TfrmPz2 : public QDialog {
    Q_OBJECT
public:
    TfrmPz2(Database zt, Database sys, const SessionContext& session, QWidget* parent = nullptr,
            std::optional<PzServices> services = std::nullopt);
    ~TfrmPz2() override;

    int Mode = 2; // 1 review, 2 query

    QToolButton *btnCheck, *btnUnCheck, *btnFirst, *btnPrev, *btnNext, *btnLast, *btnLocate, *btnPrint, *btnClose;
    QLabel* pnlTitle;
    QLineEdit* edtDw;
    QDateEdit* edtDt;
    QComboBox* cboPztp;
    QLineEdit* edtPzno;
    QLineEdit* edtFj;
    PzGrid* grid;
    PzFooter* footer;
    TlvxDBCurrencyEdit* lvx;
    QWidget* nav;
    QGroupBox* gbJs;
    QComboBox* cboJstp;
    QLineEdit* edtJsno;
    QTableView* gridHs;
    QLineEdit *edtDj, *edtCheck, *edtReg;
    PzLineModel* tmp;
    PzItemModel* tmpHs;

    void LoadVoucher(qint64 pid);
    qint64 currentPid() const { return m_loaded ? m_loaded->header.pid : 0; }
    VoucherPrintData PrintData() const;

public slots:
    void btnCheckClick();
    void btnUnCheckClick();
    void btnFirstClick();
    void btnPrevClick();
    void btnNextClick();
    void btnLastClick();
    void btnLocateClick();
    void btnPrintClick();
    void btnCloseClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void buildUi();
    void FillLists();
    void FormShow();
    void ShowHeader();
    void tmpAfterScroll(int row);
    void ReviewVoucher(bool review);
    void Navigate(VoucherStep step);
    void log(const QString& text);

    Database m_zt;
    Database m_sys;
    SessionContext m_session;
    PzServices m_services;
    std::optional<Voucher> m_loaded;
    bool m_shown = false;
};
