#include "sysadmin/maintenance.h"

#include <QDate>
#include <QDir>
#include <QTemporaryDir>

#include "common/assetbookings.h"
#include "common/cashiercarry.h"
#include "common/activitylog.h"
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
                "delete from zz_pzno", "update params set pvalue='0' where pid=0", "delete from cn_matchline",
                "delete from cn_matchstmt", "delete from cn_match", "delete from cn_carried"};
    case InitGroup::Accounts:
        return {"delete from zz_kmzd", "delete from zz_kmtype"};
    case InitGroup::Items:
        return {"delete from zz_hsxm", "delete from zz_hszd", "delete from zz_hstype"};
    case InitGroup::Settlements:
        return {"delete from zz_jstype"};
    case InitGroup::Currencies:
        return {"delete from zz_bbhl", "delete from zz_bb"};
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
        return {"zz_bbhl", "zz_bb"};
    if (group == QLatin1String("settlements"))
        return {"zz_jstype"};
    if (group == QLatin1String("items"))
        return {"zz_hsxm", "zz_hszd", "zz_hstype"};
    return {"zz_kmzd", "zz_kmtype"};
}

// The source's totals of every row become one month-0 row of the new year, and
// each account's side follows its direction: debit accounts open with debit
// minus credit on the debit side, all others with credit minus debit on the
// credit side; quantities and foreign amounts go the same way, so a foreign
// account opens with its currency as well as its RMB. Rows of accounts missing
// from the chart keep their gross totals.
void carryBalances(Database& zt, const QString& table, const QString& keys, int year)
{
    zt.exec(QStringLiteral("insert into %1(xyear,xmonth,%2,jje,jsl,jwje,dje,dsl,dwje) "
                           "select cast(? as integer),0,%2,coalesce(sum(jje),0),coalesce(sum(jsl),0),coalesce(sum(jwje),0),"
                           "coalesce(sum(dje),0),coalesce(sum(dsl),0),coalesce(sum(dwje),0) from %1 group by %2")
                .arg(table, keys),
            {year});
    zt.exec(QStringLiteral("delete from %1 where xyear<>?").arg(table), {year});
    zt.exec(QStringLiteral("update %1 set jje=jje-dje,jsl=jsl-dsl,jwje=jwje-dwje,dje=0,dsl=0,dwje=0 "
                           "where kmcode in (select kmcode from zz_kmzd where fx='J')")
                .arg(table));
    zt.exec(QStringLiteral("update %1 set dje=dje-jje,dsl=dsl-jsl,dwje=dwje-jwje,jje=0,jsl=0,jwje=0 "
                           "where kmcode in (select kmcode from zz_kmzd where fx<>'J')")
                .arg(table));
    // The new year opens at the cent: a year's sums (or a row of an older
    // version kept with fractions) would otherwise open it a fraction out.
    zt.exec(QStringLiteral("update %1 set jje=%2,dje=%3,jwje=%4,dwje=%5")
                .arg(table, zt.roundExpr(QStringLiteral("jje"), 2), zt.roundExpr(QStringLiteral("dje"), 2),
                     zt.roundExpr(QStringLiteral("jwje"), 2), zt.roundExpr(QStringLiteral("dwje"), 2)));
}

int rowsWithoutAccount(Database& zt, const QString& table)
{
    return zt.scalar(QStringLiteral("select count(*) from %1 where kmcode not in (select kmcode from zz_kmzd)").arg(table))
        .toInt();
}

} // namespace

// ---- initialisation --------------------------------------------------------------

