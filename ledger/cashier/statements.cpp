/*
 * Brings a bank account's statement lines into cn_stmt and lets them be read, entered or changed
 * one at a time, deleted and shown as a report. ImportStatement hashes the file and refuses one
 * whose digest is already recorded for the account. It then reads rows through the column mapping
 * and checks each line with the same lineFault that SaveStatementLine uses. Any faulty row, or a
 * file whose lines are all held already, stops the import. Otherwise it records the file in
 * cn_stmtfile, inserts the lines with consecutive ids and keeps the mapping in cn_bankacct, the
 * row that also holds the statement's opening balance.
 */
#include "ledger/cashier/statements.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include "common/database.h"
#include "common/errors.h"
#include "common/routines.h"
#include "ledger/cashier/cashbook.h"
#include "ledger/vouchers/voucher.h"
#include "ledger/vouchers/voucherimport.h"

namespace Cashier {

namespace {

// Every write path calls this first; it throws when the code is not in zz_kmzd or its isbank flag
// is 0.
void requireBankAccount(Database& db, const QString& kmcode)
{
    Query q = db.exec(QStringLiteral("select isbank from zz_kmzd where kmcode=?"), {kmcode});
    if (!q.next())
        throw VelmarError(QStringLiteral("科目代码不存在"));
    if (q.i(0) == 0)
        throw VelmarError(QStringLiteral("%1 不是银行存款科目").arg(kmcode));
}

// The dates banks write: 2026-01-05, 2026/1/5, 2026.1.5, 20260105,
// 2026年1月5日, each perhaps followed by a time.
QDate parseDate(const QString& text)
{
    QString t = text.trimmed();
    // Only the text before the first space is kept, so "2026-01-05 10:30" is read as 2026-01-05;
    // the trim has already removed any leading space.
    const qsizetype space = t.indexOf(' ');
    if (space > 0)
        t = t.left(space);
    // Eight digits are read as yyyyMMdd; an impossible value such as 20261305 gives an invalid
    // QDate, which the caller reports.
    if (t.size() == 8 && std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c.isDigit(); }))
        return QDate::fromString(t, QStringLiteral("yyyyMMdd"));
    // The two separators may differ, so "2026/1.5" matches too; month and day of one or two
    // digits, and a date like 2026-2-30 gives an invalid QDate.
    static const QRegularExpression parts(QStringLiteral("^(\\d{4})[-/.年](\\d{1,2})[-/.月](\\d{1,2})日?$"));
    const QRegularExpressionMatch m = parts.match(t);
    if (!m.hasMatch())
        return {};
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

// An amount as statements write it: thousands separators and a currency sign
// allowed; empty is zero. False when it is not a number.
bool parseAmount(const QString& text, double& out)
{
    QString t = text.trimmed();
    // Strips the ASCII and full-width commas, the currency signs and spaces, so "¥1,234.50"
    // becomes "1234.50".
    t.remove(',').remove(QChar(0xFF0C)).remove(QChar(0x00A5)).remove(QChar(0xFFE5)).remove(' ');
    if (t.isEmpty()) {
        out = 0;
        return true;
    }
    bool ok = false;
    out = t.toDouble(&ok);
    return ok && std::isfinite(out);
}

// Mapping columns count from 1, and 0 means the column is not mapped, giving empty text; a row
// shorter than the column also gives empty text through value().
QString cell(const SheetRow& row, int column)
{
    return column > 0 ? row.cells.value(column - 1).trimmed() : QString();
}

// A line as it is compared with those held: an imported file whose lines
// are all held already is the same statement again.
QString lineKey(const QString& date, const QString& jsno, double jje, double dje)
{
    // Amounts are rounded and written with two decimals so that equal figures give equal keys,
    // e.g. "2026-01-05|A123|12.50|0.00"; the method and abstract play no part.
    return date + '|' + jsno + '|' + QString::number(RoundMoney(jje), 'f', 2) + '|' + QString::number(RoundMoney(dje), 'f', 2);
}

// Checks a line's figures as every way in checks them; the message, or empty.
QString lineFault(const StatementLine& l, const QDate& yearFrom, const QDate& yearTo)
{
    if (!l.date.isValid())
        return QStringLiteral("日期无效");
    if (l.date < yearFrom || l.date > yearTo)
        return QStringLiteral("日期 %1 不在本会计年度").arg(l.date.toString(Qt::ISODate));
    if (l.jje < 0 || l.dje < 0)
        return QStringLiteral("金额不能为负数");
    // Equal answers mean both sides are zero or both carry an amount; exactly one side must be
    // non-zero.
    if (IsZeroAmount(l.jje) == IsZeroAmount(l.dje))
        return IsZeroAmount(l.jje) ? QStringLiteral("借方和贷方金额都为零") : QStringLiteral("借方和贷方只能有一方有金额");
    if (l.jje >= AmountLimit || l.dje >= AmountLimit)
        return AmountLimitText();
    return {};
}

// The next id is the table's largest plus one; the callers' coalesce makes it 1 on an empty table.
qint64 nextId(Database& db, const QString& sql) { return db.scalar(sql).toLongLong() + 1; }

void keepMapping(Database& db, const QString& kmcode, const StatementMapping& mapping)
{
    // Updates the mapping alone when the row exists, so an opening balance set earlier stays;
    // otherwise creates the row with opening 0.
    if (db.exec(QStringLiteral("update cn_bankacct set colmap=? where kmcode=?"), {mapping.toText(), kmcode}).numRowsAffected() == 0)
        db.exec(QStringLiteral("insert into cn_bankacct(kmcode,stmtopen,colmap) values(?,0,?)"), {kmcode, mapping.toText()});
}

} // namespace

