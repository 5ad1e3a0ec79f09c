#include "sysadmin/backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlField>
#include <QSqlRecord>
#include <vector>

#include "common/config.h"
#include "common/connsettings.h"
#include "common/database.h"
#include "common/engine.h"
#include "common/errors.h"
#include "common/routines.h"
#include "sysadmin/accountsets.h"
#include "sysadmin/dmmain.h"
#include "sysadmin/permissions.h"
#include "sysadmin/vqaarchive.h"

namespace SysAdmin {

namespace {

const QString SystemCode = QStringLiteral("sys");

QString databaseOf(const QString& code)
{
    return code == SystemCode ? QStringLiteral("kvtsys") : AccountSetDatabaseName(code);
}

// kvtsys -> kvtnewsys, kvt001 -> kvtnew001: the working names of a restore.
QString workingName(const QString& dbName, const QString& what) { return QStringLiteral("kvt") + what + dbName.mid(3); }

// The ztparam row of a set, column by column, NULL left out.
QMap<QString, QString> listingOf(Database& sys, const QString& code)
{
    QMap<QString, QString> row;
    Query q = sys.exec(QStringLiteral("select * from ztparam where ztcode=?"), {code});
    if (q.next())
        for (int c = 0; c < q.columnCount(); ++c)
            if (!q.value(c).isNull())
                row.insert(q.columnName(c), q.value(c).toString());
    return row;
}

void listSet(Database& sys, const QString& code, const QMap<QString, QString>& listing)
{
    const QSqlRecord rec = sys.handle().record(QStringLiteral("ztparam"));
    QStringList cols;
    QVariantList values;
    for (auto it = listing.begin(); it != listing.end(); ++it) {
        const int i = rec.indexOf(it.key());
        if (i < 0)
            continue;
        QVariant v(it.value());
        v.convert(rec.field(i).metaType());
        cols << it.key();
        values << v;
    }
    if (!cols.contains(QStringLiteral("ztcode"))) {
        cols << QStringLiteral("ztcode");
        values << code;
    }
    sys.exec(QStringLiteral("insert into ztparam(%1) values(%2)")
                 .arg(cols.join(','), QStringList(cols.size(), QStringLiteral("?")).join(',')),
             values);
}

// Replaces target with the finished copy: the old database steps aside under its
// working name, the copy takes its place, and only then is the old one dropped.
void swapIn(Engine& engine, const QString& built, const QString& target)
{
    const QString old = workingName(target, QStringLiteral("old"));
    if (engine.databaseExists(old))
        engine.dropDatabase(old);
    const bool had = engine.databaseExists(target);
    if (had)
        engine.renameDatabase(target, old);
    try {
        engine.renameDatabase(built, target);
    } catch (...) {
        if (had)
            engine.renameDatabase(old, target);
        throw;
    }
    if (had) {
        try {
            engine.dropDatabase(old);
        } catch (...) {
            // Left under its working name; the next restore of this database removes it.
        }
    }
}

} // namespace

QString BackupWorkFolder() { return VelmarHome::subDir(QStringLiteral("backup")); }
QString RestoreWorkFolder() { return VelmarHome::subDir(QStringLiteral("restore")); }

QString BackupFolderSetting()
{
    return ReadIniString(QStringLiteral("Backup"), QStringLiteral("BkDir"), BackupWorkFolder() + '/');
}

void SetBackupFolderSetting(const QString& folder)
{
    WriteIniString(QStringLiteral("Backup"), QStringLiteral("BkDir"), folder);
}

QString ArchiveName(const QDateTime& when)
{
    return QStringLiteral("bk") + when.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".vqa");
}

QString BakFileName(const QString& code)
{
    return code == SystemCode ? QStringLiteral("sys.bak") : QStringLiteral("zt") + code + QStringLiteral(".bak");
}

// ---- backup ----------------------------------------------------------------------

BackupResult BackupAll(Engine& engine, Database& sys, const QString& folder, const Progress& progress)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        throw VelmarError(QStringLiteral("备份位置不存在"));
    const QString work = BackupWorkFolder();
    DeleteFilesInFolder(work);

    QStringList codes{SystemCode};
    for (const AccountSetRecord& r : AccountSets(sys))
        if (IsAllDigits(r.code) && !r.code.isEmpty())
            codes << r.code;
    QStringList files;
    for (int i = 0; i < codes.size(); ++i) {
        const QString& code = codes[i];
        const QString file = QDir(work).filePath(BakFileName(code));
        const Progress step = [&](const QString& what, int done, int total) {
            if (progress)
                progress(what, i * 100 + (total > 0 ? done * 100 / total : 0), int(codes.size()) * 100);
        };
        WriteBak(engine, databaseOf(code), file, code == SystemCode ? QMap<QString, QString>() : listingOf(sys, code),
                 step);
        files << file;
    }
    BackupResult r;
    r.archive = ArchiveName(QDateTime::currentDateTime());
    r.path = QDir(folder).filePath(r.archive);
    r.entries = Vqa::Write(r.path, files);
    if (r.entries == 0)
        throw VelmarError(QStringLiteral("没有可备份的文件"));
    return r;
}

