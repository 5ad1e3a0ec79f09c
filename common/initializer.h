#pragma once
#include <QString>
#include <functional>

class Database;
class Engine;

// Lays the system database and account-set databases from the compiled-in
// schema and seed rows. A database that fails half-way is dropped again, so
// running the same step once more starts clean.
namespace Initializer {

// The initial password of the seeded administrator: --admin-password, else
// $VELMAR_ADMIN_PASSWORD, else empty.
QString InitialPassword();
void SetInitialPassword(const QString& password);

// Creates kvtsys and kvtdemo when they are missing. Returns true when it created anything.
bool EnsureSystemDatabases(Engine& engine);
void CreateSystemDatabase(Engine& engine);
void CreateDemoDatabase(Engine& engine);

// Lays the schema and the empty account-set template (parameters, one voucher
// type, the twelve periods of the year) into an open, empty database.
void LayAccountSetTemplate(Database& db, int year);
// Twelve periods of the year, none closed.
void WritePeriods(Database& db, int year);

// Runs after the demonstration set is built (tests use it to make creation fail late).
using DemoFinisher = std::function<void(Database& demo, Database& sys)>;
void SetDemoFinisher(DemoFinisher f);

QString SchemaScript(const QString& which); // "sys" or "zt"
}
