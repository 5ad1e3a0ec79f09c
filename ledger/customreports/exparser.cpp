#include "ledger/customreports/exparser.h"

#include <cmath>

namespace ExParser {

namespace {

// Nesting deeper than this is refused rather than risking the stack.
constexpr int kMaxDepth = 200;

// A value on its way through the expression, with whether it is money.
struct V {
    QVariant v;
    bool amount = false;
};

class Parser {
public:
    Parser(const QString& text, const FunctionCallback& f, const AmountFunction& a) : s(text), fn(f), isAmount(a) {}

    V run()
    {
        V v = expr(0);
        skip();
        if (p < s.size())
            fail(QStringLiteral("多余的字符\"%1\"").arg(s[p]));
        return v;
    }

private:
    const QString& s;
    const FunctionCallback& fn;
    const AmountFunction& isAmount;
    int p = 0;

    [[noreturn]] void fail(const QString& reason) const { throw Error(reason, p); }

    void skip()
    {
        while (p < s.size() && (s[p].isSpace()))
            ++p;
    }
    bool take(std::initializer_list<char16_t> chars)
    {
        skip();
        if (p < s.size())
            for (char16_t c : chars)
                if (s[p] == QChar(c)) {
                    ++p;
                    return true;
                }
        return false;
    }

    double num(const QVariant& v, int at) const
    {
        if (v.typeId() == QMetaType::Double)
            return v.toDouble();
        // A text operand counts when it reads as a number, as the old evaluator did.
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (!ok)
            throw Error(QStringLiteral("\"%1\"不是数值").arg(v.toString()), at);
        return d;
    }

    V expr(int depth)
    {
        if (depth > kMaxDepth)
            fail(QStringLiteral("公式嵌套太深"));
        V v = term(depth);
        for (;;) {
            const int at = p;
            if (take({u'+'})) {
                const V r = term(depth);
                // Two texts join, as the old evaluator's variants did ("编制单位：" + dw()).
                if (v.v.typeId() == QMetaType::QString && r.v.typeId() == QMetaType::QString)
                    v = {v.v.toString() + r.v.toString(), false};
                else
                    v = {num(v.v, at) + num(r.v, at), v.amount || r.amount};
            } else if (take({u'-', u'\u2212'})) {
                const V r = term(depth);
                v = {num(v.v, at) - num(r.v, at), v.amount || r.amount};
            } else
                return v;
        }
    }

    V term(int depth)
    {
        V v = unary(depth);
        for (;;) {
            const int at = p;
            if (take({u'*', u'\u00d7'})) {
                const V r = unary(depth);
                v = {num(v.v, at) * num(r.v, at), v.amount != r.amount};
            } else if (take({u'/', u'\u00f7'})) {
                const V r = unary(depth);
                const double a = num(v.v, at), b = num(r.v, at);
                if (b == 0)
                    throw Error(QStringLiteral("除数为零"), at);
                v = {a / b, v.amount && !r.amount};
            } else
                return v;
        }
    }

    V unary(int depth)
    {
        if (depth > kMaxDepth)
            fail(QStringLiteral("公式嵌套太深"));
        const int at = p;
        if (take({u'-', u'\u2212'})) {
            const V r = unary(depth + 1);
            return {-num(r.v, at), r.amount};
        }
        if (take({u'+'})) {
            const V r = unary(depth + 1);
            return {num(r.v, at), r.amount};
        }
        return primary(depth);
    }

    V primary(int depth)
    {
        skip();
        if (p >= s.size())
            fail(QStringLiteral("公式不完整"));
        const QChar c = s[p];
        if (c == '(') {
            ++p;
            V v = expr(depth + 1);
            if (!take({u')'}))
                fail(QStringLiteral("缺少右括号"));
            return v;
        }
        if (c == '"')
            return {string()};
        if (c.isDigit() || c == '.')
            return {number()};
        if (c.isLetter() || c == '_')
            return call(depth);
        fail(QStringLiteral("无法识别的字符\"%1\"").arg(c));
    }

    QVariant string()
    {
        const int start = p++;
        QString out;
        while (p < s.size()) {
            if (s[p] == '"') {
                if (p + 1 < s.size() && s[p + 1] == '"') {
                    out += '"';
                    p += 2;
                    continue;
                }
                ++p;
                return out;
            }
            out += s[p++];
        }
        throw Error(QStringLiteral("字符串缺少结束的引号"), start);
    }

    QVariant number()
    {
        const int start = p;
        while (p < s.size() && s[p].isDigit() && s[p].unicode() < 128)
            ++p;
        if (p < s.size() && s[p] == '.') {
            ++p;
            while (p < s.size() && s[p].isDigit() && s[p].unicode() < 128)
                ++p;
        }
        if (p < s.size() && (s[p] == 'e' || s[p] == 'E')) {
            int q = p + 1;
            if (q < s.size() && (s[q] == '+' || s[q] == '-'))
                ++q;
            if (q < s.size() && s[q].isDigit() && s[q].unicode() < 128) {
                p = q;
                while (p < s.size() && s[p].isDigit() && s[p].unicode() < 128)
                    ++p;
            }
        }
        bool ok = false;
        const double d = s.mid(start, p - start).toDouble(&ok);
        if (!ok || !std::isfinite(d))
            throw Error(QStringLiteral("错误的数值\"%1\"").arg(s.mid(start, p - start)), start);
        return d;
    }

    V call(int depth)
    {
        const int start = p;
        while (p < s.size() && (s[p].isLetterOrNumber() || s[p] == '_'))
            ++p;
        const QString name = s.mid(start, p - start);
        if (!take({u'('}))
            throw Error(QStringLiteral("未知的名称\"%1\"").arg(name), start);
        QVariantList args;
        if (!take({u')'})) {
            for (;;) {
                args << expr(depth + 1).v;
                if (take({u')'}))
                    break;
                if (!take({u','}))
                    fail(QStringLiteral("缺少右括号"));
            }
        }
        if (!fn)
            throw Error(QStringLiteral("错误的函数名(%1)").arg(name), start);
        QVariant v = fn(name, args);
        if (v.typeId() == QMetaType::QString)
            return {v};
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok)
            return {v.toString()};
        return {d, isAmount && isAmount(name)};
    }
};

} // namespace

QVariant Evaluate(const QString& expression, const FunctionCallback& onFunction)
{
    return Parser(expression, onFunction, {}).run().v;
}

Value EvaluateValue(const QString& expression, const FunctionCallback& onFunction, const AmountFunction& isAmount)
{
    const V v = Parser(expression, onFunction, isAmount).run();
    return {v.v, v.amount && v.v.typeId() != QMetaType::QString};
}

} // namespace ExParser
