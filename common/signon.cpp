#include "common/signon.h"

#include "common/database.h"
#include "common/passwords.h"

bool OperatorPasswordMatches(Database& sys, const QString& operNo, const QString& password)
{
    Query q = sys.exec(QStringLiteral("select pwd from operator where operno=?"), {operNo});
    return q.next() && VerifyPassword(password, q.str(0));
}

std::optional<OperatorEntry> FindOperator(Database& sys, const QString& nameOrNo)
{
    Query q = sys.exec(QStringLiteral("select operno, opername from operator where opername=? order by operno"), {nameOrNo});
    if (!q.next()) {
        q = sys.exec(QStringLiteral("select operno, opername from operator where operno=?"), {nameOrNo});
        if (!q.next())
            return std::nullopt;
    }
    return OperatorEntry{q.str(0), q.str(1)};
}

QList<OperatorEntry> OperatorList(Database& sys)
{
    QList<OperatorEntry> r;
    Query q = sys.exec(QStringLiteral("select operno, opername from operator order by operno"));
    while (q.next())
        r.append({q.str(0), q.str(1)});
    return r;
}

QString OperatorName(Database& sys, const QString& operNo)
{
    Query q = sys.exec(QStringLiteral("select opername from operator where operno=?"), {operNo});
    return q.next() ? q.str(0) : QString();
}

QList<AccountSetEntry> AccountSetList(Database& sys)
{
    QList<AccountSetEntry> r;
    Query q = sys.exec(QStringLiteral("select ztcode, ztname, xyear from ztparam order by ztcode"));
    while (q.next())
        r.append({q.str(0), q.str(1), int(q.i(2))});
    return r;
}

bool AccountSetListed(Database& sys, const QString& code)
{
    Query q = sys.exec(QStringLiteral("select ztcode from ztparam where ztcode=?"), {code});
    return q.next();
}
