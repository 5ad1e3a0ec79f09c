#include "sysadmin/vqaarchive.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <cerrno>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

#include "common/errors.h"

namespace Vqa {

namespace {

QString zipError(zip_t* z)
{
    return QString::fromLocal8Bit(zip_strerror(z));
}

VelmarError openError(const QString& path, int code)
{
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&e));
    zip_error_fini(&e);
    return VelmarError(text + QStringLiteral("：") + path);
}

// ---- parallel deflate -------------------------------------------------------------
//
// A large entry is deflated in blocks on every core, the way pigz does it: each
// block is a raw deflate stream primed with the 32 KiB before it (so the ratio
// is that of one stream) and ended on a byte boundary by a sync flush, the last
// one finished; the blocks laid end to end are one valid deflate stream. libzip
// is handed the result as an already deflated entry and only copies it.

constexpr int Window = 32 * 1024;
constexpr int Level = 6;

struct Deflated {
    QByteArray data;
    uLong crc = 0;
    qint64 size = 0;
    int zlibError = Z_OK;
};

Deflated deflateBlock(const QByteArray& in, const QByteArray& dictionary, bool last)
{
    Deflated r;
    r.size = in.size();
    r.crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(in.constData()), uInt(in.size()));
    z_stream s{};
    r.zlibError = deflateInit2(&s, Level, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY);
    if (r.zlibError != Z_OK)
        return r;
    if (!dictionary.isEmpty())
        deflateSetDictionary(&s, reinterpret_cast<const Bytef*>(dictionary.constData()), uInt(dictionary.size()));
    r.data.resize(qsizetype(deflateBound(&s, uLong(in.size()))) + 64);
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    s.avail_in = uInt(in.size());
    for (;;) {
        s.next_out = reinterpret_cast<Bytef*>(r.data.data()) + s.total_out;
        s.avail_out = uInt(r.data.size() - qsizetype(s.total_out));
        const int rc = deflate(&s, last ? Z_FINISH : Z_SYNC_FLUSH);
        if (rc == Z_STREAM_ERROR) {
            r.zlibError = rc;
            break;
        }
        // A sync flush is complete once output room is left over.
        if (last ? rc == Z_STREAM_END : s.avail_out != 0)
            break;
        r.data.resize(r.data.size() * 2);
    }
    r.data.resize(qsizetype(s.total_out));
    deflateEnd(&s);
    return r;
}

// A libzip source giving a file's content deflated: it reads the file in
// blocks, keeps a bounded number of them deflating on the pool, and passes the
// results on in order, so memory stays a few blocks whatever the file's size.
class BlockDeflater {
public:
    BlockDeflater(const QString& path, QThreadPool& pool, QString& failed)
        : m_in(path), m_pool(pool), m_failed(failed)
    {
        zip_error_init(&m_error);
        const QFileInfo info(path);
        m_size = info.size();
        m_mtime = time_t(info.lastModified().toSecsSinceEpoch());
        struct stat st {};
        m_mode = ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : (S_IFREG | 0644);
    }
    ~BlockDeflater()
    {
        drain();
        zip_error_fini(&m_error);
    }

