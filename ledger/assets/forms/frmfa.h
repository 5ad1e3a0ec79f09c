#pragma once
#include <QDialog>

#include "common/database.h"
#include "common/session.h"
#include "ledger/books/forms/bookwindow.h"
#include "ledger/shell/ledgercontext.h"

class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTableWidget;

// The windows of 【固定资产】. Each is a thin front of the core in
// ledger/assets: it fills its controls from the core's lists, hands what was
// typed to one core call, and shows the outcome.

// 资产类别, 使用部门, 增减方式, 使用状况 and 折旧方法: one editable list each
// (the methods are fixed and only shown).
class TfrmFaCodes : public QDialog {
    Q_OBJECT
public:
    enum class List { Categories, Departments, Ways, Statuses, Methods };
    TfrmFaCodes(const LedgerContext& ctx, List list, QWidget* parent = nullptr);

    QTableWidget* grid;
    QPushButton* btnNew;
    QPushButton* btnSave;
    QPushButton* btnDelete;
    QPushButton* btnClose;

    void Reload();
    void btnNewClick();
    void btnSaveClick();
    void btnDeleteClick();

private:
    QString cell(int row, int column) const;
    LedgerContext m_dm;
    List m_list;
};

// 资产卡片录入 (Mode 1: cards of the assets in use when the set starts) and
// 资产增加 (Mode 2: a new asset with its voucher).
class TfrmFaCard : public QDialog {
    Q_OBJECT
public:
    TfrmFaCard(const LedgerContext& ctx, int mode, QWidget* parent = nullptr);

    QSpinBox* edtStart = nullptr; // Mode 1: 启用期间, while nothing is booked
    QListWidget* lstCards;
    QLineEdit* edtCode;
    QLineEdit* edtName;
    QComboBox* cboLb;
    QComboBox* cboZk;
    QLineEdit* edtBm; // "部门代码:比例;..."
    QDateEdit* edtInDate;
    QDoubleSpinBox* edtValue;
    QDoubleSpinBox* edtLjzj;
    QSpinBox* edtUsed;
    QSpinBox* edtLife;
    QDoubleSpinBox* edtRate;
    QComboBox* cboMethod;
    QDoubleSpinBox* edtGzl;
    QDoubleSpinBox* edtGzl0;
    QComboBox* cboFs = nullptr;   // Mode 2
    QDateEdit* edtDate = nullptr; // Mode 2
    QComboBox* cboPztp = nullptr; // Mode 2
    QPushButton* btnSave;
    QPushButton* btnDelete;
    QPushButton* btnClose;

    void LoadCard(const QString& code);
    void btnSaveClick();
    void btnDeleteClick();

private:
    void reloadCards();
    void categoryChosen();
    void startChosen();
    LedgerContext m_dm;
    int m_mode;
};

// 资产减少 (Mode 1) and 资产变动 (Mode 2).
class TfrmFaChange : public QDialog {
    Q_OBJECT
public:
    TfrmFaChange(const LedgerContext& ctx, int mode, QWidget* parent = nullptr);

    QComboBox* cboCard;
    QComboBox* cboKind = nullptr; // Mode 2
    QLineEdit* edtValue = nullptr; // Mode 2
    QComboBox* cboFs;
    QDateEdit* edtDate;
    QComboBox* cboPztp;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    void btnOkClick();

private:
    LedgerContext m_dm;
    int m_mode;
};

// 计提折旧: the module's month, the work of the 工作量法 assets, the voucher type.
class TfrmFaDepr : public QDialog {
    Q_OBJECT
public:
    TfrmFaDepr(const LedgerContext& ctx, QWidget* parent = nullptr);

    QLabel* lblMonth;
    QComboBox* cboPztp;
    QTableWidget* grid; // 卡片编号, 资产名称, 本月工作量
    QPushButton* btnOk;
    QPushButton* btnCancel;

    void btnOkClick();

private:
    LedgerContext m_dm;
    int m_month;
};

// 折旧清单, 折旧费用分配表, 固定资产总帐 (by month), 固定资产明细帐 (by card)
// and the cards-against-books check: report values with print and export.
class TfrmFaReport : public BookWindow {
    Q_OBJECT
public:
    enum class Report { List, Allocation, General, Ledger, Check };
    TfrmFaReport(const LedgerContext& ctx, Report report, QWidget* parent = nullptr);

    QSpinBox* edtMonth = nullptr;
    QComboBox* cboCard = nullptr;
    QAction* btnCheck = nullptr; // 固定资产总帐: the cards against 1601 and 1602, and back
    void btnQueryClick();
    void btnCheckClick();

private:
    Report m_report;
};

// 固定资产月末结帐 and 固定资产反结帐, each after its question.
void CloseAssetMonthCommand(const LedgerContext& ctx, QWidget* parent);
void ReopenAssetMonthCommand(const LedgerContext& ctx, QWidget* parent);
