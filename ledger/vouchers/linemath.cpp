/*
 * Proposes a voucher line's unit price, amount and foreign or local amount from the dialogs' other
 * values, rounding amounts to two decimals and keeping the current value when the divisor is not
 * positive.
 */
#include "ledger/vouchers/linemath.h"

#include "common/routines.h"

namespace LineDialogMath {

double UnitPrice(double amount, double quantity, double price) { return quantity > 0 ? amount / quantity : price; }

double QuantityAmount(double quantity, double price) { return RoundDecimals(quantity * price, 2); }

double ForeignAmount(const QString& method, double amount, double rate, double foreign)
{
    // With method "0" the foreign amount is amount ÷ rate, e.g. 100 at rate 8 gives 12.5; any
    // other method multiplies instead.
    if (method == QLatin1String("0"))
        return rate > 0 ? RoundDecimals(amount / rate, 2) : foreign;
    return RoundDecimals(amount * rate, 2);
}

double CurrencyAmount(const QString& method, double foreign, double rate, double amount)
{
    if (method == QLatin1String("0"))
        return RoundDecimals(rate * foreign, 2);
    return rate > MoneyEpsilon ? RoundDecimals(foreign / rate, 2) : amount;
}

} // namespace LineDialogMath
