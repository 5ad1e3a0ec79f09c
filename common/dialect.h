#pragma once
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>

enum class Dialect { Sqlite, Postgres };

class Database;
class Engine;
class QSqlQuery;
namespace Bulk {
class SqliteFile;
}

// A schema script's statements for one engine: the tables first, then the
// indexes (with their names), which are built once the rows are in - faster
// than kept up row by row.
struct SchemaStatements {
    QStringList tables;
    QStringList indexes;
    QStringList indexNames;
};

// Everything in which the two engines differ beyond plain SQL: how a writer
// transaction starts and locks, how a double is rounded, how many rows travel
// at once, how posting fixes and flags its set, how a backup copy is taken
// and loaded. One object per engine, reached from each Database; the rest of
// the programs never ask which engine they run on.
class SqlDialect {
public:
    virtual ~SqlDialect() = default;
    static const SqlDialect& of(Dialect kind);
    virtual Dialect kind() const = 0;

    // ---- statements and transactions ------------------------------------------
    // The statement that opens a writer transaction.
    virtual QString beginStatement() const = 0;
    // Whether a COMMIT that failed leaves the transaction open, to be rolled back.
    virtual bool failedCommitStaysOpen() const = 0;
    // Whether a select's rows may be streamed as they are read: where they may
    // not, a second statement on the connection would cut the unread ones off.
    virtual bool streamsRows() const = 0;
    // Serialises writers of one kind of row across every connection; inside a transaction.
    virtual void lockForWrite(const Database& db, const QString& what) const = 0;
    // Appended to a select whose rows the transaction will change.
    virtual QString forUpdateClause() const = 0;
    // round(expr, n) for a double expression.
    virtual QString roundExpr(const QString& expr, int decimals) const = 0;
    // The number a text of digits stands for (spaces around them aside, up to
    // 18 digits), 0 for any other text: voucher numbers ordered as numbers.
    virtual QString digitsNumberExpr(const QString& text) const = 0;
    // The text expression as "order by" and comparisons should take it: code
    // point by code point, whatever collation the database was created with.
    virtual QString codeOrderExpr(const QString& text) const = 0;
    // Inserts the rows through q (a fresh query on the connection, inside the
    // caller's transaction). False when a statement failed; q then tells why.
    virtual bool insertRows(QSqlQuery& q, const QString& table, const QStringList& columns,
                            const QList<QVariantList>& rows) const = 0;
    // A null QString is "no text", not SQL NULL: text columns hold ''.
    static QVariant bindable(const QVariant& v);

    // The statements of a schema script in this engine's spelling.
    SchemaStatements schemaStatements(const QString& script) const;

    // ---- posting ------------------------------------------------------------------
    // Settings for the posting's own transaction.
    virtual void preparePosting(Database& db) const = 0;
    // Fills posting_set with the pids of zz_pzmaster rows meeting condition (its
    // values in params) and returns their number. Where rows can be locked this
    // flags them posted on the way (flagPostedSet then does nothing).
    virtual qint64 takePostingSet(Database& db, const QString& condition, const QVariantList& params,
                                  const QString& operatorName) const = 0;
    // "from posting_set p" continued to each voucher's lines d(kmcode,hscode,jje,dje,sl,wje).
    virtual QString postingLinesJoin() const = 0;
    // Flags the set posted once its sums are written, where takePostingSet did not.
    virtual void flagPostedSet(Database& db, const QString& condition, const QVariantList& params,
                               const QString& operatorName) const = 0;

    // ---- backup copies (an SQLite file whatever the engine) ---------------------------
    using TableProgress = std::function<void(int done)>;
    // Writes every table of source into a new copy file from one consistent
    // snapshot; finish is given the file, inside its last transaction, and the
    // rows copied per table.
    virtual void writeCopy(Database& source, const QString& kind, const QStringList& tables, const QString& file,
                           const TableProgress& progress,
                           const std::function<void(Bulk::SqliteFile&, const QMap<QString, qint64>&)>& finish) const = 0;
    // Makes the copy file itself the new database dbName where the engine keeps
    // databases as such files: accept checks it where it lies and completes it,
    // or says no. False (and nothing left behind) when it is not taken whole.
    virtual bool adoptCopyFile(Engine& engine, const QString& file, const QString& dbName,
                               const std::function<bool(const QString& path)>& accept) const = 0;
    // Lays the schema into the new, empty target and loads the rows of every
    // table of the copy file, in one transaction; rowsLoaded checks each table's count.
    virtual void loadCopy(Database& target, const QString& file, const QString& kind, const QStringList& tables,
                          const TableProgress& progress,
                          const std::function<void(const QString& table, qint64 rows)>& rowsLoaded) const = 0;

