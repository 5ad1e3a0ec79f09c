#include "common/dbswap.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "common/config.h"
#include "common/engine.h"
#include "common/errors.h"

namespace DatabaseSwap {

std::function<void(int renames)> AfterRenameForTest;

namespace {

// kvtsys -> kvtoldsys, kvt001 -> kvtold001: where a replaced database waits
// until the whole swap is done.
QString oldName(const QString& target) { return QStringLiteral("kvtold") + target.mid(3); }

struct Entry {
    QString target, built, old;
    bool had = false; // the target existed before the swap
};

// Held for the whole swap: the record belongs to the process holding it, and
// the kernel lets go of it when that process ends, however it ends.
class SwapLock {
public:
    SwapLock()
    {
        const QByteArray path = QFile::encodeName(RecordPath() + QStringLiteral(".lock"));
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    }
    ~SwapLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SwapLock(const SwapLock&) = delete;
    SwapLock& operator=(const SwapLock&) = delete;
    bool tryLock() { return m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0; }
    bool lock() { return m_fd >= 0 && ::flock(m_fd, LOCK_EX) == 0; }

private:
    int m_fd = -1;
};

void writeRecord(const QString& engine, const QList<Entry>& items, const QString& state)
{
    QJsonArray list;
    for (const Entry& e : items)
        list.append(QJsonObject{{"target", e.target}, {"built", e.built}, {"old", e.old}, {"had", e.had}});
    QSaveFile f(RecordPath());
    if (!f.open(QIODevice::WriteOnly))
        throw VelmarError(QStringLiteral("无法写入文件：") + RecordPath());
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(QJsonDocument(QJsonObject{{"engine", engine}, {"state", state}, {"items", list}}).toJson());
    if (!f.commit())
        throw VelmarError(QStringLiteral("无法写入文件：") + RecordPath());
}

// Puts one item back as it was before the swap, whatever step it reached.
void putBack(Engine& engine, const Entry& e)
{
    if (e.had) {
        if (engine.databaseExists(e.old)) {
            if (engine.databaseExists(e.target))
                engine.renameDatabase(e.target, e.built);
            engine.renameDatabase(e.old, e.target);
        }
    } else if (engine.databaseExists(e.target) && !engine.databaseExists(e.built)) {
        engine.renameDatabase(e.target, e.built);
    }
    if (engine.databaseExists(e.built))
        engine.dropDatabase(e.built);
}

void dropOld(Engine& engine, const QList<Entry>& items)
{
    for (const Entry& e : items) {
        try {
            if (engine.databaseExists(e.old))
                engine.dropDatabase(e.old);
        } catch (const VelmarError&) {
            // Left under its waiting name; the next swap of this database removes it.
        }
    }
}

} // namespace

QString RecordPath() { return VelmarHome::path() + QStringLiteral("/restore.swap"); }

namespace {

// The recovery proper, under the lock.
QString recoverLocked(Engine& engine)
{
    QFile f(RecordPath());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject record = QJsonDocument::fromJson(f.read(1 << 20)).object();
    f.close();
    // A record of another server is not ours to act on.
    if (record.value("engine").toString() != engine.settings().toString())
        return {};
    QList<Entry> items;
    for (const QJsonValue& v : record.value("items").toArray()) {
        const QJsonObject o = v.toObject();
        const QString target = o.value("target").toString();
        items << Entry{target, o.value("built").toString(), oldName(target), o.value("had").toBool()};
    }
    const bool done = record.value("state").toString() == QLatin1String("done");
    // A restore the user never saw succeed is undone: the databases stay as
    // they were before it.
    if (done) {
        dropOld(engine, items);
    } else {
        for (auto it = items.crbegin(); it != items.crend(); ++it)
            putBack(engine, *it);
    }
    QFile::remove(RecordPath());
    QStringList names;
    for (const Entry& e : items)
        names << e.target;
    return (done ? QStringLiteral("完成了上次中断的恢复：") : QStringLiteral("撤销了上次中断的恢复：")) + names.join(',');
}

} // namespace

QString RecoverInterruptedSwap(Engine& engine)
{
    if (!QFile::exists(RecordPath()))
        return {};
    SwapLock lock;
    if (!lock.tryLock())
        return {}; // a swap at work right now
    return recoverLocked(engine);
}

void SwapAll(Engine& engine, const QList<Item>& wanted)
{
    SwapLock lock;
    if (!lock.lock())
        throw VelmarError(QStringLiteral("无法锁定文件：") + RecordPath() + QStringLiteral(".lock"));
    // An interrupted swap nobody has settled yet is settled first: its record is about to be replaced.
    if (QFile::exists(RecordPath())) {
        recoverLocked(engine);
        if (QFile::exists(RecordPath()))
            throw VelmarError(QStringLiteral("上次中断的恢复属于另一数据库服务器，请先在该设置下启动系统管理：") + RecordPath());
    }
    QList<Entry> items;
    for (const Item& w : wanted) {
        Entry e{w.target, w.built, oldName(w.target), engine.databaseExists(w.target)};
        // Left by an earlier swap that could not drop it.
        if (engine.databaseExists(e.old))
            engine.dropDatabase(e.old);
        items << e;
    }
    const QString engineText = engine.settings().toString();
    writeRecord(engineText, items, QStringLiteral("swapping"));
    int renames = 0;
    auto step = [&] {
        ++renames;
        if (AfterRenameForTest)
            AfterRenameForTest(renames);
    };
    try {
        for (const Entry& e : items) {
            if (e.had) {
                engine.renameDatabase(e.target, e.old);
                step();
            }
            engine.renameDatabase(e.built, e.target);
            step();
        }
    } catch (const StopHere&) {
        throw; // as if the process had ended here: nothing put back, the record stays
    } catch (...) {
        try {
            for (auto it = items.crbegin(); it != items.crend(); ++it)
                putBack(engine, *it);
            QFile::remove(RecordPath());
        } catch (...) {
            // The record stays: the next start finishes putting back.
        }
        throw;
    }
    // From here on the new databases stand: a crash only leaves old ones to drop.
    writeRecord(engineText, items, QStringLiteral("done"));
    dropOld(engine, items);
    QFile::remove(RecordPath());
}
}
