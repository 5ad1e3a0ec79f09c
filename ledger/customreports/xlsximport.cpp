#include "ledger/customreports/xlsximport.h"

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include <orcus/measurement.hpp>
#include <orcus/orcus_csv.hpp>
#include <orcus/orcus_ods.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/import_interface.hpp>
#include <QFile>

#include "ledger/customreports/xlsxsettings.h"

namespace Reports {

namespace ss = orcus::spreadsheet;
namespace iface = orcus::spreadsheet::iface;

namespace {

Color rgbOf(int r, int g, int b) { return r << 16 | g << 8 | b; }

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

BorderLine borderLine(ss::border_style_t s)
{
    using B = ss::border_style_t;
    switch (s) {
    case B::unknown:
    case B::none: return BorderLine::None;
    case B::medium:
    case B::medium_dash_dot:
    case B::medium_dash_dot_dot:
    case B::medium_dashed: return BorderLine::Medium;
    case B::thick: return BorderLine::Thick;
    case B::dashed:
    case B::dash_dot:
    case B::dash_dot_dot:
    case B::slant_dash_dot:
    case B::fine_dashed: return BorderLine::Dashed;
    case B::dotted:
    case B::hair: return BorderLine::Dotted;
    case B::double_border:
    case B::double_thin: return BorderLine::Double;
    default: return BorderLine::Thin;
    }
}

struct Font {
    QString name;
    double size = 0;
    bool bold = false, italic = false, underline = false;
    Color color = NoColor;
};
struct Fill {
    bool solid = false;
    Color fg = NoColor, bg = NoColor;
};
struct Borders {
    Border left, right, top, bottom;
};

class Styles : public iface::import_styles {
public:
    std::vector<Font> fonts;
    std::vector<Fill> fills;
    std::vector<Borders> borders;
    std::vector<bool> locks;
    std::map<size_t, QString> formatById;
    std::vector<CellStyle> xfs; // cell formats in file order

    void set_font_count(size_t) override {}
    void set_font_bold(bool b) override { f.bold = b; }
    void set_font_italic(bool b) override { f.italic = b; }
    void set_font_name(std::string_view s) override { f.name = qs(s); }
    void set_font_size(double p) override { f.size = p; }
    void set_font_underline(ss::underline_t e) override { f.underline = e != ss::underline_t::none; }
    void set_font_underline_width(ss::underline_width_t) override {}
    void set_font_underline_mode(ss::underline_mode_t) override {}
    void set_font_underline_type(ss::underline_type_t e) override
    {
        if (e != ss::underline_type_t::none)
            f.underline = true;
    }
    void set_font_underline_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void set_font_color(ss::color_elem_t a, ss::color_elem_t r, ss::color_elem_t g, ss::color_elem_t b) override
    {
        f.color = rgbOf(r, g, b);
        (void)a;
    }
    void set_strikethrough_style(ss::strikethrough_style_t) override {}
    void set_strikethrough_type(ss::strikethrough_type_t) override {}
    void set_strikethrough_width(ss::strikethrough_width_t) override {}
    void set_strikethrough_text(ss::strikethrough_text_t) override {}
    size_t commit_font() override
    {
        fonts.push_back(f);
        f = Font();
        return fonts.size() - 1;
    }

    void set_fill_count(size_t) override {}
    void set_fill_pattern_type(ss::fill_pattern_t fp) override { fi.solid = fp == ss::fill_pattern_t::solid; }
    void set_fill_fg_color(ss::color_elem_t, ss::color_elem_t r, ss::color_elem_t g, ss::color_elem_t b) override { fi.fg = rgbOf(r, g, b); }
    void set_fill_bg_color(ss::color_elem_t, ss::color_elem_t r, ss::color_elem_t g, ss::color_elem_t b) override { fi.bg = rgbOf(r, g, b); }
    size_t commit_fill() override
    {
        fills.push_back(fi);
        fi = Fill();
        return fills.size() - 1;
    }

