#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The backup archive: a ZIP file (deflate, level 6) of flat entry names. Reading
// trusts nothing in it: only entries named exactly "sys.bak" or "zt<digits>.bak"
// are taken, each written under that bare name into the folder given, never a
// path, never a link, never beyond the size limits. An archive may be written
// with AES-256 entry encryption; it is then read only with its password.
namespace Vqa {

// "sys.bak" or "zt" + digits + ".bak", nothing else.
bool IsBakEntryName(const QString& name);

// What an extraction may take. A real system database with a few years of
// every set is well under a gigabyte; the limits stop an archive that declares
// far more (or a stream that inflates beyond what it declares) long before it
// fills the disk. Besides them the free space of the folder must hold what is
// extracted with FreeSpaceReserve left over.
struct Limits {
    qint64 maxEntry = qint64(16) << 30; // one copy
    qint64 maxTotal = qint64(32) << 30; // all copies of one extraction together
};
constexpr qint64 FreeSpaceReserve = qint64(256) << 20;

// A file larger than this is deflated in blocks of this size on every core.
constexpr qint64 DeflateBlock = qint64(1) << 20;

// The entry that lists the archive's sets by name, so that a restore can name
// them before anything is extracted; encrypted with the archive.
inline QString ContentsEntryName() { return QStringLiteral("contents.json"); }
constexpr qint64 MaxContentsSize = 1 << 20;

// Writes the files into a new archive under their bare names, plus the extra
// entries given in memory; the archive appears only when complete, readable by
// its owner alone. A non-empty password encrypts every entry (AES-256). When
// archivePath is taken, "_2" (and so on) goes before ".vqa"; writtenTo gets the
// name used. Throws VelmarError. Returns the files written.
int Write(const QString& archivePath, const QStringList& files, const QString& password = {},
          const QList<QPair<QString, QByteArray>>& extra = {}, QString* writtenTo = nullptr);

struct Entry {
    QString name;
    qint64 size = 0; // as the archive declares it
    bool encrypted = false;
};
// The acceptable entries, the first of two of one name; nothing is extracted.
// Throws VelmarError when the archive cannot be read.
QList<Entry> BakEntries(const QString& archivePath);

// Whether the archive's entries are encrypted.
bool IsEncrypted(const QString& archivePath);

// Extracts the named entries, and no others, into folder (owner-only files).
// Their declared sizes are summed and checked against the limits and the free
// space before a byte is written. An entry missing from the archive, a wrong or
// missing password and damage are VelmarErrors naming the entry.
void ExtractBakEntries(const QString& archivePath, const QString& folder, const QStringList& names,
                       const QString& password = {}, const Limits& limits = {});

// A small entry read into memory (at most maxSize bytes); empty when the
// archive has no such entry.
QByteArray ReadEntry(const QString& archivePath, const QString& name, const QString& password, qint64 maxSize);

}
