#include "ledger/customreports/xlsxexport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include <xlsxwriter.h>

#include "common/errors.h"
#include "common/xlsxnumbers.h"

namespace Reports {

namespace {

lxw_color_t rgb(Color c) { return lxw_color_t(c & 0xFFFFFF); }

uint8_t lxwBorder(BorderLine l)
{
    switch (l) {
    case BorderLine::None: return LXW_BORDER_NONE;
    case BorderLine::Thin: return LXW_BORDER_THIN;
    case BorderLine::Medium: return LXW_BORDER_MEDIUM;
    case BorderLine::Thick: return LXW_BORDER_THICK;
    case BorderLine::Dashed: return LXW_BORDER_DASHED;
    case BorderLine::Dotted: return LXW_BORDER_DOTTED;
    case BorderLine::Double: return LXW_BORDER_DOUBLE;
    }
    return LXW_BORDER_NONE;
}

struct XlsxBook {
    lxw_workbook* wb = nullptr;
    ~XlsxBook()
    {
        if (wb)
            workbook_close(wb);
    }
};

class Writer {
public:
    Writer(const Workbook& book, lxw_workbook* wb) : book(book), wb(wb) {}

    lxw_format* format(int style)
    {
        auto it = formats.find(style);
        if (it != formats.end())
            return it->second;
        const CellStyle& s = book.style(style);
        lxw_format* f = workbook_add_format(wb);
        const QByteArray font = (s.fontName.isEmpty() ? book.defaultFontName : s.fontName).toUtf8();
        format_set_font_name(f, font.constData());
        format_set_font_size(f, s.fontSize > 0 ? s.fontSize : book.defaultFontSize);
        fontLook(f, s);
        if (s.fill != NoColor) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, rgb(s.fill));
        }
        switch (s.hAlign) {
        case HAlign::Left: format_set_align(f, LXW_ALIGN_LEFT); break;
        case HAlign::Center: format_set_align(f, LXW_ALIGN_CENTER); break;
        case HAlign::Right: format_set_align(f, LXW_ALIGN_RIGHT); break;
        case HAlign::General: break;
        }
        if (s.vAlign == VAlign::Top)
            format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
        else if (s.vAlign == VAlign::Center)
            format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        if (s.wrap)
            format_set_text_wrap(f);
        auto side = [&](const Border& b, void (*setLine)(lxw_format*, uint8_t), void (*setColor)(lxw_format*, lxw_color_t)) {
            if (b.line == BorderLine::None)
                return;
            setLine(f, lxwBorder(b.line));
            if (b.color != NoColor)
                setColor(f, rgb(b.color));
        };
        side(s.left, format_set_left, format_set_left_color);
        side(s.right, format_set_right, format_set_right_color);
        side(s.top, format_set_top, format_set_top_color);
        side(s.bottom, format_set_bottom, format_set_bottom_color);
        setNumberFormat(f, s.numberFormat);
        if (!s.locked)
            format_set_unlocked(f);
        formats[style] = f;
        return f;
    }

    // A format the files know by number is written as that number, as the
    // program that made the file wrote it.
    static void setNumberFormat(lxw_format* f, const QString& code)
    {
        if (code.isEmpty())
            return;
        const int id = BuiltinNumberFormatId(code);
        if (id > 0) {
            format_set_num_format_index(f, uint8_t(id));
        } else if (id < 0) {
            const QByteArray nf = code.toUtf8();
            format_set_num_format(f, nf.constData());
        }
    }

    // Bold, italic, underline and colour: what a cell's style and a conditional look share.
    static void fontLook(lxw_format* f, const CellStyle& s)
    {
        if (s.bold)
            format_set_bold(f);
        if (s.italic)
            format_set_italic(f);
        if (s.underline)
            format_set_underline(f, LXW_UNDERLINE_SINGLE);
        if (s.fontColor != NoColor)
            format_set_font_color(f, rgb(s.fontColor));
    }

    // The look of a conditional format.
    lxw_format* conditionLook(const CellStyle& s)
    {
        lxw_format* f = workbook_add_format(wb);
        fontLook(f, s);
        if (s.fill != NoColor)
            format_set_bg_color(f, rgb(s.fill));
        setNumberFormat(f, s.numberFormat);
        return f;
    }

