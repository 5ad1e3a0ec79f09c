#pragma once
#include <QList>
#include <array>
#include <QPair>
#include <QString>
#include <QStringList>

#include "common/session.h"

class Database;

// Opening balances: the rows of zz_kmye and zz_hsye with xmonth 0 of the
// account year. Amounts are entered on leaf accounts only; every ancestor row
// holds the sum of its sub-accounts. Parameter 0 is "0" while the entry is
// open and "1" once the book-keeper confirmed a balanced trial balance.

struct OpeningValues {
    double jje = 0, jsl = 0, dje = 0, dsl = 0;
    OpeningValues& operator+=(const OpeningValues& o)
    {
        jje += o.jje;
        jsl += o.jsl;
        dje += o.dje;
        dsl += o.dsl;
        return *this;
    }
    // True when every value differs from the other's by less than 0.00002.
    bool sameAs(const OpeningValues& o) const;
};

// One row of the opening-balance window.
struct OpeningRow {
    QString kmcode;
    QString kmname;
    QString fx; // "借" or "贷"
    OpeningValues v;
    bool havechild = false; // recomputed by MarkParentRows, never stored
    QString hscode;         // the account's item types, "01,02"
    QString hscode2;        // "Y" when the account keeps items
};

// The account types, (tpcode, tpname) in code order.
QList<QPair<QString, QString>> LoadKmTypes(Database& db);
// The accounts of one type in code order with their opening balances, parents marked.
QList<OpeningRow> LoadOpeningRows(Database& db, int year, const QString& type, const AccountCodeLayout& layout);
// Marks the rows that have sub-accounts among the listed rows (rows in code order).
void MarkParentRows(QList<OpeningRow>& rows, const AccountCodeLayout& layout);
// The same for any rows with a kmcode and a havechild.
template <class Row>
void MarkParentRowsOf(QList<Row>& rows, const AccountCodeLayout& layout)
{
    // Rows are in code order, so a parent is directly followed by its first
    // child: walking backwards, the code last seen one level deeper tells.
    std::array<QString, 11> seen;
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        Row& r = rows[i];
        const int level = qBound(0, layout.AccountLevel(r.kmcode), 9);
        r.havechild = !seen[level + 1].isEmpty() && seen[level + 1].startsWith(r.kmcode);
        seen[level] = r.kmcode;
    }
}

// True while the entry is open (parameter 0 is "0").
bool OpeningEntryOpen(Database& db);

// Sets a leaf account's opening balance and brings every ancestor account to
// the sum of its sub-accounts, in one transaction. Amounts are stored rounded
// to the cent (as are item balances); quantities as given. Returns false, writing
// nothing, when no value changes by 0.00002 or more. Throws VelmarError for an
// account missing from the chart or one with sub-accounts, and once the
// opening balances are confirmed.
bool SaveOpeningBalance(Database& db, const AccountCodeLayout& layout, int year, const QString& kmcode,
                        const OpeningValues& values);

// Ends the entry: false (nothing written) while the balances do not balance.
bool ConfirmOpeningBalances(Database& db, const SessionContext& session);

// ---- item balances of one account -------------------------------------------

constexpr int MaxItemTypes = 20;

struct ItemBalanceRow {
    QStringList cells; // "[item]name" per item type of the account, in its order
    OpeningValues v;
    // The combination as stored, kept while nobody changes the row's items;
    // empty for a row typed in the dialog.
    QString hscode;
};

// The account's item types ("01,02"), at most 20.
QStringList SplitItemTypes(const QString& hsTypes);
// The stored month-0 item rows of the account.
QList<ItemBalanceRow> LoadItemBalances(Database& db, int year, const QString& kmcode, const QStringList& types);
// The check of one row before it is kept: "请输入<title>", "输入错误" or
// "代码不存在" for the first item cell at fault; empty when the row may be kept.
QString CheckItemBalanceRow(Database& db, const QStringList& types, const QStringList& titles, const QStringList& cells);
// "[item]name" of the first item of the type whose code begins with the text; empty when none.
QString FindItemByPrefix(Database& db, const QString& type, const QString& prefix);
// "01:003,02:017" from the cells, in the order of the types.
QString ItemCombination(const QStringList& types, const QStringList& cells);
// The row's combination: as stored while its items are untouched, else from its cells.
QString ItemCombination(const QStringList& types, const ItemBalanceRow& row);
// Replaces the account's month-0 item rows by the given ones (rows with the
// same combination are added together), sets the account's own row to their
// sum and rolls it up to the ancestors, all in one transaction. Returns the sum.
// Refuses (VelmarError, nothing written) once the opening balances are
// confirmed, and when a row's items do not name exactly the account's item
// types as the chart now holds them, naming those rows.
OpeningValues SaveItemBalances(Database& db, const AccountCodeLayout& layout, int year, const QString& kmcode,
                               const QStringList& types, const QList<ItemBalanceRow>& rows);
