#include "ledger/customreports/statements.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "common/config.h"
#include "common/database.h"
#include "common/routines.h"
#include "ledger/customreports/exparser.h"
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

// The definitions of a chart by statement name; rep/small holds 小企业会计准则,
// rep/enterprise 企业会计准则.
QHash<QString, QString> shippedDefinitions(int chart)
{
    const QString folder = chart == Chart::Enterprise ? QStringLiteral("enterprise") : QStringLiteral("small");
    QHash<QString, QString> out;
    QDirIterator it(QStringLiteral(":/customreports/") + folder);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString text = definitionText(path);
        for (const QString& line : text.split('\n'))
            if (line.startsWith(QLatin1String("@name\t")))
                out.insert(line.mid(6).trimmed(), text);
    }
    return out;
}

QString keyValue(const QString& definition, const QString& key)
{
    const QString prefix = key + '\t';
    for (const QString& line : definition.split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed();
    return QString();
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

int SetChart(Database& zt)
{
    bool ok = false;
    const int recorded = ReadParam(zt, Param::Chart).toInt(&ok);
    if (ok && (recorded == Chart::Small || recorded == Chart::Enterprise))
        return recorded;
    // 本年利润 is 4103 in 企业会计准则 and 3103 in 小企业会计准则.
    return AccountExists(zt, QStringLiteral("4103")) && !AccountExists(zt, QStringLiteral("3103")) ? Chart::Enterprise
                                                                                                  : Chart::Small;
}

QString ChartFolderName(int chart)
{
    return chart == Chart::Enterprise ? QStringLiteral("企业会计准则") : QStringLiteral("小企业会计准则");
}

QStringList ShippedStatementNames(int chart)
{
    QStringList names = shippedDefinitions(chart).keys();
    names.sort();
    return names;
}

int ShippedStatementVersion(int chart, const QString& name)
{
    return keyValue(shippedDefinitions(chart).value(name), QStringLiteral("@version")).toInt();
}

Workbook ShippedStatement(int chart, const QString& name)
{
    return StatementFromDefinition(shippedDefinitions(chart).value(name));
}

Workbook StatementFromDefinition(const QString& definition)
{
    Workbook wb = Workbook::NewReportWorkbook();
    Sheet& s = wb.sheet(0);
    QString title, form;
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
        else if (key == QLatin1String("@form"))
            form = f.value(1);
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
    // The form's number ("会小企01表") stands at the top right, as on the printed form.
    s.merges << CellRange{1, 1, 1, form.isEmpty() ? cols : cols - 1};
    s.rowHeights[1] = 32;
    if (!form.isEmpty()) {
        putCell(s, 1, cols, form);
        CellStyle formStyle;
        formStyle.fontSize = 10;
        formStyle.hAlign = HAlign::Right;
        formStyle.vAlign = VAlign::Bottom;
        wb.setCellStyle(s, 1, cols, formStyle);
    }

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

namespace {

// The folder's memory of what it was given: per file name the version written and
// the digest of the file as written. An empty digest marks a copy the user changed,
// which is never replaced.
struct ShippedEntry {
    int version = 0;
    QByteArray digest;
};
using ShippedList = QHash<QString, ShippedEntry>;

const QString ShippedListName = QStringLiteral(".shipped");

ShippedList readShippedList(const QString& dir)
{
    ShippedList list;
    QFile f(dir + '/' + ShippedListName);
    if (!f.open(QIODevice::ReadOnly))
        return list;
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n')) {
        const QStringList p = line.split('\t');
        if (p.size() >= 3 && !line.startsWith('#'))
            list.insert(p[0], {p[1].toInt(), p[2].trimmed().toLatin1()});
    }
    return list;
}

void writeShippedList(const QString& dir, const ShippedList& list)
{
    QSaveFile f(dir + '/' + ShippedListName);
    if (!f.open(QIODevice::WriteOnly))
        return;
    QStringList names = list.keys();
    names.sort();
    QByteArray text("# The shipped statements written here: file, version, digest of the file as written (empty: changed by the user).\n");
    for (const QString& n : names)
        text += (n + '\t' + QString::number(list[n].version) + '\t').toUtf8() + list[n].digest + '\n';
    f.write(text);
    f.commit();
}

QByteArray fileDigest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result().toHex();
}

// Writes the statement and returns the digest of what was written (empty on failure).
QByteArray writeStatement(int chart, const QString& name, const QString& path)
{
    Workbook wb = ShippedStatement(chart, name);
    RecalculateWorkbook(wb);
    try {
        WriteWorkbook(wb, path);
    } catch (const std::exception&) {
        return QByteArray();
    }
    return fileDigest(path);
}

} // namespace

QStringList LayShippedStatements(const QString& dir, int chart, const std::function<void(const QString&)>& log)
{
    auto tell = [&](const QString& text) {
        if (log)
            log(text);
    };
    ShippedList list = readShippedList(dir);
    bool changed = false;
    QStringList written;
    for (const QString& name : ShippedStatementNames(chart)) {
        const int version = ShippedStatementVersion(chart, name);
        const QString file = name + QStringLiteral(".xlsx");
        const QString path = dir + '/' + file;
        const ShippedEntry known = list.value(file);
        if (!QFileInfo::exists(path)) {
            if (const QByteArray d = writeStatement(chart, name, path); !d.isEmpty()) {
                list[file] = {version, d};
                written << file;
            }
            continue;
        }
        if (known.version >= version)
            continue;
        // A copy the folder does not know (placed there by hand) counts as the user's.
        const bool unchanged = !known.digest.isEmpty() && fileDigest(path) == known.digest;
        if (unchanged) {
            if (const QByteArray d = writeStatement(chart, name, path); !d.isEmpty()) {
                list[file] = {version, d};
                written << file;
                tell(QStringLiteral("报表“%1”更新为第%2版").arg(file).arg(version));
            }
            continue;
        }
        const QString besideFile = name + QStringLiteral("（新版）.xlsx");
        const QString beside = dir + '/' + besideFile;
        const ShippedEntry besideKnown = list.value(besideFile);
        if (QFileInfo::exists(beside) && (besideKnown.digest.isEmpty() || fileDigest(beside) != besideKnown.digest)) {
            // The user has taken up an earlier new version as well: both copies stay as they are.
            list[file] = {version, QByteArray()};
            changed = true;
            tell(QStringLiteral("报表“%1”与“%2”已被修改，均予保留；第%3版未写入").arg(file, besideFile).arg(version));
            continue;
        }
        if (const QByteArray d = writeStatement(chart, name, beside); !d.isEmpty()) {
            list[file] = {version, QByteArray()};
            list[besideFile] = {version, d};
            written << besideFile;
            tell(QStringLiteral("报表“%1”已被修改，予以保留；第%2版另存为“%3”").arg(file).arg(version).arg(besideFile));
        }
    }
    if (changed || !written.isEmpty())
        writeShippedList(dir, list);
    return written;
}

QString ReportFolder(Database& zt, const std::function<void(const QString&)>& log)
{
    const int chart = SetChart(zt);
    const QString root = VelmarHome::subDir(QStringLiteral("rep"));
    const QString dir = root + '/' + ChartFolderName(chart);
    QDir().mkpath(dir);
    LayShippedStatements(dir, chart, log);
    return dir;
}

namespace {

bool workbookCalls(const Workbook& wb, const QStringList& functions, const QString& code)
{
    bool found = false;
    // The arguments are evaluated as the report would evaluate them, so
    // xjl("0"+"1") is found as well as xjl("01"); every function counts 0.
    const ExParser::FunctionCallback look = [&](const QString& name, const QVariantList& args) -> QVariant {
        if (functions.contains(name.toLower()) && !args.isEmpty() && args.first().toString().trimmed() == code)
            found = true;
        return 0.0;
    };
    for (int i = 0; i < wb.NumSheets() && !found; ++i)
        for (const Cell& cell : wb.sheet(i).cells) {
            const QString text = cell.kind == Cell::Text ? cell.text.trimmed() : QString();
            if (!text.startsWith('?'))
                continue;
            try {
                ExParser::Evaluate(text.mid(1), look);
            } catch (const std::exception&) {
                // A formula the report cannot read either uses nothing.
            }
            if (found)
                break;
        }
    return found;
}

} // namespace

QStringList WorkbooksCalling(Database& zt, const QStringList& functions, const QString& code)
{
    QStringList out;
    const QStringList dirs{ReportFolder(zt), VelmarHome::subDir(QStringLiteral("rep"))};
    for (const QString& dir : dirs)
        for (const QFileInfo& f : QDir(dir).entryInfoList({QStringLiteral("*.xlsx"), QStringLiteral("*.ods")},
                                                          QDir::Files, QDir::Name)) {
            try {
                if (workbookCalls(ReadWorkbook(f.filePath()), functions, code) && !out.contains(f.fileName()))
                    out << f.fileName();
            } catch (const std::exception&) {
                // Damaged or not a workbook: the report window cannot open it either.
            }
        }
    return out;
}

} // namespace Reports
