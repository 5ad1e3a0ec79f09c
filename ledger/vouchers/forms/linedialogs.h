#pragma once
#include <QDialog>
#include <QLineEdit>

#include "common/database.h"
#include "common/session.h"
#include "ledger/vouchers/linemath.h"

class QComboBox;
class QLabel;
class QPushButton;

// The face of the voucher windows: 宋体 where installed, else the nearest Chinese face.
QFont VoucherFont(int pixels, bool bold = false);
// Enter moves on: the next control in the tab order that can take the focus.
void FocusNextControl(QWidget* from);

// A number field shown with two decimals that keeps the value it was given
// (an unrounded unit price stays unrounded until the user types).
class NumberEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit NumberEdit(QWidget* parent = nullptr);
    double value() const { return m_value; }
    void setValue(double v); // shows "0.00"
signals:
    void valueEdited(double v);

private:
    double m_value = 0;
};

// "数量核算：" — quantity and unit price of a line on a quantity account.
class TfrmInputQty : public QDialog {
    Q_OBJECT
public:
    TfrmInputQty(const QString& unit, double quantity, double price, double amount, QWidget* parent = nullptr);
    QLabel* lblDw;
    NumberEdit* edtSl;
    NumberEdit* edtDj;
    QPushButton* btnOk;
    QPushButton* btnCancel;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    double m_amount;
};

// "外币核算：" — foreign amount and rate of a line on a foreign-currency account.
class TfrmInputFc : public QDialog {
    Q_OBJECT
public:
    TfrmInputFc(Database zt, const QString& currency, double foreign, double rate, double amount,
                QWidget* parent = nullptr);
    QLabel* lblDw;
    NumberEdit* edtHl;
    NumberEdit* edtWje;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QString method() const { return m_method; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void FormShow();
    void edtHlChange(double rate);
    Database m_zt;
    QString m_currency;
    QString m_method = QStringLiteral("1");
    double m_amount;
};

// Quantity dialog: on OK quantity, price and amount (= quantity × price, in cents) are replaced.
bool AskQuantity(QWidget* parent, const QString& unit, double& quantity, double& price, double& amount);
// Currency dialog: on OK foreign amount, rate and amount are replaced.
bool AskForeignCurrency(QWidget* parent, Database zt, const QString& currency, double& foreign, double& rate,
                        double& amount);

// "凭证定位": a voucher by period, type and number.
class TfrmPzLocate : public QDialog {
    Q_OBJECT
public:
    TfrmPzLocate(Database zt, const SessionContext& session, QWidget* parent = nullptr);
    QComboBox* cboMonth;
    QComboBox* cboPztp;
    QLineEdit* edtPzno;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    int LocatePeriod = 0;
    QString LocateTypeCode;
    QString LocateNumber;

public slots:
    void btnOkClick();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void FormShow();
    QString firstNumber() const;
    Database m_zt;
    SessionContext m_session;
};
