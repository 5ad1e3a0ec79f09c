// The books and reports on the command line: the same core rows the windows
// show, under the same rights, rendered by the output layer.
#include <QCommandLineParser>
#include <algorithm>

#include "cli/cli.h"
#include "cli/output.h"
#include "common/database.h"
#include "common/ledgerrights.h"
#include "common/routines.h"
#include "ledger/books/books.h"
#include "ledger/books/hsreports.h"
#include "ledger/vouchers/voucherquery.h"
#include "ledger/vouchers/vouchersum.h"

namespace Cli {

namespace {

void addPeriodOptions(QCommandLineParser& p)
{
    p.addOption({QStringLiteral("from"), QStringLiteral("起始会计期（默认第一个未结账期，全部结账时为最后一期）"), QStringLiteral("M")});
    p.addOption({QStringLiteral("to"), QStringLiteral("截止会计期（默认同起始期）"), QStringLiteral("M")});
}

// The periods given on the command line, checked before the login; 0 where one is
// left to the default, which only the account set can tell (fillPeriods).
QPair<int, int> periods(const QCommandLineParser& p)
{
    const int from = p.isSet(QStringLiteral("from")) ? MonthOption(p, QStringLiteral("from")) : 0;
    const int to = p.isSet(QStringLiteral("to")) ? MonthOption(p, QStringLiteral("to")) : 0;
    if (from > 0 && to > 0 && to < from)
        throw UsageError(QStringLiteral("--to 不能早于 --from"));
    return {from, to};
}

// After the login: the periods not given default as the windows' do.
void fillPeriods(Context& ctx, int& from, int& to)
{
    if (from == 0)
        from = DefaultPeriod(ctx.zt, ctx.session);
    if (to == 0)
        to = from;
    if (to < from)
        throw UsageError(QStringLiteral("--to 不能早于 --from"));
}

void addPostedOnly(QCommandLineParser& p)
{
    p.addOption({QStringLiteral("posted-only"), QStringLiteral("只含已过账凭证")});
}

// The login, the window's right, and the log entry the main window writes
// when it opens the report's window (its title).
void loginFor(Context& ctx, int right, const QString& windowTitle)
{
    ctx.LoginAccountSet();
    ctx.RequireLedgerRight(right);
    try {
        ctx.Log(windowTitle);
    } catch (const VelmarError&) {
        // As in the window: a log that cannot be written does not keep the report from the user.
    }
}

FlagFilter flagOption(const QCommandLineParser& p, const QString& name)
{
    if (!p.isSet(name))
        return FlagFilter::All;
    const QString v = p.value(name).toLower();
    if (v == QLatin1String("yes") || v == QLatin1String("1"))
        return FlagFilter::On;
    if (v == QLatin1String("no") || v == QLatin1String("0"))
        return FlagFilter::Off;
    if (v == QLatin1String("all"))
        return FlagFilter::All;
    throw UsageError(QStringLiteral("--") + name + QStringLiteral(" 应为 yes、no 或 all"));
}

QString accountText(Context& ctx, const QString& code)
{
    if (code.isEmpty())
        return {};
    return ListItem(code, AccountName(ctx.zt, code));
}

QString itemTypeName(Context& ctx, const QString& type)
{
    if (!HsTypeExists(ctx.zt, type))
        throw VelmarError(QStringLiteral("核算类别不存在：") + type);
    return HsTypeName(ctx.zt, type);
}

QString itemText(Context& ctx, const QString& type, const QString& item)
{
    if (!HsItemExists(ctx.zt, type, item))
        throw VelmarError(QStringLiteral("核算项目不存在：") + type + ':' + item);
    return ListItem(item, HsItemName(ctx.zt, type, item));
}

// ---- 科目余额表 ------------------------------------------------------------------------

int balance(Context& ctx, QCommandLineParser& p)
{
    const auto [from, to] = periods(p);
    Books::BalanceFilter f;
    f.FromMonth = from;
    f.ToMonth = to;
    f.FromCode = p.value(QStringLiteral("code-from"));
    f.ToCode = p.value(QStringLiteral("code-to"));
    f.WithSubAccounts = p.isSet(QStringLiteral("all-levels"));
    f.WithItems = p.isSet(QStringLiteral("items"));
    loginFor(ctx, LedgerRight::AccountBalance, QStringLiteral("科目余额表"));
    fillPeriods(ctx, f.FromMonth, f.ToMonth);
    Report r = Books::BalanceTable(Books::AccountBalanceReport(ctx.zt, ctx.session, f));
    r.title = QStringLiteral("科目余额表");
    r.headLines << Books::BalanceTitleLine(ctx.zt, ctx.session, f);
    WriteReport(r, p);
    return ExitOk;
}

// ---- 总分类帐 and 明细帐 ---------------------------------------------------------------

Books::BookChoice bookChoice(Context& ctx, const QCommandLineParser& p)
{
    Books::BookChoice c;
    c.AccountCode = RequiredOption(p, QStringLiteral("account"));
    const auto [from, to] = periods(p);
    c.FromPeriod = from;
    c.ToPeriod = to;
    c.IncludeUnposted = !p.isSet(QStringLiteral("posted-only"));
    return c;
}

int general(Context& ctx, QCommandLineParser& p)
{
    Books::BookChoice c = bookChoice(ctx, p);
    loginFor(ctx, LedgerRight::GeneralLedger, QStringLiteral("总分类帐"));
    fillPeriods(ctx, c.FromPeriod, c.ToPeriod);
    const Books::Book book = Books::GeneralLedger(ctx.zt, ctx.session, c);
    Report r = Books::BookTable(book, ctx.session.AccountYear);
    r.title = Books::BookTitle(ctx.zt, book.kmcode, QStringLiteral("总分类账"));
    r.headLines << Books::PeriodTitleLine(ctx.zt, ctx.session, c.FromPeriod, c.ToPeriod);
    WriteReport(r, p);
    return ExitOk;
}

int detail(Context& ctx, QCommandLineParser& p)
{
    Books::BookChoice c = bookChoice(ctx, p);
    int style = -1;
    if (p.isSet(QStringLiteral("style"))) {
        bool ok = false;
        style = p.value(QStringLiteral("style")).toInt(&ok);
        if (!ok || style < 0 || style > 4)
            throw UsageError(QStringLiteral("--style 应为 0 到 4"));
    }
    loginFor(ctx, LedgerRight::DetailLedger, QStringLiteral("明细帐"));
    fillPeriods(ctx, c.FromPeriod, c.ToPeriod);
    // Without a style the account's own one, as the selection dialog proposes it.
    c.BookStyle = style >= 0 ? style : Books::AccountBookStyle(ctx.zt, c.AccountCode);
    const Books::Book book = Books::DetailLedger(ctx.zt, ctx.session, c);
    Report r = Books::BookTable(book, ctx.session.AccountYear);
    r.title = Books::BookTitle(ctx.zt, book.kmcode, BookStyleNames[size_t(c.BookStyle)]);
    r.headLines << Books::PeriodTitleLine(ctx.zt, ctx.session, c.FromPeriod, c.ToPeriod);
    WriteReport(r, p);
    return ExitOk;
}

// ---- 核算项目明细表, 核算项目汇总表, 帐龄分析 ------------------------------------------

int itemDetail(Context& ctx, QCommandLineParser& p)
{
    HsReports::DetailFilter f;
    const auto [from, to] = periods(p);
    f.FromMonth = from;
    f.ToMonth = to;
    f.TypeCode = RequiredOption(p, QStringLiteral("type"));
    f.ItemCodes = p.value(QStringLiteral("item")).split(',', Qt::SkipEmptyParts);
    f.AccountCode = p.value(QStringLiteral("account"));
    f.IncludeUnposted = !p.isSet(QStringLiteral("posted-only"));
    loginFor(ctx, LedgerRight::ItemDetail, QStringLiteral("核算项目明细表"));
    fillPeriods(ctx, f.FromMonth, f.ToMonth);
    QStringList items;
    for (const QString& code : f.ItemCodes)
        items << itemText(ctx, f.TypeCode, code);
    const QString item = HsReports::ChosenItemsText(items, itemTypeName(ctx, f.TypeCode));
    Report r = HsReports::ItemDetailTable(HsReports::ItemDetail(ctx.zt, ctx.session, f), ctx.session.AccountYear);
    r.title = QStringLiteral("核算项目明细表");
    r.headLines << HsReports::DetailTitleLine(ctx.zt, ctx.session, f, item, accountText(ctx, f.AccountCode));
    WriteReport(r, p);
    return ExitOk;
}

int itemSummary(Context& ctx, QCommandLineParser& p)
{
    HsReports::TotalFilter f;
    const auto [from, to] = periods(p);
    f.FromMonth = from;
    f.ToMonth = to;
    f.TypeCodes = RequiredOption(p, QStringLiteral("types")).split(',', Qt::SkipEmptyParts);
    f.AccountCode = p.value(QStringLiteral("account"));
    f.IncludeUnposted = !p.isSet(QStringLiteral("posted-only"));
    f.ShowAccount = !p.isSet(QStringLiteral("no-account-column"));
    loginFor(ctx, LedgerRight::ItemSummary, QStringLiteral("核算项目汇总表"));
    fillPeriods(ctx, f.FromMonth, f.ToMonth);
    for (const QString& t : f.TypeCodes)
        f.TypeNames << itemTypeName(ctx, t);
    Report r = HsReports::ItemSummaryTable(f, HsReports::ItemSummary(ctx.zt, ctx.session, f));
    r.title = QStringLiteral("核算项目汇总表");
    r.headLines << HsReports::TotalTitleLine(ctx.zt, ctx.session, f, accountText(ctx, f.AccountCode));
    WriteReport(r, p);
    return ExitOk;
}

int aging(Context& ctx, QCommandLineParser& p)
{
    HsReports::AgingFilter f;
    f.AccountCode = RequiredOption(p, QStringLiteral("account"));
    f.TypeCode = RequiredOption(p, QStringLiteral("type"));
    f.ItemCode = p.value(QStringLiteral("item"));
    if (p.isSet(QStringLiteral("date")))
        f.CutOff = DateOption(p, QStringLiteral("date"));
    bool ok = false;
    f.Width = p.isSet(QStringLiteral("width")) ? p.value(QStringLiteral("width")).toInt(&ok) : (ok = true, 1);
    if (!ok || f.Width < 1)
        throw UsageError(QStringLiteral("--width 应为正整数"));
    f.Count = p.isSet(QStringLiteral("count")) ? p.value(QStringLiteral("count")).toInt(&ok) : (ok = true, 6);
    if (!ok || f.Count < 1)
        throw UsageError(QStringLiteral("--count 应为正整数"));
    const QString unit = p.value(QStringLiteral("unit")).toLower();
    if (unit.isEmpty() || unit == QLatin1String("month") || unit == QStringLiteral("月"))
        f.Unit = QStringLiteral("月");
    else if (unit == QLatin1String("day") || unit == QStringLiteral("天"))
        f.Unit = QStringLiteral("天");
    else
        throw UsageError(QStringLiteral("--unit 应为 day 或 month"));
    f.IncludeUnposted = !p.isSet(QStringLiteral("posted-only"));
    loginFor(ctx, LedgerRight::Aging, QStringLiteral("帐龄分析"));
    if (!f.CutOff.isValid())
        f.CutOff = DefaultCutOff(ctx.session);
    const QString typeText = ListItem(f.TypeCode, itemTypeName(ctx, f.TypeCode));
    const QString item = f.ItemCode.isEmpty() ? QString() : itemText(ctx, f.TypeCode, f.ItemCode);
    const HsReports::AgingTable table = HsReports::Aging(ctx.zt, ctx.session.CodeLayout, f);
    Report r = HsReports::AgingReport(table);
    r.title = QStringLiteral("帐龄分析");
    r.headLines << HsReports::AgingTitleLine(ctx.zt, f, typeText, item);
    for (const HsReports::Interval& i : table.intervals)
        r.headLines << i.listLine;
    WriteReport(r, p);
    return ExitOk;
}

// ---- 凭证查询 and 凭证汇总 -------------------------------------------------------------

void addVoucherSelection(QCommandLineParser& p)
{
    p.addOption({QStringLiteral("date-from"), QStringLiteral("起始凭证日期"), QStringLiteral("yyyy-MM-dd")});
    p.addOption({QStringLiteral("date-to"), QStringLiteral("截止凭证日期"), QStringLiteral("yyyy-MM-dd")});
    p.addOption({QStringLiteral("type"), QStringLiteral("凭证类别代码"), QStringLiteral("T")});
    p.addOption({QStringLiteral("number-from"), QStringLiteral("起始凭证号"), QStringLiteral("N")});
    p.addOption({QStringLiteral("number-to"), QStringLiteral("截止凭证号"), QStringLiteral("N")});
    p.addOption({QStringLiteral("posted"), QStringLiteral("过账状态：yes、no、all"), QStringLiteral("yes|no|all")});
}

// What addVoucherSelection offers, into either voucher report's filter.
template <class Filter>
void readVoucherSelection(const QCommandLineParser& p, Filter& f)
{
    if (p.isSet(QStringLiteral("date-from")))
        f.dateFrom = DateOption(p, QStringLiteral("date-from"));
    if (p.isSet(QStringLiteral("date-to")))
        f.dateTo = DateOption(p, QStringLiteral("date-to"));
    f.pztp = p.value(QStringLiteral("type"));
    f.pznoFrom = p.value(QStringLiteral("number-from"));
    f.pznoTo = p.value(QStringLiteral("number-to"));
    f.posted = flagOption(p, QStringLiteral("posted"));
}

// Dates not given come from the periods, as the selection dialogs fill theirs in.
template <class Filter>
void datesFromPeriods(Context& ctx, Filter& f, int from, int to)
{
    if (!f.dateFrom.isValid())
        f.dateFrom = PeriodDates(ctx.zt, from).first;
    if (!f.dateTo.isValid())
        f.dateTo = PeriodDates(ctx.zt, to).second;
}

// The list's own columns, in the order the command line has always written
// them; with the lines, the lines' columns after them.
QList<ReportColumn> voucherColumns(bool withLines)
{
    QStringList names{QStringLiteral("pid"), QStringLiteral("xmonth"), QStringLiteral("djdate"), QStringLiteral("pztp"),
                      QStringLiteral("pzno"), QStringLiteral("fj"), QStringLiteral("jhjje"), QStringLiteral("dhjje"),
                      QStringLiteral("djpsn"), QStringLiteral("checkpsn"), QStringLiteral("regpsn")};
    if (withLines)
        names << QStringLiteral("xh") << QStringLiteral("brief") << QStringLiteral("kmcode") << QStringLiteral("kmname")
              << QStringLiteral("fx") << QStringLiteral("jje") << QStringLiteral("dje") << QStringLiteral("sl")
              << QStringLiteral("price") << QStringLiteral("wje") << QStringLiteral("hl") << QStringLiteral("jstp")
              << QStringLiteral("jsno");
    // The window shows neither the voucher's id nor the line's number.
    const QList<ReportColumn> listColumns = VoucherListColumns()
        << ReportColumn::Text(QStringLiteral("pid"), QStringLiteral("凭证ID"), 60)
        << ReportColumn::Text(QStringLiteral("xh"), QStringLiteral("分录序号"), 60);
    QList<ReportColumn> cols;
    for (const QString& n : names) {
        const auto it = std::find_if(listColumns.begin(), listColumns.end(), [&](const ReportColumn& c) { return c.field == n; });
        cols << (it != listColumns.end() ? *it : ReportColumn::Text(n, n));
    }
    return cols;
}

// The fields a book's csv may hold, for its --help: the columns of the
// plainest style, the others named in the note.
QList<ReportColumn> bookFields(bool all)
{
    QList<ReportColumn> cols;
    for (const ReportColumn& c : Books::BookColumns(0, all ? Books::QuantityStyle : 0, {}, {}))
        if (all || c.visible)
            cols << c;
    return cols;
}

int vouchers(Context& ctx, QCommandLineParser& p)
{
    VoucherFilter f;
    f.monthFrom = MonthOption(p, QStringLiteral("from"), 1);
    f.monthTo = MonthOption(p, QStringLiteral("to"), 12);
    readVoucherSelection(p, f);
    f.checked = flagOption(p, QStringLiteral("reviewed"));
    f.djpsn = p.value(QStringLiteral("maker"));
    f.checkpsn = p.value(QStringLiteral("reviewer"));
    f.regpsn = p.value(QStringLiteral("poster"));
    f.showDetail = p.isSet(QStringLiteral("lines"));
    const QString refusal = VoucherFilterRefusal(f);
    if (!refusal.isEmpty())
        throw UsageError(refusal);
    loginFor(ctx, LedgerRight::VoucherQuery, QStringLiteral("凭证列表"));
    datesFromPeriods(ctx, f, f.monthFrom, f.monthTo);
    Report r;
    r.title = QStringLiteral("凭证查询");
    r.headLines << VoucherListTitle(ReadParam(ctx.zt, 18), ctx.session.AccountYear, f.monthFrom, f.monthTo);
    r.columns = voucherColumns(f.showDetail);
    for (const VoucherListRow& v : VoucherList(ctx.zt, f)) {
        QVariantList row;
        for (const ReportColumn& c : r.columns)
            row << VoucherListCell(v, c.field);
        r.rows << row;
    }
    WriteReport(r, p);
    return ExitOk;
}

int summary(Context& ctx, QCommandLineParser& p)
{
    VoucherSumFilter f;
    const int from = MonthOption(p, QStringLiteral("from"), ctx.options().businessDate.month());
    const int to = MonthOption(p, QStringLiteral("to"), from);
    readVoucherSelection(p, f);
    const QString refusal = VoucherNumberRefusal(f.pznoFrom, f.pznoTo);
    if (!refusal.isEmpty())
        throw UsageError(refusal);
    loginFor(ctx, LedgerRight::VoucherSummary, QStringLiteral("凭证汇总"));
    datesFromPeriods(ctx, f, from, to);
    Report r = VoucherSumTable(VoucherSummary(ctx.zt, ctx.session.CodeLayout, f));
    r.title = QStringLiteral("科目汇总表");
    r.headLines << VoucherSumTitle(ReadParam(ctx.zt, 18), f.dateFrom, f.dateTo);
    WriteReport(r, p);
    return ExitOk;
}

} // namespace

void RegisterReportCommands()
{
    Register({QStringLiteral("report balance"), QStringLiteral("科目余额表"),
              [](QCommandLineParser& p) {
                  addPeriodOptions(p);
                  p.addOption({QStringLiteral("code-from"), QStringLiteral("起始科目代码"), QStringLiteral("C")});
                  p.addOption({QStringLiteral("code-to"), QStringLiteral("截止科目代码"), QStringLiteral("C")});
                  p.addOption({QStringLiteral("all-levels"), QStringLiteral("列出所有级次的科目")});
                  p.addOption({QStringLiteral("items"), QStringLiteral("列出核算项目")});
                  AddOutputOptions(p, Books::BalanceColumns());
              },
              balance});
    Register({QStringLiteral("report general"), QStringLiteral("总分类帐"),
              [](QCommandLineParser& p) {
                  p.addOption({QStringLiteral("account"), QStringLiteral("科目代码"), QStringLiteral("C")});
                  addPeriodOptions(p);
                  addPostedOnly(p);
                  AddOutputOptions(p, bookFields(false));
              },
              general});
    Register({QStringLiteral("report detail"), QStringLiteral("明细帐"),
              [](QCommandLineParser& p) {
                  p.addOption({QStringLiteral("account"), QStringLiteral("科目代码"), QStringLiteral("C")});
                  p.addOption({QStringLiteral("style"),
                               QStringLiteral("帐簿格式 0 金额式、1 银行日记账、2 数量金额式、3 外币金额式、4 多栏式（默认科目自己的格式）"),
                               QStringLiteral("0-4")});
                  addPeriodOptions(p);
                  addPostedOnly(p);
                  AddOutputOptions(p, bookFields(true),
                                   QStringLiteral("jstp 只在银行日记账；jsl、jprice、dsl、dprice、qmsl、qmprice 只在数量金额式"
                                                  "和外币金额式（外币金额式中为外币金额和汇率）；多栏式在最后为每个下级科目加一列，字段名为科目代码。"));
              },
              detail});
    Register({QStringLiteral("report item-detail"), QStringLiteral("核算项目明细表"),
              [](QCommandLineParser& p) {
                  p.addOption({QStringLiteral("type"), QStringLiteral("核算类别代码"), QStringLiteral("T")});
                  p.addOption({QStringLiteral("item"), QStringLiteral("核算项目代码，以逗号分隔（默认该类别全部项目）"),
                               QStringLiteral("I[,I...]")});
                  p.addOption({QStringLiteral("account"), QStringLiteral("科目代码（含下级）"), QStringLiteral("C")});
                  addPeriodOptions(p);
                  addPostedOnly(p);
                  AddOutputOptions(p, HsReports::ItemDetailColumns(0));
              },
              itemDetail});
    Register({QStringLiteral("report item-summary"), QStringLiteral("核算项目汇总表"),
              [](QCommandLineParser& p) {
                  p.addOption({QStringLiteral("types"), QStringLiteral("核算类别代码，以逗号分隔"), QStringLiteral("T[,T...]")});
                  p.addOption({QStringLiteral("account"), QStringLiteral("科目代码（含下级）"), QStringLiteral("C")});
                  p.addOption({QStringLiteral("no-account-column"), QStringLiteral("不分科目")});
                  addPeriodOptions(p);
                  addPostedOnly(p);
                  HsReports::TotalFilter f;
                  f.TypeCodes = {QStringLiteral("T")};
                  f.TypeNames = {QStringLiteral("类别")};
                  f.ShowAccount = true;
                  AddOutputOptions(p, HsReports::ItemSummaryColumns(f),
                                   QStringLiteral("每个核算类别 T 各有 hscode_T、hsname_T 两列；--no-account-column 时没有 kmcode、kmname。"));
              },
              itemSummary});
    Register({QStringLiteral("report aging"), QStringLiteral("帐龄分析"),
              [](QCommandLineParser& p) {
                  p.addOption({QStringLiteral("account"), QStringLiteral("科目代码"), QStringLiteral("C")});
                  p.addOption({QStringLiteral("type"), QStringLiteral("核算类别代码"), QStringLiteral("T")});
                  p.addOption({QStringLiteral("item"), QStringLiteral("核算项目代码（默认全部）"), QStringLiteral("I")});
                  p.addOption({QStringLiteral("date"), QStringLiteral("截止日期（默认业务日期）"), QStringLiteral("yyyy-MM-dd")});
                  p.addOption({QStringLiteral("width"), QStringLiteral("区间宽度（默认 1）"), QStringLiteral("W")});
                  p.addOption({QStringLiteral("unit"), QStringLiteral("区间单位 day 或 month（默认 month）"), QStringLiteral("day|month")});
                  p.addOption({QStringLiteral("count"), QStringLiteral("区间个数（默认 6）"), QStringLiteral("N")});
                  addPostedOnly(p);
                  HsReports::AgingTable none;
                  none.otherSideCaption = QStringLiteral("预收/预付");
                  AddOutputOptions(p, HsReports::AgingReport(none).columns,
                                   QStringLiteral("balance 与 otherside 之间每个帐龄区间一列，字段名即区间的标题（如“1月以内”）。"));
              },
              aging});
    Register({QStringLiteral("report vouchers"), QStringLiteral("凭证查询"),
              [](QCommandLineParser& p) {
                  p.addOption({QStringLiteral("from"), QStringLiteral("起始会计期（默认 1）"), QStringLiteral("M")});
                  p.addOption({QStringLiteral("to"), QStringLiteral("截止会计期（默认 12）"), QStringLiteral("M")});
                  addVoucherSelection(p);
                  p.addOption({QStringLiteral("reviewed"), QStringLiteral("审核状态：yes、no、all"), QStringLiteral("yes|no|all")});
                  p.addOption({QStringLiteral("maker"), QStringLiteral("制单人"), QStringLiteral("NAME")});
                  p.addOption({QStringLiteral("reviewer"), QStringLiteral("审核人"), QStringLiteral("NAME")});
                  p.addOption({QStringLiteral("poster"), QStringLiteral("过账人"), QStringLiteral("NAME")});
                  p.addOption({QStringLiteral("lines"), QStringLiteral("显示分录")});
                  AddOutputOptions(p, voucherColumns(true), QStringLiteral("xh 及其后各列只在 --lines 时。"));
              },
              vouchers});
    Register({QStringLiteral("report summary"), QStringLiteral("凭证汇总（科目汇总表）"),
              [](QCommandLineParser& p) {
                  addPeriodOptions(p);
                  addVoucherSelection(p);
                  AddOutputOptions(p, VoucherSumTable({}).columns);
              },
              summary});
}

} // namespace Cli
