#pragma once
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

class Database;

// The rows of one select as they come from the server, for results too large
// to hold at once (a year's voucher lines). Until it is read to the end no
// other statement may run on the connection: the server streams one result
// at a time. Values bind as in Database::exec; NULL reads as empty text or 0.
class RowStream {
public:
    RowStream(const Database& db, const QString& sql, const QVariantList& params = {}); // throws DbError
    bool next(); // throws DbError when the server fails part way
    bool isNull(int column) const { return m_q.isNull(column); }
    QVariant value(int column) const { return m_q.value(column); }
    QString str(int column) const;
    qint64 i(int column) const;
    double d(int column) const;

private:
    QSqlQuery m_q;
};
