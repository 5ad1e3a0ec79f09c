#include "ledger/customreports/recalc.h"

#include <ixion/address.hpp>
#include <ixion/cell_access.hpp>
#include <ixion/document.hpp>
#include <ixion/formula_result.hpp>
#include <ixion/types.hpp>

namespace Reports {

void RecalculateWorkbook(Workbook& wb)
{
    bool any = false;
    for (int i = 0; i < wb.NumSheets() && !any; ++i)
        for (const Cell& c : wb.sheet(i).cells)
            if (c.kind == Cell::Formula) {
                any = true;
                break;
            }
    if (!any)
        return;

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
                break;
            }
            default:
                c.cachedIsText = true;
                c.cachedText = QStringLiteral("#VALUE!");
                c.number = 0;
            }
        } catch (const std::exception&) {
            c.cachedIsText = true;
            c.cachedText = QStringLiteral("#VALUE!");
            c.number = 0;
        }
    }
}

} // namespace Reports