BackupResult Backup(TdmSys& dm, const QString& folder, const Progress& progress)
{
    RequireRight(dm.conSys, dm.Session.OperatorName, PermissionCode::Backup);
    try {
        BackupResult r = BackupAll(dm.engine(), dm.conSys, folder, progress);
        dm.Log(QStringLiteral("备份帐套"));
        return r;
    } catch (...) {
        try {
            dm.Log(QStringLiteral("备份帐套"));
        } catch (...) {
            // The failure being reported matters more than its log entry.
        }
        throw;
    }
}

// ---- restore ---------------------------------------------------------------------

QString SystemRestoreItem() { return QStringLiteral("系统帐套(kvtsys)"); }

QStringList UnpackArchive(const QString& archivePath)
{
    const QString work = RestoreWorkFolder();
    DeleteFilesInFolder(work);
    QStringList names = Vqa::ExtractBakEntries(archivePath, work);
    if (names.isEmpty())
        throw VelmarError(QStringLiteral("备份文件中没有可恢复的帐套"));
    QStringList items;
    if (names.removeAll(QStringLiteral("sys.bak")) > 0)
        items << SystemRestoreItem();
    QStringList codes;
    for (const QString& n : names)
        codes << n.mid(2, n.size() - 6);
    codes.sort();
    for (const QString& c : codes)
        items << '[' + c + ']';
    return items;
}

QStringList UnlistedCodes(Database& sys, const QStringList& codes, bool withSystem)
{
    QStringList listed;
    if (withSystem) {
        listed = BakListedCodes(QDir(RestoreWorkFolder()).filePath(BakFileName(SystemCode)));
    } else {
        for (const AccountSetRecord& r : AccountSets(sys))
            listed << r.code;
    }
    QStringList missing;
    for (const QString& c : codes)
        if (!listed.contains(c))
            missing << c;
    return missing;
}

void RestoreFromFolder(Engine& engine, Database& sys, bool system, const QStringList& codes, bool listUnlisted,
                       const Progress& progress)
{
    if (!system && codes.isEmpty())
        throw VelmarError(QStringLiteral("请选择要恢复的帐套"));
    QStringList items;
    if (system)
        items << SystemCode;
    for (const QString& c : codes) {
        // The codes come from entry names already; a name is still never made from anything else.
        if (c.isEmpty() || !IsAllDigits(c))
            throw VelmarError(QStringLiteral("帐套编号无效：") + c);
        items << c;
    }
    const QString work = RestoreWorkFolder();
    // A look at every copy before anything is built; each load checks its copy whole.
    QMap<QString, BakInfo> infos;
    for (const QString& item : items)
        infos.insert(item, CheckBak(QDir(work).filePath(BakFileName(item)), item == SystemCode ? "sys" : "zt", false));
    const QStringList unlisted = UnlistedCodes(sys, codes, system);
    if (!unlisted.isEmpty() && !listUnlisted)
        throw VelmarError(QStringLiteral("帐套[") + unlisted.join(QStringLiteral("]、[")) + QStringLiteral("]不在帐套列表中"));

    // Every copy is built before anything is replaced; a copy not yet swapped
    // in when anything fails is dropped again.
    std::vector<HalfBuiltDatabase> built;
    built.reserve(items.size());
    for (int i = 0; i < items.size(); ++i) {
        const QString target = databaseOf(items[i]);
        const QString scratch = workingName(target, QStringLiteral("new"));
        if (engine.databaseExists(scratch))
            engine.dropDatabase(scratch);
        const Progress step = [&](const QString& what, int done, int total) {
            if (progress)
                progress(what, i * 100 + (total > 0 ? done * 100 / total : 0), int(items.size()) * 100);
        };
        LoadBak(engine, QDir(work).filePath(BakFileName(items[i])), scratch, step);
        built.emplace_back(engine, scratch);
    }
    for (int i = 0; i < items.size(); ++i) {
        swapIn(engine, built[i].name(), databaseOf(items[i]));
        built[i].keep();
    }
    if (!unlisted.isEmpty()) {
        Database listing = system ? engine.open(QStringLiteral("kvtsys")) : sys;
        Transaction t(listing);
        for (const QString& c : unlisted)
            listSet(listing, c, infos.value(c).listing);
        t.commit();
    }
}

void Restore(TdmSys& dm, bool system, const QStringList& codes, bool listUnlisted, const Progress& progress)
{
    RequireRight(dm.conSys, dm.Session.OperatorName, PermissionCode::Restore);
    dm.conZt = Database();
    try {
        RestoreFromFolder(dm.engine(), dm.conSys, system, codes, listUnlisted, progress);
    } catch (...) {
        if (system && !dm.conSys.handle().isOpen())
            dm.ConnectSystem();
        throw;
    }
    if (system)
        dm.ConnectSystem();
}

}