QString InitGroupCaption(InitGroup g)
{
    switch (g) {
    case InitGroup::Vouchers:
        return QStringLiteral("凭证");
    case InitGroup::Accounts:
        return QStringLiteral("会计科目");
    case InitGroup::Items:
        return QStringLiteral("核算项目");
    case InitGroup::Settlements:
        return QStringLiteral("结算方式");
    case InitGroup::Currencies:
        return QStringLiteral("币别");
    case InitGroup::Transfers:
        return QStringLiteral("转帐定义");
    case InitGroup::Rights:
        return QStringLiteral("操作员权限");
    case InitGroup::Log:
        return QStringLiteral("系统日志");
    case InitGroup::Operators:
        return QStringLiteral("操作员");
    }
    return {};
}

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
    Database& sys = dm.conSys;
    Database& db = system ? sys : dm.OpenAccountSet(code);
    // Tables emptied under a running program would leave it working on
    // vouchers and accounts that are gone. The connection is opened first:
    // on the server the claim keeps new ones out, ours included.
    const DatabaseClaim claim = dm.engine().claimExclusive(system ? QStringLiteral("kvtsys") : AccountSetDatabaseName(code));

    QStringList captions;
    for (InitGroup g : groups)
        captions << InitGroupCaption(g);
    QString entry = QStringLiteral("帐套初始化[") + (system ? SysAdminLogName() : code) + QStringLiteral("]：")
                    + captions.join(QStringLiteral("、"));
    // The entry goes in with the emptying, in one transaction with it where
    // both live in the system database: nothing is emptied unlogged.
    Transaction logged(sys);
    const bool clearsLog = groups.contains(InitGroup::Log);
    if (clearsLog) {
        sys.lockForWrite(QStringLiteral("xlog"));
        entry += QStringLiteral("，删除日志%1条").arg(sys.scalar(QStringLiteral("select count(*) from xlog")).toLongLong());
    }
    // Written first: a log that cannot be written stops the emptying.
    dm.Log(entry);
    {
        Transaction t(db);
        for (InitGroup g : groups)
            if (g != InitGroup::Log)
                for (const QString& sql : statementsOf(g))
                    db.exec(sql);
        // The fixed assets' runs, additions and disposals stood on the vouchers just removed.
        if (groups.contains(InitGroup::Vouchers))
            ForgetAssetBookings(db);
        t.commit();
    }
    // The log keeps the entry that says who emptied it, when and how much
    // went; the numbers go on from there.
    if (clearsLog)
        sys.exec(QStringLiteral("delete from xlog where xh<(select max(xh) from xlog)"));
    logged.commit();
}

// ---- carry forward ---------------------------------------------------------------

int NextYearOf(Database& sys, const QString& source)
{
    return LoadAccountSet(sys, source).xyear.trimmed().toInt() + 1;
}

namespace {

int firstMonthOf(const AccountSetRecord& set)
{
    const QDate start = QDate::fromString(set.sdate.left(10), Qt::ISODate);
    return start.isValid() ? start.month() : 1;
}

// What the new set records of where it came from: the source's code and year.
QString carriedFromValue(const AccountSetRecord& source) { return source.code + '/' + source.xyear.trimmed(); }

} // namespace

YearEndState CarryReadiness(TdmSys& dm, const QString& source)
{
    const AccountSetRecord set = LoadAccountSet(dm.conSys, source);
    Database zt = dm.engine().open(AccountSetDatabaseName(source));
    return ReadYearEnd(zt, set.xyear.trimmed().toInt(), firstMonthOf(set));
}

QString UnfinishedYearText(const YearEndState& s)
{
    QStringList parts;
    if (!s.openPeriods.isEmpty()) {
        QStringList periods;
        for (int p : s.openPeriods)
            periods << QString::number(p);
        parts << QStringLiteral("第") + periods.join(QStringLiteral("、")) + QStringLiteral("期未结帐");
    }
    for (const QString& step : YearEndStepsMissing(s))
        parts << QStringLiteral("未执行") + step;
    if (parts.isEmpty())
        return {};
    return QStringLiteral("转出帐套%1年尚未完成：").arg(s.year) + parts.join(QStringLiteral("；"));
}

