#include "common/claims.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

#include "common/errors.h"

DatabaseClaim::DatabaseClaim(DatabaseClaim&& other) noexcept : m_release(std::exchange(other.m_release, {})) {}

DatabaseClaim& DatabaseClaim::operator=(DatabaseClaim&& other) noexcept
{
    if (this != &other) {
        release();
        m_release = std::exchange(other.m_release, {});
    }
    return *this;
}

void DatabaseClaim::release() noexcept
{
    if (!m_release)
        return;
    auto release = std::exchange(m_release, {});
    try {
        release();
    } catch (...) {
        // A claim that cannot be given back cleanly is given back by the
        // end of the process; the work it guarded is what matters.
    }
}

bool IsClaimedDatabaseName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^kvt(sys|demo|[0-9]{1,20})$"));
    return re.match(name).hasMatch();
}

namespace {

// "系统帐套", "帐套[001]", or the database's own name for anything else.
QString whatIs(const QString& name)
{
    if (name == QLatin1String("kvtsys"))
        return QStringLiteral("系统帐套");
    if (name == QLatin1String("kvtdemo"))
        return QStringLiteral("帐套[000]");
    if (IsClaimedDatabaseName(name))
        return QStringLiteral("帐套[") + name.mid(3) + ']';
    return QStringLiteral("数据库") + name;
}

} // namespace

QString InUseRefusal(const QString& name)
{
    return whatIs(name) + QStringLiteral("正在使用中，请先退出使用该帐套的程序");
}

QString ClaimedRefusal(const QString& name)
{
    return whatIs(name) + QStringLiteral("正在恢复或维护，请稍后再试");
}

namespace ClaimFile {

namespace {

// Open-file-description locks rather than flock(): a flock() lock that fails
// to become exclusive has already let go of its shared lock on Linux, so a
// refused claim would leave the process's connections unprotected for a
// moment. These change type in one step or not at all, and, like flock(),
// belong to the open file, not to the process, so they work between threads.
bool setLock(int fd, short type)
{
    struct flock l{};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = 0;
    l.l_len = 0;
    return fcntl(fd, F_OFD_SETLK, &l) == 0;
}

struct Entry {
    int fd = -1;
    int shared = 0;
    int exclusive = 0;
};

QMutex& mutex()
{
    static QMutex m;
    return m;
}

QHash<QString, Entry>& entries()
{
    static QHash<QString, Entry> e;
    return e;
}

int openClaimFile(const QString& path)
{
    // Owner-only, like the database beside it. The file is never removed:
    // a process that opened it a moment before would lock a file nobody
    // else sees any more.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        throw VelmarError(QStringLiteral("无法打开文件：") + path);
    return fd;
}

// With the mutex held.
void forgetIfUnused(const QString& path)
{
    auto it = entries().find(path);
    if (it == entries().end() || it->shared > 0 || it->exclusive > 0)
        return;
    ::close(it->fd);
    entries().erase(it);
}

} // namespace

std::shared_ptr<void> shared(const QString& path, const QString& dbName)
{
    QMutexLocker lock(&mutex());
    auto it = entries().find(path);
    if (it == entries().end()) {
        const int fd = openClaimFile(path);
        if (!setLock(fd, F_RDLCK)) {
            ::close(fd);
            throw VelmarError(ClaimedRefusal(dbName));
        }
        it = entries().insert(path, Entry{fd, 0, 0});
    }
    // A connection opened under this process's own exclusive claim is the
    // claimant's own work (an emptying needs its set open).
    ++it->shared;
    return std::shared_ptr<void>(nullptr, [path](void*) {
        QMutexLocker lock(&mutex());
        auto it = entries().find(path);
        if (it == entries().end())
            return;
        --it->shared;
        forgetIfUnused(path);
    });
}

DatabaseClaim exclusive(const QString& path, const QString& dbName)
{
    QMutexLocker lock(&mutex());
    auto it = entries().find(path);
    if (it == entries().end())
        it = entries().insert(path, Entry{openClaimFile(path), 0, 0});
    if (it->exclusive == 0 && !setLock(it->fd, F_WRLCK)) {
        // Our read lock, if we had one, is still in place.
        forgetIfUnused(path);
        throw VelmarError(InUseRefusal(dbName));
    }
    ++it->exclusive;
    return DatabaseClaim([path] {
        QMutexLocker lock(&mutex());
        auto it = entries().find(path);
        if (it == entries().end())
            return;
        if (--it->exclusive == 0 && it->shared > 0)
            setLock(it->fd, F_RDLCK); // from write to read never waits
        forgetIfUnused(path);
    });
}

} // namespace ClaimFile
