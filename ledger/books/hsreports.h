#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include "common/reportvalue.h"
#include "common/session.h"

class Database;

// The reports over auxiliary items (customers, suppliers, staff, departments):
// the item detail ("核算项目明细表"), the item summary ("核算项目汇总表") and
// the aging analysis ("帐龄分析"). A line's items are its item string
// "type:code,type:code"; an item is always matched as a whole pair, so item
// 001 never takes in 0011 and a type code never matches inside another pair.
namespace HsReports {

// The code of the line's item of the type; empty when the line has none.
QString ItemCodeOfType(const QString& hscode, const QString& type);
// Whether the item string holds the pair "type:code" as a whole.
bool HasItem(const QString& hscode, const QString& type, const QString& code);

// ---- item detail ------------------------------------------------------------------

struct DetailFilter {
    int FromMonth = 1;
    int ToMonth = 1;
    QString TypeCode;
    QStringList ItemCodes; // the items shown; empty: every item of the type
    QString AccountCode;   // empty: every account; else the account and the codes below it
    bool IncludeUnposted = true;
};

struct DetailRow {
    enum Kind { BroughtForward, Line, PeriodTotal, YearTotal };
    Kind kind = Line;
    QString hscode; // the block's item, on every row
    QString item;   // "[001]甲公司" on the block's first row
    QString kmcode; // the block's account, on every row
    QString km;     // "[1122]应收账款" on the block's first row
    int xmonth = 0, xday = 0; // 0 (shown empty) on computed rows
    QString pztp; // voucher type name
    QString pzno;
    QString brief;
    double jje = 0, dje = 0;
    QString fx;      // "借", "贷", or "平" for a zero balance
    double qmje = 0; // the balance in the account's own direction
    qint64 pid = 0;  // the voucher of a line row
};

// The item ledger: one block per item and account (the account asked for,
// its sub-accounts rolled in; else each account the item is kept on), in
// item and account order, shaped like the detail ledger: "上年结转" or
// "上期结转" with the balance before the first period (the posted item
// balances, and the earlier unposted vouchers when the report takes them
// in), the lines with the running balance, and after each period with lines
// its "本期合计" and "本年累计" (from period 1), both with the period-end
// balance. An item with a balance but no line in the range shows its
// brought-forward row alone. Empty when nothing qualifies.
QList<DetailRow> ItemDetail(Database& db, const SessionContext& session, const DetailFilter& filter);
// What the title names as the items: the chosen "[code]name"s joined by
// "；", or "全部" + the type's name when none is chosen.
QString ChosenItemsText(const QStringList& chosen, const QString& typeName);
// "单位：…        会计期：2026年第1期～第3期        核算项目：[001]甲公司[        会计科目：…]".
QString DetailTitleLine(Database& db, const SessionContext& session, const DetailFilter& filter, const QString& itemText,
                        const QString& accountText);

// ---- item summary -----------------------------------------------------------------

struct TotalFilter {
    int FromMonth = 1;
    int ToMonth = 1;
    QStringList TypeCodes; // a line must carry every one of them
    QStringList TypeNames;
    QString AccountCode;
    bool IncludeUnposted = true;
    bool ShowAccount = true;
};

struct TotalRow {
    bool total = false;
    QStringList codes; // one item code per chosen type
    QStringList names; // "[001]甲公司" per chosen type; "合计" first on the total row
    QString kmcode;
    QString kmname; // "[1122]应收账款"
    QString fx;
    double qcjje = 0, qcdje = 0, jje = 0, dje = 0, qmjje = 0, qmdje = 0;
};

// One row per item combination (and account, when shown) with a balance
// before the range or a line in it, in that order: the opening before the
// first period, the range's debit and credit, and the closing; each balance
// on the account's side (on the side it lies, without the account column).
// Then "合计", which adds the rows' columns, balances included.
QList<TotalRow> ItemSummary(Database& db, const SessionContext& session, const TotalFilter& filter);
QString TotalTitleLine(Database& db, const SessionContext& session, const TotalFilter& filter, const QString& accountText);

// ---- aging ------------------------------------------------------------------------

struct Interval {
    QDate start; // null: open towards the past
    QDate end;
    QString title;
    QString listLine; // "31～60天(2010.05.25～2010.06.23)"
};

// The N intervals of width W days ("天") or months ("月", 30 days each) back
// from the cut-off, the last one open-ended. Empty when W or N is below 1.
QList<Interval> ComputeIntervals(const QDate& cutOff, int width, const QString& unit, int count);

struct AgingFilter {
    QDate CutOff;
    QString AccountCode;
    QString TypeCode;
    QString ItemCode; // empty: every item of the type
    int Width = 1;
    QString Unit = QStringLiteral("月");
    int Count = 6;
    bool IncludeUnposted = true;
};

struct AgingRow {
    QString hscode;
    QString hsname;
    double balance = 0;     // "余额": what is owed less what lies on the other side
    QList<double> amounts;  // still owed, one per interval by the day it arose
    double otherSide = 0;   // a balance on the other side (paid in advance), shown apart
};

struct AgingTable {
    QList<Interval> intervals;
    QList<AgingRow> rows; // by item code
    QString otherSideCaption;
};

// The caption of the column for a balance on the account's other side:
// "预收" for a debit account, "预付" for a credit one, "借方余额" otherwise.
QString AgingOtherSideCaption(const QString& fx);

// The items of the account and type as open items at the cut-off: the year's
// opening balance (dated the day before the first period) and every line up to
// the cut-off, the other side settling the oldest amounts first; the intervals
// hold what is still owed by the day it arose. Throws VelmarError
// "科目代码不存在" for an account not in the chart.
// The account's sub-accounts count with it, as in the other item reports.
AgingTable Aging(Database& db, const AccountCodeLayout& layout, const AgingFilter& filter);
QString AgingTitleLine(Database& db, const AgingFilter& filter, const QString& typeText, const QString& itemText);

// ---- the reports as values -----------------------------------------------------------

// Item detail: the item's code and name, the account's code and name (the
// names on a block's first row), month, day, voucher type and number, the
// abstract, debit, credit, direction and balance.
enum DetailColumn { DetailHsCode, DetailItem, DetailKmCode, DetailKm, DetailMonth, DetailDay, DetailPztp, DetailPzno,
                    DetailBrief, DetailJje, DetailDje, DetailFx, DetailQmje };
QList<ReportColumn> ItemDetailColumns(int accountYear);
ReportTable ItemDetailTable(const QList<DetailRow>& rows, int accountYear);
// Item summary: per type its code (hscode_<type>) and name (hsname_<type>),
// the account's code and name when shown, then opening, debit, credit and
// closing, each on a debit and a credit side.
QList<ReportColumn> ItemSummaryColumns(const TotalFilter& filter);
ReportTable ItemSummaryTable(const TotalFilter& filter, const QList<TotalRow>& rows);
// Aging: code, name, balance, one column per interval, the other side's
// column; the footer sums them.
ReportTable AgingReport(const AgingTable& table);

} // namespace HsReports
