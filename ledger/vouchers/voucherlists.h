#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

class Database;

// The lists and look-ups the voucher windows fill themselves from, so that the
// windows hold no statements of their own.

// (code, name) of the voucher types, in code order.
QList<QPair<QString, QString>> VoucherTypeList(Database& zt);
// (code, name) of the settlement methods, in code order.
QList<QPair<QString, QString>> SettlementMethodList(Database& zt);
// The standard abstracts, in their order.
QStringList StandardAbstractList(Database& zt);
// Account codes starting with the typed digits, in code order, at most limit of them.
QStringList AccountsByCodePrefix(Database& zt, const QString& typed, int limit);

// What an account asks for when an amount is typed on it.
struct AccountEntryKind {
    bool isqty = false;
    bool isfc = false;
    QString qtydw;
    QString fcdw;
};
std::optional<AccountEntryKind> ReadAccountEntryKind(Database& zt, const QString& kmcode);

// The first item of the type whose code starts with the typed digits: (code, name).
std::optional<QPair<QString, QString>> FirstItemByCodePrefix(Database& zt, const QString& type, const QString& typed);

// The operators' names of the system database, in operator-number order.
QStringList OperatorNames(Database& sys);

// What a foreign-amount line needs of its currency: the name, the default rate
// and the conversion method (zsfs as stored: "0" foreign × rate = amount, else
// foreign ÷ rate). None when the currency is not in zz_bb.
struct LineCurrency {
    QString bbname;
    double hl = 0;
    QString zsfs;
};
std::optional<LineCurrency> ReadLineCurrency(Database& zt, const QString& bbcode);
