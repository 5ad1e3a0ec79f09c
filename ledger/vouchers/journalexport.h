#pragma once
#include <QMap>
#include <QString>

#include "common/session.h"

class Database;

// The books as a plain-text double-entry journal in the format hledger and
// ledger read, so that anyone can check them with another tool: one opening
// transaction, then every voucher of the periods with its lines.

struct JournalRange {
    int from = 1; // first period
    int to = 12;  // last period
    bool postedOnly = false;
};

// The opening balance of each leaf account, debit less credit, to the cent:
// the year's opening balances, and with a range starting after the first
// period what the periods before it moved. Accounts whose balance is zero at
// the cent are left out.
QMap<QString, double> JournalOpeningBalances(Database& zt, const SessionContext& session, const JournalRange& range);

// The whole journal text.
QString JournalText(Database& zt, const SessionContext& session, const JournalRange& range);
