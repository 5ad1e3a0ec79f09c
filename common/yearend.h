#pragma once
#include <QList>
#include <QString>
#include <QStringList>

class Database;

// Where an account set stands at the end of its year: what closing the last
// period and carrying the year forward both look at before they go on.
struct YearEndAccount {
    QString kmcode;
    QString kmname;
    double balance = 0; // posted, debit minus credit, at the cent
};

struct YearEndState {
    int year = 0;
    int firstPeriod = 1;     // the set's first month
    int lastPeriod = 12;
    QList<int> openPeriods;  // from the first period on, not yet closed
    int unposted = 0;        // vouchers of the year not posted
    // Income and expense accounts with a posted balance at the year's end:
    // 结转损益 not yet run (or run before the last vouchers).
    QList<YearEndAccount> profitAndLoss;
    // 本年利润 still holding the year's result: 结转本年利润 not yet run.
    QList<YearEndAccount> yearProfit;

    bool periodsClosed() const { return openPeriods.isEmpty(); }
    bool transfersDone() const { return profitAndLoss.isEmpty() && yearProfit.isEmpty(); }
    // Everything a carry into the next year asks for.
    bool finished() const { return unposted == 0 && periodsClosed() && transfersDone(); }
};

// Reads the state through the given period (the year's last by default):
// posted balances of the 损益 category and of accounts named 本年利润, listed
// by their uppermost account with a balance.
YearEndState ReadYearEnd(Database& zt, int year, int firstPeriod, int throughPeriod = 0);

// "结转损益（损益类科目还有余额：5001 主营业务收入、…）" and
// "结转本年利润（本年利润还有余额）": the year-end steps not yet run.
QStringList YearEndStepsMissing(const YearEndState& s);
// What a window shows before the carry, a line each: closed periods,
// unposted vouchers, the two transfers.
QStringList YearEndSummary(const YearEndState& s);
