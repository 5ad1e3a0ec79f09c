/*
 * Collects rows of bound values and writes them as one multi-row statement: add appends a row's
 * values and flushes at 400 rows, flush appends one "(?,…,?)" group per row to the head, and the
 * destructor flushes whatever rows remain.
 */
#pragma once
#include <QStringList>
#include <QVariantList>

#include "common/database.h"

// Generated rows go in several at a time, every value bound.
class BulkInsert {
public:
    BulkInsert(Database& db, QString head, int columns) : m_db(db), m_head(std::move(head)), m_columns(columns) {}
    ~BulkInsert() { flush(); }
    void add(const QVariantList& row)
    {
        m_values += row;
        if (++m_rows == 400)
            flush();
    }
    void flush()
    {
        if (m_rows == 0)
            return;
        const QString one = '(' + QStringList(m_columns, QStringLiteral("?")).join(',') + ')';
        m_db.exec(m_head + QStringList(m_rows, one).join(','), m_values);
        m_values.clear();
        m_rows = 0;
    }

private:
    Database& m_db;
    QString m_head;
    int m_columns;
    QVariantList m_values;
    int m_rows = 0;
};
