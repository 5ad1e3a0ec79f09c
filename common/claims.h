#pragma once
#include <QString>
#include <functional>
#include <memory>

// Held while a database is replaced, removed or emptied under the programs'
// feet: while it lives no other program has the database open, and none can
// open it. Released when it goes out of scope, also when the work failed.
class DatabaseClaim {
public:
    DatabaseClaim() = default;
    explicit DatabaseClaim(std::function<void()> release) : m_release(std::move(release)) {}
    DatabaseClaim(DatabaseClaim&& other) noexcept;
    DatabaseClaim& operator=(DatabaseClaim&& other) noexcept;
    DatabaseClaim(const DatabaseClaim&) = delete;
    DatabaseClaim& operator=(const DatabaseClaim&) = delete;
    ~DatabaseClaim() { release(); }
    void release() noexcept;

private:
    std::function<void()> m_release;
};

// The names whose opening takes a shared claim: the system database and the
// account sets, not the working copies of a restore.
bool IsClaimedDatabaseName(const QString& name);
// "帐套[001]正在使用中，请先退出使用该帐套的程序" (系统帐套 for kvtsys).
QString InUseRefusal(const QString& name);
// What a program opening the database hears while another one holds its claim.
QString ClaimedRefusal(const QString& name);

// The embedded engine's claims: an advisory lock on a file beside the
// database. A process keeps one open file per database, whose read lock all
// its connections to that database share; its exclusive claim turns that lock
// into a write lock in one step. Connections of the claiming process itself
// are its own business and do not stand in its way.
namespace ClaimFile {
// The read lock for one connection, released when the last copy of the
// pointer goes. Throws VelmarError (ClaimedRefusal) while another process
// holds the write lock.
std::shared_ptr<void> shared(const QString& path, const QString& dbName);
// Throws VelmarError (InUseRefusal) while another process holds a lock.
DatabaseClaim exclusive(const QString& path, const QString& dbName);
}
