#pragma once
#include <QDialog>

#include "ledger/shell/ledgercontext.h"

class QLabel;
class QPushButton;
class QTableWidget;

// "期末汇率": a currency's rate at the end of each period of the account year,
// typed in place; an empty cell is a period without a rate.
class TfrmBbRate : public QDialog {
    Q_OBJECT
public:
    TfrmBbRate(const LedgerContext& ctx, const QString& bbcode, QWidget* parent = nullptr);

    QLabel* lblBb;
    QTableWidget* grid;
    QPushButton *btnYes, *btnCancel;

    // The typed rate of the period (1 to 12).
    void setRateText(int month, const QString& text);

public slots:
    void btnYesClick();

private:
    LedgerContext m_dm;
    QString m_bbcode;
};
