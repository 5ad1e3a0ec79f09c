#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <limits>
#include <memory>
#include <optional>

#include "common/reportvalue.h"
#include "common/session.h"

class Database;

// The books of one account: the general ledger (one summary row per period)
// and the detail ledger (one row per voucher line) in the five book styles.
// Each is built from one brought-forward query and one grouped or line query;
// the window, print and export render the rows as they come back.
namespace Books {

// What the book selection dialog ("帐簿浏览") yields.
struct BookChoice {
    QString AccountCode;
    int FromPeriod = 1;
    int ToPeriod = 1;
    int BookStyle = 0; // index into BookStyleNames
    bool IncludeUnposted = true;
};

enum BookStyle { PlainStyle = 0, BankStyle = 1, QuantityStyle = 2, ForeignStyle = 3, MultiColumnStyle = 4 };

// A cell with no value is shown empty, unlike 0.00 (multi-column cells use "0.00").
constexpr double NoValue = std::numeric_limits<double>::quiet_NaN();
inline bool HasValue(double v) { return v == v; }

struct BookRow {
    enum Kind { BroughtForward, Line, PeriodTurnover, PeriodTotal, YearTotal };
    Kind kind = Line;
    int xmonth = 0; // 0: shown empty (computed rows)
    int xday = 0;
    QString pztp; // voucher type name
    QString pzno;
    QString brief;
    QString jstp; // settlement method name
    double jsl = 0, jprice = 0, jje = 0;
    double dsl = 0, dprice = 0, dje = 0;
    QString fx;
    double qmsl = 0, qmprice = 0, qmje = 0;
    // Multi-column style: one value per sub-account column, NoValue where the row has none.
    QList<double> f;
    // The voucher of a line row; 0 on computed rows.
    qint64 pid = 0;
};

struct Book {
    QString kmcode;
    QString kmname;
    QString fx; // "J" debit account, anything else credit
    // Counts quantities: a quantity account, or in the quantity style a
    // parent whose quantity sub-accounts count in one unit (CountsInOneUnit).
    bool isqty = false;
    bool isfc = false;
    // The account's currency converts by division (zz_bb.zsfs not 0): its
    // rate is foreign amount per unit of the book's amount, not the reverse.
    bool rateDivides = false;
    int style = PlainStyle;
    // Multi-column style: the direct sub-accounts in code order, one column each.
    QStringList subCodes;
    QStringList subNames;
    QList<BookRow> rows;
};

// "总分类帐": brought forward, then per period with lines its turnover row
// ("本期共有N笔发生"), "本期合计" and "本年累计", both with the period-end
// balance; "本年累计" counts from period 1 whatever the first period shown.
// With unposted vouchers included, the earlier periods' unposted vouchers are
// brought forward too. Throws VelmarError when the account is not in the chart.
Book GeneralLedger(Database& db, const SessionContext& session, const BookChoice& choice);
// "明细帐": brought forward, the lines in period, day, voucher type and number
// order with the running balance on each, and after each period its
// "本期合计" and "本年累计" as in the general ledger.
Book DetailLedger(Database& db, const SessionContext& session, const BookChoice& choice);

// One voucher line of a detail ledger as it is read: type and settlement
// method already by name.
struct DetailLine {
    qint64 pid = 0;
    int xh = 0;
    int xmonth = 0, xday = 0;
    QString djdate; // the voucher's date, yyyy-MM-dd
    QString pztp, pzno, kmcode, brief, jstp, jsno;
    double jje = 0, dje = 0;
    // Quantity and unit price, or foreign amount and rate, as the style reads them.
    double qty = 0, price = 0;
};

// What the detail ledger reads from the books: the account (its names, style
// and sub-accounts, no rows yet), the sums before the first period (the
// opening balance and every earlier voucher the book includes), the year's
// movement before the first period (for "本年累计"), and the lines in book order.
struct DetailLedgerInput {
    Book book;
    int fromPeriod = 1;
    double jje = 0, dje = 0, jsl = 0, dsl = 0, jwje = 0, dwje = 0;
    // Periods 1 to fromPeriod-1 only, the opening balance left out.
    double yjje = 0, ydje = 0, yjsl = 0, ydsl = 0, yjwje = 0, ydwje = 0;
    // Multi-column style: (debit, credit) before the first period, one per sub-account.
    QList<QPair<double, double>> subForward;
    QList<DetailLine> lines;
};
DetailLedgerInput ReadDetailLedger(Database& db, const SessionContext& session, const BookChoice& choice);
// The rows from what was read, touching no database: brought forward, the
// lines with their running balance, and each period's totals.
Book FoldDetailLedger(DetailLedgerInput input);

// The books' order of vouchers, as an "order by" list over zz_pzmaster m:
// period (year*100+period), day, type, number as a number, number as text,
// id. Index zz_pzmaster_book holds these keys in this order.
QString VoucherBookOrder(const Database& db);

// A detail ledger read a block of lines at a time, in book order, for a
// window that shows its first screen before the rest is read: the account
// and the sums before the first period are read at once, each block's
// running balances continue from the rows before it. Block after block, the
// rows are those DetailLedger gives. Holds the connection's handle; each
// block is one statement, read to its end.
class DetailLedgerBlocks {
public:
    // Throws VelmarError when the account is not in the chart.
    DetailLedgerBlocks(Database db, const SessionContext& session, const BookChoice& choice);
    ~DetailLedgerBlocks();
    DetailLedgerBlocks(const DetailLedgerBlocks&) = delete;
    DetailLedgerBlocks& operator=(const DetailLedgerBlocks&) = delete;
    // The book without rows: names, style, sub-accounts.
    const Book& book() const;
    // The next rows: the brought-forward row first, then up to `lines` lines
    // (every line left when 0) with the totals of each period they close;
    // after the last line, the last period's totals. Throws DbError.
    QList<BookRow> next(int lines);
    bool atEnd() const;

