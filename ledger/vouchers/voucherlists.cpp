/*
 * Each function runs one query against the books, or for operator names against the system
 * database, and returns its rows as plain Qt values, so callers never handle a Query. List
 * functions return an empty list when the table has no rows. Look-ups by one code return none when
 * no row matches.
 */
#include "ledger/vouchers/voucherlists.h"

#include "common/database.h"

// Takes the first two columns of every row as (code, name), in the order the statement sorts them.
static QList<QPair<QString, QString>> codeNameList(Database& zt, const QString& sql)
{
    QList<QPair<QString, QString>> r;
    Query q = zt.exec(sql);
    while (q.next())
        r << qMakePair(q.str(0), q.str(1));
    return r;
}

QList<QPair<QString, QString>> VoucherTypeList(Database& zt)
{
    return codeNameList(zt, QStringLiteral("select tpcode,tpname from zz_pztype order by tpcode"));
}

QList<QPair<QString, QString>> SettlementMethodList(Database& zt)
{
    return codeNameList(zt, QStringLiteral("select tpcode,tpname from zz_jstype order by tpcode"));
}

QStringList StandardAbstractList(Database& zt)
{
    QStringList r;
    Query q = zt.exec(QStringLiteral("select brief from zz_brief order by xh"));
    while (q.next())
        r << q.str(0);
    return r;
}

// The typed text is bound as a parameter, never spliced into the statement, and the pattern from
// likePrefix goes with the escape clause from the same Database. Sorting comes before the limit,
// so a cut list keeps the lowest codes.
QStringList AccountsByCodePrefix(Database& zt, const QString& typed, int limit)
{
    QStringList r;
    Query q = zt.exec(QStringLiteral("select kmcode from zz_kmzd where kmcode like ?") + Database::likeEscapeClause()
                          + QStringLiteral(" order by kmcode limit ?"),
                      {Database::likePrefix(typed), limit});
    while (q.next())
        r << q.str(0);
    return r;
}

std::optional<AccountEntryKind> ReadAccountEntryKind(Database& zt, const QString& kmcode)
{
    Query q = zt.exec(QStringLiteral("select isqty,isfc,qtydw,fcdw from zz_kmzd where kmcode=?"), {kmcode});
    if (!q.next())
        return std::nullopt;
    return AccountEntryKind{q.b(QStringLiteral("isqty")), q.b(QStringLiteral("isfc")), q.str(QStringLiteral("qtydw")),
                            q.str(QStringLiteral("fcdw"))};
}

// Matching is only within the given item type. Of several matches only the one with the lowest
// code is returned.
std::optional<QPair<QString, QString>> FirstItemByCodePrefix(Database& zt, const QString& type, const QString& typed)
{
    Query q = zt.exec(QStringLiteral("select hscode,hsname from zz_hsxm where tpcode=? and hscode like ?")
                          + Database::likeEscapeClause() + QStringLiteral(" order by hscode limit 1"),
                      {type, Database::likePrefix(typed)});
    if (!q.next())
        return std::nullopt;
    return qMakePair(q.str(0), q.str(1));
}

// Reads the database passed in, not the books.
QStringList OperatorNames(Database& sys)
{
    QStringList r;
    Query q = sys.exec(QStringLiteral("select opername from operator order by operno"));
    while (q.next())
        r << q.str(0);
    return r;
}

std::optional<LineCurrency> ReadLineCurrency(Database& zt, const QString& bbcode)
{
    Query q = zt.exec(QStringLiteral("select bbname,hl,zsfs from zz_bb where bbcode=?"), {bbcode});
    if (!q.next())
        return std::nullopt;
    return LineCurrency{q.str("bbname"), q.d("hl"), q.str("zsfs")};
}
