#include "common/bulkcopy.h"

#include <QSqlDriver>
#include <QVariant>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <string>
#include <vector>

#include "common/errors.h"

namespace Bulk {

namespace {

QString sqliteError(sqlite3* db)
{
    return QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
}

class Statement {
public:
    Statement(sqlite3* db, const QString& sql) : m_db(db)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_st, nullptr) != SQLITE_OK)
            throw DbError(sqliteError(db));
    }
    ~Statement() { sqlite3_finalize(m_st); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    operator sqlite3_stmt*() const { return m_st; }

    void bind(int i, const QString& text)
    {
        const QByteArray b = text.toUtf8();
        sqlite3_bind_text(m_st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    // One step; true while it gives a row.
    bool step()
    {
        const int rc = sqlite3_step(m_st);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            throw DbError(sqliteError(m_db));
        return false;
    }
    void reset() { sqlite3_reset(m_st); }
    QString text(int c) const
    {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_st, c)),
                                 sqlite3_column_bytes(m_st, c));
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_st = nullptr;
};

// ---- PostgreSQL side -------------------------------------------------------------

PGconn* connectionOf(const QSqlDriver* driver)
{
    const QVariant v = driver ? driver->handle() : QVariant();
    // The driver names the type by its typedef or by the struct behind it.
    const bool pg = v.isValid() && (qstrcmp(v.typeName(), "PGconn*") == 0 || qstrcmp(v.typeName(), "pg_conn*") == 0);
    if (!pg || !*static_cast<PGconn* const*>(v.constData()))
        throw DbError(QStringLiteral("数据库连接不可用"));
    return *static_cast<PGconn* const*>(v.constData());
}

PGconn* connectionOf(const QSqlDatabase& db) { return connectionOf(db.driver()); }

QString pgError(PGconn* conn) { return QString::fromUtf8(PQerrorMessage(conn)).trimmed(); }

QString copyColumns(const QStringList& columns) { return columns.join(','); }

// Takes every result left on the connection; the last error, if any.
QString drainResults(PGconn* conn)
{
    QString error;
    while (PGresult* r = PQgetResult(conn)) {
        const ExecStatusType s = PQresultStatus(r);
        if (s == PGRES_COPY_OUT) {
            // Still streaming: read the rest away.
            char* buf = nullptr;
            while (PQgetCopyData(conn, &buf, 0) > 0)
                PQfreemem(buf);
        } else if (s == PGRES_COPY_IN) {
            PQputCopyEnd(conn, "abandoned");
        } else if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
            error = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        }
        PQclear(r);
    }
    return error;
}

// Starts a COPY and checks that the server took it.
void startCopy(PGconn* conn, const QString& sql, ExecStatusType expected)
{
    PGresult* r = PQexec(conn, sql.toUtf8().constData());
    const bool ok = PQresultStatus(r) == expected;
    const QString error = ok ? QString() : QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    PQclear(r);
    if (!ok) {
        drainResults(conn);
        throw DbError(error.isEmpty() ? pgError(conn) : error);
    }
}

// Ends the COPY: the server's verdict on it, thrown when it failed.
void finishCopy(PGconn* conn)
{
    const QString error = drainResults(conn);
    if (!error.isEmpty())
        throw DbError(error);
}

// A COPY left by an exception is ended, so the connection can roll back.
class CopyGuard {
public:
    explicit CopyGuard(PGconn* conn, bool in) : m_conn(conn), m_in(in) {}
    ~CopyGuard()
    {
        if (m_done)
            return;
        if (m_in)
            PQputCopyEnd(m_conn, "abandoned");
        drainResults(m_conn);
    }
    void done() { m_done = true; }

private:
    PGconn* m_conn;
    bool m_in;
    bool m_done = false;
};

// ---- value conversion ------------------------------------------------------------

// How SQLite stores a value given to a column of this declared type.
enum class Affinity { Integer, Real, Numeric, Text };

Affinity affinityOf(const QString& declared)
{
    const QString t = declared.toLower();
    if (t.contains(QLatin1String("int")))
        return Affinity::Integer;
    if (t.contains(QLatin1String("char")) || t.contains(QLatin1String("clob")) || t.contains(QLatin1String("text")))
        return Affinity::Text;
    if (t.contains(QLatin1String("real")) || t.contains(QLatin1String("floa")) || t.contains(QLatin1String("doub")))
        return Affinity::Real;
    return Affinity::Numeric;
}