    static zip_int64_t callback(void* self, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
    {
        auto* d = static_cast<BlockDeflater*>(self);
        try {
            return d->command(data, len, cmd);
        } catch (...) {
            return d->fail(ZIP_ER_MEMORY);
        }
    }

private:
    zip_int64_t command(void* data, zip_uint64_t len, zip_source_cmd_t cmd)
    {
        switch (cmd) {
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS,
                                                  ZIP_SOURCE_GET_FILE_ATTRIBUTES, -1);
        case ZIP_SOURCE_OPEN:
            drain();
            m_in.close();
            if (!m_in.open(QIODevice::ReadOnly))
                return fail(ZIP_ER_OPEN);
            m_read = 0;
            m_tail.clear();
            m_out.clear();
            m_outPos = 0;
            m_crc = 0;
            m_compressed = 0;
            m_complete = false;
            return 0;
        case ZIP_SOURCE_READ:
            return read(static_cast<char*>(data), len);
        case ZIP_SOURCE_CLOSE:
            drain();
            m_in.close();
            return 0;
        case ZIP_SOURCE_STAT: {
            zip_stat_t* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &m_error);
            if (!st)
                return -1;
            zip_stat_init(st);
            st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
            st->size = zip_uint64_t(m_size);
            st->mtime = m_mtime;
            st->comp_method = ZIP_CM_DEFLATE;
            st->encryption_method = ZIP_EM_NONE;
            // What only the whole pass knows; libzip asks again after it.
            if (m_complete) {
                st->valid |= ZIP_STAT_CRC | ZIP_STAT_COMP_SIZE;
                st->crc = zip_uint32_t(m_crc);
                st->comp_size = zip_uint64_t(m_compressed);
            }
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
            auto* a = ZIP_SOURCE_GET_ARGS(zip_file_attributes_t, data, len, &m_error);
            if (!a)
                return -1;
            a->valid |= ZIP_FILE_ATTRIBUTES_HOST_SYSTEM | ZIP_FILE_ATTRIBUTES_EXTERNAL_FILE_ATTRIBUTES;
            a->host_system = ZIP_OPSYS_UNIX;
            a->external_file_attributes = zip_uint32_t(m_mode) << 16;
            return 0;
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&m_error, data, len);
        case ZIP_SOURCE_FREE:
            delete this;
            return 0;
        default:
            zip_error_set(&m_error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

    zip_int64_t read(char* data, zip_uint64_t len)
    {
        zip_uint64_t given = 0;
        while (given < len) {
            if (m_outPos == m_out.size()) {
                if (!next())
                    return -1;
                if (m_out.isEmpty())
                    break; // all passed on
            }
            const zip_uint64_t n = qMin(len - given, zip_uint64_t(m_out.size() - m_outPos));
            memcpy(data + given, m_out.constData() + m_outPos, n);
            m_outPos += qsizetype(n);
            given += n;
        }
        return zip_int64_t(given);
    }

    // The next deflated block into m_out (empty at the end); false on failure.
    bool next()
    {
        m_out.clear();
        m_outPos = 0;
        const int inFlight = 2 * qMax(1, m_pool.maxThreadCount());
        while (m_read < m_size && int(m_pending.size()) < inFlight) {
            const qint64 n = qMin(qint64(DeflateBlock), m_size - m_read);
            QByteArray block = m_in.read(n);
            if (block.size() != n) {
                fail(ZIP_ER_READ); // the file ended early: it changed under us
                return false;
            }
            m_read += n;
            const bool last = m_read == m_size;
            auto task = std::make_shared<std::packaged_task<Deflated()>>(
                [block, dictionary = m_tail, last] { return deflateBlock(block, dictionary, last); });
            m_pending.push_back(task->get_future());
            m_pool.start([task] { (*task)(); });
            m_tail = block.right(Window);
        }
        if (m_pending.empty()) {
            m_complete = true;
            return true;
        }
        Deflated d = m_pending.front().get();
        m_pending.pop_front();
        if (d.zlibError != Z_OK) {
            zip_error_set(&m_error, ZIP_ER_ZLIB, d.zlibError);
            m_failed = m_in.fileName();
            return false;
        }
        m_crc = crc32_combine(m_crc, d.crc, z_off_t(d.size));
        m_compressed += d.data.size();
        m_out = std::move(d.data);
        return true;
    }

    zip_int64_t fail(int code)
    {
        const bool system = code == ZIP_ER_OPEN || code == ZIP_ER_READ;
        zip_error_set(&m_error, code, system ? (errno ? errno : EIO) : 0);
        m_failed = m_in.fileName();
        return -1;
    }

    // Lets no block run on after the pass that wanted it.
    void drain()
    {
        for (auto& f : m_pending)
            f.wait();
        m_pending.clear();
    }

    QFile m_in;
    QThreadPool& m_pool;
    QString& m_failed;
    zip_error_t m_error;
    qint64 m_size = 0;
    time_t m_mtime = 0;
    mode_t m_mode = 0;
    qint64 m_read = 0;
    QByteArray m_tail;
    std::deque<std::future<Deflated>> m_pending;
    QByteArray m_out;
    qsizetype m_outPos = 0;
    uLong m_crc = 0;
    qint64 m_compressed = 0;
    bool m_complete = false;
};

} // namespace

bool IsBakEntryName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^(sys|zt[0-9]{1,20})\\.bak$"));
    return re.match(name).hasMatch();
}

