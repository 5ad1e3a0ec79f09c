#include "ledger/vouchers/voucher.h"

#include <cmath>

#include <QDebug>
#include <QHash>

#include "common/activitylog.h"
#include "common/assetbookings.h"
#include "common/database.h"
#include "common/errors.h"
#include "common/routines.h"

namespace {

// Pads an item grid to the two rows it always shows.
void padRows(QList<VoucherItemRow>& rows)
{
    while (rows.size() < 2)
        rows << VoucherItemRow{};
}

// Every stored text that reads as the same number as the digits given:
// "5" -> "5", "05", "005", ... up to the column's width. Lets an index serve a
// comparison by number without casting stored text on the server.
QVariantList numberSpellings(const QString& digits)
{
    QString bare = digits;
    while (bare.size() > 1 && bare.startsWith('0'))
        bare.remove(0, 1);
    QVariantList spellings;
    for (int width = int(bare.size()); width <= 20; ++width)
        spellings << QString(width - bare.size(), '0') + bare;
    return spellings;
}

QString marks(int n)
{
    QStringList m;
    for (int i = 0; i < n; ++i)
        m << QStringLiteral("?");
    return m.join(',');
}

bool numberInUse(Database& zt, const QString& type, int month, int year, qint64 n)
{
    QVariantList params;
    QString sql = QStringLiteral("select pid from zz_pzmaster where ");
    if (year > 0) {
        sql += QStringLiteral("xyear=? and ");
        params << year;
    }
    params << month << type;
    const QVariantList spellings = numberSpellings(QString::number(n));
    params << spellings;
    return zt.exec(sql + QStringLiteral("xmonth=? and pztp=? and pzno in (") + marks(int(spellings.size()))
                       + QStringLiteral(") limit 1"),
                   params)
        .next();
}

qint64 nextFreeNumber(Database& zt, const QString& type, int month, int year)
{
    qint64 n = zt.scalar(QStringLiteral("select pzno from zz_pzno where pztp=? and xmonth=?"), {type, month}).toLongLong()
               + 1;
    // The counter can lag behind the vouchers (a set restored from an older
    // copy, numbers typed by hand long ago): never hand out a number twice.
    while (numberInUse(zt, type, month, year, n))
        ++n;
    return n;
}

QString formatNumber(Database& zt, qint64 n)
{
    const qint64 width = TextToInt(ReadParam(zt, Param::VoucherNumberWidth));
    return width <= 0 ? QString::number(n) : ZeroPad(n, int(width));
}

const QString ZeroAmountsText = QStringLiteral("借方和贷方金额不能同时为0");
const QString BothSidesText = QStringLiteral("一条分录不能同时有借方和贷方金额");

// Past thirteen integer digits a double no longer holds every cent.
bool PastAmountLimit(double v) { return std::fabs(v) >= AmountLimit; }

QString periodEndedText(int month) { return QStringLiteral("第") + QString::number(month) + QStringLiteral("期已结账"); }

// The facts as the database holds them at the moment of each check.
class DatabaseFacts final : public VoucherFacts {
public:
    explicit DatabaseFacts(Database& zt) : m_zt(zt) {}
    bool accountExists(const QString& code) override { return AccountExists(m_zt, code); }
    bool hasSubAccounts(const QString& code) override { return HasSubAccounts(m_zt, code); }
    bool periodEnded(int month) override { return IsPeriodEnded(m_zt, month); }

private:
    Database& m_zt;
};

// Whether a modification leaves what the books hold of the stored voucher as
// it was: its date, its type and, line by line, the account, the items and
// the amounts. Summaries, attachments, settlement and cash-flow items may differ.
bool bookedAsStored(Database& zt, const VoucherDraft& draft, const QList<int>& stored, const QString& oldDate,
                    const QString& oldType)
{
    if (QDate::fromString(oldDate.left(10), Qt::ISODate) != draft.date || oldType != draft.pztp)
        return false;
    Query q = zt.exec(QStringLiteral("select kmcode,hscode,jje,dje from zz_pzdetail where pid=? order by xh"), {draft.pid});
    int k = 0;
    while (q.next()) {
        if (k >= stored.size())
            return false;
        const VoucherLine& l = draft.lines[stored[k++]];
        if (q.str(0) != l.kmcode || q.str(1) != l.hscode || !IsZeroAmount(q.d(2) - l.jje)
            || !IsZeroAmount(q.d(3) - l.dje))
            return false;
    }
    return k == stored.size();
}

} // namespace

