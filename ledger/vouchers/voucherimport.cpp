#include "ledger/vouchers/voucherimport.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <iconv.h>

#include "common/database.h"
#include "common/errors.h"
#include "common/plannerstats.h"
#include "common/rowstream.h"
#include "common/routines.h"
#include "ledger/vouchers/voucher.h"
#include "ledger/vouchers/xlsxrows.h"

namespace {

// The sheet's columns, in order.
enum Column { CDate, CType, CNumber, CBrief, CAccount, CDebit, CCredit, CItems, CQuantity, CForeign, CRate, CSettlement, ColumnCount };

// Converts the whole text strictly to UTF-8; false with the offset of the
// first byte that is not of the encoding (or of a sequence cut off at the
// end). Converted a block at a time, so a large sheet is held twice at most.
bool decodeStrictly(const QByteArray& in, const char* encoding, QByteArray& out, qsizetype& bad)
{
    iconv_t cd = iconv_open("UTF-8", encoding);
    if (cd == iconv_t(-1))
        throw VelmarError(QStringLiteral("无法读取 %1 编码的文件").arg(QLatin1String(encoding)));
    out.clear();
    out.reserve(in.size() + in.size() / 2 + 16);
    char* from = const_cast<char*>(in.constData());
    size_t fromLeft = size_t(in.size());
    char block[1 << 16];
    bool ok = true;
    for (;;) {
        char* to = block;
        size_t toLeft = sizeof block;
        const bool done = iconv(cd, &from, &fromLeft, &to, &toLeft) != size_t(-1);
        const int error = errno;
        out.append(block, to - block);
        if (done)
            break;
        if (error != E2BIG) {
            ok = false;
            break;
        }
    }
    if (ok) {
        char* to = block;
        size_t toLeft = sizeof block;
        ok = iconv(cd, nullptr, nullptr, &to, &toLeft) != size_t(-1);
        out.append(block, to - block);
    }
    iconv_close(cd);
    if (!ok) {
        bad = from - in.constData();
        out.clear();
        return false;
    }
    return true;
}

// The sheet's bytes as UTF-8, as DecodeSheetText reads them.
QByteArray sheetUtf8(QByteArray bytes)
{
    const bool mark = bytes.startsWith("\xEF\xBB\xBF");
    if (mark)
        bytes.remove(0, 3);
    QByteArray text;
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

// RFC 4180: quoted fields may hold commas, quotes doubled and line ends. The
// rows are handed on one at a time; only the text itself is held whole. The
// quote, comma and line ends are single bytes that no UTF-8 sequence contains.
void readCsv(const QString& path, const std::function<void(SheetRow&)>& take)
{
    QByteArray text;
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw VelmarError(QStringLiteral("无法读取文件 ") + path);
        text = sheetUtf8(f.readAll());
    }
    SheetRow row;
    QByteArray cell;
    bool quoted = false;
    int line = 1;
    int rowLine = 1;
    auto endCell = [&] {
        row.cells << QString::fromUtf8(cell);
        cell.clear();
    };
    auto endRow = [&] {
        endCell();
        // A spreadsheet saves the rows it once formatted as bare separators.
        if (std::any_of(row.cells.cbegin(), row.cells.cend(), [](const QString& c) { return !c.trimmed().isEmpty(); })) {
            row.number = rowLine;
            take(row);
        }
        row.cells.clear();
    };
    const char* s = text.constData();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = s[i];
        if (quoted) {
            if (c == '"' && i + 1 < n && s[i + 1] == '"') {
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
            endCell();
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < n && s[i + 1] == '\n')
                ++i;
            endRow();
            ++line;
            rowLine = line;
        } else {
            cell += c;
        }
    }
    if (!cell.isEmpty() || !row.cells.isEmpty())
        endRow();
}

