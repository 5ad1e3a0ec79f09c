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

} // namespace

void ReadXlsxSheetSettings(const QString& path, Workbook& wb)
{
    Zip zip(path);
    if (!zip.ok())
        return;

    // Which cell formats wrap their text, and which underline it: the reader
    // passes over a plain <u/>.
    QSet<int> wrapXfs, underlineXfs;
    {
        QXmlStreamReader x(zip.read(QStringLiteral("xl/styles.xml")));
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
            } else if (x.name() == QLatin1String("definedName")
                       && x.attributes().value(QLatin1String("name")) == QLatin1String("_xlnm.Print_Area")) {
                const int sheet = x.attributes().value(QLatin1String("localSheetId")).toInt();
                printAreas.insert(sheet, x.readElementText());
            }
        }
    }

    static const QRegularExpression areaRe(QStringLiteral("!\\$?([A-Z]+)\\$?([0-9]+)(?::\\$?([A-Z]+)\\$?([0-9]+))?$"));
    for (int i = 0; i < wb.NumSheets() && i < sheetParts.size(); ++i) {
        Sheet& s = wb.sheet(i);
        SheetSettings& st = s.settings;
        bool fitToPage = false;
        int fitWidth = 1, fitHeight = 1;
        QXmlStreamReader x(zip.read(sheetParts[i]));
        while (!x.atEnd()) {
            if (x.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QXmlStreamAttributes a = x.attributes();
            const QStringView n = x.name();
            if (n == QLatin1String("c")) {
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