QString CarriedInto(TdmSys& dm, const QString& source)
{
    const AccountSetRecord from = LoadAccountSet(dm.conSys, source);
    const QString mark = carriedFromValue(from);
    const QString next = QString::number(from.xyear.trimmed().toInt() + 1);
    for (const AccountSetRecord& r : AccountSets(dm.conSys)) {
        if (r.code == source || r.xyear.trimmed() != next)
            continue;
        const QString name = AccountSetDatabaseName(r.code);
        if (!dm.engine().databaseExists(name))
            continue;
        Database zt = dm.engine().open(name);
        if (ReadParam(zt, Param::CarriedFrom) == mark)
            return r.code;
    }
    return {};
}

QString CheckCarryForward(TdmSys& dm, const CarryInput& in)
{
    Database& sys = dm.conSys;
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
    // One next year per year: the balances carried are those of the source's
    // year, and only the year after it can open with them.
    const int next = NextYearOf(sys, in.source);
    if (in.year != QString::number(next))
        return QStringLiteral("新帐套年份只能是转出帐套的下一年（%1）").arg(next);
    if (in.name.isEmpty())
        return QStringLiteral("请输入帐套名称");
    if (!(in.accounts || in.items || in.settlements || in.currencies || in.transfers || in.balances))
        return QStringLiteral("请选择数据项目");
    const QString carried = CarriedInto(dm, in.source);
    if (!carried.isEmpty())
        return QStringLiteral("[%1]已结转至[%2]").arg(in.source, carried);
    // Unposted vouchers would be dropped from the copy and missing from the
    // openings: the year is posted first, whatever the user answers.
    const int unposted = CarryReadiness(dm, in.source).unposted;
    if (unposted > 0)
        return QStringLiteral("转出帐套还有%1张未过账凭证").arg(unposted);
    return {};
}

CarryResult CarryForward(TdmSys& dm, const CarryInput& in, const Progress& progress)
{
    Database& sys = dm.conSys;
    RequireRight(sys, dm.Session.OperatorName, PermissionCode::CarryForward);
    const QString refusal = CheckCarryForward(dm, in);
    if (!refusal.isEmpty())
        throw VelmarError(refusal);
    if (!in.unfinishedAccepted) {
        const QString unfinished = UnfinishedYearText(CarryReadiness(dm, in.source));
        if (!unfinished.isEmpty())
            throw VelmarError(unfinished);
    }
    const AccountSetRecord source = LoadAccountSet(sys, in.source);
    Engine& engine = dm.engine();
    const QString target = AccountSetDatabaseName(in.code);
    // Refused before anything is written: the database of another set, or one left behind.
    if (engine.databaseExists(target))
        throw VelmarError(QStringLiteral("数据库") + target + QStringLiteral("已存在"));
    const int year = in.year.toInt();

    const std::unique_ptr<QTemporaryDir> work = PrivateWorkFolder(BackupWorkFolder());
    const QString bak = work->filePath(BakFileName(in.source));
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
            // The bank lines not yet reconciled go on into the new year before the vouchers go.
            CarryCashierItems(zt);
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
            // The fixed assets come along with their cards, last year's
            // depreciation taken into them, and start the new year at its first month.
            CarryAssetBookings(zt, year);
            zt.exec(QStringLiteral("delete from params where pid=?"), {Param::AssetMonth});
            WriteParam(zt, Param::CarriedFrom, carriedFromValue(source));
            t.commit();
        }
        Transaction listed(sys);
        // The new year starts in January whatever the day of the carry: the
        // ledger takes the set's first month from this date.
        sys.exec(QStringLiteral("insert into ztparam(ztcode,ztname,xyear,master,sdate,kmjs,kmc0,kmc1,kmc2,kmc3,kmc4,kmc5,"
                                "kmc6,pztype) select ?,?,?,master,?,kmjs,kmc0,kmc1,kmc2,kmc3,kmc4,kmc5,kmc6,pztype "
                                "from ztparam where ztcode=?"),
                 {in.code, in.name, in.year, QDate(year, 1, 1).toString(Qt::ISODate), in.source});
        dm.Log(QStringLiteral("从") + ListItem(source.code, source.name) + QStringLiteral("结转下年"));
        listed.commit();
    }
    made.keep();
    return result;
}

}
