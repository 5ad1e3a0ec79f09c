#include "common/columnwidths.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

namespace {

QHash<QString, int> readWidths()
{
    QHash<QString, int> widths;
    static const QRegularExpression table(QStringLiteral("create\\s+table\\s+(\\w+)\\s*\\(([^;]*)\\)\\s*;"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression column(QStringLiteral("(\\w+)\\s+varchar\\s*\\(\\s*(\\d+)\\s*\\)"),
                                           QRegularExpression::CaseInsensitiveOption);
    for (const char* which : {":/schema/sys.sql", ":/schema/zt.sql"}) {
        QFile f(QString::fromLatin1(which));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto t = table.globalMatch(text); t.hasNext();) {
            const auto tm = t.next();
            const QString name = tm.captured(1).toLower();
            for (auto c = column.globalMatch(tm.captured(2)); c.hasNext();) {
                const auto cm = c.next();
                // A table both schemas create (the chart templates) keeps the system's width.
                const QString key = name + QLatin1Char('.') + cm.captured(1).toLower();
                if (!widths.contains(key))
                    widths.insert(key, cm.captured(2).toInt());
            }
        }
    }
    return widths;
}

} // namespace

int ColumnWidth(const QString& table, const QString& column)
{
    static const QHash<QString, int> widths = readWidths();
    return widths.value(table.toLower() + QLatin1Char('.') + column.toLower(), 0);
}