// yyyy-MM-dd without the general formatter, which costs more than the rest
// of a line's reading: a year's sheet has hundreds of thousands of dates.
QString isoDate(const QDate& d)
{
    const int y = d.year(), m = d.month(), day = d.day();
    if (!d.isValid() || y < 1 || y > 9999)
        return d.toString(Qt::ISODate);
    const char16_t text[10] = {char16_t('0' + y / 1000), char16_t('0' + y / 100 % 10), char16_t('0' + y / 10 % 10),
                               char16_t('0' + y % 10), u'-', char16_t('0' + m / 10), char16_t('0' + m % 10), u'-',
                               char16_t('0' + day / 10), char16_t('0' + day % 10)};
    return QString(reinterpret_cast<const QChar*>(text), 10);
}

QString cellText(const XlsxCell& c)
{
    switch (c.kind) {
    case XlsxCell::Text: return c.text;
    case XlsxCell::Number:
        return std::abs(c.number - std::round(c.number)) < 1e-9 ? QString::number(qint64(std::llround(c.number)))
                                                                 : QString::number(c.number, 'g', 15);
    default: return {};
    }
}

// The first columnCount columns of the first sheet; a number in dateColumn
// (from 1; 0 for none) is a date, also where a formula worked it out.
void readXlsx(const QString& path, int columnCount, int dateColumn, const std::function<void(SheetRow&)>& take)
{
    SheetRow row;
    ReadXlsxRows(path, columnCount, [&](int number, const QList<XlsxCell>& cells) {
        row.number = number;
        row.cells.clear();
        bool any = false;
        for (int c = 1; c <= columnCount; ++c) {
            const XlsxCell& cell = cells.at(c - 1);
            QString t = cellText(cell);
            // A date typed into a spreadsheet is a day number counted from 1899-12-30.
            if (c == dateColumn && cell.kind == XlsxCell::Number)
                t = isoDate(QDate(1899, 12, 30).addDays(qint64(cell.number)));
            any = any || !t.trimmed().isEmpty();
            row.cells << t;
        }
        if (any)
            take(row);
    });
}

