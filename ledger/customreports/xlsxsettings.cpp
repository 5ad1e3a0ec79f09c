#include "ledger/customreports/xlsxsettings.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <zip.h>

namespace Reports {

namespace {

class Zip {
public:
    explicit Zip(const QString& path)
    {
        int err = 0;
        z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    }
    ~Zip()
    {
        if (z)
            zip_discard(z);
    }
    bool ok() const { return z != nullptr; }
    QStringList names() const
    {
        QStringList out;
        const zip_int64_t n = zip_get_num_entries(z, 0);
        for (zip_int64_t i = 0; i < n; ++i)
            if (const char* name = zip_get_name(z, zip_uint64_t(i), 0))
                out << QString::fromUtf8(name);
        return out;
    }
    QByteArray read(const QString& name) const
    {
        const QByteArray n = name.toUtf8();
        const zip_int64_t i = zip_name_locate(z, n.constData(), 0);
        if (i < 0)
            return {};
        zip_stat_t st;
        if (zip_stat_index(z, zip_uint64_t(i), 0, &st) != 0 || st.size > 64u * 1024 * 1024)
            return {};
        zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
        if (!f)
            return {};
        QByteArray out(qsizetype(st.size), Qt::Uninitialized);
        const zip_int64_t got = zip_fread(f, out.data(), st.size);
        zip_fclose(f);
        if (got < 0)
            return {};
        out.resize(qsizetype(got));
        return out;
    }

private:
    zip_t* z = nullptr;
};

bool flag(const QXmlStreamAttributes& a, const char* name, bool def)
{
    const QStringView v = a.value(QLatin1String(name));
    if (v.isEmpty())
        return def;
    return v == QLatin1String("1") || v == QLatin1String("true");
}

double num(const QXmlStreamAttributes& a, const char* name, double def)
{
    bool ok = false;
    const double d = a.value(QLatin1String(name)).toDouble(&ok);
    return ok ? d : def;
}

// "xl/worksheets/../x.xml" -> "xl/x.xml"
QString resolve(const QString& base, const QString& target)
{
    if (target.startsWith('/'))
        return target.mid(1);
    QStringList parts = base.split('/');
    parts.removeLast();
    for (const QString& p : target.split('/')) {
        if (p == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (p != QLatin1String("."))
            parts << p;
    }
    return parts.join('/');
}

Color colorOf(const QXmlStreamAttributes& a)
{
    bool ok = false;
    const uint v = a.value(QLatin1String("rgb")).toUInt(&ok, 16);
    return ok ? Color(v & 0xFFFFFF) : NoColor;
}

// The targets of a part's relationships of one type ("comments").
QStringList relatedParts(const Zip& zip, const QString& part, const QString& type)
{
    const int slash = int(part.lastIndexOf('/'));
    const QString rels = part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
    QStringList out;
    QXmlStreamReader x(zip.read(rels));
    while (!x.atEnd())
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("Relationship")
            && x.attributes().value(QLatin1String("Type")).endsWith(QString('/' + type)))
            out << resolve(part, x.attributes().value(QLatin1String("Target")).toString());
    return out;
}

// The looks of conditional formats, in file order.
QList<CellStyle> readDxfs(const QByteArray& stylesXml)
{
    QList<CellStyle> out;
    QXmlStreamReader x(stylesXml);
    bool inDxfs = false, inFont = false, inFill = false;
    Color fg = NoColor, bg = NoColor;
    while (!x.atEnd()) {
        x.readNext();
        const QStringView n = x.name();
        if (x.isStartElement()) {
            const QXmlStreamAttributes a = x.attributes();
            if (n == QLatin1String("dxfs"))
                inDxfs = true;
            else if (!inDxfs)
                continue;
            else if (n == QLatin1String("dxf"))
                out << CellStyle();
            else if (out.isEmpty())
                continue;
            else if (n == QLatin1String("font"))
                inFont = true;
            else if (n == QLatin1String("fill"))
                inFill = true, fg = bg = NoColor;
            else if (inFont && n == QLatin1String("b"))
                out.last().bold = flag(a, "val", true);
            else if (inFont && n == QLatin1String("i"))
                out.last().italic = flag(a, "val", true);
            else if (inFont && n == QLatin1String("u"))
                out.last().underline = a.value(QLatin1String("val")) != QLatin1String("none");
            else if (inFont && n == QLatin1String("color"))
                out.last().fontColor = colorOf(a);
            else if (inFill && n == QLatin1String("fgColor"))
                fg = colorOf(a);
            else if (inFill && n == QLatin1String("bgColor"))
                bg = colorOf(a);
            else if (n == QLatin1String("numFmt"))
                out.last().numberFormat = a.value(QLatin1String("formatCode")).toString();
        } else if (x.isEndElement()) {
            if (n == QLatin1String("dxfs"))
                inDxfs = false;
            else if (n == QLatin1String("font"))
                inFont = false;
            else if (inFill && n == QLatin1String("fill")) {
                inFill = false;
                if (!out.isEmpty())
                    out.last().fill = bg != NoColor ? bg : fg;
            }
        }
    }
    return out;
}

void readComments(const QByteArray& xml, Sheet& s)
{
    QXmlStreamReader x(xml);
    QStringList authors;
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (x.name() == QLatin1String("author")) {
            authors << x.readElementText();
        } else if (x.name() == QLatin1String("comment")) {
            int row = 0, col = 0;
            if (!ParseCellName(x.attributes().value(QLatin1String("ref")).toString(), row, col))
                continue;
            CellComment c;
            c.author = authors.value(x.attributes().value(QLatin1String("authorId")).toInt());
            // The text is in runs of <t>; formatting of the runs is not kept.
            while (!(x.readNext() == QXmlStreamReader::EndElement && x.name() == QLatin1String("comment")) && !x.atEnd())
                if (x.isStartElement() && x.name() == QLatin1String("t"))
                    c.text += x.readElementText();
            s.comments.insert({row, col}, c);
        }
    }
}

// Which comments show all the time: the drawing that places them says so.
void readCommentVisibility(const QByteArray& vml, Sheet& s)
{
    static const QRegularExpression shape(QStringLiteral("<v:shape\\b(.*?)</v:shape>"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression row(QStringLiteral("<x:Row>\\s*(\\d+)\\s*</x:Row>")), col(QStringLiteral("<x:Column>\\s*(\\d+)\\s*</x:Column>"));
    const QString text = QString::fromUtf8(vml);
    for (auto it = shape.globalMatch(text); it.hasNext();) {
        const QString sh = it.next().captured(1);
        const auto r = row.match(sh), c = col.match(sh);
        if (!r.hasMatch() || !c.hasMatch())
            continue;
        const CellPos p{r.captured(1).toInt() + 1, c.captured(1).toInt() + 1};
        if (s.comments.contains(p))
            s.comments[p].visible = sh.contains(QStringLiteral("<x:Visible"));
    }
}

// What the model has no place for, by the parts of the file that hold it.
QStringList bookPartsNotKept(const QStringList& parts)
{
    const struct {
        const char* prefix;
        const char* what;
    } kinds[] = {{"xl/charts/", "图表"},       {"xl/chartsheets/", "图表"},   {"xl/media/", "图片"},
                 {"xl/pivotTables/", "数据透视表"}, {"xl/tables/", "表格"},      {"xl/vbaProject", "宏"},
                 {"xl/externalLinks/", "外部链接"}, {"xl/drawings/drawing", "图形对象"}};
    QStringList out;
    for (const auto& k : kinds) {
        const QString what = QString::fromUtf8(k.what);
        if (!out.contains(what))
            for (const QString& p : parts)
                if (p.startsWith(QLatin1String(k.prefix))) {
                    out << what;
                    break;
                }
    }
    // A drawing is where charts and pictures sit: named on its own only for other shapes.
    if (out.contains(QStringLiteral("图形对象")) && (out.contains(QStringLiteral("图表")) || out.contains(QStringLiteral("图片"))))
        out.removeAll(QStringLiteral("图形对象"));
    return out;
}

} // namespace

void ReadXlsxSheetSettings(const QString& path, Workbook& wb)
{
    Zip zip(path);
    if (!zip.ok())
        return;

    const QByteArray stylesXml = zip.read(QStringLiteral("xl/styles.xml"));
    const QList<CellStyle> dxfs = readDxfs(stylesXml);
    wb.notKept = bookPartsNotKept(zip.names());
    // Which cell formats wrap their text, and which underline it: the reader
    // passes over a plain <u/>.
    QSet<int> wrapXfs, underlineXfs;
    {
        QXmlStreamReader x(stylesXml);
        bool inXfs = false, inFonts = false;
        int index = -1;
        QList<bool> fontUnderlined;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement()) {
                const QStringView n = x.name();
                if (n == QLatin1String("cellXfs"))
                    inXfs = true;
                else if (n == QLatin1String("fonts"))
                    inFonts = true;
                else if (inFonts && n == QLatin1String("font"))
                    fontUnderlined << false;
                else if (inFonts && n == QLatin1String("u") && !fontUnderlined.isEmpty())
                    fontUnderlined.last() = x.attributes().value(QLatin1String("val")) != QLatin1String("none");
                else if (inXfs && n == QLatin1String("xf")) {
                    ++index;
                    const int font = x.attributes().value(QLatin1String("fontId")).toInt();
                    if (font >= 0 && font < fontUnderlined.size() && fontUnderlined[font])
                        underlineXfs.insert(index);
                } else if (inXfs && n == QLatin1String("alignment") && flag(x.attributes(), "wrapText", false))
                    wrapXfs.insert(index);
            } else if (x.isEndElement()) {
                if (x.name() == QLatin1String("cellXfs"))
                    inXfs = false;
                else if (x.name() == QLatin1String("fonts"))
                    inFonts = false;
            }
        }
    }