// ---- reading -------------------------------------------------------------------------

QString LineAccountText(Database& zt, const QString& kmcode, const QString& hscode)
{
    QString text = ListItem(kmcode, AccountFullName(zt, kmcode));
    if (!hscode.isEmpty()) {
        QStringList pairs, names;
        SplitList(hscode, ',', pairs);
        for (const QString& p : pairs) {
            const int colon = p.indexOf(':');
            names << HsItemName(zt, p.left(colon), colon < 0 ? QString() : p.mid(colon + 1));
        }
        text += '/' + names.join('/');
    }
    return text;
}

std::optional<Voucher> LoadVoucher(Database& zt, qint64 pid)
{
    Query m = zt.exec(QStringLiteral("select * from zz_pzmaster where pid=?"), {pid});
    if (!m.next())
        return std::nullopt;
    Voucher v;
    VoucherHeader& h = v.header;
    h.pid = m.i(QStringLiteral("pid"));
    h.xyear = int(m.i(QStringLiteral("xyear")));
    h.xmonth = int(m.i(QStringLiteral("xmonth")));
    h.pztp = m.str(QStringLiteral("pztp"));
    h.pzno = m.str(QStringLiteral("pzno"));
    h.djdate = m.str(QStringLiteral("djdate"));
    h.fj = m.str(QStringLiteral("fj"));
    h.jhjje = m.d(QStringLiteral("jhjje"));
    h.dhjje = m.d(QStringLiteral("dhjje"));
    h.djpsn = m.str(QStringLiteral("djpsn"));
    h.checkpsn = m.str(QStringLiteral("checkpsn"));
    h.regpsn = m.str(QStringLiteral("regpsn"));
    h.checkflag = m.b(QStringLiteral("checkflag"));
    h.regflag = m.b(QStringLiteral("regflag"));

    Query d = zt.exec(QStringLiteral("select * from zz_pzdetail where pid=? order by xh"), {pid});
    while (d.next()) {
        VoucherLine l;
        l.xh = int(d.i(QStringLiteral("xh")));
        l.brief = d.str(QStringLiteral("brief"));
        l.kmcode = d.str(QStringLiteral("kmcode"));
        l.hscode = d.str(QStringLiteral("hscode"));
        l.jstp = d.str(QStringLiteral("jstp"));
        l.jsno = d.str(QStringLiteral("jsno"));
        l.jje = d.d(QStringLiteral("jje"));
        l.dje = d.d(QStringLiteral("dje"));
        l.sl = d.d(QStringLiteral("sl"));
        l.price = d.d(QStringLiteral("price"));
        l.wje = d.d(QStringLiteral("wje"));
        l.hl = d.d(QStringLiteral("hl"));
        l.xjxm = d.str(QStringLiteral("xjxm"));
        v.lines << l;
    }
    // The names are read after the rows: a connection streams one result at a time.
    QHash<QString, QString> accountTexts; // a voucher repeats its accounts; read each once
    for (VoucherLine& l : v.lines) {
        const QString key = l.kmcode + '\n' + l.hscode;
        auto it = accountTexts.find(key);
        if (it == accountTexts.end())
            it = accountTexts.insert(key, LineAccountText(zt, l.kmcode, l.hscode));
        l.km = *it;
    }
    return v;
}

QList<VoucherItemRow> LineItemRows(Database& zt, const QString& hscode)
{
    QList<VoucherItemRow> rows;
    QStringList pairs;
    SplitList(hscode, ',', pairs);
    for (const QString& p : pairs) {
        const int colon = p.indexOf(':');
        const QString type = colon < 0 ? p : p.left(colon);
        const QString item = colon < 0 ? QString() : p.mid(colon + 1);
        VoucherItemRow r;
        r.hstype = ListItem(type, HsTypeName(zt, type));
        if (!item.isEmpty()) {
            r.hsname = ListItem(item, HsItemName(zt, type, item));
            r.hscode = item;
        }
        rows << r;
    }
    padRows(rows);
    return rows;
}

QList<VoucherItemRow> AccountItemTypeRows(Database& zt, const QString& types)
{
    QList<VoucherItemRow> rows;
    QStringList codes;
    SplitList(types, ',', codes);
    for (const QString& t : codes) {
        VoucherItemRow r;
        r.hstype = ListItem(t, HsTypeName(zt, t));
        rows << r;
    }
    padRows(rows);
    return rows;
}

