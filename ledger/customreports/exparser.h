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

} // namespace ExParser
