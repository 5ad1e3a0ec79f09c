#include "ledger/vouchers/review.h"

#include "common/database.h"
#include "common/routines.h"

#include <algorithm>

namespace {

struct StoredVoucher {
    bool found = false;
    QString djpsn, pztp, tpname, pzno;
    bool checked = false, posted = false;
};

StoredVoucher readVoucher(Database& zt, qint64 pid)
{
    StoredVoucher v;
    Query q = zt.exec(QStringLiteral("select m.djpsn, m.pztp, p.tpname, m.pzno, m.checkflag, m.regflag "
                                     "from zz_pzmaster m left join zz_pztype p on m.pztp=p.tpcode where m.pid=?"),
                      {pid});
    if (!q.next())
        return v;
    v.found = true;
    v.djpsn = q.str(QStringLiteral("djpsn"));
    v.pztp = q.str(QStringLiteral("pztp"));
    v.tpname = q.str(QStringLiteral("tpname"));
    v.pzno = q.str(QStringLiteral("pzno"));
    v.checked = q.i(QStringLiteral("checkflag")) == 1;
    v.posted = q.i(QStringLiteral("regflag")) == 1;
    return v;
}

// The one rule every review path asks: only an explicit "1" lets the maker sign
// his own voucher; a missing or unreadable setting must not open the door.
bool selfReviewForbidden(Database& zt) { return ReadParam(zt, Param::MakerMayReview).trimmed() != QLatin1String("1"); }

// Why the command cannot run on the voucher as it is stored now; empty when it can.
QString refusal(const StoredVoucher& v, const SessionContext& session, bool selfForbidden, bool review)
{
    if (!v.found)
        return QStringLiteral("凭证不存在");
    if (selfForbidden && v.djpsn == session.OperatorName)
        return QStringLiteral("制证和审核不能是同一人");
    if (!review && v.posted)
        return QStringLiteral("凭证已过账，不能弃审");
    if (review && v.posted)
        return QStringLiteral("凭证已过账");
    if (review && v.checked)
        return QStringLiteral("凭证已审核");
    if (!review && !v.checked)
        return QStringLiteral("凭证未审核");
    return {};
}

} // namespace

QString ReviewRefusal(Database& zt, const SessionContext& session, qint64 pid, bool review)
{
    const StoredVoucher v = readVoucher(zt, pid);
    if (!v.found)
        return QStringLiteral("凭证不存在");
    // Before the question only the two rules the user can do nothing about are
    // applied; a state that changed under the window is caught by the update.
    if (selfReviewForbidden(zt) && v.djpsn == session.OperatorName)
        return QStringLiteral("制证和审核不能是同一人");
    if (!review && v.posted)
        return QStringLiteral("凭证已过账，不能弃审");
    return {};
}

namespace {

// The one statement that reviews or un-reviews: it changes only vouchers that
// still need it, whatever the window showed, so the state is re-checked by the
// update itself. Returns how many vouchers it changed.
qint64 applyReview(Database& zt, const SessionContext& session, const QList<qint64>& pids, bool review,
                   bool selfForbidden)
{
    QString in;
    QVariantList params;
    if (review)
        params << session.OperatorName;
    for (qint64 pid : pids) {
        in += in.isEmpty() ? QStringLiteral("?") : QStringLiteral(",?");
        params << pid;
    }
    QString sql = review ? QStringLiteral("update zz_pzmaster set checkflag=1,checkpsn=? where pid in (%1) "
                                          "and coalesce(checkflag,0)<>1 and coalesce(regflag,0)<>1")
                         : QStringLiteral("update zz_pzmaster set checkflag=0,checkpsn='' where pid in (%1) "
                                          "and coalesce(checkflag,0)=1 and coalesce(regflag,0)<>1");
    sql = sql.arg(in);
    if (selfForbidden) {
        sql += QStringLiteral(" and djpsn<>?");
        params << session.OperatorName;
    }
    return zt.exec(sql, params).numRowsAffected();
}

} // namespace

ReviewOutcome ReviewVoucher(Database& zt, const SessionContext& session, qint64 pid, bool review)
{
    ReviewOutcome out;
    const bool selfForbidden = selfReviewForbidden(zt);
    const qint64 changed = applyReview(zt, session, {pid}, review, selfForbidden);
    const StoredVoucher v = readVoucher(zt, pid);
    if (changed <= 0) {
        out.message = refusal(v, session, selfForbidden, review);
        if (out.message.isEmpty()) // changed back between the update and this read
            out.message = review ? QStringLiteral("凭证已审核") : QStringLiteral("凭证未审核");
        return out;
    }
    out.done = true;
    out.logText = (review ? QStringLiteral("审核") : QStringLiteral("弃审")) + QStringLiteral("凭证")
        + ListItem(v.pztp, v.tpname) + '-' + v.pzno;
    return out;
}

int BatchReview(Database& zt, const SessionContext& session, const QList<qint64>& pids, bool review)
{
    QList<qint64> unique = pids;
    std::sort(unique.begin(), unique.end());
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    if (unique.isEmpty())
        return 0;
    // Kept well below the bound-value limits of both engines.
    constexpr qsizetype chunk = 500;
    Transaction t(zt);
    const bool selfForbidden = selfReviewForbidden(zt);
    qint64 changed = 0;
    for (qsizetype at = 0; at < unique.size(); at += chunk)
        changed += applyReview(zt, session, unique.mid(at, chunk), review, selfForbidden);
    t.commit();
    return int(changed);
}

QString BatchReviewMessage(bool review, int changed)
{
    const QString verb = review ? QStringLiteral("审核") : QStringLiteral("弃审");
    if (changed <= 0)
        return QStringLiteral("没有需要") + verb + QStringLiteral("的凭证");
    return verb + QStringLiteral("完毕，共 %1 张凭证").arg(changed);
}
