#pragma once
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "common/session.h"

class Database;

// Posting moves the reviewed vouchers of one period into the balance rows
// (zz_kmye per account and every parent account, zz_hsye per account and item
// combination) and marks them posted; reverse posting throws the period's rows
// away. Every book and report reads only what this writes. Both programs use
// it: the ledger's posting window and the creation of the demonstration set.
namespace Posting {

// True when the period holds a voucher that is not posted.
bool HasVouchersToPost(Database& db, int year, int month);
// Voucher types of the period whose numbers are not 1..n: (type code, type name).
// Repeated numbers count as a gap.
QList<QPair<QString, QString>> NumberingGaps(Database& db, int year, int month);
// Numbers the vouchers of one type and period 1, 2, 3, … in their number order
// (then by id), zero-filled to parameter 23, and sets the counter to the count.
void RenumberVouchers(Database& db, int year, int month, const QString& type);
// "type-number" of every unreviewed voucher of the period, in number order.
QStringList UnreviewedVouchers(Database& db, int year, int month);
// The refusal text for that list.
QString UnreviewedVouchersText(const QStringList& vouchers);

// The sums one posting adds to a balance row.
struct Sums {
    double jje = 0, dje = 0, jsl = 0, dsl = 0, jwje = 0, dwje = 0;
    Sums& operator+=(const Sums& o);
};

// The period's lines summed per account and item combination.
struct LineGroup {
    QString account;
    QString items; // the line's item pairs, empty when it keeps none
    Sums sums;
};

// What a posting writes, or why it cannot.
struct Fold {
    QHash<QString, Sums> accounts; // by account: every group's own account and each parent of it
    QHash<QString, Sums> items;    // by account + '\n' + item pairs
    QStringList notPostable;       // accounts missing from the chart or not leaves, in line order
    QStringList itemsUnfit;        // accounts whose lines do not name exactly its item types
};

// The whole of posting's arithmetic and checks, with nothing read or written:
// chart maps every account code to its item types (empty when it keeps none).
// A line rolls into the accounts above it under the code layout (AccountTree).
Fold FoldPeriod(const AccountCodeLayout& layout, const QHash<QString, QString>& chart, const QList<LineGroup>& groups);

// Posts exactly the reviewed, unposted vouchers present when it starts, in one
// transaction under a writer lock. Throws VelmarError with the user's text when a
// line's account is missing or not a leaf, or the period is closed; DbError on a
// database failure (nothing changed then). Returns the number of vouchers posted.
int PostPeriod(Database& db, const AccountCodeLayout& layout, int year, int month, const QString& operatorName);
// Reverse posting of one period, in one transaction.
void UnpostPeriod(Database& db, int year, int month);

} // namespace Posting