// Key=value pairs, e.g. "date=1;method=0;number=2;debit=3;credit=4;brief=5;header=1", which
// fromText reads back.
QString StatementMapping::toText() const
{
    return QStringLiteral("date=%1;method=%2;number=%3;debit=%4;credit=%5;brief=%6;header=%7")
        .arg(date)
        .arg(method)
        .arg(number)
        .arg(debit)
        .arg(credit)
        .arg(brief)
        .arg(headerRows);
}

StatementMapping StatementMapping::fromText(const QString& text)
{
    StatementMapping m;
    QHash<QString, int> v;
    for (const QString& part : text.split(';', Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf('=');
        bool ok = false;
        const int n = part.mid(eq + 1).toInt(&ok);
        // A part with no key (eq <= 0), a value that is not a number or one outside 0..100 makes
        // the whole text count as no mapping; keys that are absent read as 0, meaning unmapped.
        if (eq <= 0 || !ok || n < 0 || n > 100)
            return {};
        v.insert(part.left(eq).trimmed(), n);
    }
    // A mapping without a date column is treated as none, so empty text yields a default
    // StatementMapping.
    if (v.value(QStringLiteral("date")) == 0)
        return {};
    m.date = v.value(QStringLiteral("date"));
    m.method = v.value(QStringLiteral("method"));
    m.number = v.value(QStringLiteral("number"));
    m.debit = v.value(QStringLiteral("debit"));
    m.credit = v.value(QStringLiteral("credit"));
    m.brief = v.value(QStringLiteral("brief"));
    m.headerRows = v.value(QStringLiteral("header"));
    return m;
}

StatementMapping ReadStatementMapping(Database& db, const QString& kmcode)
{
    return StatementMapping::fromText(
        db.scalar(QStringLiteral("select colmap from cn_bankacct where kmcode=?"), {kmcode}).toString());
}

StatementImport ImportStatement(Database& db, const SessionContext& session, const QString& kmcode, const QString& path,
                                const StatementMapping& mapping, const QString& operatorName)
{
    requireBankAccount(db, kmcode);
    // Method, number and abstract columns are optional; 0 leaves them empty.
    if (mapping.date <= 0 || mapping.debit <= 0 || mapping.credit <= 0)
        throw VelmarError(QStringLiteral("请指定日期、借方金额和贷方金额所在的列"));
    StatementImport out;
    QByteArray digest;
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw VelmarError(QStringLiteral("无法读取文件 ") + path);
        // The digest covers the file's bytes, so the same download saved twice is caught here
        // before any row is read; a different file with the same lines is caught later by the
        // held-line count.
        QCryptographicHash h(QCryptographicHash::Sha256);
        h.addData(&f);
        digest = h.result().toHex();
    }
    {
        Query q = db.exec(QStringLiteral("select imported from cn_stmtfile where kmcode=? and digest=?"),
                          {kmcode, QString::fromLatin1(digest)});
        if (q.next()) {
            // Row 0 marks a fault of the whole file; the imported time shown is the text stored
            // when the file was recorded.
            out.faults << StatementFault{0, QStringLiteral("该对账单已于 %1 导入").arg(q.str(0))};
            return out;
        }
    }

    const auto [yearFrom, yearTo] = YearDates(db, session);
    // The widest column any field needs, so rows are read at least that wide.
    const int columns = std::max({mapping.date, mapping.method, mapping.number, mapping.debit, mapping.credit, mapping.brief});
    QList<StatementLine> lines;
    ReadSheetRows(path, columns, mapping.date, [&](SheetRow& row) {
        if (row.number <= mapping.headerRows)
            return;
        StatementLine l;
        l.kmcode = kmcode;
        l.date = parseDate(cell(row, mapping.date));
        l.jstp = cell(row, mapping.method).left(50);
        l.jsno = cell(row, mapping.number).left(50);
        l.brief = cell(row, mapping.brief).left(200);
        QString fault;
        // The debit is checked before the credit, so a row reports one fault only.
        if (!parseAmount(cell(row, mapping.debit), l.jje))
            fault = QStringLiteral("借方金额不是数字：") + cell(row, mapping.debit);
        else if (!parseAmount(cell(row, mapping.credit), l.dje))
            fault = QStringLiteral("贷方金额不是数字：") + cell(row, mapping.credit);
        else {
            // Rounding comes before lineFault so its zero and limit tests see the figures that
            // will be stored; an invalid date reports the raw cell instead of lineFault's bare
            // message.
            l.jje = RoundMoney(l.jje);
            l.dje = RoundMoney(l.dje);
            fault = l.date.isValid() ? lineFault(l, yearFrom, yearTo) : QStringLiteral("日期无效：") + cell(row, mapping.date);
        }
        if (!fault.isEmpty())
            out.faults << StatementFault{row.number, fault};
        else
            lines << l;
    });
    // A file with any faulty row is returned before anything is written, carrying every row's
    // fault at once.
    if (!out.ok())
        return out;
    if (lines.isEmpty()) {
        out.faults << StatementFault{0, QStringLiteral("文件中没有对账单行")};
        return out;
    }

    // The transaction and lock come before the held-line check and the id reads so both see the
    // table as it will be written.
    Transaction tx(db);
    db.lockForWrite(QStringLiteral("cn_stmt"));
    // The same statement saved again (another download of it): every line already held.
    {
        // Counts of held lines per key, so each held line answers one imported line: with two
        // identical lines held, a file with three of them is not all held, and then every line of
        // the file is saved, the held ones included.
        QHash<QString, int> held;
        Query q = db.exec(QStringLiteral("select stdate,jsno,jje,dje from cn_stmt where kmcode=? and stdate>=? and stdate<=?"),
                          {kmcode, yearFrom.toString(Qt::ISODate), yearTo.toString(Qt::ISODate)});
        while (q.next())
            ++held[lineKey(q.str(0), q.str(1), q.d(2), q.d(3))];
        bool allHeld = true;
        for (const StatementLine& l : lines) {
            // operator[] inserts 0 for a key never seen, so a new line stops the loop at once.
            int& n = held[lineKey(l.date.toString(Qt::ISODate), l.jsno, l.jje, l.dje)];
            if (n == 0) {
                allHeld = false;
                break;
            }
            --n;
        }
        if (allHeld) {
            out.faults << StatementFault{0, QStringLiteral("该对账单的各行都已导入")};
            return out;
        }
    }
    out.fileid = nextId(db, QStringLiteral("select coalesce(max(fileid),0) from cn_stmtfile"));
    // Lines get firstId, firstId + 1, … in file order.
    const qint64 firstId = nextId(db, QStringLiteral("select coalesce(max(id),0) from cn_stmt"));
    db.exec(QStringLiteral("insert into cn_stmtfile(fileid,kmcode,filename,digest,imported,nrows,psn) values(?,?,?,?,?,?,?)"),
            {out.fileid, kmcode, QFileInfo(path).fileName().left(200), QString::fromLatin1(digest),
             QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), int(lines.size()), operatorName});
    QList<QVariantList> rows;
    rows.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const StatementLine& l = lines[i];
        rows << QVariantList{firstId + i, kmcode, l.date.toString(Qt::ISODate), l.jstp, l.jsno, l.jje, l.dje, l.brief, out.fileid};
    }
    db.insertRows(QStringLiteral("cn_stmt"),
                  {QStringLiteral("id"), QStringLiteral("kmcode"), QStringLiteral("stdate"), QStringLiteral("jstp"),
                   QStringLiteral("jsno"), QStringLiteral("jje"), QStringLiteral("dje"), QStringLiteral("brief"),
                   QStringLiteral("fileid")},
                  rows);
    // The mapping is kept only for an import that is saved, inside the same transaction.
    keepMapping(db, kmcode, mapping);
    tx.commit();
    out.saved = int(lines.size());
    return out;
}

