#pragma once
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <QVariantList>
#include <memory>

#include "common/dialect.h"
#include "common/errors.h"

struct DatabaseState;

// One row stream of a select. Fields are read by column name; NULL reads as
// empty text, 0 or false, so callers never test for NULL themselves.
class Query {
public:
    Query() = default;
    bool next();
    QVariant value(const QString& column) const;
    QVariant value(int index) const;
    QString str(const QString& column) const;
    qint64 i(const QString& column) const;
    double d(const QString& column) const;
    bool b(const QString& column) const;
    QString str(int index) const;
    qint64 i(int index) const;
    double d(int index) const;
    int columnCount() const;
    QString columnName(int index) const;
    qint64 numRowsAffected() const;

private:
    friend class Database;
    int indexOf(const QString& column) const;
    std::shared_ptr<DatabaseState> m_state; // keeps the connection alive while rows are read
    std::shared_ptr<QSqlQuery> m_q;
};

// A handle to one open connection. Copies share the connection and its
// transaction depth. Every value goes through a bound parameter ("?"); a
// null QString binds as empty text, only an invalid QVariant binds NULL.
class Database {
public:
    Database() = default;
    Database(QSqlDatabase db, Dialect dialect, const QString& name);

    bool isValid() const { return m_state != nullptr; }
    // What this engine spells or does differently.
    const SqlDialect& dialect() const;
    bool isPostgres() const { return dialect().kind() == Dialect::Postgres; }
    // The logical database name ("kvtsys", "kvt001", ...), not the file or server name.
    QString name() const;
    QSqlDatabase handle() const;

    Query exec(const QString& sql, const QVariantList& params = {}) const;
    // First column of the first row; an invalid QVariant when there is no row.
    QVariant scalar(const QString& sql, const QVariantList& params = {}) const;
    // Many rows into one table (its name and columns are the program's own),
    // all or none. Values bind as in exec.
    void insertRows(const QString& table, const QStringList& columns, const QList<QVariantList>& rows) const;
    // Runs several statements separated by ";" (schema scripts; no values).
    void execScript(const QString& script) const;

    // Writer transactions. Nested calls join the outermost one.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const;

    // Serialises writers of one kind of row (new numbers taken as max+1) across
    // every connection and program. Must be called inside a transaction.
    void lockForWrite(const QString& what) const;

    // " for update" where the engine locks selected rows (PostgreSQL); empty on
    // SQLite, whose writer transaction already holds the whole file.
    QString forUpdateClause() const { return dialect().forUpdateClause(); }
    // round(expr, n) for a double expression, in this engine's spelling.
    QString roundExpr(const QString& expr, int decimals) const { return dialect().roundExpr(expr, decimals); }
    QString digitsNumberExpr(const QString& text) const { return dialect().digitsNumberExpr(text); }
    QString codeOrderExpr(const QString& text) const { return dialect().codeOrderExpr(text); }
    // "Starts with" on a text column, for a bound prefix:
    // use   column + likePrefixSql()   and bind likePrefix(prefix).
    static QString likePrefix(const QString& prefix);
    static QString likeContains(const QString& text);
    static QString likeEscapeClause();

    void close();
    // Keeps the engine's shared claim on the database for as long as this
    // connection is open.
    void holdClaim(std::shared_ptr<void> claim);

private:
    std::shared_ptr<DatabaseState> m_state;
};

// Rolls back unless committed; joins an outer transaction when one is open.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    void commit();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Database& m_db;
    bool m_done = false;
};