    void set_border_count(size_t) override {}
    Border* side(ss::border_direction_t d)
    {
        using D = ss::border_direction_t;
        switch (d) {
        case D::left: return &bo.left;
        case D::right: return &bo.right;
        case D::top: return &bo.top;
        case D::bottom: return &bo.bottom;
        default: return nullptr;
        }
    }
    void set_border_style(ss::border_direction_t d, ss::border_style_t s) override
    {
        if (Border* b = side(d))
            b->line = borderLine(s);
    }
    void set_border_color(ss::border_direction_t d, ss::color_elem_t, ss::color_elem_t r, ss::color_elem_t g, ss::color_elem_t b) override
    {
        if (Border* x = side(d))
            x->color = rgbOf(r, g, b);
    }
    void set_border_width(ss::border_direction_t, double, orcus::length_unit_t) override {}
    size_t commit_border() override
    {
        for (Border* b : {&bo.left, &bo.right, &bo.top, &bo.bottom})
            if (b->line == BorderLine::None)
                b->color = NoColor;
        borders.push_back(bo);
        bo = Borders();
        return borders.size() - 1;
    }

    void set_cell_hidden(bool) override {}
    void set_cell_locked(bool b) override { locked = b; }
    void set_cell_print_content(bool) override {}
    void set_cell_formula_hidden(bool) override {}
    size_t commit_cell_protection() override
    {
        locks.push_back(locked);
        locked = true;
        return locks.size() - 1;
    }

    void set_number_format_count(size_t) override {}
    void set_number_format_identifier(size_t id) override { nfId = id; }
    void set_number_format_code(std::string_view s) override { nfCode = qs(s); }
    size_t commit_number_format() override
    {
        formatById[nfId] = nfCode;
        nfCode.clear();
        return nfId;
    }

