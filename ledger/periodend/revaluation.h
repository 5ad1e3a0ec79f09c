#pragma once
#include <QDate>
#include <QList>
#include <QString>

#include "common/procedureui.h"
#include "common/reportvalue.h"
#include "common/session.h"
#include "ledger/periodend/transfer.h"

class Database;

// Period-end exchange adjustment (期末调汇): the foreign balance of every leaf
// account marked for adjustment is valued at its currency's period-end rate,
// and one voucher books the difference against the RMB balance to each
// account (and item), the net going to 汇兑损益. Balances are the posted ones
// with the opening, as automatic transfer reads them.

// A voucher made by the adjustment records this instead of a transfer
// definition (zz_pzmaster.jzpid), so that a second run in the month is noticed.
constexpr int RevaluationVoucherMark = -1;

// One account (or account and item combination) the adjustment values.
struct RevaluationRow {
    QString kmcode;
    QString kmname;
    QString hscode;  // empty for an account without items
    QString hsname;  // the items' names, "," between them
    QString bbcode;
    QString bbname;
    double foreign = 0; // foreign balance, debit minus credit
    double rate = 0;
    double before = 0;  // RMB balance, debit minus credit
    double after = 0;   // the foreign balance at the rate, to the cent
    double difference = 0; // after − before: debited when positive
};

struct Revaluation {
    QList<RevaluationRow> rows;  // every valued balance, in account and item order
    QList<TransferLine> lines;   // the voucher: a line per difference, then the 汇兑损益 line
    double debit = 0;
    double credit = 0;
    double net = 0; // the sum of the differences: a gain when positive
    bool hasAccounts() const { return !rows.isEmpty(); }
    bool hasDifference() const { return !lines.isEmpty(); }
};

// The rows as the window, the command line and their exports show them.
ReportTable RevaluationReport(const Revaluation& r, int year, int month);

// The foreign balance of the account (and items) at the rate of its currency,
// less its RMB balance, through the month: what the adjustment books to it
// (debit terms). Throws VelmarError when the account keeps no foreign
// currency or its currency has no rate for the month.
double RevaluationDifference(Database& zt, const QString& kmcode, const QString& hscode, int year, int month);

// The rows and the voucher lines of the month. lossAccount takes the net
// (it may be empty for a preview: then no counter line). Throws VelmarError
// naming the first currency without a rate for the month.
Revaluation ComputeRevaluation(Database& zt, int year, int month, const QString& lossAccount);

// The 汇兑损益 account and voucher type last used, or proposed: the leaf
// account named "汇兑损益" and the type named like 转帐, else the first type.
QString RevaluationAccount(Database& zt);
QString RevaluationVoucherType(Database& zt);
// Why the account cannot take the net; empty when it can.
QString RevaluationAccountRefusal(Database& zt, const QString& code);
// Whether the month already holds an adjustment voucher.
bool RevaluationDone(Database& zt, int year, int month);

struct RevaluationRequest {
    QDate date;          // the voucher's date; its month is the period valued
    QString pztp;
    QString lossAccount; // 汇兑损益
    // The answers a window asks for and a command line takes as options.
    bool again = false;    // a second adjustment in a month that has one
    bool unposted = false; // going ahead although the period has unposted vouchers
};

struct RevaluationOutcome {
    ProcedureOutcome outcome;
    Revaluation plan; // what was (or would have been) booked
};

// "生成凭证": the opening balances confirmed, the year, the period open, the
// account and type, the questions (a second run, unposted vouchers; the safe
// answer is no, unless the request already says yes), the rows, then the
// voucher through voucher entry's save. The account and type are remembered
// for the next run. reference is the new voucher's number.
RevaluationOutcome RunRevaluation(Database& zt, Database* sys, const SessionContext& session,
                                  const RevaluationRequest& request, const QDate& today, const ProcedureUi& ui);
