#include "common/database.h"

#include <QSqlError>
#include <QSqlRecord>
#include <QStringList>

struct DatabaseState {
    QSqlDatabase db;
    Dialect dialect = Dialect::Sqlite;
    QString name;
    QString connectionName;
    int depth = 0;
    bool failed = false; // an inner guard ended without commit: the outer one must roll back

    ~DatabaseState()
    {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
    }
};

static QString errorText(const QSqlError& e)
{
    QString t = e.databaseText().trimmed();
    if (t.isEmpty())
        t = e.text().trimmed();
    return t;
}

// ---- Query ----------------------------------------------------------------

bool Query::next() { return m_q && m_q->next(); }

int Query::indexOf(const QString& column) const
{
    if (!m_q)
        return -1;
    return m_q->record().indexOf(column);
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
    m_state->dialect = dialect;
    m_state->name = name;
    m_state->connectionName = db.connectionName();
}

Dialect Database::dialect() const { return m_state ? m_state->dialect : Dialect::Sqlite; }
QString Database::name() const { return m_state ? m_state->name : QString(); }
QSqlDatabase Database::handle() const { return m_state ? m_state->db : QSqlDatabase(); }

Query Database::exec(const QString& sql, const QVariantList& params) const
{
    if (!m_state || !m_state->db.isOpen())
        throw DbError(QStringLiteral("数据库未连接"));
    Query q;
    q.m_state = m_state;
    q.m_q = std::make_shared<QSqlQuery>(m_state->db);
    // Forward-only on PostgreSQL means the driver's single-row mode, where a second
    // statement on the connection cuts off the rows still unread; there the whole
    // result is fetched at once so that lookups may run while rows are read.
    q.m_q->setForwardOnly(m_state->dialect == Dialect::Sqlite);
    bool ok;
    if (params.isEmpty()) {
        ok = q.m_q->exec(sql);
    } else {
        ok = q.m_q->prepare(sql);
        if (ok) {
            for (const QVariant& v : params) {
                // A null QString is "no text", not SQL NULL: text columns hold ''.
                if (v.typeId() == QMetaType::QString && v.toString().isNull())
                    q.m_q->addBindValue(QString(QLatin1String("")));
                else
                    q.m_q->addBindValue(v);
            }
            ok = q.m_q->exec();
        }
    }
    if (!ok)
        throw DbError(errorText(q.m_q->lastError()));
    return q;
}

QVariant Database::scalar(const QString& sql, const QVariantList& params) const
{
    Query q = exec(sql, params);
    if (!q.next())
        return {};
    return q.value(0);
}

void Database::execScript(const QString& script) const
{
    QString cleaned;
    for (const QString& line : script.split('\n')) {
        if (line.trimmed().startsWith(QLatin1String("--")))
            continue;
        cleaned += line + '\n';
    }
    for (const QString& stmt : cleaned.split(';')) {
        if (!stmt.trimmed().isEmpty())
            exec(stmt.trimmed());
    }
}

void Database::begin()
{
    if (!m_state)
        throw DbError(QStringLiteral("数据库未连接"));
    if (m_state->depth == 0) {
        // SQLite: take the write lock at once, so that two writers queue on the
        // busy timeout instead of failing when the reader upgrades.
        exec(m_state->dialect == Dialect::Sqlite ? QStringLiteral("BEGIN IMMEDIATE")
                                                : QStringLiteral("BEGIN"));
        m_state->failed = false;
    }
    ++m_state->depth;
}

void Database::commit()
{
    if (!m_state || m_state->depth == 0)
        return;
    if (--m_state->depth == 0) {
        if (m_state->failed) {
            m_state->failed = false;
            exec(QStringLiteral("ROLLBACK"));
            throw DbError(QStringLiteral("事务已回滚"));
        }
        exec(QStringLiteral("COMMIT"));
    }
}

void Database::rollback()
{
    if (!m_state || m_state->depth == 0)
        return;
    if (--m_state->depth == 0) {
        m_state->failed = false;
        try {
            exec(QStringLiteral("ROLLBACK"));
        } catch (const DbError&) {
            // the connection may already be gone; nothing was committed
        }
    } else {
        m_state->failed = true;
    }
}

bool Database::inTransaction() const { return m_state && m_state->depth > 0; }

void Database::lockForWrite(const QString& what) const
{
    // SQLite's BEGIN IMMEDIATE already admits one writer per database file.
    if (dialect() == Dialect::Postgres)
        exec(QStringLiteral("select pg_advisory_xact_lock(hashtext(?))"), {what});
}

QString Database::roundExpr(const QString& expr, int decimals) const
{
    if (dialect() == Dialect::Postgres)
        return QStringLiteral("cast(round(cast(%1 as numeric),%2) as double precision)").arg(expr).arg(decimals);
    return QStringLiteral("round(%1,%2)").arg(expr).arg(decimals);
}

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
    if (m_state)
        m_state->db.close();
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
    m_done = true;
    m_db.commit();
}
