#include "ledger/periodend/periodprocedures.h"

#include "common/database.h"
#include "common/errors.h"
#include "common/openingstate.h"
#include "common/routines.h"
#include "common/yearend.h"
#include "ledger/assets/assets.h"
#include "ledger/periodend/closing.h"
#include "ledger/periodend/transfer.h"

namespace {

ProcedureOutcome closeOrReopen(Database& zt, const SessionContext& s, bool close, int period, const ProcedureUi& ui)
{
    const QString reverse = close ? QString() : QStringLiteral("反");
    if (!ui.Confirm(QStringLiteral("确认要对第 %1 期进行%2结帐吗？").arg(period).arg(reverse)))
        return ProcedureOutcome::Cancel();
    QString refusal;
    try {
        refusal = close ? ClosePeriod(zt, s, period) : ReopenPeriod(zt, s, period);
    } catch (const VelmarError& e) {
        return ProcedureOutcome::Failure(QStringLiteral("结账失败(") + e.message() + ')');
    }
    if (!refusal.isEmpty())
        return ProcedureOutcome::Refusal(refusal);
    return ProcedureOutcome::Ok(reverse + QStringLiteral("结帐成功"), QStringLiteral("第%1期末%2结帐").arg(period).arg(reverse));
}

} // namespace

ProcedureOutcome RunClosing(Database& zt, const SessionContext& session, int period, const ProcedureUi& ui)
{
    const QString unconfirmed = OpeningUnconfirmedRefusal(zt);
    if (!unconfirmed.isEmpty())
        return ProcedureOutcome::Failure(unconfirmed);
    if (period == 0)
        period = PeriodToClose(zt, session);
    if (period == 0)
        return ProcedureOutcome::Cancel(QStringLiteral("没有未结帐的会计期"));
    const QString unposted = UnpostedVouchersRefusal(zt, session.AccountYear, period);
    if (!unposted.isEmpty())
        return ProcedureOutcome::Refusal(unposted);
    const QString assets = AssetClosingRefusal(zt, session, period);
    if (!assets.isEmpty())
        return ProcedureOutcome::Refusal(assets);
    // The year's last close with the year-end transfers not run leaves 本年利润
    // short for the year and the next year's opening wrong; the safe answer is
    // not to close.
    if (period == LastPeriodOfYear(zt)) {
        const QStringList missing = YearEndStepsMissing(ReadYearEnd(zt, session.AccountYear, session.StartMonth, period));
        if (!missing.isEmpty()
            && !ui.Ask(QStringLiteral("年末结帐前应先自动转帐：") + missing.join(QStringLiteral("；"))
                       + QStringLiteral("。是否继续结帐？")))
            return ProcedureOutcome::Cancel(QStringLiteral("年末结转尚未完成"));
    }
    return closeOrReopen(zt, session, true, period, ui);
}

ProcedureOutcome RunReopening(Database& zt, const SessionContext& session, const ProcedureUi& ui)
{
    const QString unconfirmed = OpeningUnconfirmedRefusal(zt);
    if (!unconfirmed.isEmpty())
        return ProcedureOutcome::Failure(unconfirmed);
    const int period = PeriodToReopen(zt, session);
    if (period == 0)
        return ProcedureOutcome::Cancel(QStringLiteral("没有已结帐的会计期"));
    return closeOrReopen(zt, session, false, period, ui);
}

ProcedureOutcome RunTransfer(Database& zt, Database* sys, const SessionContext& session, int pid, const QDate& today,
                             const ProcedureUi& ui)
{
    const QString unconfirmed = OpeningUnconfirmedRefusal(zt);
    if (!unconfirmed.isEmpty())
        return ProcedureOutcome::Failure(unconfirmed);
    bool known = false;
    for (const TransferDefinition& d : TransferDefinitions(zt))
        known = known || d.pid == pid;
    if (!known)
        return ProcedureOutcome::Refusal(QStringLiteral("转帐定义不存在：%1").arg(pid));
    QDate date = QDate::fromString(session.BusinessDate, QStringLiteral("yyyy-MM-dd"));
    if (!ui.AskDate(date))
        return ProcedureOutcome::Cancel();
    const TransferOutcome out = ExecuteTransfer(zt, sys, session, pid, date, today);
    switch (out.kind) {
    case TransferOutcome::Kind::Error: return ProcedureOutcome::Failure(out.message);
    case TransferOutcome::Kind::Refusal: return ProcedureOutcome::Refusal(out.message);
    case TransferOutcome::Kind::Done: break;
    }
    ProcedureOutcome done = ProcedureOutcome::Ok(out.message, {}, 1);
    done.reference = out.pzno;
    return done;
}
