#pragma once
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <array>

class Database;
class TdmSys;

// Account sets: a ztparam row in kvtsys and a database of their own.
namespace SysAdmin {

constexpr int MaxAccountCodeLength = 12;
constexpr int MaxVoucherTypes = 10;
constexpr int CustomVoucherTypePreset = 3;

// What the create and modify dialogs hold.
struct AccountSetInput {
    QString code;
    QString name;
    QString master;
    QDate start;                            // create only
    int levels = 3;                         // edtKmjs
    std::array<int, 6> lengths{3, 2, 2, 0, 0, 0}; // edt1..edt6
    int clsid = 0;                          // create only: the accounting system
    QString company;                        // params 18
    bool selfReview = false;                // params 24
    int pzType = 1;                         // rgPzType
    QStringList customTypes;                // the custom list, used with preset 3
};

// A row of ztparam.
struct AccountSetRecord {
    QString code;
    QString name;
    QString xyear;
    QString master;
    QString sdate;
    int levels = 0;
    std::array<int, 6> lengths{}; // NULL reads 0
    int pzType = 0;
};

// The names of the voucher types of a preset; index i gets tpcode "i".
QStringList VoucherTypeNames(int pzType, const QStringList& customTypes);
QStringList VoucherTypePresetCaptions();

// ---- validation: the first refusal in the dialogs' order, or empty text ----
QString CheckLayout(int levels, const std::array<int, 6>& lengths);
QString CheckCustomVoucherTypes(int pzType, const QStringList& customTypes);
QString ValidateNewAccountSet(const AccountSetInput& in, const QStringList& existingCodes, int firstLevelLength);
QString ValidateModifiedAccountSet(const AccountSetInput& in);
// A level that account codes already use keeps its length, and the set keeps at
// least as many levels as its codes use; new levels may be added.
QString CheckLayoutChange(Database& zt, const AccountSetRecord& old, int levels, const std::array<int, 6>& lengths);
// The custom voucher-type list, row by row.
QString VoucherTypeRowRefusal(const QString& name);
QString VoucherTypeAppendRefusal(int rowCount);

// ---- what the dialogs show ----
QStringList OperatorNames(Database& sys);
// "[clsid]clsname" per accounting system.
QStringList AccountingSystemItems(Database& sys);
// kmfj of the accounting system; 0 when there is none.
int FirstLevelLength(Database& sys, int clsid);
QList<AccountSetRecord> AccountSets(Database& sys);
// Throws VelmarError when the set is not listed.
AccountSetRecord LoadAccountSet(Database& sys, const QString& code);

// ---- the operations (each checks the operator's right first) ----
// The create dialog's checks against the system database.
QString CheckNewAccountSet(Database& sys, const AccountSetInput& in);
// Builds the set's database from the template and lists the set, as one step:
// a failure leaves neither a ztparam row nor the new database. A database of that
// name that exists already is refused with its name, unless an interrupted
// creation left it (marked, or empty); that one is rebuilt.
void CreateAccountSet(TdmSys& dm, const AccountSetInput& in);

// The modify dialog's view of a set: opens conZt on it.
struct AccountSetDetails {
    AccountSetRecord record;
    QString company;
    bool selfReview = false;
    QStringList customTypes; // never empty: a new list starts with "记帐"
};
AccountSetDetails LoadAccountSetDetails(TdmSys& dm, const QString& code);
QString CheckModifiedAccountSet(Database& zt, const AccountSetRecord& old, const AccountSetInput& in);
void ModifyAccountSet(TdmSys& dm, const AccountSetInput& in);

// "至少要保留一个帐套" when fewer than two sets are listed.
QString DeleteRefusal(Database& sys);
// Drops the set's database and removes its row; refused while another program
// has the set open. The row goes exactly when the database goes.
void DeleteAccountSet(TdmSys& dm, const QString& code);

}
