#pragma once
#include <QDate>
#include <QString>
#include <functional>

#include "common/database.h"
#include "common/session.h"

// What a window of the ledger works with: the open account set, the system
// database, the logged-in session and the shell's activity log. The members
// refer to the shell's live state rather than copying it, so a window that
// stays open across a re-login to the same set (another business date) reads
// the state the status bar shows.
struct LedgerContext {
    Database& conZt;  // the account set logged in to
    Database& conSys; // kvtsys
    const SessionContext& session;
    // Writes one activity-log entry in the name of the logged-in operator and set.
    std::function<void(const QString& text)> log = {};

    QDate BusinessDate() const { return QDate::fromString(session.BusinessDate, Qt::ISODate); }
    void Log(const QString& text) const
    {
        if (log)
            log(text);
    }
};
