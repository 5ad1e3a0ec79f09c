#include "common/openingstate.h"

#include "common/routines.h"

bool OpeningBalancesConfirmed(Database& db)
{
    // Only an explicit "0" holds the work back, as it always has: a set
    // without the parameter row counts as confirmed.
    return ReadParam(db, Param::OpeningConfirmed) != QLatin1String("0");
}

QString OpeningUnconfirmedRefusal(Database& db)
{
    return OpeningBalancesConfirmed(db) ? QString() : QStringLiteral("期初余额尚未进行平衡确认");
}
