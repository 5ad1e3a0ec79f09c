#pragma once
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

#include "common/reportvalue.h"
#include "common/session.h"
#include "ledger/cashier/statements.h"

class Database;

// Reconciliation (银行对账) of a bank account's voucher lines with its
// statement lines, and the balance reconciliation statement (余额调节表).
// A match ties one or more statement lines to one or more voucher lines;
// matches are kept in the set until undone.
namespace Cashier {

// What the matcher compares: a line's key, its day (a day number), what it
// does to the account in cents (received positive, paid negative, so a
// statement credit answers a voucher debit) and its settlement number.
struct MatchItem {
    qint64 key = 0;
    qint64 day = 0;
    qint64 cents = 0;
    QString jsno;
};
// Pairs (statement key, voucher key) of the lines that do the same to the
// account: first those that share a settlement number, then, of the rest,
// the nearest in date within windowDays (the earlier statement line first
// where two are as near). Each line is in one pair at most; the order of the
// lists does not change the pairs.
QList<QPair<qint64, qint64>> MatchLines(const QList<MatchItem>& statement, const QList<MatchItem>& book, int windowDays);

// A voucher line of the bank account as reconciliation shows it. A line of
// an earlier year carried forward unreconciled has pid -(its carried id) and
// xh 0; it is in the opening balance already.
struct BookLine {
    qint64 pid = 0;
    int xh = 0;
    QDate date;
    QString pztp, pzno, brief, jstp, jsno;
    double jje = 0, dje = 0; // the book's sides: debit received, credit paid
    qint64 matchno = 0;      // 0: not matched
};
struct StatementEntry {
    StatementLine line;
    qint64 matchno = 0;
};

struct ReconcileState {
    QList<StatementEntry> statement; // in date order
    QList<BookLine> book;            // in date, type and number order
};
// The account's statement lines and voucher lines of the year up to upTo
// (invalid: the whole year), and those carried from earlier years, each with its match. A match that lost every
// line on one side (a voucher deleted or changed) counts as none.
ReconcileState ReadReconcileState(Database& db, const SessionContext& session, const QString& kmcode, const QDate& upTo = {});

constexpr int DefaultMatchWindow = 10;
// Matches the unmatched lines of the year automatically (MatchLines); returns
// how many pairs it made.
int AutoMatch(Database& db, const SessionContext& session, const QString& kmcode, int windowDays, const QString& operatorName);
// Matches the statement lines with the voucher lines (pid, xh) by hand: none
// of them matched already, all of the account. Refused when what they do to
// the account differs, unless allowDifference; returns the match's number.
qint64 ManualMatch(Database& db, const SessionContext& session, const QString& kmcode, const QList<qint64>& statementIds,
                   const QList<QPair<qint64, int>>& lines, bool allowDifference, const QString& operatorName);
// Undoes matches; their lines are unmatched again.
void Unmatch(Database& db, const QList<qint64>& matchnos);

struct ReconItem {
    QDate date;
    QString text; // "记-5 付材料款" or the statement's abstract
    QString jsno;
    double amount = 0;
};
// "余额调节表" at a date: each side's balance, the other side's items still
// outstanding at the date (unmatched, or matched with lines dated after it),
// and the balances each adjusts to.
struct Reconciliation {
    QString kmcode, kmname;
    QDate date;
    double bookBalance = 0, bankBalance = 0;
    QList<ReconItem> bankReceived; // 银行已收企业未收
    QList<ReconItem> bankPaid;     // 银行已付企业未付
    QList<ReconItem> bookReceived; // 企业已收银行未收
    QList<ReconItem> bookPaid;     // 企业已付银行未付
    double bankReceivedSum = 0, bankPaidSum = 0, bookReceivedSum = 0, bookPaidSum = 0;
    double bookAdjusted = 0, bankAdjusted = 0;
    double difference = 0; // bookAdjusted - bankAdjusted; zero when they agree
};
Reconciliation ReconciliationAt(Database& db, const SessionContext& session, const QString& kmcode, const QDate& date);
// The statement as a report: the book's side and the bank's side beside each
// other, each heading followed by its items, then the adjusted balances and,
// when they do not agree, the difference.
ReportTable ReconciliationTable(const Reconciliation& r);
// "单位：<company>        日期：2026-01-31".
QString ReconciliationTitleLine(Database& db, const Reconciliation& r);

} // namespace Cashier