    void conditions(lxw_worksheet* ws, const Sheet& s)
    {
        static const std::map<QString, uint8_t> criteria{
            {QStringLiteral("between"), LXW_CONDITIONAL_CRITERIA_BETWEEN},
            {QStringLiteral("notBetween"), LXW_CONDITIONAL_CRITERIA_NOT_BETWEEN},
            {QStringLiteral("equal"), LXW_CONDITIONAL_CRITERIA_EQUAL_TO},
            {QStringLiteral("notEqual"), LXW_CONDITIONAL_CRITERIA_NOT_EQUAL_TO},
            {QStringLiteral("greaterThan"), LXW_CONDITIONAL_CRITERIA_GREATER_THAN},
            {QStringLiteral("lessThan"), LXW_CONDITIONAL_CRITERIA_LESS_THAN},
            {QStringLiteral("greaterThanOrEqual"), LXW_CONDITIONAL_CRITERIA_GREATER_THAN_OR_EQUAL_TO},
            {QStringLiteral("lessThanOrEqual"), LXW_CONDITIONAL_CRITERIA_LESS_THAN_OR_EQUAL_TO}};
        for (const ConditionalFormat& c : s.conditionalFormats) {
            if (c.formulas.isEmpty() || c.range.isEmpty())
                continue;
            lxw_conditional_format cf{};
            const QByteArray first = c.formulas.value(0).toUtf8(), second = c.formulas.value(1).toUtf8();
            if (c.type == ConditionalFormat::Expression) {
                cf.type = LXW_CONDITIONAL_TYPE_FORMULA;
                cf.value_string = const_cast<char*>(first.constData());
            } else {
                const auto it = criteria.find(c.op);
                if (it == criteria.end())
                    continue;
                cf.type = LXW_CONDITIONAL_TYPE_CELL;
                cf.criteria = it->second;
                if (cf.criteria == LXW_CONDITIONAL_CRITERIA_BETWEEN || cf.criteria == LXW_CONDITIONAL_CRITERIA_NOT_BETWEEN) {
                    if (c.formulas.size() < 2)
                        continue;
                    cf.min_value_string = const_cast<char*>(first.constData());
                    cf.max_value_string = const_cast<char*>(second.constData());
                } else
                    cf.value_string = const_cast<char*>(first.constData());
            }
            cf.format = conditionLook(c.look);
            check(worksheet_conditional_format_range(ws, lxw_row_t(c.range.top - 1), lxw_col_t(c.range.left - 1),
                                                     lxw_row_t(c.range.bottom - 1), lxw_col_t(c.range.right - 1), &cf));
        }
    }

    void comments(lxw_worksheet* ws, const Sheet& s)
    {
        for (auto it = s.comments.constBegin(); it != s.comments.constEnd(); ++it) {
            const QByteArray text = it->text.toUtf8(), author = it->author.toUtf8();
            lxw_comment_options o{};
            o.visible = it->visible ? LXW_COMMENT_DISPLAY_VISIBLE : LXW_COMMENT_DISPLAY_HIDDEN;
            if (!author.isEmpty())
                o.author = const_cast<char*>(author.constData());
            check(worksheet_write_comment_opt(ws, lxw_row_t(it.key().row - 1), lxw_col_t(it.key().col - 1), text.constData(), &o));
        }
    }

    void names()
    {
        for (const DefinedName& n : book.names) {
            const QString scoped = n.sheet.isEmpty() ? n.name : QStringLiteral("'%1'!%2").arg(QString(n.sheet).replace('\'', QStringLiteral("''")), n.name);
            const QByteArray name = scoped.toUtf8(), formula = ('=' + n.formula).toUtf8();
            check(workbook_define_name(wb, name.constData(), formula.constData()));
        }
    }

