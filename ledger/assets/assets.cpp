#include "ledger/assets/assets.h"

#include <QHash>
#include <QSet>
#include <algorithm>

#include "common/activitylog.h"
#include "common/database.h"
#include "common/errors.h"
#include "common/routines.h"
#include "ledger/periodend/transfer.h"
#include "ledger/vouchers/voucher.h"

namespace {

constexpr int AssetMonthParam = Param::AssetMonth;
constexpr int AssetVoucherTypeParam = Param::AssetVoucherType;
// "2026:4": the account year and month the module started in (params.pid 42).
constexpr int AssetStartParam = 42;

QString isoDate(const QDate& d) { return d.isValid() ? d.toString(Qt::ISODate) : QString(); }
QDate fromIso(const QString& s) { return QDate::fromString(s, Qt::ISODate); }
int monthKey(int year, int month) { return year * 100 + month; }
QString firstDay(int year, int month) { return isoDate(QDate(year, month, 1)); }

[[noreturn]] void refuse(const QString& text) { throw VelmarError(text); }

void checkLeafAccount(Database& zt, const QString& code, const QString& what)
{
    if (code.trimmed().isEmpty())
        refuse(QStringLiteral("请选择%1").arg(what));
    if (!AccountExists(zt, code))
        refuse(QStringLiteral("%1%2不存在").arg(what, code));
    if (HasSubAccounts(zt, code))
        refuse(QStringLiteral("%1%2不是末级科目").arg(what, code));
}

void checkCodeAndName(const QString& code, const QString& name)
{
    if (code.trimmed().isEmpty())
        refuse(QStringLiteral("代码不能为空"));
    if (name.trimmed().isEmpty())
        refuse(QStringLiteral("名称不能为空"));
}

bool used(Database& zt, const QString& sql, const QString& code) { return zt.exec(sql, {code}).next(); }

QString sharesText(const QList<AssetShare>& shares)
{
    QStringList parts;
    for (const AssetShare& s : shares)
        parts << s.department + ':' + QString::number(s.share, 'g', 12);
    return parts.join(';');
}

QList<AssetShare> parseShares(const QString& text)
{
    QList<AssetShare> shares;
    for (const QString& part : text.split(';', Qt::SkipEmptyParts)) {
        const int colon = part.lastIndexOf(':');
        AssetShare s;
        s.department = colon < 0 ? part : part.left(colon);
        s.share = colon < 0 ? 100 : part.mid(colon + 1).toDouble();
        shares << s;
    }
    return shares;
}

void checkShares(Database& zt, const QList<AssetShare>& shares)
{
    if (shares.isEmpty())
        refuse(QStringLiteral("请选择使用部门"));
    double total = 0;
    QSet<QString> seen;
    for (const AssetShare& s : shares) {
        if (!used(zt, QStringLiteral("select bmcode from fa_bm where bmcode=?"), s.department))
            refuse(QStringLiteral("使用部门%1不存在").arg(s.department));
        if (seen.contains(s.department))
            refuse(QStringLiteral("使用部门%1重复").arg(s.department));
        seen.insert(s.department);
        if (s.share <= 0)
            refuse(QStringLiteral("使用部门%1的分摊比例必须大于0").arg(s.department));
        total += s.share;
    }
    if (std::abs(total - 100) > 1e-6)
        refuse(QStringLiteral("使用部门的分摊比例合计必须为100%"));
}

QList<AssetShare> cardShares(Database& zt, qint64 id)
{
    QList<AssetShare> shares;
    Query q = zt.exec(QStringLiteral("select bmcode,share from fa_cardbm where cardid=? order by bmcode"), {id});
    while (q.next())
        shares << AssetShare{q.str(0), q.d(1)};
    return shares;
}

// The card's columns in the order readCard reads them: by position, as a
// month's run reads thousands of cards and a name costs a look-up each time.
const QString CardColumns = QStringLiteral(
    "cardid,cardno,cardname,lbcode,zkcode,indate,adddate,addfs,yz,ljzj0,used0,life,rate,method,gzl,gzl0,outdate,"
    "outfs,addpid,outpid,bljzj,bused");

QString selectCards(const QString& tail) { return QStringLiteral("select ") + CardColumns + QStringLiteral(" from fa_card ") + tail; }

AssetCard readCard(const Query& q)
{
    AssetCard c;
    c.id = q.i(0);
    c.code = q.str(1);
    c.name = q.str(2);
    c.category = q.str(3);
    c.status = q.str(4);
    c.inUse = fromIso(q.str(5));
    c.added = fromIso(q.str(6));
    c.addWay = q.str(7);
    c.value = q.d(8);
    c.accumulated0 = q.d(9);
    c.used0 = int(q.i(10));
    c.life = int(q.i(11));
    c.rate = q.d(12);
    c.method = int(q.i(13));
    c.totalUnits = q.d(14);
    c.units0 = q.d(15);
    c.disposed = fromIso(q.str(16));
    c.outWay = q.str(17);
    c.addPid = q.i(18);
    c.outPid = q.i(19);
    return c;
}

std::optional<AssetCategory> category(Database& zt, const QString& code)
{
    for (const AssetCategory& c : AssetCategories(zt))
        if (c.code == code)
            return c;
    return std::nullopt;
}

std::optional<AssetWay> way(Database& zt, const QString& code)
{
    for (const AssetWay& w : AssetWays(zt))
        if (w.code == code)
            return w;
    return std::nullopt;
}

void checkTerms(int method, int life, double rate, double totalUnits)
{
    if (!IsDepreciationMethod(method))
        refuse(QStringLiteral("请选择折旧方法"));
    if (method != int(DepreciationMethod::Units) && life <= 0)
        refuse(QStringLiteral("使用年限（月）必须大于0"));
    if (MethodNeedsWholeYears(method) && life % 12 != 0)
        refuse(QStringLiteral("%1的使用年限必须是整年（12的倍数月）").arg(DepreciationMethodName(method)));
    if (rate < 0 || rate >= 100)
        refuse(QStringLiteral("净残值率必须在0到100之间"));
    if (method == int(DepreciationMethod::Units) && totalUnits <= 0)
        refuse(QStringLiteral("工作量法的工作总量必须大于0"));
}

// The card's own fields, as every way of entering one checks them.
void checkCard(Database& zt, AssetCard& card)
{
    card.code = card.code.trimmed();
    checkCodeAndName(card.code, card.name);
    if (!category(zt, card.category))
        refuse(QStringLiteral("请选择资产类别"));
    if (!used(zt, QStringLiteral("select zkcode from fa_zk where zkcode=?"), card.status))
        refuse(QStringLiteral("请选择使用状况"));
    checkShares(zt, card.departments);
    if (!card.inUse.isValid())
        refuse(QStringLiteral("请输入开始使用日期"));
    card.value = RoundMoney(card.value);
    card.accumulated0 = RoundMoney(card.accumulated0);
    if (card.value <= 0)
        refuse(QStringLiteral("原值必须大于0"));
    checkTerms(card.method, card.life, card.rate, card.totalUnits);
    if (card.accumulated0 < 0 || card.used0 < 0 || card.units0 < 0)
        refuse(QStringLiteral("累计折旧、已计提月份和已完成工作量不能为负数"));
    AssetTerms t;
    t.value = card.value;
    t.rate = card.rate;
    if (card.accumulated0 > RoundMoney(card.value - t.residual()) + 0.001)
        refuse(QStringLiteral("累计折旧不能大于原值减净残值"));
    if (card.method != int(DepreciationMethod::Units) && card.used0 > card.life)
        refuse(QStringLiteral("已计提月份不能大于使用年限"));
}

qint64 insertCard(Database& zt, const AssetCard& c)
{
    if (used(zt, QStringLiteral("select cardid from fa_card where cardno=?"), c.code))
        refuse(QStringLiteral("卡片编号%1已存在").arg(c.code));
    zt.lockForWrite(QStringLiteral("fa_card"));
    const qint64 id = zt.scalar(QStringLiteral("select coalesce(max(cardid),0)+1 from fa_card")).toLongLong();
    zt.exec(QStringLiteral("insert into fa_card(cardid,cardno,cardname,lbcode,zkcode,indate,adddate,addfs,addpid,yz,"
                           "ljzj0,used0,life,rate,method,gzl,gzl0,bljzj,bused) "
                           "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
            {id, c.code, c.name.trimmed(), c.category, c.status, isoDate(c.inUse), isoDate(c.added), c.addWay, c.addPid,
             c.value, c.accumulated0, c.used0, c.life, c.rate, c.method, c.totalUnits, c.units0, c.accumulated0,
             c.used0});
    for (const AssetShare& s : c.departments)
        zt.exec(QStringLiteral("insert into fa_cardbm(cardid,bmcode,share) values(?,?,?)"), {id, s.department, s.share});
    return id;
}

bool anyRun(Database& zt) { return zt.exec(QStringLiteral("select xyear from fa_run limit 1")).next(); }

QString voucherTypeOr(Database& zt, const QString& pztp)
{
    const QString type = pztp.isEmpty() ? DepreciationVoucherType(zt) : pztp;
    if (!zt.exec(QStringLiteral("select tpcode from zz_pztype where tpcode=?"), {type}).next())
        refuse(QStringLiteral("凭证类型不存在，请选择凭证类型"));
    return type;
}

// A date the module may book: in its open month of the account year.
void checkModuleDate(Database& zt, const SessionContext& session, const QDate& date)
{
    const int month = AssetMonth(zt, session);
    if (!date.isValid() || date.year() != session.AccountYear || date.month() != month)
        refuse(QStringLiteral("日期必须在固定资产的当前期间（第%1期）内").arg(month));
    if (IsPeriodEnded(zt, month))
        refuse(QStringLiteral("第%1期已结账").arg(month));
}

// The "新增凭证" entry of a voucher saved inside the module's transaction,
// written once that transaction has committed: a run rolled back leaves no
// entry of a voucher that never existed. A log that cannot be written leaves
// the committed work as it is.
void logVoucher(Database* sys, const SessionContext& session, const TransferOutcome& saved)
{
    if (!sys || saved.pendingLog.isEmpty())
        return;
    try {
        WriteActivityLog(*sys, session.OperatorName, session.AccountSetName, saved.pendingLog);
    } catch (const VelmarError& e) {
        qWarning("voucher %lld saved, activity log not written: %s", saved.pid, qPrintable(e.message()));
    }
}

// Saves a voucher the module made, inside the caller's transaction; throws the refusal.
TransferOutcome saveModuleVoucher(Database& zt, Database* sys, const SessionContext& session, const QString& pztp,
                                  const QDate& date, const QList<TransferLine>& lines, const QDate& today, int mark)
{
    const TransferOutcome saved = SaveTransferVoucher(zt, sys, session, pztp, date, lines, today, mark);
    if (saved.kind != TransferOutcome::Kind::Done)
        refuse(saved.message);
    return saved;
}

TransferLine line(const QString& brief, const QString& kmcode, double debit, double credit, const QString& hscode = {})
{
    TransferLine l;
    l.brief = brief;
    l.kmcode = kmcode;
    l.hscode = hscode;
    l.jje = RoundMoney(debit);
    l.dje = RoundMoney(credit);
    l.dfx = IsZeroAmount(l.jje) ? QStringLiteral("D") : QStringLiteral("J");
    return l;
}

ProcedureOutcome refusalOf(const VelmarError& e) { return ProcedureOutcome::Refusal(e.message()); }

// ---- the month's computation ----------------------------------------------------------

struct CardState {
    AssetCard card;
    AssetTerms terms;
    AssetPosition at;
    QList<AssetShare> shares;
    QString status;
};

struct PendingChange {
    qint64 id = 0;
    qint64 card = 0;
    QString kind, value;
};

// Applies a change to the card's terms as from the month: the straight-line
// amount is worked out again from where the card stands then.
void applyChange(CardState& s, const QString& kind, const QString& value)
{
    if (kind == QLatin1String("bm"))
        s.shares = parseShares(value);
    else if (kind == QLatin1String("zk"))
        s.status = value;
    else {
        if (kind == QLatin1String("life"))
            s.terms.life = value.toInt();
        else if (kind == QLatin1String("method"))
            s.terms.method = value.toInt();
        else if (kind == QLatin1String("rate"))
            s.terms.rate = value.toDouble();
        else if (kind == QLatin1String("yz"))
            s.terms.value = value.toDouble();
        s.terms.basisAccumulated = s.at.accumulated;
        s.terms.basisUsed = s.at.used;
    }
}

struct FreshMonth {
    QList<CardState> states;        // every card in service in the month, changes applied
    QList<PendingChange> changes;   // the changes that take effect in the month
    QList<DepreciationRow> rows;
};

FreshMonth computeFresh(Database& zt, int year, int month)
{
    FreshMonth m;
    const QString first = firstDay(year, month);
    const int key = monthKey(year, month);
    QHash<QString, AssetCategory> categories;
    for (const AssetCategory& c : AssetCategories(zt))
        categories.insert(c.code, c);
    QSet<QString> depreciating;
    for (const AssetStatus& s : AssetStatuses(zt))
        if (s.depreciates)
            depreciating.insert(s.code);

    struct History {
        double amount = 0;
        int months = 0;
        double units = 0;
    };
    QHash<qint64, History> history;
    Query h = zt.exec(QStringLiteral("select cardid,sum(zje),count(*),sum(gzl) from fa_zj where xyear*100+xmonth<? "
                                     "group by cardid"),
                      {key});
    while (h.next())
        history.insert(h.i(0), History{h.d(1), int(h.i(2)), h.d(3)});
    QHash<qint64, QList<AssetShare>> shares;
    Query b = zt.exec(QStringLiteral("select cardid,bmcode,share from fa_cardbm order by cardid,bmcode"));
    while (b.next())
        shares[b.i(0)] << AssetShare{b.str(1), b.d(2)};
    QHash<qint64, double> units;
    Query u = zt.exec(QStringLiteral("select cardid,gzl from fa_gzl where xyear=? and xmonth=?"), {year, month});
    while (u.next())
        units.insert(u.i(0), u.d(1));
    QHash<qint64, QList<PendingChange>> changes;
    Query c = zt.exec(QStringLiteral("select chid,cardid,kind,newvalue from fa_change where applied=0 "
                                     "and xyear*100+xmonth<=? order by chid"),
                      {key});
    while (c.next())
        changes[c.i(1)] << PendingChange{c.i(0), c.i(1), c.str(2), c.str(3)};

    // In service in the month: on the books before it began, and not disposed of before it.
    Query q = zt.exec(selectCards(QStringLiteral("where adddate<? and (outdate='' or outdate>=?) order by cardno")),
                      {first, first});
    while (q.next()) {
        CardState s;
        s.card = readCard(q);
        s.status = s.card.status;
        s.shares = shares.value(s.card.id);
        s.terms.method = s.card.method;
        s.terms.value = s.card.value;
        s.terms.rate = s.card.rate;
        s.terms.life = s.card.life;
        s.terms.totalUnits = s.card.totalUnits;
        s.terms.basisAccumulated = q.d(20);
        s.terms.basisUsed = int(q.i(21));
        const History hi = history.value(s.card.id);
        s.at.accumulated = RoundMoney(s.card.accumulated0 + hi.amount);
        s.at.used = s.card.used0 + hi.months;
        s.at.unitsDone = s.card.units0 + hi.units;
        const QList<PendingChange> cardChanges = changes.value(s.card.id);
        for (const PendingChange& p : cardChanges)
            applyChange(s, p.kind, p.value);
        if (!depreciating.contains(s.status))
            continue;
        if (RoundMoney(s.terms.value - s.terms.residual() - s.at.accumulated) <= 0)
            continue; // fully depreciated: no more months counted
        // The run writes these cards' changes with their rows; the others' it applies on their own.
        m.changes += cardChanges;
        DepreciationRow r;
        r.cardId = s.card.id;
        r.code = s.card.code;
        r.name = s.card.name;
        r.category = s.card.category;
        r.zjkmcode = categories.value(s.card.category).zjkmcode;
        r.method = s.terms.method;
        r.value = s.terms.value;
        r.accumulatedBefore = s.at.accumulated;
        r.units = s.terms.method == int(DepreciationMethod::Units) ? units.value(s.card.id) : 0;
        r.amount = MonthDepreciation(s.terms, s.at, r.units);
        r.departments = s.shares;
        m.rows << r;
        m.states << s;
    }
    return m;
}

DepreciationPlan planOf(Database& zt, int year, int month, QList<DepreciationRow> rows)
{
    DepreciationPlan p;
    p.year = year;
    p.month = month;
    p.rows = std::move(rows);
    QHash<QString, AssetDepartment> departments;
    for (const AssetDepartment& d : AssetDepartments(zt))
        departments.insert(d.code, d);
    QMap<QPair<QString, QString>, AllocationRow> byKey; // (account, department)
    for (const DepreciationRow& r : p.rows) {
        if (IsZeroAmount(r.amount))
            continue;
        QList<double> shares;
        for (const AssetShare& s : r.departments)
            shares << s.share;
        const QList<double> parts = SplitByShares(r.amount, shares);
        for (int i = 0; i < parts.size(); ++i) {
            const AssetDepartment d = departments.value(r.departments.at(i).department);
            AllocationRow& a = byKey[{d.kmcode, d.code}];
            a.department = d.code;
            a.departmentName = d.name;
            a.kmcode = d.kmcode;
            a.amount = RoundMoney(a.amount + parts.at(i));
        }
        p.credits[r.zjkmcode] = RoundMoney(p.credits.value(r.zjkmcode) + r.amount);
        p.total = RoundMoney(p.total + r.amount);
    }
    QHash<QString, QString> names, types;
    for (auto it = byKey.begin(); it != byKey.end(); ++it) {
        AllocationRow a = it.value();
        if (!names.contains(a.kmcode)) {
            names.insert(a.kmcode, AccountFullName(zt, a.kmcode));
            types.insert(a.kmcode, AccountHsTypes(zt, a.kmcode));
        }
        a.kmname = names.value(a.kmcode);
        const QString item = departments.value(a.department).hscode;
        // The department item goes on the line when the account keeps that item type.
        if (!item.isEmpty() && types.value(a.kmcode) == item.section(':', 0, 0))
            a.hscode = item;
        if (!IsZeroAmount(a.amount))
            p.allocation << a;
    }
    return p;
}

QList<DepreciationRow> storedRows(Database& zt, int year, int month)
{
    QHash<QString, QString> zjAccounts;
    for (const AssetCategory& c : AssetCategories(zt))
        zjAccounts.insert(c.code, c.zjkmcode);
    QList<DepreciationRow> rows;
    Query q = zt.exec(QStringLiteral("select c.cardid,c.cardno,c.cardname,c.lbcode,c.method,c.yz,c.ljzj0,z.zje,z.gzl,z.bmtext,"
                                     "(select coalesce(sum(p.zje),0) from fa_zj p where p.cardid=z.cardid "
                                     "and p.xyear*100+p.xmonth<?) "
                                     "from fa_zj z join fa_card c on c.cardid=z.cardid "
                                     "where z.xyear=? and z.xmonth=? order by c.cardno"),
                      {monthKey(year, month), year, month});
    while (q.next()) {
        DepreciationRow r;
        r.cardId = q.i(0);
        r.code = q.str(1);
        r.name = q.str(2);
        r.category = q.str(3);
        r.zjkmcode = zjAccounts.value(r.category);
        r.method = int(q.i(4));
        r.value = q.d(5);
        r.accumulatedBefore = RoundMoney(q.d(6) + q.d(10));
        r.amount = q.d(7);
        r.units = q.d(8);
        r.departments = parseShares(q.str(9));
        rows << r;
    }
    return rows;
}

} // namespace

// ---- code lists --------------------------------------------------------------------

QList<AssetCategory> AssetCategories(Database& zt)
{
    QList<AssetCategory> list;
    Query q = zt.exec(QStringLiteral("select lbcode,lbname,life,rate,method,kmcode,zjkmcode from fa_lb order by lbcode"));
    while (q.next())
        list << AssetCategory{q.str(0), q.str(1), int(q.i(2)), q.d(3), int(q.i(4)), q.str(5), q.str(6)};
    return list;
}

QList<AssetDepartment> AssetDepartments(Database& zt)
{
    QList<AssetDepartment> list;
    Query q = zt.exec(QStringLiteral("select bmcode,bmname,hscode,kmcode from fa_bm order by bmcode"));
    while (q.next())
        list << AssetDepartment{q.str(0), q.str(1), q.str(2), q.str(3)};
    return list;
}

QList<AssetWay> AssetWays(Database& zt)
{
    QList<AssetWay> list;
    Query q = zt.exec(QStringLiteral("select fscode,fsname,kind,kmcode from fa_fs order by fscode"));
    while (q.next())
        list << AssetWay{q.str(0), q.str(1), int(q.i(2)), q.str(3)};
    return list;
}

QList<AssetStatus> AssetStatuses(Database& zt)
{
    QList<AssetStatus> list;
    Query q = zt.exec(QStringLiteral("select zkcode,zkname,zjflag from fa_zk order by zkcode"));
    while (q.next())
        list << AssetStatus{q.str(0), q.str(1), q.i(2) == 1};
    return list;
}

void SaveAssetCategory(Database& zt, const AssetCategory& c)
{
    checkCodeAndName(c.code, c.name);
    checkTerms(c.method, c.life, c.rate, 1);
    checkLeafAccount(zt, c.kmcode, QStringLiteral("固定资产科目"));
    checkLeafAccount(zt, c.zjkmcode, QStringLiteral("累计折旧科目"));
    Transaction t(zt);
    zt.exec(QStringLiteral("delete from fa_lb where lbcode=?"), {c.code.trimmed()});
    zt.exec(QStringLiteral("insert into fa_lb(lbcode,lbname,life,rate,method,kmcode,zjkmcode) values(?,?,?,?,?,?,?)"),
            {c.code.trimmed(), c.name.trimmed(), c.life, c.rate, c.method, c.kmcode, c.zjkmcode});
    t.commit();
}

void SaveAssetDepartment(Database& zt, const AssetDepartment& d)
{
    checkCodeAndName(d.code, d.name);
    checkLeafAccount(zt, d.kmcode, QStringLiteral("折旧费用科目"));
    if (!d.hscode.isEmpty()) {
        const QString type = d.hscode.section(':', 0, 0), item = d.hscode.section(':', 1);
        if (!zt.exec(QStringLiteral("select hscode from zz_hsxm where tpcode=? and hscode=?"), {type, item}).next())
            refuse(QStringLiteral("核算项目%1不存在").arg(d.hscode));
    }
    // The voucher line carries the department item or none: an account that
    // keeps any other item type could not take it.
    const QString types = AccountHsTypes(zt, d.kmcode);
    if (!types.isEmpty() && (d.hscode.isEmpty() || types != d.hscode.section(':', 0, 0)))
        refuse(QStringLiteral("折旧费用科目%1设有其它核算项目，请选择不设核算项目或只按本部门核算的科目").arg(d.kmcode));
    Transaction t(zt);
    zt.exec(QStringLiteral("delete from fa_bm where bmcode=?"), {d.code.trimmed()});
    zt.exec(QStringLiteral("insert into fa_bm(bmcode,bmname,hscode,kmcode) values(?,?,?,?)"),
            {d.code.trimmed(), d.name.trimmed(), d.hscode, d.kmcode});
    t.commit();
}

void SaveAssetWay(Database& zt, const AssetWay& w)
{
    checkCodeAndName(w.code, w.name);
    if (w.kind != 1 && w.kind != 2)
        refuse(QStringLiteral("请选择增加或减少"));
    checkLeafAccount(zt, w.kmcode, QStringLiteral("对方科目"));
    Transaction t(zt);
    zt.exec(QStringLiteral("delete from fa_fs where fscode=?"), {w.code.trimmed()});
    zt.exec(QStringLiteral("insert into fa_fs(fscode,fsname,kind,kmcode) values(?,?,?,?)"),
            {w.code.trimmed(), w.name.trimmed(), w.kind, w.kmcode});
    t.commit();
}

void SaveAssetStatus(Database& zt, const AssetStatus& s)
{
    checkCodeAndName(s.code, s.name);
    Transaction t(zt);
    zt.exec(QStringLiteral("delete from fa_zk where zkcode=?"), {s.code.trimmed()});
    zt.exec(QStringLiteral("insert into fa_zk(zkcode,zkname,zjflag) values(?,?,?)"),
            {s.code.trimmed(), s.name.trimmed(), s.depreciates ? 1 : 0});
    t.commit();
}

void DeleteAssetCategory(Database& zt, const QString& code)
{
    if (used(zt, QStringLiteral("select cardid from fa_card where lbcode=?"), code))
        refuse(QStringLiteral("资产类别%1已有资产卡片，不能删除").arg(code));
    zt.exec(QStringLiteral("delete from fa_lb where lbcode=?"), {code});
}

void DeleteAssetDepartment(Database& zt, const QString& code)
{
    if (used(zt, QStringLiteral("select cardid from fa_cardbm where bmcode=?"), code))
        refuse(QStringLiteral("使用部门%1已有资产卡片，不能删除").arg(code));
    zt.exec(QStringLiteral("delete from fa_bm where bmcode=?"), {code});
}

void DeleteAssetWay(Database& zt, const QString& code)
{
    if (used(zt, QStringLiteral("select cardid from fa_card where addfs=? or outfs=?"), code)
        || zt.exec(QStringLiteral("select cardid from fa_card where addfs=? or outfs=?"), {code, code}).next())
        refuse(QStringLiteral("增减方式%1已被使用，不能删除").arg(code));
    zt.exec(QStringLiteral("delete from fa_fs where fscode=?"), {code});
}

void DeleteAssetStatus(Database& zt, const QString& code)
{
    if (used(zt, QStringLiteral("select cardid from fa_card where zkcode=?"), code))
        refuse(QStringLiteral("使用状况%1已被使用，不能删除").arg(code));
    zt.exec(QStringLiteral("delete from fa_zk where zkcode=?"), {code});
}

// ---- the module's month ------------------------------------------------------------

bool AssetsInUse(Database& zt) { return zt.exec(QStringLiteral("select cardid from fa_card limit 1")).next(); }

namespace {

// The start recorded for this account year; 0 when none is (a carried-forward
// set holds last year's, which is not its own).
int recordedStart(Database& zt, const SessionContext& session)
{
    const QString kept = ReadParam(zt, AssetStartParam);
    if (kept.section(':', 0, 0).toInt() != session.AccountYear)
        return 0;
    const int month = kept.section(':', 1).toInt();
    return month >= 1 && month <= 12 ? month : 0;
}

void recordStart(Database& zt, const SessionContext& session, int month)
{
    WriteParam(zt, AssetStartParam, QStringLiteral("%1:%2").arg(session.AccountYear).arg(month));
}

// The module's month and start are fixed once it holds a card.
void fixStart(Database& zt, const SessionContext& session, int month)
{
    if (!ReadParam(zt, AssetMonthParam).isEmpty())
        return;
    WriteParam(zt, AssetMonthParam, QString::number(month));
    recordStart(zt, session, month);
}

} // namespace

int AssetMonth(Database& zt, const SessionContext& session)
{
    const QString kept = ReadParam(zt, AssetMonthParam);
    bool ok = false;
    const int month = kept.toInt(&ok);
    if (ok && month >= 1)
        return month;
    if (const int start = recordedStart(zt, session))
        return start;
    // Not started yet: a set that has been keeping its books for some months
    // starts the module in the first month the ledger still has open.
    const QVariant open = zt.scalar(QStringLiteral("select min(kjq) from zz_kjq where kjq>=? and coalesce(ended,0)<>1"),
                                    {std::max(1, session.StartMonth)});
    return open.isValid() && !open.isNull() && open.toInt() >= 1 ? open.toInt() : std::max(1, session.StartMonth);
}

int AssetStartMonth(Database& zt, const SessionContext& session)
{
    if (const int start = recordedStart(zt, session))
        return start;
    // A set that started the module before its start was recorded: its first
    // run of the year, else nothing before the open month.
    const int current = AssetMonth(zt, session);
    const QVariant first = zt.scalar(QStringLiteral("select min(xmonth) from fa_run where xyear=?"), {session.AccountYear});
    return first.isValid() && !first.isNull() && first.toInt() >= 1 ? std::min(first.toInt(), current) : current;
}

bool AssetStartMovable(Database& zt, const SessionContext& session)
{
    return AssetMonth(zt, session) == AssetStartMonth(zt, session)
           && !zt.exec(QStringLiteral("select xyear from fa_run limit 1")).next()
           && !zt.exec(QStringLiteral("select cardid from fa_card where addpid<>0 or outpid<>0 or outdate<>'' limit 1")).next()
           && !zt.exec(QStringLiteral("select chid from fa_change limit 1")).next();
}

void SetAssetStartMonth(Database& zt, const SessionContext& session, int month)
{
    if (month == AssetMonth(zt, session) && recordedStart(zt, session) == month)
        return;
    if (!AssetStartMovable(zt, session))
        refuse(QStringLiteral("固定资产已计提折旧、结帐或有资产增减变动，启用期间不能再改"));
    const int first = std::max(1, session.StartMonth);
    if (month < first || month > 12)
        refuse(QStringLiteral("启用期间必须在第%1期到第12期之间").arg(first));
    // The module could never close a month the ledger has closed after it.
    const QVariant closed =
        zt.scalar(QStringLiteral("select max(kjq) from zz_kjq where kjq>=? and ended=1"), {month});
    if (closed.isValid() && !closed.isNull() && closed.toInt() >= month)
        refuse(QStringLiteral("总帐第%1期已结账，固定资产须从第%2期或以后启用").arg(closed.toInt()).arg(closed.toInt() + 1));
    const QDate start(session.AccountYear, month, 1);
    for (const AssetCard& c : AssetCards(zt))
        if (c.inUse >= start)
            refuse(QStringLiteral("卡片%1的开始使用日期在第%2期或以后，不能从第%2期启用").arg(c.code).arg(month));
    Transaction t(zt);
    WriteParam(zt, AssetMonthParam, QString::number(month));
    recordStart(zt, session, month);
    t.commit();
}

// ---- cards -------------------------------------------------------------------------

QList<AssetCard> AssetCards(Database& zt)
{
    QHash<qint64, QList<AssetShare>> shares;
    Query b = zt.exec(QStringLiteral("select cardid,bmcode,share from fa_cardbm order by cardid,bmcode"));
    while (b.next())
        shares[b.i(0)] << AssetShare{b.str(1), b.d(2)};
    QList<AssetCard> cards;
    Query q = zt.exec(selectCards(QStringLiteral("order by cardno")));
    while (q.next()) {
        AssetCard c = readCard(q);
        c.departments = shares.value(c.id);
        cards << c;
    }
    return cards;
}

std::optional<AssetCard> LoadAssetCard(Database& zt, const QString& code)
{
    Query q = zt.exec(selectCards(QStringLiteral("where cardno=?")), {code});
    if (!q.next())
        return std::nullopt;
    AssetCard c = readCard(q);
    c.departments = cardShares(zt, c.id);
    return c;
}

qint64 SaveOpeningCard(Database& zt, const SessionContext& session, AssetCard card)
{
    checkCard(zt, card);
    const int startMonth = AssetMonth(zt, session);
    const QDate start(session.AccountYear, std::min(startMonth, 12), 1);
    if (card.inUse >= start)
        refuse(QStringLiteral("开始使用日期须在固定资产启用期间（第%1期）之前，启用后新增的资产请用资产增加录入").arg(startMonth));
    // An opening card depreciates from the set's first month.
    card.added = card.inUse;
    Transaction t(zt);
    const std::optional<AssetCard> old = LoadAssetCard(zt, card.code);
    if (old) {
        if (old->addPid != 0)
            refuse(QStringLiteral("卡片%1是资产增加录入的，不能在此修改").arg(card.code));
        if (zt.exec(QStringLiteral("select cardid from fa_zj where cardid=? limit 1"), {old->id}).next())
            refuse(QStringLiteral("卡片%1已计提过折旧，请用资产变动修改").arg(card.code));
        zt.exec(QStringLiteral("delete from fa_cardbm where cardid=?"), {old->id});
        zt.exec(QStringLiteral("delete from fa_card where cardid=?"), {old->id});
    } else if (anyRun(zt)) {
        refuse(QStringLiteral("已经计提过折旧，新的资产请用资产增加录入"));
    }
    const qint64 id = insertCard(zt, card);
    fixStart(zt, session, startMonth);
    t.commit();
    return id;
}

void DeleteAssetCard(Database& zt, const QString& code)
{
    const std::optional<AssetCard> card = LoadAssetCard(zt, code);
    if (!card)
        refuse(QStringLiteral("卡片%1不存在").arg(code));
    if (card->outPid != 0 || card->disposed.isValid()
        || zt.exec(QStringLiteral("select cardid from fa_zj where cardid=? limit 1"), {card->id}).next())
        refuse(QStringLiteral("卡片%1已有折旧或凭证，不能删除").arg(code));
    Transaction t(zt);
    // An asset added by mistake is taken back by deleting its card: the
    // vouchers of its addition and of its value changes go with it, as long
    // as no one has reviewed or posted them. One already deleted by hand is
    // no obstacle.
    QList<qint64> vouchers;
    if (card->addPid != 0)
        vouchers << card->addPid;
    Query ch = zt.exec(QStringLiteral("select pid from fa_change where cardid=? and pid<>0"), {card->id});
    while (ch.next())
        vouchers << ch.i(0);
    for (qint64 pid : vouchers) {
        Query v = zt.exec(QStringLiteral("select xmonth,checkflag,regflag,checkpsn from zz_pzmaster where pid=?")
                              + zt.forUpdateClause(),
                          {pid});
        if (!v.next())
            continue;
        const int month = int(v.i(0));
        if (v.i(1) != 0 || v.i(2) != 0 || !v.str(3).isEmpty())
            refuse(QStringLiteral("卡片%1的凭证已审核或过账，不能删除").arg(code));
        if (IsPeriodEnded(zt, month))
            refuse(QStringLiteral("第%1期已结账").arg(month));
        zt.exec(QStringLiteral("delete from zz_pzdetail where pid=?"), {pid});
        zt.exec(QStringLiteral("delete from zz_pzmaster where pid=?"), {pid});
    }
    zt.exec(QStringLiteral("delete from fa_cardbm where cardid=?"), {card->id});
    zt.exec(QStringLiteral("delete from fa_gzl where cardid=?"), {card->id});
    zt.exec(QStringLiteral("delete from fa_change where cardid=?"), {card->id});
    zt.exec(QStringLiteral("delete from fa_card where cardid=?"), {card->id});
    t.commit();
}

// ---- depreciation ------------------------------------------------------------------

void SaveMonthUnits(Database& zt, int year, int month, const QMap<QString, double>& units)
{
    Transaction t(zt);
    for (auto it = units.begin(); it != units.end(); ++it) {
        const std::optional<AssetCard> card = LoadAssetCard(zt, it.key());
        if (!card)
            refuse(QStringLiteral("卡片%1不存在").arg(it.key()));
        if (it.value() < 0)
            refuse(QStringLiteral("卡片%1的工作量不能为负数").arg(it.key()));
        zt.exec(QStringLiteral("delete from fa_gzl where xyear=? and xmonth=? and cardid=?"), {year, month, card->id});
        zt.exec(QStringLiteral("insert into fa_gzl(xyear,xmonth,cardid,gzl) values(?,?,?,?)"),
                {year, month, card->id, it.value()});
    }
    t.commit();
}

QMap<QString, double> MonthUnits(Database& zt, int year, int month)
{
    QMap<QString, double> units;
    Query q = zt.exec(QStringLiteral("select c.cardno,g.gzl from fa_gzl g join fa_card c on c.cardid=g.cardid "
                                     "where g.xyear=? and g.xmonth=?"),
                      {year, month});
    while (q.next())
        units.insert(q.str(0), q.d(1));
    return units;
}

bool DepreciationDone(Database& zt, int year, int month)
{
    return zt.exec(QStringLiteral("select pid from fa_run where xyear=? and xmonth=?"), {year, month}).next();
}

DepreciationPlan ComputeDepreciation(Database& zt, int year, int month)
{
    if (DepreciationDone(zt, year, month))
        return planOf(zt, year, month, storedRows(zt, year, month));
    return planOf(zt, year, month, computeFresh(zt, year, month).rows);
}

QString DepreciationVoucherType(Database& zt)
{
    const QString kept = ReadParam(zt, AssetVoucherTypeParam);
    QString first;
    Query q = zt.exec(QStringLiteral("select tpcode,tpname from zz_pztype order by tpcode"));
    QString transfer;
    while (q.next()) {
        if (q.str(0) == kept && !kept.isEmpty())
            return kept;
        if (first.isEmpty())
            first = q.str(0);
        if (transfer.isEmpty() && q.str(1).contains(QStringLiteral("转")))
            transfer = q.str(0);
    }
    return transfer.isEmpty() ? first : transfer;
}

ProcedureOutcome RunDepreciation(Database& zt, Database* sys, const SessionContext& session,
                                 const DepreciationRequest& request, const QDate& today, const ProcedureUi& ui)
{
    const int year = session.AccountYear;
    const int current = AssetMonth(zt, session);
    const int month = request.month > 0 ? request.month : current;
    if (month != current)
        return ProcedureOutcome::Refusal(QStringLiteral("只能对固定资产的当前期间（第%1期）计提折旧").arg(current));
    if (month > 12)
        return ProcedureOutcome::Refusal(QStringLiteral("本年固定资产已全部结帐"));
    if (IsPeriodEnded(zt, month))
        return ProcedureOutcome::Failure(QStringLiteral("第%1期已结账").arg(month));
    QString pztp;
    try {
        pztp = voucherTypeOr(zt, request.pztp);
    } catch (const DbError&) {
        throw;
    } catch (const VelmarError& e) {
        return refusalOf(e);
    }

    qint64 oldPid = 0;
    Query r = zt.exec(QStringLiteral("select pid from fa_run where xyear=? and xmonth=?"), {year, month});
    const bool done = r.next();
    if (done) {
        oldPid = r.i(0);
        if (oldPid != 0) {
            Query v = zt.exec(QStringLiteral("select regflag,checkflag from zz_pzmaster where pid=?"), {oldPid});
            const bool found = v.next();
            if (found && v.i(0) == 1)
                return ProcedureOutcome::Refusal(QStringLiteral("第%1期的折旧凭证已过账，不能重新计提").arg(month));
            // A reviewer passed it as it stands: replacing it would bypass the review.
            if (found && v.i(1) == 1)
                return ProcedureOutcome::Refusal(QStringLiteral("第%1期的折旧凭证已审核，请先取消审核").arg(month));
        }
        if (!request.again && !ui.Ask(QStringLiteral("第%1期已计提折旧，是否重新计提？").arg(month)))
            return ProcedureOutcome::Cancel(QStringLiteral("第%1期已计提折旧").arg(month));
    }

    QDate date(year, month, 1);
    date = date.addDays(date.daysInMonth() - 1);
    if (today.isValid() && today.year() == year && today.month() == month && today < date)
        date = today;

    Transaction t(zt);
    zt.lockForWrite(QStringLiteral("fa_run"));
    if (done) {
        // The month's own voucher goes with the run it replaces, if it is still as the run left it.
        if (oldPid != 0) {
            Query v = zt.exec(QStringLiteral("select regflag,checkflag from zz_pzmaster where pid=?") + zt.forUpdateClause(),
                              {oldPid});
            if (v.next() && (v.i(0) == 1 || v.i(1) == 1))
                return ProcedureOutcome::Refusal(QStringLiteral("第%1期的折旧凭证已审核或过账，不能重新计提").arg(month));
            zt.exec(QStringLiteral("delete from zz_pzdetail where pid=?"), {oldPid});
            zt.exec(QStringLiteral("delete from zz_pzmaster where pid=?"), {oldPid});
        }
        zt.exec(QStringLiteral("delete from fa_zj where xyear=? and xmonth=?"), {year, month});
        zt.exec(QStringLiteral("delete from fa_run where xyear=? and xmonth=?"), {year, month});
    }
    const FreshMonth fresh = computeFresh(zt, year, month);
    QList<QVariantList> rows;
    rows.reserve(fresh.rows.size());
    for (const DepreciationRow& d : fresh.rows)
        rows << QVariantList{year, month, d.cardId, d.amount, d.units, sharesText(d.departments)};
    zt.insertRows(QStringLiteral("fa_zj"), {"xyear", "xmonth", "cardid", "zje", "gzl", "bmtext"}, rows);
    // The changes that took effect are the card's terms from now on.
    for (const CardState& s : fresh.states) {
        bool changed = false;
        for (const PendingChange& p : fresh.changes)
            changed = changed || p.card == s.card.id;
        if (!changed)
            continue;
        zt.exec(QStringLiteral("update fa_card set yz=?,life=?,rate=?,method=?,zkcode=?,bljzj=?,bused=? where cardid=?"),
                {s.terms.value, s.terms.life, s.terms.rate, s.terms.method, s.status, s.terms.basisAccumulated,
                 s.terms.basisUsed, s.card.id});
        zt.exec(QStringLiteral("delete from fa_cardbm where cardid=?"), {s.card.id});
        for (const AssetShare& sh : s.shares)
            zt.exec(QStringLiteral("insert into fa_cardbm(cardid,bmcode,share) values(?,?,?)"),
                    {s.card.id, sh.department, sh.share});
    }
    for (const PendingChange& p : fresh.changes)
        zt.exec(QStringLiteral("update fa_change set applied=1 where chid=?"), {p.id});
    // A card out of service in the month had its change applied without a row: apply it too.
    {
        QSet<qint64> inRows;
        for (const CardState& s : fresh.states)
            inRows.insert(s.card.id);
        Query rest = zt.exec(QStringLiteral("select chid,cardid,kind,newvalue from fa_change where applied=0 "
                                            "and xyear*100+xmonth<=? order by chid"),
                             {monthKey(year, month)});
        QList<PendingChange> left;
        while (rest.next())
            left << PendingChange{rest.i(0), rest.i(1), rest.str(2), rest.str(3)};
        for (const PendingChange& p : left) {
            const QString k = p.kind;
            if (k == QLatin1String("bm")) {
                zt.exec(QStringLiteral("delete from fa_cardbm where cardid=?"), {p.card});
                for (const AssetShare& sh : parseShares(p.value))
                    zt.exec(QStringLiteral("insert into fa_cardbm(cardid,bmcode,share) values(?,?,?)"),
                            {p.card, sh.department, sh.share});
            } else {
                if (k != QLatin1String("zk")) {
                    // The straight-line amount is worked out again from where the card stands now.
                    Query at = zt.exec(QStringLiteral("select c.ljzj0+coalesce(sum(z.zje),0),c.used0+count(z.cardid) "
                                                      "from fa_card c left join fa_zj z on z.cardid=c.cardid "
                                                      "and z.xyear*100+z.xmonth<? where c.cardid=? "
                                                      "group by c.ljzj0,c.used0"),
                                       {monthKey(year, month), p.card});
                    if (at.next())
                        zt.exec(QStringLiteral("update fa_card set bljzj=?,bused=? where cardid=?"),
                                {RoundMoney(at.d(0)), at.i(1), p.card});
                }
                const QString column = k == QLatin1String("zk") ? QStringLiteral("zkcode")
                                       : k == QLatin1String("life") ? QStringLiteral("life")
                                       : k == QLatin1String("method") ? QStringLiteral("method")
                                       : k == QLatin1String("rate") ? QStringLiteral("rate")
                                                                    : QStringLiteral("yz");
                zt.exec(QStringLiteral("update fa_card set %1=? where cardid=?").arg(column), {p.value, p.card});
            }
            zt.exec(QStringLiteral("update fa_change set applied=1 where chid=?"), {p.id});
        }
    }

    const DepreciationPlan plan = planOf(zt, year, month, fresh.rows);
    qint64 pid = 0;
    QString pzno;
    TransferOutcome saved;
    if (!IsZeroAmount(plan.total)) {
        const QString brief = QStringLiteral("计提第%1期折旧").arg(month);
        QList<TransferLine> lines;
        for (const AllocationRow& a : plan.allocation)
            lines << line(brief, a.kmcode, a.amount, 0, a.hscode);
        for (auto it = plan.credits.begin(); it != plan.credits.end(); ++it)
            if (!IsZeroAmount(it.value()))
                lines << line(brief, it.key(), 0, it.value());
        saved = SaveTransferVoucher(zt, sys, session, pztp, date, lines, today, DepreciationVoucherMark);
        if (saved.kind != TransferOutcome::Kind::Done)
            return ProcedureOutcome::Failure(saved.message);
        pid = saved.pid;
        pzno = saved.pzno;
    }
    zt.exec(QStringLiteral("insert into fa_run(xyear,xmonth,pid) values(?,?,?)"), {year, month, pid});
    t.commit();
    logVoucher(sys, session, saved);
    try {
        WriteParam(zt, AssetVoucherTypeParam, pztp);
    } catch (const VelmarError&) {
    }
    ProcedureOutcome out = ProcedureOutcome::Ok(
        QStringLiteral("计提折旧完成，第%1期折旧额 %2").arg(month).arg(FormatAmount(plan.total, false)),
        QStringLiteral("计提第%1期折旧").arg(month), pid != 0 ? 1 : 0);
    out.reference = pzno;
    return out;
}

// ---- changes -----------------------------------------------------------------------

ProcedureOutcome AddAsset(Database& zt, Database* sys, const SessionContext& session, AssetCard card,
                          const QDate& date, const QString& pztp, const QDate& today)
{
    try {
        checkCard(zt, card);
        checkModuleDate(zt, session, date);
        const std::optional<AssetWay> w = way(zt, card.addWay);
        if (!w || w->kind != 1)
            refuse(QStringLiteral("请选择增加方式"));
        if (LoadAssetCard(zt, card.code))
            refuse(QStringLiteral("卡片编号%1已存在").arg(card.code));
        const QString type = voucherTypeOr(zt, pztp);
        const AssetCategory c = *category(zt, card.category);
        card.added = date;
        if (card.inUse > date)
            card.inUse = date;
        Transaction t(zt);
        const QString brief = QStringLiteral("%1 %2").arg(w->name, card.name.trimmed());
        QList<TransferLine> lines{line(brief, c.kmcode, card.value, 0), line(brief, w->kmcode, 0, card.value)};
        if (!IsZeroAmount(card.accumulated0)) {
            // An asset taken over with depreciation already on it.
            lines[1].dje = RoundMoney(card.value - card.accumulated0);
            lines << line(brief, c.zjkmcode, 0, card.accumulated0);
        }
        const TransferOutcome saved = saveModuleVoucher(zt, sys, session, type, date, lines, today, AssetVoucherMark);
        card.addPid = saved.pid;
        insertCard(zt, card);
        fixStart(zt, session, date.month());
        t.commit();
        logVoucher(sys, session, saved);
        ProcedureOutcome out = ProcedureOutcome::Ok(QStringLiteral("资产增加成功"),
                                                    QStringLiteral("资产增加[%1]").arg(card.code), 1);
        out.reference = saved.pzno;
        return out;
    } catch (const DbError&) {
        throw;
    } catch (const VelmarError& e) {
        return refusalOf(e);
    }
}

ProcedureOutcome DisposeAsset(Database& zt, Database* sys, const SessionContext& session, const QString& code,
                              const QString& wayCode, const QDate& date, const QString& pztp, const QDate& today)
{
    try {
        const std::optional<AssetCard> card = LoadAssetCard(zt, code);
        if (!card)
            refuse(QStringLiteral("卡片%1不存在").arg(code));
        if (card->disposed.isValid())
            refuse(QStringLiteral("资产%1已经减少").arg(code));
        checkModuleDate(zt, session, date);
        if (card->added >= QDate(date.year(), date.month(), 1))
            refuse(QStringLiteral("本月增加的资产不能在本月减少，请删除其增加凭证和卡片"));
        const std::optional<AssetWay> w = way(zt, wayCode);
        if (!w || w->kind != 2)
            refuse(QStringLiteral("请选择减少方式"));
        const int year = session.AccountYear, month = date.month();
        // It depreciates in the month it goes: the month's run comes first.
        if (!DepreciationDone(zt, year, month)) {
            for (const DepreciationRow& r : computeFresh(zt, year, month).rows)
                if (r.cardId == card->id)
                    refuse(QStringLiteral("第%1期尚未计提折旧，请先计提折旧").arg(month));
        }
        const QString type = voucherTypeOr(zt, pztp);
        const AssetCategory c = *category(zt, card->category);
        const double accumulated = RoundMoney(
            card->accumulated0
            + zt.scalar(QStringLiteral("select coalesce(sum(zje),0) from fa_zj where cardid=?"), {card->id}).toDouble());
        QString clearing = w->kmcode;
        if (clearing.isEmpty())
            clearing = QStringLiteral("1606");
        checkLeafAccount(zt, clearing, QStringLiteral("固定资产清理科目"));
        const double value = RoundMoney(
            zt.scalar(QStringLiteral("select yz from fa_card where cardid=?"), {card->id}).toDouble());
        Transaction t(zt);
        const QString brief = QStringLiteral("%1 %2").arg(w->name, card->name);
        QList<TransferLine> lines;
        if (!IsZeroAmount(value - accumulated))
            lines << line(brief, clearing, value - accumulated, 0);
        if (!IsZeroAmount(accumulated))
            lines << line(brief, c.zjkmcode, accumulated, 0);
        lines << line(brief, c.kmcode, 0, value);
        const TransferOutcome saved = saveModuleVoucher(zt, sys, session, type, date, lines, today, AssetVoucherMark);
        zt.exec(QStringLiteral("update fa_card set outdate=?,outfs=?,outpid=? where cardid=?"),
                {isoDate(date), w->code, saved.pid, card->id});
        t.commit();
        logVoucher(sys, session, saved);
        ProcedureOutcome out =
            ProcedureOutcome::Ok(QStringLiteral("资产减少成功"), QStringLiteral("资产减少[%1]").arg(code), 1);
        out.reference = saved.pzno;
        return out;
    } catch (const DbError&) {
        throw;
    } catch (const VelmarError& e) {
        return refusalOf(e);
    }
}

ProcedureOutcome ChangeAsset(Database& zt, Database* sys, const SessionContext& session, const QString& code,
                             const QString& kind, const QString& value, const QDate& date, const QString& wayCode,
                             const QString& pztp, const QDate& today)
{
    try {
        const std::optional<AssetCard> card = LoadAssetCard(zt, code);
        if (!card)
            refuse(QStringLiteral("卡片%1不存在").arg(code));
        if (card->disposed.isValid())
            refuse(QStringLiteral("资产%1已经减少").arg(code));
        checkModuleDate(zt, session, date);
        const int month = date.month();
        QString old, stored = value.trimmed();
        double delta = 0;
        if (kind == QLatin1String("bm")) {
            checkShares(zt, parseShares(stored));
            old = sharesText(card->departments);
        } else if (kind == QLatin1String("zk")) {
            if (!used(zt, QStringLiteral("select zkcode from fa_zk where zkcode=?"), stored))
                refuse(QStringLiteral("使用状况%1不存在").arg(stored));
            old = card->status;
        } else if (kind == QLatin1String("life") || kind == QLatin1String("method") || kind == QLatin1String("rate")) {
            int life = card->life, method = card->method;
            double rate = card->rate;
            bool ok = false;
            if (kind == QLatin1String("life"))
                life = stored.toInt(&ok), old = QString::number(card->life);
            else if (kind == QLatin1String("method"))
                method = stored.toInt(&ok), old = QString::number(card->method);
            else
                rate = stored.toDouble(&ok), old = QString::number(card->rate, 'g', 12);
            if (!ok)
                refuse(QStringLiteral("变动后的值不正确"));
            checkTerms(method, life, rate, card->method == int(DepreciationMethod::Units) || method == 2
                                               ? std::max(card->totalUnits, 1.0)
                                               : 1);
        } else if (kind == QLatin1String("yz")) {
            bool ok = false;
            const double v = RoundMoney(stored.toDouble(&ok));
            if (!ok || v <= 0)
                refuse(QStringLiteral("原值必须大于0"));
            // A value changed earlier in the month and not yet in effect is where this change starts from.
            double current = card->value;
            Query pending = zt.exec(QStringLiteral("select newvalue from fa_change where cardid=? and kind='yz' "
                                                   "and applied=0 order by chid desc limit 1"),
                                    {card->id});
            if (pending.next())
                current = pending.str(0).toDouble();
            stored = QString::number(v, 'f', 2);
            old = QString::number(current, 'f', 2);
            delta = RoundMoney(v - current);
        } else {
            refuse(QStringLiteral("变动内容不正确"));
        }
        Transaction t(zt);
        qint64 pid = 0;
        QString pzno;
        TransferOutcome saved;
        if (!IsZeroAmount(delta)) {
            const std::optional<AssetWay> w = way(zt, wayCode);
            if (!w)
                refuse(QStringLiteral("请选择增减方式"));
            const AssetCategory c = *category(zt, card->category);
            const QString brief = QStringLiteral("%1 %2原值变动").arg(w->name, card->name);
            const QList<TransferLine> lines = delta > 0
                                                  ? QList<TransferLine>{line(brief, c.kmcode, delta, 0),
                                                                        line(brief, w->kmcode, 0, delta)}
                                                  : QList<TransferLine>{line(brief, w->kmcode, -delta, 0),
                                                                        line(brief, c.kmcode, 0, -delta)};
            saved = saveModuleVoucher(zt, sys, session, voucherTypeOr(zt, pztp), date, lines, today, AssetVoucherMark);
            pid = saved.pid;
            pzno = saved.pzno;
        }
        zt.lockForWrite(QStringLiteral("fa_change"));
        const qint64 id = zt.scalar(QStringLiteral("select coalesce(max(chid),0)+1 from fa_change")).toLongLong();
        // From the next month on; December's change waits for the next year's first month.
        const int effYear = month == 12 ? session.AccountYear + 1 : session.AccountYear;
        const int effMonth = month == 12 ? 1 : month + 1;
        zt.exec(QStringLiteral("insert into fa_change(chid,cardid,xyear,xmonth,kind,oldvalue,newvalue,chdate,pid,opername) "
                               "values(?,?,?,?,?,?,?,?,?,?)"),
                {id, card->id, effYear, effMonth, kind, old, stored, isoDate(date), pid, session.OperatorName});
        t.commit();
        logVoucher(sys, session, saved);
        ProcedureOutcome out =
            ProcedureOutcome::Ok(QStringLiteral("资产变动已保存，自下月起生效"), QStringLiteral("资产变动[%1]").arg(code),
                                 pid != 0 ? 1 : 0);
        out.reference = pzno;
        return out;
    } catch (const DbError&) {
        throw;
    } catch (const VelmarError& e) {
        return refusalOf(e);
    }
}

// ---- month end ----------------------------------------------------------------------

ProcedureOutcome CloseAssetMonth(Database& zt, const SessionContext& session)
{
    const int month = AssetMonth(zt, session);
    if (month > 12)
        return ProcedureOutcome::Refusal(QStringLiteral("本年固定资产已全部结帐"));
    if (!DepreciationDone(zt, session.AccountYear, month)
        && !computeFresh(zt, session.AccountYear, month).rows.isEmpty())
        return ProcedureOutcome::Refusal(QStringLiteral("第%1期尚未计提折旧，请先计提折旧").arg(month));
    Transaction t(zt);
    // Reverse closing goes back no further than where the module began.
    if (!recordedStart(zt, session))
        recordStart(zt, session, AssetStartMonth(zt, session));
    WriteParam(zt, AssetMonthParam, QString::number(month + 1));
    t.commit();
    return ProcedureOutcome::Ok(QStringLiteral("固定资产第%1期结帐成功").arg(month),
                                QStringLiteral("固定资产第%1期月末结帐").arg(month));
}

ProcedureOutcome ReopenAssetMonth(Database& zt, const SessionContext& session)
{
    const int year = session.AccountYear;
    const int current = AssetMonth(zt, session);
    const int month = current - 1;
    if (ReadParam(zt, AssetMonthParam).isEmpty() || month < AssetStartMonth(zt, session))
        return ProcedureOutcome::Refusal(QStringLiteral("固定资产没有已结帐的期间"));
    // The ledger's closing took the module's figures as final.
    if (IsPeriodEnded(zt, month))
        return ProcedureOutcome::Refusal(QStringLiteral("总帐第%1期已结账，请先对总帐反结帐").arg(month));
    // What the open month holds was worked out from the month before as closed.
    if (current <= 12) {
        if (DepreciationDone(zt, year, current))
            return ProcedureOutcome::Refusal(
                QStringLiteral("固定资产第%1期已计提折旧，不能反结帐第%2期").arg(current).arg(month));
        const QString first = firstDay(year, current);
        if (zt.exec(QStringLiteral("select cardid from fa_card where adddate>=? or outdate>=? limit 1"), {first, first}).next()
            || zt.exec(QStringLiteral("select chid from fa_change where chdate>=? limit 1"), {first}).next())
            return ProcedureOutcome::Refusal(
                QStringLiteral("固定资产第%1期已有资产增减或变动，不能反结帐第%2期").arg(current).arg(month));
    }
    Transaction t(zt);
    WriteParam(zt, AssetMonthParam, QString::number(month));
    t.commit();
    return ProcedureOutcome::Ok(QStringLiteral("固定资产第%1期反结帐成功").arg(month),
                                QStringLiteral("固定资产第%1期月末反结帐").arg(month));
}

QString AssetClosingRefusal(Database& zt, const SessionContext& session, int period)
{
    if (!AssetsInUse(zt) || AssetMonth(zt, session) > period)
        return {};
    return QStringLiteral("固定资产第%1期尚未结帐，请先进行固定资产月末结帐").arg(period);
}

// ---- reports ------------------------------------------------------------------------

namespace {

QString periodLine(int year, int month) { return QStringLiteral("%1年第%2期").arg(year).arg(month); }

QHash<QString, QString> departmentNames(Database& zt)
{
    QHash<QString, QString> names;
    for (const AssetDepartment& d : AssetDepartments(zt))
        names.insert(d.code, d.name);
    return names;
}

} // namespace

QList<ReportColumn> DepreciationListColumns()
{
    return {ReportColumn::Text("cardno", "卡片编号", 80),
                 ReportColumn::Text("cardname", "资产名称", 140),
                 ReportColumn::Text("lbname", "资产类别", 90),
                 ReportColumn::Text("bmname", "使用部门", 120),
                 ReportColumn::Text("method", "折旧方法", 100),
                 ReportColumn::Amount("yz", "原值", 100, true),
                 ReportColumn::Amount("ljzjq", "月初累计折旧", 100, true),
                 ReportColumn::Number("gzl", "本月工作量", ColumnKind::Quantity, 80),
                 ReportColumn::Amount("zje", "本月折旧", 100, true),
                 ReportColumn::Amount("ljzj", "累计折旧", 100, true),
                 ReportColumn::Amount("jz", "净值", 100, true)};
}

QList<ReportColumn> AllocationColumns()
{
    return {ReportColumn::Text("bmcode", "部门代码", 70), ReportColumn::Text("bmname", "使用部门", 110),
                 ReportColumn::Text("kmcode", "科目代码", 80), ReportColumn::Text("kmname", "科目名称", 180),
                 ReportColumn::Amount("zje", "折旧额", 110, true)};
}

QList<ReportColumn> AssetLedgerColumns()
{
    return {ReportColumn::Text("rq", "日期", 90),
                 ReportColumn::Text("brief", "摘要", 200),
                 ReportColumn::Amount("yzj", "原值|借方", 100, true),
                 ReportColumn::Amount("yzd", "原值|贷方", 100, true),
                 ReportColumn::Amount("zjj", "累计折旧|借方", 100, true),
                 ReportColumn::Amount("zjd", "累计折旧|贷方", 100, true),
                 ReportColumn::Amount("ye", "原值余额", 100),
                 ReportColumn::Amount("ljzj", "累计折旧余额", 100),
                 ReportColumn::Amount("jz", "净值", 100)};
}

QList<ReportColumn> AssetGeneralLedgerColumns()
{
    return {ReportColumn::Text("lbcode", "类别代码", 70),
                 ReportColumn::Text("lbname", "资产类别", 110),
                 ReportColumn::Amount("yzq", "原值|期初", 100, true),
                 ReportColumn::Amount("yzadd", "原值|增加", 100, true),
                 ReportColumn::Amount("yzsub", "原值|减少", 100, true),
                 ReportColumn::Amount("yzm", "原值|期末", 100, true),
                 ReportColumn::Amount("zjq", "累计折旧|期初", 100, true),
                 ReportColumn::Amount("zjadd", "累计折旧|本期计提", 100, true),
                 ReportColumn::Amount("zjsub", "累计折旧|减少", 100, true),
                 ReportColumn::Amount("zjm", "累计折旧|期末", 100, true),
                 ReportColumn::Amount("jz", "净值", 100, true)};
}

QList<ReportColumn> ReconciliationColumns()
{
    return {ReportColumn::Text("kmcode", "科目代码", 80), ReportColumn::Text("kmname", "科目名称", 160),
                 ReportColumn::Amount("cards", "卡片金额", 110), ReportColumn::Amount("books", "帐面余额", 110),
                 ReportColumn::Amount("diff", "差额", 110)};
}

ReportTable DepreciationListReport(Database& zt, int year, int month)
{
    ReportTable t;
    t.title = QStringLiteral("折旧清单");
    t.headLines << periodLine(year, month);
    t.columns = DepreciationListColumns();
    t.footer = true;
    t.footerTexts.insert(0, QStringLiteral("合计"));
    QHash<QString, QString> categories;
    for (const AssetCategory& c : AssetCategories(zt))
        categories.insert(c.code, c.name);
    const QHash<QString, QString> departments = departmentNames(zt);
    for (const DepreciationRow& r : ComputeDepreciation(zt, year, month).rows) {
        QStringList bm;
        for (const AssetShare& s : r.departments)
            bm << (r.departments.size() > 1
                       ? QStringLiteral("%1 %2%").arg(departments.value(s.department)).arg(s.share)
                       : departments.value(s.department));
        t.rows << QVariantList{r.code,           r.name,
                               categories.value(r.category), bm.join(QStringLiteral("、")),
                               DepreciationMethodName(r.method), RoundMoney(r.value),
                               RoundMoney(r.accumulatedBefore), r.units,
                               RoundMoney(r.amount),         r.accumulated(),
                               RoundMoney(r.value - r.accumulated())};
    }
    return t;
}

ReportTable AllocationReport(Database& zt, int year, int month)
{
    ReportTable t;
    t.title = QStringLiteral("折旧费用分配表");
    t.headLines << periodLine(year, month);
    t.columns = AllocationColumns();
    t.footer = true;
    t.footerTexts.insert(0, QStringLiteral("合计"));
    for (const AllocationRow& a : ComputeDepreciation(zt, year, month).allocation)
        t.rows << QVariantList{a.department, a.departmentName, a.kmcode, a.kmname, a.amount};
    return t;
}

ReportTable AssetLedgerReport(Database& zt, const QString& code, int year)
{
    ReportTable t;
    t.title = QStringLiteral("固定资产明细帐");
    t.columns = AssetLedgerColumns();
    const std::optional<AssetCard> card = LoadAssetCard(zt, code);
    if (!card)
        refuse(QStringLiteral("卡片%1不存在").arg(code));
    t.headLines << QStringLiteral("%1 %2  %3年").arg(card->code, card->name).arg(year);
    // The value the card came in with: the current one less the value changes since.
    double value = card->value;
    Query ch = zt.exec(QStringLiteral("select xyear,xmonth,chdate,oldvalue,newvalue,applied from fa_change "
                                      "where cardid=? and kind='yz' order by chid"),
                       {card->id});
    struct ValueChange {
        QString date;
        double delta;
    };
    QList<ValueChange> changes;
    while (ch.next()) {
        const double delta = RoundMoney(ch.d(4) - ch.d(3));
        if (ch.i(5) == 1)
            value = RoundMoney(value - delta);
        changes << ValueChange{ch.str(2), delta};
    }
    double balance = 0, accumulated = 0;
    auto add = [&](const QString& date, const QString& brief, double yzj, double yzd, double zjj, double zjd) {
        balance = RoundMoney(balance + yzj - yzd);
        accumulated = RoundMoney(accumulated + zjd - zjj);
        t.rows << QVariantList{date, brief, yzj, yzd, zjj, zjd, balance, accumulated, RoundMoney(balance - accumulated)};
    };
    add(isoDate(card->added), card->addPid != 0 ? QStringLiteral("资产增加") : QStringLiteral("期初"), value, 0, 0,
        card->accumulated0);
    struct Event {
        QString date;
        QString brief;
        double yzj = 0, yzd = 0, zjd = 0;
    };
    QList<Event> events;
    Query z = zt.exec(QStringLiteral("select xyear,xmonth,zje from fa_zj where cardid=? and xyear<=? order by xyear,xmonth"),
                      {card->id, year});
    while (z.next()) {
        QDate d(int(z.i(0)), int(z.i(1)), 1);
        events << Event{isoDate(d.addDays(d.daysInMonth() - 1)), QStringLiteral("计提第%1期折旧").arg(z.i(1)), 0, 0, z.d(2)};
    }
    for (const ValueChange& c : changes)
        events << Event{c.date, QStringLiteral("原值变动"), std::max(0.0, c.delta), std::max(0.0, -c.delta), 0};
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.date < b.date; });
    for (const Event& e : events)
        add(e.date, e.brief, e.yzj, e.yzd, 0, e.zjd);
    if (card->disposed.isValid())
        add(isoDate(card->disposed), QStringLiteral("资产减少"), 0, balance, accumulated, 0);
    return t;
}

