#include "common/assetbookings.h"

#include <QList>
#include <QStringList>

#include "common/database.h"
#include "common/reportvalue.h"
#include "common/routines.h"

namespace {

struct AppliedChange {
    qint64 card = 0;
    QString kind, oldValue;
};

// A card's departments as a change keeps them: "code:share;code:share".
void restoreDepartments(Database& zt, qint64 card, const QString& text)
{
    zt.exec(QStringLiteral("delete from fa_cardbm where cardid=?"), {card});
    for (const QString& part : text.split(';', Qt::SkipEmptyParts)) {
        const int colon = part.lastIndexOf(':');
        const QString department = colon < 0 ? part : part.left(colon);
        const double share = colon < 0 ? 100 : part.mid(colon + 1).toDouble();
        zt.exec(QStringLiteral("insert into fa_cardbm(cardid,bmcode,share) values(?,?,?)"), {card, department, share});
    }
}

} // namespace

namespace {

// What the fixed assets booked on a voucher: the run's month or the card's number.
struct AssetOrigin {
    enum class Kind { None, Run, Added, Disposed, Changed } kind = Kind::None;
    QString what;
};

AssetOrigin assetOrigin(Database& zt, qint64 pid)
{
    if (pid == 0)
        return {};
    Query run = zt.exec(QStringLiteral("select xmonth from fa_run where pid=?"), {pid});
    if (run.next())
        return {AssetOrigin::Kind::Run, QString::number(run.i(0))};
    Query added = zt.exec(QStringLiteral("select cardno from fa_card where addpid=?"), {pid});
    if (added.next())
        return {AssetOrigin::Kind::Added, added.str(0)};
    Query out = zt.exec(QStringLiteral("select cardno from fa_card where outpid=?"), {pid});
    if (out.next())
        return {AssetOrigin::Kind::Disposed, out.str(0)};
    Query changed = zt.exec(
        QStringLiteral("select c.cardno from fa_change h join fa_card c on c.cardid=h.cardid where h.pid=?"), {pid});
    if (changed.next())
        return {AssetOrigin::Kind::Changed, changed.str(0)};
    return {};
}

} // namespace

QString AssetVoucherRefusal(Database& zt, qint64 pid)
{
    const AssetOrigin o = assetOrigin(zt, pid);
    switch (o.kind) {
    case AssetOrigin::Kind::None:
        break;
    case AssetOrigin::Kind::Run:
        // Deleting it would leave the month's rows booked nowhere; running the
        // month again replaces this voucher with a fresh one.
        return QStringLiteral("该凭证由固定资产第%1期计提折旧生成，不能在此删除，请在【固定资产】计提折旧中重新计提")
            .arg(o.what);
    case AssetOrigin::Kind::Added:
        return QStringLiteral("该凭证由固定资产卡片%1的资产增加生成，不能在此删除，增加有误请在【固定资产】中删除该卡片")
            .arg(o.what);
    case AssetOrigin::Kind::Disposed:
        return QStringLiteral("该凭证由固定资产卡片%1的资产减少生成，不能在此删除").arg(o.what);
    case AssetOrigin::Kind::Changed:
        return QStringLiteral("该凭证由固定资产卡片%1的原值变动生成，不能在此删除，原值有误请在【固定资产】资产变动中改回")
            .arg(o.what);
    }
    return {};
}

QString AssetVoucherChangeRefusal(Database& zt, qint64 pid)
{
    const AssetOrigin o = assetOrigin(zt, pid);
    switch (o.kind) {
    case AssetOrigin::Kind::None:
        break;
    case AssetOrigin::Kind::Run:
        return QStringLiteral("该凭证由固定资产第%1期计提折旧生成，只能修改摘要和附件数，折旧有误请在【固定资产】计提折旧中重新计提")
            .arg(o.what);
    case AssetOrigin::Kind::Added:
        return QStringLiteral("该凭证由固定资产卡片%1的资产增加生成，只能修改摘要和附件数，增加有误请在【固定资产】中删除该卡片")
            .arg(o.what);
    case AssetOrigin::Kind::Disposed:
        return QStringLiteral("该凭证由固定资产卡片%1的资产减少生成，只能修改摘要和附件数").arg(o.what);
    case AssetOrigin::Kind::Changed:
        return QStringLiteral("该凭证由固定资产卡片%1的原值变动生成，只能修改摘要和附件数，原值有误请在【固定资产】资产变动中改回")
            .arg(o.what);
    }
    return {};
}

