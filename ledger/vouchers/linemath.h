#pragma once
#include <QString>

// The arithmetic of the quantity and foreign-currency dialogs of a voucher
// line, apart from their widgets.
namespace LineDialogMath {
// Unit price proposed when the quantity changes; the price as it was for a quantity of 0 or less.
double UnitPrice(double amount, double quantity, double price);
double QuantityAmount(double quantity, double price);
// Foreign amount proposed when the rate changes ("0": foreign × rate = amount).
double ForeignAmount(const QString& method, double amount, double rate, double foreign);
double CurrencyAmount(const QString& method, double foreign, double rate, double amount);
} // namespace LineDialogMath
