#pragma once
#include <QList>
#include <QString>

#include "common/session.h"

class Database;

// Review is the second signature on a voucher: another operator than its
// maker confirms it, and only reviewed vouchers are posted. Un-review takes the
// confirmation back while the voucher is not posted. The view window and the
// batch review of the voucher list both go through here.

// The refusal shown before the question is asked, from the stored voucher:
// "制证和审核不能是同一人" (the maker himself while parameter 24 is "0"; for
// un-review too) or "凭证已过账，不能弃审"; empty when the question may be asked.
QString ReviewRefusal(Database& zt, const SessionContext& session, qint64 pid, bool review);

struct ReviewOutcome {
    bool done = false;
    QString message; // the refusal when not done
    QString logText; // "审核凭证[0]记-0001" / "弃审凭证..." when done
};

// Reviews (review true) or un-reviews the voucher. The state the window showed
// is not trusted: the update itself only touches a voucher that is still in the
// state the command needs (not reviewed / reviewed and not posted, and not the
// operator's own while parameter 24 forbids it), so a voucher posted or
// reviewed by someone else a moment ago is refused with the reason. The log
// entry is left to the caller (logText), after this has committed.
ReviewOutcome ReviewVoucher(Database& zt, const SessionContext& session, qint64 pid, bool review);

// Reviews (review true) or un-reviews the vouchers of a list ("批审", "批弃") in
// one transaction, each through the same statement as a single review: a
// voucher posted, deleted or reviewed by someone else since the list was read,
// or the operator's own while parameter 24 forbids it, is passed over. Returns
// how many vouchers were changed; a voucher listed more than once counts once.
int BatchReview(Database& zt, const SessionContext& session, const QList<qint64>& pids, bool review);
// "没有需要审核的凭证" when none changed, else "审核完毕，共 n 张凭证" ("弃审" alike).
QString BatchReviewMessage(bool review, int changed);
