#include "sysadmin/vqaarchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <sys/stat.h>
#include <zip.h>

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

} // namespace

bool IsBakEntryName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^(sys|zt[0-9]{1,20})\\.bak$"));
    return re.match(name).hasMatch();
}

int Write(const QString& archivePath, const QStringList& files)
{
    const QString part = archivePath + QStringLiteral(".part");
    QFile::remove(part);
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(part).constData(), ZIP_CREATE | ZIP_EXCL, &err);
    if (!z)
        throw openError(part, err);
    int added = 0;
    for (const QString& f : files) {
        zip_source_t* src = zip_source_file(z, QFile::encodeName(f).constData(), 0, -1);
        if (!src) {
            const QString e = zipError(z);
            zip_discard(z);
            QFile::remove(part);
            throw VelmarError(e);
        }
        const QByteArray name = QFileInfo(f).fileName().toUtf8();
        const zip_int64_t idx = zip_file_add(z, name.constData(), src, ZIP_FL_ENC_UTF_8);
        if (idx < 0 || zip_set_file_compression(z, zip_uint64_t(idx), ZIP_CM_DEFLATE, 6) < 0) {
            const QString e = zipError(z);
            if (idx < 0)
                zip_source_free(src);
            zip_discard(z);
            QFile::remove(part);
            throw VelmarError(e);
        }
        ++added;
    }
    if (zip_close(z) < 0) {
        const QString e = zipError(z);
        zip_discard(z);
        QFile::remove(part);
        throw VelmarError(e);
    }
    if (added == 0) {
        // libzip writes no file for an empty archive.
        QFile::remove(part);
        return 0;
    }
    if (QFile::exists(archivePath) || !QFile::rename(part, archivePath)) {
        QFile::remove(part);
        throw VelmarError(QStringLiteral("无法写入文件：") + archivePath);
    }
    return added;
}

QStringList ExtractBakEntries(const QString& archivePath, const QString& folder, qint64 maxEntrySize)
{
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!z)
        throw openError(archivePath, err);
    QStringList taken;
    const zip_int64_t n = zip_get_num_entries(z, 0);
    try {
        for (zip_int64_t i = 0; i < n; ++i) {
            zip_stat_t st;
            zip_stat_init(&st);
            if (zip_stat_index(z, zip_uint64_t(i), 0, &st) < 0 || !(st.valid & ZIP_STAT_NAME))
                continue;
            const QString name = QString::fromUtf8(st.name);
            if (!IsBakEntryName(name) || taken.contains(name))
                continue;
            zip_uint8_t opsys = 0;
            zip_uint32_t attributes = 0;
            if (zip_file_get_external_attributes(z, zip_uint64_t(i), 0, &opsys, &attributes) == 0
                && opsys == ZIP_OPSYS_UNIX && S_ISLNK(attributes >> 16))
                continue;
            if (!(st.valid & ZIP_STAT_SIZE) || st.size > zip_uint64_t(maxEntrySize))
                throw VelmarError(name + QStringLiteral("超过允许的大小"));
            zip_file_t* zf = zip_fopen_index(z, zip_uint64_t(i), 0);
            if (!zf)
                throw VelmarError(zipError(z));
            QSaveFile out(QDir(folder).filePath(name));
            if (!out.open(QIODevice::WriteOnly)) {
                zip_fclose(zf);
                throw VelmarError(QStringLiteral("无法写入文件：") + out.fileName());
            }
            QByteArray buf(1 << 16, Qt::Uninitialized);
            qint64 total = 0;
            for (;;) {
                const zip_int64_t got = zip_fread(zf, buf.data(), zip_uint64_t(buf.size()));
                if (got < 0) {
                    const QString e = QString::fromLocal8Bit(zip_error_strerror(zip_file_get_error(zf)));
                    zip_fclose(zf);
                    throw VelmarError(name + '(' + e + ')');
                }
                if (got == 0)
                    break;
                total += got;
                // The stated size is what was checked; a stream that goes on is refused.
                if (total > qint64(st.size) || out.write(buf.constData(), got) != got) {
                    zip_fclose(zf);
                    throw VelmarError(name + QStringLiteral("无法解压"));
                }
            }
            zip_fclose(zf);
            if (!out.commit())
                throw VelmarError(QStringLiteral("无法写入文件：") + out.fileName());
            taken << name;
        }
    } catch (...) {
        zip_discard(z);
        throw;
    }
    zip_discard(z);
    return taken;
}

}