QDate parseDate(const QString& text)
{
    const QString t = text.trimmed();
    // The form every sheet of ours and most programs write, read without the
    // general parser: a year's sheet has hundreds of thousands of dates.
    if (t.size() == 10 && t[4] == '-' && t[7] == '-') {
        auto digits = [&](int from, int n) {
            int v = 0;
            for (int i = from; i < from + n; ++i) {
                if (t[i] < '0' || t[i] > '9')
                    return -1;
                v = v * 10 + (t[i].unicode() - '0');
            }
            return v;
        };
        const int y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
        if (y >= 0 && m >= 0 && d >= 0)
            return QDate(y, m, d); // invalid where the day is not in the calendar, as the general parser finds too
    }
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

// The signature kept small: a year may hold a hundred thousand vouchers.
quint64 signatureHash(const QStringList& signature)
{
    const QByteArray bytes = signature.join('\x1e').toUtf8();
    return quint64(qHash(bytes, 0)) ^ (quint64(qHash(bytes, 0x9e3779b9u)) << 32);
}

// What the import needs to know of the books, read once under the numbering
// lock: the chart, items, types, settlements, closed periods, the vouchers
// already held (for the repeat check) and the numbers already taken.
class Books final : public VoucherFacts {
public:
    Books(Database& zt, int year) : m_zt(zt), m_year(year)
    {
        Query t = zt.exec(QStringLiteral("select tpcode, tpname from zz_pztype"));
        while (t.next()) {
            types.insert(t.str(0), t.str(0));
            types.insert(t.str(1), t.str(0));
            typeNames.insert(t.str(0), t.str(1));
        }
        Query j = zt.exec(QStringLiteral("select tpcode, tpname from zz_jstype"));
        while (j.next()) {
            settlements.insert(j.str(0), j.str(0));
            settlements.insert(j.str(1), j.str(0));
        }
        Query k = zt.exec(QStringLiteral("select kmcode, hscode from zz_kmzd"));
        while (k.next())
            m_accounts.insert(k.str(0), k.str(1));
        Query i = zt.exec(QStringLiteral("select tpcode, hscode from zz_hsxm"));
        while (i.next())
            m_items.insert(i.str(0) + '\x1f' + i.str(1));
        Query p = zt.exec(QStringLiteral("select kjq, ended from zz_kjq"));
        while (p.next())
            if (p.b(QStringLiteral("ended")))
                m_ended.insert(int(p.i(0)));
        // The vouchers held, by date and type, each by its lines.
        RowStream h(zt, QStringLiteral("select m.pid, m.djdate, m.pztp, m.pzno, d.kmcode, d.hscode, d.jje, d.dje, m.xmonth "
                                       "from zz_pzmaster m join zz_pzdetail d on d.pid=m.pid where m.xyear=? "
                                       "order by m.pid"),
                    {year});
        qint64 pid = -1;
        QString key, pzno;
        QList<VoucherLine> lines;
        auto keep = [&] {
            if (pid >= 0)
                m_held[key].append({signatureHash(lineSignature(lines)), pzno});
            lines.clear();
        };
        while (h.next()) {
            if (h.i(0) != pid) {
                keep();
                pid = h.i(0);
                key = h.str(1) + '\x1f' + h.str(2) + '\x1f' + h.str(8);
                pzno = h.str(3);
            }
            VoucherLine l;
            l.kmcode = h.str(4);
            l.hscode = h.str(5);
            l.jje = h.d(6);
            l.dje = h.d(7);
            lines << l;
        }
        keep();
        for (auto& list : m_held)
            std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        nextPid = NextVoucherId(zt);
        m_width = TextToInt(ReadParam(zt, Param::VoucherNumberWidth));
    }

    bool accountExists(const QString& code) override { return m_accounts.contains(code); }
    bool hasSubAccounts(const QString& code) override
    {
        auto it = m_accounts.upperBound(code);
        return it != m_accounts.end() && it.key().startsWith(code);
    }
    bool periodEnded(int month) override { return m_ended.contains(month); }
    QString hsTypes(const QString& code) const { return m_accounts.value(code); }
    bool itemExists(const QString& type, const QString& item) const { return m_items.contains(type + '\x1f' + item); }

    // The held voucher with the same lines, as "记-0005"; empty when there is none.
    QString same(const VoucherDraft& draft) const
    {
        const auto it = m_held.constFind(isoDate(draft.date) + '\x1f' + draft.pztp + '\x1f'
                                         + QString::number(draft.date.month()));
        if (it == m_held.cend())
            return {};
        const quint64 mine = signatureHash(lineSignature(draft.lines));
        for (const auto& [hash, pzno] : *it)
            if (hash == mine)
                return typeNames.value(draft.pztp, draft.pztp) + '-' + pzno;
        return {};
    }

    // The next number of the type and month as entry takes it: the counter
    // plus one, past the numbers in use, read once per type and month.
    QString takeNumber(const QString& type, int month)
    {
        const QString key = type + '\x1f' + QString::number(month);
        auto it = m_numbers.find(key);
        if (it == m_numbers.end()) {
            Counter c;
            c.type = type;
            c.month = month;
            const QVariant held = m_zt.scalar(QStringLiteral("select pzno from zz_pzno where pztp=? and xmonth=?"), {type, month});
            c.known = held.isValid();
            c.last = held.toLongLong();
            Query used = m_zt.exec(QStringLiteral("select pzno from zz_pzmaster where xyear=? and xmonth=? and pztp=?"),
                                   {m_year, month, type});
            while (used.next()) {
                const QString n = used.str(0);
                if (!n.isEmpty() && IsAllDigits(n) && n.size() <= 18)
                    c.used.insert(n.toLongLong());
            }
            it = m_numbers.insert(key, c);
        }
        Counter& c = *it;
        qint64 n = c.last + 1;
        while (c.used.contains(n))
            ++n;
        c.last = n;
        c.moved = true;
        return m_width <= 0 ? QString::number(n) : ZeroPad(n, int(m_width));
    }

    // The counters moved to the last number taken.
    void storeCounters()
    {
        for (const Counter& c : std::as_const(m_numbers)) {
            if (!c.moved)
                continue;
            if (c.known)
                m_zt.exec(QStringLiteral("update zz_pzno set pzno=? where pztp=? and xmonth=? and pzno<?"), {c.last, c.type, c.month, c.last});
            else
                m_zt.exec(QStringLiteral("insert into zz_pzno (pztp,xmonth,pzno) values (?,?,?)"), {c.type, c.month, c.last});
        }
    }

    QMap<QString, QString> types;       // code or name -> code
    QMap<QString, QString> typeNames;   // code -> name
    QMap<QString, QString> settlements; // code or name -> code
    qint64 nextPid = 1;

private:
    struct Counter {
        QString type;
        int month = 0;
        qint64 last = 0;
        bool known = false;
        bool moved = false;
        QSet<qint64> used;
    };
    Database& m_zt;
    int m_year;
    QMap<QString, QString> m_accounts; // code -> item types
    QSet<QString> m_items;
    QSet<int> m_ended;
    QHash<QString, QList<std::pair<quint64, QString>>> m_held;
    QHash<QString, Counter> m_numbers;
    qint64 m_width = 0;
};

struct DraftFromSheet {
    VoucherDraft draft;
    QList<int> rows; // sheet row of each line
    bool lostRow = false; // a row of it was refused on its own
    QList<int> faultRows; // rows after its first whose own faults were met while it was gathered
};

// Gathers the rows into vouchers as they come; each voucher is handed on
// once the next one begins (or the sheet ends). Faults of single cells are
// collected as they are met.
class Importer {
public:
    Importer(Books& books, const SessionContext& session, const std::function<void(DraftFromSheet&)>& done)
        : m_session(session), m_books(books), m_done(done)
    {
    }

    void add(const SheetRow& row)
    {
        const bool first = m_first;
        m_first = false;
        if (first && !parseDate(row.cells.value(CDate)).isValid() && !row.cells.value(CDate).trimmed().isEmpty())
            return; // the header
        VoucherLine line;
        QDate date;
        QString type;
        const qsizetype faultsBefore = faults.size();
        if (!lineOf(row, line, date, type)) {
            if (m_any && faults.size() > faultsBefore)
                m_current.faultRows << row.number;
            // The rest of the row's voucher is not checked on: without the
            // row it would only be refused again as unbalanced.
            const QString number = row.cells.value(CNumber).trimmed();
            if (date.isValid() && !type.isEmpty()) {
                const VoucherKey k{date, type, number};
                if (m_any && k == m_key)
                    m_current.lostRow = true;
                else
                    m_droppedKey = k;
            } else if (m_any && !number.isEmpty() && number == m_key.number) {
                // Its number still tells whose row it was.
                m_current.lostRow = true;
            }
            return;
        }
        const QString number = row.cells.value(CNumber).trimmed();
        const VoucherKey k{date, type, number};
        // Lines belong together while date, type and number stay the same;
        // without a number a voucher also ends where its lines balance.
        const bool balanced = number.isEmpty() && std::abs(m_open) < 0.005 && m_any && !m_current.draft.lines.isEmpty();
        if (!m_any || k != m_key || balanced) {
            finish();
            m_current = DraftFromSheet();
            m_current.draft.mode = 1;
            m_current.draft.date = date;
            m_current.draft.pztp = type;
            m_current.draft.fj = QStringLiteral("0");
            m_current.draft.djpsn = m_session.OperatorName;
            m_current.lostRow = k == m_droppedKey;
            m_any = true;
            m_key = k;
            m_open = 0;
        }
        m_droppedKey = {};
        line.xh = int(m_current.draft.lines.size()) + 1;
        m_current.draft.lines << line;
        m_current.rows << row.number;
        m_open += line.jje - line.dje;
    }

    // The last voucher handed on.
    void finish()
    {
        if (m_any && !m_current.rows.isEmpty()) {
            ++vouchers;
            m_done(m_current);
        }
        m_current = DraftFromSheet();
    }

    QList<ImportFault> faults;
    int vouchers = 0;

private:
    // What the rows of one voucher share.
    struct VoucherKey {
        QDate date;
        QString type, number;
        bool operator==(const VoucherKey&) const = default;
    };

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
        type = m_books.types.value(c.value(CType).trimmed());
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
        const QString items = c.value(CItems);
        if (!items.isEmpty()) {
            static const QRegularExpression separators(QStringLiteral("[,;，；]"));
            for (const QString& pair : items.split(separators, Qt::SkipEmptyParts)) {
                const QString t = pair.section(':', 0, 0).trimmed(), i = pair.section(':', 1).trimmed();
                if (t.isEmpty() || i.isEmpty() || given.contains(t)) {
                    fault(QStringLiteral("核算项目应写作 类别:项目，以逗号分隔：") + items);
                    break;
                }
                if (!m_books.itemExists(t, i))
                    fault(QStringLiteral("核算项目不存在：") + t + ':' + i);
                given.insert(t, i);
            }
        }
        const QString settlement = c.value(CSettlement).trimmed();
        if (!settlement.isEmpty()) {
            line.jstp = m_books.settlements.value(settlement);
            if (line.jstp.isEmpty())
                fault(QStringLiteral("结算方式不存在：") + settlement);
        }
        if (!ok) {
            // The account is named too: the row's other faults do not hide it.
            if (!line.kmcode.isEmpty()) {
                const QString account = CheckLineAccount(m_books, line).message;
                if (!account.isEmpty())
                    faults.append({row.number, account});
            }
            return false;
        }
        if (!given.isEmpty()) {
            const QStringList types = m_books.hsTypes(line.kmcode).split(',', Qt::SkipEmptyParts);
            QStringList pairs;
            for (const QString& t : types)
                if (given.contains(t))
                    pairs << t + ':' + given.take(t);
            for (auto it = given.cbegin(); it != given.cend(); ++it)
                pairs << it.key() + ':' + it.value(); // left over: the line check names the fault
            line.hscode = pairs.join(',');
        }
        return true;
    }

    const SessionContext& m_session;
    Books& m_books;
    std::function<void(DraftFromSheet&)> m_done;
    DraftFromSheet m_current;
    bool m_any = false;   // a voucher is being gathered
    bool m_first = true;  // the next row is the sheet's first
    VoucherKey m_key;
    VoucherKey m_droppedKey; // of a refused row that came before any line of its voucher
    double m_open = 0;    // debit less credit of the voucher being gathered
};

