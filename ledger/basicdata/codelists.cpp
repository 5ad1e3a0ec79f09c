#include "ledger/basicdata/codelists.h"

#include <cmath>

#include "common/database.h"
#include "common/errors.h"
#include "common/routines.h"

QString InUseDeleteText() { return QStringLiteral("删除失败，正在使用！"); }

// ---- currencies ----

QList<CurrencyRow> ReadCurrencies(Database& db)
{
    QList<CurrencyRow> r;
    Query q = db.exec(QStringLiteral("select bbcode,bbname,hl,zsfs,hlfs from zz_bb order by bbcode"));
    // A kind left empty reads as the second word.
    auto isZero = [&q](const char* column) {
        const QVariant v = q.value(QLatin1String(column));
        return !v.isNull() && v.toInt() == 0;
    };
    while (q.next())
        r << CurrencyRow{q.str("bbcode"), q.str("bbname"), q.d("hl"), int(q.i("zsfs")), int(q.i("hlfs")),
                         isZero("zsfs") ? QStringLiteral("原币*汇率=本位币") : QStringLiteral("原币/汇率=本位币"),
                         isZero("hlfs") ? QStringLiteral("固定汇率") : QStringLiteral("浮动汇率")};
    return r;
}

QString CheckCurrencySave(Database& db, bool adding, const CurrencyRecord& rec)
{
    if (rec.bbcode.isEmpty() || rec.bbname.isEmpty())
        return QStringLiteral("请填写币别代码和名称");
    if (adding && CurrencyExists(db, rec.bbcode))
        return QStringLiteral("币别代码已存在");
    return {};
}

void SaveCurrency(Database& db, bool adding, const QString& origCode, const CurrencyRecord& rec)
{
    const double hl = TextToFloat(rec.hlText);
    Transaction t(db);
    if (adding)
        db.exec(QStringLiteral("insert into zz_bb(bbcode,bbname,hl,zsfs,hlfs) values(?,?,?,?,?)"),
                {rec.bbcode, rec.bbname, hl, rec.zsfs, rec.hlfs});
    else
        db.exec(QStringLiteral("update zz_bb set bbcode=?,bbname=?,hl=?,hlfs=?,zsfs=? where bbcode=?"),
                {rec.bbcode, rec.bbname, hl, rec.hlfs, rec.zsfs, origCode});
    t.commit();
}

QString CurrencyDeleteRefusal(Database& db, const QString& code)
{
    if (db.exec(QStringLiteral("select 1 from zz_kmzd where fcdw=? limit 1"), {code}).next())
        return InUseDeleteText();
    return {};
}

void DeleteCurrency(Database& db, const QString& code)
{
    Transaction t(db);
    const QString refusal = CurrencyDeleteRefusal(db, code);
    if (!refusal.isEmpty())
        throw VelmarError(refusal);
    db.exec(QStringLiteral("delete from zz_bbhl where bbcode=?"), {code});
    db.exec(QStringLiteral("delete from zz_bb where bbcode=?"), {code});
    t.commit();
}

// ---- period-end rates ----

QList<PeriodRate> ReadPeriodRates(Database& db, const QString& bbcode, int year)
{
    QList<PeriodRate> rates;
    for (int m = 1; m <= RatePeriods; ++m)
        rates << PeriodRate{m, 0, false};
    Query q = db.exec(QStringLiteral("select xmonth,hl from zz_bbhl where bbcode=? and xyear=? order by xmonth"),
                      {bbcode, year});
    while (q.next()) {
        const int m = int(q.i(0));
        if (m >= 1 && m <= RatePeriods)
            rates[m - 1] = PeriodRate{m, q.d(1), true};
    }
    return rates;
}

double PeriodEndRate(Database& db, const QString& bbcode, int year, int month)
{
    return db.scalar(QStringLiteral("select hl from zz_bbhl where bbcode=? and xyear=? and xmonth=?"),
                     {bbcode, year, month})
        .toDouble();
}

QString CheckPeriodRates(const QStringList& typed)
{
    for (int i = 0; i < typed.size(); ++i) {
        const QString t = typed.at(i).trimmed();
        if (t.isEmpty())
            continue;
        bool ok = false;
        const double v = t.toDouble(&ok);
        // A rate of (nearly) nothing would value every foreign balance at zero.
        if (!ok || !std::isfinite(v) || v < MoneyEpsilon)
            return QStringLiteral("第%1期的汇率必须是正数").arg(i + 1);
    }
    return {};
}