    void set_cell_xf_count(size_t) override {}
    void set_cell_style_xf_count(size_t) override {}
    void set_dxf_count(size_t) override {}
    void set_xf_font(size_t i) override { x.font = i; }
    void set_xf_fill(size_t i) override { x.fill = i; }
    void set_xf_border(size_t i) override { x.border = i; }
    void set_xf_protection(size_t i) override { x.protection = i; }
    void set_xf_number_format(size_t i) override { x.numFmt = i; }
    void set_xf_style_xf(size_t) override {}
    void set_xf_apply_alignment(bool) override {}
    void set_xf_horizontal_alignment(ss::hor_alignment_t a) override
    {
        using H = ss::hor_alignment_t;
        x.h = a == H::left ? HAlign::Left : a == H::center ? HAlign::Center : a == H::right ? HAlign::Right : HAlign::General;
    }
    void set_xf_vertical_alignment(ss::ver_alignment_t a) override
    {
        using V = ss::ver_alignment_t;
        x.v = a == V::top ? VAlign::Top : a == V::middle ? VAlign::Center : VAlign::Bottom;
    }
    size_t commit_cell_xf() override
    {
        CellStyle s;
        if (x.font < fonts.size()) {
            const Font& ft = fonts[x.font];
            s.fontName = ft.name;
            s.fontSize = ft.size;
            s.bold = ft.bold;
            s.italic = ft.italic;
            s.underline = ft.underline;
            s.fontColor = ft.color;
            // The workbook's default font is implied, as the model keeps it.
            const Workbook defaults;
            if (s.fontName == defaults.defaultFontName)
                s.fontName.clear();
            if (s.fontSize == defaults.defaultFontSize)
                s.fontSize = 0;
        }
        if (x.fill < fills.size() && fills[x.fill].solid)
            s.fill = fills[x.fill].fg != NoColor ? fills[x.fill].fg : fills[x.fill].bg;
        if (x.border < borders.size()) {
            s.left = borders[x.border].left;
            s.right = borders[x.border].right;
            s.top = borders[x.border].top;
            s.bottom = borders[x.border].bottom;
        }
        if (x.protection < locks.size())
            s.locked = locks[x.protection];
        if (x.numFmt) {
            auto it = formatById.find(x.numFmt);
            s.numberFormat = it != formatById.end() ? it->second : BuiltinNumberFormat(int(x.numFmt));
        }
        if (s.numberFormat.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
            s.numberFormat.clear();
        s.hAlign = x.h;
        s.vAlign = x.v;
        xfs.push_back(s);
        x = Xf();
        return xfs.size() - 1;
    }
    size_t commit_cell_style_xf() override
    {
        x = Xf();
        return 0;
    }
    size_t commit_dxf() override
    {
        x = Xf();
        return 0;
    }
    void set_cell_style_count(size_t) override {}
    void set_cell_style_name(std::string_view) override {}
    void set_cell_style_xf(size_t) override {}
    void set_cell_style_builtin(size_t) override {}
    void set_cell_style_parent_name(std::string_view) override {}
    size_t commit_cell_style() override { return 0; }

private:
    struct Xf {
        size_t font = 0, fill = 0, border = 0, protection = size_t(-1), numFmt = 0;
        HAlign h = HAlign::General;
        VAlign v = VAlign::Bottom;
    };
    Font f;
    Fill fi;
    Borders bo;
    bool locked = true;
    size_t nfId = 0;
    QString nfCode;
    Xf x;
};

class Strings : public iface::import_shared_strings {
public:
    std::vector<QString> list;
    size_t append(std::string_view s) override
    {
        list.push_back(qs(s));
        return list.size() - 1;
    }
    size_t add(std::string_view s) override
    {
        const QString t = qs(s);
        auto it = index.find(t);
        if (it != index.end())
            return it->second;
        list.push_back(t);
        index[t] = list.size() - 1;
        return list.size() - 1;
    }
    void set_segment_font(size_t) override {}
    void set_segment_bold(bool) override {}
    void set_segment_italic(bool) override {}
    void set_segment_font_name(std::string_view) override {}
    void set_segment_font_size(double) override {}
    void set_segment_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void append_segment(std::string_view s) override { segments += qs(s); }
    size_t commit_segments() override
    {
        list.push_back(segments);
        segments.clear();
        return list.size() - 1;
    }

private:
    std::map<QString, size_t> index;
    QString segments;
};

class SheetImport;

class Properties : public iface::import_sheet_properties {
public:
    // By index: the workbook's sheet list grows while the file is read.
    Properties(Workbook& wb, int index) : book(wb), idx(index) {}
    Sheet& sheet() { return book.sheet(idx); }
    void set_column_width(ss::col_t col, double width, orcus::length_unit_t unit) override
    {
        double w = width;
        if (unit != orcus::length_unit_t::xlsx_column_digit && unit != orcus::length_unit_t::unknown)
            w = orcus::convert(width, unit, orcus::length_unit_t::xlsx_column_digit);
        // The file's width carries the cell padding (5 pixels on a 7-pixel
        // digit); the model counts characters, as the writer takes them.
        const double chars = w * 7 - 5 >= 6.5 ? std::round(w * 7 - 5) / 7 : std::round(w * 7) / 12;
        sheet().colWidths[col + 1] = chars;
    }
    void set_column_hidden(ss::col_t col, bool hidden) override
    {
        if (hidden)
            sheet().hiddenCols.insert(col + 1);
    }
    void set_row_height(ss::row_t row, double height, orcus::length_unit_t unit) override
    {
        double pt = height;
        if (unit != orcus::length_unit_t::point && unit != orcus::length_unit_t::unknown)
            pt = orcus::convert(height, unit, orcus::length_unit_t::point);
        sheet().rowHeights[row + 1] = pt;
    }
    void set_row_hidden(ss::row_t row, bool hidden) override
    {
        if (hidden)
            sheet().hiddenRows.insert(row + 1);
    }
    void set_merge_cell_range(const ss::range_t& r) override
    {
        sheet().merges << CellRange{r.first.row + 1, r.first.column + 1, r.last.row + 1, r.last.column + 1};
    }

private:
    Workbook& book;
    int idx;
};

class Factory;

class Formula : public iface::import_formula {
public:
    Formula(Factory& f, int sheetIndex) : factory(f), sheet(sheetIndex) {}
    void set_position(ss::row_t r, ss::col_t c) override
    {
        row = r + 1;
        col = c + 1;
    }
    void set_formula(ss::formula_grammar_t, std::string_view formula) override { text = qs(formula); }
    void set_shared_formula_index(size_t index) override { shared = int(index); }
    void set_result_string(std::string_view v) override
    {
        resultText = qs(v);
        resultIsText = true;
    }
    void set_result_value(double v) override { result = v; }
    void set_result_bool(bool v) override { result = v ? 1 : 0; }
    void set_result_empty() override {}
    void commit() override;

private:
    Factory& factory;
    int sheet;
    int row = 0, col = 0;
    QString text;
    int shared = -1;
    double result = 0;
    QString resultText;
    bool resultIsText = false;
};

class SheetImport : public iface::import_sheet {
public:
    SheetImport(Factory& f, Workbook& wb, int index, Styles& st, Strings& str)
        : factory(f), book(wb), idx(index), styles(st), strings(str), props(wb, index), formula(f, index)
    {
    }
    Sheet& sheet() { return book.sheet(idx); }
    iface::import_sheet_properties* get_sheet_properties() override { return &props; }
    iface::import_formula* get_formula() override { return &formula; }
    void set_auto(ss::row_t row, ss::col_t col, std::string_view s) override
    {
        const QString t = qs(s);
        bool ok = false;
        const double d = t.trimmed().toDouble(&ok);
        Cell& c = sheet().at(row + 1, col + 1);
        if (ok && !t.trimmed().isEmpty()) {
            c.kind = Cell::Number;
            c.number = d;
        } else if (!t.isEmpty()) {
            c.kind = Cell::Text;
            c.text = t;
        }
    }
    void set_string(ss::row_t row, ss::col_t col, ss::string_id_t sindex) override
    {
        Cell& c = sheet().at(row + 1, col + 1);
        c.kind = Cell::Text;
        c.text = sindex < strings.list.size() ? strings.list[sindex] : QString();
    }
    void set_value(ss::row_t row, ss::col_t col, double value) override
    {
        Cell& c = sheet().at(row + 1, col + 1);
        c.kind = Cell::Number;
        c.number = value;
    }
    void set_bool(ss::row_t row, ss::col_t col, bool value) override { set_value(row, col, value ? 1 : 0); }
    void set_date_time(ss::row_t row, ss::col_t col, int y, int mo, int d, int h, int mi, double s) override
    {
        Cell& c = sheet().at(row + 1, col + 1);
        if (datesAsNumbers) {
            // In .xlsx a date is a number that its cell's format shows as a date.
            c.kind = Cell::Number;
            c.text.clear();
            c.number = DateSerial(y, mo, d, h, mi, s);
            return;
        }
        c.kind = Cell::Text;
        c.text = QStringLiteral("%1-%2-%3").arg(y, 4, 10, QChar('0')).arg(mo, 2, 10, QChar('0')).arg(d, 2, 10, QChar('0'));
        if (h || mi || s)
            c.text += QStringLiteral(" %1:%2:%3").arg(h, 2, 10, QChar('0')).arg(mi, 2, 10, QChar('0')).arg(int(s), 2, 10, QChar('0'));
    }
    // Formats are resolved at the end: the file's styles may come after its sheets.
    void set_format(ss::row_t row, ss::col_t col, size_t xf) override
    {
        if (xf)
            formats.push_back({row + 1, col + 1, xf});
    }
    void finish()
    {
        // A hidden column is written with no width; it keeps the default one.
        Sheet& s = sheet();
        for (int c : std::as_const(s.hiddenCols))
            if (s.colWidths.value(c, -1) == 0)
                s.colWidths.remove(c);
        applyFormats();
    }
    void applyFormats()
    {
        for (const auto& f : formats) {
            if (f.xf >= styles.xfs.size())
                continue;
            const int s = book.styleIndex(styles.xfs[f.xf]);
            if (s)
                sheet().at(f.row, f.col).style = s;
        }
        formats.clear();
    }
    void set_format(ss::row_t r1, ss::col_t c1, ss::row_t r2, ss::col_t c2, size_t xf) override
    {
        // Whole-row and whole-column formats are not kept per cell.
        if (qint64(r2 - r1 + 1) * (c2 - c1 + 1) > 100000)
            return;
        for (ss::row_t r = r1; r <= r2; ++r)
            for (ss::col_t c = c1; c <= c2; ++c)
                set_format(r, c, xf);
    }
    void fill_down_cells(ss::row_t srcRow, ss::col_t srcCol, ss::row_t n) override
    {
        const Cell c = sheet().cell(srcRow + 1, srcCol + 1);
        for (ss::row_t r = 1; r <= n; ++r)
            sheet().at(srcRow + 1 + r, srcCol + 1) = c;
    }
    ss::range_size_t get_sheet_size() const override { return {1048576, 16384}; }