// COPY's text form: "\N" for NULL, backslash escapes for the rest.
void unescapeCopy(const char* s, const char* end, std::string& out)
{
    out.clear();
    while (s < end) {
        char c = *s++;
        if (c != '\\' || s == end) {
            out += c;
            continue;
        }
        c = *s++;
        switch (c) {
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'v': out += '\v'; break;
        case 'x': {
            int v = 0, n = 0;
            while (n < 2 && s < end && std::isxdigit(static_cast<unsigned char>(*s))) {
                v = v * 16 + (std::isdigit(static_cast<unsigned char>(*s)) ? *s - '0' : (std::tolower(*s) - 'a' + 10));
                ++s;
                ++n;
            }
            if (n == 0)
                out += 'x';
            else
                out += char(v);
            break;
        }
        default:
            if (c >= '0' && c <= '7') {
                int v = c - '0';
                for (int n = 1; n < 3 && s < end && *s >= '0' && *s <= '7'; ++n)
                    v = v * 8 + (*s++ - '0');
                out += char(v);
            } else {
                out += c;
            }
        }
    }
}

void escapeCopy(const char* s, int n, std::string& out)
{
    for (const char* end = s + n; s < end; ++s) {
        switch (*s) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += *s;
        }
    }
}

// Binds the text the way the column would store it, numbers parsed exactly
// (shortest round trip), so a value comes back bit for bit.
void bindTyped(sqlite3_stmt* st, int i, Affinity a, const char* s, const char* end)
{
    if (a == Affinity::Integer || a == Affinity::Numeric) {
        qint64 v = 0;
        const auto r = std::from_chars(s, end, v);
        if (r.ec == std::errc() && r.ptr == end) {
            sqlite3_bind_int64(st, i, v);
            return;
        }
    }
    if (a == Affinity::Real || a == Affinity::Numeric) {
        double v = 0;
        const auto r = std::from_chars(s, end, v);
        if (r.ec == std::errc() && r.ptr == end && s != end) {
            sqlite3_bind_double(st, i, v);
            return;
        }
    }
    sqlite3_bind_text(st, i, s, int(end - s), SQLITE_STATIC);
}

} // namespace

// ---- SqliteFile ------------------------------------------------------------------

SqliteFile::SqliteFile(const QString& file, Mode mode)
{
    const int flags = mode == Mode::ReadOnly    ? SQLITE_OPEN_READONLY
                      : mode == Mode::ReadWrite ? SQLITE_OPEN_READWRITE
                                                : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    // One thread at a time uses the file: the library's own locking of each
    // call costs some 7% of a bulk copy.
    if (sqlite3_open_v2(file.toUtf8().constData(), &m_db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        const QString e = sqliteError(m_db);
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DbError(e);
    }
    sqlite3_extended_result_codes(m_db, 1);
}

SqliteFile::~SqliteFile() { sqlite3_close_v2(m_db); }

QString SqliteFile::error() const { return sqliteError(m_db); }

void SqliteFile::exec(const QString& sql)
{
    char* err = nullptr;
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString e = err ? QString::fromUtf8(err) : error();
        sqlite3_free(err);
        throw DbError(e);
    }
}

qint64 SqliteFile::scalar(const QString& sql)
{
    Statement st(m_db, sql);
    return st.step() ? sqlite3_column_int64(st, 0) : 0;
}

QStringList SqliteFile::columns(const QString& table)
{
    Statement st(m_db, QStringLiteral("select name from pragma_table_info(?) order by cid"));
    st.bind(1, table);
    QStringList cols;
    while (st.step())
        cols << st.text(0);
    return cols;
}

void SqliteFile::insertPairs(const QString& table, const QList<std::pair<QString, QString>>& pairs)
{
    Statement st(m_db, QStringLiteral("insert into %1 values(?,?)").arg(table));
    for (const auto& [item, value] : pairs) {
        st.bind(1, item);
        st.bind(2, value);
        st.step();
        st.reset();
    }
}

