#include "ledger/customreports/recalc.h"

#include "common/reportvalue.h"

#include <cmath>
#include <ixion/address.hpp>
#include <ixion/cell_access.hpp>
#include <ixion/document.hpp>
#include <ixion/formula_result.hpp>
#include <ixion/types.hpp>
#include <algorithm>
#include <tuple>

namespace Reports {

namespace {

// Whether a number is a whole number of cents, allowing for what double
// arithmetic loses on the way (2.91E-11 on a total of cents is noise).
bool wholeCents(double v)
{
    if (!std::isfinite(v))
        return false;
    const double c = v * 100;
    return std::fabs(c - std::round(c)) <= qMax(1e-7, std::fabs(c) * 1e-13);
}

struct Span {
    QString sheet; // empty: the formula's own sheet
    CellRange range;
};

// What a formula reads when it only adds and subtracts: "=C4-C5-C6",
// "=SUM(C5:C14)-模版!C3", numbers. False for anything else: other operators and
// functions, texts, names.
bool additiveInputs(const QString& f, QList<Span>& spans, QList<double>& numbers)
{
    const int n = int(f.size());
    auto wordChar = [](QChar c) { return c.isLetterOrNumber() || c == '_' || c == '.' || c == '$'; };
    auto readWord = [&](int& i) {
        const int start = i;
        while (i < n && wordChar(f[i]))
            ++i;
        return f.mid(start, i - start);
    };
    // A cell or a range at i, after any sheet name.
    auto readRange = [&](int& i, const QString& sheet) {
        int r1 = 0, c1 = 0;
        if (!ParseCellName(readWord(i), r1, c1))
            return false;
        int r2 = r1, c2 = c1;
        if (i < n && f[i] == ':') {
            ++i;
            if (!ParseCellName(readWord(i), r2, c2))
                return false;
        }
        spans << Span{sheet, CellRange{qMin(r1, r2), qMin(c1, c2), qMax(r1, r2), qMax(c1, c2)}};
        return true;
    };
    int i = 0;
    while (i < n) {
        const QChar c = f[i];
        if (c.isSpace() || c == '+' || c == '-' || c == '(' || c == ')' || c == ',') {
            ++i;
        } else if (c.isDigit() || c == '.') {
            const int start = i;
            while (i < n && (f[i].isDigit() || f[i] == '.'))
                ++i;
            if (i < n && (f[i] == 'e' || f[i] == 'E')) {
                ++i;
                if (i < n && (f[i] == '+' || f[i] == '-'))
                    ++i;
                while (i < n && f[i].isDigit())
                    ++i;
            }
            bool ok = false;
            numbers << f.mid(start, i - start).toDouble(&ok);
            if (!ok)
                return false;
        } else if (c == '\'') {
            QString sheet;
            ++i;
            for (; i < n; ++i) {
                if (f[i] == '\'') {
                    if (i + 1 < n && f[i + 1] == '\'') {
                        sheet += '\'';
                        ++i;
                        continue;
                    }
                    break;
                }
                sheet += f[i];
            }
            if (i + 1 >= n || f[i + 1] != '!')
                return false;
            i += 2;
            if (!readRange(i, sheet))
                return false;
        } else if (wordChar(c)) {
            int j = i;
            const QString word = readWord(j);
            if (j < n && f[j] == '(') {
                if (word.compare(QLatin1String("SUM"), Qt::CaseInsensitive) != 0)
                    return false;
                i = j;
            } else if (j < n && f[j] == '!') {
                i = j + 1;
                if (!readRange(i, word))
                    return false;
            } else if (!readRange(i, QString())) {
                return false;
            }
        } else {
            return false;
        }
    }
    return true;
}

// A sum or difference of whole cents is a whole number of cents: such a
// result is written to the cent, so 0.1 + 0.2 is 0.30 and a total that
// should be nil is 0. Products, quotients and other functions keep their
// precision: a quantity or a price is not money.
bool reckonsInCents(const Workbook& wb, int sheet, const QString& formula)
{
    QList<Span> spans;
    QList<double> numbers;
    if (!additiveInputs(formula, spans, numbers))
        return false;
    for (double v : numbers)
        if (!wholeCents(v))
            return false;
    for (const Span& sp : spans) {
        const int idx = sp.sheet.isEmpty() ? sheet : wb.sheetIndex(sp.sheet);
        if (idx < 0)
            return false;
        const auto& cells = wb.sheet(idx).cells;
        for (auto it = cells.lowerBound(CellPos{sp.range.top, 0}); it != cells.constEnd() && it.key().row <= sp.range.bottom; ++it) {
            if (!sp.range.contains(it.key().row, it.key().col))
                continue;
            const Cell& c = it.value();
            const bool number = c.kind == Cell::Number || (c.kind == Cell::Formula && !c.cachedIsText);
            if (number && !wholeCents(c.number))
                return false;
        }
    }
    return true;
}

double cents(double v)
{
    const double r = RoundMoney(v);
    return r == 0 ? 0.0 : r;
}

QString errorReason(ixion::formula_error_t e)
{
    using E = ixion::formula_error_t;
    switch (e) {
    case E::ref_result_not_available: return QStringLiteral("无效的单元格引用");
    case E::division_by_zero: return QStringLiteral("除数为零");
    case E::invalid_expression: return QStringLiteral("公式无法分析");
    case E::name_not_found: return QStringLiteral("未知的函数或名称");
    case E::no_range_intersection: return QStringLiteral("区域没有交集");
    case E::invalid_value_type: return QStringLiteral("值的类型不对");
    default: return QStringLiteral("无法计算");
    }
}

} // namespace

QList<FormulaProblem> RecalculateWorkbook(Workbook& wb)
{
    QList<FormulaProblem> problems;
    auto report = [&](int sheet, const CellPos& p, const QString& result, const QString& reason) {
        const Cell& c = wb.sheet(sheet).cell(p.row, p.col);
        problems << FormulaProblem{wb.sheet(sheet).name, p.row, p.col,
                                   QStringLiteral("=%1：%2 %3").arg(c.text, result, reason)};
    };
    bool any = false;
    for (int i = 0; i < wb.NumSheets() && !any; ++i)
        for (const Cell& c : wb.sheet(i).cells)
            if (c.kind == Cell::Formula) {
                any = true;
                break;
            }
    if (!any)
        return problems;

    ixion::document doc;
    for (int i = 0; i < wb.NumSheets(); ++i)
        doc.append_sheet(wb.sheet(i).name.toStdString());
    QList<std::pair<int, CellPos>> formulas;
    for (int i = 0; i < wb.NumSheets(); ++i) {
        const Sheet& s = wb.sheet(i);
        for (auto it = s.cells.constBegin(); it != s.cells.constEnd(); ++it) {
            const ixion::abs_address_t pos(i, it.key().row - 1, it.key().col - 1);
            const Cell& c = it.value();
            switch (c.kind) {
            case Cell::Empty: break;
            case Cell::Number: doc.set_numeric_cell(pos, c.number); break;
            case Cell::Text: doc.set_string_cell(pos, c.text.toStdString()); break;
            case Cell::Formula:
                try {
                    doc.set_formula_cell(pos, c.text.toStdString());
                    formulas << std::make_pair(i, it.key());
                } catch (const std::exception&) {
                    Cell& w = wb.sheet(i).at(it.key().row, it.key().col);
                    w.cachedIsText = true;
                    w.cachedText = QStringLiteral("#NAME?");
                    w.number = 0;
                    report(i, it.key(), w.cachedText, QStringLiteral("公式无法分析"));
                }
                break;
            }
        }
    }
    doc.calculate(0);
    for (const auto& [sheet, p] : formulas) {
        Cell& c = wb.sheet(sheet).at(p.row, p.col);
        try {
            const ixion::formula_result r = doc.get_cell_access(ixion::abs_address_t(sheet, p.row - 1, p.col - 1)).get_formula_result();
            switch (r.get_type()) {
            case ixion::formula_result::result_type::value:
                c.cachedIsText = false;
                c.cachedText.clear();
                c.number = r.get_value();
                break;
            case ixion::formula_result::result_type::string:
                c.cachedIsText = true;
                c.cachedText = QString::fromStdString(r.get_string());
                c.number = 0;
                break;
            case ixion::formula_result::result_type::error: {
                const std::string_view e = ixion::get_formula_error_name(r.get_error());
                c.cachedIsText = true;
                c.cachedText = QString::fromUtf8(e.data(), qsizetype(e.size()));
                c.number = 0;
                report(sheet, p, c.cachedText, errorReason(r.get_error()));
                break;
            }
            default:
                c.cachedIsText = true;
                c.cachedText = QStringLiteral("#VALUE!");
                c.number = 0;
                report(sheet, p, c.cachedText, errorReason(ixion::formula_error_t::invalid_value_type));
            }
        } catch (const std::exception&) {
            c.cachedIsText = true;
            c.cachedText = QStringLiteral("#VALUE!");
            c.number = 0;
            report(sheet, p, c.cachedText, errorReason(ixion::formula_error_t::general_error));
        }
    }
    // Once every result is in, as a formula may read one further down.
    QList<std::pair<int, CellPos>> inCents;
    for (const auto& [sheet, p] : formulas) {
        const Cell& c = wb.sheet(sheet).cell(p.row, p.col);
        if (!c.cachedIsText && reckonsInCents(wb, sheet, c.text))
            inCents << std::make_pair(sheet, p);
    }
    for (const auto& [sheet, p] : inCents) {
        Cell& c = wb.sheet(sheet).at(p.row, p.col);
        c.number = cents(c.number);
    }
    std::stable_sort(problems.begin(), problems.end(), [&](const FormulaProblem& a, const FormulaProblem& b) {
        return std::tuple(wb.sheetIndex(a.sheet), a.row, a.col) < std::tuple(wb.sheetIndex(b.sheet), b.row, b.col);
    });
    return problems;
}

} // namespace Reports
