#pragma once
#include <QString>

class Database;

// Whether balance rows hold anything for an account, or for an auxiliary item.
// Rows the opening-balance entry left at zero hold nothing a parent account
// adds up, so they do not count.
enum class BalanceTable { Accounts /* zz_kmye */, Items /* zz_hsye */ };

// Rows of the account `kmcode` in either table.
bool HasBalanceRows(Database& db, BalanceTable table, const QString& kmcode);
// Rows of zz_hsye whose item list holds the item `code` of the type `type`.
bool HasItemBalanceRows(Database& db, const QString& type, const QString& code);
