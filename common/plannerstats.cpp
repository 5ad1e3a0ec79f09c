#include "common/plannerstats.h"

#include "common/database.h"
#include "common/errors.h"

// A large import on the server changes the tables' shape faster than
// autovacuum notices, and until it does the planner reads a busy account's
// ledger by sorting it rather than from the books' order index. Failing to
// refresh is no reason to fail work already committed. Inside a caller's
// transaction it is left to autovacuum: a failed statement there would spoil
// the caller's work.
void RefreshVoucherStatistics(Database& db)
{
    if (!db.isPostgres() || db.inTransaction())
        return;
    try {
        db.exec("analyze zz_pzmaster, zz_pzdetail");
    } catch (const VelmarError&) {
    }
}
