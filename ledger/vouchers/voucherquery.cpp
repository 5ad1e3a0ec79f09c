#include "ledger/vouchers/voucherquery.h"

#include "common/database.h"
#include "common/routines.h"
#include "common/rowstream.h"

#include <QHash>
#include <functional>

namespace {

const QString kDate = QStringLiteral("yyyy-MM-dd");

// The number as the statement compares it, or nothing when the field is blank.
// Longer than nine digits cannot be a voucher number and would not fit the cast.
bool numberOf(const QString& text, qint64& out)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 9)
        return false;
    for (QChar c : t)
        if (c < '0' || c > '9')
            return false;
    out = t.toLongLong();
    return true;
}

struct Where : VoucherFilterSql {
    void add(const QString& condition, const QVariant& value)
    {
        sql += condition;
        params << value;
    }
};

// The conditions of the filter, each with its value bound. Every column is
// named with its table: the select gives the type's name the alias pztp.
Where conditions(const VoucherFilter& f)
{
    Where w;
    w.sql = QStringLiteral(" where m.djdate>=? and m.djdate<=? and m.xmonth>=? and m.xmonth<=?");
    w.params << f.dateFrom.toString(kDate) << f.dateTo.toString(kDate) << f.monthFrom << f.monthTo;
    if (!f.pztp.isEmpty())
        w.add(QStringLiteral(" and m.pztp=?"), f.pztp);
    qint64 n = 0;
    if (numberOf(f.pznoFrom, n))
        w.add(QStringLiteral(" and cast(m.pzno as integer)>=?"), n);
    if (numberOf(f.pznoTo, n))
        w.add(QStringLiteral(" and cast(m.pzno as integer)<=?"), n);
    if (f.checked == FlagFilter::Off)
        w.sql += QStringLiteral(" and coalesce(m.checkflag,0)=0");
    else if (f.checked == FlagFilter::On)
        w.sql += QStringLiteral(" and m.checkflag=1");
    if (f.posted == FlagFilter::Off)
        w.sql += QStringLiteral(" and coalesce(m.regflag,0)=0");
    else if (f.posted == FlagFilter::On)
        w.sql += QStringLiteral(" and m.regflag=1");
    if (!f.djpsn.isEmpty())
        w.add(QStringLiteral(" and m.djpsn=?"), f.djpsn);
    if (!f.checkpsn.isEmpty())
        w.add(QStringLiteral(" and m.checkpsn=?"), f.checkpsn);
    if (!f.regpsn.isEmpty())
        w.add(QStringLiteral(" and m.regpsn=?"), f.regpsn);
    return w;
}

void refuseBadNumbers(const VoucherFilter& f)
{
    const QString why = VoucherFilterRefusal(f);
    if (!why.isEmpty())
        throw VelmarError(why);
}

QList<VoucherListRow> readRows(Database& zt, const VoucherFilter& f, const VoucherListKey* from, const VoucherListKey* to)
{
    refuseBadNumbers(f);
    Where w = conditions(f);
    if (from)
        w.add(QStringLiteral(" and m.pid>=?"), from->pid);
    if (to)
        w.add(QStringLiteral(" and m.pid<=?"), to->pid);
    const QString voucher = QStringLiteral(
        "m.pid,m.xmonth,p.tpname,m.pzno,m.djdate,m.fj,m.jhjje,m.dhjje,m.djpsn,m.checkpsn,m.regpsn,m.checkflag,m.regflag");
    QString sql;
    if (f.showDetail)
        sql = QStringLiteral("select ") + voucher
            + QStringLiteral(",d.xh,d.brief,d.kmcode,k.kmname,k.fx,j.tpname jsname,d.jsno,d.jje,d.dje,d.sl,d.price,d.wje,d.hl "
                             "from zz_pzmaster m inner join zz_pzdetail d on m.pid=d.pid "
                             "left join zz_pztype p on m.pztp=p.tpcode left join zz_jstype j on d.jstp=j.tpcode "
                             "left join zz_kmzd k on d.kmcode=k.kmcode")
            + w.sql + QStringLiteral(" order by m.pid,d.xh");
    else
        sql = QStringLiteral("select ") + voucher
            + QStringLiteral(" from zz_pzmaster m left join zz_pztype p on m.pztp=p.tpcode") + w.sql
            + QStringLiteral(" order by m.pid");

    QList<VoucherListRow> rows;
    Query q = zt.exec(sql, w.params);
    while (q.next()) {
        VoucherListRow r;
        r.pid = q.i(0);
        r.xmonth = int(q.i(1));
        r.pztp = q.str(2);
        r.pzno = q.str(3);
        r.djdate = q.str(4);
        r.fj = q.str(5);
        r.jhjje = q.d(6);
        r.dhjje = q.d(7);
        r.djpsn = q.str(8);
        r.checkpsn = q.str(9);
        r.regpsn = q.str(10);
        r.checked = q.i(11) == 1;
        r.posted = q.i(12) == 1;
        if (f.showDetail) {
            r.xh = int(q.i(13));
            if ((from && r.key() < *from) || (to && *to < r.key()))
                continue;
            r.brief = q.str(14);
            r.kmcode = q.str(15);
            r.kmname = q.str(16);
            r.jstp = q.str(18);
            r.jsno = q.str(19);
            r.jje = q.d(20);
            r.dje = q.d(21);
            // The side the line stands on, not the account's normal side: a
            // refund on a revenue account shows "借".
            switch (LineSideOf(r.jje, r.dje)) {
            case LineSide::Debit: r.fx = QStringLiteral("借"); break;
            case LineSide::Credit: r.fx = QStringLiteral("贷"); break;
            case LineSide::None: r.fx.clear(); break;
            }
            r.sl = q.d(22);
            r.price = q.d(23);
            r.wje = q.d(24);
            r.hl = q.d(25);
        }
        rows << r;
    }
    return rows;
}

} // namespace

