#pragma once
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <array>
#include <functional>

#include "common/reportvalue.h"

class Database;

// Cash-flow items: what the cash and bank lines of the vouchers are classed
// under for the 现金流量表, how they are proposed from a voucher's other lines,
// and the amounts the statement reads.
namespace CashFlow {

// ---- the items and the rules (code lists of the set) ----------------------------

struct Item {
    QString code;
    QString name;
    QString fx = QStringLiteral("J"); // J 流入, D 流出
    QString lb = QStringLiteral("1"); // 1 经营, 2 投资, 3 筹资, 4 汇率变动
    int hc = 0;                       // 行次
};
QList<Item> ReadItems(Database& zt);
QString DirectionName(const QString& fx);  // 流入 / 流出
QString SectionName(const QString& lb);    // 经营活动 / 投资活动 / 筹资活动 / 汇率变动
// The stored codes of the typed names ("流入" -> "J"); empty for a name that is none.
QString DirectionCode(const QString& text);
QString SectionCode(const QString& text);
// origCode is empty for a new row; the refusal, or empty when it may be saved.
// A code a report workbook reads (xjl, xjll) is not renamed: the workbooks are
// shared by the sets of the chart, and a statement naming the old code would
// put its amount under 未指定项目.
QString CheckItemSave(Database& zt, bool isNew, const QString& origCode, const Item& item);
// Renaming an item's code carries its lines and rules along, in one transaction.
void SaveItem(Database& zt, bool isNew, const QString& origCode, const Item& item);
QString ItemDeleteRefusal(Database& zt, const QString& code);
void DeleteItem(Database& zt, const QString& code);

struct Rule {
    int xh = 0;
    QString kmcode; // prefix of the counter-account; empty matches every account
    QString fx;     // J the cash line is a debit (money in), D a credit, empty either
    QString xmcode;
};
QList<Rule> ReadRules(Database& zt);
QString CheckRuleSave(Database& zt, const Rule& rule);
// A new rule (xh 0) takes the next number; returns it.
int SaveRule(Database& zt, const Rule& rule);
void DeleteRule(Database& zt, int xh);

// ---- proposing --------------------------------------------------------------------

// The accounts whose lines move cash: those marked 现金 or 银行, and every
// account under 库存现金, 银行存款 and 其他货币资金 (1001, 1002, 1012), the
// accounts the balance sheet's 货币资金 adds up.
QSet<QString> CashAccounts(Database& zt);

struct ProposalLine {
    QString kmcode;
    double jje = 0;
    double dje = 0;
};

// Proposes items from the rules, read once.
class Proposer {
public:
    Proposer(QSet<QString> cashAccounts, QList<Rule> rules);
    explicit Proposer(Database& zt);
    bool isCash(const QString& kmcode) const { return m_cash.contains(kmcode); }
    // One proposal per line: empty for a line that is not cash, and for every
    // cash line of a voucher whose lines are all cash (money moved between cash
    // and bank accounts needs no item). A cash line is classed by the
    // counter-lines on the other side (all non-cash lines when none is); the
    // item that the rules give the largest share of their amount wins, the
    // first in line order on a tie. A counter-line no rule matches counts for nothing.
    // A cash line facing only cash lines on the other side takes the item of the
    // largest of them: money moved between cash accounts then cancels within
    // the item, and a fee or an exchange difference is what the item shows.
    QStringList propose(const QList<ProposalLine>& lines) const;
    // The item of one counter-account for a cash line on side fx; empty for none.
    QString match(const QString& kmcode, const QString& fx) const;

private:
    QSet<QString> m_cash;
    QList<Rule> m_rules; // longest prefix first, then rule order
};

// ---- assigning afterwards ---------------------------------------------------------

// A cash line without item and what it is to receive.
struct Assignment {
    qint64 pid = 0;
    int xh = 0;
    int month = 0;
    QString pzword; // "记-0003": type name and number
    QString djdate;
    QString brief;
    QString kmcode;
    QString kmname;
    double jje = 0;
    double dje = 0;
    QString xmcode; // empty: no rule gives one
    QString xmname;
};
// The cash lines of the year's vouchers of months from..to that carry no item
// and need one, each with its proposal, in voucher and line order.
QList<Assignment> ProposeAssignments(Database& zt, int year, int from, int to);
// Writes the proposals (those with an item) in one transaction; a line that
// received an item meanwhile keeps it. Returns the lines written.
int WriteAssignments(Database& zt, const QList<Assignment>& rows);
// The rows as every front end shows them.
ReportTable AssignmentTable(const QList<Assignment>& rows, int year, int from, int to);
// The check: cash lines of months from..to that need an item and have none
// (the same lines ProposeAssignments lists, proposal or not).
ReportTable LinesWithoutItem(Database& zt, int year, int from, int to);

// ---- the amounts of the statement -------------------------------------------------

// The posted cash lines of a year by item and month, read once.
class Amounts {
public:
    Amounts(Database& zt, int year);
    // The item's amount over months a..b: debit less credit for an inflow, credit
    // less debit for an outflow; 0 for an unknown code. To the cent.
    double item(const QString& code, int a, int b);

private:
    void load();
    Database& m_zt;
    int m_year;
    bool m_loaded = false;
    struct Sums {
        std::array<double, 13> net{}; // debit less credit per month
    };
    QHash<QString, Sums> m_byItem;
    QHash<QString, QString> m_fx;
};

// The 现金流量表 of months from..to of the year from the set's own items: each
// section's inflows and outflows and its net, "未指定项目" for the cash moved on
// lines without item, the net increase, and the opening and closing 货币资金
// (1001, 1002 and 1012 as the balance sheet reads them, posted). Columns
// 项目, 行次, 本期金额 (from..to), 本年累计金额 (1..to).
ReportTable Statement(Database& zt, int year, int from, int to);
QList<ReportColumn> StatementColumns();

} // namespace CashFlow
