// Vouchers from a sheet: every voucher through the same checks and numbering
// as one typed by hand, all of them in one transaction, so the books take the
// whole sheet or nothing of it.
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <limits>

#include "cli/cli.h"
#include "cli/output.h"
#include "common/database.h"
#include "common/ledgerrights.h"
#include "common/routines.h"
#include "ledger/customreports/workbookfiles.h"
#include "ledger/vouchers/voucher.h"

namespace Cli {

namespace {

// The sheet's columns, in order.
enum Column { CDate, CType, CNumber, CBrief, CAccount, CDebit, CCredit, CItems, CQuantity, CForeign, CRate, CSettlement, ColumnCount };

struct SheetRow {
    int number = 0; // the row as a spreadsheet numbers it, from 1
    QStringList cells;
};

// RFC 4180: quoted fields may hold commas, quotes doubled and line ends.
QList<SheetRow> readCsv(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw VelmarError(QStringLiteral("无法读取文件 ") + path);
    QString text = QString::fromUtf8(f.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QList<SheetRow> rows;
    QStringList cells;
    QString cell;
    bool quoted = false;
    int line = 1;
    int rowLine = 1;
    auto endRow = [&] {
        cells << cell;
        cell.clear();
        if (!(cells.size() == 1 && cells.first().isEmpty()))
            rows.append({rowLine, cells});
        cells.clear();
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                if (c == '\n')
                    ++line;
                cell += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            cells << cell;
            cell.clear();
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            endRow();
            ++line;
            rowLine = line;
        } else {
            cell += c;
        }
    }
    if (!cell.isEmpty() || !cells.isEmpty())
        endRow();
    return rows;
}

QString cellText(const Reports::Cell& c)
{
    switch (c.kind) {
    case Reports::Cell::Text: return c.text;
    case Reports::Cell::Number:
        return std::abs(c.number - std::round(c.number)) < 1e-9 ? QString::number(qint64(std::llround(c.number)))
                                                                 : QString::number(c.number, 'g', 15);
    case Reports::Cell::Formula:
        return c.cachedIsText ? c.cachedText : QString::number(c.number, 'g', 15);
    default: return {};
    }
}

QList<SheetRow> readXlsx(const QString& path)
{
    const Reports::Workbook wb = Reports::ReadWorkbook(path, Reports::FileType::Xlsx);
    const Reports::Sheet& s = wb.sheet(0);
    QList<SheetRow> rows;
    for (int r = 1; r <= s.LastRow(); ++r) {
        QStringList cells;
        bool any = false;
        for (int c = 1; c <= ColumnCount; ++c) {
            const Reports::Cell& cell = s.cell(r, c);
            QString t = cellText(cell);
            // A date typed into a spreadsheet is a day number counted from 1899-12-30.
            if (c == CDate + 1 && cell.kind == Reports::Cell::Number)
                t = QDate(1899, 12, 30).addDays(qint64(cell.number)).toString(Qt::ISODate);
            any = any || !t.trimmed().isEmpty();
            cells << t;
        }
        if (any)
            rows.append({r, cells});
    }
    return rows;
}

QDate parseDate(const QString& text)
{
    const QString t = text.trimmed();
    for (const char* f : {"yyyy-MM-dd", "yyyy-M-d", "yyyy/M/d", "yyyy.M.d", "yyyyMMdd"}) {
        const QDate d = QDate::fromString(t, QString::fromLatin1(f));
        if (d.isValid())
            return d;
    }
    return {};
}

// An amount as accountants type it: "1,234.50", empty for nothing.
bool parseAmount(const QString& text, double& out)
{
    QString t = text.trimmed();
    t.remove(',');
    if (t.isEmpty()) {
        out = 0;
        return true;
    }
    bool ok = false;
    out = t.toDouble(&ok);
    return ok && std::isfinite(out);
}

struct Fault {
    int row;
    QString message;
};

struct DraftFromSheet {
    VoucherDraft draft;
    QList<int> rows; // sheet row of each line
};

class Importer {
public:
    Importer(Context& ctx) : m_ctx(ctx), m_zt(ctx.zt)
    {
        Query t = m_zt.exec(QStringLiteral("select tpcode, tpname from zz_pztype"));
        while (t.next()) {
            m_types.insert(t.str(0), t.str(0));
            m_types.insert(t.str(1), t.str(0));
        }
        Query j = m_zt.exec(QStringLiteral("select tpcode, tpname from zz_jstype"));
        while (j.next()) {
            m_settlements.insert(j.str(0), j.str(0));
            m_settlements.insert(j.str(1), j.str(0));
        }
    }

