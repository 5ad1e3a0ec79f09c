#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "sysadmin/bakfile.h"

class Database;
class Engine;
class TdmSys;

// Backup of the system database and every account set into one archive, and
// restore of a chosen part of such an archive. No widgets: the windows and the
// command line both call these, and follow the work through the progress callback.
namespace SysAdmin {

// The home's working folders, created when missing.
QString BackupWorkFolder();
QString RestoreWorkFolder();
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

// Copies kvtsys and each listed set into the working folder and zips them into
// folder. Throws VelmarError ("备份位置不存在" for a missing folder); an archive
// that would hold nothing is a failure, never a silent nothing.
BackupResult BackupAll(Engine& engine, Database& sys, const QString& folder, const Progress& progress = {});
// The same under the operator's right, with the log entry "备份帐套" written
// whether it succeeded or not.
BackupResult Backup(TdmSys& dm, const QString& folder, const Progress& progress = {});

// ---- restore ----
// The list item of the system database in the restore list.
QString SystemRestoreItem();
// Extracts the archive's acceptable entries into the restore folder (emptied
// first) and returns the items to offer: "系统帐套(kvtsys)" first, then "[code]"
// by code. Throws "备份文件中没有可恢复的帐套" when it yields none.
QStringList UnpackArchive(const QString& archivePath);

// The codes among those chosen that no set list would show after the restore:
// the archive's system database when it is restored too, else the present one.
QStringList UnlistedCodes(Database& sys, const QStringList& codes, bool withSystem);

// Restores the chosen items from the restore folder. Every copy is checked and
// built under a working name first; only when all are complete is each swapped
// for the database it replaces, so a failure leaves the old databases as they
// were. Sets that would be unlisted are refused unless listUnlisted, which lists
// them with the row kept in their copy.
void RestoreFromFolder(Engine& engine, Database& sys, bool system, const QStringList& codes, bool listUnlisted,
                       const Progress& progress = {});
// The same under the operator's right; the program's own connections to the
// databases replaced are closed first.
void Restore(TdmSys& dm, bool system, const QStringList& codes, bool listUnlisted, const Progress& progress = {});

}