    bool datesAsNumbers = false;

private:
    Factory& factory;
    Workbook& book;
    int idx;
    Styles& styles;
    Strings& strings;
    Properties props;
    Formula formula;
    struct Pending {
        int row, col;
        size_t xf;
    };
    std::vector<Pending> formats;
};

// "B7", "$B$7", "Sheet!B7" and ranges of them, as the file spells merges and areas.
class Resolver : public iface::import_reference_resolver {
public:
    ss::src_address_t resolve_address(std::string_view address) override
    {
        QString a = qs(address);
        a = a.mid(a.lastIndexOf('!') + 1);
        int row = 0, col = 0;
        if (!ParseCellName(a, row, col))
            throw std::invalid_argument("bad cell address: " + std::string(address));
        return {0, row - 1, col - 1};
    }
    ss::src_range_t resolve_range(std::string_view range) override
    {
        const QString r = qs(range);
        const int colon = int(r.indexOf(':'));
        if (colon < 0) {
            const auto a = resolve_address(range);
            return {a, a};
        }
        const QByteArray first = r.left(colon).toUtf8(), last = r.mid(colon + 1).toUtf8();
        return {resolve_address(first.toStdString()), resolve_address(last.toStdString())};
    }
};

// Reads every sheet into one of our workbooks; the reader keeps nothing of its own.
class Factory : public iface::import_factory {
public:
    explicit Factory(Workbook& wb) : book(wb) {}
    Workbook& book;
    Styles styles;
    Strings strings;
    std::vector<std::unique_ptr<SheetImport>> sheets;
    std::map<int, std::pair<CellPos, QString>> sharedFormulas; // index -> origin and text
    Resolver resolver;
    bool datesAsNumbers = false;