bool ItemsComplete(const QList<VoucherItemRow>& rows)
{
    if (rows.isEmpty() || rows.first().hstype.isEmpty())
        return true;
    for (const VoucherItemRow& r : rows)
        if (!r.hstype.isEmpty() && r.hsname.isEmpty())
            return false;
    return true;
}

QString ItemsText(const QList<VoucherItemRow>& rows)
{
    if (rows.isEmpty() || rows.first().hstype.isEmpty())
        return {};
    QStringList pairs;
    for (const VoucherItemRow& r : rows)
        if (!r.hstype.isEmpty() && !r.hscode.isEmpty())
            pairs << CodeOfListItem(r.hstype) + ':' + r.hscode;
    return pairs.join(',');
}

qint64 NavigateVoucher(Database& zt, VoucherStep step, qint64 currentPid)
{
    QVariant found;
    switch (step) {
    case VoucherStep::First:
        found = zt.scalar(QStringLiteral("select pid from zz_pzmaster order by pid limit 1"));
        return found.isValid() ? found.toLongLong() : 0;
    case VoucherStep::Last:
        found = zt.scalar(QStringLiteral("select pid from zz_pzmaster order by pid desc limit 1"));
        return found.isValid() ? found.toLongLong() : 0;
    case VoucherStep::Prev:
        found = zt.scalar(QStringLiteral("select pid from zz_pzmaster where pid<? order by pid desc limit 1"),
                          {currentPid});
        break;
    case VoucherStep::Next:
        found = zt.scalar(QStringLiteral("select pid from zz_pzmaster where pid>? order by pid limit 1"), {currentPid});
        break;
    }
    return found.isValid() ? found.toLongLong() : currentPid;
}

qint64 LocateVoucher(Database& zt, int year, int month, const QString& type, const QString& number)
{
    const QString n = number.trimmed();
    QVariantList params{year, month, type};
    QString sql = QStringLiteral("select pid from zz_pzmaster where xyear=? and xmonth=? and pztp=? and pzno");
    if (!n.isEmpty() && IsAllDigits(n)) {
        const QVariantList spellings = numberSpellings(n);
        sql += QStringLiteral(" in (") + marks(int(spellings.size())) + ')';
        params << spellings;
    } else {
        sql += QStringLiteral("=?");
        params << number;
    }
    const QVariant pid = zt.scalar(sql + QStringLiteral(" order by pid limit 1"), params);
    return pid.isValid() ? pid.toLongLong() : 0;
}

// ---- numbering -------------------------------------------------------------------------

QString NextVoucherNumber(Database& zt, const QString& type, int month, int year)
{
    return formatNumber(zt, nextFreeNumber(zt, type, month, year));
}

void LockVoucherNumbering(Database& zt) { zt.lockForWrite(QStringLiteral("voucher-number")); }

QString TakeVoucherNumber(Database& zt, const QString& type, int month, int year)
{
    const qint64 n = nextFreeNumber(zt, type, month, year);
    const Query q = zt.exec(QStringLiteral("update zz_pzno set pzno=? where pztp=? and xmonth=? and pzno<?"),
                            {n, type, month, n});
    if (q.numRowsAffected() == 0
        && !zt.exec(QStringLiteral("select pzno from zz_pzno where pztp=? and xmonth=?"), {type, month}).next())
        zt.exec(QStringLiteral("insert into zz_pzno (pztp,xmonth,pzno) values (?,?,?)"), {type, month, n});
    return formatNumber(zt, n);
}

// ---- checking ----------------------------------------------------------------------------

LineCheck CheckLineAccount(Database& zt, const VoucherLine& line)
{
    DatabaseFacts facts(zt);
    return CheckLineAccount(facts, line);
}

LineCheck CheckLineAccount(VoucherFacts& facts, const VoucherLine& line)
{
    LineCheck c;
    if (line.km.isEmpty()) {
        c.message = QStringLiteral("请选择会计科目");
        return c;
    }
    const QString code = CodeOfListItem(line.km);
    // A code that is no longer (or never was) in the chart is as wrong as a
    // mistyped text: a line must name an account that exists.
    if (!line.km.startsWith('[') || code.isEmpty() || code != line.kmcode || !facts.accountExists(line.kmcode)) {
        c.message = QStringLiteral("会计科目输入错误");
        c.clearAccount = true;
        return c;
    }
    if (facts.hasSubAccounts(line.kmcode))
        c.message = QStringLiteral("不是末级科目");
    return c;
}

LineCheck CheckVoucherLine(Database& zt, const VoucherLine& line, const QList<VoucherItemRow>& items)
{
    DatabaseFacts facts(zt);
    return CheckVoucherLine(facts, line, items);
}

