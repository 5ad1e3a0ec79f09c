#pragma once
#include <QDate>
#include <QList>
#include <QString>

#include "common/session.h"
#include "ledger/vouchers/voucherquery.h"

class Database;

// The voucher summary (科目汇总表): the debit and credit amounts of a
// selection of vouchers, totalled per first-level account. Every voucher in
// the date range takes part, reviewed or not; the posting state may narrow it.
struct VoucherSumFilter {
    QDate dateFrom, dateTo;
    QString pztp;             // voucher type code; empty for every type
    QString pznoFrom, pznoTo; // digits only; empty for no bound
    FlagFilter posted = FlagFilter::All;
};

struct VoucherSumRow {
    QString kmcode; // first-level code
    QString kmname; // empty when no first-level account has the code
    double jje = 0, dje = 0;
};

// Rows in code order. Throws VelmarError for a number that is not digits.
QList<VoucherSumRow> VoucherSummary(Database& zt, const AccountCodeLayout& layout, const VoucherSumFilter& f);
// The summary as a report value: code, name, debit and credit, and a footer
// "合计" under the code whose sums show 0.00 too (an empty selection balances).
ReportTable VoucherSumTable(const QList<VoucherSumRow>& rows);

// "单位：<company>        凭证日期：<from>" and "～<to>" when the dates differ.
QString VoucherSumTitle(const QString& company, const QDate& from, const QDate& to);
