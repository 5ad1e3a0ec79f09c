#include "common/database.h"
#include "common/schemascript.h"

#include <QSqlError>
#include <QSqlRecord>
#include <QStringList>
#include <utility>

struct DatabaseState {
    QSqlDatabase db;
    const SqlDialect* dialect = &SqlDialect::of(Dialect::Sqlite);
    QString name;
    QString connectionName;
    int depth = 0;
    bool failed = false; // an inner guard ended without commit: the outer one must roll back
    bool suspect = false; // a statement failed: the connection may have been lost
    bool closed = false;  // closed on purpose: stays closed
    // The program's shared claim on the database, given back once the
    // connection is closed (members go after the destructor's body).
    std::shared_ptr<void> claim;

    // Before the next statement outside a transaction, after a failure: a
    // connection the server dropped (restarted, timed out, ended by an
    // administrator) is opened again, so the program carries on once the
    // server is back instead of failing every command until it restarts.
    void reviveIfLost()
    {
        if (!suspect || depth > 0 || closed)
            return;
        // The driver may have closed a connection it found broken.
        if (db.isOpen()) {
            QSqlQuery probe(db);
            if (probe.exec(QStringLiteral("select 1"))) {
                suspect = false;
                return;
            }
        }
        db.close();
        if (!db.open())
            throw DbError(QStringLiteral("数据库连接已断开(") + errorTextOf(db.lastError()) + ')');
        suspect = false;
    }
    // Ends the outermost transaction whatever the statement answers (the
    // connection may already be gone); afterwards none is open.
    void endTransaction(const QString& statement)
    {
        QSqlQuery q(db);
        if (!q.exec(statement))
            suspect = true;
        depth = 0;
        failed = false;
    }
    static QString errorTextOf(const QSqlError& e)
    {
        QString t = e.databaseText().trimmed();
        if (t.isEmpty())
            t = e.text().trimmed();
        return t;
    }
    // A statement failed. PostgreSQL aborts the whole transaction here and
    // would answer its COMMIT with a silent rollback; the commit must say so
    // on both engines.
    [[noreturn]] void fail(const QSqlQuery& q)
    {
        suspect = true;
        if (depth > 0)
            failed = true;
        throw DbError(errorTextOf(q.lastError()));
    }

    ~DatabaseState()
    {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
    }
};

static QVariant bindable(const QVariant& v) { return SqlDialect::bindable(v); }

// ---- Query ----------------------------------------------------------------

bool Query::next() { return m_q && m_q->next(); }

int Query::indexOf(const QString& column) const
{
    // A name the statement does not return is a mistake in the code, not an
    // empty value: reading on would hide a misspelt column.
    const int at = m_q ? m_q->record().indexOf(column) : -1;
    if (at < 0)
        throw DbError(QStringLiteral("查询结果中没有列 ") + column);
    return at;
}

QVariant Query::value(int index) const
{
    if (!m_q || index < 0)
        return {};
    return m_q->value(index);
}

QVariant Query::value(const QString& column) const { return value(indexOf(column)); }

QString Query::str(int index) const
{
    const QVariant v = value(index);
    return v.isNull() ? QString() : v.toString();
}
qint64 Query::i(int index) const
{
    const QVariant v = value(index);
    if (v.isNull())
        return 0;
    bool ok = false;
    qint64 n = v.toLongLong(&ok);
    if (!ok)
        n = qint64(v.toDouble());
    return n;
}
double Query::d(int index) const
{
    const QVariant v = value(index);
    return v.isNull() ? 0.0 : v.toDouble();
}
QString Query::str(const QString& c) const { return str(indexOf(c)); }
qint64 Query::i(const QString& c) const { return i(indexOf(c)); }
double Query::d(const QString& c) const { return d(indexOf(c)); }
bool Query::b(const QString& c) const
{
    const QVariant v = value(c);
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString s = v.toString().trimmed().toLower();
    return !(s.isEmpty() || s == "0" || s == "false" || s == "f");
}
int Query::columnCount() const { return m_q ? m_q->record().count() : 0; }
QString Query::columnName(int index) const { return m_q ? m_q->record().fieldName(index) : QString(); }
qint64 Query::numRowsAffected() const { return m_q ? m_q->numRowsAffected() : 0; }

// ---- Database -------------------------------------------------------------

Database::Database(QSqlDatabase db, Dialect dialect, const QString& name)
    : m_state(std::make_shared<DatabaseState>())
{
    m_state->db = db;
    m_state->dialect = &SqlDialect::of(dialect);
    m_state->name = name;
    m_state->connectionName = db.connectionName();
}

const SqlDialect& Database::dialect() const { return m_state ? *m_state->dialect : SqlDialect::of(Dialect::Sqlite); }
QString Database::name() const { return m_state ? m_state->name : QString(); }
QSqlDatabase Database::handle() const { return m_state ? m_state->db : QSqlDatabase(); }

// The state of a connection ready for a statement, opened again if the server dropped it.
static DatabaseState& openState(const std::shared_ptr<DatabaseState>& state)
{
    if (state)
        state->reviveIfLost();
    if (!state || !state->db.isOpen())
        throw DbError(QStringLiteral("数据库未连接"));
    return *state;
}