// An invalid from or to leaves that end open; ordering by date then id keeps one file's lines of a
// day in file order.
QList<StatementLine> StatementLines(Database& db, const QString& kmcode, const QDate& from, const QDate& to)
{
    QString sql = QStringLiteral("select id,kmcode,stdate,jstp,jsno,jje,dje,brief,fileid from cn_stmt where kmcode=?");
    QVariantList params{kmcode};
    if (from.isValid()) {
        sql += QStringLiteral(" and stdate>=?");
        params << from.toString(Qt::ISODate);
    }
    if (to.isValid()) {
        sql += QStringLiteral(" and stdate<=?");
        params << to.toString(Qt::ISODate);
    }
    Query q = db.exec(sql + QStringLiteral(" order by stdate,id"), params);
    QList<StatementLine> out;
    while (q.next())
    {
        // Stored as yyyy-MM-dd, so the fields are at fixed places: "2026-01-05" gives 2026, 1, 5.
        const QString d = q.str(2);
        // Stored as yyyy-MM-dd: read without the general parser.
        const QDate date(QStringView(d).left(4).toInt(), QStringView(d).mid(5, 2).toInt(), QStringView(d).mid(8, 2).toInt());
        out << StatementLine{q.i(0), q.str(1), date, q.str(3), q.str(4), q.d(5), q.d(6), q.str(7), q.i(8)};
    }
    return out;
}

