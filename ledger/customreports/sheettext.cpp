#include "ledger/customreports/sheettext.h"

#include <QFile>
#include <QFileInfo>

#include "common/errors.h"

namespace Reports {

namespace {
QString htmlEscape(const QString& s) { return s.toHtmlEscaped(); }
} // namespace

Workbook ReadTabText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw VelmarError(f.errorString());
    Workbook wb;
    wb.renameSheet(0, QFileInfo(path).completeBaseName());
    Sheet& s = wb.sheet(0);
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    for (int r = 0; r < lines.size(); ++r) {
        QString line = lines[r];
        if (line.endsWith('\r'))
            line.chop(1);
        const QStringList fields = line.split('\t');
        for (int c = 0; c < fields.size(); ++c) {
            const QString t = fields[c];
            if (t.isEmpty())
                continue;
            Cell& cell = s.at(r + 1, c + 1);
            bool ok = false;
            const double d = t.trimmed().toDouble(&ok);
            if (t.startsWith('=')) {
                cell.kind = Cell::Formula;
                cell.text = t.mid(1);
            } else if (ok) {
                cell.kind = Cell::Number;
                cell.number = d;
            } else {
                cell.kind = Cell::Text;
                cell.text = t;
            }
        }
    }
    return wb;
}

QString SheetAsTabText(const Workbook& wb, int sheet)
{
    const Sheet& s = wb.sheet(sheet);
    QString out;
    const int rows = s.LastRow(), cols = s.LastCol();
    for (int r = 1; r <= rows; ++r) {
        QStringList line;
        for (int c = 1; c <= cols; ++c)
            line << ExportText(wb, s.cell(r, c)).replace('\t', ' ').replace('\n', ' ');
        out += line.join('\t') + '\n';
    }
    return out;
}

QString SheetAsHtml(const Workbook& wb, int sheet)
{
    const Sheet& s = wb.sheet(sheet);
    QString out = QStringLiteral("<html><head><meta charset=\"utf-8\"><title>%1</title></head><body>\n<table border=\"1\" "
                                 "cellspacing=\"0\">\n")
                      .arg(htmlEscape(s.name));
    const int rows = s.LastRow(), cols = s.LastCol();
    for (int r = 1; r <= rows; ++r) {
        if (s.hiddenRows.contains(r))
            continue;
        out += QStringLiteral("<tr>");
        for (int c = 1; c <= cols; ++c) {
            if (s.hiddenCols.contains(c))
                continue;
            const CellRange m = s.mergeAt(r, c);
            if (!m.isEmpty() && (m.top != r || m.left != c))
                continue;
            const Cell& cell = s.cell(r, c);
            const CellStyle& st = wb.style(cell.style);
            QString attrs;
            if (!m.isEmpty())
                attrs += QStringLiteral(" rowspan=\"%1\" colspan=\"%2\"").arg(m.bottom - m.top + 1).arg(m.right - m.left + 1);
            const bool number = cell.kind == Cell::Number || (cell.kind == Cell::Formula && !cell.cachedIsText);
            const HAlign h = st.hAlign == HAlign::General ? (number ? HAlign::Right : HAlign::Left) : st.hAlign;
            attrs += h == HAlign::Right ? QStringLiteral(" align=\"right\"")
                   : h == HAlign::Center ? QStringLiteral(" align=\"center\"")
                                         : QString();
            QString text = htmlEscape(ExportText(wb, cell));
            if (st.bold)
                text = "<b>" + text + "</b>";
            out += "<td" + attrs + ">" + text + "</td>";
        }
        out += QStringLiteral("</tr>\n");
    }
    out += QStringLiteral("</table></body></html>\n");
    return out;
}

} // namespace Reports
