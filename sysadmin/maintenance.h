#pragma once
#include <QList>
#include <QSet>
#include <QString>

#include "common/yearend.h"
#include "sysadmin/bakfile.h"

class Database;
class Engine;
class TdmSys;

// Emptying chosen groups of tables, and carrying an account set into a new year.
namespace SysAdmin {

// The groups of the initialisation, in the order they are emptied.
enum class InitGroup { Vouchers, Accounts, Items, Settlements, Currencies, Transfers, Rights, Log, Operators };

// The groups that go with the chosen ones: operators take their rights and the
// log along; accounts, items and settlement methods take the vouchers along.
QSet<InitGroup> WithDependencies(const QSet<InitGroup>& chosen);
bool IsSystemGroup(InitGroup g);
// "凭证", "会计科目", ... as the dialog's boxes name them.
QString InitGroupCaption(InitGroup g);

// Empties the chosen account-set groups of one set (code) or the chosen system
// groups (code empty), as one transaction: a failure leaves everything as it
// was. "请选择数据项目" when nothing applies. The operator admin always stays.
// Refused while another program has that database open; writes the log entry
// "帐套初始化[code]：groups" (系统帐套 for the system), and an emptied log keeps
// that entry, with the number of entries removed, and its numbering.
void InitialiseData(TdmSys& dm, const QString& code, const QSet<InitGroup>& groups);

// ---- carry forward ----
struct CarryInput {
    QString source;  // code of the set carried from
    QString code;    // of the new set
    QString name;
    QString year;    // as typed: must be the source's year + 1
    bool accounts = true;    // 会计科目
    bool items = true;       // 核算项目
    bool settlements = true; // 结算方式
    bool currencies = true;  // 币别
    bool transfers = true;   // 转帐定义
    bool balances = true;    // 科目余额
    // The user was shown that the source year has open periods or profit and
    // loss not transferred, and carries it anyway.
    bool unfinishedAccepted = false;
};

struct CarryResult {
    // Balance rows carried whose account is not in the chart: kept with their gross totals.
    int rowsWithoutAccount = 0;
};

// The year a set is carried into: its own year + 1.
int NextYearOf(Database& sys, const QString& source);
// Where the source's year stands: periods closed, vouchers posted, the two year-end transfers.
YearEndState CarryReadiness(TdmSys& dm, const QString& source);
// "转出帐套2026年尚未完成：第11、12期未结帐；未执行结转损益（…）" when the year is
// not finished (unposted vouchers aside, which refuse outright); empty when it is.
QString UnfinishedYearText(const YearEndState& s);
// The listed set the source's year was already carried into, or empty.
QString CarriedInto(TdmSys& dm, const QString& source);
// The dialog's checks, first refusal in order, or empty text: code, year,
// name, groups, a year carried before, vouchers left unposted.
QString CheckCarryForward(TdmSys& dm, const CarryInput& in);
// Copies the source set into the new set kvt<code> and turns its balances
// (amounts, quantities and foreign amounts, by account and by item) into the
// new year's openings; the new year starts on 1 January with twelve open
// periods. An unfinished year is refused unless accepted. The new set is
// listed and the log written last. All or nothing: on any failure the new
// database is dropped and nothing is listed.
CarryResult CarryForward(TdmSys& dm, const CarryInput& in, const Progress& progress = {});

}
