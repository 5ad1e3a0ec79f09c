#include "ledger/basicdata/openingbalances.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <array>

#include "common/database.h"
#include "common/errors.h"
#include "common/openingstate.h"
#include "common/routines.h"

bool OpeningValues::sameAs(const OpeningValues& o) const
{
    return IsZeroAmount(jje - o.jje) && IsZeroQuantity(jsl - o.jsl) && IsZeroAmount(dje - o.dje) && IsZeroQuantity(dsl - o.dsl);
}

namespace {

// The chart as the code layout nests it: an ancestor's opening balance is
// the sum of its direct sub-accounts', as posting rolls the year's lines.
AccountTree readChart(Database& db, const AccountCodeLayout& layout)
{
    QSet<QString> codes;
    Query q = db.exec(QStringLiteral("select kmcode from zz_kmzd"));
    while (q.next())
        codes.insert(q.str(0));
    return AccountTree(layout, codes);
}

OpeningValues storedValues(Database& db, int year, const QString& code)
{
    OpeningValues v;
    Query q = db.exec(QStringLiteral("select jje,jsl,dje,dsl from zz_kmye where xyear=? and xmonth=0 and kmcode=?"),
                      {year, code});
    if (q.next())
        v = {q.d(0), q.d(1), q.d(2), q.d(3)};
    return v;
}

// Amounts at the cent; quantities keep their own precision.
OpeningValues atTheCent(OpeningValues v)
{
    v.jje = RoundDecimals(v.jje, 2);
    v.dje = RoundDecimals(v.dje, 2);
    return v;
}

// Every amount written is at the cent, a parent's sum of cents included.
void writeValues(Database& db, int year, const QString& code, const OpeningValues& typed)
{
    const OpeningValues v = atTheCent(typed);
    const Query u = db.exec(QStringLiteral("update zz_kmye set jje=?,jsl=?,dje=?,dsl=? where xyear=? and xmonth=0 and kmcode=?"),
                            {v.jje, v.jsl, v.dje, v.dsl, year, code});
    if (u.numRowsAffected() > 0)
        return;
    db.exec(QStringLiteral("insert into zz_kmye(xyear,xmonth,kmcode,jje,jsl,dje,dsl) values(?,0,?,?,?,?,?)"),
            {year, code, v.jje, v.jsl, v.dje, v.dsl});
}

OpeningValues sumOfRows(Database& db, int year, const QStringList& codes)
{
    OpeningValues total;
    constexpr int chunk = 400;
    for (int i = 0; i < codes.size(); i += chunk) {
        QVariantList params{year};
        QStringList marks;
        for (int k = i; k < qMin<qsizetype>(codes.size(), i + chunk); ++k) {
            params << codes[k];
            marks << QStringLiteral("?");
        }
        Query q = db.exec(QStringLiteral("select sum(jje),sum(jsl),sum(dje),sum(dsl) from zz_kmye "
                                         "where xyear=? and xmonth=0 and kmcode in (")
                              + marks.join(',') + ')',
                          params);
        if (q.next())
            total += OpeningValues{q.d(0), q.d(1), q.d(2), q.d(3)};
    }
    return total;
}

// Inside the caller's transaction: the leaf's row, then each ancestor, nearest
// first, recomputed from its direct sub-accounts. Recomputing rather than adding
// the difference keeps every ancestor equal to the sum below it even when an
// earlier row disagreed.
void setLeafAndRollUp(Database& db, int year, const AccountTree& chart, const QString& code, const OpeningValues& v)
{
    writeValues(db, year, code, v);
    for (const QString& a : chart.Ancestors(code))
        writeValues(db, year, a, sumOfRows(db, year, chart.Children(a)));
}

// Inside the writing transaction: a window opened before the confirmation
// must not rewrite month 0 after it.
void requireEntryOpen(Database& db)
{
    if (!OpeningEntryOpen(db))
        throw VelmarError(QStringLiteral("期初余额已确认，不能修改"));
}

void requireLeaf(const AccountTree& chart, const QString& code)
{
    if (!chart.Contains(code))
        throw VelmarError(QStringLiteral("科目[%1]不存在").arg(code));
    if (chart.HasChildren(code))
        throw VelmarError(QStringLiteral("科目[%1]不是明细科目").arg(code));
}

} // namespace

