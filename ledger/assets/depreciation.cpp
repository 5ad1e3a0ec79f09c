/*
 * Works out one asset's depreciation for one month from its terms and its position at the month's
 * start, without touching any store. MonthDepreciation first finds what is still depreciable, then
 * picks the method's amount and clamps it. The declining methods take a yearly amount from
 * decliningYear and divide it by twelve. SplitByShares then spreads an amount over departments by
 * their shares.
 */
#include "ledger/assets/depreciation.h"

#include <algorithm>
#include <cmath>

#include "common/reportvalue.h"
#include "common/routines.h"

QList<DepreciationMethodInfo> DepreciationMethods()
{
    return {{1, QStringLiteral("平均年限法")},
            {2, QStringLiteral("工作量法")},
            {3, QStringLiteral("双倍余额递减法")},
            {4, QStringLiteral("年数总和法")}};
}

QString DepreciationMethodName(int code)
{
    for (const DepreciationMethodInfo& m : DepreciationMethods())
        if (m.code == code)
            return m.name;
    return {};
}

bool IsDepreciationMethod(int code) { return code >= 1 && code <= 4; }

bool MethodNeedsWholeYears(int code)
{
    return code == int(DepreciationMethod::DoubleDeclining) || code == int(DepreciationMethod::SumOfYears);
}

// For a value of 10000 at a rate of 5 the residual is 500.00.
double AssetTerms::residual() const { return RoundMoney(value * rate / 100.0); }

namespace {

// The yearly amount of a declining method in the given year of life (1-based).
double decliningYear(const AssetTerms& t, int year)
{
    // Whole years of life; a life under twelve months gives no declining amount.
    const int n = t.life / 12;
    if (n <= 0)
        return 0;
    if (t.method == int(DepreciationMethod::SumOfYears)) {
        // Sum of the years' digits: with n = 5 the divisor is 15, so year 1 takes 5/15 of value
        // less residual and year 5 takes 1/15.
        const double digits = n * (n + 1) / 2.0;
        return (t.value - t.residual()) * (n - year + 1) / digits;
    }
    // Double-declining on the book value at the start of each year, then the
    // book value less the residual evenly over the last two years.
    const double r = 2.0 / n;
    // With value 10000, n = 5 and residual 500: r = 0.4, years 1 to 3 give 4000, 2400 and 1440,
    // the book value at the switch is 2160, and years 4 and 5 each give (2160 - 500) / 2 = 830.
    if (year <= n - 2)
        return t.value * r * std::pow(1 - r, year - 1);
    const double atSwitch = t.value * std::pow(1 - r, std::max(0, n - 2));
    return (atSwitch - t.residual()) / 2.0;
}

} // namespace

double MonthDepreciation(const AssetTerms& t, const AssetPosition& at, double units)
{
    // Value less residual less depreciation so far; once nothing is left the month gives 0.
    const double left = RoundMoney(t.value - t.residual() - at.accumulated);
    if (left <= 0 || IsZeroAmount(left))
        return 0;
    double amount = 0;
    switch (DepreciationMethod(t.method)) {
    case DepreciationMethod::Units: {
        if (units <= 0)
            return 0;
        const double unitsLeft = t.totalUnits - at.unitsDone;
        // Work reaching what is left of the total (within 1e-9) takes all that is left; otherwise
        // the month takes its proportion, e.g. 9000 left, 1000 units left and 100 this month give
        // 900.
        if (units >= unitsLeft - 1e-9)
            return left;
        amount = RoundMoney(left * units / unitsLeft);
        break;
    }
    case DepreciationMethod::StraightLine: {
        // used counts the months before this one, so used = life - 1 marks the last month, which
        // takes the remainder so the months add up.
        if (at.used >= t.life - 1)
            return left;
        const int months = t.life - t.basisUsed;
        amount = RoundMoney((t.value - t.residual() - t.basisAccumulated) / months);
        break;
    }
    case DepreciationMethod::DoubleDeclining:
    case DepreciationMethod::SumOfYears:
        if (at.used >= t.life - 1)
            return left;
        amount = RoundMoney(decliningYear(t, at.used / 12 + 1) / 12.0);
        break;
    default:
        return 0;
    }
    return std::clamp(amount, 0.0, left);
}

// With amount 100 and shares 1, 1, 1 the parts are 33.33, 33.33 and 33.34. A zero total gives 0 to
// all but the last part, which takes the whole amount; no shares give no parts.
QList<double> SplitByShares(double amount, const QList<double>& shares)
{
    QList<double> parts;
    double total = 0;
    for (double s : shares)
        total += s;
    double given = 0;
    for (int i = 0; i < shares.size(); ++i) {
        double part = i + 1 == shares.size() ? RoundMoney(amount - given)
                                              : RoundMoney(total > 0 ? amount * shares.at(i) / total : 0);
        given += part;
        parts << part;
    }
    return parts;
}
