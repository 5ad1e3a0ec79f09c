#include "ledger/vouchers/voucherimport.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <iconv.h>

#include "common/database.h"
#include "common/errors.h"
#include "common/routines.h"
#include "ledger/customreports/workbookfiles.h"
#include "ledger/vouchers/voucher.h"

namespace {

// The sheet's columns, in order.
enum Column { CDate, CType, CNumber, CBrief, CAccount, CDebit, CCredit, CItems, CQuantity, CForeign, CRate, CSettlement, ColumnCount };

// Decodes the whole text strictly; false with the offset of the first byte
// that is not of the encoding (or of a sequence cut off at the end).
bool decodeStrictly(const QByteArray& in, const char* encoding, QString& out, qsizetype& bad)
{
    iconv_t cd = iconv_open("UTF-8", encoding);
    if (cd == iconv_t(-1))
        throw VelmarError(QStringLiteral("无法读取 %1 编码的文件").arg(QLatin1String(encoding)));
    // Two bytes of GB18030 become at most three of UTF-8, four stay four.
    QByteArray buffer(in.size() * 2 + 16, Qt::Uninitialized);
    char* from = const_cast<char*>(in.constData());
    size_t fromLeft = size_t(in.size());
    char* to = buffer.data();
    size_t toLeft = size_t(buffer.size());
    bool ok = iconv(cd, &from, &fromLeft, &to, &toLeft) != size_t(-1);
    if (ok)
        ok = iconv(cd, nullptr, nullptr, &to, &toLeft) != size_t(-1);
    iconv_close(cd);
    if (!ok) {
        bad = from - in.constData();
        return false;
    }
    out = QString::fromUtf8(buffer.constData(), to - buffer.constData());
    return true;
}

// RFC 4180: quoted fields may hold commas, quotes doubled and line ends.
QList<SheetRow> readCsv(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw VelmarError(QStringLiteral("无法读取文件 ") + path);
    const QString text = DecodeSheetText(f.readAll());
    QList<SheetRow> rows;
    QStringList cells;
    QString cell;
    bool quoted = false;
    int line = 1;
    int rowLine = 1;
    auto endRow = [&] {
        cells << cell;
        cell.clear();
        // A spreadsheet saves the rows it once formatted as bare separators.
        if (std::any_of(cells.cbegin(), cells.cend(), [](const QString& c) { return !c.trimmed().isEmpty(); }))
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
            typeNames.insert(t.str(0), t.str(1));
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
                const QString number = row.cells.value(CNumber).trimmed();
                if (date.isValid() && !type.isEmpty()) {
                    const QString k = keyOf(date, type, row);
                    if (!vouchers.isEmpty() && k == key)
                        vouchers.last().lostRow = true;
                    else
                        droppedKey = k;
                } else if (!vouchers.isEmpty() && !number.isEmpty() && number == key.section('\x1f', 2)) {
                    // Its number still tells whose row it was.
                    vouchers.last().lostRow = true;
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
    QMap<QString, QString> typeNames; // code -> name

private:
    static QString keyOf(const QDate& date, const QString& type, const SheetRow& row)
    {
        return date.toString(Qt::ISODate) + '\x1f' + type + '\x1f' + row.cells.value(CNumber).trimmed();
    }

    // Every fault of the row, not only its first: a sheet is put right in one go.
    bool lineOf(const SheetRow& row, VoucherLine& line, QDate& date, QString& type)
    {
        const QStringList& c = row.cells;
        bool ok = true;
        auto fault = [&](const QString& m) {
            faults.append({row.number, m});
            ok = false;
        };
        date = parseDate(c.value(CDate));
        if (!date.isValid())
            fault(QStringLiteral("日期无效：") + c.value(CDate));
        type = m_types.value(c.value(CType).trimmed());
        if (type.isEmpty())
            fault(QStringLiteral("凭证类别不存在：") + c.value(CType));
        line.brief = c.value(CBrief).trimmed();
        line.kmcode = c.value(CAccount).trimmed();
        line.km = '[' + line.kmcode + ']';
        if (line.kmcode.isEmpty())
            fault(QStringLiteral("请选择会计科目"));
        struct {
            Column col;
            double* to;
            const char* what;
        } numbers[] = {{CDebit, &line.jje, "借方金额"}, {CCredit, &line.dje, "贷方金额"}, {CQuantity, &line.sl, "数量"},
                       {CForeign, &line.wje, "外币金额"}, {CRate, &line.hl, "汇率"}};
        bool numbersRead = true;
        for (const auto& n : numbers)
            if (!parseAmount(c.value(n.col), *n.to)) {
                fault(QString::fromUtf8(n.what) + QStringLiteral("不是数字：") + c.value(n.col));
                *n.to = 0;
                numbersRead = false;
            }
        // The books keep cents. A third decimal is a sheet made for something
        // else, or a formula's remainder: refused rather than rounded behind
        // the user's back.
        for (const double amount : {line.jje, line.dje, line.wje})
            if (RoundDecimals(amount, 2) != amount) {
                fault(QStringLiteral("金额最多两位小数"));
                break;
            }
        if (numbersRead && line.sl != 0) {
            const double amount = LineSideOf(line.jje, line.dje) == LineSide::Debit ? line.jje : line.dje;
            line.price = std::round(amount / line.sl * 10000) / 10000;
        }
        // The items in the order of the account's types, as the entry form keeps them.
        QMap<QString, QString> given;
        for (const QString& pair : c.value(CItems).split(QRegularExpression(QStringLiteral("[,;，；]")), Qt::SkipEmptyParts)) {
            const QString t = pair.section(':', 0, 0).trimmed(), i = pair.section(':', 1).trimmed();
            if (t.isEmpty() || i.isEmpty() || given.contains(t)) {
                fault(QStringLiteral("核算项目应写作 类别:项目，以逗号分隔：") + c.value(CItems));
                break;
            }
            if (!HsItemExists(m_zt, t, i))
                fault(QStringLiteral("核算项目不存在：") + t + ':' + i);
            given.insert(t, i);
        }
        const QString settlement = c.value(CSettlement).trimmed();
        if (!settlement.isEmpty()) {
            line.jstp = m_settlements.value(settlement);
            if (line.jstp.isEmpty())
                fault(QStringLiteral("结算方式不存在：") + settlement);
        }
        if (!ok) {
            // The account is named too: the row's other faults do not hide it.
            if (!line.kmcode.isEmpty()) {
                const QString account = CheckLineAccount(m_zt, line).message;
                if (!account.isEmpty())
                    faults.append({row.number, account});
            }
            return false;
        }
        const QStringList types = AccountHsTypes(m_zt, line.kmcode).split(',', Qt::SkipEmptyParts);
        QStringList pairs;
        for (const QString& t : types)
            if (given.contains(t))
                pairs << t + ':' + given.take(t);
        for (auto it = given.cbegin(); it != given.cend(); ++it)
            pairs << it.key() + ':' + it.value(); // left over: the line check names the fault
        line.hscode = pairs.join(',');
        return true;
    }

    const SessionContext& m_session;
    Database& m_zt;
    QMap<QString, QString> m_types;
    QMap<QString, QString> m_settlements;
};

} // namespace

QString DecodeSheetText(QByteArray bytes)
{
    const bool mark = bytes.startsWith("\xEF\xBB\xBF");
    if (mark)
        bytes.remove(0, 3);
    QString text;
    qsizetype badUtf8 = 0, badGb = 0;
    if (decodeStrictly(bytes, "UTF-8", text, badUtf8))
        return text;
    // A file that began as UTF-8 (its mark, or Chinese before the fault) is
    // UTF-8 with a broken row, not GB18030: as that it would read as garbage.
    const bool begunAsUtf8 = mark || std::any_of(bytes.cbegin(), bytes.cbegin() + badUtf8, [](char c) { return c & 0x80; });
    if (!begunAsUtf8 && decodeStrictly(bytes, "GB18030", text, badGb))
        return text;
    const qsizetype bad = begunAsUtf8 ? badUtf8 : qMax(badUtf8, badGb);
    const int row = int(bytes.left(bad).count('\n')) + 1;
    throw VelmarError(QStringLiteral("第%1行：文字既不是 UTF-8 也不是 GBK 编码，请将表格另存为 UTF-8 或 GBK 编码的 CSV").arg(row));
}

QList<SheetRow> ReadVoucherSheet(const QString& path)
{
    return QFileInfo(path).suffix().toLower() == QLatin1String("xlsx") ? readXlsx(path) : readCsv(path);
}

namespace {

// A voucher's lines as the repeat check compares them: account, items and
// amounts in cents, in no particular order.
QStringList lineSignature(const QList<VoucherLine>& lines)
{
    QStringList out;
    for (const VoucherLine& l : lines)
        out << l.kmcode + '\x1f' + l.hscode + '\x1f' + QString::number(std::llround(RoundDecimals(l.jje, 2) * 100)) + '\x1f'
                + QString::number(std::llround(RoundDecimals(l.dje, 2) * 100));
    out.sort();
    return out;
}

// The held vouchers of a date and type, by their lines.
class HeldVouchers {
public:
    HeldVouchers(Database& zt, int year) : m_zt(zt), m_year(year) {}

    // The held voucher with the same lines, as "记-0005"; empty when there is none.
    QString Same(const VoucherDraft& draft, const QMap<QString, QString>& typeNames)
    {
        const QString key = draft.date.toString(Qt::ISODate) + '\x1f' + draft.pztp;
        if (!m_read.contains(key)) {
            QList<std::pair<QString, QStringList>> held;
            Query m = m_zt.exec(QStringLiteral("select pid, pzno from zz_pzmaster where xyear=? and xmonth=? and djdate=? and pztp=? "
                                               "order by pzno"),
                                {m_year, draft.date.month(), draft.date.toString(Qt::ISODate), draft.pztp});
            QList<std::pair<qint64, QString>> pids;
            while (m.next())
                pids.append({m.i(0), m.str(1)});
            for (const auto& [pid, pzno] : pids) {
                QList<VoucherLine> lines;
                Query d = m_zt.exec(QStringLiteral("select kmcode, hscode, jje, dje from zz_pzdetail where pid=?"), {pid});
                while (d.next()) {
                    VoucherLine l;
                    l.kmcode = d.str(0);
                    l.hscode = d.str(1);
                    l.jje = d.d(2);
                    l.dje = d.d(3);
                    lines << l;
                }
                held.append({pzno, lineSignature(lines)});
            }
            m_read.insert(key, held);
        }
        const QStringList mine = lineSignature(draft.lines);
        for (const auto& [pzno, lines] : m_read.value(key))
            if (lines == mine)
                return typeNames.value(draft.pztp, draft.pztp) + '-' + pzno;
        return {};
    }

private:
    Database& m_zt;
    int m_year;
    QHash<QString, QList<std::pair<QString, QStringList>>> m_read;
};

} // namespace

ImportOutcome ImportVouchers(Database& zt, const SessionContext& session, const QList<SheetRow>& rows, bool trial,
                             const QDate& today, bool allowRepeat)
{
    Importer importer(zt, session);
    const QList<DraftFromSheet> vouchers = importer.Group(rows);
    ImportOutcome result;
    result.faults = importer.faults;
    if (vouchers.isEmpty() && result.faults.isEmpty())
        throw VelmarError(QStringLiteral("文件中没有凭证行"));
    QList<ImportFault>& faults = result.faults;
    auto byRow = [](QList<ImportFault>& list) {
        std::stable_sort(list.begin(), list.end(), [](const ImportFault& a, const ImportFault& b) { return a.row < b.row; });
    };

    // Every voucher is checked before any is saved, so that the sheet's
    // faults come all at once and not one voucher after another.
    HeldVouchers held(zt, session.AccountYear);
    for (const DraftFromSheet& v : vouchers) {
        const int from = v.rows.first();
        const int to = v.rows.last();
        // A voucher that lost a faulty row on the way is not judged for its
        // balance: without the row it would only add "借贷不平衡".
        const bool lostRow = v.lostRow
            || std::any_of(importer.faults.cbegin(), importer.faults.cend(),
                           [&](const ImportFault& f) { return f.row > from && f.row < to; });
        for (int k = 0; k < v.draft.lines.size(); ++k) {
            const VoucherLine& l = v.draft.lines[k];
            QString message = CheckVoucherLine(zt, l, {}).message;
            if (message.isEmpty() && !ItemPairsFitTypes(AccountHsTypes(zt, l.kmcode), l.hscode))
                message = QStringLiteral("请选择核算项目");
            if (!message.isEmpty())
                faults.append({v.rows[k], message});
        }
        // The date's refusals stand beside an unbalanced voucher's.
        VoucherDraft dateOnly = v.draft;
        dateOnly.lines.clear();
        const QString header = lostRow ? QString() : CheckVoucherHeader(zt, session, v.draft, today);
        if (!header.isEmpty())
            faults.append({from, header});
        if (lostRow || header == QStringLiteral("借贷不平衡")) {
            const QString date = CheckVoucherHeader(zt, session, dateOnly, today);
            if (!date.isEmpty())
                faults.append({from, date});
        }
        if (lostRow)
            continue;
        const QString same = held.Same(v.draft, importer.typeNames);
        if (!same.isEmpty())
            result.repeats.append({from, QStringLiteral("与已有凭证 %1（%2）相同，可能是重复导入")
                                             .arg(same, v.draft.date.toString(Qt::ISODate))});
    }
    if (!allowRepeat)
        faults << result.repeats;
    byRow(faults);
    if (!faults.isEmpty())
        return result;

    {
        Transaction t(zt);
        for (const DraftFromSheet& v : vouchers) {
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
    byRow(faults);
    if (!faults.isEmpty() || trial)
        result.logTexts.clear();
    return result;
}
