#pragma once
#include <QList>
#include <QString>
#include <optional>

class Database;

// What both programs and the command line look up in the system database to
// let someone in: the operator, the password, the account sets.

struct OperatorEntry {
    QString no;
    QString name;
};

// The one password check: the typed password against the operator's stored
// hash. An operator who does not exist never matches; one without a password
// of his own has the hash of the empty text and logs in with an empty one.
bool OperatorPasswordMatches(Database& sys, const QString& operNo, const QString& password);

// The operator a script names: by name first (the lowest number when names
// repeat), then by number, as the login list shows both.
std::optional<OperatorEntry> FindOperator(Database& sys, const QString& nameOrNo);
// Every operator in number order.
QList<OperatorEntry> OperatorList(Database& sys);
// The operator's name; empty when there is no such operator.
QString OperatorName(Database& sys, const QString& operNo);

struct AccountSetEntry {
    QString code;
    QString name;
    int year = 0;
};
// The account sets in code order, as the logins list them.
QList<AccountSetEntry> AccountSetList(Database& sys);
bool AccountSetListed(Database& sys, const QString& code);
