#pragma once
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "common/reportvalue.h"
#include "common/session.h"

class Database;

// The voucher list: how book-keepers find vouchers and how the reviewer works
// through a month. The filter is a typed value; every condition reaches the
// statement as a bound value. The list window, print, export (and the command
// line) all render the rows returned here.

// "全部", "未…" (0 or missing), "已…" (1), as the filter's status lists offer them.
enum class FlagFilter { All, Off, On };

struct VoucherFilter {
    int monthFrom = 1, monthTo = 12; // both apply: 3 to 2 lists nothing
    QDate dateFrom, dateTo;          // both apply, together with the periods
    QString pztp;                    // voucher type code; empty for every type
    QString pznoFrom, pznoTo;        // voucher numbers, digits only; empty for no bound
    FlagFilter checked = FlagFilter::All;
    FlagFilter posted = FlagFilter::All;
    QString djpsn, checkpsn, regpsn; // preparer, reviewer, poster; empty for anyone
    bool showDetail = false;         // one row per line instead of one per voucher
};

// Why the numbers cannot be used, or empty: a number field holding anything but
// digits (spaces around them aside) is refused before any statement runs.
QString VoucherNumberRefusal(const QString& from, const QString& to);
inline QString VoucherFilterRefusal(const VoucherFilter& f) { return VoucherNumberRefusal(f.pznoFrom, f.pznoTo); }

// "单位：<company>        会计期：<year>年第<m1>期" and "～第<m2>期" when the periods differ.
QString VoucherListTitle(const QString& company, int year, int monthFrom, int monthTo);

struct VoucherListRow;
// The list's columns in the window's order, named by VoucherListRow's fields:
// the voucher's (xmonth … regpsn), then its line's (brief … hl). Amounts blank
// at zero; quantities, prices, foreign amounts and rates show 0.00.
QList<ReportColumn> VoucherListColumns();
// A row's cell of the named field, as the columns above (and pid, xh) read it.
QVariant VoucherListCell(const VoucherListRow& row, const QString& field);

// The first and last day of a period as stored in the period table; invalid dates when it has none.
QPair<QDate, QDate> PeriodDates(Database& zt, int month);

// The filter as a statement's where clause (" where ..." on zz_pzmaster m) and
// its bound values, for the list and the summary.
struct VoucherFilterSql {
    QString sql;
    QVariantList params;
};
VoucherFilterSql VoucherFilterConditions(const VoucherFilter& f);

// Where a row stands in the list: the voucher, and its line (0 in a list of vouchers).
struct VoucherListKey {
    qint64 pid = 0;
    int xh = 0;
    friend bool operator==(const VoucherListKey&, const VoucherListKey&) = default;
    friend auto operator<=>(const VoucherListKey&, const VoucherListKey&) = default;
};

// One row of the list: the voucher's columns, and with the lines shown the
// line's columns too (empty otherwise).
struct VoucherListRow {
    qint64 pid = 0;
    int xh = 0;
    int xmonth = 0;
    QString pztp; // the type's name
    QString pzno;
    QString djdate;
    QString fj;
    double jhjje = 0, dhjje = 0;
    QString djpsn, checkpsn, regpsn;
    bool checked = false, posted = false;
    QString brief, kmcode, kmname;
    QString fx;   // "借" or "贷"
    QString jstp; // the settlement method's name
    QString jsno;
    double jje = 0, dje = 0, sl = 0, price = 0, wje = 0, hl = 0;

    VoucherListKey key() const { return {pid, xh}; }
};

// Every row's key, in list order (voucher id, then line number).
QList<VoucherListKey> VoucherListKeys(Database& zt, const VoucherFilter& f);
// The keys after `after` (from the first when null), in list order, at most
// `limit` of them (every one left when 0): the window reads a year's keys a
// chunk at a time as its rows are reached, and the rows a page at a time.
QList<VoucherListKey> VoucherListKeys(Database& zt, const VoucherFilter& f, const VoucherListKey* after, int limit);
// How many rows the list has.
int VoucherListCount(Database& zt, const VoucherFilter& f);
// The rows of the list whose keys lie between from and to (both included), in list order.
QList<VoucherListRow> VoucherListRows(Database& zt, const VoucherFilter& f, const VoucherListKey& from,
                                      const VoucherListKey& to);
// The whole list.
QList<VoucherListRow> VoucherList(Database& zt, const VoucherFilter& f);