QStringList SqliteFile::schemaSignature(const QStringList& skip)
{
    Statement objects(m_db, QStringLiteral("select type, name, tbl_name, sql from sqlite_master "
                                           "where name not like 'sqlite!_%' escape '!' order by type, name"));
    Statement tableInfo(m_db, QStringLiteral("select name, lower(type), \"notnull\", dflt_value, pk "
                                             "from pragma_table_info(?) order by cid"));
    Statement indexList(m_db, QStringLiteral("select \"unique\" from pragma_index_list(?) where name=?"));
    Statement indexInfo(m_db, QStringLiteral("select name from pragma_index_info(?) order by seqno"));
    QStringList sig;
    while (objects.step()) {
        const QString type = objects.text(0), name = objects.text(1), table = objects.text(2);
        if (skip.contains(name) || skip.contains(table))
            continue;
        QStringList parts{type, name, table};
        if (type == QLatin1String("table")) {
            tableInfo.bind(1, name);
            while (tableInfo.step())
                parts << QStringLiteral("%1 %2 %3 %4 %5").arg(tableInfo.text(0), tableInfo.text(1), tableInfo.text(2),
                                                             tableInfo.text(3), tableInfo.text(4));
            tableInfo.reset();
            // The definition as the engine keeps it: a CHECK, a COLLATE or a
            // generated column shows in no column list.
            parts << objects.text(3).simplified();
        } else if (type == QLatin1String("index")) {
            parts << objects.text(3).simplified();
            indexList.bind(1, table);
            indexList.bind(2, name);
            parts << (indexList.step() ? indexList.text(0) : QString());
            indexList.reset();
            indexInfo.bind(1, name);
            while (indexInfo.step())
                parts << indexInfo.text(0);
            indexInfo.reset();
        } else {
            parts << objects.text(3); // a view or trigger: its whole text
        }
        sig << parts.join('|');
    }
    return sig;
}

// ---- the copies ------------------------------------------------------------------

qint64 PostgresToSqlite(const QSqlDatabase& pg, const QString& table, const QStringList& columns, SqliteFile& out)
{
    PGconn* conn = connectionOf(pg);
    std::vector<Affinity> kinds;
    {
        Statement types(out.handle(), QStringLiteral("select name, type from pragma_table_info(?)"));
        types.bind(1, table);
        QMap<QString, QString> declared;
        while (types.step())
            declared.insert(types.text(0), types.text(1));
        for (const QString& c : columns)
            kinds.push_back(affinityOf(declared.value(c)));
    }
    // Rows go in several to a statement: what each execution costs besides
    // its rows (opening the table, the statement's start and end) is paid once
    // for all of them.
    const int ncols = int(columns.size());
    const int perStatement = qBound(1, sqlite3_limit(out.handle(), SQLITE_LIMIT_VARIABLE_NUMBER, -1) / ncols, 32);
    const QString row = '(' + QStringList(columns.size(), QStringLiteral("?")).join(',') + ')';
    const QString insertSql = QStringLiteral("insert into %1(%2) values").arg(table, copyColumns(columns));
    Statement one(out.handle(), insertSql + row);
    Statement many(out.handle(), insertSql + QStringList(perStatement, row).join(','));
    startCopy(conn, QStringLiteral("copy (select %1 from %2) to stdout").arg(copyColumns(columns), table),
              PGRES_COPY_OUT);
    CopyGuard guard(conn, false);

    // The rows of the statement under way: their buffers (kept until it has
    // run, as the values point into them) and their fields.
    struct Held {
        std::vector<char*> buffers;
        ~Held() { release(); }
        void release()
        {
            for (char* b : buffers)
                PQfreemem(b);
            buffers.clear();
        }
    } held;
    struct Span {
        const char* s;
        const char* end; // nullptr: NULL
    };
    std::vector<Span> fields(size_t(perStatement) * ncols);
    std::vector<std::string> unescaped(size_t(perStatement) * ncols);
    auto bindRow = [&](Statement& st, int first, const Span* f) {
        for (int c = 0; c < ncols; ++c) {
            if (!f[c].end)
                sqlite3_bind_null(st, first + c);
            else
                bindTyped(st, first + c, kinds[c], f[c].s, f[c].end);
        }
    };
    auto run = [](Statement& st) {
        st.step();
        st.reset();
    };
    qint64 rows = 0;
    int pending = 0;
    for (;;) {
        char* buf = nullptr;
        const int len = PQgetCopyData(conn, &buf, 0);
        if (len == -1)
            break;
        if (len < 0)
            throw DbError(pgError(conn));
        held.buffers.push_back(buf);
        const char* s = buf;
        const char* end = buf + len;
        if (end > s && end[-1] == '\n')
            --end;
        Span* f = &fields[size_t(pending) * ncols];
        for (int c = 0; c < ncols; ++c) {
            const char* from = s;
            while (s < end && *s != '\t')
                ++s;
            if (c < ncols - 1 && s == end)
                throw DbError(QStringLiteral("表%1的数据行不完整").arg(table));
            const char* fend = s;
            ++s; // past the tab
            if (fend - from == 2 && from[0] == '\\' && from[1] == 'N') {
                f[c] = {nullptr, nullptr};
            } else if (std::find(from, fend, '\\') == fend) {
                f[c] = {from, fend};
            } else {
                std::string& u = unescaped[size_t(pending) * ncols + c];
                unescapeCopy(from, fend, u);
                f[c] = {u.data(), u.data() + u.size()};
            }
        }
        ++rows;
        if (++pending == perStatement) {
            for (int r = 0; r < perStatement; ++r)
                bindRow(many, r * ncols + 1, &fields[size_t(r) * ncols]);
            run(many);
            held.release();
            pending = 0;
        }
    }
    for (int r = 0; r < pending; ++r) {
        bindRow(one, 1, &fields[size_t(r) * ncols]);
        run(one);
    }
    guard.done();
    finishCopy(conn);
    return rows;
}