VoucherFilterSql VoucherFilterConditions(const VoucherFilter& f) { return conditions(f); }

QString VoucherNumberRefusal(const QString& from, const QString& to)
{
    for (const QString& text : {from, to}) {
        qint64 n = 0;
        if (!text.trimmed().isEmpty() && !numberOf(text, n))
            return QStringLiteral("凭证号只能是不超过9位的数字");
    }
    return {};
}

QString VoucherListTitle(const QString& company, int year, int monthFrom, int monthTo)
{
    QString t = QStringLiteral("单位：") + company + QStringLiteral("        会计期：") + QString::number(year)
        + QStringLiteral("年第") + QString::number(monthFrom) + QStringLiteral("期");
    if (monthTo != monthFrom)
        t += QStringLiteral("～第") + QString::number(monthTo) + QStringLiteral("期");
    return t;
}

QPair<QDate, QDate> PeriodDates(Database& zt, int month)
{
    Query q = zt.exec(QStringLiteral("select sdt,edt from zz_kjq where kjq=?"), {month});
    if (!q.next())
        return {};
    return {QDate::fromString(q.str(0).left(10), kDate), QDate::fromString(q.str(1).left(10), kDate)};
}

QList<VoucherListKey> VoucherListKeys(Database& zt, const VoucherFilter& f) { return VoucherListKeys(zt, f, nullptr, 0); }

QList<VoucherListKey> VoucherListKeys(Database& zt, const VoucherFilter& f, const VoucherListKey* after, int limit)
{
    refuseBadNumbers(f);
    Where w = conditions(f);
    if (after && f.showDetail) {
        w.sql += QStringLiteral(" and (m.pid>? or (m.pid=? and d.xh>?))");
        w.params << after->pid << after->pid << after->xh;
    } else if (after) {
        w.add(QStringLiteral(" and m.pid>?"), after->pid);
    }
    QString sql = f.showDetail
        ? QStringLiteral("select m.pid,d.xh from zz_pzmaster m inner join zz_pzdetail d on m.pid=d.pid") + w.sql
            + QStringLiteral(" order by m.pid,d.xh")
        : QStringLiteral("select m.pid,0 from zz_pzmaster m") + w.sql + QStringLiteral(" order by m.pid");
    if (limit > 0) {
        sql += QStringLiteral(" limit ?");
        w.params << limit;
    }
    QList<VoucherListKey> keys;
    if (limit > 0)
        keys.reserve(limit);
    RowStream q(zt, sql, w.params);
    while (q.next())
        keys.append({q.i(0), int(q.i(1))});
    return keys;
}

int VoucherListCount(Database& zt, const VoucherFilter& f)
{
    refuseBadNumbers(f);
    const Where w = conditions(f);
    const QString sql = f.showDetail
        ? QStringLiteral("select count(*) from zz_pzmaster m inner join zz_pzdetail d on m.pid=d.pid") + w.sql
        : QStringLiteral("select count(*) from zz_pzmaster m") + w.sql;
    return zt.scalar(sql, w.params).toInt();
}

QList<VoucherListRow> VoucherListRows(Database& zt, const VoucherFilter& f, const VoucherListKey& from,
                                      const VoucherListKey& to)
{
    return readRows(zt, f, &from, &to);
}

QList<VoucherListRow> VoucherList(Database& zt, const VoucherFilter& f) { return readRows(zt, f, nullptr, nullptr); }

