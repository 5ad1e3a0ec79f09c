#include "ledger/vouchers/voucherimport.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

#include "common/database.h"
#include "common/errors.h"
#include "common/routines.h"
#include "ledger/customreports/workbookfiles.h"
#include "ledger/vouchers/voucher.h"

namespace {

// The sheet's columns, in order.
enum Column { CDate, CType, CNumber, CBrief, CAccount, CDebit, CCredit, CItems, CQuantity, CForeign, CRate, CSettlement, ColumnCount };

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

struct DraftFromSheet {
    VoucherDraft draft;
    QList<int> rows; // sheet row of each line
    bool lostRow = false; // a row of it was refused on its own
};

class Importer {
public:
    Importer(Database& zt, const SessionContext& session) : m_session(session), m_zt(zt)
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
        QString droppedKey; // of a refused row that came before any line of its voucher
        double open = 0; // debit less credit of the voucher being gathered
        for (const SheetRow& row : rows) {
            if (row.number == rows.first().number && !parseDate(row.cells.value(CDate)).isValid()
                && !row.cells.value(CDate).trimmed().isEmpty())
                continue; // the header
            VoucherLine line;
            QDate date;
            QString type;
            if (!lineOf(row, line, date, type)) {
                // The rest of the row's voucher is not checked on: without the
                // row it would only be refused again as unbalanced.
                if (date.isValid() && !type.isEmpty()) {
                    const QString k = keyOf(date, type, row);
                    if (!vouchers.isEmpty() && k == key)
                        vouchers.last().lostRow = true;
                    else
                        droppedKey = k;
                }
                continue;
            }
            const QString number = row.cells.value(CNumber).trimmed();
            const QString k = keyOf(date, type, row);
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
                d.draft.djpsn = m_session.OperatorName;
                d.lostRow = k == droppedKey;
                vouchers << d;
                key = k;
                open = 0;
            }
            droppedKey.clear();
            line.xh = int(vouchers.last().draft.lines.size()) + 1;
            vouchers.last().draft.lines << line;
            vouchers.last().rows << row.number;
            open += line.jje - line.dje;
        }
        return vouchers;
    }

    QList<ImportFault> faults;

private:
    static QString keyOf(const QDate& date, const QString& type, const SheetRow& row)
    {
        return date.toString(Qt::ISODate) + '\x1f' + type + '\x1f' + row.cells.value(CNumber).trimmed();
    }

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
        // The books keep cents. A third decimal is a sheet made for something
        // else, or a formula's remainder: refused rather than rounded behind
        // the user's back.
        for (const double amount : {line.jje, line.dje, line.wje})
            if (RoundDecimals(amount, 2) != amount)
                return fault(QStringLiteral("金额最多两位小数"));
        if (line.sl != 0) {
            const double amount = LineSideOf(line.jje, line.dje) == LineSide::Debit ? line.jje : line.dje;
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

    const SessionContext& m_session;
    Database& m_zt;
    QMap<QString, QString> m_types;
    QMap<QString, QString> m_settlements;
};

} // namespace

QList<SheetRow> ReadVoucherSheet(const QString& path)
{
    return QFileInfo(path).suffix().toLower() == QLatin1String("xlsx") ? readXlsx(path) : readCsv(path);
}

ImportOutcome ImportVouchers(Database& zt, const SessionContext& session, const QList<SheetRow>& rows, bool trial,
                             const QDate& today)
{
    Importer importer(zt, session);
    const QList<DraftFromSheet> vouchers = importer.Group(rows);
    ImportOutcome result;
    result.faults = importer.faults;
    if (vouchers.isEmpty() && result.faults.isEmpty())
        throw VelmarError(QStringLiteral("文件中没有凭证行"));
    QList<ImportFault>& faults = result.faults;
    {
        Transaction t(zt);
        for (int i = 0; i < vouchers.size(); ++i) {
            const DraftFromSheet& v = vouchers[i];
            // A voucher that lost a faulty row on the way is named by that row
            // alone; saving the rest of it would only add "借贷不平衡".
            const int from = v.rows.first();
            const int to = i + 1 < vouchers.size() ? vouchers[i + 1].rows.first() : std::numeric_limits<int>::max();
            if (v.lostRow
                || std::any_of(importer.faults.cbegin(), importer.faults.cend(),
                               [&](const ImportFault& f) { return f.row > from && f.row < to; }))
                continue;
            // Every line's refusal, not only the first one the save stops at.
            bool linesFit = true;
            for (int k = 0; k < v.draft.lines.size(); ++k) {
                const VoucherLine& l = v.draft.lines[k];
                QString message = CheckVoucherLine(zt, l, {}).message;
                if (message.isEmpty() && !ItemPairsFitTypes(AccountHsTypes(zt, l.kmcode), l.hscode))
                    message = QStringLiteral("请选择核算项目");
                if (!message.isEmpty()) {
                    faults.append({v.rows[k], message});
                    linesFit = false;
                }
            }
            if (!linesFit)
                continue;
            const SaveOutcome out = SaveVoucher(zt, nullptr, session, v.draft, today);
            if (!out.saved) {
                faults.append({v.rows.value(out.line >= 0 ? out.line : 0), out.message});
                // A statement that failed leaves the transaction unusable on a server.
                if (out.dbFailure)
                    break;
                continue;
            }
            ++result.saved;
            result.logTexts << out.logText;
        }
        // Without the commit the guard rolls every voucher of the sheet back.
        if (faults.isEmpty() && !trial)
            t.commit();
    }
    std::stable_sort(faults.begin(), faults.end(), [](const ImportFault& a, const ImportFault& b) { return a.row < b.row; });
    if (!faults.isEmpty())
        result.logTexts.clear();
    if (trial)
        result.logTexts.clear();
    return result;
}