qint64 SqliteToPostgres(SqliteFile& in, const QString& table, const QStringList& columns, const QSqlDatabase& pg)
{
    PGconn* conn = connectionOf(pg);
    Statement select(in.handle(), QStringLiteral("select %1 from %2").arg(copyColumns(columns), table));
    startCopy(conn, QStringLiteral("copy %1(%2) from stdin").arg(table, copyColumns(columns)), PGRES_COPY_IN);
    CopyGuard guard(conn, true);
    const int ncols = int(columns.size());
    std::string buf;
    constexpr size_t Chunk = 1 << 18;
    buf.reserve(Chunk + 4096);
    auto put = [&] {
        if (!buf.empty() && PQputCopyData(conn, buf.data(), int(buf.size())) != 1)
            throw DbError(pgError(conn));
        buf.clear();
    };
    qint64 rows = 0;
    char number[32];
    while (select.step()) {
        for (int c = 0; c < ncols; ++c) {
            if (c)
                buf += '\t';
            switch (sqlite3_column_type(select, c)) {
            case SQLITE_NULL: buf += "\\N"; break;
            case SQLITE_INTEGER: {
                const auto r = std::to_chars(number, number + sizeof number, sqlite3_column_int64(select, c));
                buf.append(number, r.ptr);
                break;
            }
            case SQLITE_FLOAT: {
                // Shortest text that reads back as the same double.
                const auto r = std::to_chars(number, number + sizeof number, sqlite3_column_double(select, c));
                buf.append(number, r.ptr);
                break;
            }
            default: {
                const char* t = reinterpret_cast<const char*>(sqlite3_column_text(select, c));
                escapeCopy(t, sqlite3_column_bytes(select, c), buf);
            }
            }
        }
        buf += '\n';
        ++rows;
        if (buf.size() >= Chunk)
            put();
    }
    put();
    guard.done();
    if (PQputCopyEnd(conn, nullptr) != 1)
        throw DbError(pgError(conn));
    finishCopy(conn);
    return rows;
}

