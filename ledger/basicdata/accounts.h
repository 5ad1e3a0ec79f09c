#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "common/session.h"

class Database;

// The chart of accounts: what the account window and its dialog read, check
// and write. Nothing here shows a window; refusals come back as the texts the
// user is shown.

using CodeNames = QList<QPair<QString, QString>>; // (code, name) in code order

// One account as the dialog edits it; values as stored.
struct AccountRecord {
    QString kmcode;
    QString kmname;
    QString hlpcode;
    QString kmtype;
    QString fx = QStringLiteral("J");
    QString zbtype = QStringLiteral("0");
    bool iscash = false;
    bool isbank = false;
    bool isqty = false;
    bool isfc = false;
    bool sfth = false;
    QString qtydw;
    QString fcdw;
    QString hscode;
};

// One row of the account list, as display texts.
struct AccountListRow {
    QString kmcode, kmname, hlpcode, fx, zbtype, iscash, isbank, isqty, isfc, sfth, qtydw, fcdw, fcdw2, hscode, hscode2;
    // The field by its column name ("kmcode", "fcdw2", ...); empty for an unknown name.
    QString field(const QString& name) const;
};

// Which accounts a list shows. Kept by the window so that a reload re-runs it.
struct AccountSelection {
    enum Kind {
        None,
        TypeLevel1, // the level-1 accounts of type key
        Children,   // the accounts of length `length` under account key
        Single,     // the account key itself
        Branch,     // the account key and every account below it (printing)
        WholeType   // every account of type key (printing)
    };
    Kind kind = None;
    QString key;
    int length = 0;
};

// The selection a tree node stands for: a type node lists its level-1 accounts,
// an account with children its direct children, a leaf itself.
AccountSelection ListSelectionFor(const AccountCodeLayout& layout, bool typeNode, const QString& key, bool hasChildren);
// What "打印" prints for a node: the whole type, or the account and all below it.
AccountSelection PrintSelectionFor(bool typeNode, const QString& key);

QList<AccountListRow> AccountListRows(Database& db, const AccountSelection& selection);
// Names of the item types and of the currency; unknown codes are left as they are.
void DecorateAccountRows(QList<AccountListRow>& rows, const CodeNames& hsTypes, const CodeNames& currencies);

CodeNames ReadAccountTypes(Database& db);
CodeNames ReadHsTypeNames(Database& db);
CodeNames ReadCurrencyNames(Database& db);

// The tree of the chart: every type with its accounts in code order, each with
// the index of its parent entry in the same list (-1: directly under the type).
struct AccountTreeEntry {
    QString code;
    QString name;
    int parent = -1;
    bool hasChildren = false;
};
struct AccountTreeType {
    QString tpcode;
    QString tpname;
    QList<AccountTreeEntry> accounts;
};
QList<AccountTreeType> ReadAccountTree(Database& db, const AccountCodeLayout& layout);

// Adding a sub-account under an account: empty when allowed, else the refusal.
QString ChildAccountRefusal(Database& db, const AccountCodeLayout& layout, const QString& accountCode);
// The code proposed for a new account under a type (one character) or an account.
QString ProposeAccountCode(Database& db, const AccountCodeLayout& layout, const QString& typeOrAccount);

// A message with its caption ("提示" or "错误").
struct AccountMessage {
    QString text;
    QString caption;
    bool operator==(const AccountMessage& o) const { return text == o.text && caption == o.caption; }
};

// The checks of "保存" in their order; empty when the account may be saved.
// hsChecked is the "核算项目" box, which refuses even when no type is ticked.
QList<AccountMessage> CheckAccountSave(Database& db, const AccountCodeLayout& layout, bool adding, const QString& origCode,
                               const AccountRecord& rec, bool hsChecked);
// Inserts or updates in one transaction; database errors go to the caller.
// An account that lands under a parent re-checks, inside the transaction, that
// the parent has no voucher lines and, while it has no sub-accounts yet, no
// balance (VelmarError with the refusal; nothing written).
void SaveAccount(Database& db, const AccountCodeLayout& layout, bool adding, const QString& origCode,
                 const AccountRecord& rec);
AccountRecord ReadAccount(Database& db, const QString& code);

// Why an account may not be deleted; empty when it may.
QString AccountDeleteRefusal(Database& db, const QString& code);
// Deletes an account without sub-accounts; the refusal (VelmarError) when it
// came into use meanwhile, DbError when the statement fails.
void DeleteAccount(Database& db, const QString& code);

// The next code after a code of digits, as wide as the code (no integer range).
QString IncrementCode(const QString& digits);
// The code the add dialog proposes after saving one: the next code beside it
// under the same parent (a level-1 code keeps its first digit, the type).
// When the step would leave the parent (100199 -> 100200), the parent's code
// alone, for the user to complete; empty at level 1.
QString NextSiblingCode(const AccountCodeLayout& layout, const QString& code);
