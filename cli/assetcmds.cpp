// Fixed assets on the command line: card entry and the code lists, the
// month's depreciation and its voucher, the module's month end, and the
// module's reports, through the same cores and texts as the windows.
#include <QCommandLineParser>
#include <QMap>

#include "cli/cli.h"
#include "cli/output.h"
#include "common/ledgerrights.h"
#include "common/routines.h"
#include "ledger/assets/assets.h"
#include "ledger/assets/cardlists.h"

namespace Cli {

namespace {

void addMonth(QCommandLineParser& p) { p.addOption({QStringLiteral("month"), QStringLiteral("会计期"), QStringLiteral("M")}); }

// Opens the account set and checks the right before anything else. A log entry is written only
// when logText is given, and a log failure is printed rather than thrown.
void login(Context& ctx, int right, const QString& logText = {})
{
    ctx.LoginAccountSet();
    ctx.RequireLedgerRight(right);
    if (logText.isEmpty())
        return;
    try {
        ctx.Log(logText);
    } catch (const VelmarError& e) {
        PrintError(QStringLiteral("日志写入失败(") + e.message() + ')');
    }
}

// Without --month, the period comes from AssetMonth for the current session.
int monthOf(Context& ctx, const QCommandLineParser& p)
{
    return p.isSet(QStringLiteral("month")) ? MonthOption(p, QStringLiteral("month"))
                                            : AssetMonth(ctx.zt, ctx.session);
}

// A run that did not finish throws its message, or "未执行" when the message is empty. Otherwise it
// logs, then prints the message with its reference.
int finish(Context& ctx, const ProcedureOutcome& out)
{
    if (!out.done())
        throw VelmarError(out.message.isEmpty() ? QStringLiteral("未执行") : out.message);
    if (!out.logText.isEmpty()) {
        try {
            ctx.Log(out.logText);
        } catch (const VelmarError& e) {
            PrintError(QStringLiteral("日志写入失败(") + e.message() + ')');
        }
    }
    PrintLine(out.reference.isEmpty() ? out.message : out.message + ' ' + out.reference);
    return ExitOk;
}

int depreciate(Context& ctx, QCommandLineParser& p)
{
    // The month's work units of the 工作量法 cards, "CODE:UNITS" each.
    QMap<QString, double> units;
    for (const QString& u : p.values(QStringLiteral("units"))) {
        // lastIndexOf lets a card code contain colons. colon > 0 rejects ":5" and a value with no
        // colon. "A1:120" maps A1 to 120, and a repeated code keeps the later value.
        const int colon = u.lastIndexOf(':');
        bool ok = colon > 0;
        const double n = ok ? u.mid(colon + 1).trimmed().toDouble(&ok) : 0;
        if (!ok)
            throw UsageError(QStringLiteral("--units 应为 卡片编号:工作量：") + u);
        units.insert(u.left(colon).trimmed(), n);
    }
    // Units are parsed before login, so a malformed --units fails before the set is opened.
    login(ctx, LedgerRight::Depreciate);
    DepreciationRequest r;
    r.month = monthOf(ctx, p);
    r.pztp = p.value(QStringLiteral("type")).trimmed();
    r.again = p.isSet(QStringLiteral("again"));
    // Kept as the window keeps them: entered for the month, whatever the run then says.
    if (!units.isEmpty())
        SaveMonthUnits(ctx.zt, ctx.session.AccountYear, r.month, units);
    ProcedureUi ui;
    // Any question from the run is printed and answered no. Redoing a period is asked for only
    // through --again in the request.
    ui.ask = [](const QString& question) {
        PrintError(question + QStringLiteral("否（--again 则是）"));
        return false;
    };
    return finish(ctx, RunDepreciation(ctx.zt, &ctx.sys, ctx.session, r, QDate::currentDate(), ui));
}

int closeMonth(Context& ctx, QCommandLineParser&)
{
    login(ctx, LedgerRight::AssetMonthEnd);
    return finish(ctx, CloseAssetMonth(ctx.zt, ctx.session));
}

int reopenMonth(Context& ctx, QCommandLineParser&)
{
    login(ctx, LedgerRight::AssetMonthEnd);
    return finish(ctx, ReopenAssetMonth(ctx.zt, ctx.session));
}

int list(Context& ctx, QCommandLineParser& p)
{
    login(ctx, LedgerRight::DepreciationList, QStringLiteral("折旧清单"));
    WriteReport(DepreciationListReport(ctx.zt, ctx.session.AccountYear, monthOf(ctx, p)), p);
    return ExitOk;
}

int allocation(Context& ctx, QCommandLineParser& p)
{
    login(ctx, LedgerRight::DepreciationAllocation, QStringLiteral("折旧费用分配表"));
    WriteReport(AllocationReport(ctx.zt, ctx.session.AccountYear, monthOf(ctx, p)), p);
    return ExitOk;
}

int general(Context& ctx, QCommandLineParser& p)
{
    login(ctx, LedgerRight::AssetGeneralLedger, QStringLiteral("固定资产总帐"));
    WriteReport(AssetGeneralLedgerReport(ctx.zt, ctx.session.AccountYear, monthOf(ctx, p)), p);
    return ExitOk;
}

int ledger(Context& ctx, QCommandLineParser& p)
{
    const QString card = p.value(QStringLiteral("card")).trimmed();
    if (card.isEmpty())
        throw UsageError(QStringLiteral("缺少 --card"));
    login(ctx, LedgerRight::AssetLedger, QStringLiteral("固定资产明细帐"));
    WriteReport(AssetLedgerReport(ctx.zt, card, ctx.session.AccountYear), p);
    return ExitOk;
}

int reconcile(Context& ctx, QCommandLineParser& p)
{
    login(ctx, LedgerRight::AssetCards);
    const int month = monthOf(ctx, p);
    // std::min caps the period at 12, so a month of 13 reports month 12.
    const ReportTable t = ReconciliationReport(ctx.zt, ctx.session.AccountYear, std::min(month, 12));
    // The table is written before it is checked, so a mismatch still shows every row before the
    // nonzero exit.
    WriteReport(t, p);
    for (const QVariantList& row : t.rows)
        if (!IsZeroAmount(row.at(4).toDouble()))
            throw VelmarError(QStringLiteral("卡片与帐簿不符"));
    return ExitOk;
}

// ---- cards ---------------------------------------------------------------------------

const QString CodeOpt = QStringLiteral("code");

// Editing a card shares every option except --way, --date and --type, which only adding accepts.
void addCardOptions(QCommandLineParser& p, bool adding)
{
    p.addOption({CodeOpt, QStringLiteral("卡片编号"), QStringLiteral("CODE")});
    p.addOption({QStringLiteral("name"), QStringLiteral("资产名称"), QStringLiteral("NAME")});
    p.addOption({QStringLiteral("category"), QStringLiteral("资产类别代码（assets codes categories）"), QStringLiteral("CODE")});
    p.addOption({QStringLiteral("departments"),
                 QStringLiteral("使用部门及分摊比例%，如 1:60;3:40，只有一个部门时可只写代码"), QStringLiteral("LIST")});
    p.addOption({QStringLiteral("in-use"), QStringLiteral("开始使用日期"), QStringLiteral("yyyy-MM-dd")});
    p.addOption({QStringLiteral("value"), QStringLiteral("原值"), QStringLiteral("AMOUNT")});
    p.addOption({QStringLiteral("depreciated"), QStringLiteral("期初累计折旧（默认0）"), QStringLiteral("AMOUNT")});
    p.addOption({QStringLiteral("months-used"), QStringLiteral("已计提月份（默认0）"), QStringLiteral("N")});
    p.addOption({QStringLiteral("life"), QStringLiteral("使用年限，月（默认取资产类别的）"), QStringLiteral("N")});
    p.addOption({QStringLiteral("residual-rate"), QStringLiteral("净残值率%（默认取资产类别的）"), QStringLiteral("RATE")});
    p.addOption({QStringLiteral("method"),
                 QStringLiteral("折旧方法：1 平均年限法，2 工作量法，3 双倍余额递减法，4 年数总和法（默认取资产类别的）"),
                 QStringLiteral("N")});
    p.addOption({QStringLiteral("status"), QStringLiteral("使用状况代码（默认第一个计提折旧的状况）"), QStringLiteral("CODE")});
    p.addOption({QStringLiteral("total-units"), QStringLiteral("工作量法的工作总量"), QStringLiteral("UNITS")});
    p.addOption({QStringLiteral("units-done"), QStringLiteral("工作量法的已完成工作量"), QStringLiteral("UNITS")});
    if (!adding)
        return;
    p.addOption({QStringLiteral("way"),
                 QStringLiteral("增加方式代码：给出时为资产增加（本期新增的资产，生成凭证），否则为资产卡片录入（启用前已在用的资产）"),
                 QStringLiteral("CODE")});
    p.addOption({QStringLiteral("date"), QStringLiteral("资产增加的日期（默认业务日期）"), QStringLiteral("yyyy-MM-dd")});
    p.addOption({QStringLiteral("type"), QStringLiteral("资产增加凭证的类型（默认上次所用的类型）"), QStringLiteral("T")});
}

// The value is trimmed before parsing. The error quotes the value as given.
double numberOf(const QCommandLineParser& p, const QString& name)
{
    bool ok = false;
    const double v = p.value(name).trimmed().toDouble(&ok);
    if (!ok)
        throw UsageError(QStringLiteral("--") + name + QStringLiteral(" 应为数字：") + p.value(name));
    return v;
}

int wholeOf(const QCommandLineParser& p, const QString& name)
{
    bool ok = false;
    const int v = p.value(name).trimmed().toInt(&ok);
    if (!ok)
        throw UsageError(QStringLiteral("--") + name + QStringLiteral(" 应为整数：") + p.value(name));
    return v;
}

// "1:60;3:40", or one department's code alone for the whole of it.
QList<AssetShare> sharesOf(const QString& text)
{
    QList<AssetShare> shares;
    // Empty parts are skipped. A part without a colon keeps AssetShare's own share value.
    // "1:60;3:40" gives departments 1 and 3 with 60 and 40, and ":60" is refused.
    for (const QString& part : text.split(';', Qt::SkipEmptyParts)) {
        const int colon = part.lastIndexOf(':');
        AssetShare s;
        s.department = (colon < 0 ? part : part.left(colon)).trimmed();
        if (colon >= 0) {
            bool ok = false;
            s.share = part.mid(colon + 1).trimmed().toDouble(&ok);
            if (!ok || s.department.isEmpty())
                throw UsageError(QStringLiteral("--departments 应为 部门代码:比例;部门代码:比例：") + text);
        }
        shares << s;
    }
    return shares;
}

// The options given, laid over the card; the others leave it as it is.
void applyCardOptions(const QCommandLineParser& p, AssetCard& c)
{
    // Only options actually given overwrite fields, so editCard changes nothing else on the card.
    auto given = [&](const char* name) { return p.isSet(QLatin1String(name)); };
    if (given("name"))
        c.name = p.value(QStringLiteral("name"));
    if (given("category"))
        c.category = p.value(QStringLiteral("category")).trimmed();
    if (given("departments"))
        c.departments = sharesOf(p.value(QStringLiteral("departments")));
    if (given("in-use"))
        c.inUse = DateOption(p, QStringLiteral("in-use"));
    if (given("value"))
        c.value = numberOf(p, QStringLiteral("value"));
    if (given("depreciated"))
        c.accumulated0 = numberOf(p, QStringLiteral("depreciated"));
    if (given("months-used"))
        c.used0 = wholeOf(p, QStringLiteral("months-used"));
    if (given("life"))
        c.life = wholeOf(p, QStringLiteral("life"));
    if (given("residual-rate"))
        c.rate = numberOf(p, QStringLiteral("residual-rate"));
    if (given("method"))
        c.method = wholeOf(p, QStringLiteral("method"));
    if (given("status"))
        c.status = p.value(QStringLiteral("status")).trimmed();
    if (given("total-units"))
        c.totalUnits = numberOf(p, QStringLiteral("total-units"));
    if (given("units-done"))
        c.units0 = numberOf(p, QStringLiteral("units-done"));
}

int addCard(Context& ctx, QCommandLineParser& p)
{
    const bool addition = p.isSet(QStringLiteral("way"));
    // The six required options are checked before login. --way decides between a new addition,
    // which needs the addition right, and an opening card.
    for (const char* name : {"code", "name", "category", "departments", "in-use", "value"})
        RequiredOption(p, QLatin1String(name));
    // A date or voucher type without a way would be dropped without a word: the card would be taken as an opening one.
    if (!addition && (p.isSet(QStringLiteral("date")) || p.isSet(QStringLiteral("type"))))
        throw UsageError(QStringLiteral("--date 和 --type 只用于资产增加，请同时给出 --way"));
    AssetCard c;
    c.code = p.value(CodeOpt).trimmed();
    applyCardOptions(p, c);
    const QDate date = p.isSet(QStringLiteral("date")) ? DateOption(p, QStringLiteral("date")) : QDate();
    login(ctx, addition ? LedgerRight::AssetAddition : LedgerRight::AssetCards);
    // What the command leaves open comes from the card's category and the
    // first state that depreciates, as the window fills them in.
    for (const AssetCategory& k : AssetCategories(ctx.zt))
        if (k.code == c.category) {
            if (!p.isSet(QStringLiteral("method")))
                c.method = k.method;
            if (!p.isSet(QStringLiteral("life")))
                c.life = k.life;
            if (!p.isSet(QStringLiteral("residual-rate")))
                c.rate = k.rate;
        }
    // Statuses are taken in the order AssetStatuses returns them. The inner isEmpty test keeps the
    // first one that depreciates.
    if (c.status.isEmpty())
        for (const AssetStatus& s : AssetStatuses(ctx.zt))
            if (s.depreciates && c.status.isEmpty())
                c.status = s.code;
    // An opening card with an existing code is refused. Otherwise it is saved directly, and the
    // outcome is built here rather than by a core routine.
    if (!addition) {
        if (LoadAssetCard(ctx.zt, c.code))
            throw VelmarError(QStringLiteral("卡片编号%1已存在").arg(c.code));
        SaveOpeningCard(ctx.zt, ctx.session, c);
        ProcedureOutcome out = ProcedureOutcome::Ok(QStringLiteral("保存成功"), QStringLiteral("资产卡片[%1]").arg(c.code));
        return finish(ctx, out);
    }
    c.addWay = p.value(QStringLiteral("way")).trimmed();
    // Without --date, the business date is parsed as an ISO date.
    const QDate on = date.isValid() ? date : QDate::fromString(ctx.session.BusinessDate, Qt::ISODate);
    return finish(ctx, AddAsset(ctx.zt, &ctx.sys, ctx.session, c, on, p.value(QStringLiteral("type")).trimmed(),
                                QDate::currentDate()));
}

int editCard(Context& ctx, QCommandLineParser& p)
{
    const QString code = RequiredOption(p, CodeOpt).trimmed();
    bool any = false;
    // optionNames lists only the options given. Anything other than --code, --help or -h counts as
    // something to change.
    for (const QString& name : p.optionNames())
        any = any || (name != CodeOpt && name != QLatin1String("help") && name != QLatin1String("h"));
    if (!any)
        throw UsageError(QStringLiteral("没有要修改的内容"));
    login(ctx, LedgerRight::AssetCards);
    std::optional<AssetCard> c = LoadAssetCard(ctx.zt, code);
    if (!c)
        throw VelmarError(QStringLiteral("卡片%1不存在").arg(code));
    applyCardOptions(p, *c);
    SaveOpeningCard(ctx.zt, ctx.session, *c);
    return finish(ctx, ProcedureOutcome::Ok(QStringLiteral("保存成功"), QStringLiteral("资产卡片[%1]").arg(code)));
}

// 资产变动: one of these per command, as the window takes one change at a time.
struct ChangeOption {
    // The command-line option, the change kind passed to ChangeAsset, and its help text.
    const char* option;
    const char* kind;
    const char* help;
};
const ChangeOption ChangeOptions[] = {
    {"departments", "bm", "新的使用部门及分摊比例%，如 1:60;3:40"},
    {"value", "yz", "新的原值（差额当即生成凭证，须给出 --way）"},
    {"life", "life", "新的使用年限（月）"},
    {"method", "method", "新的折旧方法 1-4"},
    {"residual-rate", "rate", "新的净残值率%"},
    {"status", "zk", "新的使用状况代码"},
};

// The day a change or disposal is dated: --date, else the business date.
QDate dateOf(Context& ctx, const QCommandLineParser& p)
{
    return p.isSet(QStringLiteral("date")) ? DateOption(p, QStringLiteral("date"))
                                           : QDate::fromString(ctx.session.BusinessDate, Qt::ISODate);
}

int changeCard(Context& ctx, QCommandLineParser& p)
{
    const QString code = RequiredOption(p, CodeOpt).trimmed();
    const ChangeOption* chosen = nullptr;
    // Exactly one change is allowed: a second option set is a usage error, and none at all is one
    // too.
    for (const ChangeOption& c : ChangeOptions)
        if (p.isSet(QLatin1String(c.option))) {
            if (chosen)
                throw UsageError(QStringLiteral("一次只能变动一项"));
            chosen = &c;
        }
    if (!chosen)
        throw UsageError(QStringLiteral("没有要变动的内容"));
    const QString value = p.value(QLatin1String(chosen->option)).trimmed();
    if (QLatin1String(chosen->kind) == QLatin1String("bm"))
        sharesOf(value); // a malformed list is the command line's fault
    if (p.isSet(QStringLiteral("date")))
        DateOption(p, QStringLiteral("date"));
    login(ctx, LedgerRight::AssetChange);
    QString stored = value;
    // The core keeps departments as "code:share"; one code alone is the whole of it.
    if (QLatin1String(chosen->kind) == QLatin1String("bm")) {
        QStringList parts;
        for (const AssetShare& s : sharesOf(value))
            parts << s.department + ':' + QString::number(s.share, 'g', 12);
        stored = parts.join(';');
    }
    return finish(ctx, ChangeAsset(ctx.zt, &ctx.sys, ctx.session, code, QLatin1String(chosen->kind), stored,
                                   dateOf(ctx, p), p.value(QStringLiteral("way")).trimmed(),
                                   p.value(QStringLiteral("type")).trimmed(), QDate::currentDate()));
}

int dispose(Context& ctx, QCommandLineParser& p)
{
    // The card code and the disposal way are both required. A given --date is checked before
    // login.
    const QString code = RequiredOption(p, CodeOpt).trimmed();
    const QString way = RequiredOption(p, QStringLiteral("way")).trimmed();
    if (p.isSet(QStringLiteral("date")))
        DateOption(p, QStringLiteral("date"));
    login(ctx, LedgerRight::AssetDisposal);
    return finish(ctx, DisposeAsset(ctx.zt, &ctx.sys, ctx.session, code, way, dateOf(ctx, p),
                                    p.value(QStringLiteral("type")).trimmed(), QDate::currentDate()));
}

int cards(Context& ctx, QCommandLineParser& p)
{
    login(ctx, LedgerRight::AssetCards);
    WriteReport(AssetCardListReport(ctx.zt), p);
    return ExitOk;
}

// Maps a positional list name to the code list and the right needed to read it.
struct CodeListName {
    const char* name;
    AssetCodeList list;
    int right;
};
const CodeListName CodeLists[] = {{"categories", AssetCodeList::Categories, LedgerRight::AssetCategories},
                                  {"departments", AssetCodeList::Departments, LedgerRight::AssetDepartments},
                                  {"ways", AssetCodeList::Ways, LedgerRight::AssetWays},
                                  {"statuses", AssetCodeList::Statuses, LedgerRight::AssetStatuses},
                                  {"methods", AssetCodeList::Methods, LedgerRight::DepreciationMethods}};

int codes(Context& ctx, QCommandLineParser& p)
{
    // Login happens only after the name matches, so an unknown list fails before the set is
    // opened.
    const QString which = p.positionalArguments().value(0);
    for (const CodeListName& l : CodeLists)
        if (which == QLatin1String(l.name)) {
            login(ctx, l.right);
            WriteReport(AssetCodeListReport(ctx.zt, l.list), p);
            return ExitOk;
        }
    throw UsageError(QStringLiteral("代码表应为 categories、departments、ways、statuses 或 methods：") + which);
}

} // namespace

void RegisterAssetCommands()
{
    // Each Register call takes the command's words, its help, a lambda that adds its options, and
    // its handler.
    Register({QStringLiteral("assets add"),
              QStringLiteral("资产卡片录入；给出 --way 时为资产增加，生成凭证"),
              [](QCommandLineParser& p) { addCardOptions(p, true); }, addCard});
    Register({QStringLiteral("assets edit"),
              QStringLiteral("修改尚未计提折旧的资产卡片（只改给出的项目）"),
              [](QCommandLineParser& p) { addCardOptions(p, false); }, editCard});
    Register({QStringLiteral("assets change"),
              QStringLiteral("资产变动：部门、原值、使用年限、折旧方法、净残值率或使用状况，自下月起生效"),
              [](QCommandLineParser& p) {
                  p.addOption({CodeOpt, QStringLiteral("卡片编号"), QStringLiteral("CODE")});
                  for (const ChangeOption& c : ChangeOptions)
                      p.addOption({QLatin1String(c.option), QString::fromUtf8(c.help), QStringLiteral("VALUE")});
                  p.addOption({QStringLiteral("way"), QStringLiteral("原值变动的增减方式代码（其对方科目入凭证）"), QStringLiteral("CODE")});
                  p.addOption({QStringLiteral("date"), QStringLiteral("变动日期（默认业务日期）"), QStringLiteral("yyyy-MM-dd")});
                  p.addOption({QStringLiteral("type"), QStringLiteral("原值变动凭证的类型（默认上次所用的类型）"), QStringLiteral("T")});
              },
              changeCard});
    Register({QStringLiteral("assets dispose"), QStringLiteral("资产减少：出售、报废等，生成通过1606固定资产清理的凭证"),
              [](QCommandLineParser& p) {
                  p.addOption({CodeOpt, QStringLiteral("卡片编号"), QStringLiteral("CODE")});
                  p.addOption({QStringLiteral("way"), QStringLiteral("减少方式代码"), QStringLiteral("CODE")});
                  p.addOption({QStringLiteral("date"), QStringLiteral("减少日期（默认业务日期）"), QStringLiteral("yyyy-MM-dd")});
                  p.addOption({QStringLiteral("type"), QStringLiteral("凭证类型（默认上次所用的类型）"), QStringLiteral("T")});
              },
              dispose});
    Register({QStringLiteral("assets cards"), QStringLiteral("资产卡片列表（CSV 的字段与 assets add 的选项同名）"),
              [](QCommandLineParser& p) { AddOutputOptions(p, AssetCardListColumns()); }, cards});
    Register({QStringLiteral("assets codes"),
              QStringLiteral("固定资产代码表：资产类别、使用部门、增减方式、使用状况、折旧方法"),
              [](QCommandLineParser& p) {
                  p.addPositionalArgument(QStringLiteral("LIST"),
                                          QStringLiteral("categories、departments、ways、statuses 或 methods"));
                  // The fields of categories in full; the other lists' fields by name.
                  QStringList others;
                  for (const CodeListName& l : CodeLists) {
                      if (l.list == AssetCodeList::Categories)
                          continue;
                      QStringList fields;
                      for (const ReportColumn& c : AssetCodeListColumns(l.list))
                          fields << c.field;
                      others << QLatin1String(l.name) + QStringLiteral("：") + fields.join(',');
                  }
                  AddOutputOptions(p, AssetCodeListColumns(AssetCodeList::Categories),
                                   QStringLiteral("以上为 categories 的列；") + others.join(QStringLiteral("；")));
              },
              codes, 1});
    Register({QStringLiteral("depreciate"), QStringLiteral("计提折旧：固定资产当前期间的折旧，生成凭证"),
              [](QCommandLineParser& p) {
                  addMonth(p);
                  p.addOption({QStringLiteral("type"), QStringLiteral("凭证类型（默认上次所用的类型）"), QStringLiteral("T")});
                  p.addOption({QStringLiteral("again"), QStringLiteral("该期已计提时重新计提（替换其未审核的折旧凭证）")});
                  p.addOption({QStringLiteral("units"), QStringLiteral("工作量法卡片本月的工作量，卡片编号:工作量（可多次给出）"),
                               QStringLiteral("CODE:UNITS")});
              },
              depreciate});
    Register({QStringLiteral("assets close"), QStringLiteral("固定资产月末结帐"), [](QCommandLineParser&) {},
              closeMonth});
    Register({QStringLiteral("assets reopen"), QStringLiteral("固定资产反结帐（最后一个已结帐的期间）"),
              [](QCommandLineParser&) {}, reopenMonth});
    Register({QStringLiteral("report depreciation"), QStringLiteral("折旧清单"),
              [](QCommandLineParser& p) {
                  addMonth(p);
                  AddOutputOptions(p, DepreciationListColumns());
              },
              list});
    Register({QStringLiteral("report depreciation-allocation"), QStringLiteral("折旧费用分配表"),
              [](QCommandLineParser& p) {
                  addMonth(p);
                  AddOutputOptions(p, AllocationColumns());
              },
              allocation});
    Register({QStringLiteral("report assets"), QStringLiteral("固定资产总帐"),
              [](QCommandLineParser& p) {
                  addMonth(p);
                  AddOutputOptions(p, AssetGeneralLedgerColumns());
              },
              general});
    Register({QStringLiteral("report asset"), QStringLiteral("固定资产明细帐"),
              [](QCommandLineParser& p) {
                  p.addOption({QStringLiteral("card"), QStringLiteral("卡片编号"), QStringLiteral("CODE")});
                  AddOutputOptions(p, AssetLedgerColumns());
              },
              ledger});
    // The reconcile handler exits with an error when any row shows a difference.
    Register({QStringLiteral("report assets-check"), QStringLiteral("固定资产卡片与1601/1602对帐（有差额时退出码非0）"),
              [](QCommandLineParser& p) {
                  addMonth(p);
                  AddOutputOptions(p, ReconciliationColumns());
              },
              reconcile});
}

} // namespace Cli
