#pragma once
#include <QList>
#include <QSet>
#include <QString>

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

// Empties the chosen account-set groups of one set (code) or the chosen system
// groups (code empty), as one transaction: a failure leaves everything as it
// was. "请选择数据项目" when nothing applies. The operator admin always stays.
void InitialiseData(TdmSys& dm, const QString& code, const QSet<InitGroup>& groups);

// ---- carry forward ----
struct CarryInput {
    QString source;  // code of the set carried from
    QString code;    // of the new set
    QString name;
    QString year;    // as typed
    bool accounts = true;    // 会计科目
    bool items = true;       // 核算项目
    bool settlements = true; // 结算方式
    bool currencies = true;  // 币别
    bool transfers = true;   // 转帐定义
    bool balances = true;    // 科目余额
};

struct CarryResult {
    // Balance rows carried whose account is not in the chart: kept with their gross totals.
    int rowsWithoutAccount = 0;
};

// The largest year of the sets other than the demo set, plus 1; the current year when there is none.
int ProposedYear(Database& sys);
// The dialog's checks, first refusal in order, or empty text.
QString CheckCarryForward(Database& sys, const CarryInput& in);
// Copies the source set into the new set kvt<code> and turns its balances into
// the new year's openings; the new set is listed and the log written last. All
// or nothing: on any failure the new database is dropped and nothing is listed.
CarryResult CarryForward(TdmSys& dm, const CarryInput& in, const Progress& progress = {});

}
