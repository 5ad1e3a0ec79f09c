#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "common/session.h"

class Database;
class Engine;

// Small shared routines. Database routines take the account set's database
// (or the engine) explicitly; none keeps state between calls.

// ---- text and numbers ----
int SplitList(const QString& text, QChar separator, QStringList& parts);
int IndexOfContaining(const QStringList& list, const QString& text);
QString ZeroPad(qint64 number, int width);
double RoundDecimals(double value, int decimals);
// Throws VelmarError for a text that is not an integer (blank gives 0).
qint64 TextToInt(const QString& text);
double TextToFloat(const QString& text);
bool IsAllDigits(const QString& text);
int BusinessMonth(const SessionContext& session);
qint64 VariantToInt(const QVariant& value);
// "[code]name" -> code: the text between the first "[" and the first "]".
QString CodeOfListItem(const QString& item);
QString NameOfListItem(const QString& item);
QString ListItem(const QString& code, const QString& name);
// Quantities, prices and rates below this in absolute value count as zero;
// they keep their own precision, finer than the cent.
constexpr double MoneyEpsilon = 0.00002;
inline bool IsZeroQuantity(double v) { return v < MoneyEpsilon && v > -MoneyEpsilon; }
// Money is zero when it shows as 0.00: whatever rounds to the cent as zero
// (below half a cent, as RoundDecimals reads it) is zero, and "平".
constexpr double ZeroAmountBound = 0.005 - 1e-11;
inline bool IsZeroAmount(double v) { return v < ZeroAmountBound && v > -ZeroAmountBound; }
// The side of a voucher line that carries its amount, and so its quantity and
// foreign amount: debit when the debit amount is not zero, credit when the
// credit amount is not zero, none when both are zero. A line with both sides
// non-zero is refused wherever a line enters the books.
enum class LineSide { None, Debit, Credit };
inline LineSide LineSideOf(double jje, double dje)
{
    if (!IsZeroAmount(jje))
        return LineSide::Debit;
    return IsZeroAmount(dje) ? LineSide::None : LineSide::Credit;
}
// "借", "贷" or "平" for a balance already signed by the account's direction.
QString DirectionText(const QString& fx, double balance);
// The words of a list: "借"/"贷" for an account's direction ("J" or "D"), "是"/"否" for a flag.
QString DirectionWord(const QString& fx);
QString YesNoWord(bool flag);

// ---- parameters ----
// The numbered parameters of an account set (params.pid).
namespace Param {
constexpr int OpeningConfirmed = 0;   // "1" once the opening balances are confirmed, else "0"
constexpr int Company = 18;           // the company's name, shown as the user of the set
constexpr int ItemTypeCodeWidth = 20; // digits of a new auxiliary-item type code
constexpr int ItemCodeWidth = 21;     // digits of a new auxiliary-item code
constexpr int CurrencyCodeWidth = 22; // digits of a new currency code
constexpr int VoucherNumberWidth = 23;
constexpr int MakerMayReview = 24;    // "1": a voucher's maker may review it too
constexpr int Chart = 25;             // the chart template the set was made from (kmclass.clsid)
constexpr int CarriedFrom = 30;       // "000/2026": the set and year this set was carried forward from
constexpr int AssetMonth = 40;        // the fixed assets' open month (the first not closed); empty: the first month
constexpr int AssetVoucherType = 41;  // the voucher type the fixed assets last booked with
} // namespace Param
QString ReadParam(Database& db, int pid);
void WriteParam(Database& db, int pid, const QString& value);

// ---- accounts ----
QString NextAccountCode(Database& db, const AccountCodeLayout& layout, const QString& prefix, bool child);
// Empty list: the code may be used; otherwise the messages, in order.
QStringList CheckAccountCode(Database& db, const AccountCodeLayout& layout, const QString& code);
bool AccountExists(Database& db, const QString& code);
bool AccountInUse(Database& db, const QString& code);
QString AccountName(Database& db, const QString& code);
QString AccountFullName(Database& db, const QString& code);
bool HasSubAccounts(Database& db, const QString& code);
bool AccountFlag(Database& db, const QString& code, int which);
QString AccountHsTypes(Database& db, const QString& code);
// True when a line's or balance row's items ("01:001,02:005") name exactly the
// account's item types ("01,02"), in their order, each with an item code.
bool ItemPairsFitTypes(const QString& accountTypes, const QString& hscode);
// Names of the comma-separated type codes, from (tpcode, tpname) pairs already read.
QString HsTypeNames(const QString& codes, const QList<QPair<QString, QString>>& types);

// ---- auxiliary items and currencies ----
QString NextHsTypeCode(Database& db);
QString NextHsItemCode(Database& db, const QString& type);
bool HsTypeExists(Database& db, const QString& type);
bool HsItemExists(Database& db, const QString& type, const QString& item);
QString HsTypeName(Database& db, const QString& type);
QString HsItemName(Database& db, const QString& type, const QString& item);
QString NextCurrencyCode(Database& db);
bool CurrencyExists(Database& db, const QString& code);
QString CurrencyName(Database& db, const QString& code);

// ---- vouchers and periods ----
qint64 NextVoucherId(Database& db);
qint64 VoucherIdByNumber(Database& db, const QString& type, const QString& number, int month);
QString VoucherTypeCode(Database& db, const QString& name);
bool DeleteVoucher(Database& db, qint64 pid);
bool IsPeriodEnded(Database& db, int period);
int CurrentOpenPeriod(Database& db, const SessionContext& session);
// The period a book or report shows when none is chosen, the same in the windows
// and on the command line: the first open period, or the last one once every
// period is closed (a closed year stays readable). Never 0.
int DefaultPeriod(Database& db, const SessionContext& session);
// The aging cut-off when none is chosen: the business date of the login.
QDate DefaultCutOff(const SessionContext& session);
bool OpeningBalancesUnbalanced(Database& db, const SessionContext& session);
QString PairValue(const QString& list, const QString& key);

// ---- administration ----
void DeleteFilesInFolder(const QString& folder);
void KillDatabaseSessions(Engine& engine, const QString& name);
