#include "common/signon.h"

#include <QThread>

#include "common/activitylog.h"
#include "common/database.h"
#include "common/errors.h"
#include "common/passwords.h"

bool OperatorPasswordMatches(Database& sys, const QString& operNo, const QString& password)
{
    Query q = sys.exec(QStringLiteral("select pwd from operator where operno=?"), {operNo});
    return q.next() && VerifyPassword(password, q.str(0));
}

std::optional<OperatorEntry> FindOperator(Database& sys, const QString& nameOrNo)
{
    Query q = sys.exec(QStringLiteral("select operno, opername from operator where opername=? order by operno"), {nameOrNo});
    if (!q.next()) {
        q = sys.exec(QStringLiteral("select operno, opername from operator where operno=?"), {nameOrNo});
        if (!q.next())
            return std::nullopt;
    }
    return OperatorEntry{q.str(0), q.str(1)};
}

QList<OperatorEntry> OperatorList(Database& sys)
{
    QList<OperatorEntry> r;
    Query q = sys.exec(QStringLiteral("select operno, opername from operator order by operno"));
    while (q.next())
        r.append({q.str(0), q.str(1)});
    return r;
}

QString OperatorName(Database& sys, const QString& operNo)
{
    Query q = sys.exec(QStringLiteral("select opername from operator where operno=?"), {operNo});
    return q.next() ? q.str(0) : QString();
}

QList<AccountSetEntry> AccountSetList(Database& sys)
{
    QList<AccountSetEntry> r;
    Query q = sys.exec(QStringLiteral("select ztcode, ztname, xyear from ztparam order by ztcode"));
    while (q.next())
        r.append({q.str(0), q.str(1), int(q.i(2))});
    return r;
}

bool AccountSetListed(Database& sys, const QString& code)
{
    Query q = sys.exec(QStringLiteral("select ztcode from ztparam where ztcode=?"), {code});
    return q.next();
}

// ---- passwords ------------------------------------------------------------

QString NewPasswordRefusal(const QString& password, const QString& confirmation)
{
    if (password != confirmation)
        return QStringLiteral("两次输入的密码不一致");
    if (password.size() < MinPasswordLength)
        return QStringLiteral("密码不能少于%1个字符").arg(MinPasswordLength);
    return {};
}

void ChangeOperatorPassword(Database& sys, const QString& operNo, const QString& operName, const QString& oldPassword,
                            const QString& newPassword, const QString& confirmation)
{
    const QString refusal = NewPasswordRefusal(newPassword, confirmation);
    if (!refusal.isEmpty())
        throw VelmarError(refusal);
    // Hashing takes a moment; it is done before the writer lock is taken.
    const QString hash = HashPassword(newPassword);
    Transaction t(sys);
    sys.lockForWrite(QStringLiteral("operator"));
    Query q = sys.exec(QStringLiteral("select pwd from operator where operno=? and opername=?"), {operNo, operName});
    if (!q.next())
        throw VelmarError(QStringLiteral("操作员不存在"));
    const QString stored = q.str(0);
    if (!VerifyPassword(oldPassword, stored))
        throw VelmarError(QStringLiteral("输入的旧密码不正确"));
    // A reset password kept as it is would stay known to whoever reset it.
    if (VerifyPassword(newPassword, stored))
        throw VelmarError(QStringLiteral("新密码不能与旧密码相同"));
    sys.exec(QStringLiteral("update operator set pwd=?, pwdreset=0 where operno=?"), {hash, operNo});
    t.commit();
}

// ---- signing on -----------------------------------------------------------

LoginPacing& CurrentLoginPacing()
{
    static LoginPacing pacing{[] { return QDateTime::currentDateTime(); }, [](int seconds) {
                                  if (seconds > 0)
                                      QThread::sleep(static_cast<unsigned long>(seconds));
                              }};
    return pacing;
}

int FailedLoginDelay(int failuresInRow)
{
    if (failuresInRow <= 0)
        return 0;
    if (failuresInRow > 5)
        return 30;
    return qMin(30, 1 << (failuresInRow - 1));
}

namespace {

const QString TimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

const QString& HashOfNobody()
{
    static const QString hash = HashPassword(QStringLiteral("\x01nobody holds this password"));
    return hash;
}

// Counts one more failure for the name and returns the failures in a row.
int recordFailure(Database& sys, const QString& name, const QDateTime& now)
{
    Transaction t(sys);
    sys.lockForWrite(QStringLiteral("loginfail"));
    Query q = sys.exec(QStringLiteral("select fails, lastdt from loginfail where opername=?"), {name});
    int fails = 1;
    if (q.next()) {
        const QDateTime last = QDateTime::fromString(q.str(1), TimeFormat);
        const bool recent = last.isValid() && last.secsTo(now) < LoginFailureMemoryMinutes * 60;
        fails = recent ? int(q.i(0)) + 1 : 1;
        sys.exec(QStringLiteral("update loginfail set fails=?, lastdt=? where opername=?"),
                 {fails, now.toString(TimeFormat), name});
    } else {
        sys.exec(QStringLiteral("insert into loginfail(opername,fails,lastdt) values(?,?,?)"),
                 {name, fails, now.toString(TimeFormat)});
    }
    t.commit();
    return fails;
}

} // namespace

SignOnOutcome SignOn(Database& sys, const QString& program, const QString& typedName, const QString& operNo,
                     const QString& password, const QString& logSetName)
{
    SignOnOutcome out;
    QString stored;
    bool reset = false;
    bool known = false;
    // Failures count against the operator however he was named (number or name);
    // a stranger's name is kept to the width of the name columns.
    QString name = typedName.left(50);
    if (!operNo.isEmpty()) {
        Query q = sys.exec(QStringLiteral("select pwd, pwdreset, opername from operator where operno=?"), {operNo});
        if (q.next()) {
            known = true;
            stored = q.str(0);
            reset = q.i(1) != 0;
            name = q.str(2);
        }
    }
    // An unknown name costs the same hashing as a known one.
    const bool matches = VerifyPassword(password, known ? stored : HashOfNobody());
    if (known && matches) {
        sys.exec(QStringLiteral("delete from loginfail where opername=?"), {name});
        out.ok = true;
        out.mustChangePassword = reset || password.isEmpty();
        return out;
    }
    const int fails = recordFailure(sys, name, CurrentLoginPacing().now());
    WriteActivityLog(sys, name, logSetName,
                     QStringLiteral("登陆失败(%1)：%2").arg(program, known ? QStringLiteral("密码不正确")
                                                                        : QStringLiteral("操作员不存在")));
    out.waitSeconds = FailedLoginDelay(fails);
    return out;
}

bool PasswordMustBeChanged(Database& sys, const QString& operNo, const QString& password)
{
    if (password.isEmpty())
        return true;
    return sys.scalar(QStringLiteral("select pwdreset from operator where operno=?"), {operNo}).toLongLong() != 0;
}
