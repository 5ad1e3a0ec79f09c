#pragma once
#include <QMap>
#include <QString>
#include <functional>

class Database;

// Seed rows ship as tab-separated files in the resource folder :/seed/<set>/,
// one file per table (<table>.tsv): a header line of column names, then one
// line per row; "#" lines are comments; "{YEAR}" stands for the year given.
// An empty field leaves the column to its default.
namespace SeedLoader {
// Loads every table file of the folder ("sys", "template", "demo") into db.
// transform may change a row (column -> value) before it is inserted.
using RowTransform = std::function<void(const QString& table, QMap<QString, QString>& row)>;
void loadFolder(Database& db, const QString& folder, int year, const RowTransform& transform = {});
// Loads one table file; returns the number of rows.
int loadTable(Database& db, const QString& resourcePath, const QString& table, int year,
              const RowTransform& transform = {});
// The rows of one table file, for callers that need them without inserting.
QList<QMap<QString, QString>> readTable(const QString& resourcePath, int year);
}
