#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

#include "common/session.h"

class Database;

// One line of a voucher as the entry form keeps it in memory and as it is
// stored in zz_pzdetail. km is the display text "[code]full name[/item/item]".
struct VoucherLine {
    int xh = 0;
    QString brief;
    QString kmcode;
    QString km;
    QString hscode; // "type:item,type:item" in the order of the account's types
    QString jstp;
    QString jsno;
    double jje = 0;
    double dje = 0;
    double sl = 0;
    double price = 0;
    double wje = 0;
    double hl = 0;
    QString xjxm; // the cash-flow item of a cash or bank line; empty for none

    bool hasAccount() const { return !kmcode.isEmpty(); }
};

struct VoucherHeader {
    qint64 pid = 0;
    int xyear = 0;
    int xmonth = 0;
    QString pztp;
    QString pzno;
    QString djdate; // yyyy-MM-dd
    QString fj;
    double jhjje = 0;
    double dhjje = 0;
    QString djpsn;
    QString checkpsn;
    QString regpsn;
    bool checkflag = false;
    bool regflag = false;
};

struct Voucher {
    VoucherHeader header;
    QList<VoucherLine> lines; // xh order
};

// One row of a line's auxiliary items as the item grid shows it.
struct VoucherItemRow {
    QString hstype; // "[type]type name"
    QString hsname; // "[item]item name"
    QString hscode; // item code
};

// ---- reading -------------------------------------------------------------------

// The voucher with its lines (km texts built), or nothing when the pid is unknown.
std::optional<Voucher> LoadVoucher(Database& zt, qint64 pid);
// "[code]" + full account name, then "/" and the item names when the line has items.
QString LineAccountText(Database& zt, const QString& kmcode, const QString& hscode = QString());
// Item rows of a stored line ("01:001,02:005"), padded to two rows.
QList<VoucherItemRow> LineItemRows(Database& zt, const QString& hscode);
// Item rows for the types an account keeps ("01,02"), items empty, padded to two rows.
QList<VoucherItemRow> AccountItemTypeRows(Database& zt, const QString& types);
// True unless a row with a type lacks its item.
bool ItemsComplete(const QList<VoucherItemRow>& rows);
// "type:item,..." of the rows that have a type and an item; empty when the first row has no type.
QString ItemsText(const QList<VoucherItemRow>& rows);

enum class VoucherStep { First, Prev, Next, Last };
// The pid the navigation buttons move to over all vouchers in pid order; 0 when
// there is none (First/Last) — Prev/Next return the current pid at either end.
qint64 NavigateVoucher(Database& zt, VoucherStep step, qint64 currentPid);
// A voucher by period, type and number. A number made of digits matches the
// stored number as a number ("5" finds "0005").
qint64 LocateVoucher(Database& zt, int year, int month, const QString& type, const QString& number);

// ---- numbering -----------------------------------------------------------------

// The number the next new voucher of the type and month receives: the counter
// zz_pzno + 1 (skipping numbers already in use), zero-filled to the width of
// parameter 23. Reads only; the counter moves when a voucher is saved. The
// year (when given) lets the lookup of numbers in use go by the number index.
QString NextVoucherNumber(Database& zt, const QString& type, int month, int year = 0);
// Inside a writer transaction: serialises every writer of voucher ids and numbers.
void LockVoucherNumbering(Database& zt);
// Inside a writer transaction after LockVoucherNumbering: takes the next number
// of the type and month and advances the counter to it (it never goes back).
QString TakeVoucherNumber(Database& zt, const QString& type, int month, int year = 0);

// ---- checking ------------------------------------------------------------------

// The largest amount a line or a voucher's total may hold: thirteen digits before the point.
constexpr double AmountLimit = 1e13;
inline QString AmountLimitText() { return QStringLiteral("金额的整数部分不能超过13位"); }

// What the checks of a voucher ask of the books. Entry asks the database at
// each check; an import answers from the chart and periods it read once.
class VoucherFacts {
public:
    virtual ~VoucherFacts() = default;
    virtual bool accountExists(const QString& code) = 0;
    virtual bool hasSubAccounts(const QString& code) = 0;
    virtual bool periodEnded(int month) = 0;
};

