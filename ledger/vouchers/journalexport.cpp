#include "ledger/vouchers/journalexport.h"

#include <QRegularExpression>
#include <cmath>

#include "common/database.h"
#include "common/reportvalue.h"
#include "common/routines.h"
#include "ledger/vouchers/voucherquery.h"

namespace {

// A name as the journal may hold it: ":" divides accounts, two spaces end the
// name and ";" starts a comment.
QString journalText(QString s)
{
    s.replace(':', QStringLiteral("：")).replace(';', QStringLiteral("；"));
    s.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    return s.trimmed();
}

double cents(double v) { return RoundMoney(v); }

QString amountText(double v) { return FormatAmount(v, false) + QStringLiteral(" CNY"); }

class Chart {
public:
    Chart(Database& zt, const AccountCodeLayout& layout) : m_layout(layout)
    {
        Query q = zt.exec(QStringLiteral("select kmcode, kmname from zz_kmzd order by kmcode"));
        while (q.next())
            m_names.insert(q.str(0), journalText(q.str(1)));
    }
    // "1002 银行存款:100201 工商银行": the code path with each level's name.
    QString accountName(const QString& code) const
    {
        QStringList parts;
        QStringList path = m_layout.AncestorCodes(code);
        path << code;
        for (const QString& c : path) {
            const QString name = m_names.value(c);
            parts << (name.isEmpty() ? c : c + ' ' + name);
        }
        return parts.join(':');
    }
    bool isLeaf(const QString& code) const
    {
        auto it = m_names.upperBound(code);
        return it == m_names.end() || !it.key().startsWith(code);
    }

private:
    const AccountCodeLayout& m_layout;
    QMap<QString, QString> m_names;
};

QString posting(const QString& account, double amount, const QString& tags = QString())
{
    QString line = QStringLiteral("    ") + account + QStringLiteral("  ") + amountText(amount);
    if (!tags.isEmpty())
        line += QStringLiteral("  ; ") + tags;
    return line + '\n';
}

QMap<QString, double> openingBalances(Database& zt, const Chart& chart, int year, const JournalRange& range)
{
    const QString posted = range.postedOnly ? QStringLiteral(" and m.regflag=1") : QString();
    QMap<QString, double> opening;
    Query q = zt.exec(QStringLiteral("select kmcode, coalesce(jje,0)-coalesce(dje,0) from zz_kmye where xyear=? and xmonth=0"), {year});
    while (q.next())
        if (chart.isLeaf(q.str(0)))
            opening[q.str(0)] += q.d(1);
    Query b = zt.exec(QStringLiteral("select d.kmcode, sum(d.jje-d.dje) from zz_pzdetail d join zz_pzmaster m on m.pid=d.pid "
                                     "where m.xyear=? and m.xmonth<?")
                          + posted + QStringLiteral(" group by d.kmcode"),
                      {year, range.from});
    while (b.next())
        opening[b.str(0)] += b.d(1);
    QMap<QString, double> r;
    for (auto it = opening.cbegin(); it != opening.cend(); ++it) {
        const double c = cents(it.value());
        if (!IsZeroAmount(c))
            r.insert(it.key(), c);
    }
    return r;
}

} // namespace

QMap<QString, double> JournalOpeningBalances(Database& zt, const SessionContext& session, const JournalRange& range)
{
    const Chart chart(zt, session.CodeLayout);
    return openingBalances(zt, chart, session.AccountYear, range);
}

QString JournalText(Database& zt, const SessionContext& session, const JournalRange& range)
{
    const int year = session.AccountYear;
    const Chart chart(zt, session.CodeLayout);
    const QString posted = range.postedOnly ? QStringLiteral(" and m.regflag=1") : QString();

    const QMap<QString, double> opening = openingBalances(zt, chart, year, range);
    const QDate openDate = range.from == 1 ? QDate(year, 1, 1) : PeriodDates(zt, range.from).first;
    QString out = QStringLiteral("; ") + session.AccountSetName + QStringLiteral(" ") + QString::number(year)
        + QStringLiteral("年第%1期～第%2期").arg(range.from).arg(range.to)
        + (range.postedOnly ? QStringLiteral("，已过账凭证") : QString()) + QStringLiteral("\n\n");
    if (!opening.isEmpty()) {
        out += (openDate.isValid() ? openDate : QDate(year, 1, 1)).toString(Qt::ISODate) + QStringLiteral(" * 期初余额\n");
        double residual = 0;
        for (auto it = opening.cbegin(); it != opening.cend(); ++it) {
            out += posting(chart.accountName(it.key()), it.value());
            residual += it.value();
        }
        // Opening balances not yet confirmed as balanced still load: the
        // difference is shown on an account of its own.
        residual = cents(residual);
        if (!IsZeroAmount(residual))
            out += posting(QStringLiteral("期初余额不平衡"), -residual);
        out += '\n';
    }

    Query m = zt.exec(QStringLiteral("select m.pid, m.djdate, t.tpname, m.pztp, m.pzno, m.checkflag, m.regflag from zz_pzmaster m "
                                     "left join zz_pztype t on t.tpcode=m.pztp where m.xyear=? and m.xmonth>=? and m.xmonth<=?")
                          + posted + QStringLiteral(" order by m.djdate, m.xmonth, m.pztp, m.pzno, m.pid"),
                      {year, range.from, range.to});
    while (m.next()) {
        const QString type = m.str(2).isEmpty() ? m.str(3) : m.str(2);
        const QString status = m.i(6) == 1 ? QStringLiteral(" *") : m.i(5) == 1 ? QStringLiteral(" !") : QString();
        QString lines;
        QString description;
        Query d = zt.exec(QStringLiteral("select brief, kmcode, hscode, jje, dje, sl from zz_pzdetail where pid=? order by xh"), {m.i(0)});
        while (d.next()) {
            if (description.isEmpty())
                description = journalText(d.str(0));
            QStringList tags;
            for (const QString& pair : d.str(2).split(',', Qt::SkipEmptyParts))
                tags << journalText(pair.section(':', 0, 0)) + ':' + journalText(pair.section(':', 1)).replace(',', ' ');
            if (std::abs(d.d(5)) > 0)
                tags << QStringLiteral("qty:") + QString::number(d.d(5), 'g', 15);
            lines += posting(chart.accountName(d.str(1)), d.d(3) - d.d(4), tags.join(QStringLiteral(", ")));
        }
        out += m.str(1) + status + QStringLiteral(" (") + journalText(type + '-' + m.str(4)).remove(')') + QStringLiteral(") ")
            + description + '\n' + lines + '\n';
    }
    return out;
}