Query Database::exec(const QString& sql, const QVariantList& params) const
{
    openState(m_state);
    Query q;
    q.m_state = m_state;
    q.m_q = std::make_shared<QSqlQuery>(m_state->db);
    // Forward-only on PostgreSQL means the driver's single-row mode, where a second
    // statement on the connection cuts off the rows still unread; there the whole
    // result is fetched at once so that lookups may run while rows are read.
    q.m_q->setForwardOnly(m_state->dialect->streamsRows());
    bool ok;
    if (params.isEmpty()) {
        ok = q.m_q->exec(sql);
    } else {
        ok = q.m_q->prepare(sql);
        if (ok) {
            for (const QVariant& v : params)
                q.m_q->addBindValue(bindable(v));
            ok = q.m_q->exec();
        }
    }
    if (!ok)
        m_state->fail(*q.m_q);
    return q;
}

void Database::insertRows(const QString& table, const QStringList& columns, const QList<QVariantList>& rows) const
{
    if (rows.isEmpty())
        return;
    DatabaseState& state = openState(m_state);
    // The statement outlives the transaction, so that a failed one is rolled
    // back before the server is asked to free the statement.
    QSqlQuery q(state.db);
    Database self = *this;
    Transaction all(self);
    if (!state.dialect->insertRows(q, table, columns, rows))
        state.fail(q);
    all.commit();
}

QVariant Database::scalar(const QString& sql, const QVariantList& params) const
{
    Query q = exec(sql, params);
    if (!q.next())
        return {};
    return q.value(0);
}

QStringList ScriptStatements(const QString& script, Dialect dialect)
{
    QString cleaned;
    // "--@sqlite <statement>" is a statement for SQLite alone, "--@postgres
    // <statement>" one for PostgreSQL alone; any other line beginning "--" is a comment.
    const std::pair<QLatin1String, Dialect> onlyFor[] = {{QLatin1String("--@sqlite "), Dialect::Sqlite},
                                                         {QLatin1String("--@postgres "), Dialect::Postgres}};
    for (const QString& line : script.split('\n')) {
        const QString trimmed = line.trimmed();
        for (const auto& [mark, engine] : onlyFor)
            if (engine == dialect && trimmed.startsWith(mark))
                cleaned += trimmed.mid(mark.size()) + '\n';
        if (trimmed.startsWith(QLatin1String("--")))
            continue;
        cleaned += line + '\n';
    }
    QStringList statements;
    for (const QString& stmt : cleaned.split(';')) {
        if (!stmt.trimmed().isEmpty())
            statements << stmt.trimmed();
    }
    return statements;
}

void Database::execScript(const QString& script) const
{
    for (const QString& stmt : ScriptStatements(script, dialect().kind()))
        exec(stmt);
}

void Database::begin()
{
    if (!m_state)
        throw DbError(QStringLiteral("数据库未连接"));
    if (m_state->depth == 0) {
        exec(m_state->dialect->beginStatement());
        m_state->failed = false;
    }
    ++m_state->depth;
}

void Database::commit()
{
    if (!m_state || m_state->depth == 0)
        return;
    if (m_state->depth > 1) {
        --m_state->depth;
        return;
    }
    // The outermost guard: the transaction ends here whatever COMMIT answers.
    // A COMMIT that fails (a deferred check, a busy SQLite file, a lost
    // server) is rolled back, so the connection is never left inside it.
    if (m_state->failed) {
        m_state->endTransaction(QStringLiteral("ROLLBACK"));
        throw DbError(QStringLiteral("事务已回滚"));
    }
    try {
        exec(QStringLiteral("COMMIT"));
    } catch (const DbError&) {
        // PostgreSQL has ended the transaction with the failed COMMIT; SQLite
        // keeps it open until it is rolled back.
        if (m_state->dialect->failedCommitStaysOpen())
            m_state->endTransaction(QStringLiteral("ROLLBACK"));
        m_state->depth = 0;
        m_state->failed = false;
        throw;
    }
    m_state->depth = 0;
    m_state->failed = false;
}

void Database::rollback()
{
    if (!m_state || m_state->depth == 0)
        return;
    if (m_state->depth > 1) {
        --m_state->depth;
        m_state->failed = true;
        return;
    }
    m_state->endTransaction(QStringLiteral("ROLLBACK"));
}

bool Database::inTransaction() const { return m_state && m_state->depth > 0; }

void Database::lockForWrite(const QString& what) const { dialect().lockForWrite(*this, what); }

static QString escapeLike(const QString& s)
{
    QString r;
    r.reserve(s.size() + 4);
    for (QChar c : s) {
        if (c == '!' || c == '%' || c == '_')
            r += '!';
        r += c;
    }
    return r;
}

QString Database::likePrefix(const QString& prefix) { return escapeLike(prefix) + '%'; }
QString Database::likeContains(const QString& text) { return '%' + escapeLike(text) + '%'; }
// "!" rather than a backslash: both engines read '\\' in a literal as two characters.
QString Database::likeEscapeClause() { return QStringLiteral(" escape '!'"); }

void Database::close()
{
    if (m_state) {
        m_state->closed = true;
        m_state->db.close();
        m_state->claim.reset();
    }
}

void Database::holdClaim(std::shared_ptr<void> claim)
{
    if (m_state)
        m_state->claim = std::move(claim);
}

// ---- Transaction ----------------------------------------------------------

Transaction::Transaction(Database& db) : m_db(db) { m_db.begin(); }

Transaction::~Transaction()
{
    if (!m_done)
        m_db.rollback();
}

void Transaction::commit()
{
    // Done only once the commit went through. A failed one has already rolled
    // the transaction back, so the destructor's rollback finds nothing open.
    m_db.commit();
    m_done = true;
}