    // The vouchers of the sheet; faults of single cells are collected as they are met.
    QList<DraftFromSheet> Group(const QList<SheetRow>& rows)
    {
        QList<DraftFromSheet> vouchers;
        QString key;
        double open = 0; // debit less credit of the voucher being gathered
        for (const SheetRow& row : rows) {
            if (row.number == rows.first().number && !parseDate(row.cells.value(CDate)).isValid()
                && !row.cells.value(CDate).trimmed().isEmpty())
                continue; // the header
            VoucherLine line;
            QDate date;
            QString type;
            if (!lineOf(row, line, date, type))
                continue;
            const QString number = row.cells.value(CNumber).trimmed();
            const QString k = date.toString(Qt::ISODate) + '\x1f' + type + '\x1f' + number;
            // Lines belong together while date, type and number stay the same;
            // without a number a voucher also ends where its lines balance.
            const bool balanced = number.isEmpty() && std::abs(open) < 0.005 && !vouchers.isEmpty()
                && !vouchers.last().draft.lines.isEmpty();
            if (vouchers.isEmpty() || k != key || balanced) {
                DraftFromSheet d;
                d.draft.mode = 1;
                d.draft.date = date;
                d.draft.pztp = type;
                d.draft.fj = QStringLiteral("0");
                d.draft.djpsn = m_ctx.session.OperatorName;
                vouchers << d;
                key = k;
                open = 0;
            }
            line.xh = int(vouchers.last().draft.lines.size()) + 1;
            vouchers.last().draft.lines << line;
            vouchers.last().rows << row.number;
            open += line.jje - line.dje;
        }
        return vouchers;
    }

    QList<Fault> faults;

private:
    bool lineOf(const SheetRow& row, VoucherLine& line, QDate& date, QString& type)
    {
        const QStringList& c = row.cells;
        auto fault = [&](const QString& m) {
            faults.append({row.number, m});
            return false;
        };
        date = parseDate(c.value(CDate));
        if (!date.isValid())
            return fault(QStringLiteral("日期无效：") + c.value(CDate));
        type = m_types.value(c.value(CType).trimmed());
        if (type.isEmpty())
            return fault(QStringLiteral("凭证类别不存在：") + c.value(CType));
        line.brief = c.value(CBrief).trimmed();
        line.kmcode = c.value(CAccount).trimmed();
        line.km = '[' + line.kmcode + ']';
        if (line.kmcode.isEmpty())
            return fault(QStringLiteral("请选择会计科目"));
        struct {
            Column col;
            double* to;
            const char* what;
        } numbers[] = {{CDebit, &line.jje, "借方金额"}, {CCredit, &line.dje, "贷方金额"}, {CQuantity, &line.sl, "数量"},
                       {CForeign, &line.wje, "外币金额"}, {CRate, &line.hl, "汇率"}};
        for (const auto& n : numbers)
            if (!parseAmount(c.value(n.col), *n.to))
                return fault(QString::fromUtf8(n.what) + QStringLiteral("不是数字：") + c.value(n.col));
        if (line.sl != 0) {
            const double amount = line.jje != 0 ? line.jje : line.dje;
            line.price = std::round(amount / line.sl * 10000) / 10000;
        }
        // The items in the order of the account's types, as the entry form keeps them.
        const QStringList types = AccountHsTypes(m_zt, line.kmcode).split(',', Qt::SkipEmptyParts);
        QMap<QString, QString> given;
        for (const QString& pair : c.value(CItems).split(QRegularExpression(QStringLiteral("[,;，；]")), Qt::SkipEmptyParts)) {
            const QString t = pair.section(':', 0, 0).trimmed(), i = pair.section(':', 1).trimmed();
            if (t.isEmpty() || i.isEmpty() || given.contains(t))
                return fault(QStringLiteral("核算项目应写作 类别:项目，以逗号分隔：") + c.value(CItems));
            if (!HsItemExists(m_zt, t, i))
                return fault(QStringLiteral("核算项目不存在：") + t + ':' + i);
            given.insert(t, i);
        }
        QStringList pairs;
        for (const QString& t : types)
            if (given.contains(t))
                pairs << t + ':' + given.take(t);
        for (auto it = given.cbegin(); it != given.cend(); ++it)
            pairs << it.key() + ':' + it.value(); // left over: the save names the fault
        line.hscode = pairs.join(',');
        const QString settlement = c.value(CSettlement).trimmed();
        if (!settlement.isEmpty()) {
            line.jstp = m_settlements.value(settlement);
            if (line.jstp.isEmpty())
                return fault(QStringLiteral("结算方式不存在：") + settlement);
        }
        return true;
    }