void CarryAssetBookings(Database& zt, int year)
{
    Transaction t(zt);
    struct Carried {
        qint64 card = 0;
        double accumulated = 0, units = 0;
        int months = 0;
    };
    QList<Carried> carried;
    Query q = zt.exec(QStringLiteral("select z.cardid,max(c.ljzj0)+sum(z.zje),count(*),sum(z.gzl) from fa_zj z "
                                     "join fa_card c on c.cardid=z.cardid where z.xyear<? group by z.cardid"),
                      {year});
    while (q.next())
        carried << Carried{q.i(0), RoundMoney(q.d(1)), q.d(3), int(q.i(2))};
    for (const Carried& c : carried)
        zt.exec(QStringLiteral("update fa_card set ljzj0=?,used0=used0+?,gzl0=gzl0+? where cardid=?"),
                {c.accumulated, c.months, c.units, c.card});
    for (const char* table : {"fa_zj", "fa_run", "fa_gzl"})
        zt.exec(QStringLiteral("delete from %1 where xyear<?").arg(QLatin1String(table)), {year});
    // An applied change has written its terms onto the card; one still waiting
    // for its month stays, its voucher left in last year's books.
    zt.exec(QStringLiteral("delete from fa_change where applied=1"));
    zt.exec(QStringLiteral("update fa_change set pid=0 where pid<>0"));
    // Added or disposed of last year: in the new year a card like any brought in.
    zt.exec(QStringLiteral("update fa_card set addpid=0,outpid=0 where addpid<>0 or outpid<>0"));
    t.commit();
}

void ForgetAssetBookings(Database& zt)
{
    Transaction t(zt);
    // Cards that came in through a voucher leave with it.
    const QString added = QStringLiteral("(select cardid from fa_card where addpid<>0)");
    for (const char* table : {"fa_cardbm", "fa_gzl", "fa_change"})
        zt.exec(QStringLiteral("delete from %1 where cardid in %2").arg(QLatin1String(table), added));
    zt.exec(QStringLiteral("delete from fa_card where addpid<>0"));

    // A run that used a change wrote its new terms onto the card: the runs
    // going, the card returns to its terms before, newest change first.
    QList<AppliedChange> applied;
    Query q = zt.exec(QStringLiteral("select cardid,kind,oldvalue from fa_change where applied=1 order by chid desc"));
    while (q.next())
        applied << AppliedChange{q.i(0), q.str(1), q.str(2)};
    for (const AppliedChange& c : applied) {
        if (c.kind == QLatin1String("bm")) {
            restoreDepartments(zt, c.card, c.oldValue);
            continue;
        }
        // The column is one of the program's own names, chosen here, never the stored text.
        QString column;
        if (c.kind == QLatin1String("zk"))
            column = QStringLiteral("zkcode");
        else if (c.kind == QLatin1String("life"))
            column = QStringLiteral("life");
        else if (c.kind == QLatin1String("method"))
            column = QStringLiteral("method");
        else if (c.kind == QLatin1String("rate"))
            column = QStringLiteral("rate");
        else if (c.kind == QLatin1String("yz"))
            column = QStringLiteral("yz");
        else
            continue;
        QVariant value = c.oldValue;
        if (column == QLatin1String("life") || column == QLatin1String("method"))
            value = c.oldValue.toInt();
        else if (column != QLatin1String("zkcode"))
            value = c.oldValue.toDouble();
        zt.exec(QStringLiteral("update fa_card set %1=? where cardid=?").arg(column), {value, c.card});
    }
    // A value change was booked by its voucher; the others take effect again
    // when their month is run again.
    zt.exec(QStringLiteral("delete from fa_change where pid<>0"));
    zt.exec(QStringLiteral("update fa_change set applied=0"));

    zt.exec(QStringLiteral("update fa_card set outdate='',outfs='',outpid=0 where outpid<>0"));
    zt.exec(QStringLiteral("delete from fa_zj"));
    zt.exec(QStringLiteral("delete from fa_run"));
    // The straight-line amount is worked out from where the card came in.
    zt.exec(QStringLiteral("update fa_card set bljzj=ljzj0,bused=used0"));
    // The module's month goes back to its recorded start (else the ledger's first open month).
    zt.exec(QStringLiteral("delete from params where pid=?"), {Param::AssetMonth});
    t.commit();
}