namespace {

// A zip_source for a file: deflated in blocks on the pool when large, else plain.
zip_source_t* fileSource(zip_t* z, const QString& f, QThreadPool& pool, QString& failed, bool& blocks)
{
    blocks = QFileInfo(f).size() > DeflateBlock;
    if (!blocks)
        return zip_source_file(z, QFile::encodeName(f).constData(), 0, -1);
    auto* d = new BlockDeflater(f, pool, failed);
    zip_source_t* src = zip_source_function(z, &BlockDeflater::callback, d);
    if (!src)
        delete d;
    return src;
}

} // namespace

int Write(const QString& archivePath, const QStringList& files, const QString& password,
          const QList<QPair<QString, QByteArray>>& extra, QString* writtenTo)
{
    if (!password.isEmpty() && !zip_encryption_method_supported(ZIP_EM_AES_256, 1))
        throw VelmarError(QStringLiteral("本机的压缩库不支持加密"));
    // Written in a folder of its own beside the archive (same disk, so the
    // finished file is only renamed), which nobody else can read into while
    // the copies, password hashes and all, go by.
    const QFileInfo target(archivePath);
    QTemporaryDir scratch(target.absolutePath() + QStringLiteral("/.bk-XXXXXX"));
    if (!scratch.isValid())
        throw VelmarError(QStringLiteral("无法写入文件：") + archivePath);
    const QString part = scratch.filePath(target.fileName() + QStringLiteral(".part"));
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(part).constData(), ZIP_CREATE | ZIP_EXCL, &err);
    if (!z)
        throw openError(part, err);
    QThreadPool pool;
    pool.setMaxThreadCount(QThread::idealThreadCount());
    QString failed; // the file a block source could not read or deflate
    auto giveUp = [&](const QString& file) {
        const QString e = zipError(z) + QStringLiteral("：") + (failed.isEmpty() ? file : failed);
        zip_discard(z);
        return VelmarError(e);
    };
    const QByteArray secret = password.toUtf8();
    auto finishEntry = [&](zip_int64_t idx, bool deflateHere) {
        // A block source comes deflated and must keep the default method, or libzip would deflate it again.
        if (deflateHere && zip_set_file_compression(z, zip_uint64_t(idx), ZIP_CM_DEFLATE, Level) < 0)
            return false;
        return secret.isEmpty() || zip_file_set_encryption(z, zip_uint64_t(idx), ZIP_EM_AES_256, secret.constData()) == 0;
    };
    int added = 0;
    for (const QString& f : files) {
        bool blocks = false;
        zip_source_t* src = fileSource(z, f, pool, failed, blocks);
        if (!src)
            throw giveUp(f);
        const QByteArray name = QFileInfo(f).fileName().toUtf8();
        const zip_int64_t idx = zip_file_add(z, name.constData(), src, ZIP_FL_ENC_UTF_8);
        if (idx < 0) {
            zip_source_free(src);
            throw giveUp(f);
        }
        if (!finishEntry(idx, !blocks))
            throw giveUp(f);
        ++added;
    }
    // libzip reads buffers at zip_close: they must live until then.
    QList<QByteArray> held;
    for (const auto& e : extra) {
        held << e.second;
        zip_source_t* src = zip_source_buffer(z, held.last().constData(), zip_uint64_t(held.last().size()), 0);
        const QByteArray name = e.first.toUtf8();
        const zip_int64_t idx = src ? zip_file_add(z, name.constData(), src, ZIP_FL_ENC_UTF_8) : -1;
        if (idx < 0) {
            if (src)
                zip_source_free(src);
            throw giveUp(e.first);
        }
        if (!finishEntry(idx, true))
            throw giveUp(e.first);
    }
    if (added == 0) {
        zip_discard(z);
        return 0;
    }
    if (zip_close(z) < 0)
        throw giveUp(archivePath);
    QFile::setPermissions(part, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Two backups in one second into one folder: the later one takes the next free name.
    const QString base = archivePath.endsWith(QLatin1String(".vqa")) ? archivePath.chopped(4) : archivePath;
    for (int n = 1; n < 100; ++n) {
        const QString name = n == 1 ? archivePath : base + QStringLiteral("_%1.vqa").arg(n);
        // Renaming never replaces an existing file.
        if (!QFile::exists(name) && QFile::rename(part, name)) {
            if (writtenTo)
                *writtenTo = name;
            return added;
        }
    }
    throw VelmarError(QStringLiteral("无法写入文件：") + archivePath);
}

