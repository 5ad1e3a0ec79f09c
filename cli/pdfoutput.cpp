// PDF output: the report laid out as an HTML table by QTextDocument and
// written by QPdfWriter. QtGui needs a font database, so a run that writes a
// PDF starts as a QGuiApplication on the offscreen platform (see main).
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

#include "cli/output.h"
#include "common/errors.h"

namespace Cli {

void WritePdf(const Report& r, const QString& fileName)
{
    QString html = QStringLiteral("<html><body>");
    if (!r.title.isEmpty())
        html += QStringLiteral("<h2 align=\"center\">") + r.title.toHtmlEscaped() + QStringLiteral("</h2>");
    for (const QString& l : r.headLines)
        html += QStringLiteral("<p>") + l.toHtmlEscaped().replace(QStringLiteral("  "), QStringLiteral("&nbsp;&nbsp;")) + QStringLiteral("</p>");
    html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\"><thead><tr>");
    const QList<int> cols = r.visibleColumns();
    // The captions as the window's grid shows them: a group over its columns.
    const QList<ReportColumn> captioned = CaptionedColumns(r);
    if (r.hasTwoLevelTitles()) {
        QString leaves;
        for (const HeaderSpan& s : HeaderSpans(captioned)) {
            if (s.group.isEmpty()) {
                html += QStringLiteral("<th rowspan=\"2\">") + FlatCaption(captioned[s.first]).toHtmlEscaped() + QStringLiteral("</th>");
                continue;
            }
            html += QStringLiteral("<th colspan=\"%1\">").arg(s.count) + s.group.toHtmlEscaped() + QStringLiteral("</th>");
            for (int i = s.first; i < s.first + s.count; ++i)
                leaves += QStringLiteral("<th>") + PlainCaption(captioned[i].leafTitle()).toHtmlEscaped() + QStringLiteral("</th>");
        }
        html += QStringLiteral("</tr><tr>") + leaves;
    } else {
        for (const ReportColumn& c : captioned)
            html += QStringLiteral("<th>") + FlatCaption(c).toHtmlEscaped() + QStringLiteral("</th>");
    }
    html += QStringLiteral("</tr></thead>");
    // The cells as the csv writes them, numbers to the right.
    for (const QStringList& cells : CellTexts(r)) {
        html += QStringLiteral("<tr>");
        for (int i = 0; i < cells.size(); ++i) {
            html += IsNumberKind(r.columns[cols[i]].kind) ? QStringLiteral("<td align=\"right\">") : QStringLiteral("<td>");
            html += cells[i].toHtmlEscaped() + QStringLiteral("</td>");
        }
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table></body></html>");

    QPdfWriter pdf(fileName);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageOrientation(cols.size() > 6 ? QPageLayout::Landscape : QPageLayout::Portrait);
    pdf.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
    pdf.setTitle(r.title);
    QTextDocument doc;
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPointSizeF(8);
    doc.setDefaultFont(font);
    doc.setHtml(html);
    doc.print(&pdf);
    if (!QFile::exists(fileName))
        throw VelmarError(QStringLiteral("无法写入文件 ") + fileName);
}

} // namespace Cli
