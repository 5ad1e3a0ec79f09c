#pragma once
#include <QList>
#include <QString>

#include "common/session.h"

class Database;

// One node of the account pickers' tree: an account type or an account.
struct PickerNode {
    QString key;  // tpcode or kmcode
    QString name; // tpname or kmname
    QString help; // an account's help code
    bool isType = false;
    int parent = -1; // index of the parent node; -1 for a type
    bool hasChildren = false;
    QString label() const { return key + '-' + name; }
};

// The tree of the chart as it stands in the database: each type (in tpcode
// order) followed by its accounts (in code order), every account under its
// nearest account above it in the code layout, or under its type. Built anew
// on every call, so it never shows another set's or a deleted account.
QList<PickerNode> ReadPickerTree(Database& db, const AccountCodeLayout& layout);

// Accounts whose help code begins with what was typed (any letter case), in code order.
struct HelpCodeAccount {
    QString hlpcode;
    QString kmcode;
    QString kmname;
};
QList<HelpCodeAccount> AccountsByHelpCode(Database& db, const QString& typed);

// What was typed into an account field, read as voucher entry reads it: text
// beginning with a letter is a help code, text beginning with a digit a code
// or the start of one. Every account a help code matches is listed; a code
// lists at most two (the first in code order, and whether there are more),
// which is all a field needs: an account typed in full sorts before those
// under it. Anything else matches nothing.
struct TypedAccount {
    bool helpCode = false;
    QList<HelpCodeAccount> accounts; // in code order
};
TypedAccount MatchTypedAccount(Database& db, const QString& typed);
