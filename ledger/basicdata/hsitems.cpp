#include "ledger/basicdata/hsitems.h"

#include "common/database.h"
#include "common/errors.h"
#include "common/routines.h"
#include "ledger/basicdata/balancerows.h"

QStringList HsFieldNames(const QStringList& lines)
{
    QStringList names;
    for (const QString& line : lines) {
        const QString t = line.trimmed();
        if (!t.isEmpty())
            names << t;
    }
    return names;
}

QList<QPair<int, QString>> ReadHsFields(Database& db, const QString& type)
{
    QList<QPair<int, QString>> r;
    Query q = db.exec(QStringLiteral("select xh,xname from zz_hszd where tpcode=? order by xh"), {type});
    while (q.next())
        r << qMakePair(int(q.i("xh")), q.str("xname"));
    return r;
}

HsTypeRecord ReadHsType(Database& db, const QString& type)
{
    HsTypeRecord r;
    Query q = db.exec(QStringLiteral("select tpcode,tpname,mm from zz_hstype where tpcode=?"), {type});
    if (q.next()) {
        r.tpcode = q.str("tpcode");
        r.tpname = q.str("tpname");
        r.mm = q.str("mm");
    }
    for (const auto& f : ReadHsFields(db, type))
        r.fieldLines << f.second;
    return r;
}

bool HsTypeHasItems(Database& db, const QString& type)
{
    return db.exec(QStringLiteral("select 1 from zz_hsxm where tpcode=? limit 1"), {type}).next();
}

QString CheckHsTypeSave(Database& db, bool adding, const HsTypeRecord& rec)
{
    if (rec.tpcode.isEmpty() || rec.tpname.isEmpty())
        return QStringLiteral("请填写类别代码和名称");
    if (adding && HsTypeExists(db, rec.tpcode))
        return QStringLiteral("类别代码已存在");
    if (HsFieldNames(rec.fieldLines).size() > MaxHsFields)
        return QStringLiteral("自定义数据项最多20个，请删除多余的行");
    return {};
}

void SaveHsType(Database& db, bool adding, const QString& origCode, const HsTypeRecord& rec)
{
    const QStringList fields = HsFieldNames(rec.fieldLines);
    if (fields.size() > MaxHsFields)
        throw VelmarError(QStringLiteral("自定义数据项最多20个，请删除多余的行"));
    Transaction t(db);
    if (adding) {
        db.exec(QStringLiteral("insert into zz_hstype(tpcode,tpname,mm) values(?,?,?)"), {rec.tpcode, rec.tpname, rec.mm});
    } else {
        db.exec(QStringLiteral("update zz_hstype set tpcode=?,tpname=?,mm=? where tpcode=?"),
                {rec.tpcode, rec.tpname, rec.mm, origCode});
        db.exec(QStringLiteral("delete from zz_hszd where tpcode=?"), {origCode});
    }
    for (int i = 0; i < fields.size(); ++i)
        db.exec(QStringLiteral("insert into zz_hszd(tpcode,xh,xname) values(?,?,?)"), {rec.tpcode, i + 1, fields[i]});
    t.commit();
}

// The type code as a whole element of an account's comma-separated list.
static bool hsTypeListedByAccount(Database& db, const QString& type)
{
    return db.exec(QStringLiteral("select 1 from zz_kmzd where ','||hscode||',' like ?") + Database::likeEscapeClause()
                       + QStringLiteral(" limit 1"),
                   {Database::likeContains(',' + type + ',')})
        .next();
}

QString HsTypeDeleteRefusal(Database& db, const QString& type)
{
    if (HsTypeHasItems(db, type) || hsTypeListedByAccount(db, type))
        return QStringLiteral("删除失败，正在使用！");
    return {};
}

void DeleteHsType(Database& db, const QString& type)
{
    Transaction t(db);
    const QString refusal = HsTypeDeleteRefusal(db, type);
    if (!refusal.isEmpty())
        throw VelmarError(refusal);
    db.exec(QStringLiteral("delete from zz_hszd where tpcode=?"), {type});
    db.exec(QStringLiteral("delete from zz_hstype where tpcode=?"), {type});
    t.commit();
}

