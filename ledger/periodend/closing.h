#pragma once
#include <QList>
#include <QString>

#include "common/session.h"

class Database;

// Period closing marks a period finished: once closed, its vouchers can no
// longer be entered, posted or reverse posted. Periods are closed in one
// unbroken run from the start month: closing takes the first open period,
// reverse closing reopens the last closed one.

struct PeriodRow {
    int kjq = 0;
    QString sdt;    // yyyy-MM-dd
    QString edt;
    bool ended = false;
    QString ended2; // "已结帐", "未结帐", empty before the start month
};

QList<PeriodRow> PeriodList(Database& zt, const SessionContext& session);

// The period "结帐" would close: the first open one from the start month; 0 for none.
int PeriodToClose(Database& zt, const SessionContext& session);
// The period "反结帐" would reopen: the last closed one from the start month; 0 for none.
int PeriodToReopen(Database& zt, const SessionContext& session);

// "第 3 期有未过账的凭证，请先过账" when the period holds an unposted voucher; empty otherwise.
QString UnpostedVouchersRefusal(Database& zt, int year, int period);

// The last period of the year (twelve unless the set says otherwise).
int LastPeriodOfYear(Database& zt);

// Closes the period in one transaction, under the locks voucher save and
// posting take, after checking again that it is still the period to close and
// holds no unposted voucher. Returns the refusal when it did not close; throws
// DbError when a statement failed (nothing changed then).
QString ClosePeriod(Database& zt, const SessionContext& session, int period);
// Reopens the period the same way, when it is still the last closed one.
QString ReopenPeriod(Database& zt, const SessionContext& session, int period);
