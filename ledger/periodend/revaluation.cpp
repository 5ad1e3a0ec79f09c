#include "ledger/periodend/revaluation.h"

#include <algorithm>

#include "common/database.h"
#include "common/errors.h"
#include "common/openingstate.h"
#include "common/routines.h"
#include "ledger/basicdata/codelists.h"

namespace {

// Numbered parameters of the set: the 汇兑损益 account and the voucher type
// the adjustment last used.
constexpr int RevaluationAccountParam = 26;
constexpr int RevaluationVoucherTypeParam = 27;

const QString Brief = QStringLiteral("期末调汇");

struct Currency {
    QString name;
    bool divides = false; // 原币/汇率=本位币
    bool known = false;
};

Currency currencyOf(Database& zt, const QString& bbcode)
{
    Query q = zt.exec(QStringLiteral("select bbname,zsfs from zz_bb where bbcode=?"), {bbcode});
    if (!q.next())
        return {};
    return Currency{q.str(0), q.i(1) != 0, true};
}

struct Sums {
    double debit = 0, credit = 0, foreignDebit = 0, foreignCredit = 0;
    double rmb() const { return RoundDecimals(debit - credit, 2); }
    double foreign() const { return RoundDecimals(foreignDebit - foreignCredit, 2); }
};

// Posted balances with the opening through the month: of the account's own
// row, or per item combination when the account keeps items.
QList<QPair<QString, Sums>> balancesOf(Database& zt, const QString& kmcode, bool byItem, int year, int month,
                                       const QString& onlyItems = {})
{
    QList<QPair<QString, Sums>> out;
    Query q = byItem ? zt.exec(QStringLiteral("select hscode,sum(jje),sum(dje),sum(jwje),sum(dwje) from zz_hsye "
                                              "where xyear=? and xmonth<=? and kmcode=? group by hscode"),
                               {year, month, kmcode})
                     : zt.exec(QStringLiteral("select '',sum(jje),sum(dje),sum(jwje),sum(dwje) from zz_kmye "
                                              "where xyear=? and xmonth<=? and kmcode=?"),
                               {year, month, kmcode});
    while (q.next()) {
        if (byItem && !onlyItems.isNull() && q.str(0) != onlyItems)
            continue;
        out << qMakePair(q.str(0), Sums{q.d(1), q.d(2), q.d(3), q.d(4)});
    }
    // Sorted here: the engines' collations order the items' punctuation differently.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

QString missingRateText(const QString& bbcode, const QString& bbname, int month)
{
    return QStringLiteral("币别[%1]%2第%3期没有期末汇率").arg(bbcode, bbname).arg(month);
}

double valueAt(double foreign, double rate, bool divides)
{
    return RoundDecimals(divides ? foreign / rate : foreign * rate, 2);
}

QString itemNames(Database& zt, const QString& hscode)
{
    QStringList names;
    for (const QString& pair : hscode.split(',', Qt::SkipEmptyParts)) {
        const QString type = pair.section(':', 0, 0), item = pair.section(':', 1);
        names << ListItem(item, HsItemName(zt, type, item));
    }
    return names.join(',');
}

bool voucherTypeExists(Database& zt, const QString& type)
{
    return !type.isEmpty() && zt.exec(QStringLiteral("select tpcode from zz_pztype where tpcode=?"), {type}).next();
}

} // namespace

ReportTable RevaluationReport(const Revaluation& r, int year, int month)
{
    ReportTable t;
    t.title = QStringLiteral("期末调汇");
    t.headLines << QStringLiteral("%1年第%2期").arg(year).arg(month);
    ReportColumn rate = ReportColumn::Text(QStringLiteral("hl"), QStringLiteral("期末汇率"), 80);
    // Rates keep their own places; the rate kind would show two.
    rate.align = Qt::AlignRight | Qt::AlignVCenter;
    t.columns = {ReportColumn::Text(QStringLiteral("kmcode"), QStringLiteral("科目代码"), 80),
                 ReportColumn::Text(QStringLiteral("kmname"), QStringLiteral("科目名称"), 120),
                 ReportColumn::Text(QStringLiteral("hsname"), QStringLiteral("核算项目"), 110),
                 ReportColumn::Text(QStringLiteral("bb"), QStringLiteral("币别"), 70),
                 ReportColumn::Number(QStringLiteral("wbye"), QStringLiteral("外币余额"), ColumnKind::Quantity, 100, false),
                 rate,
                 ReportColumn::Amount(QStringLiteral("ye"), QStringLiteral("本位币余额|调汇前"), 100, true),
                 ReportColumn::Amount(QStringLiteral("tzye"), QStringLiteral("本位币余额|调汇后"), 100, true),
                 ReportColumn::Amount(QStringLiteral("ce"), QStringLiteral("调汇差额"), 90, true)};
    for (const RevaluationRow& row : r.rows)
        t.rows << QVariantList{row.kmcode, row.kmname, row.hsname, ListItem(row.bbcode, row.bbname), row.foreign,
                               QString::number(row.rate, 'g', 10), row.before, row.after, row.difference};
    t.footer = true;
    t.footerShowsZero = true;
    t.footerTexts.insert(0, QStringLiteral("合计"));
    return t;
}

double RevaluationDifference(Database& zt, const QString& kmcode, const QString& hscode, int year, int month)
{
    Query a = zt.exec(QStringLiteral("select isfc,fcdw,hscode from zz_kmzd where kmcode=?"), {kmcode});
    if (!a.next() || a.i(0) == 0 || a.str(1).isEmpty())
        throw VelmarError(QStringLiteral("科目%1不是外币核算科目，不能按汇兑取数").arg(kmcode));
    const QString bbcode = a.str(1);
    const bool byItem = !hscode.isEmpty();
    const Currency c = currencyOf(zt, bbcode);
    const double rate = PeriodEndRate(zt, bbcode, year, month);
    if (rate < MoneyEpsilon)
        throw VelmarError(missingRateText(bbcode, c.name, month));
    Sums s;
    for (const auto& [items, sums] : balancesOf(zt, kmcode, byItem, year, month, byItem ? hscode : QString()))
        s = sums;
    return RoundDecimals(valueAt(s.foreign(), rate, c.divides) - s.rmb(), 2);
}

Revaluation ComputeRevaluation(Database& zt, int year, int month, const QString& lossAccount)
{
    struct Account {
        QString kmcode, kmname, bbcode, types;
    };
    QList<Account> accounts;
    {
        Query q = zt.exec(QStringLiteral("select kmcode,kmname,fcdw,hscode from zz_kmzd "
                                         "where isfc<>0 and sfth<>0 and fcdw<>'' order by kmcode"));
        while (q.next())
            accounts << Account{q.str(0), q.str(1), q.str(2), q.str(3)};
    }
    Revaluation r;
    double net = 0;
    for (const Account& acc : accounts) {
        // A parent's balance is the sum of its leaves', each adjusted on its own.
        if (HasSubAccounts(zt, acc.kmcode))
            continue;
        const auto balances = balancesOf(zt, acc.kmcode, !acc.types.isEmpty(), year, month);
        Currency c;
        double rate = 0;
        bool rateRead = false;
        for (const auto& [hscode, sums] : balances) {
            const double foreign = sums.foreign(), before = sums.rmb();
            // An account that holds nothing needs no rate.
            if (IsZeroAmount(foreign) && IsZeroAmount(before))
                continue;
            if (!rateRead) {
                c = currencyOf(zt, acc.bbcode);
                rate = PeriodEndRate(zt, acc.bbcode, year, month);
                rateRead = true;
            }
            if (rate < MoneyEpsilon)
                throw VelmarError(missingRateText(acc.bbcode, c.name, month));
            RevaluationRow row;
            row.kmcode = acc.kmcode;
            row.kmname = acc.kmname;
            row.hscode = hscode;
            row.hsname = itemNames(zt, hscode);
            row.bbcode = acc.bbcode;
            row.bbname = c.name;
            row.foreign = foreign;
            row.rate = rate;
            row.before = before;
            row.after = valueAt(foreign, rate, c.divides);
            row.difference = RoundDecimals(row.after - row.before, 2);
            r.rows << row;
            if (IsZeroAmount(row.difference))
                continue;
            TransferLine l;
            l.brief = Brief;
            l.kmcode = acc.kmcode;
            l.hscode = hscode;
            l.dfx = row.difference > 0 ? QStringLiteral("J") : QStringLiteral("D");
            (row.difference > 0 ? l.jje : l.dje) = std::abs(row.difference);
            r.lines << l;
            net += row.difference;
        }
    }
    net = RoundDecimals(net, 2);
    r.net = net;
    // Gains and losses that cancel out leave 汇兑损益 alone.
    if (!IsZeroAmount(net) && !lossAccount.isEmpty()) {
        TransferLine l;
        l.brief = Brief;
        l.kmcode = lossAccount;
        l.dfx = net > 0 ? QStringLiteral("D") : QStringLiteral("J");
        (net > 0 ? l.dje : l.jje) = std::abs(net);
        r.lines << l;
    }
    for (const TransferLine& l : r.lines) {
        r.debit += l.jje;
        r.credit += l.dje;
    }
    r.debit = RoundDecimals(r.debit, 2);
    r.credit = RoundDecimals(r.credit, 2);
    return r;
}

QString RevaluationAccount(Database& zt)
{
    const QString kept = ReadParam(zt, RevaluationAccountParam);
    if (!kept.isEmpty() && AccountExists(zt, kept))
        return kept;
    // The shipped charts name it so under 财务费用 (560304, 660304).
    QStringList named;
    Query q = zt.exec(QStringLiteral("select kmcode from zz_kmzd where kmname=? order by kmcode"),
                      {QStringLiteral("汇兑损益")});
    while (q.next())
        named << q.str(0);
    for (const QString& code : named)
        if (!HasSubAccounts(zt, code))
            return code;
    return {};
}

QString RevaluationVoucherType(Database& zt)
{
    const QString kept = ReadParam(zt, RevaluationVoucherTypeParam);
    if (voucherTypeExists(zt, kept))
        return kept;
    QString first;
    Query q = zt.exec(QStringLiteral("select tpcode,tpname from zz_pztype order by tpcode"));
    while (q.next()) {
        if (first.isEmpty())
            first = q.str(0);
        if (q.str(1).contains(QStringLiteral("转")))
            return q.str(0);
    }
    return first;
}

QString RevaluationAccountRefusal(Database& zt, const QString& code)
{
    if (code.trimmed().isEmpty())
        return QStringLiteral("请选择汇兑损益科目");
    if (!AccountExists(zt, code))
        return QStringLiteral("汇兑损益科目%1不存在").arg(code);
    if (HasSubAccounts(zt, code))
        return QStringLiteral("汇兑损益科目%1不是末级科目").arg(code);
    // Its line carries no items: an account that requires them would refuse it.
    if (!AccountHsTypes(zt, code).isEmpty())
        return QStringLiteral("汇兑损益科目%1设有核算项目，请选择不设核算项目的科目").arg(code);
    return {};
}

bool RevaluationDone(Database& zt, int year, int month)
{
    return zt.exec(QStringLiteral("select pid from zz_pzmaster where xyear=? and xmonth=? and jzpid=? limit 1"),
                   {year, month, RevaluationVoucherMark})
        .next();
}

RevaluationOutcome RunRevaluation(Database& zt, Database* sys, const SessionContext& session,
                                  const RevaluationRequest& request, const QDate& today, const ProcedureUi& ui)
{
    RevaluationOutcome r;
    auto ended = [&r](ProcedureOutcome o) {
        r.outcome = std::move(o);
        return r;
    };
    const QString unconfirmed = OpeningUnconfirmedRefusal(zt);
    if (!unconfirmed.isEmpty())
        return ended(ProcedureOutcome::Failure(unconfirmed));
    if (!request.date.isValid() || request.date.year() != session.AccountYear)
        return ended(ProcedureOutcome::Failure(QStringLiteral("年份错误")));
    const int year = session.AccountYear, month = request.date.month();
    if (IsPeriodEnded(zt, month))
        return ended(ProcedureOutcome::Failure(QStringLiteral("第%1期已结账").arg(month)));
    const QString refusal = RevaluationAccountRefusal(zt, request.lossAccount);
    if (!refusal.isEmpty())
        return ended(ProcedureOutcome::Refusal(refusal));
    if (!voucherTypeExists(zt, request.pztp))
        return ended(ProcedureOutcome::Refusal(QStringLiteral("凭证类型不存在，请选择凭证类型")));

    // A second voucher for the month books the same differences again unless
    // the first was posted (and undone by hand): the safe answer is no.
    if (RevaluationDone(zt, year, month) && !request.again
        && !ui.Ask(QStringLiteral("第%1期已做过期末调汇，是否再次调汇？").arg(month)))
        return ended(ProcedureOutcome::Cancel(QStringLiteral("第%1期已做过期末调汇").arg(month)));
    // The balances valued are the posted ones: vouchers not yet posted are left out.
    if (!request.unposted
        && zt.exec(QStringLiteral("select pid from zz_pzmaster where xyear=? and xmonth<=? and regflag=0 limit 1"),
                   {year, month})
               .next()
        && !ui.Ask(QStringLiteral("第%1期及以前有未过账的凭证，调汇只按已过账的余额计算，是否继续？").arg(month)))
        return ended(ProcedureOutcome::Cancel(QStringLiteral("有未过账的凭证")));

    try {
        r.plan = ComputeRevaluation(zt, year, month, request.lossAccount);
    } catch (const DbError&) {
        throw;
    } catch (const VelmarError& e) {
        return ended(ProcedureOutcome::Failure(e.message()));
    }
    if (!r.plan.hasAccounts())
        return ended(ProcedureOutcome::Failure(QStringLiteral("没有需要调汇的外币科目余额")));
    if (!r.plan.hasDifference())
        return ended(ProcedureOutcome::Failure(QStringLiteral("外币科目余额按期末汇率折算后没有差额，不需要调汇")));

    const TransferOutcome saved = SaveTransferVoucher(zt, sys, session, request.pztp, request.date, r.plan.lines, today,
                                                      RevaluationVoucherMark);
    switch (saved.kind) {
    case TransferOutcome::Kind::Error: return ended(ProcedureOutcome::Failure(saved.message));
    case TransferOutcome::Kind::Refusal: return ended(ProcedureOutcome::Refusal(saved.message));
    case TransferOutcome::Kind::Done: break;
    }
    // The voucher is committed: a choice that cannot be remembered is no failure of it.
    try {
        WriteParam(zt, RevaluationAccountParam, request.lossAccount);
        WriteParam(zt, RevaluationVoucherTypeParam, request.pztp);
    } catch (const VelmarError&) {
    }
    r.outcome = ProcedureOutcome::Ok(QStringLiteral("调汇成功！"), {}, 1);
    r.outcome.reference = saved.pzno;
    return r;
}
