#pragma once
#include <QString>
#include <QStringList>

#include "common/database.h"

// The statements of a schema script for one engine, as Database::execScript
// runs them: split at ";", comment lines dropped, "--@sqlite" statements kept
// for SQLite alone and "--@postgres" ones for PostgreSQL alone.
QStringList ScriptStatements(const QString& script, Dialect dialect);