void CopyRowsToPostgres(const QSqlDriver* pg, const QString& table, const QStringList& columns,
                        const QList<QVariantList>& rows)
{
    if (rows.isEmpty())
        return;
    PGconn* conn = connectionOf(pg);
    startCopy(conn, QStringLiteral("copy %1(%2) from stdin").arg(table, copyColumns(columns)), PGRES_COPY_IN);
    CopyGuard guard(conn, true);
    std::string buf;
    constexpr size_t Chunk = 1 << 18;
    buf.reserve(Chunk + 4096);
    auto put = [&] {
        if (!buf.empty() && PQputCopyData(conn, buf.data(), int(buf.size())) != 1)
            throw DbError(pgError(conn));
        buf.clear();
    };
    char number[32];
    const int ncols = int(columns.size());
    for (const QVariantList& row : rows) {
        for (int c = 0; c < ncols; ++c) {
            if (c)
                buf += '\t';
            const QVariant& v = row.at(c);
            switch (v.typeId()) {
            case QMetaType::UnknownType: buf += "\\N"; break;
            case QMetaType::Bool: buf += v.toBool() ? '1' : '0'; break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::Long: {
                const auto r = std::to_chars(number, number + sizeof number, v.toLongLong());
                buf.append(number, r.ptr);
                break;
            }
            case QMetaType::Double:
            case QMetaType::Float: {
                const auto r = std::to_chars(number, number + sizeof number, v.toDouble());
                buf.append(number, r.ptr);
                break;
            }
            default: {
                if (v.isNull() && v.typeId() != QMetaType::QString) {
                    buf += "\\N";
                    break;
                }
                const QByteArray t = v.toString().toUtf8();
                escapeCopy(t.constData(), int(t.size()), buf);
            }
            }
        }
        buf += '\n';
        if (buf.size() >= Chunk)
            put();
    }
    put();
    guard.done();
    if (PQputCopyEnd(conn, nullptr) != 1)
        throw DbError(pgError(conn));
    finishCopy(conn);
}

bool InsertRowsToSqlite(const QSqlDriver* driver, const QString& table, const QStringList& columns,
                        const QList<QVariantList>& rows)
{
    const QVariant handle = driver ? driver->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3* db = *static_cast<sqlite3* const*>(handle.constData());
    if (!db)
        throw DbError(QStringLiteral("数据库连接不可用"));
    if (rows.isEmpty())
        return true;
    // Bound straight from the values: the driver's own binding looks every
    // placeholder up by name, which on a statement of many rows costs more
    // than the insert itself. Several rows to a statement, as for the copies.
    const int ncols = int(columns.size());
    const int perStatement = qBound(1, sqlite3_limit(db, SQLITE_LIMIT_VARIABLE_NUMBER, -1) / qMax(1, ncols), 50);
    const QString row = '(' + QStringList(ncols, QStringLiteral("?")).join(',') + ')';
    const QString insertSql = QStringLiteral("insert into %1(%2) values").arg(table, copyColumns(columns));
    static const char16_t empty[] = u"";
    auto bindRow = [&](sqlite3_stmt* st, int first, const QVariantList& values) {
        for (int c = 0; c < ncols; ++c) {
            const QVariant& v = values.at(c);
            const int at = first + c;
            switch (v.typeId()) {
            case QMetaType::UnknownType: sqlite3_bind_null(st, at); break;
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Long: sqlite3_bind_int64(st, at, v.toLongLong()); break;
            case QMetaType::QByteArray: {
                const QByteArray& bytes = *static_cast<const QByteArray*>(v.constData());
                sqlite3_bind_blob(st, at, bytes.constData(), int(bytes.size()), SQLITE_STATIC);
                break;
            }
            case QMetaType::Double:
            case QMetaType::Float: sqlite3_bind_double(st, at, v.toDouble()); break;
            case QMetaType::QString: {
                // The text stays in the value until the statement has run.
                const QString& text = *static_cast<const QString*>(v.constData());
                sqlite3_bind_text16(st, at, text.isNull() ? static_cast<const void*>(empty) : text.utf16(), int(text.size() * 2), SQLITE_STATIC);
                break;
            }
            default:
                if (v.isNull()) {
                    sqlite3_bind_null(st, at);
                } else {
                    const QByteArray t = v.toString().toUtf8();
                    sqlite3_bind_text(st, at, t.constData(), int(t.size()), SQLITE_TRANSIENT);
                }
            }
        }
    };
    auto run = [](Statement& st) {
        st.step();
        st.reset();
        sqlite3_clear_bindings(st);
    };
    qsizetype r = 0;
    if (rows.size() >= perStatement) {
        Statement many(db, insertSql + QStringList(perStatement, row).join(','));
        for (; r + perStatement <= rows.size(); r += perStatement) {
            for (int k = 0; k < perStatement; ++k)
                bindRow(many, k * ncols + 1, rows.at(r + k));
            run(many);
        }
    }
    if (r < rows.size()) {
        Statement one(db, insertSql + row);
        for (; r < rows.size(); ++r) {
            bindRow(one, 1, rows.at(r));
            run(one);
        }
    }
    return true;
}

}