    iface::import_shared_strings* get_shared_strings() override { return &strings; }
    iface::import_styles* get_styles() override { return &styles; }
    iface::import_reference_resolver* get_reference_resolver(ss::formula_ref_context_t) override { return &resolver; }
    iface::import_sheet* append_sheet(ss::sheet_t index, std::string_view name) override
    {
        if (index == 0 && sheets.empty())
            book.renameSheet(0, qs(name));
        else
            book.insertSheet(book.NumSheets(), qs(name));
        sheets.push_back(std::make_unique<SheetImport>(*this, book, int(sheets.size()), styles, strings));
        sheets.back()->datesAsNumbers = datesAsNumbers;
        return sheets.back().get();
    }
    iface::import_sheet* get_sheet(std::string_view name) override
    {
        const int i = book.sheetIndex(qs(name));
        return i >= 0 && i < int(sheets.size()) ? sheets[i].get() : nullptr;
    }
    iface::import_sheet* get_sheet(ss::sheet_t index) override
    {
        return index >= 0 && index < ss::sheet_t(sheets.size()) ? sheets[index].get() : nullptr;
    }
    void finalize() override
    {
        for (auto& s : sheets)
            s->finish();
    }
};

void Formula::commit()
{
    QString f = text;
    if (shared >= 0) {
        auto it = factory.sharedFormulas.find(shared);
        if (!f.isEmpty()) // the first cell of a shared formula carries its text
            factory.sharedFormulas[shared] = {CellPos{row, col}, f};
        else if (it != factory.sharedFormulas.end())
            f = OffsetFormula(it->second.second, row - it->second.first.row, col - it->second.first.col);
    }
    if (f.startsWith('='))
        f.remove(0, 1);
    if (row > 0 && col > 0 && !f.isEmpty()) {
        Cell& c = factory.book.sheet(sheet).at(row, col);
        c.kind = Cell::Formula;
        c.text = f;
        c.number = resultIsText ? 0 : result;
        c.cachedText = resultText;
        c.cachedIsText = resultIsText;
    }
    row = col = 0;
    text.clear();
    shared = -1;
    result = 0;
    resultText.clear();
    resultIsText = false;
}

} // namespace

int ImportSpreadsheet(const QString& path, FileType type, Workbook& wb)
{
    Factory factory(wb);
    const std::string file = QFile::encodeName(path).toStdString();
    if (type == FileType::Ods) {
        orcus::orcus_ods reader(&factory);
        reader.read_file(file);
    } else if (type == FileType::Csv) {
        orcus::orcus_csv reader(&factory);
        reader.read_file(file);
    } else {
        factory.datesAsNumbers = true;
        orcus::orcus_xlsx reader(&factory);
        reader.read_file(file);
        ReadXlsxSheetSettings(path, wb);
    }
    return int(factory.sheets.size());
}

} // namespace Reports
