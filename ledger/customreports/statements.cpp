#include "ledger/customreports/statements.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "common/config.h"
#include "ledger/customreports/recalc.h"
#include "ledger/customreports/workbookfiles.h"

namespace Reports {

namespace {

QString definitionText(const QString& resource)
{
    QFile f(resource);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

QHash<QString, QString> shippedDefinitions()
{
    QHash<QString, QString> out;
    QDirIterator it(QStringLiteral(":/customreports"));
    while (it.hasNext()) {
        const QString path = it.next();
        const QString text = definitionText(path);
        for (const QString& line : text.split('\n'))
            if (line.startsWith(QLatin1String("@name\t")))
                out.insert(line.mid(6).trimmed(), text);
    }
    return out;
}

void putCell(Sheet& s, int row, int col, const QString& text)
{
    if (text.isEmpty())
        return;
    Cell& c = s.at(row, col);
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (text.startsWith('=')) {
        c.kind = Cell::Formula;
        c.text = text.mid(1);
    } else if (ok) {
        c.kind = Cell::Number;
        c.number = d;
    } else {
        c.kind = Cell::Text;
        c.text = text;
    }
}

} // namespace

QStringList ShippedStatementNames()
{
    QStringList names = shippedDefinitions().keys();
    names.sort();
    return names;
}

Workbook ShippedStatement(const QString& name) { return StatementFromDefinition(shippedDefinitions().value(name)); }

Workbook StatementFromDefinition(const QString& definition)
{
    Workbook wb = Workbook::NewReportWorkbook();
    Sheet& s = wb.sheet(0);
    QString title;
    QStringList info, header;
    QList<int> money;
    QList<QStringList> body;
    for (QString line : definition.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        QStringList f = line.split('\t');
        const QString key = f[0];
        if (key == QLatin1String("@title"))
            title = f.value(1);
        else if (key == QLatin1String("@widths")) {
            const QStringList w = f.value(1).split(',');
            for (int i = 0; i < w.size(); ++i)
                s.colWidths[i + 1] = w[i].toDouble();
        } else if (key == QLatin1String("@money")) {
            for (const QString& c : f.value(1).split(','))
                money << c.toInt();
        } else if (key == QLatin1String("@info"))
            info = f.mid(1);
        else if (key == QLatin1String("@header"))
            header = f.mid(1);
        else if (!key.startsWith('@'))
            body << f;
    }
    const int cols = qMax(int(header.size()), int(s.colWidths.size()));

    CellStyle titleStyle;
    titleStyle.fontName = QStringLiteral("黑体");
    titleStyle.fontSize = 18;
    titleStyle.bold = true;
    titleStyle.hAlign = HAlign::Center;
    titleStyle.vAlign = VAlign::Center;
    putCell(s, 1, 1, title);
    wb.setCellStyle(s, 1, 1, titleStyle);
    s.merges << CellRange{1, 1, 1, cols};
    s.rowHeights[1] = 32;

    CellStyle infoStyle;
    infoStyle.fontSize = 10;
    for (int c = 0; c < info.size(); ++c) {
        putCell(s, 2, c + 1, info[c]);
        if (!info[c].isEmpty())
            wb.setCellStyle(s, 2, c + 1, infoStyle);
    }

    CellStyle frame;
    frame.left.line = frame.right.line = frame.top.line = frame.bottom.line = BorderLine::Thin;
    CellStyle head = frame;
    head.bold = true;
    head.hAlign = HAlign::Center;
    head.vAlign = VAlign::Center;
    head.fill = 0xEDEDED;
    for (int c = 0; c < header.size(); ++c) {
        putCell(s, 3, c + 1, header[c]);
        wb.setCellStyle(s, 3, c + 1, head);
    }
    s.rowHeights[3] = 22;

    for (int r = 0; r < body.size(); ++r) {
        const int row = r + 4;
        for (int c = 0; c < cols; ++c) {
            const QString text = body[r].value(c);
            putCell(s, row, c + 1, text);
            CellStyle st = frame;
            if (money.contains(c + 1)) {
                st.numberFormat = QStringLiteral("#,##0.00");
                st.hAlign = HAlign::Right;
            } else if (header.value(c) == QStringLiteral("行次")) {
                st.hAlign = HAlign::Center;
            }
            // Labels of sections and totals stand out.
            const QString label = body[r].value(c);
            if (label.endsWith(QStringLiteral("：")) || label.contains(QStringLiteral("合计"))
                || label.contains(QStringLiteral("总计")) || QStringLiteral("一二三四五").contains(label.left(1)))
                st.bold = true;
            wb.setCellStyle(s, row, c + 1, st);
        }
        s.rowHeights[row] = 18;
    }
    s.settings.page.landscape = cols > 4;
    s.settings.page.fitToWidth = true;
    s.settings.page.marginLeft = s.settings.page.marginRight = 0.5;
    wb.Modified = false;
    return wb;
}

QString ReportFolder()
{
    const QString dir = VelmarHome::subDir(QStringLiteral("rep"));
    for (const QString& name : ShippedStatementNames()) {
        const QString path = dir + '/' + name + QStringLiteral(".xlsx");
        if (QFileInfo::exists(path))
            continue;
        Workbook wb = ShippedStatement(name);
        RecalculateWorkbook(wb);
        try {
            WriteWorkbook(wb, path);
        } catch (const std::exception&) {
            // A folder that cannot be written still opens; the statement is offered again next time.
        }
    }
    return dir;
}

} // namespace Reports