LineCheck CheckVoucherLine(VoucherFacts& facts, const VoucherLine& line, const QList<VoucherItemRow>& items)
{
    LineCheck c = CheckLineAccount(facts, line);
    if (!c.message.isEmpty())
        return c;
    if (line.brief.trimmed().isEmpty()) {
        c.message = QStringLiteral("请输入摘要");
        return c;
    }
    if (IsZeroAmount(line.jje) && IsZeroAmount(line.dje)) {
        c.message = ZeroAmountsText;
        return c;
    }
    if (PastAmountLimit(line.jje) || PastAmountLimit(line.dje)) {
        c.message = AmountLimitText();
        return c;
    }
    // Quantity and foreign amount belong to the side that carries the amount:
    // with two sides there is no telling which, and the books would count them twice.
    if (!IsZeroAmount(line.jje) && !IsZeroAmount(line.dje)) {
        c.message = BothSidesText;
        return c;
    }
    if (!ItemsComplete(items))
        c.focusItems = true;
    return c;
}

VoucherLine LineAtTheCent(VoucherLine line)
{
    line.jje = RoundDecimals(line.jje, 2);
    line.dje = RoundDecimals(line.dje, 2);
    line.wje = RoundDecimals(line.wje, 2);
    return line;
}

QString CheckItemRow(const VoucherItemRow& row)
{
    if (row.hsname.isEmpty())
        return QStringLiteral("请选择核算项目");
    const QString code = CodeOfListItem(row.hsname);
    if (!row.hsname.startsWith('[') || code.isEmpty() || code != row.hscode)
        return QStringLiteral("核算项目输入错误");
    return {};
}

VoucherTotals DraftTotals(const QList<VoucherLine>& lines)
{
    VoucherTotals t;
    for (const VoucherLine& l : lines) {
        if (!l.hasAccount())
            continue;
        t.debit += l.jje;
        t.credit += l.dje;
    }
    t.debit = RoundDecimals(t.debit, 2);
    t.credit = RoundDecimals(t.credit, 2);
    return t;
}

QString CheckVoucherHeader(Database& zt, const SessionContext& session, const VoucherDraft& draft, const QDate& today)
{
    DatabaseFacts facts(zt);
    return CheckVoucherHeader(facts, session, draft, today);
}

QString CheckVoucherHeader(VoucherFacts& facts, const SessionContext& session, const VoucherDraft& draft, const QDate& today)
{
    const VoucherTotals t = DraftTotals(draft.lines);
    if (std::abs(t.debit - t.credit) > MoneyEpsilon)
        return QStringLiteral("借贷不平衡");
    if (draft.date > today)
        return QStringLiteral("凭证日期不能在系统日期之后");
    if (draft.date.year() != session.AccountYear)
        return QStringLiteral("凭证日期年份错误");
    if (draft.date.month() < session.StartMonth)
        return QStringLiteral("凭证日期不能在启用日期之前");
    if (facts.periodEnded(draft.date.month()))
        return periodEndedText(draft.date.month());
    return {};
}