QList<QPair<QString, QString>> LoadKmTypes(Database& db)
{
    QList<QPair<QString, QString>> types;
    Query q = db.exec(QStringLiteral("select tpcode,tpname from zz_kmtype order by tpcode"));
    while (q.next())
        types << qMakePair(q.str(0), q.str(1));
    return types;
}

QList<OpeningRow> LoadOpeningRows(Database& db, int year, const QString& type, const AccountCodeLayout& layout)
{
    QList<OpeningRow> rows;
    Query q = db.exec(QStringLiteral("select k.kmcode,k.kmname,k.fx,y.jje,y.jsl,y.dje,y.dsl,k.hscode from zz_kmzd k "
                                     "left join zz_kmye y on k.kmcode=y.kmcode and y.xyear=? and y.xmonth=0 "
                                     "where k.kmtype=? order by k.kmcode"),
                      {year, type});
    while (q.next()) {
        OpeningRow r;
        r.kmcode = q.str(0);
        r.kmname = q.str(1);
        r.fx = q.str(2) == QLatin1String("J") ? QStringLiteral("借") : QStringLiteral("贷");
        r.v = {q.d(3), q.d(4), q.d(5), q.d(6)};
        r.hscode = q.str(7);
        r.hscode2 = r.hscode.isEmpty() ? QString() : QStringLiteral("Y");
        rows << r;
    }
    MarkParentRows(rows, layout);
    return rows;
}

void MarkParentRows(QList<OpeningRow>& rows, const AccountCodeLayout& layout) { MarkParentRowsOf(rows, layout); }

bool OpeningEntryOpen(Database& db) { return !OpeningBalancesConfirmed(db); }

bool SaveOpeningBalance(Database& db, const AccountCodeLayout& layout, int year, const QString& kmcode,
                        const OpeningValues& typed)
{
    const OpeningValues values = atTheCent(typed);
    Transaction t(db);
    // Two copies entering sibling accounts would otherwise each sum the parent
    // from a state without the other's change.
    db.lockForWrite(QStringLiteral("opening-balances"));
    requireEntryOpen(db);
    const AccountTree chart = readChart(db, layout);
    requireLeaf(chart, kmcode);
    if (storedValues(db, year, kmcode).sameAs(values))
        return false;
    setLeafAndRollUp(db, year, chart, kmcode, values);
    t.commit();
    return true;
}

bool ConfirmOpeningBalances(Database& db, const SessionContext& session)
{
    Transaction t(db);
    db.lockForWrite(QStringLiteral("opening-balances"));
    if (OpeningBalancesUnbalanced(db, session))
        return false;
    WriteParam(db, Param::OpeningConfirmed, QStringLiteral("1"));
    t.commit();
    return true;
}

// ---- item balances -------------------------------------------------------------------

QStringList SplitItemTypes(const QString& hsTypes)
{
    QStringList types;
    SplitList(hsTypes, ',', types);
    types.removeAll(QString());
    return types.mid(0, MaxItemTypes);
}

QList<ItemBalanceRow> LoadItemBalances(Database& db, int year, const QString& kmcode, const QStringList& types)
{
    QList<ItemBalanceRow> rows;
    QStringList combinations;
    {
        Query q = db.exec(QStringLiteral("select hscode,jje,jsl,dje,dsl from zz_hsye where kmcode=? and xyear=? and xmonth=0 "
                                         "order by hscode"),
                          {kmcode, year});
        // Read to the end before looking names up: one connection runs one statement at a time.
        while (q.next()) {
            ItemBalanceRow r;
            r.v = {q.d(1), q.d(2), q.d(3), q.d(4)};
            r.hscode = q.str(0);
            rows << r;
            combinations << q.str(0);
        }
    }
    for (int n = 0; n < rows.size(); ++n) {
        ItemBalanceRow& r = rows[n];
        for (int i = 0; i < types.size(); ++i)
            r.cells << QString();
        QStringList pairs;
        SplitList(combinations[n], ',', pairs);
        for (const QString& p : pairs) {
            const int colon = int(p.indexOf(':'));
            if (colon < 0)
                continue;
            const QString type = p.left(colon), item = p.mid(colon + 1);
            const int col = int(types.indexOf(type));
            if (col >= 0)
                r.cells[col] = ListItem(item, HsItemName(db, type, item));
        }
    }
    return rows;
}

