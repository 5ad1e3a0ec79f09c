#pragma once
#include <QDialog>
#include <QPair>
#include <functional>
#include <optional>

#include "common/database.h"
#include "common/session.h"
#include "ledger/books/hsreports.h"

class AccountField;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

// The "核算项目" field: "[code]name" from the item picker of the type chosen
// beside it; no typing. Enter on the empty field opens the picker; Backspace
// and Delete empty it. With Several, each pick adds an item ("；" between).
class ItemField : public QObject {
    Q_OBJECT
public:
    ItemField(QLineEdit* edit, Database zt, std::function<QString()> typeCode);

    // The picker for a type: (code, name) or nothing when cancelled. Replaced by tests.
    std::function<std::optional<QPair<QString, QString>>(const QString& type, QWidget* parent)> Pick;
    // Where the focus goes after Enter opened the picker.
    QWidget* Next = nullptr;
    bool Several = false;

    QString code() const;
    // The items chosen, in the order picked.
    QStringList codes() const;
    void ButtonClick();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QLineEdit* m_edit;
    Database m_zt;
    std::function<QString()> m_type;
    QStringList m_codes;
};

// "请选择过滤条件" of the item detail: periods, an optional account, the
// item type and its items (one, several, or all), and whether unposted
// vouchers count.
class TfrmHsDetailSel : public QDialog {
    Q_OBJECT
public:
    TfrmHsDetailSel(Database zt, const SessionContext& session, QWidget* parent = nullptr);

    QComboBox* cboMonth;
    QComboBox* cboMonth2;
    QLineEdit* edtKm;
    QComboBox* cboTp;
    QLineEdit* edtHsxm;
    QCheckBox* chkAllHs;
    QCheckBox* chkReg;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    AccountField* km;
    ItemField* hsxm;

    HsReports::DetailFilter Filter() const { return m_filter; }
    QString TitleText() const { return m_title; }

public slots:
    void btnOkClick();

private:
    Database m_zt;
    SessionContext m_session;
    HsReports::DetailFilter m_filter;
    QString m_title;
};

// "请选择过滤条件" of the item summary: periods, an optional account, the
// item types to total by and whether the account column shows.
class TfrmHsTotalSel : public QDialog {
    Q_OBJECT
public:
    TfrmHsTotalSel(Database zt, const SessionContext& session, QWidget* parent = nullptr);

    QComboBox* cboMonth;
    QComboBox* cboMonth2;
    QLineEdit* edtKm;
    QCheckBox* chkReg;
    QListWidget* list;
    QCheckBox* chkKm;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    AccountField* km;

    HsReports::TotalFilter Filter() const { return m_filter; }
    QString TitleText() const { return m_title; }

public slots:
    void btnOkClick();

private:
    Database m_zt;
    SessionContext m_session;
    HsReports::TotalFilter m_filter;
    QString m_title;
};

// "帐龄分析条件": cut-off, account, item type (and item), the intervals shown
// as they are set, and whether unposted vouchers count.
class TfrmZlRepSel : public QDialog {
    Q_OBJECT
public:
    TfrmZlRepSel(Database zt, const SessionContext& session, QWidget* parent = nullptr);

    QDateEdit* edtDt;
    QLineEdit* edtKm;
    QComboBox* cboTp;
    QLineEdit* edtHsxm;
    QSpinBox* edtSeg;
    QComboBox* cboUnit;
    QSpinBox* edtCount;
    QListWidget* lstSeg;
    QCheckBox* chkReg;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    AccountField* km;
    ItemField* hsxm;

    HsReports::AgingFilter Filter() const { return m_filter; }
    int IntervalCount() const { return m_filter.Count; }
    QString TitleText() const { return m_title; }

    void ComputeIntervals();

public slots:
    void btnOkClick();

private:
    Database m_zt;
    SessionContext m_session;
    HsReports::AgingFilter m_filter;
    QString m_title;
};
