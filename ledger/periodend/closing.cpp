#include "ledger/periodend/closing.h"

#include <QDate>

#include "common/database.h"
#include "common/errors.h"
#include "common/routines.h"
#include "ledger/assets/assets.h"
#include "ledger/vouchers/voucher.h"

namespace {

QString isoDate(const QString& stored)
{
    const QDate d = QDate::fromString(stored.left(10), Qt::ISODate);
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : stored;
}

// Closing and reverse closing wait for a voucher being saved and for a
// posting under way, and hold both off until they commit: a voucher cannot be
// saved or un-posted into a period while it is being closed.
void lockPeriodWriters(Database& zt)
{
    LockVoucherNumbering(zt);
    zt.lockForWrite(QStringLiteral("posting"));
}

} // namespace

QList<PeriodRow> PeriodList(Database& zt, const SessionContext& session)
{
    QList<PeriodRow> rows;
    Query q = zt.exec(QStringLiteral("select kjq,sdt,edt,ended from zz_kjq order by kjq"));
    while (q.next()) {
        PeriodRow r;
        r.kjq = int(q.i(0));
        r.sdt = isoDate(q.str(1));
        r.edt = isoDate(q.str(2));
        r.ended = q.b(QStringLiteral("ended"));
        if (r.kjq >= session.StartMonth)
            r.ended2 = r.ended ? QStringLiteral("已结帐") : QStringLiteral("未结帐");
        rows << r;
    }
    return rows;
}

int PeriodToClose(Database& zt, const SessionContext& session)
{
    for (const PeriodRow& r : PeriodList(zt, session))
        if (r.kjq >= session.StartMonth && !r.ended)
            return r.kjq;
    return 0;
}

int PeriodToReopen(Database& zt, const SessionContext& session)
{
    int last = 0;
    for (const PeriodRow& r : PeriodList(zt, session))
        if (r.kjq >= session.StartMonth && r.ended)
            last = r.kjq;
    return last;
}

QString UnpostedVouchersRefusal(Database& zt, int year, int period)
{
    const bool unposted = zt.exec(QStringLiteral("select pid from zz_pzmaster where xyear=? and xmonth=? "
                                                 "and coalesce(regflag,0)<>1 limit 1"),
                                  {year, period})
                              .next();
    return unposted ? QStringLiteral("第 %1 期有未过账的凭证，请先过账").arg(period) : QString();
}

int LastPeriodOfYear(Database& zt)
{
    const int last = zt.scalar(QStringLiteral("select coalesce(max(kjq),0) from zz_kjq")).toInt();
    return last > 0 ? last : 12;
}

QString ClosePeriod(Database& zt, const SessionContext& session, int period)
{
    Transaction t(zt);
    lockPeriodWriters(zt);
    // What the window showed may be stale: another workstation may have
    // closed this period or saved a voucher into it meanwhile.
    if (PeriodToClose(zt, session) != period)
        return QStringLiteral("第%1期不是要结帐的期间").arg(period);
    const QString unposted = UnpostedVouchersRefusal(zt, session.AccountYear, period);
    if (!unposted.isEmpty())
        return unposted;
    // The fixed assets still booking into the period would put vouchers into a closed one.
    const QString assets = AssetClosingRefusal(zt, session, period);
    if (!assets.isEmpty())
        return assets;
    zt.exec(QStringLiteral("update zz_kjq set ended=1 where kjq=?"), {period});
    t.commit();
    return {};
}

QString ReopenPeriod(Database& zt, const SessionContext& session, int period)
{
    Transaction t(zt);
    lockPeriodWriters(zt);
    if (PeriodToReopen(zt, session) != period)
        return QStringLiteral("第%1期不是要反结帐的期间").arg(period);
    zt.exec(QStringLiteral("update zz_kjq set ended=0 where kjq=?"), {period});
    t.commit();
    return {};
}
