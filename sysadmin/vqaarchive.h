#pragma once
#include <QString>
#include <QStringList>

// The backup archive: a ZIP file (deflate, level 6) of flat entry names. Reading
// trusts nothing in it: only entries named exactly "sys.bak" or "zt<digits>.bak"
// are taken, each written under that bare name into the folder given, never a
// path, never a link, never beyond the size limit.
namespace Vqa {

// "sys.bak" or "zt" + digits + ".bak", nothing else.
bool IsBakEntryName(const QString& name);
// The largest entry read back (16 GiB): far above any account set, far below a full disk.
constexpr qint64 MaxEntrySize = qint64(16) << 30;

// A file larger than this is deflated in blocks of this size on every core.
constexpr qint64 DeflateBlock = qint64(1) << 20;

// Writes the files into a new archive under their bare names; the archive
// appears only when complete. Throws VelmarError. Returns the entries written.
int Write(const QString& archivePath, const QStringList& files);

// Extracts the acceptable entries into folder; returns their names (the first of
// two entries of one name wins). Throws VelmarError when the archive cannot be read.
QStringList ExtractBakEntries(const QString& archivePath, const QString& folder, qint64 maxEntrySize = MaxEntrySize);

}
