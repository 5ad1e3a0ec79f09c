#include "ledger/vouchers/vouchersum.h"

#include <QMap>

#include "common/database.h"

QList<VoucherSumRow> VoucherSummary(Database& zt, const AccountCodeLayout& layout, const VoucherSumFilter& f)
{
    const QString why = VoucherNumberRefusal(f.pznoFrom, f.pznoTo);
    if (!why.isEmpty())
        throw VelmarError(why);
    // The same conditions as the voucher list; the periods left at all twelve.
    VoucherFilter list;
    list.dateFrom = f.dateFrom;
    list.dateTo = f.dateTo;
    list.pztp = f.pztp;
    list.pznoFrom = f.pznoFrom;
    list.pznoTo = f.pznoTo;
    list.posted = f.posted;
    const VoucherFilterSql w = VoucherFilterConditions(list);

    // Summed per account by the database, rolled up to the first level here:
    // a few hundred accounts at most, whatever the number of lines.
    const int L = layout.LevelLength[1] > 0 ? layout.LevelLength[1] : 4;
    QMap<QString, VoucherSumRow> byCode;
    Query q = zt.exec(QStringLiteral("select d.kmcode,sum(d.jje),sum(d.dje) from zz_pzmaster m "
                                     "inner join zz_pzdetail d on m.pid=d.pid")
                          + w.sql + QStringLiteral(" group by d.kmcode"),
                      w.params);
    while (q.next()) {
        const QString code = q.str(0).left(L);
        VoucherSumRow& r = byCode[code];
        r.kmcode = code;
        r.jje += q.d(1);
        r.dje += q.d(2);
    }
    if (byCode.isEmpty())
        return {};
    Query names = zt.exec(QStringLiteral("select kmcode,kmname from zz_kmzd where length(kmcode)=?"), {L});
    while (names.next()) {
        auto it = byCode.find(names.str(0));
        if (it != byCode.end())
            it->kmname = names.str(1);
    }
    return byCode.values();
}

QString VoucherSumTitle(const QString& company, const QDate& from, const QDate& to)
{
    const QString f = QStringLiteral("yyyy-MM-dd");
    QString t = QStringLiteral("单位：") + company + QStringLiteral("        凭证日期：") + from.toString(f);
    if (to != from)
        t += QStringLiteral("～") + to.toString(f);
    return t;
}

ReportTable VoucherSumTable(const QList<VoucherSumRow>& rows)
{
    ReportTable t;
    t.columns = {ReportColumn::Text(QStringLiteral("kmcode"), QStringLiteral("科目代码"), 100),
                 ReportColumn::Text(QStringLiteral("kmname"), QStringLiteral("科目名称"), 240),
                 ReportColumn::Amount(QStringLiteral("jje"), QStringLiteral("借方金额"), 140, true),
                 ReportColumn::Amount(QStringLiteral("dje"), QStringLiteral("贷方金额"), 140, true)};
    for (const VoucherSumRow& r : rows)
        t.rows << QVariantList{r.kmcode, r.kmname, r.jje, r.dje};
    t.footer = true;
    t.footerShowsZero = true;
    t.footerTexts.insert(0, QStringLiteral("合计"));
    return t;
}
