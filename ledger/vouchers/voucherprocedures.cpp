#include "ledger/vouchers/voucherprocedures.h"

#include <optional>

#include "common/database.h"
#include "common/errors.h"
#include "common/posting.h"
#include "common/openingstate.h"
#include "common/routines.h"
#include "ledger/vouchers/review.h"
#include "ledger/vouchers/voucherquery.h"

namespace {

// What stands before the vouchers of the period may be posted; a refusal or
// cancellation, or nothing when posting may go on.
std::optional<ProcedureOutcome> checkPeriodToPost(Database& zt, int year, int month, const ProcedureUi& ui)
{
    if (!Posting::HasVouchersToPost(zt, year, month))
        return ProcedureOutcome::Refusal(QStringLiteral("本期未发现要过账的凭证，过账终止"));
    for (const auto& [type, name] : Posting::NumberingGaps(zt, year, month)) {
        if (!ui.Ask(QStringLiteral("本期[") + name + QStringLiteral("]类凭证号不连续，\n\n要自动更正为连续吗？")))
            return ProcedureOutcome::Refusal(QStringLiteral("凭证号不连续，过账终止"));
        try {
            Posting::RenumberVouchers(zt, year, month, type);
        } catch (const VelmarError& e) {
            return ProcedureOutcome::Failure(e.message());
        }
    }
    const QStringList unreviewed = Posting::UnreviewedVouchers(zt, year, month);
    if (!unreviewed.isEmpty())
        return ProcedureOutcome::Refusal(Posting::UnreviewedVouchersText(unreviewed));
    return std::nullopt;
}

} // namespace

ProcedureOutcome RunPosting(Database& zt, const SessionContext& session, int month, const ProcedureUi& ui)
{
    const QString unconfirmed = OpeningUnconfirmedRefusal(zt);
    if (!unconfirmed.isEmpty())
        return ProcedureOutcome::Failure(unconfirmed);
    const int year = session.AccountYear;
    if (auto stop = checkPeriodToPost(zt, year, month, ui))
        return *stop;
    if (IsPeriodEnded(zt, month))
        return ProcedureOutcome::Refusal(QStringLiteral("本期已结账"));
    if (!ui.Confirm(QStringLiteral("开始过账吗？")))
        return ProcedureOutcome::Cancel();
    int posted = 0;
    try {
        posted = Posting::PostPeriod(zt, session.CodeLayout, year, month, session.OperatorName);
    } catch (const VelmarError& e) {
        return ProcedureOutcome::Failure(QStringLiteral("过账失败(") + e.message() + ')');
    }
    // Another copy may have posted the period, or taken a review back, between
    // the checks and the answer to the question.
    if (posted == 0)
        return ProcedureOutcome::Refusal(QStringLiteral("本期没有已审核未过账的凭证，未过账任何凭证"));
    return ProcedureOutcome::Ok(QStringLiteral("过账成功，共过账%1张凭证").arg(posted), QStringLiteral("第%1期凭证过账").arg(month),
                                posted);
}

ProcedureOutcome RunUnposting(Database& zt, const SessionContext& session, int month, const ProcedureUi& ui)
{
    const QString unconfirmed = OpeningUnconfirmedRefusal(zt);
    if (!unconfirmed.isEmpty())
        return ProcedureOutcome::Failure(unconfirmed);
    if (IsPeriodEnded(zt, month))
        return ProcedureOutcome::Refusal(QStringLiteral("本期已结账"));
    if (!ui.Confirm(QStringLiteral("开始反过账吗？")))
        return ProcedureOutcome::Cancel();
    try {
        Posting::UnpostPeriod(zt, session.AccountYear, month);
    } catch (const VelmarError& e) {
        return ProcedureOutcome::Failure(QStringLiteral("反过账失败(") + e.message() + ')');
    }
    return ProcedureOutcome::Ok(QStringLiteral("反过账成功"), QStringLiteral("第%1期凭证反过账").arg(month));
}

ProcedureOutcome RunBatchReview(Database& zt, const SessionContext& session, const QList<qint64>& pids, bool review,
                                const ProcedureUi& ui)
{
    const QString verb = review ? QStringLiteral("审核") : QStringLiteral("弃审");
    if (!ui.Confirm(QStringLiteral("确认要") + verb + QStringLiteral("吗？")))
        return ProcedureOutcome::Cancel();
    const int changed = BatchReview(zt, session, pids, review);
    return ProcedureOutcome::Ok(BatchReviewMessage(review, changed), {}, changed);
}

QList<qint64> PeriodVouchersToReview(Database& zt, int month, bool review)
{
    VoucherFilter f;
    f.monthFrom = f.monthTo = month;
    const auto dates = PeriodDates(zt, month);
    f.dateFrom = dates.first;
    f.dateTo = dates.second;
    f.checked = review ? FlagFilter::Off : FlagFilter::On;
    QList<qint64> pids;
    for (const VoucherListKey& k : VoucherListKeys(zt, f))
        pids << k.pid;
    return pids;
}
