#include "sysadmin/backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlField>
#include <QSqlRecord>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

#include "common/about.h"
#include "common/config.h"
#include "common/connsettings.h"
#include "common/database.h"
#include "common/dbswap.h"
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
        // The table's own name of the column goes into the statement, never the copy's text.
        if (cols.contains(rec.fieldName(i)))
            continue;
        QVariant v(it.value());
        v.convert(rec.field(i).metaType());
        cols << rec.fieldName(i);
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

} // namespace

QString BackupWorkFolder() { return VelmarHome::subDir(QStringLiteral("backup")); }
QString RestoreWorkFolder() { return VelmarHome::subDir(QStringLiteral("restore")); }

std::unique_ptr<QTemporaryDir> PrivateWorkFolder(const QString& parent)
{
    // QTemporaryDir makes the folder 0700 under a name nobody else can take.
    auto dir = std::make_unique<QTemporaryDir>(parent + QStringLiteral("/work-XXXXXX"));
    if (!dir->isValid())
        throw VelmarError(QStringLiteral("无法创建工作目录：") + parent + QStringLiteral("(") + dir->errorString() + ')');
    return dir;
}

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

BackupResult BackupAll(Engine& engine, Database& sys, const QString& folder, const QString& password,
                       const Progress& progress)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        throw VelmarError(QStringLiteral("备份位置不存在"));
    const std::unique_ptr<QTemporaryDir> work = PrivateWorkFolder(BackupWorkFolder());

    QStringList codes{SystemCode};
    QJsonArray sets;
    for (const AccountSetRecord& r : AccountSets(sys))
        if (IsAllDigits(r.code) && !r.code.isEmpty()) {
            codes << r.code;
            sets.append(QJsonObject{{"code", r.code}, {"name", r.name}});
        }
    QStringList files;
    for (int i = 0; i < codes.size(); ++i) {
        const QString& code = codes[i];
        const QString file = work->filePath(BakFileName(code));
        const Progress step = [&](const QString& what, int done, int total) {
            if (progress)
                progress(what, i * 100 + (total > 0 ? done * 100 / total : 0), int(codes.size()) * 100);
        };
        WriteBak(engine, databaseOf(code), file, code == SystemCode ? QMap<QString, QString>() : listingOf(sys, code),
                 step);
        files << file;
    }
    const QByteArray contents = QJsonDocument(QJsonObject{{"format", 1}, {"program", ProgramVersion()}, {"sets", sets}}).toJson(QJsonDocument::Compact);
    BackupResult r;
    r.entries = Vqa::Write(QDir(folder).filePath(ArchiveName(QDateTime::currentDateTime())), files, password,
                           {{Vqa::ContentsEntryName(), contents}}, &r.path);
    if (r.entries == 0)
        throw VelmarError(QStringLiteral("没有可备份的文件"));
    r.archive = QFileInfo(r.path).fileName();
    return r;
}

QString BackupLogText(const BackupResult& r) { return QStringLiteral("备份帐套：") + r.archive; }

QString BackupFailureLogText(const QString& cause) { return QStringLiteral("备份帐套失败(") + cause + ')'; }

BackupResult Backup(TdmSys& dm, const QString& folder, const QString& password, const Progress& progress)
{
    RequireRight(dm.conSys, dm.Session.OperatorName, PermissionCode::Backup);
    BackupResult r;
    try {
        r = BackupAll(dm.engine(), dm.conSys, folder, password, progress);
    } catch (const VelmarError& e) {
        try {
            dm.Log(BackupFailureLogText(e.message()));
        } catch (...) {
            // The failure being reported matters more than its log entry.
        }
        throw;
    }
    dm.Log(BackupLogText(r));
    return r;
}

QStringList KeepNewestArchives(const QString& folder, int keep)
{
    static const QRegularExpression ours(QStringLiteral("^bk[0-9]{8}_[0-9]{6}(_[0-9]{1,2})?\\.vqa$"));
    QStringList archives;
    for (const QFileInfo& fi : QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks))
        if (ours.match(fi.fileName()).hasMatch())
            archives << fi.fileName();
    // The names carry the time of the backup; a later one in the same second carries "_2".
    std::sort(archives.begin(), archives.end(), [](const QString& a, const QString& b) {
        const QString ka = a.chopped(4), kb = b.chopped(4);
        if (ka.left(17) != kb.left(17))
            return ka.left(17) > kb.left(17);
        return ka.mid(18).toInt() > kb.mid(18).toInt();
    });
    QStringList removed;
    for (int i = qMax(0, keep); i < archives.size(); ++i)
        if (QFile::remove(QDir(folder).filePath(archives[i])))
            removed << archives[i];
    return removed;
}

