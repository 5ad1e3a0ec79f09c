/*
 * Supplies the accounting functions of report formulas and fills month sheets from a template.
 * AccountingFunctions answers calls such as jqm("1001") from database sums cached per instance:
 * balance rows, item rows, posted closing lines, period end dates and the company name, each read
 * once until reset. EvaluateSheet replaces a sheet's "?" text cells with their results. generate
 * copies the template into the sheet named for fn.month, evaluates it and recalculates the
 * workbook's own formulas; month must be set before any call, since every function reads it.
 */
#include "ledger/customreports/monthreport.h"

#include <QDate>
#include <iterator>

#include "common/reportvalue.h"
#include "common/routines.h"
#include "ledger/cashflow/cashflow.h"
#include "ledger/customreports/exparser.h"
#include "ledger/customreports/recalc.h"

namespace Reports {

AccountingFunctions::AccountingFunctions(Database& db, int year, const AccountCodeLayout& layout)
    : m_db(db), m_year(year), m_layout(layout)
{
}

AccountingFunctions::~AccountingFunctions() = default;

// Drops every cache so the next call reads the database again; the cash flow object is rebuilt on
// its next use.
void AccountingFunctions::reset()
{
    m_cashFlow.reset();
    m_accountsLoadedTo = -1;
    m_accounts.clear();
    m_items.clear();
    m_closeLines.clear();
    m_closeLinesRead = false;
    m_endDates.clear();
    m_companyRead = false;
}

// Returns null for a code with no balance rows. The pointer points into m_accounts and holds only
// until a call with a higher month reloads and clears it.
const AccountingFunctions::Sums* AccountingFunctions::accountSums(const QString& kmcode)
{
    // Only a rise in month reloads; a lower month reuses the larger load, because the functions
    // sum up to their month only. Month 0 is loaded too: it holds the year-opening figures that
    // jnc and dnc read.
    if (m_accountsLoadedTo < month) {
        // Every account at once, up to the report's month: a report asks for
        // many accounts, and no function looks past its month.
        m_accounts.clear();
        const int upTo = qBound(0, month, 12);
        Query q = m_db.exec(QStringLiteral("select kmcode, xmonth, jje, dje from zz_kmye where xyear=? and xmonth>=0 and xmonth<=?"),
                            {m_year, upTo});
        while (q.next()) {
            Sums& s = m_accounts[q.str("kmcode")];
            const int m = int(q.i("xmonth"));
            // Several rows for one account and month add up rather than overwrite.
            s.debit[m] += q.d("jje");
            s.credit[m] += q.d("dje");
        }
        m_accountsLoadedTo = upTo;
    }
    auto it = m_accounts.constFind(kmcode);
    return it == m_accounts.constEnd() ? nullptr : &*it;
}

AccountingFunctions::Sums AccountingFunctions::itemSums(const QString& kmcode, const QString& item)
{
    // Item rows are cached per account for all months 0 to 12, whatever month is.
    auto it = m_items.find(kmcode);
    if (it == m_items.end()) {
        QList<ItemRow> rows;
        Query q = m_db.exec(QStringLiteral("select hscode, xmonth, jje, dje from zz_hsye "
                                           "where kmcode=? and xyear=? and xmonth>=0 and xmonth<=12"),
                            {kmcode, m_year});
        QHash<QString, int> byCode;
        while (q.next()) {
            const QString code = q.str("hscode");
            // Rows with the same hscode string are merged; the same pairs in another order stay
            // separate rows, and both can match one reference.
            int idx = byCode.value(code, -1);
            if (idx < 0) {
                idx = int(rows.size());
                byCode.insert(code, idx);
                ItemRow r;
                for (const QString& p : code.split(',', Qt::SkipEmptyParts))
                    r.pairs << p.trimmed();
                rows << r;
            }
            const int m = int(q.i("xmonth"));
            rows[idx].sums.debit[m] += q.d("jje");
            rows[idx].sums.credit[m] += q.d("dje");
        }
        it = m_items.insert(kmcode, rows);
    }
    // A reference names whole "type:code" pairs: "01:1" is not a part of "01:10".
    QStringList wanted;
    for (const QString& p : item.split(',', Qt::SkipEmptyParts))
        wanted << p.trimmed();
    Sums total;
    for (const ItemRow& r : *it) {
        // A row counts only when it holds every wanted pair, and an empty reference matches no
        // row. "01:1" matches the row "01:1,02:5" but not "01:10"; "01:1,02:5" needs both pairs.
        bool all = !wanted.isEmpty();
        for (const QString& w : wanted)
            all = all && r.pairs.contains(w);
        if (!all)
            continue;
        for (int m = 0; m <= 12; ++m) {
            total.debit[m] += r.sums.debit[m];
            total.credit[m] += r.sums.credit[m];
        }
    }
    return total;
}

const QList<AccountingFunctions::CloseLine>& AccountingFunctions::closeLines()
{
    // Read once for the whole year; ProfitAndLossMovement picks the months it needs.
    if (!m_closeLinesRead) {
        // Posted only, as the balance rows the movements come from.
        Query q = m_db.exec(QStringLiteral("select d.kmcode, d.hscode, m.xmonth, d.jje, d.dje from zz_pzmaster m "
                                           "join zz_jzmaster j on j.pid=m.jzpid "
                                           "join zz_pzdetail d on d.pid=m.pid "
                                           "where m.xyear=? and m.regflag=1 and m.jzpid<>0 and j.jzsy<>0"),
                            {m_year});
        while (q.next()) {
            CloseLine l;
            l.kmcode = q.str(0);
            for (const QString& p : q.str(1).split(',', Qt::SkipEmptyParts))
                l.pairs << p.trimmed();
            l.month = int(q.i(2));
            l.debit = q.d(3);
            l.credit = q.d(4);
            m_closeLines << l;
        }
        m_closeLinesRead = true;
    }
    return m_closeLines;
}

namespace {
// Clamps to months 0..12; a range whose start is past its end sums nothing. jqc in month 1 asks
// for 0..0.
double sumRange(const std::array<double, 13>& a, int from, int to)
{
    double s = 0;
    for (int m = qMax(0, from); m <= qMin(12, to); ++m)
        s += a[m];
    return s;
}

// A figure leaves the functions to the cent: the sums of stored lines carry
// binary noise (0.10 + 0.20 - 0.30 is not 0) and old sets may hold sub-cent
// amounts. Never "-0".
double cents(double v)
{
    // r == 0 also holds for -0.0, which is replaced by +0.
    const double r = RoundMoney(v);
    return r == 0 ? 0.0 : r;
}

const QStringList& balanceFunctions()
{
    static const QStringList names{"jqc", "dqc", "jnc", "dnc", "jqm", "dqm"};
    return names;
}
const QStringList& movementFunctions()
{
    static const QStringList names{"jfs", "dfs", "jfsl", "dfsl"};
    return names;
}
const QStringList& profitAndLossFunctions()
{
    static const QStringList names{"jsy", "dsy", "jsyl", "dsyl"};
    return names;
}
} // namespace

// Case-insensitive; date and dw are not amounts, so their results are never rounded to the cent.
bool AccountingFunctions::IsAmountFunction(const QString& name)
{
    const QString f = name.toLower();
    return balanceFunctions().contains(f) || movementFunctions().contains(f) || profitAndLossFunctions().contains(f)
        || f == QLatin1String("xjl") || f == QLatin1String("xjll");
}

// A balance is everything from month 0 to m: opening debit 100, then debit 50 and credit 30 in
// month 1, gives 120 for side 'j' at m=1 and -120 for any other side.
double AccountingFunctions::GetYe(const QString& kmcode, const QString& item, int m, QChar side)
{
    Sums s;
    if (item.isEmpty()) {
        if (const Sums* a = accountSums(kmcode))
            s = *a;
    } else
        s = itemSums(kmcode, item);
    const double debit = sumRange(s.debit, 0, m), credit = sumRange(s.credit, 0, m);
    return cents(side == 'j' ? debit - credit : credit - debit);
}

// Months a to b of one side only; a=1, b=3 gives a cumulative movement up to March.
double AccountingFunctions::Movement(const QString& kmcode, const QString& item, int a, int b, QChar side)
{
    Sums s;
    if (item.isEmpty()) {
        if (const Sums* x = accountSums(kmcode))
            s = *x;
    } else
        s = itemSums(kmcode, item);
    return cents(sumRange(side == 'j' ? s.debit : s.credit, a, b));
}

double AccountingFunctions::ProfitAndLossMovement(const QString& kmcode, const QString& item, int a, int b, QChar side)
{
    // Starts from the plain movement and takes off the closing lines of the same months and side.
    double total = Movement(kmcode, item, a, b, side);
    // An account without balance rows moved nowhere, close or not; so nothing
    // is taken off a code that is no account of the chart.
    if (item.isEmpty() && !accountSums(kmcode))
        return 0;
    QStringList wanted;
    for (const QString& p : item.split(',', Qt::SkipEmptyParts))
        wanted << p.trimmed();
    for (const CloseLine& l : closeLines()) {
        if (l.month < a || l.month > b)
            continue;
        if (item.isEmpty()) {
            // A line counts in its account and in every account above it, as posting rolls it up.
            const bool rolls = m_layout.LevelCount > 0 ? m_layout.RollsInto(l.kmcode, kmcode) : l.kmcode.startsWith(kmcode);
            if (!rolls)
                continue;
        } else {
            // Item movements are read for the account named, as itemSums reads them.
            if (l.kmcode != kmcode)
                continue;
            // A line must carry every wanted pair, as itemSums matches rows.
            bool all = true;
            for (const QString& w : wanted)
                all = all && l.pairs.contains(w);
            if (!all)
                continue;
        }
        // A credit movement of 500 in month 6 with a 500 closing credit posted in month 6 gives 0.
        total -= side == 'j' ? l.debit : l.credit;
    }
    return cents(total);
}

QString AccountingFunctions::EndDate(int m)
{
    // Cached per month, an empty answer included, so an unknown period is queried once.
    auto it = m_endDates.constFind(m);
    if (it != m_endDates.constEnd())
        return *it;
    const QString edt = m_db.scalar(QStringLiteral("select edt from zz_kjq where kjq=?"), {m}).toString();
    // Only the first ten characters are read as an ISO date, so a stored time part is ignored; an
    // unreadable date gives an empty string.
    const QDate d = QDate::fromString(edt.left(10), Qt::ISODate);
    const QString text = d.isValid() ? QStringLiteral("%1年%2月%3日").arg(d.year()).arg(d.month()).arg(d.day()) : QString();
    m_endDates.insert(m, text);
    return text;
}

QString AccountingFunctions::CompanyName()
{
    if (!m_companyRead) {
        m_company = ReadParam(m_db, Param::Company);
        m_companyRead = true;
    }
    return m_company;
}

QVariant AccountingFunctions::call(const QString& name, const QVariantList& args)
{
    const QString f = name.toLower();
    // date and dw ignore their arguments; names are compared case-insensitively.
    if (f == QLatin1String("date"))
        return EndDate(month);
    if (f == QLatin1String("dw"))
        return CompanyName();
    if (f == QLatin1String("xjl") || f == QLatin1String("xjll")) {
        if (args.size() != 1)
            throw ExParser::Error(QStringLiteral("函数%1的参数个数不对").arg(name), -1);
        // Built on first use and kept until reset. xjll runs from month 1, xjl covers the report
        // month alone.
        if (!m_cashFlow)
            m_cashFlow = std::make_unique<CashFlow::Amounts>(m_db, m_year);
        return m_cashFlow->item(args[0].toString().trimmed(), f == QLatin1String("xjll") ? 1 : month, month);
    }
    const bool balance = balanceFunctions().contains(f);
    const bool business = profitAndLossFunctions().contains(f);
    // An invalid QVariant tells the caller the name is unknown; EvaluateSheet reports it and
    // counts 0.
    if (!balance && !business && !movementFunctions().contains(f))
        return QVariant();
    if (args.isEmpty() || args.size() > 2)
        throw ExParser::Error(QStringLiteral("函数%1的参数个数不对").arg(name), -1);
    const QString k = args[0].toString().trimmed();
    const QString h = args.size() > 1 ? args[1].toString().trimmed() : QString();
    // The first letter picks the side: 'j' debit, anything else credit.
    const QChar side = f[0];
    if (balance) {
        // qc reads the previous month's end, nc month 0, qm the report month; jqc in month 1
        // therefore gives the opening balance.
        const int m = f.endsWith(QLatin1String("qc")) ? month - 1 : f.endsWith(QLatin1String("nc")) ? 0 : month;
        return GetYe(k, h, m, side);
    }
    // Names ending in 'l' run from month 1: jfsl in month 3 sums months 1 to 3, jfs month 3 alone.
    const int from = f.endsWith('l') ? 1 : month;
    if (business)
        return ProfitAndLossMovement(k, h, from, month, side);
    return Movement(k, h, from, month, side);
}

// Index i of this list, of FormulaFunctions and of the meanings in FormulaDataMeaning describes
// the same function.
const QStringList& FormulaDataNames()
{
    static const QStringList names{"借方期初余额", "贷方期初余额", "借方年初余额", "贷方年初余额", "借方期末余额", "贷方期末余额",
                                   "借方发生额",   "贷方发生额",   "借方累计发生额", "贷方累计发生额", "日期",       "单位",
                                   "借方损益发生额", "贷方损益发生额", "借方损益累计发生额", "贷方损益累计发生额",
                                   "现金流量项目本期金额", "现金流量项目累计金额"};
    return names;
}

namespace {
// The function of each data name; date and dw take no account.
const char* const FormulaFunctions[] = {"jqc", "dqc", "jnc", "dnc", "jqm", "dqm", "jfs", "dfs",
                                        "jfsl", "dfsl", "date", "dw", "jsy", "dsy", "jsyl", "dsyl", "xjl", "xjll"};
} // namespace

QString FormulaDataMeaning(int dataIndex)
{
    static const QStringList meanings{
        "科目本期期初的借方余额", "科目本期期初的贷方余额", "科目年初的借方余额", "科目年初的贷方余额",
        "科目本期期末的借方余额", "科目本期期末的贷方余额", "科目本期的借方发生额", "科目本期的贷方发生额",
        "科目从第1期到本期的借方发生额", "科目从第1期到本期的贷方发生额", "本期的期末日期", "使用单位的名称",
        "科目本期的借方发生额，不含结转损益的凭证（利润表用）", "科目本期的贷方发生额，不含结转损益的凭证（利润表用）",
        "科目从第1期到本期的借方发生额，不含结转损益的凭证（利润表用）",
        "科目从第1期到本期的贷方发生额，不含结转损益的凭证（利润表用）",
        "现金流量项目本期的金额（已过账的现金银行分录，现金流量表用）",
        "现金流量项目从第1期到本期的金额（已过账的现金银行分录，现金流量表用）"};
    if (dataIndex < 0 || dataIndex >= meanings.size())
        return QString();
    // The text is the function name, a full-width colon and the meaning; an index out of range
    // gives an empty string.
    return QLatin1String(FormulaFunctions[dataIndex]) + QStringLiteral("：") + meanings.at(dataIndex);
}

QString FormulaCall(int dataIndex, const QString& kmcode, const QString& itemRef)
{
    // Indices 10 and 11 are date and dw, which take no argument.
    if (dataIndex == 10)
        return QStringLiteral("date()");
    if (dataIndex == 11)
        return QStringLiteral("dw()");
    if (dataIndex < 0 || dataIndex >= int(std::size(FormulaFunctions)))
        return QString();
    QString call = QLatin1String(FormulaFunctions[dataIndex]) + QStringLiteral("(\"") + kmcode + '"';
    // For 16 and 17 the first argument carries the cash flow item and the item reference is
    // dropped, as xjl and xjll take one argument. Index 6 with "1122" and "01:1" gives
    // jfs("1122","01:1").
    if (!itemRef.isEmpty() && !FormulaTakesCashFlowItem(dataIndex))
        call += QStringLiteral(",\"") + itemRef + '"';
    return call + ')';
}

bool FormulaTakesCashFlowItem(int dataIndex) { return dataIndex == 16 || dataIndex == 17; }

// ---------------------------------------------------------------- sheets

QString MonthSheetName(int month) { return QString::number(month) + QStringLiteral("月"); }

int MonthOfSheet(const QString& sheetName)
{
    bool ok = false;
    // The last character is dropped and the rest parsed: "12月" gives 12; a name that parses to no
    // month 1 to 12 gives 1.
    const int m = sheetName.left(sheetName.size() - 1).toInt(&ok);
    return ok && m >= 1 && m <= 12 ? m : 1;
}

bool EvaluateSheet(Workbook& wb, int sheetIndex, AccountingFunctions& fn, const MonthReportCallbacks& cb)
{
    Sheet& s = wb.sheet(sheetIndex);
    const int lastRow = s.LastRow(), lastCol = s.LastCol();
    int r = 0, c = 0;
    QString formula;
    // r, c and formula are captured by reference, so each report names the cell being evaluated.
    auto problem = [&](const QString& what) {
        if (cb.problem)
            cb.problem(FormulaProblem{s.name, r, c, formula + QStringLiteral("：") + what});
    };
    auto callback = [&](const QString& name, const QVariantList& args) -> QVariant {
        const QVariant v = fn.call(name, args);
        if (v.isValid())
            return v;
        // An unknown name is reported and counts 0; the formula goes on.
        if (cb.error)
            cb.error(QStringLiteral("错误的函数名(") + name + ')');
        problem(QStringLiteral("错误的函数名(") + name + ')');
        return 0.0;
    };
    for (r = 1; r <= lastRow; ++r) {
        for (c = 1; c <= lastCol; ++c) {
            auto it = s.cells.find({r, c});
            // Only text cells whose trimmed text begins with "?" are formulas; an evaluated number
            // is left alone, so a finished sheet is not evaluated twice.
            if (it == s.cells.end() || it->kind != Cell::Text)
                continue;
            const QString text = it->text.trimmed();
            if (!text.startsWith('?'))
                continue;
            ExParser::Value v;
            formula = text;
            try {
                v = ExParser::EvaluateValue(text.mid(1), callback, &AccountingFunctions::IsAmountFunction);
            } catch (const ExParser::Error& e) {
                problem(e.reason());
                if (cb.error)
                    cb.error(QStringLiteral("第%1行第%2列公式分析失败").arg(r).arg(c));
                return false;
            } catch (const std::exception&) {
                // Parse errors, wrong argument counts and database failures alike.
                if (cb.error)
                    cb.error(QStringLiteral("第%1行第%2列公式分析失败").arg(r).arg(c));
                return false;
            }
            // A text result replaces the formula text and the cell stays text.
            if (v.value.typeId() == QMetaType::QString) {
                it->text = v.value.toString();
            } else {
                // A number stays a number, shown with the template cell's format;
                // an amount, however it was reckoned, is kept to the cent.
                it->kind = Cell::Number;
                it->text.clear();
                it->number = v.amount ? cents(v.value.toDouble()) : v.value.toDouble();
            }
        }
    }
    return true;
}

namespace {

MonthReportOutcome generate(Workbook& wb, AccountingFunctions& fn, const MonthReportCallbacks& cb)
{
    // Without a sheet of that name the workbook is left unchanged.
    const int tpl = wb.sheetIndex(QStringLiteral("模版"));
    if (tpl < 0)
        return MonthReportOutcome::NoTemplate;
    wb.current = tpl;
    const QString name = MonthSheetName(fn.month);
    int sheet = wb.sheetIndex(name);
    if (sheet < 0) {
        // Right after the template: the newest month comes first.
        wb.insertSheet(tpl + 1, name);
        sheet = tpl + 1;
    } else if (cb.ask && !cb.ask(name + QStringLiteral("报表已经存在，是否重新计算？"))) {
        return MonthReportOutcome::Declined;
    }
    // The template is found again after the insertion, and its content is copied over the month
    // sheet before evaluation.
    const int from = wb.sheetIndex(QStringLiteral("模版"));
    wb.copySheetContent(from, sheet);
    wb.current = sheet;
    // Set before evaluation, so a failed run still marks the workbook changed; the workbook is
    // recalculated in either case.
    wb.Modified = true;
    const bool ok = EvaluateSheet(wb, sheet, fn, cb);
    // The sheet's own totals ("=SUM(C5:C14)") follow the values just written.
    RecalculateWorkbook(wb);
    return ok ? MonthReportOutcome::Done : MonthReportOutcome::Failed;
}

} // namespace

MonthReportOutcome GenerateMonthReport(Workbook& wb, AccountingFunctions& fn, const MonthReportCallbacks& cb)
{
    return generate(wb, fn, cb);
}

MonthReportOutcome RecalculateSheet(Workbook& wb, AccountingFunctions& fn, const MonthReportCallbacks& cb)
{
    // On the template only the sheet's own formulas are recalculated; its "?" cells are left for
    // the month sheets.
    if (wb.currentSheet().name.compare(QStringLiteral("模版"), Qt::CaseInsensitive) == 0) {
        RecalculateWorkbook(wb);
        wb.Modified = true;
        return MonthReportOutcome::Done;
    }
    // The month comes from the sheet's name and stays in fn.month; generate then asks again, since
    // the sheet exists.
    fn.month = MonthOfSheet(wb.currentSheet().name);
    return generate(wb, fn, cb);
}

} // namespace Reports
