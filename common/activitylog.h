#pragma once
#include <QString>
#include <QStringList>

class Database;

// The ztname written by the administration program.
inline QString SysAdminLogName() { return QStringLiteral("系统帐套"); }

// Appends one entry to xlog. The number is taken under a writer lock inside
// the transaction, so two programs writing at once never share an xh.
// Database errors go to the caller.
void WriteActivityLog(Database& sys, const QString& operatorName, const QString& accountSetName,
                      const QString& text);
// Several entries in their order, numbered under one lock and written in one
// transaction (an import logs each of its vouchers).
void WriteActivityLog(Database& sys, const QString& operatorName, const QString& accountSetName,
                      const QStringList& texts);