// The line is taken by value so rounding leaves the caller's copy alone; id 0 inserts a
// hand-entered line with fileid 0, any other id updates that line without changing its fileid, and
// the id is returned.
qint64 SaveStatementLine(Database& db, const SessionContext& session, StatementLine line)
{
    requireBankAccount(db, line.kmcode);
    line.jje = RoundMoney(line.jje);
    line.dje = RoundMoney(line.dje);
    const auto [yearFrom, yearTo] = YearDates(db, session);
    const QString fault = lineFault(line, yearFrom, yearTo);
    if (!fault.isEmpty())
        throw VelmarError(fault);
    Transaction tx(db);
    db.lockForWrite(QStringLiteral("cn_stmt"));
    // The same text limits as ImportStatement, so both ways in store alike.
    const QVariantList values{line.kmcode, line.date.toString(Qt::ISODate), line.jstp.left(50), line.jsno.left(50),
                              line.jje,    line.dje,                        line.brief.left(200)};
    if (line.id == 0) {
        line.id = nextId(db, QStringLiteral("select coalesce(max(id),0) from cn_stmt"));
        db.exec(QStringLiteral("insert into cn_stmt(kmcode,stdate,jstp,jsno,jje,dje,brief,id,fileid) values(?,?,?,?,?,?,?,?,0)"),
                values + QVariantList{line.id});
    } else if (db.exec(QStringLiteral("update cn_stmt set kmcode=?,stdate=?,jstp=?,jsno=?,jje=?,dje=?,brief=? where id=?"),
                       values + QVariantList{line.id})
                   .numRowsAffected()
               == 0) {
        // An id that matches no row means the line was deleted meanwhile.
        throw VelmarError(QStringLiteral("该对账单行已被删除"));
    }
    tx.commit();
    return line.id;
}

