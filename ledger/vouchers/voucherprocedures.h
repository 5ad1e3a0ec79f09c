#pragma once
#include <QList>
#include <QString>

#include "common/procedureui.h"
#include "common/session.h"

class Database;

// Posting, reverse posting and batch review as the user starts them: every
// check in its order, every question and every message, whichever front end
// asks. The work itself is done by the posting and review cores.

// "过账": the opening balances confirmed, something to post, the numbering
// (renumbered when the user agrees), every voucher reviewed, the period open;
// then the go-ahead and the posting.
ProcedureOutcome RunPosting(Database& zt, const SessionContext& session, int month, const ProcedureUi& ui);
// "反过账": the opening balances confirmed and the period open; then the go-ahead.
ProcedureOutcome RunUnposting(Database& zt, const SessionContext& session, int month, const ProcedureUi& ui);

// "批审"/"批弃" of the listed vouchers after the go-ahead; count is how many changed.
ProcedureOutcome RunBatchReview(Database& zt, const SessionContext& session, const QList<qint64>& pids, bool review,
                                const ProcedureUi& ui);
// The vouchers of a period the reviewer's list shows for "批审" (unreviewed)
// or "批弃" (reviewed).
QList<qint64> PeriodVouchersToReview(Database& zt, int month, bool review);