    // ---- the server's own database ---------------------------------------------------
    // What a connection names to create, drop and list databases; empty where
    // there is none to connect to.
    virtual QString maintenanceDatabase() const = 0;
};

class SqliteDialect final : public SqlDialect {
public:
    Dialect kind() const override { return Dialect::Sqlite; }
    QString beginStatement() const override;
    bool failedCommitStaysOpen() const override { return true; }
    bool streamsRows() const override { return true; }
    void lockForWrite(const Database& db, const QString& what) const override;
    QString forUpdateClause() const override { return {}; }
    QString roundExpr(const QString& expr, int decimals) const override;
    QString digitsNumberExpr(const QString& text) const override;
    QString codeOrderExpr(const QString& text) const override;
    bool insertRows(QSqlQuery& q, const QString& table, const QStringList& columns,
                    const QList<QVariantList>& rows) const override;
    void preparePosting(Database& db) const override;
    qint64 takePostingSet(Database& db, const QString& condition, const QVariantList& params,
                          const QString& operatorName) const override;
    QString postingLinesJoin() const override;
    void flagPostedSet(Database& db, const QString& condition, const QVariantList& params,
                       const QString& operatorName) const override;
    void writeCopy(Database& source, const QString& kind, const QStringList& tables, const QString& file,
                   const TableProgress& progress,
                   const std::function<void(Bulk::SqliteFile&, const QMap<QString, qint64>&)>& finish) const override;
    bool adoptCopyFile(Engine& engine, const QString& file, const QString& dbName,
                       const std::function<bool(const QString& path)>& accept) const override;
    void loadCopy(Database& target, const QString& file, const QString& kind, const QStringList& tables,
                  const TableProgress& progress,
                  const std::function<void(const QString& table, qint64 rows)>& rowsLoaded) const override;
    QString maintenanceDatabase() const override { return {}; }
};

class PostgresDialect final : public SqlDialect {
public:
    Dialect kind() const override { return Dialect::Postgres; }
    QString beginStatement() const override;
    bool failedCommitStaysOpen() const override { return false; }
    bool streamsRows() const override { return false; }
    void lockForWrite(const Database& db, const QString& what) const override;
    QString forUpdateClause() const override;
    QString roundExpr(const QString& expr, int decimals) const override;
    QString digitsNumberExpr(const QString& text) const override;
    QString codeOrderExpr(const QString& text) const override;
    bool insertRows(QSqlQuery& q, const QString& table, const QStringList& columns,
                    const QList<QVariantList>& rows) const override;
    void preparePosting(Database& db) const override;
    qint64 takePostingSet(Database& db, const QString& condition, const QVariantList& params,
                          const QString& operatorName) const override;
    QString postingLinesJoin() const override;
    void flagPostedSet(Database& db, const QString& condition, const QVariantList& params,
                       const QString& operatorName) const override;
    void writeCopy(Database& source, const QString& kind, const QStringList& tables, const QString& file,
                   const TableProgress& progress,
                   const std::function<void(Bulk::SqliteFile&, const QMap<QString, qint64>&)>& finish) const override;
    bool adoptCopyFile(Engine& engine, const QString& file, const QString& dbName,
                       const std::function<bool(const QString& path)>& accept) const override;
    void loadCopy(Database& target, const QString& file, const QString& kind, const QStringList& tables,
                  const TableProgress& progress,
                  const std::function<void(const QString& table, qint64 rows)>& rowsLoaded) const override;
    QString maintenanceDatabase() const override { return QStringLiteral("postgres"); }
};

// The statements of a schema as a backup copy file holds them.
SchemaStatements BackupFileSchema(const QString& kind);