    // From how many lines on (of the account and its sub-accounts, every
    // year) the blocks are read in voucher order: sorting fewer is cheaper
    // than walking the vouchers of the periods to find them. Both ways give
    // the same rows.
    static inline int BusyAccountLines = 5000;

private:
    struct State;
    std::unique_ptr<State> d;
};

// The chart's codes a book of the account reads: the account and every
// account of the chart that rolls into it (AccountCodeLayout::RollsInto).
QStringList BookAccountCodes(Database& db, const AccountCodeLayout& layout, const QString& kmcode);

// The ledgers' columns, in the order of BookRow's fields (xmonth, xday, pztp,
// pzno, brief, jstp, jsl, jprice, jje, dsl, dprice, dje, fx, qmsl, qmprice,
// qmje), those the style does not use marked not visible, then one column per
// sub-account of the multi-column style.
QList<ReportColumn> BookColumns(int accountYear, int style, const QStringList& subCodes, const QStringList& subNames);
// The book as a report value: its columns for its style, one row per book row.
ReportTable BookTable(const Book& book, int accountYear);

// Whether the quantities of the codes add up: those kept in quantities
// (isqty) all count in one unit (qtydw), and there is at least one. A
// parent's quantity book sums its sub-accounts' quantities only then.
bool CountsInOneUnit(Database& db, const QStringList& codes);

// "1122-应收账款 总分类账" and the like: code, "-", full name, " " + what.
QString BookTitle(Database& db, const QString& kmcode, const QString& what);
// "单位：<company>        会计期：2026年第1期～第3期".
QString PeriodTitleLine(Database& db, const SessionContext& session, int fromPeriod, int toPeriod);

// "借" for a debit account, "贷" for any other, "平" for a zero balance.
QString BalanceDirection(const QString& fx, double balance);

// The account a typed code prefix finds: (kmcode, kmname) of the first in
// code order; nothing when no account begins so.
std::optional<QPair<QString, QString>> FirstAccountByCodePrefix(Database& db, const QString& typed);
// The account's own book style (zz_kmzd.zbtype; 0 when empty or unknown).
int AccountBookStyle(Database& db, const QString& kmcode);

// ---- account balance report ("科目余额表") ----------------------------------------

struct BalanceFilter {
    int FromMonth = 1;
    int ToMonth = 1;
    QString FromCode; // empty: no bound
    QString ToCode;
    bool WithSubAccounts = false;
    bool WithItems = false;
};

struct BalanceRow {
    enum Kind { Account, Item, Total };
    Kind kind = Account;
    QString kmcode; // "1122", "1122/01:001/02:005", "合计"
    QString kmname;
    QString fx;
    double qcjje = 0, qcdje = 0, jje = 0, dje = 0, njje = 0, ndje = 0, qmjje = 0, qmdje = 0;
    bool havechild = false;
};

// The report's rows: accounts (and their item combinations right after them)
// in code order, then the "合计" row over the listed level-1 accounts.
QList<BalanceRow> AccountBalanceReport(Database& db, const SessionContext& session, const BalanceFilter& filter);
// The report's columns: code, name, the account's direction ("J" debit) as
// the rows carry it, then the eight amounts.
enum BalanceColumn { BalanceKmCode, BalanceKmName, BalanceFx, BalanceFirstAmount };
QList<ReportColumn> BalanceColumns();
ReportTable BalanceTable(const QList<BalanceRow>& rows);
// "单位：…        会计期：2026年第1期～第3期        会计科目：[1001]库存现金～[1122]应收账款".
QString BalanceTitleLine(Database& db, const SessionContext& session, const BalanceFilter& filter);

} // namespace Books
