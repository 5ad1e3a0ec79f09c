#pragma once
#include <QList>
#include <QString>

#include "common/session.h"

class Database;

// One node of the account pickers' tree: an account type or an account.
struct PickerNode {
    QString key;  // tpcode or kmcode
    QString name; // tpname or kmname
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
