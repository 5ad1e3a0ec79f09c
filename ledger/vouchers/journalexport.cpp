#include "ledger/vouchers/journalexport.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "common/database.h"
#include "common/reportvalue.h"
#include "common/rowstream.h"
#include "common/routines.h"
#include "ledger/vouchers/voucherquery.h"

namespace {

// A name as the journal may hold it: ":" divides accounts, two spaces end the
// name and ";" starts a comment.
QString journalText(QString s)
{
    // Most names hold nothing to change: a year's journal asks a few hundred thousand times.
    const bool plain = std::none_of(s.cbegin(), s.cend(), [](QChar c) { return c == ':' || c == ';' || c.isSpace(); });
    if (plain)
        return s;
    s.replace(':', QStringLiteral("：")).replace(';', QStringLiteral("；"));
    s.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    return s.trimmed();
}

double cents(double v) { return RoundMoney(v); }

// "-1234.50 CNY", as FormatAmount writes the amount, without the general
// number formatter: a year's journal has hundreds of thousands of amounts.
void appendAmount(QString& out, double v)
{
    const double r = cents(v);
    if (!(std::fabs(r) < 1e13)) {
        out += FormatAmount(v, false);
    } else {
        qint64 c = std::llround(std::fabs(r) * 100);
        char16_t digits[24];
        int n = 0;
        digits[n++] = char16_t('0' + c % 10);
        c /= 10;
        digits[n++] = char16_t('0' + c % 10);
        c /= 10;
        digits[n++] = u'.';
        do {
            digits[n++] = char16_t('0' + c % 10);
            c /= 10;
        } while (c);
        if (r < 0)
            digits[n++] = u'-';
        std::reverse(digits, digits + n);
        out.append(reinterpret_cast<const QChar*>(digits), n);
    }
    out += QLatin1String(" CNY");
}

class Chart {
public:
    Chart(Database& zt, const AccountCodeLayout& layout) : m_layout(layout)
    {
        Query q = zt.exec(QStringLiteral("select kmcode, kmname from zz_kmzd order by kmcode"));
        while (q.next())
            m_names.insert(q.str(0), journalText(q.str(1)));
    }
    // "1002 银行存款:100201 工商银行": the code path with each level's name.
    // A year's lines name a few hundred accounts: each path is made once.
    const QString& accountName(const QString& code) const
    {
        auto it = m_paths.constFind(code);
        if (it == m_paths.cend())
            it = m_paths.insert(code, pathOf(code));
        return *it;
    }
    bool isLeaf(const QString& code) const
    {
        auto it = m_names.upperBound(code);
        return it == m_names.end() || !it.key().startsWith(code);
    }

private:
    QString pathOf(const QString& code) const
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