    void sheet(const Sheet& s)
    {
        const QByteArray name = s.name.toUtf8();
        lxw_worksheet* ws = workbook_add_worksheet(wb, name.constData());
        if (!ws)
            throw VelmarError(QStringLiteral("工作表名称\"%1\"不能用于此文件").arg(s.name));
        for (auto it = s.colWidths.constBegin(); it != s.colWidths.constEnd(); ++it) {
            lxw_row_col_options o{};
            o.hidden = s.hiddenCols.contains(it.key());
            check(worksheet_set_column_opt(ws, lxw_col_t(it.key() - 1), lxw_col_t(it.key() - 1), it.value(), nullptr, &o));
        }
        for (int c : s.hiddenCols)
            if (!s.colWidths.contains(c)) {
                lxw_row_col_options o{};
                o.hidden = 1;
                check(worksheet_set_column_opt(ws, lxw_col_t(c - 1), lxw_col_t(c - 1), LXW_DEF_COL_WIDTH, nullptr, &o));
            }
        QSet<int> rows(s.hiddenRows);
        for (auto it = s.rowHeights.constBegin(); it != s.rowHeights.constEnd(); ++it)
            rows.insert(it.key());
        for (int r : rows) {
            lxw_row_col_options o{};
            o.hidden = s.hiddenRows.contains(r);
            check(worksheet_set_row_opt(ws, lxw_row_t(r - 1), s.rowHeights.value(r, LXW_DEF_ROW_HEIGHT), nullptr, &o));
        }
        // Merges first: writing a merge writes its cells, which the cells below then overwrite.
        for (const CellRange& m : s.merges)
            check(worksheet_merge_range(ws, lxw_row_t(m.top - 1), lxw_col_t(m.left - 1), lxw_row_t(m.bottom - 1),
                                        lxw_col_t(m.right - 1), "", format(s.cell(m.top, m.left).style)));
        // The merge gave every cell of it the first cell's look; the others keep their own.
        for (const CellRange& m : s.merges)
            for (int r = m.top; r <= m.bottom; ++r)
                for (int c = m.left; c <= m.right; ++c)
                    if ((r != m.top || c != m.left) && !s.cells.contains({r, c}))
                        check(worksheet_write_blank(ws, lxw_row_t(r - 1), lxw_col_t(c - 1), format(0)));
        for (auto it = s.cells.constBegin(); it != s.cells.constEnd(); ++it) {
            const lxw_row_t r = lxw_row_t(it.key().row - 1);
            const lxw_col_t c = lxw_col_t(it.key().col - 1);
            const Cell& cell = it.value();
            lxw_format* f = format(cell.style);
            switch (cell.kind) {
            case Cell::Empty: check(worksheet_write_blank(ws, r, c, f)); break;
            case Cell::Text: {
                const QByteArray t = cell.text.toUtf8();
                check(worksheet_write_string(ws, r, c, t.constData(), f));
                break;
            }
            case Cell::Number: check(worksheet_write_number(ws, r, c, cell.number, f)); break;
            case Cell::Formula: {
                const QByteArray t = ('=' + cell.text).toUtf8();
                if (cell.cachedIsText) {
                    const QByteArray v = cell.cachedText.toUtf8();
                    check(worksheet_write_formula_str(ws, r, c, t.constData(), f, v.constData()));
                } else
                    check(worksheet_write_formula_num(ws, r, c, t.constData(), f, cell.number));
                break;
            }
            }
        }
        comments(ws, s);
        conditions(ws, s);
        const SheetSettings& st = s.settings;
        worksheet_gridlines(ws, st.showGridLines ? LXW_SHOW_SCREEN_GRIDLINES : LXW_HIDE_ALL_GRIDLINES);
        if (!st.showZeroValues)
            worksheet_hide_zero(ws);
        if (st.zoom != 100)
            worksheet_set_zoom(ws, uint16_t(qBound(10, st.zoom, 400)));
        if (st.protectedSheet)
            worksheet_protect(ws, nullptr, nullptr);
        const PageSetup& p = st.page;
        if (p.landscape)
            worksheet_set_landscape(ws);
        worksheet_set_paper(ws, uint8_t(p.paperSize));
        worksheet_set_margins(ws, p.marginLeft, p.marginRight, p.marginTop, p.marginBottom);
        lxw_header_footer_options hf{};
        hf.margin = p.marginHeader;
        check(worksheet_set_header_opt(ws, "", &hf));
        hf.margin = p.marginFooter;
        check(worksheet_set_footer_opt(ws, "", &hf));
        if (p.fitToWidth)
            worksheet_fit_to_pages(ws, 1, 0);
        if (!p.printArea.isEmpty())
            check(worksheet_print_area(ws, lxw_row_t(p.printArea.top - 1), lxw_col_t(p.printArea.left - 1),
                                       lxw_row_t(p.printArea.bottom - 1), lxw_col_t(p.printArea.right - 1)));
        if (&s == &book.sheet(book.current))
            worksheet_activate(ws);
    }

    static void check(lxw_error err)
    {
        if (err != LXW_NO_ERROR)
            throw VelmarError(QString::fromUtf8(lxw_strerror(err)));
    }

private:
    const Workbook& book;
    lxw_workbook* wb;
    std::map<int, lxw_format*> formats;
};

} // namespace

void WriteXlsx(const Workbook& wb, const QString& path)
{
    const QFileInfo target(path);
    QString tmpPath;
    {
        // A name of our own beside the target, so the rename stays on one file system.
        QTemporaryFile probe(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
        if (!probe.open())
            throw VelmarError(probe.errorString());
        tmpPath = probe.fileName();
    }
    const QByteArray tmp = QFile::encodeName(tmpPath);
    try {
        XlsxBook book;
        lxw_workbook_options options{};
        options.constant_memory = LXW_FALSE;
        book.wb = workbook_new_opt(tmp.constData(), &options);
        if (!book.wb)
            throw VelmarError(QStringLiteral("无法创建文件"));
        Writer w(wb, book.wb);
        for (int i = 0; i < wb.NumSheets(); ++i)
            w.sheet(wb.sheet(i));
        w.names();
        lxw_workbook* done = book.wb;
        book.wb = nullptr;
        Writer::check(workbook_close(done));
        TidyXlsxNumbers(tmpPath);
    } catch (const VelmarError&) {
        QFile::remove(tmpPath);
        throw;
    }
    if (std::rename(tmp.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(strerror(errno));
        QFile::remove(tmpPath);
        throw VelmarError(reason);
    }
}

} // namespace Reports