namespace {

// An archive open for reading, closed with the object.
class Reader {
public:
    explicit Reader(const QString& path) : m_path(path)
    {
        int err = 0;
        m_z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
        if (!m_z)
            throw openError(path, err);
    }
    ~Reader() { zip_discard(m_z); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    zip_t* z() const { return m_z; }

    struct Found {
        zip_uint64_t index;
        Entry entry;
    };
    // Every entry by name whose name passes accept, the first of a name, links left out.
    QList<Found> entries(const std::function<bool(const QString&)>& accept) const
    {
        QList<Found> found;
        QStringList names;
        const zip_int64_t n = zip_get_num_entries(m_z, 0);
        for (zip_int64_t i = 0; i < n; ++i) {
            zip_stat_t st;
            zip_stat_init(&st);
            if (zip_stat_index(m_z, zip_uint64_t(i), 0, &st) < 0 || !(st.valid & ZIP_STAT_NAME))
                continue;
            const QString name = QString::fromUtf8(st.name);
            if (!accept(name) || names.contains(name))
                continue;
            zip_uint8_t opsys = 0;
            zip_uint32_t attributes = 0;
            if (zip_file_get_external_attributes(m_z, zip_uint64_t(i), 0, &opsys, &attributes) == 0
                && opsys == ZIP_OPSYS_UNIX && S_ISLNK(attributes >> 16))
                continue;
            names << name;
            Entry e;
            e.name = name;
            // An undeclared size counts as too large.
            e.size = (st.valid & ZIP_STAT_SIZE) && st.size <= zip_uint64_t(std::numeric_limits<qint64>::max())
                ? qint64(st.size)
                : std::numeric_limits<qint64>::max();
            e.encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
            found.append({zip_uint64_t(i), e});
        }
        return found;
    }

    // Opens an entry for reading; the refusal names the entry.
    zip_file_t* open(const Found& f, const QByteArray& password) const
    {
        zip_file_t* zf = zip_fopen_index_encrypted(m_z, f.index, 0, password.isEmpty() ? nullptr : password.constData());
        if (zf)
            return zf;
        const int code = zip_error_code_zip(zip_get_error(m_z));
        if (code == ZIP_ER_NOPASSWD)
            throw VelmarError(QStringLiteral("备份文件已加密，请输入密码"));
        if (code == ZIP_ER_WRONGPASSWD)
            throw VelmarError(QStringLiteral("备份文件密码不正确"));
        throw VelmarError(f.entry.name + '(' + zipError(m_z) + ')');
    }

    // Reads the whole entry through write; never more than the declared size.
    void read(const Found& f, const QByteArray& password, const std::function<bool(const char*, qint64)>& write) const
    {
        zip_file_t* zf = open(f, password);
        QByteArray buf(1 << 16, Qt::Uninitialized);
        qint64 total = 0;
        for (;;) {
            const zip_int64_t got = zip_fread(zf, buf.data(), zip_uint64_t(buf.size()));
            if (got < 0) {
                const QString e = QString::fromLocal8Bit(zip_error_strerror(zip_file_get_error(zf)));
                zip_fclose(zf);
                throw VelmarError(f.entry.name + '(' + e + ')');
            }
            if (got == 0)
                break;
            total += got;
            // The stated size is what was checked; a stream that goes on is refused.
            if (total > f.entry.size) {
                zip_fclose(zf);
                throw VelmarError(f.entry.name + QStringLiteral("无法解压(大于声明的大小)"));
            }
            if (!write(buf.constData(), got)) {
                zip_fclose(zf);
                throw VelmarError(f.entry.name + QStringLiteral("无法解压"));
            }
        }
        zip_fclose(zf);
    }

private:
    QString m_path;
    zip_t* m_z = nullptr;
};

} // namespace

QList<Entry> BakEntries(const QString& archivePath)
{
    Reader r(archivePath);
    QList<Entry> out;
    for (const Reader::Found& f : r.entries(IsBakEntryName))
        out << f.entry;
    return out;
}

bool IsEncrypted(const QString& archivePath)
{
    for (const Entry& e : BakEntries(archivePath))
        if (e.encrypted)
            return true;
    return false;
}

void ExtractBakEntries(const QString& archivePath, const QString& folder, const QStringList& names,
                       const QString& password, const Limits& limits)
{
    Reader r(archivePath);
    const QList<Reader::Found> all = r.entries([&](const QString& n) { return IsBakEntryName(n) && names.contains(n); });
    QStringList missing = names;
    qint64 total = 0;
    for (const Reader::Found& f : all) {
        missing.removeAll(f.entry.name);
        if (f.entry.size > limits.maxEntry)
            throw VelmarError(f.entry.name + QStringLiteral("超过允许的大小"));
        total += f.entry.size;
        if (total > limits.maxTotal)
            throw VelmarError(QStringLiteral("备份文件中所选帐套的总大小超过允许的大小"));
    }
    if (!missing.isEmpty())
        throw VelmarError(QStringLiteral("备份文件中没有：") + missing.join(QStringLiteral("、")));
    const qint64 free = QStorageInfo(folder).bytesAvailable();
    if (free >= 0 && total + FreeSpaceReserve > free)
        throw VelmarError(QStringLiteral("磁盘空间不足：解压需要%1 MB，可用%2 MB").arg((total >> 20) + 1).arg(free >> 20));
    const QByteArray secret = password.toUtf8();
    for (const Reader::Found& f : all) {
        QSaveFile out(QDir(folder).filePath(f.entry.name));
        if (!out.open(QIODevice::WriteOnly))
            throw VelmarError(QStringLiteral("无法写入文件：") + out.fileName());
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        r.read(f, secret, [&](const char* data, qint64 n) { return out.write(data, n) == n; });
        if (!out.commit())
            throw VelmarError(QStringLiteral("无法写入文件：") + out.fileName());
    }
}

QByteArray ReadEntry(const QString& archivePath, const QString& name, const QString& password, qint64 maxSize)
{
    Reader r(archivePath);
    const QList<Reader::Found> found = r.entries([&](const QString& n) { return n == name; });
    if (found.isEmpty())
        return {};
    if (found.first().entry.size > maxSize)
        throw VelmarError(name + QStringLiteral("超过允许的大小"));
    QByteArray data;
    r.read(found.first(), password.toUtf8(), [&](const char* d, qint64 n) {
        data.append(d, qsizetype(n));
        return true;
    });
    return data;
}

}
