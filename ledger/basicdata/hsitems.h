#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class Database;

// Auxiliary item types, their custom fields and their items: reading, the
// checks of the two dialogs, saving and deleting. Refusals are the texts the
// user is shown.

// The item table has twenty columns for custom fields.
constexpr int MaxHsFields = 20;

struct HsTypeRecord {
    QString tpcode;
    QString tpname;
    QString mm;
    QStringList fieldLines; // as typed, one caption a line; blank lines are dropped on save
};

// The captions a type keeps: the typed lines trimmed, blank ones left out.
QStringList HsFieldNames(const QStringList& lines);
// (xh, xname) of a type's custom fields in field order.
QList<QPair<int, QString>> ReadHsFields(Database& db, const QString& type);
HsTypeRecord ReadHsType(Database& db, const QString& type);
bool HsTypeHasItems(Database& db, const QString& type);

// Empty when the type may be saved, else the refusal.
QString CheckHsTypeSave(Database& db, bool adding, const HsTypeRecord& rec);
// The type and its field rows, rewritten 1..n, in one transaction.
void SaveHsType(Database& db, bool adding, const QString& origCode, const HsTypeRecord& rec);
// Why a type may not be deleted; empty when it may.
QString HsTypeDeleteRefusal(Database& db, const QString& type);
// The fields and the type in one transaction; the refusal as VelmarError, DbError on failure.
void DeleteHsType(Database& db, const QString& type);

struct HsItemRecord {
    QString tpcode;
    QString hscode;
    QString hsname;
    QStringList fields; // f1..fn
    QString mm;
};

// The items of a type in code order, each with all twenty custom values.
QList<HsItemRecord> ReadHsItems(Database& db, const QString& type);
HsItemRecord ReadHsItem(Database& db, const QString& type, const QString& code);

// Empty when the item may be saved, else the refusal.
QString CheckHsItemSave(Database& db, bool adding, const QString& type, const QString& origCode,
                        const QString& code, const QString& name);
// Writes the code, name, the given custom values (f1..fn) and the remark, in one transaction.
void SaveHsItem(Database& db, bool adding, const QString& origCode, const HsItemRecord& rec);
// True when a voucher line names the item ("<type>:<code>" as a whole pair).
bool HsItemOnVouchers(Database& db, const QString& type, const QString& code);
// True when an auxiliary balance row of the item holds any amount.
bool HsItemHasBalances(Database& db, const QString& type, const QString& code);
// Why an item may not be deleted; empty when it may.
QString HsItemDeleteRefusal(Database& db, const QString& type, const QString& code);
void DeleteHsItem(Database& db, const QString& type, const QString& code);
