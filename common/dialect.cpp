#include "common/dialect.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "common/bulkcopy.h"
#include "common/database.h"
#include "common/engine.h"
#include "common/errors.h"
#include "common/initializer.h"
#include "common/schemascript.h"

const SqlDialect& SqlDialect::of(Dialect kind)
{
    static const SqliteDialect sqlite;
    static const PostgresDialect postgres;
    if (kind == Dialect::Postgres)
        return postgres;
    return sqlite;
}

QVariant SqlDialect::bindable(const QVariant& v)
{
    return v.typeId() == QMetaType::QString && v.toString().isNull() ? QVariant(QString(QLatin1String(""))) : v;
}

SchemaStatements SqlDialect::schemaStatements(const QString& script) const
{
    static const QRegularExpression index(QStringLiteral("^create\\s+(?:unique\\s+)?index\\s+([a-z_0-9]+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    SchemaStatements s;
    for (const QString& stmt : ScriptStatements(script, kind())) {
        const QRegularExpressionMatch m = index.match(stmt);
        if (m.hasMatch()) {
            s.indexes << stmt;
            s.indexNames << m.captured(1).toLower();
        } else {
            s.tables << stmt;
        }
    }
    return s;
}

SchemaStatements BackupFileSchema(const QString& kind)
{
    return SqlDialect::of(Dialect::Sqlite).schemaStatements(Initializer::SchemaScript(kind));
}

namespace {

// The columns both sides have, in the source's order.
QStringList commonColumns(const QStringList& from, const QStringList& to)
{
    QStringList cols;
    for (const QString& c : from)
        if (to.contains(c))
            cols << c;
    return cols;
}

QStringList columnsOf(const QSqlRecord& record)
{
    QStringList cols;
    for (int i = 0; i < record.count(); ++i)
        cols << record.fieldName(i);
    return cols;
}

void run(QSqlQuery& q, const QString& sql)
{
    if (!q.exec(sql)) {
        QString t = q.lastError().databaseText().trimmed();
        throw DbError(t.isEmpty() ? q.lastError().text().trimmed() : t);
    }
}

void report(const SqlDialect::TableProgress& progress, int done)
{
    if (progress)
        progress(done);
}

// The schema laid, the rows loaded by loadRows, the indexes built after them:
// one transaction that either makes the whole database or nothing.
void layAndLoad(Database& target, const SqlDialect& dialect, const QString& kind,
                const std::function<void()>& settings, const std::function<void()>& loadRows)
{
    Transaction t(target);
    settings();
    const SchemaStatements schema = dialect.schemaStatements(Initializer::SchemaScript(kind));
    for (const QString& stmt : schema.tables)
        target.exec(stmt);
    loadRows();
    for (const QString& stmt : schema.indexes)
        target.exec(stmt);
    t.commit();
}

} // namespace

// ---- SQLite ---------------------------------------------------------------------

// Take the write lock at once, so that two writers queue on the busy timeout
// instead of failing when the reader upgrades.
QString SqliteDialect::beginStatement() const { return QStringLiteral("BEGIN IMMEDIATE"); }

// BEGIN IMMEDIATE already admits one writer per database file.
void SqliteDialect::lockForWrite(const Database&, const QString&) const {}

QString SqliteDialect::roundExpr(const QString& expr, int decimals) const
{
    return QStringLiteral("round(%1,%2)").arg(expr).arg(decimals);
}

QString SqliteDialect::digitsNumberExpr(const QString& text) const
{
    return QStringLiteral("(case when trim(%1)<>'' and length(trim(%1))<=18 and trim(%1) not glob '*[^0-9]*' "
                          "then cast(trim(%1) as integer) else 0 end)")
        .arg(text);
}

// Text compares byte by byte unless a column says otherwise: UTF-8 bytes keep code point order.
QString SqliteDialect::codeOrderExpr(const QString& text) const { return text; }

bool SqliteDialect::insertRows(QSqlQuery& q, const QString& table, const QStringList& columns,
                               const QList<QVariantList>& rows) const
{
    if (Bulk::InsertRowsToSqlite(q.driver(), table, columns, rows))
        return true;
    // Several rows to a statement, prepared once and run for each full group:
    // what each run costs besides its rows is paid once per group. The rest
    // go one at a time through a statement of one row.
    const int ncols = int(columns.size());
    const int perStatement = qBound(1, 999 / qMax(1, ncols), 50);
    const QString one = '(' + QStringList(ncols, QStringLiteral("?")).join(',') + ')';
    const QString head = QStringLiteral("insert into %1(%2) values").arg(table, columns.join(','));
    qsizetype r = 0;
    if (rows.size() >= perStatement) {
        if (!q.prepare(head + QStringList(perStatement, one).join(',')))
            return false;
        for (; r + perStatement <= rows.size(); r += perStatement) {
            for (int k = 0; k < perStatement; ++k)
                for (int c = 0; c < ncols; ++c)
                    q.bindValue(k * ncols + c, bindable(rows.at(r + k).at(c)));
            if (!q.exec())
                return false;
        }
    }
    if (r == rows.size())
        return true;
    if (!q.prepare(head + one))
        return false;
    for (; r < rows.size(); ++r) {
        for (int c = 0; c < ncols; ++c)
            q.bindValue(c, bindable(rows.at(r).at(c)));
        if (!q.exec())
            return false;
    }
    return true;
}

void SqliteDialect::preparePosting(Database&) const {}

// The writer transaction holds the whole file: the set is read here and
// flagged at the end by the same condition, which still names exactly it.
qint64 SqliteDialect::takePostingSet(Database& db, const QString& condition, const QVariantList& params,
                                     const QString&) const
{
    return db.exec(QStringLiteral("insert into posting_set(pid) select pid from zz_pzmaster where ") + condition, params)
        .numRowsAffected();
}

QString SqliteDialect::postingLinesJoin() const
{
    return QStringLiteral("from posting_set p cross join zz_pzdetail d where d.pid=p.pid ");
}

void SqliteDialect::flagPostedSet(Database& db, const QString& condition, const QVariantList& params,
                                  const QString& operatorName) const
{
    db.exec(QStringLiteral("update zz_pzmaster set regflag=1,regpsn=? where ") + condition,
            QVariantList{operatorName} + params);
}

// VACUUM INTO reads the database in one read transaction and writes it afresh
// (compact, in rollback-journal mode) - the online snapshot at the speed of a
// file copy. The row counts are taken from the copy itself.
void SqliteDialect::writeCopy(Database& source, const QString&, const QStringList& tables, const QString& file,
                              const TableProgress& progress,
                              const std::function<void(Bulk::SqliteFile&, const QMap<QString, qint64>&)>& finish) const
{
    source.exec(QStringLiteral("vacuum into ?"), {file});
    Bulk::SqliteFile out(file, Bulk::SqliteFile::Mode::ReadWrite);
    out.exec(QStringLiteral("pragma journal_mode=off; pragma synchronous=off; begin"));
    QMap<QString, qint64> rows;
    for (int t = 0; t < tables.size(); ++t) {
        const QString& table = tables[t];
        report(progress, t);
        if (out.columns(table).isEmpty())
            throw VelmarError(QStringLiteral("数据库%1缺少表%2").arg(source.name(), table));
        rows.insert(table, out.scalar(QStringLiteral("select count(*) from ") + table));
    }
    finish(out, rows);
    out.exec(QStringLiteral("commit"));
}

// A copy is already a database file: it is copied into place under the new
// name and handed to accept where it lies - the file that will be used is the
// one checked.
bool SqliteDialect::adoptCopyFile(Engine& engine, const QString& file, const QString& dbName,
                                  const std::function<bool(const QString& path)>& accept) const
{
    engine.createDatabase(dbName);
    HalfBuiltDatabase made(engine, dbName);
    QString path;
    {
        Database opened = engine.open(dbName);
        path = opened.handle().databaseName();
    }
    engine.endSessions(dbName);
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
    if (!QFile::copy(file, path))
        throw VelmarError(QStringLiteral("无法写入文件：") + path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!accept(path)) {
        made.drop();
        return false;
    }
    made.keep();
    return true;
}

// The rows by a plain insert-select from the copy attached to the connection.
void SqliteDialect::loadCopy(Database& target, const QString& file, const QString& kind, const QStringList& tables,
                             const TableProgress& progress,
                             const std::function<void(const QString& table, qint64 rows)>& rowsLoaded) const
{
    target.exec(QStringLiteral("attach database ? as bak"), {file});
    layAndLoad(target, *this, kind, [] {}, [&] {
        for (int i = 0; i < tables.size(); ++i) {
            const QString& table = tables[i];
            report(progress, i);
            QStringList copied;
            Query names = target.exec(QStringLiteral("select name from pragma_table_info(?, 'bak') order by cid"), {table});
            while (names.next())
                copied << names.str(0);
            const QString list = commonColumns(copied, columnsOf(target.handle().record(table))).join(',');
            rowsLoaded(table, target.exec(QStringLiteral("insert into main.%1(%2) select %2 from bak.%1").arg(table, list))
                                  .numRowsAffected());
        }
    });
    target.exec(QStringLiteral("detach database bak"));
}

// ---- PostgreSQL -------------------------------------------------------------------

QString PostgresDialect::beginStatement() const { return QStringLiteral("BEGIN"); }

void PostgresDialect::lockForWrite(const Database& db, const QString& what) const
{
    db.exec(QStringLiteral("select pg_advisory_xact_lock(hashtext(?))"), {what});
}

QString PostgresDialect::forUpdateClause() const { return QStringLiteral(" for update"); }

QString PostgresDialect::roundExpr(const QString& expr, int decimals) const
{
    return QStringLiteral("cast(round(cast(%1 as numeric),%2) as double precision)").arg(expr).arg(decimals);
}

QString PostgresDialect::digitsNumberExpr(const QString& text) const
{
    // translate() rather than a pattern: the sort of a busy account's book
    // evaluates this on every line, and a pattern costs three times as much.
    return QStringLiteral("(case when trim(%1)<>'' and length(trim(%1))<=18 and translate(trim(%1),'0123456789','')='' "
                          "then cast(trim(%1) as bigint) else 0 end)")
        .arg(text);
}

// A database created under a language's collation orders "A-1" and "A1" by
// that language's rules; codes are ordered as the programs order them.
QString PostgresDialect::codeOrderExpr(const QString& text) const { return QStringLiteral("(%1 collate \"C\")").arg(text); }

bool PostgresDialect::insertRows(QSqlQuery& q, const QString& table, const QStringList& columns,
                                 const QList<QVariantList>& rows) const
{
    // COPY: the rows as one stream of text, parsed by the server at its own
    // speed, every double in its shortest exact form. A failure is thrown.
    Bulk::CopyRowsToPostgres(q.driver(), table, columns, rows);
    return true;
}

// Each statement of a posting runs for a fraction of a second: compiling it to
// machine code first, as the server does for what it thinks costly, would take
// longer than it saves.
void PostgresDialect::preparePosting(Database& db) const { db.exec(QStringLiteral("set local jit = off")); }

// Flagging the vouchers is what fixes the set: the update locks each row it
// flags and hands on exactly those, one pass over the vouchers instead of a
// locking read and a second write.
qint64 PostgresDialect::takePostingSet(Database& db, const QString& condition, const QVariantList& params,
                                       const QString& operatorName) const
{
    return db.exec(QStringLiteral("with flagged as (update zz_pzmaster set regflag=1,regpsn=? where ") + condition
                       + QStringLiteral(" returning pid) insert into posting_set(pid) select pid from flagged"),
                   QVariantList{operatorName} + params)
        .numRowsAffected();
}

// Each voucher's lines through the line key, voucher by voucher: the month's
// lines are a small part of the year's, and the server, with no figures for
// the set, would read every line of the year to hash them ("offset 0" keeps it
// from folding the subquery back into such a join).
QString PostgresDialect::postingLinesJoin() const
{
    return QStringLiteral("from posting_set p cross join lateral (select kmcode,hscode,jje,dje,sl,wje from zz_pzdetail "
                          "where pid=p.pid offset 0) d ");
}

void PostgresDialect::flagPostedSet(Database&, const QString&, const QVariantList&, const QString&) const {}

// Every table read through COPY inside one repeatable-read transaction,
// written by the SQLite library straight into a fresh file.
void PostgresDialect::writeCopy(Database& source, const QString& kind, const QStringList& tables, const QString& file,
                                const TableProgress& progress,
                                const std::function<void(Bulk::SqliteFile&, const QMap<QString, qint64>&)>& finish) const
{
    QSqlDatabase src = source.handle();
    QSqlQuery s(src);
    run(s, QStringLiteral("begin transaction isolation level repeatable read read only"));
    try {
        // Doubles in their shortest exact text, also on servers older than 12.
        run(s, QStringLiteral("set local extra_float_digits to 3"));
        Bulk::SqliteFile out(file, Bulk::SqliteFile::Mode::Create);
        out.exec(QStringLiteral("pragma journal_mode=off; pragma synchronous=off; begin"));
        for (const QString& stmt : BackupFileSchema(kind).tables)
            out.exec(stmt);
        QMap<QString, qint64> rows;
        for (int t = 0; t < tables.size(); ++t) {
            const QString& table = tables[t];
            report(progress, t);
            const QStringList cols = commonColumns(columnsOf(src.record(table)), out.columns(table));
            if (cols.isEmpty())
                throw VelmarError(QStringLiteral("数据库%1缺少表%2").arg(source.name(), table));
            rows.insert(table, Bulk::PostgresToSqlite(src, table, cols, out));
        }
        // The secondary indexes are left out: they hold nothing the rows do not,
        // a restore builds them anyway, and they are a quarter of the file to
        // write and compress.
        finish(out, rows);
        out.exec(QStringLiteral("commit"));
    } catch (...) {
        QSqlQuery(src).exec(QStringLiteral("rollback"));
        throw;
    }
    QSqlQuery(src).exec(QStringLiteral("rollback"));
}

// A server database is never a file: the copy is always loaded row by row.
bool PostgresDialect::adoptCopyFile(Engine&, const QString&, const QString&,
                                    const std::function<bool(const QString&)>&) const
{
    return false;
}

// The rows through COPY.
void PostgresDialect::loadCopy(Database& target, const QString& file, const QString& kind, const QStringList& tables,
                               const TableProgress& progress,
                               const std::function<void(const QString& table, qint64 rows)>& rowsLoaded) const
{
    layAndLoad(
        target, *this, kind,
        // Waiting for each flush to disk buys nothing when the whole database is
        // made or not at all.
        [&] { target.exec(QStringLiteral("set local synchronous_commit to off")); },
        [&] {
            Bulk::SqliteFile in(file, Bulk::SqliteFile::Mode::ReadOnly);
            for (int i = 0; i < tables.size(); ++i) {
                const QString& table = tables[i];
                report(progress, i);
                const QStringList cols = commonColumns(in.columns(table), columnsOf(target.handle().record(table)));
                rowsLoaded(table, Bulk::SqliteToPostgres(in, table, cols, target.handle()));
            }
        });
}