void SavePeriodRates(Database& db, const QString& bbcode, int year, const QStringList& typed)
{
    const QString refusal = CheckPeriodRates(typed);
    if (!refusal.isEmpty())
        throw VelmarError(refusal);
    Transaction t(db);
    if (!CurrencyExists(db, bbcode))
        throw VelmarError(QStringLiteral("币别不存在"));
    db.exec(QStringLiteral("delete from zz_bbhl where bbcode=? and xyear=?"), {bbcode, year});
    for (int i = 0; i < typed.size() && i < RatePeriods; ++i) {
        const QString text = typed.at(i).trimmed();
        if (!text.isEmpty())
            db.exec(QStringLiteral("insert into zz_bbhl(bbcode,xyear,xmonth,hl) values(?,?,?,?)"),
                    {bbcode, year, i + 1, text.toDouble()});
    }
    t.commit();
}

// ---- settlement methods ----

QList<JsTypeRow> ReadJsTypes(Database& db)
{
    QList<JsTypeRow> r;
    Query q = db.exec(QStringLiteral("select tpcode,tpname from zz_jstype order by tpcode"));
    while (q.next())
        r << JsTypeRow{q.str("tpcode"), q.str("tpname")};
    return r;
}

QString CheckJsTypeSave(Database& db, bool isNew, const QString& origCode, const JsTypeRow& row)
{
    if (row.tpcode.isEmpty())
        return QStringLiteral("编码不能为空");
    if (row.tpname.isEmpty())
        return QStringLiteral("名称不能为空");
    if ((isNew || row.tpcode != origCode)
        && db.exec(QStringLiteral("select 1 from zz_jstype where tpcode=?"), {row.tpcode}).next())
        return QStringLiteral("编码已存在");
    return {};
}

void SaveJsType(Database& db, bool isNew, const QString& origCode, const JsTypeRow& row)
{
    Transaction t(db);
    if (isNew)
        db.exec(QStringLiteral("insert into zz_jstype(tpcode,tpname) values(?,?)"), {row.tpcode, row.tpname});
    else
        db.exec(QStringLiteral("update zz_jstype set tpcode=?,tpname=? where tpcode=?"), {row.tpcode, row.tpname, origCode});
    t.commit();
}

QString JsTypeDeleteRefusal(Database& db, const QString& code)
{
    if (db.exec(QStringLiteral("select 1 from zz_pzdetail where jstp=? limit 1"), {code}).next())
        return InUseDeleteText();
    return {};
}

void DeleteJsType(Database& db, const QString& code)
{
    Transaction t(db);
    const QString refusal = JsTypeDeleteRefusal(db, code);
    if (!refusal.isEmpty())
        throw VelmarError(refusal);
    db.exec(QStringLiteral("delete from zz_jstype where tpcode=?"), {code});
    t.commit();
}

// ---- abstracts ----

QList<BriefRow> ReadBriefs(Database& db)
{
    QList<BriefRow> r;
    Query q = db.exec(QStringLiteral("select xh,brief from zz_brief order by xh"));
    while (q.next())
        r << BriefRow{int(q.i("xh")), q.str("brief")};
    return r;
}

int NextBriefNo(Database& db)
{
    return int(db.scalar(QStringLiteral("select coalesce(max(xh),0) from zz_brief")).toLongLong()) + 1;
}

QString CheckBriefSave(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("名称不能为空");
    return {};
}

int SaveBrief(Database& db, bool isNew, int origXh, const QString& text)
{
    Transaction t(db);
    // The number is taken inside the writing transaction, so two programs
    // saving at once never give two abstracts the same place.
    db.lockForWrite(QStringLiteral("zz_brief"));
    const int xh = NextBriefNo(db);
    if (isNew)
        db.exec(QStringLiteral("insert into zz_brief(xh,brief) values(?,?)"), {xh, text});
    else if (db.exec(QStringLiteral("update zz_brief set xh=?,brief=? where xh=?"), {xh, text, origXh}).numRowsAffected() != 1)
        // Another copy deleted it, or saved it and so moved it to the end.
        throw VelmarError(QStringLiteral("该摘要已被删除或修改，请刷新后重试"));
    t.commit();
    return xh;
}

void DeleteBrief(Database& db, int xh)
{
    Transaction t(db);
    db.exec(QStringLiteral("delete from zz_brief where xh=?"), {xh});
    t.commit();
}