// The checked vouchers written a batch at a time: the headers and lines of
// several hundred vouchers per statement.
class Writer {
public:
    Writer(Database& zt, Books& books, const SessionContext& session) : m_zt(zt), m_books(books), m_session(session) {}

    // False when a batch could not be written; the fault is then recorded.
    bool add(const DraftFromSheet& v, QStringList& logTexts, QList<ImportFault>& faults)
    {
        const VoucherDraft& draft = v.draft;
        const int month = draft.date.month();
        const qint64 pid = m_books.nextPid++;
        const QString pzno = m_books.takeNumber(draft.pztp, month);
        const VoucherTotals totals = DraftTotals(draft.lines);
        m_masters.append(QVariantList{pid, m_session.AccountYear, month, draft.pztp, pzno, isoDate(draft.date),
                                      draft.fj, totals.debit, totals.credit, draft.djpsn, QString(), QString(), 0, 0, 0});
        for (const VoucherLine& l : draft.lines)
            m_lines.append(QVariantList{pid, l.xh, l.brief, l.kmcode, l.hscode, l.jstp, l.jsno, l.jje, l.dje, l.sl, l.price,
                                        l.wje, l.hl});
        if (m_masters.size() == 1)
            m_firstRow = v.rows.first();
        logTexts << QStringLiteral("新增凭证") + ListItem(draft.pztp, m_books.typeNames.value(draft.pztp)) + '-' + pzno;
        return m_masters.size() < 500 || flush(faults);
    }