// All ids go in one transaction; an id that is not held deletes nothing.
void DeleteStatementLines(Database& db, const QList<qint64>& ids)
{
    Transaction tx(db);
    for (qint64 id : ids) {
        // A match loses its statement side with the line: the whole match goes.
        const qint64 matchno = db.scalar(QStringLiteral("select matchno from cn_matchstmt where id=?"), {id}).toLongLong();
        // A matchno of 0 means the line is in no match. The match's other statement lines and
        // voucher lines become unmatched, not deleted.
        if (matchno != 0) {
            // Removes the match's statement side, its voucher side and the match itself.
            db.exec(QStringLiteral("delete from cn_matchstmt where matchno=?"), {matchno});
            db.exec(QStringLiteral("delete from cn_matchline where matchno=?"), {matchno});
            db.exec(QStringLiteral("delete from cn_match where matchno=?"), {matchno});
        }
        db.exec(QStringLiteral("delete from cn_stmt where id=?"), {id});
    }
    tx.commit();
}

double StatementOpening(Database& db, const QString& kmcode)
{
    // Rounded on read like every other amount here.
    return RoundMoney(db.scalar(QStringLiteral("select stmtopen from cn_bankacct where kmcode=?"), {kmcode}).toDouble());
}

void SetStatementOpening(Database& db, const QString& kmcode, double balance)
{
    requireBankAccount(db, kmcode);
    balance = RoundMoney(balance);
    Transaction tx(db);
    // When the account has no row yet, it is created with an empty mapping, which fromText reads
    // as none.
    if (db.exec(QStringLiteral("update cn_bankacct set stmtopen=? where kmcode=?"), {balance, kmcode}).numRowsAffected() == 0)
        db.exec(QStringLiteral("insert into cn_bankacct(kmcode,stmtopen,colmap) values(?,?,'')"), {kmcode, balance});
    tx.commit();
}

QList<ReportColumn> StatementColumns()
{
    ReportColumn date = ReportColumn::Text(QStringLiteral("stdate"), QStringLiteral("日期"), 90);
    // The date column is typed as a date so reports treat it as one, not as text.
    date.kind = ColumnKind::Date;
    return {date,
            ReportColumn::Text(QStringLiteral("jstp"), QStringLiteral("结算方式"), 80),
            ReportColumn::Text(QStringLiteral("jsno"), QStringLiteral("结算号"), 90),
            ReportColumn::Text(QStringLiteral("brief"), QStringLiteral("摘要"), 200),
            ReportColumn::Amount(QStringLiteral("jje"), QStringLiteral("借方金额"), 100, true),
            ReportColumn::Amount(QStringLiteral("dje"), QStringLiteral("贷方金额"), 100, true)};
}

// One row per line, in StatementColumns' order, with the date as ISO text.
ReportTable StatementTable(const QList<StatementLine>& lines)
{
    ReportTable t;
    t.columns = StatementColumns();
    for (const StatementLine& l : lines)
        t.rows << QVariantList{l.date.toString(Qt::ISODate), l.jstp, l.jsno, l.brief, l.jje, l.dje};
    return t;
}

} // namespace Cashier