static HsItemRecord itemFromRow(const Query& q)
{
    HsItemRecord r;
    r.tpcode = q.str("tpcode");
    r.hscode = q.str("hscode");
    r.hsname = q.str("hsname");
    for (int i = 1; i <= MaxHsFields; ++i)
        r.fields << q.str(QStringLiteral("f%1").arg(i));
    r.mm = q.str("mm");
    return r;
}

QList<HsItemRecord> ReadHsItems(Database& db, const QString& type)
{
    QList<HsItemRecord> r;
    Query q = db.exec(QStringLiteral("select * from zz_hsxm where tpcode=? order by hscode"), {type});
    while (q.next())
        r << itemFromRow(q);
    return r;
}

HsItemRecord ReadHsItem(Database& db, const QString& type, const QString& code)
{
    Query q = db.exec(QStringLiteral("select * from zz_hsxm where tpcode=? and hscode=?"), {type, code});
    return q.next() ? itemFromRow(q) : HsItemRecord{};
}

QString CheckHsItemSave(Database& db, bool adding, const QString& type, const QString& origCode, const QString& code,
                        const QString& name)
{
    if (code.isEmpty())
        return QStringLiteral("请填写项目代码");
    if (!IsAllDigits(code))
        return QStringLiteral("项目代码应为数字");
    if (name.isEmpty())
        return QStringLiteral("请填写项目名称");
    if (adding && HsItemExists(db, type, code))
        return QStringLiteral("项目代码已存在");
    if (!adding && code != origCode) {
        if (HsItemExists(db, type, code))
            return QStringLiteral("项目代码已存在");
        // Voucher lines and balances name the item by its code; a new code
        // would cut them off from the item.
        if (HsItemOnVouchers(db, type, origCode) || HsItemHasBalances(db, type, origCode))
            return QStringLiteral("项目已使用，不能修改项目代码！");
    }
    return {};
}

void SaveHsItem(Database& db, bool adding, const QString& origCode, const HsItemRecord& rec)
{
    const int m = int(qMin<qsizetype>(rec.fields.size(), MaxHsFields));
    QVariantList p{rec.tpcode, rec.hscode, rec.hsname};
    QString cols, marks, sets;
    for (int i = 1; i <= m; ++i) {
        cols += QStringLiteral(",f%1").arg(i);
        marks += QStringLiteral(",?");
        sets += QStringLiteral(",f%1=?").arg(i);
        p << rec.fields[i - 1];
    }
    p << rec.mm;
    Transaction t(db);
    if (adding) {
        db.exec(QStringLiteral("insert into zz_hsxm(tpcode,hscode,hsname") + cols + QStringLiteral(",mm) values(?,?,?")
                    + marks + QStringLiteral(",?)"),
                p);
    } else {
        p << rec.tpcode << origCode;
        db.exec(QStringLiteral("update zz_hsxm set tpcode=?,hscode=?,hsname=?") + sets
                    + QStringLiteral(",mm=? where tpcode=? and hscode=?"),
                p);
    }
    t.commit();
}

static QString pairPattern(const QString& type, const QString& code)
{
    // Matched as a whole element of the comma-separated pairs: item 001 is not
    // named by a line that carries 0011.
    return Database::likeContains(',' + type + ':' + code + ',');
}

bool HsItemOnVouchers(Database& db, const QString& type, const QString& code)
{
    return db.exec(QStringLiteral("select 1 from zz_pzdetail where ','||hscode||',' like ?") + Database::likeEscapeClause()
                       + QStringLiteral(" limit 1"),
                   {pairPattern(type, code)})
        .next();
}

bool HsItemHasBalances(Database& db, const QString& type, const QString& code)
{
    return HasItemBalanceRows(db, type, code);
}

QString HsItemDeleteRefusal(Database& db, const QString& type, const QString& code)
{
    if (HsItemOnVouchers(db, type, code))
        return QStringLiteral("项目已在凭证中使用，不能删除！");
    if (HsItemHasBalances(db, type, code))
        return QStringLiteral("删除失败，正在使用！");
    return {};
}

void DeleteHsItem(Database& db, const QString& type, const QString& code)
{
    Transaction t(db);
    const QString refusal = HsItemDeleteRefusal(db, type, code);
    if (!refusal.isEmpty())
        throw VelmarError(refusal);
    db.exec(QStringLiteral("delete from zz_hsxm where tpcode=? and hscode=?"), {type, code});
    t.commit();
}