    bool flush(QList<ImportFault>& faults)
    {
        if (m_masters.isEmpty())
            return true;
        try {
            m_zt.insertRows(QStringLiteral("zz_pzmaster"),
                            {QStringLiteral("pid"), QStringLiteral("xyear"), QStringLiteral("xmonth"), QStringLiteral("pztp"),
                             QStringLiteral("pzno"), QStringLiteral("djdate"), QStringLiteral("fj"), QStringLiteral("jhjje"),
                             QStringLiteral("dhjje"), QStringLiteral("djpsn"), QStringLiteral("checkpsn"),
                             QStringLiteral("regpsn"), QStringLiteral("checkflag"), QStringLiteral("regflag"),
                             QStringLiteral("jzpid")},
                            m_masters);
            m_zt.insertRows(QStringLiteral("zz_pzdetail"),
                            {QStringLiteral("pid"), QStringLiteral("xh"), QStringLiteral("brief"), QStringLiteral("kmcode"),
                             QStringLiteral("hscode"), QStringLiteral("jstp"), QStringLiteral("jsno"), QStringLiteral("jje"),
                             QStringLiteral("dje"), QStringLiteral("sl"), QStringLiteral("price"), QStringLiteral("wje"),
                             QStringLiteral("hl")},
                            m_lines);
        } catch (const VelmarError& e) {
            faults.append({m_firstRow, QStringLiteral("凭证保存失败(") + e.message() + ')'});
            return false;
        }
        m_masters.clear();
        m_lines.clear();
        return true;
    }

private:
    Database& m_zt;
    Books& m_books;
    const SessionContext& m_session;
    QList<QVariantList> m_masters;
    QList<QVariantList> m_lines;
    int m_firstRow = 0;
};

} // namespace

