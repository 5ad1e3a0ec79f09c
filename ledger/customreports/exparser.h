#pragma once
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <stdexcept>

// The evaluator of report formulas: numbers, strings in double quotes ("" is
// a quote inside one), + - * / (also − × ÷), unary minus, parentheses and
// function calls, which it hands to the caller; "+" joins two texts. It knows no function of its
// own and reaches nothing outside the callback.
namespace ExParser {

// A formula that cannot be parsed or evaluated; reason() says why, in the user's words.
class Error : public std::runtime_error {
public:
    Error(const QString& reason, int position)
        : std::runtime_error(reason.toStdString()), m_reason(reason), m_position(position) {}
    const QString& reason() const { return m_reason; }
    int position() const { return m_position; } // in characters from the start; -1 when unknown

private:
    QString m_reason;
    int m_position;
};

// Called for every function call with the name as written and the evaluated
// arguments (double or QString). Returns a double or a QString; may throw.
using FunctionCallback = std::function<QVariant(const QString& name, const QVariantList& args)>;

// The value of the expression: a double or a QString. Throws Error; whatever
// the callback throws passes through.
QVariant Evaluate(const QString& expression, const FunctionCallback& onFunction);

// Whether a function's value is an amount of money.
using AmountFunction = std::function<bool(const QString& name)>;

struct Value {
    QVariant value;      // a double or a QString, as Evaluate gives it
    bool amount = false; // the number is money, to be kept to the cent
};

// Evaluate, also telling whether the result is an amount: the value of a
// function isAmount names is one; a sum or difference with an amount, and an
// amount times or divided by a plain number, stay amounts; amount times amount
// and amount divided by amount (a ratio) are plain numbers.
Value EvaluateValue(const QString& expression, const FunctionCallback& onFunction, const AmountFunction& isAmount);

} // namespace ExParser
