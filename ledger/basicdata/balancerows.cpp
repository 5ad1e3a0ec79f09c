#include "ledger/basicdata/balancerows.h"

#include <QStringList>

#include "common/database.h"
#include "common/routines.h"

bool HasBalanceRows(Database& db, const QString& table, const QString& where, const QVariantList& params)
{
    QStringList nonZero;
    QVariantList p = params;
    for (const char* c : {"jje", "jsl", "jwje", "dje", "dsl", "dwje"}) {
        nonZero << QStringLiteral("abs(coalesce(%1,0))>=?").arg(QLatin1String(c));
        p << MoneyEpsilon;
    }
    return db.exec(QStringLiteral("select 1 from ") + table + QStringLiteral(" where ") + where + QStringLiteral(" and (")
                       + nonZero.join(QStringLiteral(" or ")) + QStringLiteral(") limit 1"),
                   p)
        .next();
}