QString DecodeSheetText(QByteArray bytes) { return QString::fromUtf8(sheetUtf8(std::move(bytes))); }

void ReadVoucherSheet(const QString& path, const std::function<void(SheetRow&)>& take)
{
    ReadSheetRows(path, ColumnCount, CDate + 1, take);
}

void ReadSheetRows(const QString& path, int columnCount, int dateColumn, const std::function<void(SheetRow&)>& take)
{
    if (QFileInfo(path).suffix().toLower() == QLatin1String("xlsx"))
        readXlsx(path, columnCount, dateColumn, take);
    else
        readCsv(path, take);
}

QList<SheetRow> ReadVoucherSheet(const QString& path)
{
    QList<SheetRow> rows;
    ReadVoucherSheet(path, [&](SheetRow& r) { rows.append(r); });
    return rows;
}

ImportOutcome ImportVouchers(Database& zt, const SessionContext& session, const QList<SheetRow>& rows, bool trial,
                             const QDate& today, bool allowRepeat)
{
    return ImportVouchersFrom(
        zt, session,
        [&](const std::function<void(SheetRow&)>& take) {
            for (SheetRow r : rows)
                take(r);
        },
        trial, today, allowRepeat);
}

ImportOutcome ImportVouchersFrom(Database& zt, const SessionContext& session, const SheetSource& sheet, bool trial,
                             const QDate& today, bool allowRepeat)
{
    ImportOutcome result;
    QList<ImportFault> checks; // the faults of whole vouchers and their lines
    auto byRow = [](QList<ImportFault>& list) {
        std::stable_sort(list.begin(), list.end(), [](const ImportFault& a, const ImportFault& b) { return a.row < b.row; });
    };

    // One transaction under the numbering lock from the first read on: the
    // numbers, the held vouchers and the closed periods read once stay true
    // until the sheet is written. A trial writes too and rolls back, so that
    // it meets what the import would.
    Transaction t(zt);
    LockVoucherNumbering(zt);
    Books books(zt, session.AccountYear);
    Writer writer(zt, books, session);
    bool writing = true; // until the first fault: then the sheet is only checked on

    // Each voucher is checked as soon as it is gathered and written while the
    // sheet is sound; the faults of the whole sheet still come in one pass.
    Importer importer(books, session, [&](DraftFromSheet& v) {
        const int from = v.rows.first();
        const int to = v.rows.last();
        // A voucher that lost a faulty row on the way is not judged for its
        // balance: without the row it would only add "借贷不平衡".
        const bool lostRow = v.lostRow || std::any_of(v.faultRows.cbegin(), v.faultRows.cend(), [&](int r) { return r > from && r < to; });
        const qsizetype faultsBefore = checks.size();
        for (int k = 0; k < v.draft.lines.size(); ++k) {
            const VoucherLine& l = v.draft.lines[k];
            QString message = CheckVoucherLine(books, l, {}).message;
            if (message.isEmpty() && !ItemPairsFitTypes(books.hsTypes(l.kmcode), l.hscode))
                message = QStringLiteral("请选择核算项目");
            if (!message.isEmpty())
                checks.append({v.rows[k], message});
        }
        // The date's refusals stand beside an unbalanced voucher's.
        VoucherDraft dateOnly = v.draft;
        dateOnly.lines.clear();
        const QString header = lostRow ? QString() : CheckVoucherHeader(books, session, v.draft, today);
        if (!header.isEmpty())
            checks.append({from, header});
        if (lostRow || header == QStringLiteral("借贷不平衡")) {
            const QString date = CheckVoucherHeader(books, session, dateOnly, today);
            if (!date.isEmpty())
                checks.append({from, date});
        }
        if (lostRow)
            return;
        // As saving refuses it: lines within the limit may still add up past it.
        if (checks.size() == faultsBefore) {
            const VoucherTotals totals = DraftTotals(v.draft.lines);
            if (std::fabs(totals.debit) >= AmountLimit || std::fabs(totals.credit) >= AmountLimit)
                checks.append({from, AmountLimitText()});
        }
        const QString same = books.same(v.draft);
        if (!same.isEmpty()) {
            result.repeats.append({from, QStringLiteral("与已有凭证 %1（%2）相同，可能是重复导入")
                                             .arg(same, v.draft.date.toString(Qt::ISODate))});
            if (!allowRepeat)
                writing = false;
        }
        writing = writing && checks.size() == faultsBefore && importer.faults.isEmpty();
        if (writing)
            writing = writer.add(v, result.logTexts, checks);
        if (writing)
            ++result.saved;
    });
    sheet([&](SheetRow& row) { importer.add(row); });
    importer.finish();
    if (writing)
        writing = writer.flush(checks);

    if (importer.vouchers == 0 && importer.faults.isEmpty())
        throw VelmarError(QStringLiteral("文件中没有凭证行"));
    result.faults = importer.faults + checks;
    if (!allowRepeat)
        result.faults << result.repeats;
    byRow(result.faults);
    if (result.faults.isEmpty()) {
        books.storeCounters();
        // Without the commit the guard rolls every voucher of the sheet back.
        if (!trial) {
            t.commit();
            if (result.saved >= 1000)
                RefreshVoucherStatistics(zt);
        }
    }
    if (!result.faults.isEmpty() || trial)
        result.logTexts.clear();
    if (!result.faults.isEmpty())
        result.saved = 0;
    return result;
}