SaveOutcome SaveVoucher(Database& zt, Database* sys, const SessionContext& session, const VoucherDraft& typed,
                        const QDate& today)
{
    // The books hold cents: a line of 100.004 against one of 100.00 would
    // pass a check of rounded totals and leave the posted balances a fraction out.
    VoucherDraft draft = typed;
    for (VoucherLine& l : draft.lines)
        l = LineAtTheCent(l);
    SaveOutcome out;
    // Saved inside a caller's transaction, the voucher exists only once the
    // caller commits: the log entry is then the caller's to write.
    const bool joined = zt.inTransaction();
    const int month = draft.date.month();

    // Every line is checked again, not only the one the form last posted: the
    // chart may have changed since a line was entered.
    QList<int> stored;
    for (int i = 0; i < draft.lines.size(); ++i) {
        const VoucherLine& l = draft.lines[i];
        if (!l.hasAccount())
            continue;
        stored << i;
        const QString types = AccountHsTypes(zt, l.kmcode);
        const LineCheck c = CheckVoucherLine(zt, l, {});
        QString message = c.message;
        if (draft.generated && message == ZeroAmountsText)
            message.clear();
        // Exactly the account's item types, each with its item: with a pair
        // missing or left over the item balances would no longer add up to the account's.
        if (message.isEmpty() && !ItemPairsFitTypes(types, l.hscode))
            message = QStringLiteral("请选择核算项目");
        if (!message.isEmpty()) {
            out.message = message;
            out.line = i;
            return out;
        }
    }
    // A voucher without a single line would enter the books as an empty number.
    if (stored.isEmpty()) {
        out.message = QStringLiteral("请选择会计科目");
        out.line = 0;
        return out;
    }
    const VoucherTotals totals = DraftTotals(draft.lines);
    // Lines within the limit may still add up past it.
    if (PastAmountLimit(totals.debit) || PastAmountLimit(totals.credit)) {
        out.message = AmountLimitText();
        return out;
    }
    out.message = CheckVoucherHeader(zt, session, draft, today);
    if (!out.message.isEmpty())
        return out;

    const QString date = draft.date.toString(QStringLiteral("yyyy-MM-dd"));
    try {
        Transaction t(zt);
        LockVoucherNumbering(zt);
        if (IsPeriodEnded(zt, month)) {
            out.message = periodEndedText(month);
            return out;
        }
        if (draft.mode == 2) {
            Query cur = zt.exec(
                QStringLiteral("select xmonth,pztp,pzno,djdate,djpsn,checkflag,regflag from zz_pzmaster where pid=?"),
                {draft.pid});
            if (!cur.next()) {
                out.message = QStringLiteral("凭证不存在");
                out.stale = true;
                return out;
            }
            // Read the row whole before the next statement: a connection streams one result at a time.
            const QString maker = cur.str(QStringLiteral("djpsn"));
            const bool reviewed = cur.b(QStringLiteral("checkflag")) || cur.b(QStringLiteral("regflag"));
            const int oldMonth = int(cur.i(QStringLiteral("xmonth")));
            const QString oldType = cur.str(QStringLiteral("pztp"));
            const QString oldNumber = cur.str(QStringLiteral("pzno"));
            const QString oldDate = cur.str(QStringLiteral("djdate"));
            if (maker != session.OperatorName) {
                out.message = QStringLiteral("不能修改别人做的凭证");
                out.stale = true;
                return out;
            }
            if (reviewed) {
                out.message = QStringLiteral("不能修改已审核的凭证");
                out.stale = true;
                return out;
            }
            if (oldMonth != month && IsPeriodEnded(zt, oldMonth)) {
                out.message = periodEndedText(oldMonth);
                out.stale = true;
                return out;
            }
            // The fixed assets undo and replace their own vouchers; changed here,
            // the module would no longer agree with the books. Not stale: what
            // was typed stays for the user to take back.
            if (!bookedAsStored(zt, draft, stored, oldDate, oldType)) {
                out.message = AssetVoucherChangeRefusal(zt, draft.pid);
                if (!out.message.isEmpty())
                    return out;
            }
            // Same type and period: the voucher keeps its number.
            out.pzno = oldType == draft.pztp && oldMonth == month ? oldNumber
                                                                  : TakeVoucherNumber(zt, draft.pztp, month, session.AccountYear);
            // The flags are tested again by the update itself, which holds the
            // row: a review committed since the read above leaves it untouched.
            const Query u = zt.exec(QStringLiteral("update zz_pzmaster set xmonth=?,pztp=?,pzno=?,djdate=?,fj=?,"
                                                   "jhjje=?,dhjje=? where pid=? and checkflag=0 and regflag=0"),
                                    {month, draft.pztp, out.pzno, date, draft.fj, totals.debit, totals.credit, draft.pid});
            if (u.numRowsAffected() != 1) {
                out.message = QStringLiteral("不能修改已审核的凭证");
                out.stale = true;
                return out;
            }
            zt.exec(QStringLiteral("delete from zz_pzdetail where pid=?"), {draft.pid});
            out.pid = draft.pid;
        } else {
            out.pid = NextVoucherId(zt);
            out.pzno = TakeVoucherNumber(zt, draft.pztp, month, session.AccountYear);
            zt.exec(QStringLiteral("insert into zz_pzmaster (pid,xyear,xmonth,pztp,pzno,djdate,fj,jhjje,dhjje,djpsn,"
                                   "checkpsn,regpsn,checkflag,regflag,jzpid) values (?,?,?,?,?,?,?,?,?,?,'','',0,0,?)"),
                    {out.pid, session.AccountYear, month, draft.pztp, out.pzno, date, draft.fj, totals.debit,
                     totals.credit, draft.djpsn, draft.transferPid});
        }
        // Line numbers as the form kept them; should they not rise strictly
        // (they always do from the form), the lines are numbered afresh.
        bool rising = true;
        for (int k = 1; k < stored.size(); ++k)
            rising = rising && draft.lines[stored[k]].xh > draft.lines[stored[k - 1]].xh;
        rising = rising && draft.lines[stored.first()].xh > 0;
        int seq = 0;
        for (int i : stored) {
            const VoucherLine& l = draft.lines[i];
            ++seq;
            zt.exec(QStringLiteral("insert into zz_pzdetail (pid,xh,brief,kmcode,hscode,jstp,jsno,jje,dje,sl,price,wje,hl,xjxm) "
                                   "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                    {out.pid, rising ? l.xh : seq, l.brief, l.kmcode, l.hscode, l.jstp, l.jsno, l.jje, l.dje, l.sl,
                     l.price, l.wje, l.hl, l.xjxm});
        }
        t.commit();
    } catch (const VelmarError& e) {
        out.message = QStringLiteral("凭证保存失败(") + e.message() + ')';
        out.dbFailure = true;
        out.pid = 0;
        out.pzno.clear();
        return out;
    }
    out.saved = true;

    // After the commit: a log that cannot be written never turns a stored
    // voucher into a reported failure (which would invite saving it twice).
    try {
        const QString typeName = zt.scalar(QStringLiteral("select tpname from zz_pztype where tpcode=?"), {draft.pztp})
                                     .toString();
        out.logText = (draft.mode == 2 ? QStringLiteral("修改凭证") : QStringLiteral("新增凭证"))
                      + ListItem(draft.pztp, typeName) + '-' + out.pzno;
        out.logPending = joined && sys != nullptr;
        if (sys && !joined) {
            WriteActivityLog(*sys, session.OperatorName, session.AccountSetName, out.logText);
            out.logWritten = true;
        }
    } catch (const VelmarError& e) {
        qWarning("voucher %lld saved, activity log not written: %s", out.pid, qPrintable(e.message()));
    }
    return out;
}

