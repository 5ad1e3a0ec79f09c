#pragma once
#include <QDate>
#include <QList>
#include <QString>

#include "common/session.h"

class Database;

// Automatic transfer: a definition is a voucher template whose lines name a
// target account and side and a source account whose posted balance gives the
// amount. Executing one reads the balances and saves an ordinary, unreviewed
// voucher through voucher entry's own save.

// One row of zz_jzmaster.
struct TransferDefinition {
    int pid = 0;
    QString brief;
    QString pztp;
    QString typeName; // zz_pztype.tpname of pztp, empty when the type is gone
    // Closes the profit-and-loss accounts into 本年利润 (jzsy): the income
    // statement's functions leave the vouchers it generates out.
    bool profitAndLoss = false;
};

// One row of zz_jzdetail.
struct TransferDefLine {
    int pid = 0;
    int xh = 0;
    QString brief;
    QString kmcode;   // may end in "*": every leaf account and item below the prefix
    QString hscode;
    QString dfx = QStringLiteral("J");
    QString skmcode;  // may end in "*" only when kmcode does
    QString sfx = QStringLiteral("J");
    QString stype = QStringLiteral("0"); // "0" 全额, "1" 常数, "2" 比率, "3" 汇兑 (exchange difference)
    double svalue = 0;
};

// One line of the voucher a definition generates, with its computed amounts.
struct TransferLine {
    QString brief;
    QString kmcode;
    QString hscode;
    QString dfx;
    QString skmcode;
    QString sfx;
    QString stype;
    double svalue = 0;
    double jje = 0;
    double dje = 0;
    double sl = 0;
    double dj = 0;
};

struct TransferTotals {
    double debit = 0;
    double credit = 0;
};

// ---- definitions ---------------------------------------------------------------------

QList<TransferDefinition> TransferDefinitions(Database& zt);
QList<TransferDefLine> TransferDefinitionLines(Database& zt, int pid);

// "添加": a new definition numbered after the last one, of the first voucher type.
int AppendTransferDefinition(Database& zt);
// Space in the type column: the voucher type after pztp in code order, the
// first one after the last or when pztp is empty or unknown. Stored at once.
QString CycleTransferType(Database& zt, int pid);
// Space in the 结转损益 column: the mark turned over and stored at once; returns the new mark.
bool ToggleTransferProfitAndLoss(Database& zt, int pid);
// "删除": the definition and its lines, in one transaction.
void DeleteTransferDefinition(Database& zt, int pid);
// After the line editor closed: a definition of two lines or more takes the
// first line's summary; one with fewer is deleted. True when it was kept.
bool FinishTransferDefinition(Database& zt, int pid);

// Space in a side column: "J" becomes "D", anything else "J".
QString ToggleTransferSide(const QString& side);
// Space in the type column of a line: "0" → "1" → "2" → "3" → "0".
QString NextTransferLineType(const QString& stype);
// "全额", "常数", "比率", "汇兑" (empty for anything else).
QString TransferLineTypeName(const QString& stype);

// The checks before a line is stored, in their order; empty when it may be.
// Clears line.hscode when the target account keeps no items.
QString CheckTransferLine(Database& zt, const AccountCodeLayout& layout, TransferDefLine& line);
// Checks and stores the line under the definition's next line number (a
// changed line moves to the end); replaces the line numbered oldXh when it is
// not 0. One transaction. Returns the refusal, empty when stored.
QString SaveTransferLine(Database& zt, const AccountCodeLayout& layout, TransferDefLine& line, int oldXh);
void DeleteTransferLine(Database& zt, int pid, int xh);

// ---- execution -----------------------------------------------------------------------

// The generated lines of a definition, in order. A "*" target expands to every
// leaf account and item combination below its prefix that has balance rows,
// each paired with the source row in the same position of the source prefix's
// list. Throws VelmarError when the two lists differ in length.
QList<TransferLine> BuildTransferLines(Database& zt, int pid);
// Fills each line's amount, quantity and price from the source's posted balance
// (opening balance included) through the month. Amounts are kept to the cent.
// A 汇兑 line takes the source's exchange difference at the month's period-end
// rate; a source without foreign currency or rate throws VelmarError.
TransferTotals ComputeTransferAmounts(Database& zt, QList<TransferLine>& lines, int year, int month);

struct TransferOutcome {
    enum class Kind { Done, Error, Refusal };
    Kind kind = Kind::Done;
    QString message; // "转帐成功！" or what went wrong
    qint64 pid = 0;
    QString pzno;
    // The "新增凭证" entry not yet written: the voucher was saved inside the
    // caller's transaction and is the caller's to log after its commit.
    QString pendingLog;
    bool done() const { return kind == Kind::Done; }
};

// Saves the lines as a new voucher of the type and date through voucher
// entry's save: id and number taken under the numbering lock in its
// transaction, a closed period and non-leaf accounts refused. The totals must
// balance to the cent. The "新增凭证" log entry goes to sys when given (see
// pendingLog for a save inside the caller's transaction). The
// voucher records definitionPid as the definition that made it (0: none).
TransferOutcome SaveTransferVoucher(Database& zt, Database* sys, const SessionContext& session, const QString& pztp,
                                    const QDate& date, const QList<TransferLine>& lines, const QDate& today,
                                    int definitionPid = 0);

// "转帐" after the date prompt: year check, lines, amounts, the zero and
// balance checks, then the save.
TransferOutcome ExecuteTransfer(Database& zt, Database* sys, const SessionContext& session, int pid, const QDate& date,
                                const QDate& today);