QString CheckItemBalanceRow(Database& db, const QStringList& types, const QStringList& titles, const QStringList& cells)
{
    for (int i = 0; i < types.size(); ++i) {
        const QString cell = cells.value(i);
        if (cell.isEmpty())
            return QStringLiteral("请输入") + titles.value(i);
        const int open = int(cell.indexOf('[')), close = int(cell.indexOf(']'));
        if (open < 0 || close < open + 2)
            return QStringLiteral("输入错误");
        if (!HsItemExists(db, types[i], CodeOfListItem(cell)))
            return QStringLiteral("代码不存在");
    }
    return {};
}

QString FindItemByPrefix(Database& db, const QString& type, const QString& prefix)
{
    Query q = db.exec(QStringLiteral("select hscode,hsname from zz_hsxm where tpcode=? and hscode like ?")
                          + Database::likeEscapeClause() + QStringLiteral(" order by hscode limit 1"),
                      {type, Database::likePrefix(prefix)});
    return q.next() ? ListItem(q.str(0), q.str(1)) : QString();
}

QString ItemCombination(const QStringList& types, const QStringList& cells)
{
    QStringList pairs;
    for (int i = 0; i < types.size(); ++i)
        pairs << types[i] + ':' + CodeOfListItem(cells.value(i));
    return pairs.join(',');
}

QString ItemCombination(const QStringList& types, const ItemBalanceRow& row)
{
    return row.hscode.isEmpty() ? ItemCombination(types, row.cells) : row.hscode;
}

OpeningValues SaveItemBalances(Database& db, const AccountCodeLayout& layout, int year, const QString& kmcode,
                               const QStringList& types, const QList<ItemBalanceRow>& rows)
{
    // Two rows naming the same items would otherwise leave the stored row at
    // one of them while the account received both.
    QMap<QString, OpeningValues> merged;
    OpeningValues total;
    for (const ItemBalanceRow& r : rows) {
        const OpeningValues v = atTheCent(r.v);
        merged[ItemCombination(types, r)] += v;
        total += v;
    }
    for (OpeningValues& v : merged)
        v = atTheCent(v);
    total = atTheCent(total);
    Transaction t(db);
    db.lockForWrite(QStringLiteral("opening-balances"));
    requireEntryOpen(db);
    const AccountTree chart = readChart(db, layout);
    requireLeaf(chart, kmcode);
    // A row kept as stored may name a type the account has since lost or lack
    // one it gained; written back as it is, it would no longer add up with the
    // account. The user decides: such rows are named, not silently changed.
    const QString accountTypes = AccountHsTypes(db, kmcode);
    QStringList misfits;
    for (auto it = merged.cbegin(); it != merged.cend(); ++it)
        if (!ItemPairsFitTypes(accountTypes, it.key()))
            misfits << it.key();
    if (!misfits.isEmpty())
        throw VelmarError(QStringLiteral("核算项目与科目的核算类别不符：") + misfits.join(QStringLiteral("；")));
    db.exec(QStringLiteral("delete from zz_hsye where kmcode=? and xyear=? and xmonth=0"), {kmcode, year});
    for (auto it = merged.cbegin(); it != merged.cend(); ++it)
        db.exec(QStringLiteral("insert into zz_hsye(xyear,xmonth,kmcode,hscode,jje,jsl,dje,dsl) values(?,0,?,?,?,?,?,?)"),
                {year, kmcode, it.key(), it.value().jje, it.value().jsl, it.value().dje, it.value().dsl});
    setLeafAndRollUp(db, year, chart, kmcode, total);
    t.commit();
    return total;
}