// ---- changing an existing voucher ----------------------------------------------------------

QString CheckModifyAllowed(const SessionContext& session, const VoucherHeader& h)
{
    if (session.OperatorName != h.djpsn)
        return QStringLiteral("不能修改别人做的凭证");
    if (h.checkflag || h.regflag)
        return QStringLiteral("不能修改已审核的凭证");
    return {};
}

QString CheckDeleteAllowed(const SessionContext& session, const VoucherHeader& h)
{
    if (session.OperatorName != h.djpsn)
        return QStringLiteral("不能删除别人做的凭证");
    if (!h.checkpsn.isEmpty() || h.checkflag || h.regflag)
        return QStringLiteral("凭证已审核，不能删除");
    return {};
}

DeleteOutcome DeleteVoucherChecked(Database& zt, const SessionContext& session, qint64 pid)
{
    DeleteOutcome out;
    try {
        Transaction t(zt);
        Query cur = zt.exec(
            QStringLiteral("select xmonth,djpsn,checkpsn,checkflag,regflag from zz_pzmaster where pid=?"), {pid});
        if (!cur.next()) {
            out.message = QStringLiteral("凭证不存在");
            return out;
        }
        VoucherHeader h;
        h.djpsn = cur.str(QStringLiteral("djpsn"));
        h.checkpsn = cur.str(QStringLiteral("checkpsn"));
        h.checkflag = cur.b(QStringLiteral("checkflag"));
        h.regflag = cur.b(QStringLiteral("regflag"));
        const int month = int(cur.i(QStringLiteral("xmonth")));
        out.message = CheckDeleteAllowed(session, h);
        if (!out.message.isEmpty())
            return out;
        if (IsPeriodEnded(zt, month)) {
            out.message = periodEndedText(month);
            return out;
        }
        out.message = AssetVoucherRefusal(zt, pid);
        if (!out.message.isEmpty())
            return out;
        // The guarded delete holds the row: a review committed meanwhile wins.
        const Query d = zt.exec(
            QStringLiteral("delete from zz_pzmaster where pid=? and checkflag=0 and regflag=0 and checkpsn=''"), {pid});
        if (d.numRowsAffected() != 1) {
            out.message = QStringLiteral("凭证已审核，不能删除");
            return out;
        }
        zt.exec(QStringLiteral("delete from zz_pzdetail where pid=?"), {pid});
        t.commit();
    } catch (const VelmarError&) {
        out.message = QStringLiteral("删除失败");
        out.dbFailure = true;
        return out;
    }
    out.deleted = true;
    return out;
}
