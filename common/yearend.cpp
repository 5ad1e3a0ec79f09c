#include "common/yearend.h"

#include "common/database.h"
#include "common/reportvalue.h"
#include "common/routines.h"

namespace {

// Balance rows hold every level of the chart; a parent and its children say
// the same thing, so only the uppermost account with a balance is named.
QList<YearEndAccount> uppermost(QList<YearEndAccount> all)
{
    QList<YearEndAccount> kept;
    for (const YearEndAccount& a : all) {
        bool under = false;
        for (const YearEndAccount& b : all)
            if (b.kmcode != a.kmcode && a.kmcode.startsWith(b.kmcode))
                under = true;
        if (!under)
            kept << a;
    }
    return kept;
}

QList<YearEndAccount> balances(Database& zt, const QString& where, const QVariantList& args)
{
    Query q = zt.exec(QStringLiteral("select b.kmcode,k.kmname,sum(b.jje)-sum(b.dje) from zz_kmye b "
                                     "join zz_kmzd k on k.kmcode=b.kmcode "
                                     "where b.xyear=? and b.xmonth>=0 and b.xmonth<=? and ")
                          + where + QStringLiteral(" group by b.kmcode,k.kmname order by b.kmcode"),
                      args);
    QList<YearEndAccount> all;
    while (q.next()) {
        const double balance = RoundMoney(q.d(2));
        if (!IsZeroAmount(balance))
            all << YearEndAccount{q.str(0), q.str(1), balance};
    }
    return uppermost(all);
}

QString names(const QList<YearEndAccount>& accounts)
{
    QStringList parts;
    for (const YearEndAccount& a : accounts)
        parts << a.kmcode + ' ' + a.kmname;
    return parts.join(QStringLiteral("、"));
}

} // namespace

YearEndState ReadYearEnd(Database& zt, int year, int firstPeriod, int throughPeriod)
{
    YearEndState s;
    s.year = year;
    s.firstPeriod = qMax(1, firstPeriod);
    const int last = zt.scalar(QStringLiteral("select coalesce(max(kjq),0) from zz_kjq")).toInt();
    s.lastPeriod = last > 0 ? last : 12;
    const int through = throughPeriod > 0 ? throughPeriod : s.lastPeriod;
    Query p = zt.exec(QStringLiteral("select kjq from zz_kjq where kjq>=? and kjq<=? and coalesce(ended,0)<>1 order by kjq"),
                      {s.firstPeriod, through});
    while (p.next())
        s.openPeriods << int(p.i(0));
    s.unposted = zt.scalar(QStringLiteral("select count(*) from zz_pzmaster where xyear=? and coalesce(regflag,0)<>1"),
                           {year})
                     .toInt();
    s.profitAndLoss = balances(
        zt, QStringLiteral("k.kmtype in (select tpcode from zz_kmtype where tpname=?)"), {year, through, QStringLiteral("损益")});
    s.yearProfit = balances(zt, QStringLiteral("k.kmname=?"), {year, through, QStringLiteral("本年利润")});
    return s;
}

QStringList YearEndStepsMissing(const YearEndState& s)
{
    QStringList steps;
    if (!s.profitAndLoss.isEmpty())
        steps << QStringLiteral("结转损益（损益类科目还有余额：") + names(s.profitAndLoss) + QStringLiteral("）");
    if (!s.yearProfit.isEmpty())
        steps << QStringLiteral("结转本年利润（") + names(s.yearProfit) + QStringLiteral("还有余额）");
    return steps;
}

QStringList YearEndSummary(const YearEndState& s)
{
    const int periods = s.lastPeriod - s.firstPeriod + 1;
    QStringList parts;
    parts << QStringLiteral("%1年：已结帐%2/%3期").arg(s.year).arg(periods - s.openPeriods.size()).arg(periods);
    parts << QStringLiteral("未过账凭证%1张").arg(s.unposted);
    parts << (s.profitAndLoss.isEmpty() ? QStringLiteral("损益已结转") : QStringLiteral("损益未结转"));
    parts << (s.yearProfit.isEmpty() ? QStringLiteral("本年利润已结转") : QStringLiteral("本年利润未结转"));
    return parts;
}
