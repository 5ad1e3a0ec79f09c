#include "sysadmin/accountsets.h"

#include "common/cashflowseed.h"
#include "common/connsettings.h"
#include "common/database.h"
#include "common/engine.h"
#include "common/errors.h"
#include "common/initializer.h"
#include "common/routines.h"
#include "sysadmin/dmmain.h"
#include "sysadmin/permissions.h"

namespace SysAdmin {

namespace {

int layoutTotal(int levels, const std::array<int, 6>& lengths)
{
    int total = 0;
    for (int k = 0; k < levels && k < 6; ++k)
        total += lengths[k];
    return total;
}

void writeVoucherTypes(Database& zt, const QStringList& names)
{
    zt.exec(QStringLiteral("delete from zz_pztype"));
    for (int i = 0; i < names.size(); ++i)
        zt.exec(QStringLiteral("insert into zz_pztype(tpcode,tpname) values(?,?)"), {QString::number(i), names[i]});
}

void writeParams(Database& zt, const AccountSetInput& in)
{
    WriteParam(zt, Param::Company, in.company);
    WriteParam(zt, Param::MakerMayReview, in.selfReview ? QStringLiteral("1") : QStringLiteral("0"));
}

void copyChart(Database& sys, Database& zt, int clsid)
{
    zt.exec(QStringLiteral("delete from zz_kmzd"));
    zt.exec(QStringLiteral("delete from zz_kmtype"));
    Query t = sys.exec(QStringLiteral("select tpcode,tpname from kmtype where clsid=? order by tpcode"), {clsid});
    while (t.next())
        zt.exec(QStringLiteral("insert into zz_kmtype(tpcode,tpname) values(?,?)"), {t.str(0), t.str(1)});
    Query k = sys.exec(QStringLiteral("select kmcode,kmname,hlpcode,kmtype,fx from kmdata where clsid=? order by kmcode"),
                       {clsid});
    while (k.next())
        zt.exec(QStringLiteral("insert into zz_kmzd(kmcode,kmname,hlpcode,kmtype,fx) values(?,?,?,?,?)"),
                {k.str(0), k.str(1), k.str(2), k.str(3), k.str(4)});
}

// ---- the chart's transfer definitions -------------------------------------------

struct DefinitionLine {
    QString kmcode, dfx, skmcode, sfx;
};

void writeDefinition(Database& zt, int pid, const QString& brief, const QString& pztp, bool profitAndLoss,
                     const QList<DefinitionLine>& lines)
{
    zt.exec(QStringLiteral("insert into zz_jzmaster(pid,brief,pztp,jzsy) values(?,?,?,?)"),
            {pid, brief, pztp, profitAndLoss ? 1 : 0});
    int xh = 0;
    for (const DefinitionLine& l : lines)
        zt.exec(QStringLiteral("insert into zz_jzdetail(pid,xh,brief,kmcode,hscode,dfx,skmcode,shscode,sfx,stype,svalue) "
                               "values(?,?,?,?,'',?,?,'',?,'0',0)"),
                {pid, ++xh, brief, l.kmcode, l.dfx, l.skmcode, l.sfx});
}

// The month-end and year-end transfers every set needs, from the codes of its
// own chart: 结转损益 moves each income and expense account (every leaf and
// item below it, "*") into 本年利润, and 结转本年利润 moves 本年利润 into
// 利润分配—未分配利润 (利润分配 itself when the chart has no such sub-account).
// A chart without 本年利润 or without 损益 accounts gets none of them.
void writeChartTransfers(Database& zt, int firstLevelLength)
{
    auto firstLevel = [&](const QString& sql, const QVariantList& params) {
        QList<QPair<QString, QString>> accounts; // code, side
        Query q = zt.exec(sql, params);
        while (q.next())
            if (q.str(0).size() == firstLevelLength)
                accounts << qMakePair(q.str(0), q.str(1));
        return accounts;
    };
    const auto profits = firstLevel(QStringLiteral("select kmcode,fx from zz_kmzd where kmname=? order by kmcode"),
                                    {QStringLiteral("本年利润")});
    const auto pnl = firstLevel(QStringLiteral("select k.kmcode,k.fx from zz_kmzd k join zz_kmtype t on t.tpcode=k.kmtype "
                                               "where t.tpname=? order by k.kmcode"),
                                {QStringLiteral("损益")});
    if (profits.isEmpty() || pnl.isEmpty())
        return;
    const QString profit = profits.first().first;
    // The transfer vouchers go under 转帐 where the preset has it, else the first type.
    QString pztp = zt.scalar(QStringLiteral("select tpcode from zz_pztype where tpname=?"), {QStringLiteral("转帐")}).toString();
    if (pztp.isEmpty())
        pztp = zt.scalar(QStringLiteral("select tpcode from zz_pztype order by tpcode limit 1")).toString();

    const QString J = QStringLiteral("J"), D = QStringLiteral("D");
    QList<DefinitionLine> income, incomeIn, expenseIn, expense;
    for (const auto& [code, side] : pnl) {
        const QString all = code + '*';
        if (side == D) {
            income << DefinitionLine{all, J, all, D};
            incomeIn << DefinitionLine{profit, D, code, D};
        } else {
            expenseIn << DefinitionLine{profit, J, code, J};
            expense << DefinitionLine{all, D, all, J};
        }
    }
    writeDefinition(zt, 1, QStringLiteral("结转损益"), pztp, true, income + incomeIn + expenseIn + expense);

    QString retained;
    const auto distribution = firstLevel(QStringLiteral("select kmcode,fx from zz_kmzd where kmname=? order by kmcode"),
                                         {QStringLiteral("利润分配")});
    if (!distribution.isEmpty()) {
        retained = distribution.first().first;
        Query q = zt.exec(QStringLiteral("select kmcode from zz_kmzd where kmname=? order by kmcode"),
                          {QStringLiteral("未分配利润")});
        while (q.next())
            if (q.str(0).startsWith(retained) && q.str(0).size() > retained.size()) {
                retained = q.str(0);
                break;
            }
        // A line books to a leaf only: a 利润分配 with sub-accounts but no 未分配利润 gets no year-end definition.
        if (retained == distribution.first().first
            && zt.exec(QStringLiteral("select kmcode from zz_kmzd where kmcode<>? and kmcode like ?")
                           + Database::likeEscapeClause(),
                       {retained, Database::likePrefix(retained)})
                   .next())
            retained.clear();
    }
    if (!retained.isEmpty())
        writeDefinition(zt, 2, QStringLiteral("结转本年利润"), pztp, false,
                        {DefinitionLine{profit, J, profit, D}, DefinitionLine{retained, D, profit, D}});
}

// The table a creation writes into its new database before anything else.
const QString HalfBuiltMark = QStringLiteral("velmar_halfbuilt");

// Left by a creation that never finished: marked, or without a single table
// (it ended before even the mark went in).
bool isHalfBuilt(Engine& engine, const QString& dbName)
{
    Database db = engine.open(dbName);
    const QStringList tables = db.handle().tables();
    return tables.isEmpty() || tables.contains(HalfBuiltMark, Qt::CaseInsensitive);
}

QVariant levelValue(const AccountSetInput& in, int k)
{
    // Levels beyond the set's count stay NULL.
    return k < in.levels ? QVariant(in.lengths[k]) : QVariant(QMetaType::fromType<int>());
}

AccountSetRecord recordOf(const Query& q)
{
    AccountSetRecord r;
    r.code = q.str(QStringLiteral("ztcode"));
    r.name = q.str(QStringLiteral("ztname"));
    r.xyear = q.str(QStringLiteral("xyear"));
    r.master = q.str(QStringLiteral("master"));
    r.sdate = q.str(QStringLiteral("sdate"));
    r.levels = int(q.i(QStringLiteral("kmjs")));
    for (int k = 0; k < 6; ++k)
        r.lengths[k] = int(q.i(QStringLiteral("kmc%1").arg(k + 1)));
    r.pzType = int(q.i(QStringLiteral("pztype")));
    return r;
}

} // namespace

QStringList VoucherTypePresetCaptions()
{
    return {QStringLiteral("记帐凭证"), QStringLiteral("收款、付款、转帐"), QStringLiteral("现收、现付、银收、银付、转帐"),
            QStringLiteral("自定义凭证类型")};
}

QStringList VoucherTypeNames(int pzType, const QStringList& customTypes)
{
    switch (pzType) {
    case 0:
        return {QStringLiteral("记帐")};
    case 1:
        return {QStringLiteral("收款"), QStringLiteral("付款"), QStringLiteral("转帐")};
    case 2:
        return {QStringLiteral("现收"), QStringLiteral("现付"), QStringLiteral("银收"), QStringLiteral("银付"),
                QStringLiteral("转帐")};
    default:
        return customTypes;
    }
}

// ---- validation ----------------------------------------------------------------

QString CheckLayout(int levels, const std::array<int, 6>& lengths)
{
    for (int k = 0; k < levels && k < 6; ++k)
        if (lengths[k] == 0)
            return QStringLiteral("有效科目长度不能为零");
    if (layoutTotal(levels, lengths) > MaxAccountCodeLength)
        return QStringLiteral("科目代码的总长度不能大于12");
    return {};
}

QString CheckCustomVoucherTypes(int pzType, const QStringList& customTypes)
{
    if (pzType != CustomVoucherTypePreset)
        return {};
    if (customTypes.isEmpty())
        return QStringLiteral("未填写凭证类型");
    if (customTypes.first() != QStringLiteral("记帐") && customTypes.first() != QStringLiteral("转帐"))
        return QStringLiteral("第一个类型必须是记帐或转帐");
    // Names are unique in the set's database; a repeat would stop the write
    // with the database's own words instead of this one.
    for (int i = 1; i < customTypes.size(); ++i)
        if (customTypes.indexOf(customTypes[i]) < i)
            return QStringLiteral("凭证类型[") + customTypes[i] + QStringLiteral("]重复");
    return {};
}

QString ValidateNewAccountSet(const AccountSetInput& in, const QStringList& existingCodes, int firstLevelLength)
{
    QString r = CheckLayout(in.levels, in.lengths);
    if (!r.isEmpty())
        return r;
    if (in.code.isEmpty())
        return QStringLiteral("请输入帐套编号");
    // The dialog takes digits only; the code names a database, so nothing else gets through here either.
    if (!IsAllDigits(in.code))
        return QStringLiteral("帐套编号只能是数字");
    if (in.code == QLatin1String("000"))
        return QStringLiteral("帐套编号不能再使用000");
    if (in.name.isEmpty())
        return QStringLiteral("请输入帐套名称");
    r = CheckCustomVoucherTypes(in.pzType, in.customTypes);
    if (!r.isEmpty())
        return r;
    if (existingCodes.contains(in.code))
        return QStringLiteral("帐套编号已存在");
    if (in.lengths[0] != firstLevelLength)
        return QStringLiteral("本会计制度第一级科目长度应为") + QString::number(firstLevelLength);
    return {};
}

QString ValidateModifiedAccountSet(const AccountSetInput& in)
{
    QString r = CheckLayout(in.levels, in.lengths);
    if (!r.isEmpty())
        return r;
    if (in.name.isEmpty())
        return QStringLiteral("请输入帐套名称");
    return CheckCustomVoucherTypes(in.pzType, in.customTypes);
}

QString CheckLayoutChange(Database& zt, const AccountSetRecord& old, int levels, const std::array<int, 6>& lengths)
{
    const int longest = int(zt.scalar(QStringLiteral("select coalesce(max(length(kmcode)),0) from zz_kmzd")).toLongLong());
    // The deepest level of the old layout that some account code reaches.
    int used = 0;
    int cumulative = 0;
    for (int k = 0; k < old.levels && k < 6; ++k) {
        cumulative += old.lengths[k];
        if (cumulative <= longest)
            used = k + 1;
    }
    if (levels < used)
        return QStringLiteral("已有%1级科目，科目分级不能少于%1").arg(used);
    for (int k = 0; k < used; ++k)
        if (lengths[k] != old.lengths[k])
            return QStringLiteral("第%1级科目已在使用，长度不能修改").arg(k + 1);
    return {};
}

QString VoucherTypeRowRefusal(const QString& name)
{
    return name.isEmpty() ? QStringLiteral("类型名称不能为空") : QString();
}

QString VoucherTypeAppendRefusal(int rowCount)
{
    return rowCount >= MaxVoucherTypes ? QStringLiteral("凭证类型不能超过10个") : QString();
}

// ---- lists ---------------------------------------------------------------------

QStringList OperatorNames(Database& sys)
{
    QStringList names;
    Query q = sys.exec(QStringLiteral("select opername from operator order by operno"));
    while (q.next())
        names << q.str(0);
    return names;
}

QStringList AccountingSystemItems(Database& sys)
{
    QStringList items;
    Query q = sys.exec(QStringLiteral("select clsid,clsname from kmclass order by clsid"));
    while (q.next())
        items << ListItem(q.str(0), q.str(1));
    return items;
}

int FirstLevelLength(Database& sys, int clsid)
{
    return int(sys.scalar(QStringLiteral("select kmfj from kmclass where clsid=?"), {clsid}).toLongLong());
}

QList<AccountSetRecord> AccountSets(Database& sys)
{
    QList<AccountSetRecord> rows;
    Query q = sys.exec(QStringLiteral("select * from ztparam order by ztcode"));
    while (q.next())
        rows << recordOf(q);
    return rows;
}

AccountSetRecord LoadAccountSet(Database& sys, const QString& code)
{
    Query q = sys.exec(QStringLiteral("select * from ztparam where ztcode=?"), {code});
    if (!q.next())
        throw VelmarError(QStringLiteral("帐套[") + code + QStringLiteral("]不存在"));
    return recordOf(q);
}

// ---- create --------------------------------------------------------------------

QString CheckNewAccountSet(Database& sys, const AccountSetInput& in)
{
    QStringList codes;
    for (const AccountSetRecord& r : AccountSets(sys))
        codes << r.code;
    return ValidateNewAccountSet(in, codes, FirstLevelLength(sys, in.clsid));
}

void CreateAccountSet(TdmSys& dm, const AccountSetInput& in)
{
    Database& sys = dm.conSys;
    RequireRight(sys, dm.Session.OperatorName, PermissionCode::NewAccountSet);
    if (in.code.isEmpty() || !IsAllDigits(in.code))
        throw VelmarError(QStringLiteral("帐套编号只能是数字"));
    Engine& engine = dm.engine();
    const QString dbName = AccountSetDatabaseName(in.code);
    const int year = in.start.year();

    Transaction listed(sys);
    // The row goes in first and is committed last: it claims the code, so a second
    // administrator creating the same code stops on the key before touching the database.
    QVariantList values{in.code, in.name, QString::number(year), in.master, in.start.toString(Qt::ISODate), in.levels,
                        layoutTotal(in.levels, in.lengths)};
    for (int k = 0; k < 6; ++k)
        values << levelValue(in, k);
    values << in.pzType;
    sys.exec(QStringLiteral("insert into ztparam(ztcode,ztname,xyear,master,sdate,kmjs,kmc0,kmc1,kmc2,kmc3,kmc4,kmc5,kmc6,"
                            "pztype) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
             values);

    // No row names this database, yet it may hold a set all the same (one that
    // a restore of an older system database no longer lists): only what an
    // interrupted creation left is built again.
    if (engine.databaseExists(dbName)) {
        if (!isHalfBuilt(engine, dbName))
            throw VelmarError(QStringLiteral("数据库") + dbName + QStringLiteral("已存在，不能用它创建新帐套"));
        const DatabaseClaim claim = engine.claimExclusive(dbName);
        engine.dropDatabase(dbName);
    }
    engine.createDatabase(dbName);
    // Should the drop fail too, the database is left without a row, but
    // marked; the next creation with this code rebuilds it.
    HalfBuiltDatabase made(engine, dbName);
    {
        Database zt = engine.open(dbName);
        // Committed before the work, gone with its commit: a creation ended
        // half-way (the program killed) leaves the mark behind.
        zt.exec(QStringLiteral("create table %1(started text)").arg(HalfBuiltMark));
        Transaction built(zt);
        zt.exec(QStringLiteral("drop table %1").arg(HalfBuiltMark));
        // Schema, parameter rows and the twelve periods of the start year.
        Initializer::LayAccountSetTemplate(zt, year);
        writeVoucherTypes(zt, VoucherTypeNames(in.pzType, in.customTypes));
        writeParams(zt, in);
        copyChart(sys, zt, in.clsid);
        CashFlowSeed::LayItems(zt, in.clsid);
        writeChartTransfers(zt, in.lengths[0]);
        // The set's statements follow the chart it was made from.
        WriteParam(zt, Param::Chart, QString::number(in.clsid));
        built.commit();
    }
    dm.Log(QStringLiteral("创建帐套[") + in.code + ']' + in.name);
    listed.commit();
    made.keep();
}

// ---- modify --------------------------------------------------------------------

AccountSetDetails LoadAccountSetDetails(TdmSys& dm, const QString& code)
{
    AccountSetDetails d;
    d.record = LoadAccountSet(dm.conSys, code);
    Database& zt = dm.OpenAccountSet(code);
    d.company = ReadParam(zt, Param::Company);
    d.selfReview = ReadParam(zt, Param::MakerMayReview) == QLatin1String("1");
    if (d.record.pzType == CustomVoucherTypePreset) {
        Query q = zt.exec(QStringLiteral("select tpname from zz_pztype order by tpcode"));
        while (q.next())
            d.customTypes << q.str(0);
    }
    if (d.customTypes.isEmpty())
        d.customTypes << QStringLiteral("记帐");
    return d;
}

QString CheckModifiedAccountSet(Database& zt, const AccountSetRecord& old, const AccountSetInput& in)
{
    const QString r = ValidateModifiedAccountSet(in);
    if (!r.isEmpty())
        return r;
    return CheckLayoutChange(zt, old, in.levels, in.lengths);
}

void ModifyAccountSet(TdmSys& dm, const AccountSetInput& in)
{
    Database& sys = dm.conSys;
    RequireRight(sys, dm.Session.OperatorName, PermissionCode::ModifyAccountSet);
    const AccountSetRecord old = LoadAccountSet(sys, in.code);
    Database& zt = dm.OpenAccountSet(in.code);
    const QString refusal = CheckModifiedAccountSet(zt, old, in);
    if (!refusal.isEmpty())
        throw VelmarError(refusal);

    // Two databases cannot share one transaction. The set's own rows are
    // committed first and the system row last; should the system side fail,
    // the set's rows are put back as they were, so that the list and the set
    // never disagree about the voucher types.
    QList<QPair<QString, QString>> oldTypes;
    {
        Query q = zt.exec(QStringLiteral("select tpcode,tpname from zz_pztype"));
        while (q.next())
            oldTypes << qMakePair(q.str(0), q.str(1));
    }
    AccountSetInput oldParams;
    oldParams.company = ReadParam(zt, Param::Company);
    oldParams.selfReview = ReadParam(zt, Param::MakerMayReview) == QLatin1String("1");
    {
        Transaction types(zt);
        writeVoucherTypes(zt, VoucherTypeNames(in.pzType, in.customTypes));
        writeParams(zt, in);
        types.commit();
    }
    try {
        Transaction listed(sys);
        QVariantList values{in.name, in.master, in.levels, layoutTotal(in.levels, in.lengths)};
        for (int k = 0; k < 6; ++k)
            values << in.lengths[k];
        values << in.pzType << in.code;
        sys.exec(QStringLiteral("update ztparam set ztname=?,master=?,kmjs=?,kmc0=?,kmc1=?,kmc2=?,kmc3=?,kmc4=?,kmc5=?,kmc6=?,"
                                "pztype=? where ztcode=?"),
                 values);
        dm.Log(QStringLiteral("修改帐套[") + in.code + ']' + in.name);
        listed.commit();
    } catch (...) {
        try {
            Transaction back(zt);
            zt.exec(QStringLiteral("delete from zz_pztype"));
            for (const auto& [tpcode, tpname] : std::as_const(oldTypes))
                zt.exec(QStringLiteral("insert into zz_pztype(tpcode,tpname) values(?,?)"), {tpcode, tpname});
            writeParams(zt, oldParams);
            back.commit();
        } catch (const VelmarError& e) {
            qWarning("account set %s: voucher types not restored: %s", qPrintable(in.code), qPrintable(e.message()));
        }
        throw;
    }
}

// ---- delete --------------------------------------------------------------------

QString DeleteRefusal(Database& sys)
{
    if (sys.scalar(QStringLiteral("select count(*) from ztparam")).toLongLong() < 2)
        return QStringLiteral("至少要保留一个帐套");
    return {};
}

void DeleteAccountSet(TdmSys& dm, const QString& code)
{
    Database& sys = dm.conSys;
    RequireRight(sys, dm.Session.OperatorName, PermissionCode::DeleteAccountSet);
    Engine& engine = dm.engine();
    const QString dbName = AccountSetDatabaseName(code);

    Transaction listed(sys);
    // Two administrators deleting at once must not remove the last two sets.
    sys.lockForWrite(QStringLiteral("ztparam"));
    // Another administrator may have deleted it since the list was read:
    // nothing to drop and nothing to log.
    if (!sys.exec(QStringLiteral("select ztcode from ztparam where ztcode=?"), {code}).next())
        throw VelmarError(QStringLiteral("帐套[") + code + QStringLiteral("]已被删除"));
    const QString refusal = DeleteRefusal(sys);
    if (!refusal.isEmpty())
        throw VelmarError(refusal);
    // Row and log entry are written first and committed only once the database is
    // gone: a failed drop leaves the set listed, a failed log write drops nothing.
    sys.exec(QStringLiteral("delete from ztparam where ztcode=?"), {code});
    dm.Log(QStringLiteral("删除帐套") + code);
    if (dm.conZt.isValid() && dm.conZt.name() == dbName)
        dm.conZt = Database();
    // A program still working in the set would go on writing into a database
    // that is gone: refused while anyone has it open.
    const DatabaseClaim claim = engine.claimExclusive(dbName);
    KillDatabaseSessions(engine, dbName);
    engine.dropDatabase(dbName);
    try {
        listed.commit();
    } catch (const VelmarError&) {
        // The database is gone; its row must not outlive it, log entry or not.
        try {
            sys.exec(QStringLiteral("rollback"));
        } catch (const VelmarError&) {
        }
        sys.exec(QStringLiteral("delete from ztparam where ztcode=?"), {code});
    }
}

}