QList<ReportColumn> VoucherListColumns()
{
    auto text = [](const char* field, const char* caption, int width) {
        return ReportColumn::Text(QString::fromLatin1(field), QString::fromUtf8(caption), width);
    };
    auto amount = [](const char* field, const char* caption) {
        return ReportColumn::Amount(QString::fromLatin1(field), QString::fromUtf8(caption), 132);
    };
    auto figure = [](const char* field, const char* caption, ColumnKind kind, int width) {
        return ReportColumn::Number(QString::fromLatin1(field), QString::fromUtf8(caption), kind, width, false);
    };
    QList<ReportColumn> cols{text("xmonth", "会计期间", 64),      text("pztp", "凭证字", 60),
                             text("pzno", "凭证号", 60),          text("djdate", "凭证日期", 84),
                             text("fj", "附件", 40),              amount("jhjje", "借方合计"),
                             amount("dhjje", "贷方合计"),         text("djpsn", "制证人", 64),
                             text("checkpsn", "审核人", 64),      text("regpsn", "过账人", 64),
                             text("brief", "摘要", 140),          text("kmcode", "科目代码", 80),
                             text("kmname", "科目名称", 120),     text("fx", "方向", 40),
                             text("jstp", "结算方式", 80),        text("jsno", "结算号", 80),
                             amount("jje", "借方金额"),           amount("dje", "贷方金额"),
                             figure("sl", "数量", ColumnKind::Quantity, 70),
                             figure("price", "单价", ColumnKind::Price, 70),
                             figure("wje", "外币", ColumnKind::Amount, 80),
                             figure("hl", "汇率", ColumnKind::Rate, 60)};
    return cols;
}

QVariant VoucherListCell(const VoucherListRow& r, const QString& f)
{
    static const QHash<QString, std::function<QVariant(const VoucherListRow&)>> cells{
        {QStringLiteral("pid"), [](const VoucherListRow& r) { return QVariant(r.pid); }},
        {QStringLiteral("xh"), [](const VoucherListRow& r) { return QVariant(r.xh); }},
        {QStringLiteral("xmonth"), [](const VoucherListRow& r) { return QVariant(r.xmonth); }},
        {QStringLiteral("pztp"), [](const VoucherListRow& r) { return QVariant(r.pztp); }},
        {QStringLiteral("pzno"), [](const VoucherListRow& r) { return QVariant(r.pzno); }},
        {QStringLiteral("djdate"), [](const VoucherListRow& r) { return QVariant(r.djdate); }},
        {QStringLiteral("fj"), [](const VoucherListRow& r) { return QVariant(r.fj); }},
        {QStringLiteral("jhjje"), [](const VoucherListRow& r) { return QVariant(r.jhjje); }},
        {QStringLiteral("dhjje"), [](const VoucherListRow& r) { return QVariant(r.dhjje); }},
        {QStringLiteral("djpsn"), [](const VoucherListRow& r) { return QVariant(r.djpsn); }},
        {QStringLiteral("checkpsn"), [](const VoucherListRow& r) { return QVariant(r.checkpsn); }},
        {QStringLiteral("regpsn"), [](const VoucherListRow& r) { return QVariant(r.regpsn); }},
        {QStringLiteral("brief"), [](const VoucherListRow& r) { return QVariant(r.brief); }},
        {QStringLiteral("kmcode"), [](const VoucherListRow& r) { return QVariant(r.kmcode); }},
        {QStringLiteral("kmname"), [](const VoucherListRow& r) { return QVariant(r.kmname); }},
        {QStringLiteral("fx"), [](const VoucherListRow& r) { return QVariant(r.fx); }},
        {QStringLiteral("jstp"), [](const VoucherListRow& r) { return QVariant(r.jstp); }},
        {QStringLiteral("jsno"), [](const VoucherListRow& r) { return QVariant(r.jsno); }},
        {QStringLiteral("jje"), [](const VoucherListRow& r) { return QVariant(r.jje); }},
        {QStringLiteral("dje"), [](const VoucherListRow& r) { return QVariant(r.dje); }},
        {QStringLiteral("sl"), [](const VoucherListRow& r) { return QVariant(r.sl); }},
        {QStringLiteral("price"), [](const VoucherListRow& r) { return QVariant(r.price); }},
        {QStringLiteral("wje"), [](const VoucherListRow& r) { return QVariant(r.wje); }},
        {QStringLiteral("hl"), [](const VoucherListRow& r) { return QVariant(r.hl); }},
    };
    const auto it = cells.constFind(f);
    return it == cells.constEnd() ? QVariant() : (*it)(r);
}
