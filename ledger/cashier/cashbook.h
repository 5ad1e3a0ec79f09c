#pragma once
#include <QDate>
#include <QList>
#include <QString>

#include "common/reportvalue.h"
#include "common/session.h"

class Database;

// The cashier's books: the cash journal (现金日记账) of an account marked cash
// and the bank journal (银行日记账) of one marked bank. They are the detail
// ledger of the account read by date, so that at every period end their
// balances and totals are the detail ledger's.
namespace Cashier {

struct JournalChoice {
    QString AccountCode;
    QDate From, To;
    bool IncludeUnposted = true;
};

struct JournalRow {
    enum Kind { BroughtForward, Line, DayTotal, MonthTotal, YearTotal };
    Kind kind = Line;
    int xmonth = 0, xday = 0; // 0: shown empty
    QString pztp, pzno, brief;
    QString jstp; // settlement method by name
    QString jsno;
    QString dfkm; // 对方科目: the voucher's accounts on the other side
    double jje = 0, dje = 0;
    QString fx; // 借, 贷, 平
    double qmje = 0;
    qint64 pid = 0; // the voucher of a line row
};

struct Journal {
    QString kmcode, kmname, fx;
    bool bank = false; // a bank journal shows the settlement columns
    QList<JournalRow> rows;
};

// The journal from From to To (both in the account year): the balance
// brought forward to From, each line with its running balance, "本日合计"
// after each day, and after each period "本月合计" (the period's lines up to
// To, those before From included) and "本年累计" (from period 1), both with the
// balance. Throws VelmarError when the account is not in the chart, is
// neither cash nor bank, or the dates are out of order.
Journal CashJournal(Database& db, const SessionContext& session, const JournalChoice& choice);

// The chart's cash accounts (bank false) or bank accounts, as (code, name) in code order.
QList<QPair<QString, QString>> CashierAccounts(Database& db, bool bank);

// "现金日记账" or "银行日记账" as the account is marked.
QString JournalName(Database& db, const QString& kmcode);

// "单位：<company>        日期：2026-01-01～2026-01-31".
QString JournalTitleLine(Database& db, const SessionContext& session, const JournalChoice& choice);

QList<ReportColumn> JournalColumns(int accountYear, bool bank);
ReportTable JournalTable(const Journal& journal, int accountYear);

// The account period a date falls in (the periods' own dates; their months
// where the set has none); clamped to the year's first and last.
int PeriodOfDate(Database& db, const QDate& date);
// The first and last day of the account year.
QPair<QDate, QDate> YearDates(Database& db, const SessionContext& session);

} // namespace Cashier
