#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "sysadmin/bakfile.h"

class Database;
class Engine;
class QTemporaryDir;
class TdmSys;

// Backup of the system database and every account set into one archive, and
// restore of a chosen part of such an archive. No widgets: the windows and the
// command line both call these, and follow the work through the progress callback.
namespace SysAdmin {

// The home's folders under which each backup, carry-forward and restore makes
// a working folder of its own.
QString BackupWorkFolder();
QString RestoreWorkFolder();
// A working folder of one operation under parent: readable by its owner alone,
// removed with the object (and everything in it, copies with password hashes
// included), whether the work succeeded or not.
std::unique_ptr<QTemporaryDir> PrivateWorkFolder(const QString& parent);
// The remembered backup folder ("Backup"/"BkDir"), the home's backup/ when none.
QString BackupFolderSetting();
void SetBackupFolderSetting(const QString& folder);

// "bk" + yyyyMMdd_HHmmss + ".vqa".
QString ArchiveName(const QDateTime& when);
// "sys.bak" or "zt" + code + ".bak".
QString BakFileName(const QString& code);

struct BackupResult {
    QString archive; // the file name, without folder
    QString path;
    int entries = 0;
};

// Copies kvtsys and each listed set into a working folder of its own and zips
// them into folder, encrypted when a password is given. Throws VelmarError
// ("备份位置不存在" for a missing folder); an archive that would hold nothing is
// a failure, never a silent nothing.
BackupResult BackupAll(Engine& engine, Database& sys, const QString& folder, const QString& password = {},
                       const Progress& progress = {});
// The log entries of a backup: "备份帐套：" + the archive's name, or
// "备份帐套失败(" + cause + ")".
QString BackupLogText(const BackupResult& r);
QString BackupFailureLogText(const QString& cause);
// The same under the operator's right, logged as done or as failed with its cause.
BackupResult Backup(TdmSys& dm, const QString& folder, const QString& password = {}, const Progress& progress = {});

// Removes all but the newest keep backup archives (named as ArchiveName makes
// them) of folder; other files are never touched. Returns the names removed.
QStringList KeepNewestArchives(const QString& folder, int keep);

// ---- restore ----
// The list item of the system database in the backup and restore lists.
QString SystemRestoreItem();

// One database an archive offers: "sys" or a set's code, and the set's name
// when the archive or the present set list knows it.
struct ArchiveItem {
    QString code;
    QString name;
    qint64 size = 0;
    bool isSystem() const { return code == QLatin1String("sys"); }
    // "系统帐套(kvtsys)" or "[code]name".
    QString text() const;
};

struct ArchiveContents {
    bool encrypted = false;
    QList<ArchiveItem> items; // the system database first, then the sets by code
};

// What the archive offers, read from its directory and its list of names:
// nothing is extracted. An encrypted archive needs its password here. Names
// the archive does not carry are taken from sys's list when given. Throws
// "备份文件中没有可恢复的帐套" when it offers nothing.
ArchiveContents ReadArchive(const QString& archivePath, const QString& password = {}, Database* sys = nullptr);

// The question asked before a restore, naming what it replaces.
QString ReplaceQuestion(const QList<ArchiveItem>& chosen);

struct RestoreRequest {
    QString archive;
    QString password;
    bool system = false;
    QStringList codes;
    // Asked with the sets no set list would show after the restore (the
    // archive's system database when it is restored too, else the present
    // one); yes lists them with the row kept in their copy. Unset: refused.
    std::function<bool(const QStringList& codes)> listUnlisted;
};

// Restores the chosen items of the archive: only they are extracted, into a
// working folder of their own; every copy is checked and built under a
// working name first, and only when all are complete are they swapped in,
// all or none (see DatabaseSwap). Returns the texts of the items restored.
QStringList RestoreArchive(Engine& engine, Database& sys, const RestoreRequest& request, const Progress& progress = {});
// The same under the operator's right; the program's own connections to the
// databases replaced are closed first, and the log says what came from where.
QStringList Restore(TdmSys& dm, const RestoreRequest& request, const Progress& progress = {});
// "从" + archive + "恢复" + items: the log entry of a restore.
QString RestoreLogText(const QString& archivePath, const QStringList& items);

// Opens every copy of the archive and checks it as a restore would, one at a
// time in a working folder of its own, writing no database. Returns the
// entries checked; the first damaged copy is a VelmarError naming it.
QStringList VerifyArchive(const QString& archivePath, const QString& password = {}, const Progress& progress = {});

}