// The result of the line check: empty message and !focusItems when the line may be stored.
struct LineCheck {
    QString message;          // the refusal, shown under "错误"
    bool clearAccount = false; // kmcode and km are to be emptied
    bool focusItems = false;   // an item type lacks its item: no message, the focus goes to the items
    bool ok() const { return message.isEmpty() && !focusItems; }
};
LineCheck CheckVoucherLine(Database& zt, const VoucherLine& line, const QList<VoucherItemRow>& items);
LineCheck CheckVoucherLine(VoucherFacts& facts, const VoucherLine& line, const QList<VoucherItemRow>& items);
// The line with its amounts (debit, credit, foreign) rounded to the cent, half
// away from zero; quantity, price and rate keep their own precision.
VoucherLine LineAtTheCent(VoucherLine line);
// The account part of the line check alone: what the line's account text and
// code must be before anything else of the line counts.
LineCheck CheckLineAccount(Database& zt, const VoucherLine& line);
LineCheck CheckLineAccount(VoucherFacts& facts, const VoucherLine& line);
// The item row check: empty when the row may be kept.
QString CheckItemRow(const VoucherItemRow& row);

// What the entry form hands to saving.
struct VoucherDraft {
    int mode = 1;          // 1 new, 2 modify
    qint64 pid = 0;        // mode 2: the loaded voucher
    QDate date;
    QString pztp;          // type code
    QString pzno;          // the number shown (mode 2 keeps it while type and month stay)
    QString fj;
    QString djpsn;         // mode 1: the maker
    QList<VoucherLine> lines; // every line of the form; those without account are not stored
    // Made by automatic transfer: a line whose amount came out zero (an 汇兑
    // line, an idle account) is stored as it stands for the book-keeper to see.
    bool generated = false;
    // The transfer definition that generated it (zz_pzmaster.jzpid); 0 for entry by hand.
    int transferPid = 0;
};

struct VoucherTotals {
    double debit = 0;
    double credit = 0;
};
// The footer sums: each side summed and rounded to cents, as the footers show them.
VoucherTotals DraftTotals(const QList<VoucherLine>& lines);

// The header checks of saving, in their order; empty when the voucher may be saved.
QString CheckVoucherHeader(Database& zt, const SessionContext& session, const VoucherDraft& draft,
                           const QDate& today);
QString CheckVoucherHeader(VoucherFacts& facts, const SessionContext& session, const VoucherDraft& draft,
                           const QDate& today);

struct SaveOutcome {
    bool saved = false;
    QString message;     // the refusal or failure text when not saved
    bool dbFailure = false; // message is "凭证保存失败(...)" (caption "提示")
    bool stale = false;  // a modification refused because the stored voucher changed meanwhile
    int line = -1;       // index into draft.lines of the line a refusal is about
    qint64 pid = 0;
    QString pzno;        // the number the voucher was stored under
    QString logText;     // "新增凭证[2]转帐-0005"
    bool logWritten = false;
    bool logPending = false; // saved inside the caller's transaction: logText is the caller's to write
};

// Checks and stores the voucher in one transaction: every amount rounded to
// the cent first (the checks, the stored lines and the totals all see the
// rounded amounts, so the totals are the sums of the lines), header checks, every line
// again, the number taken under the numbering lock, and for a modification a
// re-check that the stored voucher is still the maker's, unreviewed, unposted
// and in an open period. The activity-log entry goes to sys after the commit;
// its failure leaves the voucher saved (logWritten false). Inside a
// transaction the caller opened, nothing is logged: logText is for the caller
// to write once its own commit has stored the voucher.
SaveOutcome SaveVoucher(Database& zt, Database* sys, const SessionContext& session, const VoucherDraft& draft,
                        const QDate& today);

// ---- changing an existing voucher -------------------------------------------------

// The refusal of "修改" for a loaded voucher; empty when it may be modified.
QString CheckModifyAllowed(const SessionContext& session, const VoucherHeader& h);
// The refusal of "删除"; empty when it may be deleted.
QString CheckDeleteAllowed(const SessionContext& session, const VoucherHeader& h);

struct DeleteOutcome {
    bool deleted = false;
    QString message; // why it was not deleted, or "删除失败" when a statement failed
    bool dbFailure = false;
};
// Deletes header and lines in one transaction after re-checking, on the stored
// row, that the voucher is the operator's, unreviewed, unposted and its period open.
DeleteOutcome DeleteVoucherChecked(Database& zt, const SessionContext& session, qint64 pid);
