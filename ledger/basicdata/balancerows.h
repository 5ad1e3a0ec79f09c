#pragma once
#include <QString>
#include <QVariantList>

class Database;

// True when a row of zz_kmye or zz_hsye matching `where` holds any amount,
// quantity or foreign amount. Rows the opening-balance entry left at zero hold
// nothing a parent account adds up, so they do not count.
bool HasBalanceRows(Database& db, const QString& table, const QString& where, const QVariantList& params);
