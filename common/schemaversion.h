#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class Database;
class Engine;

// Every database records the version of its schema in the one-row table
// velmar_schema. Version N means every upgrade step numbered N or lower has
// been applied (a step touches the system database, the account sets, or
// both; a database simply passes the numbers that are not for its kind). The
// first schema, from before anything recorded a version, is version 1: a
// database without the table but with the tables of its kind is taken to be it.
namespace SchemaVersion {

enum class Kind { System, AccountSet };

// "kvtsys" (and the working names of its restore) hold the system schema;
// everything else an account set's.
Kind KindOf(const QString& dbName);

// The version this program lays and upgrades to: the number of the last step.
int Current();

// A database's version; 0 for one that is not (yet) a Velmar database of its
// kind at all (freshly created, left half-built by a creation): never upgraded.
int VersionOf(Database& db, Kind kind);

// Lays the schema script of a new database and records the current version.
void LaySchema(Database& db, Kind kind);

// Brings an open database at an older version to the current one, step by
// step, each step with its version bump in one transaction. Returns the
// version it found. A database newer than this program is refused untouched
// (VelmarError naming both versions). No claim, copy or log: that is Open's.
int Upgrade(Database& db, Kind kind);

// Whether a database of that version (and kind) has anything for a step to
// do, rather than just a higher number to record.
bool HasStepsAfter(int version, Kind kind);

// "数据库kvt001的结构版本为7，本程序只能打开版本6及以前的数据库…"
QString NewerRefusal(const QString& dbName, int found);

// What the engines call on every open of the system database or an account
// set: nothing when it is current; an older one is upgraded under the
// database's exclusive claim (waiting a while for other programs to leave
// it), after a copy of the file on the embedded engine, and the upgrade is
// written to the activity log; a newer one is refused.
void OnOpen(Engine& engine, const QString& dbName, Database& db);

// The upgrades done by this program since the last call, one line each, for
// the main windows to tell the user once.
QStringList TakeNotes();

// How long an upgrade waits for other programs to leave the database before
// it gives up (tests shorten it).
void SetClaimWait(int milliseconds);
}
