#include "ledger/basicdata/balancerows.h"

#include <QStringList>

#include "common/database.h"
#include "common/routines.h"

namespace {

// The key condition comes from the callers below, never from outside.
bool anyNonZero(Database& db, const char* table, const QString& key, const QVariant& value)
{
    QStringList nonZero;
    QVariantList p{value};
    for (const char* c : {"jje", "jsl", "jwje", "dje", "dsl", "dwje"}) {
        nonZero << QStringLiteral("abs(coalesce(%1,0))>=?").arg(QLatin1String(c));
        p << MoneyEpsilon;
    }
    return db.exec(QStringLiteral("select 1 from %1 where %2 and (%3) limit 1")
                       .arg(QLatin1String(table), key, nonZero.join(QStringLiteral(" or "))),
                   p)
        .next();
}

} // namespace

bool HasBalanceRows(Database& db, BalanceTable table, const QString& kmcode)
{
    return anyNonZero(db, table == BalanceTable::Accounts ? "zz_kmye" : "zz_hsye", QStringLiteral("kmcode=?"), kmcode);
}

bool HasItemBalanceRows(Database& db, const QString& type, const QString& code)
{
    // hscode lists "type:code" pairs separated by commas; the pair is matched whole.
    return anyNonZero(db, "zz_hsye", QStringLiteral("','||hscode||',' like ?") + Database::likeEscapeClause(),
                      Database::likeContains(',' + type + ':' + code + ','));
}