    Context& m_ctx;
    Database& m_zt;
    QMap<QString, QString> m_types;
    QMap<QString, QString> m_settlements;
};

int importVouchers(Context& ctx, QCommandLineParser& p)
{
    const QString path = p.positionalArguments().value(0);
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("csv") && suffix != QLatin1String("xlsx"))
        throw UsageError(QStringLiteral("只能导入 .csv 或 .xlsx 文件：") + path);
    if (!QFileInfo(path).isFile())
        throw VelmarError(QStringLiteral("文件不存在：") + path);
    const bool dryRun = p.isSet(QStringLiteral("dry-run"));
    ctx.LoginAccountSet();
    ctx.RequireLedgerRight(LedgerRight::VoucherEntry);

    const QList<SheetRow> rows = suffix == QLatin1String("csv") ? readCsv(path) : readXlsx(path);
    Importer importer(ctx);
    QList<DraftFromSheet> vouchers = importer.Group(rows);
    QList<Fault> faults = importer.faults;
    if (vouchers.isEmpty() && faults.isEmpty())
        throw VelmarError(QStringLiteral("文件中没有凭证行"));

    QStringList logTexts;
    int saved = 0;
    {
        Transaction t(ctx.zt);
        const QDate today = QDate::currentDate();
        for (int i = 0; i < vouchers.size(); ++i) {
            const DraftFromSheet& v = vouchers[i];
            // A voucher that lost a faulty row on the way is named by that row
            // alone; saving the rest of it would only add "借贷不平衡".
            const int from = v.rows.first();
            const int to = i + 1 < vouchers.size() ? vouchers[i + 1].rows.first() : std::numeric_limits<int>::max();
            if (std::any_of(importer.faults.cbegin(), importer.faults.cend(),
                            [&](const Fault& f) { return f.row > from && f.row < to; }))
                continue;
            // Every line's refusal, not only the first one the save stops at.
            bool linesFit = true;
            for (int k = 0; k < v.draft.lines.size(); ++k) {
                const VoucherLine& l = v.draft.lines[k];
                QString message = CheckVoucherLine(ctx.zt, l, {}).message;
                if (message.isEmpty() && !ItemPairsFitTypes(AccountHsTypes(ctx.zt, l.kmcode), l.hscode))
                    message = QStringLiteral("请选择核算项目");
                if (!message.isEmpty()) {
                    faults.append({v.rows[k], message});
                    linesFit = false;
                }
            }
            if (!linesFit)
                continue;
            const SaveOutcome out = SaveVoucher(ctx.zt, nullptr, ctx.session, v.draft, today);
            if (!out.saved) {
                faults.append({v.rows.value(out.line >= 0 ? out.line : 0), out.message});
                // A statement that failed leaves the transaction unusable on a server.
                if (out.dbFailure)
                    break;
                continue;
            }
            ++saved;
            logTexts << out.logText;
        }
        if (!faults.isEmpty() || dryRun) {
            // Nothing of the sheet stays: the guard rolls every voucher back.
        } else {
            t.commit();
        }
    }
    if (!faults.isEmpty()) {
        std::sort(faults.begin(), faults.end(), [](const Fault& a, const Fault& b) { return a.row < b.row; });
        for (const Fault& f : faults)
            PrintError(QStringLiteral("第%1行：").arg(f.row) + f.message);
        PrintError(QStringLiteral("导入失败，未保存任何凭证"));
        return ExitFailed;
    }
    if (dryRun) {
        PrintLine(QStringLiteral("检查通过，共 %1 张凭证（未保存）").arg(saved));
        return ExitOk;
    }
    for (const QString& text : logTexts) {
        try {
            ctx.Log(text);
        } catch (const VelmarError& e) {
            PrintError(QStringLiteral("日志写入失败(") + e.message() + ')');
            break;
        }
    }
    PrintLine(QStringLiteral("导入成功，共 %1 张凭证").arg(saved));
    return ExitOk;
}

} // namespace

void RegisterImportCommands()
{
    Register({QStringLiteral("import vouchers"),
              QStringLiteral("从表格导入凭证（全部保存或全部不保存）"),
              [](QCommandLineParser& p) {
                  p.addPositionalArgument(
                      QStringLiteral("FILE"),
                      QStringLiteral(".csv 或 .xlsx，每行一条分录：日期,类别,凭证号,摘要,科目代码,借方,贷方,核算项目(类别:项目,...),数量,外币金额,汇率,结算方式。"
                                     "日期、类别和凭证号相同的相邻行为一张凭证；凭证号为空时相邻行借贷平衡即为一张凭证。凭证号由系统编排"));
                  p.addOption({QStringLiteral("dry-run"), QStringLiteral("只检查，不保存")});
              },
              importVouchers, 1});
}

} // namespace Cli