// ---- restore ---------------------------------------------------------------------

QString SystemRestoreItem() { return QStringLiteral("系统帐套(kvtsys)"); }

QString ArchiveItem::text() const { return isSystem() ? SystemRestoreItem() : ListItem(code, name); }

ArchiveContents ReadArchive(const QString& archivePath, const QString& password, Database* sys)
{
    ArchiveContents c;
    QList<ArchiveItem> sets;
    for (const Vqa::Entry& e : Vqa::BakEntries(archivePath)) {
        c.encrypted = c.encrypted || e.encrypted;
        ArchiveItem item;
        item.code = e.name == QLatin1String("sys.bak") ? SystemCode : e.name.mid(2, e.name.size() - 6);
        item.size = e.size;
        if (item.isSystem())
            c.items << item;
        else
            sets << item;
    }
    if (c.items.isEmpty() && sets.isEmpty())
        throw VelmarError(QStringLiteral("备份文件中没有可恢复的帐套"));
    // The names: the archive's own list (read with the password, which checks it), else the present one.
    QMap<QString, QString> names;
    if (sys)
        for (const AccountSetRecord& r : AccountSets(*sys))
            names.insert(r.code, r.name);
    if (c.encrypted && password.isEmpty())
        throw VelmarError(QStringLiteral("备份文件已加密，请输入密码"));
    const QByteArray list = Vqa::ReadEntry(archivePath, Vqa::ContentsEntryName(), password, Vqa::MaxContentsSize);
    for (const QJsonValue& v : QJsonDocument::fromJson(list).object().value("sets").toArray()) {
        const QJsonObject o = v.toObject();
        const QString name = o.value("name").toString().left(100).simplified();
        if (!name.isEmpty())
            names.insert(o.value("code").toString(), name);
    }
    std::sort(sets.begin(), sets.end(), [](const ArchiveItem& a, const ArchiveItem& b) { return a.code < b.code; });
    for (ArchiveItem& item : sets) {
        item.name = names.value(item.code);
        c.items << item;
    }
    return c;
}

QString ReplaceQuestion(const QList<ArchiveItem>& chosen)
{
    QStringList texts;
    for (const ArchiveItem& item : chosen)
        texts << item.text();
    return QStringLiteral("恢复将以备份替换现有的 ") + texts.join(QStringLiteral("、"))
        + QStringLiteral("，替换后原有数据无法找回。确定要恢复吗？");
}

QString RestoreLogText(const QString& archivePath, const QStringList& items)
{
    return QStringLiteral("从") + QFileInfo(archivePath).fileName() + QStringLiteral("恢复") + items.join(QStringLiteral("、"));
}

