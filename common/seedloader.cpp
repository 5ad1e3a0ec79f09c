#include "common/seedloader.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include "common/database.h"
#include "common/errors.h"

namespace SeedLoader {

QList<QMap<QString, QString>> readTable(const QString& resourcePath, int year)
{
    QFile f(resourcePath);
    if (!f.open(QIODevice::ReadOnly))
        throw VelmarError(QStringLiteral("缺少初始数据文件 ") + resourcePath);
    const QString text = QString::fromUtf8(f.readAll());
    QList<QMap<QString, QString>> rows;
    QStringList header;
    const QString yearText = QString::number(year);
    for (QString line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith('#'))
            continue;
        QStringList fields = line.split('\t');
        if (header.isEmpty()) {
            for (QString& h : fields)
                h = h.trimmed();
            header = fields;
            continue;
        }
        if (fields.size() > header.size())
            throw VelmarError(QStringLiteral("初始数据文件 %1 的字段数不符：%2").arg(resourcePath, line));
        QMap<QString, QString> row;
        for (int i = 0; i < fields.size(); ++i)
            row.insert(header[i], QString(fields[i]).replace(QLatin1String("{YEAR}"), yearText));
        rows << row;
    }
    return rows;
}

int loadTable(Database& db, const QString& resourcePath, const QString& table, int year,
              const RowTransform& transform)
{
    static const QRegularExpression ident(QStringLiteral("^[a-z_][a-z0-9_]*$"));
    if (!ident.match(table).hasMatch())
        throw VelmarError(QStringLiteral("初始数据表名无效：") + table);
    int n = 0;
    for (QMap<QString, QString> row : readTable(resourcePath, year)) {
        if (transform)
            transform(table, row);
        QStringList cols, marks;
        QVariantList values;
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
            if (it.value().isEmpty())
                continue;
            if (!ident.match(it.key()).hasMatch())
                throw VelmarError(QStringLiteral("初始数据列名无效：") + it.key());
            cols << it.key();
            marks << QStringLiteral("?");
            values << it.value();
        }
        if (cols.isEmpty())
            continue;
        // Table and column names come from our own resource files and passed the pattern above.
        db.exec(QStringLiteral("insert into %1(%2) values(%3)").arg(table, cols.join(','), marks.join(',')), values);
        ++n;
    }
    return n;
}

void loadFolder(Database& db, const QString& folder, int year, const RowTransform& transform)
{
    QDir dir(QStringLiteral(":/seed/") + folder);
    for (const QString& file : dir.entryList({QStringLiteral("*.tsv")}, QDir::Files, QDir::Name)) {
        const QString table = file.left(file.size() - 4);
        loadTable(db, dir.filePath(file), table, year, transform);
    }
}

} // namespace SeedLoader
