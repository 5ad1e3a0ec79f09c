#include "common/rowstream.h"

#include <QSqlError>

#include "common/database.h"
#include "common/errors.h"

namespace {

QString errorText(const QSqlQuery& q)
{
    const QString t = q.lastError().databaseText().trimmed();
    return t.isEmpty() ? q.lastError().text().trimmed() : t;
}

} // namespace

RowStream::RowStream(const Database& db, const QString& sql, const QVariantList& params) : m_q(db.handle())
{
    m_q.setForwardOnly(true);
    bool ok = m_q.prepare(sql);
    if (ok) {
        for (const QVariant& v : params)
            m_q.addBindValue(SqlDialect::bindable(v));
        ok = m_q.exec();
    }
    if (!ok)
        throw DbError(errorText(m_q));
}

bool RowStream::next()
{
    if (m_q.next())
        return true;
    if (m_q.lastError().isValid())
        throw DbError(errorText(m_q));
    return false;
}

QString RowStream::str(int column) const
{
    const QVariant v = m_q.value(column);
    return v.isNull() ? QString() : v.toString();
}

qint64 RowStream::i(int column) const
{
    const QVariant v = m_q.value(column);
    if (v.isNull())
        return 0;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok ? n : qint64(v.toDouble());
}

double RowStream::d(int column) const
{
    const QVariant v = m_q.value(column);
    return v.isNull() ? 0.0 : v.toDouble();
}