ReportTable AssetGeneralLedgerReport(Database& zt, int year, int month)
{
    ReportTable t;
    t.title = QStringLiteral("固定资产总帐");
    t.headLines << periodLine(year, month);
    t.columns = AssetGeneralLedgerColumns();
    t.footer = true;
    t.footerTexts.insert(0, QStringLiteral("合计"));
    const QString first = firstDay(year, month);
    const QString last = isoDate(QDate(year, month, 1).addMonths(1));
    const int key = monthKey(year, month);
    struct Sums {
        double yzq = 0, yzadd = 0, yzsub = 0, zjq = 0, zjadd = 0, zjsub = 0;
    };
    QMap<QString, Sums> sums;
    Query q = zt.exec(
        QStringLiteral("select c.lbcode,c.yz,c.ljzj0,c.adddate,c.outdate,"
                       "(select coalesce(sum(zje),0) from fa_zj z where z.cardid=c.cardid and z.xyear*100+z.xmonth<?),"
                       "(select coalesce(sum(zje),0) from fa_zj z where z.cardid=c.cardid and z.xyear=? and z.xmonth=?) "
                       "from fa_card c where c.adddate<? and (c.outdate='' or c.outdate>=?)"),
        {key, year, month, last, first});
    while (q.next()) {
        Sums& s = sums[q.str(0)];
        const double value = q.d(1), before = RoundMoney(q.d(2) + q.d(5)), now = q.d(6);
        const bool addedNow = q.str(3) >= first;
        const bool outNow = !q.str(4).isEmpty() && q.str(4) < last;
        (addedNow ? s.yzadd : s.yzq) += value;
        (addedNow ? s.zjadd : s.zjq) += addedNow ? RoundMoney(before + now) : before;
        if (!addedNow)
            s.zjadd += now;
        if (outNow) {
            s.yzsub += value;
            s.zjsub += RoundMoney(before + now);
        }
    }
    QHash<QString, QString> names;
    for (const AssetCategory& c : AssetCategories(zt))
        names.insert(c.code, c.name);
    for (auto it = sums.begin(); it != sums.end(); ++it) {
        const Sums& s = it.value();
        const double yzm = RoundMoney(s.yzq + s.yzadd - s.yzsub), zjm = RoundMoney(s.zjq + s.zjadd - s.zjsub);
        t.rows << QVariantList{it.key(),          names.value(it.key()), RoundMoney(s.yzq),   RoundMoney(s.yzadd),
                               RoundMoney(s.yzsub), yzm,                  RoundMoney(s.zjq),   RoundMoney(s.zjadd),
                               RoundMoney(s.zjsub), zjm,                  RoundMoney(yzm - zjm)};
    }
    return t;
}