    const AccountCodeLayout& m_layout;
    QMap<QString, QString> m_names;
    mutable QHash<QString, QString> m_paths;
};

void appendPosting(QString& out, const QString& account, double amount, const QString& tags = QString())
{
    out += QLatin1String("    ");
    out += account;
    out += QLatin1String("  ");
    appendAmount(out, amount);
    if (!tags.isEmpty()) {
        out += QLatin1String("  ; ");
        out += tags;
    }
    out += '\n';
}

QMap<QString, double> openingBalances(Database& zt, const Chart& chart, int year, const JournalRange& range)
{
    const QString posted = range.postedOnly ? QStringLiteral(" and m.regflag=1") : QString();
    // The year's openings (leaf rows only: a parent repeats its children) and
    // what the periods before the range moved, in one grouped read; the first
    // column tells them apart.
    QMap<QString, double> opening;
    Query q = zt.exec(QStringLiteral("select 0, kmcode, sum(coalesce(jje,0)-coalesce(dje,0)) from zz_kmye where xyear=? and xmonth=0 "
                                     "group by kmcode union all "
                                     "select 1, d.kmcode, sum(d.jje-d.dje) from zz_pzdetail d join zz_pzmaster m on m.pid=d.pid "
                                     "where m.xyear=? and m.xmonth<?")
                          + posted + QStringLiteral(" group by d.kmcode order by 1, 2"),
                      {year, year, range.from});
    while (q.next())
        if (q.i(0) == 1 || chart.isLeaf(q.str(1)))
            opening[q.str(1)] += q.d(2);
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
            appendPosting(out, chart.accountName(it.key()), it.value());
            residual += it.value();
        }
        // Opening balances not yet confirmed as balanced still load: the
        // difference is shown on an account of its own.
        residual = cents(residual);
        if (!IsZeroAmount(residual))
            appendPosting(out, QStringLiteral("期初余额不平衡"), -residual);
        out += '\n';
    }

    // The few types by code, rather than joined onto every line.
    QHash<QString, QString> typeNames;
    {
        Query t = zt.exec(QStringLiteral("select tpcode, tpname from zz_pztype"));
        while (t.next())
            typeNames.insert(t.str(0), t.str(1));
    }
    // Every line of the range in the journal's order, headers joined on, read
    // as one stream: a voucher ends where the next pid begins. A voucher
    // without lines still shows, as its header alone.
    RowStream d(zt, QStringLiteral("select m.pid, m.djdate, m.pztp, m.pzno, m.checkflag, m.regflag, "
                                           "d.brief, d.kmcode, d.hscode, d.jje, d.dje, d.sl, d.xjxm from zz_pzmaster m "
                                           "left join zz_pzdetail d on d.pid=m.pid "
                                           "where m.xyear=? and m.xmonth>=? and m.xmonth<=?")
                                + posted + QStringLiteral(" order by m.djdate, m.xmonth, m.pztp, m.pzno, m.pid, d.xh"),
                {year, range.from, range.to});
    QHash<QString, QString> itemTags; // a line's items as tags; a year repeats few combinations
    QHash<QString, QString> briefTexts; // and few abstracts
    QString head, lines, description;
    qint64 pid = 0;
    bool any = false;
    auto endVoucher = [&] {
        if (any)
            out += head + description + '\n' + lines + '\n';
        lines.clear();
        description.clear();
    };
    while (d.next()) {
        if (!any || d.i(0) != pid) {
            endVoucher();
            any = true;
            pid = d.i(0);
            const QString code = d.str(2);
            const QString name = typeNames.value(code);
            const QString& type = name.isEmpty() ? code : name;
            const QString status = d.i(5) == 1 ? QStringLiteral(" *") : d.i(4) == 1 ? QStringLiteral(" !") : QString();
            head = d.str(1) + status + QStringLiteral(" (") + journalText(type + '-' + d.str(3)).remove(')') + QStringLiteral(") ");
        }
        if (d.isNull(7))
            continue; // the header of a voucher without lines
        if (description.isEmpty()) {
            const QString brief = d.str(6);
            auto text = briefTexts.constFind(brief);
            if (text == briefTexts.cend())
                text = briefTexts.insert(brief, journalText(brief));
            description = *text;
        }
        const QString hscode = d.str(8);
        auto tags = itemTags.constFind(hscode);
        if (tags == itemTags.cend()) {
            QStringList pairs;
            for (const QString& pair : hscode.split(',', Qt::SkipEmptyParts))
                pairs << journalText(pair.section(':', 0, 0)) + ':' + journalText(pair.section(':', 1)).replace(',', ' ');
            tags = itemTags.insert(hscode, pairs.join(QStringLiteral(", ")));
        }
        QString lineTags = *tags;
        if (const double quantity = d.d(11); std::abs(quantity) > 0) {
            if (!lineTags.isEmpty())
                lineTags += QStringLiteral(", ");
            lineTags += QStringLiteral("qty:") + QString::number(quantity, 'g', 15);
        }
        // The cash-flow item of a cash or bank line, so that a journal reader can class the cash moved.
        if (const QString item = d.str(12); !item.isEmpty()) {
            if (!lineTags.isEmpty())
                lineTags += QStringLiteral(", ");
            lineTags += QStringLiteral("cashflow:") + journalText(item).replace(',', ' ');
        }
        appendPosting(lines, chart.accountName(d.str(7)), d.d(9) - d.d(10), lineTags);
    }
    endVoucher();
    return out;
}