    // Sheet names to their parts, and the print areas.
    QHash<QString, QString> relTarget;
    {
        QXmlStreamReader x(zip.read(QStringLiteral("xl/_rels/workbook.xml.rels")));
        while (!x.atEnd())
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("Relationship"))
                relTarget.insert(x.attributes().value(QLatin1String("Id")).toString(),
                                 resolve(QStringLiteral("xl/workbook.xml"), x.attributes().value(QLatin1String("Target")).toString()));
    }
    QStringList sheetParts;
    QHash<int, QString> printAreas;
    struct Name {
        QString name, formula;
        int sheet;
    };
    QList<Name> names;
    {
        QXmlStreamReader x(zip.read(QStringLiteral("xl/workbook.xml")));
        while (!x.atEnd()) {
            if (x.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (x.name() == QLatin1String("sheet")) {
                QString id;
                for (const QXmlStreamAttribute& a : x.attributes())
                    if (a.name() == QLatin1String("id"))
                        id = a.value().toString();
                sheetParts << relTarget.value(id);
            } else if (x.name() == QLatin1String("definedName")) {
                const QString name = x.attributes().value(QLatin1String("name")).toString();
                const bool local = x.attributes().hasAttribute(QLatin1String("localSheetId"));
                const int sheet = local ? x.attributes().value(QLatin1String("localSheetId")).toInt() : -1;
                const QString formula = x.readElementText();
                if (name == QLatin1String("_xlnm.Print_Area"))
                    printAreas.insert(sheet, formula);
                else if (name == QLatin1String("_xlnm.Print_Titles"))
                    wb.notKept << QStringLiteral("打印标题");
                else if (!name.startsWith(QLatin1String("_xlnm.")))
                    names.append({name, formula, sheet});
            }
        }
    }

    for (const Name& n : names)
        if (n.sheet < wb.NumSheets())
            wb.names << DefinedName{n.name, n.sheet >= 0 ? wb.sheet(n.sheet).name : QString(), n.formula};

    static const QRegularExpression areaRe(QStringLiteral("!\\$?([A-Z]+)\\$?([0-9]+)(?::\\$?([A-Z]+)\\$?([0-9]+))?$"));
    for (int i = 0; i < wb.NumSheets() && i < sheetParts.size(); ++i) {
        Sheet& s = wb.sheet(i);
        SheetSettings& st = s.settings;
        bool fitToPage = false;
        int fitWidth = 1, fitHeight = 1;
        QStringList lost;
        auto notKept = [&](const QString& what) {
            if (!lost.contains(what))
                lost << what;
        };
        QList<CellRange> cfRanges;
        QXmlStreamReader x(zip.read(sheetParts[i]));
        while (!x.atEnd()) {
            if (x.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QXmlStreamAttributes a = x.attributes();
            const QStringView n = x.name();
            if (n == QLatin1String("extLst")) {
                x.skipCurrentElement(); // newer programs' additions, which older ones skip too
            } else if (n == QLatin1String("conditionalFormatting")) {
                cfRanges.clear();
                for (const QString& r : a.value(QLatin1String("sqref")).toString().split(' ', Qt::SkipEmptyParts)) {
                    const QStringList ends = r.split(':');
                    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
                    if (!ParseCellName(ends[0], r1, c1))
                        continue;
                    if (ends.size() < 2 || !ParseCellName(ends[1], r2, c2))
                        r2 = r1, c2 = c1;
                    cfRanges << CellRange{r1, c1, r2, c2};
                }
            } else if (n == QLatin1String("cfRule")) {
                const QString type = a.value(QLatin1String("type")).toString();
                ConditionalFormat cf;
                cf.op = a.value(QLatin1String("operator")).toString();
                const bool hasDxf = a.hasAttribute(QLatin1String("dxfId"));
                cf.look = dxfs.value(a.value(QLatin1String("dxfId")).toInt());
                if (type == QLatin1String("cellIs") && hasDxf)
                    cf.type = ConditionalFormat::CellValue;
                else if (type == QLatin1String("expression") && hasDxf)
                    cf.type = ConditionalFormat::Expression;
                else {
                    notKept(QStringLiteral("条件格式（%1）").arg(type));
                    x.skipCurrentElement();
                    continue;
                }
                while (!(x.readNext() == QXmlStreamReader::EndElement && x.name() == QLatin1String("cfRule")) && !x.atEnd())
                    if (x.isStartElement() && x.name() == QLatin1String("formula"))
                        cf.formulas << x.readElementText();
                for (const CellRange& r : std::as_const(cfRanges)) {
                    cf.range = r;
                    s.conditionalFormats << cf;
                }
            } else if (n == QLatin1String("dataValidation")) {
                notKept(QStringLiteral("数据有效性"));
            } else if (n == QLatin1String("autoFilter")) {
                notKept(QStringLiteral("自动筛选"));
            } else if (n == QLatin1String("hyperlink")) {
                notKept(QStringLiteral("超链接"));
            } else if (n == QLatin1String("pane") && a.value(QLatin1String("state")).startsWith(QLatin1String("frozen"))) {
                notKept(QStringLiteral("冻结窗格"));
            } else if ((n == QLatin1String("oddHeader") || n == QLatin1String("oddFooter") || n == QLatin1String("evenHeader")
                        || n == QLatin1String("evenFooter") || n == QLatin1String("firstHeader") || n == QLatin1String("firstFooter"))
                       && !x.readElementText().isEmpty()) {
                notKept(QStringLiteral("页眉页脚"));
            } else if (n == QLatin1String("c")) {
                const int xf = a.value(QLatin1String("s")).toInt();
                const bool wrap = wrapXfs.contains(xf), underline = underlineXfs.contains(xf);
                int row = 0, col = 0;
                if ((wrap || underline) && ParseCellName(a.value(QLatin1String("r")).toString(), row, col)) {
                    CellStyle cs = wb.style(s.cell(row, col).style);
                    cs.wrap = cs.wrap || wrap;
                    cs.underline = cs.underline || underline;
                    s.at(row, col).style = wb.styleIndex(cs);
                }
            } else if (n == QLatin1String("sheetView")) {
                st.showGridLines = flag(a, "showGridLines", true);
                st.showZeroValues = flag(a, "showZeros", true);
                st.zoom = int(num(a, "zoomScale", 100));
            } else if (n == QLatin1String("pageSetUpPr")) {
                fitToPage = flag(a, "fitToPage", false);
            } else if (n == QLatin1String("sheetProtection")) {
                st.protectedSheet = flag(a, "sheet", false);
            } else if (n == QLatin1String("pageMargins")) {
                st.page.marginLeft = num(a, "left", 0.7);
                st.page.marginRight = num(a, "right", 0.7);
                st.page.marginTop = num(a, "top", 0.75);
                st.page.marginBottom = num(a, "bottom", 0.75);
                st.page.marginHeader = num(a, "header", 0.3);
                st.page.marginFooter = num(a, "footer", 0.3);
            } else if (n == QLatin1String("pageSetup")) {
                st.page.landscape = a.value(QLatin1String("orientation")) == QLatin1String("landscape");
                st.page.paperSize = int(num(a, "paperSize", 9));
                fitWidth = int(num(a, "fitToWidth", 1));
                fitHeight = int(num(a, "fitToHeight", 1));
            }
        }
        st.page.fitToWidth = fitToPage && fitWidth == 1 && fitHeight == 0;
        for (const QString& part : relatedParts(zip, sheetParts[i], QStringLiteral("comments")))
            readComments(zip.read(part), s);
        for (const QString& part : relatedParts(zip, sheetParts[i], QStringLiteral("vmlDrawing")))
            readCommentVisibility(zip.read(part), s);
        for (const QString& what : std::as_const(lost))
            wb.notKept << QStringLiteral("工作表“%1”：%2").arg(s.name, what);
        const auto m = areaRe.match(printAreas.value(i));
        if (m.hasMatch()) {
            int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
            ParseCellName(m.captured(1) + m.captured(2), r1, c1);
            if (m.captured(3).isEmpty())
                r2 = r1, c2 = c1;
            else
                ParseCellName(m.captured(3) + m.captured(4), r2, c2);
            st.page.printArea = {r1, c1, r2, c2};
        }
    }
}

} // namespace Reports
