#include "sysadmin/maintenance.h"

#include <QDate>
#include <QDir>

#include "common/connsettings.h"
#include "common/database.h"
#include "common/engine.h"
#include "common/errors.h"
#include "common/initializer.h"
#include "common/routines.h"
#include "sysadmin/accountsets.h"
#include "sysadmin/backup.h"
#include "sysadmin/bakfile.h"
#include "sysadmin/dmmain.h"
#include "sysadmin/permissions.h"

namespace SysAdmin {

namespace {

const QList<InitGroup> InitOrder{InitGroup::Vouchers,  InitGroup::Accounts,   InitGroup::Items,
                                 InitGroup::Settlements, InitGroup::Currencies, InitGroup::Transfers,
                                 InitGroup::Rights,    InitGroup::Log,        InitGroup::Operators};

QStringList statementsOf(InitGroup g)
{
    switch (g) {
    case InitGroup::Vouchers:
        return {"delete from zz_pzdetail", "delete from zz_pzmaster", "delete from zz_kmye", "delete from zz_hsye",
                "delete from zz_pzno", "update params set pvalue='0' where pid=0"};
    case InitGroup::Accounts:
        return {"delete from zz_kmzd", "delete from zz_kmtype"};
    case InitGroup::Items:
        return {"delete from zz_hsxm", "delete from zz_hszd", "delete from zz_hstype"};
    case InitGroup::Settlements:
        return {"delete from zz_jstype"};
    case InitGroup::Currencies:
        return {"delete from zz_bb"};
    case InitGroup::Transfers:
        return {"delete from zz_jzdetail", "delete from zz_jzmaster"};
    case InitGroup::Rights:
        return {"delete from rolelist"};
    case InitGroup::Log:
        return {"delete from xlog"};
    case InitGroup::Operators:
        return {"delete from operator where opername<>'admin'"};
    }
    return {};
}

// The tables a carry empties for an unticked group.
QStringList carryTablesOf(const QString& group)
{
    if (group == QLatin1String("transfers"))
        return {"zz_jzdetail", "zz_jzmaster"};
    if (group == QLatin1String("currencies"))
        return {"zz_bb"};
    if (group == QLatin1String("settlements"))
        return {"zz_jstype"};
    if (group == QLatin1String("items"))
        return {"zz_hsxm", "zz_hszd", "zz_hstype"};
    return {"zz_kmzd", "zz_kmtype"};
}

// The source's totals of every row become one month-0 row of the new year, and
// each account's side follows its direction: debit accounts open with debit
// minus credit on the debit side, all others with credit minus debit on the
// credit side. Rows of accounts missing from the chart keep their gross totals.
void carryBalances(Database& zt, const QString& table, const QString& keys, int year)
{
    zt.exec(QStringLiteral("insert into %1(xyear,xmonth,%2,jje,jsl,jwje,dje,dsl,dwje) "
                           "select cast(? as integer),0,%2,coalesce(sum(jje),0),coalesce(sum(jsl),0),0,"
                           "coalesce(sum(dje),0),coalesce(sum(dsl),0),0 from %1 group by %2")
                .arg(table, keys),
            {year});
    zt.exec(QStringLiteral("delete from %1 where xyear<>?").arg(table), {year});
    zt.exec(QStringLiteral("update %1 set jje=coalesce(jje,0)-coalesce(dje,0),jsl=coalesce(jsl,0)-coalesce(dsl,0),"
                           "dje=0,dsl=0 where kmcode in (select kmcode from zz_kmzd where fx='J')")
                .arg(table));
    zt.exec(QStringLiteral("update %1 set dje=coalesce(dje,0)-coalesce(jje,0),dsl=coalesce(dsl,0)-coalesce(jsl,0),"
                           "jje=0,jsl=0 where kmcode in (select kmcode from zz_kmzd where fx<>'J')")
                .arg(table));
    // The new year opens at the cent: a year's sums (or a row of an older
    // version kept with fractions) would otherwise open it a fraction out.
    zt.exec(QStringLiteral("update %1 set jje=%2,dje=%3")
                .arg(table, zt.roundExpr(QStringLiteral("jje"), 2), zt.roundExpr(QStringLiteral("dje"), 2)));
}

int rowsWithoutAccount(Database& zt, const QString& table)
{
    return zt.scalar(QStringLiteral("select count(*) from %1 where kmcode not in (select kmcode from zz_kmzd)").arg(table))
        .toInt();
}

} // namespace

// ---- initialisation --------------------------------------------------------------

bool IsSystemGroup(InitGroup g)
{
    return g == InitGroup::Rights || g == InitGroup::Log || g == InitGroup::Operators;
}

QSet<InitGroup> WithDependencies(const QSet<InitGroup>& chosen)
{
    QSet<InitGroup> all = chosen;
    if (all.contains(InitGroup::Operators))
        all << InitGroup::Rights << InitGroup::Log;
    if (all.contains(InitGroup::Accounts) || all.contains(InitGroup::Items) || all.contains(InitGroup::Settlements))
        all << InitGroup::Vouchers;
    return all;
}

void InitialiseData(TdmSys& dm, const QString& code, const QSet<InitGroup>& chosen)
{
    RequireRight(dm.conSys, dm.Session.OperatorName, PermissionCode::InitialiseAccountSet);
    const bool system = code.isEmpty();
    QList<InitGroup> groups;
    const QSet<InitGroup> all = WithDependencies(chosen);
    for (InitGroup g : InitOrder)
        if (all.contains(g) && IsSystemGroup(g) == system)
            groups << g;
    if (groups.isEmpty())
        throw VelmarError(QStringLiteral("请选择数据项目"));
    Database& db = system ? dm.conSys : dm.OpenAccountSet(code);
    Transaction t(db);
    for (InitGroup g : groups)
        for (const QString& sql : statementsOf(g))
            db.exec(sql);
    t.commit();
}

// ---- carry forward ---------------------------------------------------------------

int ProposedYear(Database& sys)
{
    int best = 0;
    Query q = sys.exec(QStringLiteral("select xyear from ztparam where ztcode<>'000'"));
    while (q.next())
        best = qMax(best, q.str(0).trimmed().toInt());
    return best > 0 ? best + 1 : QDate::currentDate().year();
}

QString CheckCarryForward(Database& sys, const CarryInput& in)
{
    if (in.code.isEmpty())
        return QStringLiteral("请输入帐套编号");
    if (!IsAllDigits(in.code))
        return QStringLiteral("帐套编号只能是数字");
    if (in.code == QLatin1String("000"))
        return QStringLiteral("帐套编号不能再使用000");
    QStringList codes;
    for (const AccountSetRecord& r : AccountSets(sys))
        codes << r.code;
    if (codes.contains(in.code))
        return QStringLiteral("帐套编号已存在");
    if (in.year.isEmpty())
        return QStringLiteral("请填写新帐套年份");
    // The year names the new balance rows and periods: a four-digit year after the source's.
    const int sourceYear = LoadAccountSet(sys, in.source).xyear.trimmed().toInt();
    if (in.year.size() != 4 || !IsAllDigits(in.year) || in.year.toInt() <= sourceYear)
        return QStringLiteral("年份必须是四位数字，且大于转出帐套的年份");
    if (in.name.isEmpty())
        return QStringLiteral("请输入帐套名称");
    if (!(in.accounts || in.items || in.settlements || in.currencies || in.transfers || in.balances))
        return QStringLiteral("请选择数据项目");
    return {};
}

CarryResult CarryForward(TdmSys& dm, const CarryInput& in, const Progress& progress)
{
    Database& sys = dm.conSys;
    RequireRight(sys, dm.Session.OperatorName, PermissionCode::CarryForward);
    const QString refusal = CheckCarryForward(sys, in);
    if (!refusal.isEmpty())
        throw VelmarError(refusal);
    const AccountSetRecord source = LoadAccountSet(sys, in.source);
    Engine& engine = dm.engine();
    const QString target = AccountSetDatabaseName(in.code);
    // Refused before anything is written: the database of another set, or one left behind.
    if (engine.databaseExists(target))
        throw VelmarError(QStringLiteral("数据库") + target + QStringLiteral("已存在"));
    const int year = in.year.toInt();

    const QString work = BackupWorkFolder();
    DeleteFilesInFolder(work);
    const QString bak = QDir(work).filePath(BakFileName(in.source));
    auto half = [&progress](int part) {
        return Progress([&progress, part](const QString& what, int done, int total) {
            if (progress)
                progress(what, part * 100 + (total > 0 ? done * 100 / total : 0), 200);
        });
    };
    WriteBak(engine, AccountSetDatabaseName(in.source), bak, {}, half(0));
    // Creating the database is the claim on the code: a second carry to it stops here.
    LoadBak(engine, bak, target, half(1));
    HalfBuiltDatabase made(engine, target);

    CarryResult result;
    {
        {
            Database zt = engine.open(target);
            Transaction t(zt);
            for (const char* table : {"zz_pzdetail", "zz_pzmaster", "zz_pzno"})
                zt.exec(QStringLiteral("delete from ") + QLatin1String(table));
            if (in.balances) {
                carryBalances(zt, QStringLiteral("zz_kmye"), QStringLiteral("kmcode"), year);
                carryBalances(zt, QStringLiteral("zz_hsye"), QStringLiteral("kmcode,hscode"), year);
                result.rowsWithoutAccount = rowsWithoutAccount(zt, QStringLiteral("zz_kmye"))
                    + rowsWithoutAccount(zt, QStringLiteral("zz_hsye"));
            } else {
                zt.exec(QStringLiteral("delete from zz_kmye"));
                zt.exec(QStringLiteral("delete from zz_hsye"));
            }
            const QList<QPair<bool, QString>> groups{{in.transfers, "transfers"},
                                                     {in.currencies, "currencies"},
                                                     {in.settlements, "settlements"},
                                                     {in.items, "items"},
                                                     {in.accounts, "accounts"}};
            for (const auto& g : groups)
                if (!g.first)
                    for (const QString& table : carryTablesOf(g.second))
                        zt.exec(QStringLiteral("delete from ") + table);
            // The copied periods carry last year's dates and closing marks and would
            // refuse every posting: the new year gets its own twelve open periods.
            Initializer::WritePeriods(zt, year);
            t.commit();
        }
        Transaction listed(sys);
        sys.exec(QStringLiteral("insert into ztparam(ztcode,ztname,xyear,master,sdate,kmjs,kmc0,kmc1,kmc2,kmc3,kmc4,kmc5,"
                                "kmc6,pztype) select ?,?,?,master,?,kmjs,kmc0,kmc1,kmc2,kmc3,kmc4,kmc5,kmc6,pztype "
                                "from ztparam where ztcode=?"),
                 {in.code, in.name, in.year, QDate::currentDate().toString(Qt::ISODate), in.source});
        dm.Log(QStringLiteral("从") + ListItem(source.code, source.name) + QStringLiteral("结转下年"));
        listed.commit();
    }
    made.keep();
    return result;
}

}