QList<ReconciliationRow> ReconcileAssets(Database& zt, int year, int month)
{
    const QString end = isoDate(QDate(year, month, 1).addMonths(1));
    const int key = monthKey(year, month);
    QMap<QString, double> cards;
    QHash<QString, AssetCategory> categories;
    for (const AssetCategory& c : AssetCategories(zt)) {
        categories.insert(c.code, c);
        cards[c.kmcode] += 0;
        cards[c.zjkmcode] += 0;
    }
    // Value changes are booked when made and reach the card in the next month's run.
    QHash<qint64, double> pendingValue;
    Query p = zt.exec(QStringLiteral("select cardid,newvalue from fa_change where kind='yz' and applied=0 order by chid"));
    while (p.next())
        pendingValue.insert(p.i(0), p.str(1).toDouble());
    Query q = zt.exec(QStringLiteral("select c.cardid,c.lbcode,c.yz,c.ljzj0,"
                                     "(select coalesce(sum(zje),0) from fa_zj z where z.cardid=c.cardid "
                                     "and z.xyear*100+z.xmonth<=?) "
                                     "from fa_card c where c.adddate<? and (c.outdate='' or c.outdate>=?)"),
                      {key, end, end});
    while (q.next()) {
        const AssetCategory c = categories.value(q.str(1));
        cards[c.kmcode] += pendingValue.contains(q.i(0)) ? pendingValue.value(q.i(0)) : q.d(2);
        cards[c.zjkmcode] += q.d(3) + q.d(4);
    }
    QList<ReconciliationRow> rows;
    for (auto it = cards.begin(); it != cards.end(); ++it) {
        if (it.key().isEmpty())
            continue;
        ReconciliationRow r;
        r.kmcode = it.key();
        r.kmname = AccountFullName(zt, r.kmcode);
        const bool credit = zt.scalar(QStringLiteral("select fx from zz_kmzd where kmcode=?"), {r.kmcode}).toString()
                            == QLatin1String("D");
        double book = zt.scalar(QStringLiteral("select coalesce(sum(jje),0)-coalesce(sum(dje),0) from zz_kmye "
                                               "where xyear=? and xmonth=0 and kmcode=?"),
                                {year, r.kmcode})
                          .toDouble();
        book += zt.scalar(QStringLiteral("select coalesce(sum(d.jje),0)-coalesce(sum(d.dje),0) from zz_pzdetail d "
                                         "join zz_pzmaster m on m.pid=d.pid where m.xyear=? and m.xmonth<=? "
                                         "and (d.kmcode=? or d.kmcode like ?")
                              + Database::likeEscapeClause() + QStringLiteral(")"),
                          {year, month, r.kmcode, Database::likePrefix(r.kmcode)})
                    .toDouble();
        r.books = RoundMoney(credit ? -book : book);
        r.cards = RoundMoney(it.value());
        rows << r;
    }
    return rows;
}

ReportTable ReconciliationReport(Database& zt, int year, int month)
{
    ReportTable t;
    t.title = QStringLiteral("固定资产对帐");
    t.headLines << periodLine(year, month);
    t.columns = ReconciliationColumns();
    for (const ReconciliationRow& r : ReconcileAssets(zt, year, month))
        t.rows << QVariantList{r.kmcode, r.kmname, r.cards, r.books, r.difference()};
    return t;
}