namespace {

// The codes among those chosen that no set list would show after the restore.
QStringList unlistedCodes(Database& sys, const QStringList& codes, const QString& sysCopy)
{
    QStringList listed;
    if (!sysCopy.isEmpty()) {
        listed = BakListedCodes(sysCopy);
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

} // namespace

QStringList RestoreArchive(Engine& engine, Database& sys, const RestoreRequest& request, const Progress& progress)
{
    if (!request.system && request.codes.isEmpty())
        throw VelmarError(QStringLiteral("请选择要恢复的帐套"));
    QStringList items;
    if (request.system)
        items << SystemCode;
    for (const QString& c : request.codes) {
        // Names of databases and files are made from checked codes only.
        if (c.isEmpty() || !IsAllDigits(c) || c.size() > 20)
            throw VelmarError(QStringLiteral("帐套编号无效：") + c);
        if (!items.contains(c))
            items << c;
    }
    // Nobody may have a database open while it is replaced, nor open it until the restore is done.
    std::vector<DatabaseClaim> claims;
    for (const QString& item : items)
        claims.push_back(engine.claimExclusive(databaseOf(item)));
    const std::unique_ptr<QTemporaryDir> work = PrivateWorkFolder(RestoreWorkFolder());
    QStringList entries;
    for (const QString& item : items)
        entries << BakFileName(item);
    Vqa::ExtractBakEntries(request.archive, work->path(), entries, request.password);

    // A look at every copy before anything is built; each load checks its copy whole.
    QMap<QString, BakInfo> infos;
    for (const QString& item : items)
        infos.insert(item, CheckBak(work->filePath(BakFileName(item)), item == SystemCode ? "sys" : "zt", false));
    QStringList codes = items;
    codes.removeAll(SystemCode);
    const QStringList unlisted =
        unlistedCodes(sys, codes, request.system ? work->filePath(BakFileName(SystemCode)) : QString());
    if (!unlisted.isEmpty() && !(request.listUnlisted && request.listUnlisted(unlisted)))
        throw VelmarError(QStringLiteral("帐套[") + unlisted.join(QStringLiteral("]、[")) + QStringLiteral("]不在帐套列表中"));

    // Every copy is built before anything is replaced; a copy not yet swapped
    // in when anything fails is dropped again.
    std::vector<HalfBuiltDatabase> built;
    built.reserve(items.size());
    QList<DatabaseSwap::Item> swaps;
    for (int i = 0; i < items.size(); ++i) {
        const QString target = databaseOf(items[i]);
        const QString scratch = workingName(target, QStringLiteral("new"));
        if (engine.databaseExists(scratch))
            engine.dropDatabase(scratch);
        const Progress step = [&](const QString& what, int done, int total) {
            if (progress)
                progress(what, i * 100 + (total > 0 ? done * 100 / total : 0), int(items.size()) * 100);
        };
        const QString copy = work->filePath(BakFileName(items[i]));
        LoadBak(engine, copy, scratch, step);
        built.emplace_back(engine, scratch);
        // The copy has done its work; the system one holds every password hash.
        QFile::remove(copy);
        swaps << DatabaseSwap::Item{target, scratch};
    }
    DatabaseSwap::SwapAll(engine, swaps);
    for (HalfBuiltDatabase& b : built)
        b.keep();
    if (!unlisted.isEmpty()) {
        Database listing = request.system ? engine.open(QStringLiteral("kvtsys")) : sys;
        Transaction t(listing);
        for (const QString& c : unlisted)
            listSet(listing, c, infos.value(c).listing);
        t.commit();
    }
    QStringList done;
    for (const QString& item : items) {
        ArchiveItem a;
        a.code = item;
        a.name = infos.value(item).listing.value(QStringLiteral("ztname"));
        done << a.text();
    }
    return done;
}

QStringList Restore(TdmSys& dm, const RestoreRequest& request, const Progress& progress)
{
    RequireRight(dm.conSys, dm.Session.OperatorName, PermissionCode::Restore);
    dm.conZt = Database();
    QStringList done;
    try {
        done = RestoreArchive(dm.engine(), dm.conSys, request, progress);
    } catch (const VelmarError& e) {
        try {
            if (request.system && !dm.conSys.handle().isOpen())
                dm.ConnectSystem();
            dm.Log(QStringLiteral("恢复失败(") + e.message() + ')');
        } catch (const VelmarError&) {
            // The failure of the restore is the one to report.
        }
        throw;
    }
    if (request.system)
        dm.ConnectSystem();
    dm.Log(RestoreLogText(request.archive, done));
    return done;
}

QStringList VerifyArchive(const QString& archivePath, const QString& password, const Progress& progress)
{
    const ArchiveContents contents = ReadArchive(archivePath, password);
    QStringList checked;
    for (int i = 0; i < contents.items.size(); ++i) {
        const ArchiveItem& item = contents.items[i];
        const QString entry = BakFileName(item.code);
        if (progress)
            progress(entry, i, int(contents.items.size()));
        // One copy at a time, so that checking needs no more room than the largest.
        const std::unique_ptr<QTemporaryDir> work = PrivateWorkFolder(RestoreWorkFolder());
        Vqa::ExtractBakEntries(archivePath, work->path(), {entry}, password);
        const QString copy = work->filePath(entry);
        CheckBak(copy, item.isSystem() ? "sys" : "zt", true);
        if (item.isSystem())
            BakListedCodes(copy);
        checked << entry;
    }
    if (progress)
        progress(QString(), int(contents.items.size()), int(contents.items.size()));
    return checked;
}

}
