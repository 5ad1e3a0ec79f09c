#include "ledger/shell/login.h"

#include "common/connsettings.h"
#include "common/signon.h"
#include "common/routines.h"

QString LoginListEntry::text() const { return ListItem(code, name); }

LoginModel::LoginModel(Engine& engine, Database sys) : m_engine(engine), m_sys(std::move(sys)) {}

QList<LoginListEntry> LoginModel::FillAccountSets()
{
    QList<LoginListEntry> r;
    for (const AccountSetEntry& e : AccountSetList(m_sys))
        r.append({e.code, e.name});
    return r;
}

QList<LoginListEntry> LoginModel::FillOperators()
{
    QList<LoginListEntry> r;
    for (const OperatorEntry& e : OperatorList(m_sys))
        r.append({e.no, e.name});
    return r;
}

QString LoginModel::OpenAccountSet(const QString& ztcode)
{
    m_zt = Database();
    m_ztCode.clear();
    m_openError.clear();
    try {
        const QString name = AccountSetDatabaseName(ztcode);
        if (!IsValidDatabaseName(name))
            throw DbError(QStringLiteral("数据库名称无效：") + name);
        // An engine opening a missing embedded file fails; a server may say
        // nothing until asked, so the check is the same for both.
        if (!m_engine.databaseExists(name))
            throw DbError(QStringLiteral("数据库不存在：") + name);
        m_zt = m_engine.open(name);
        m_ztCode = ztcode;
    } catch (const VelmarError& e) {
        m_openError = QStringLiteral("连接帐套失败(") + e.message() + ')';
    }
    return m_openError;
}

QString LoginModel::Check(const QString& operNo, const QString& password, const QString& ztcode,
                          const QDate& businessDate, LoginResult& result)
{
    // Without an open account set nothing below could be loaded. With no
    // account set at all there is nothing to open, and the year check refuses.
    if (!ztcode.isEmpty() && (!m_zt.isValid() || m_ztCode != ztcode)) {
        const QString err = OpenAccountSet(ztcode);
        if (!err.isEmpty())
            return err;
    }

    m_waitSeconds = 0;
    const QString operName = OperatorName(m_sys, operNo);
    QString setName;
    for (const AccountSetEntry& e : AccountSetList(m_sys))
        if (e.code == ztcode)
            setName = e.name;
    const SignOnOutcome outcome =
        SignOn(m_sys, m_program, operName.isEmpty() ? operNo : operName, operNo, password, setName);
    if (!outcome.ok) {
        m_waitSeconds = outcome.waitSeconds;
        return QStringLiteral("密码不正确");
    }

    SessionContext s;
    s.OperatorNo = operNo;
    s.OperatorName = operName;
    s.BusinessDate = businessDate.toString(QStringLiteral("yyyy-MM-dd"));
    s.AccountSetCode = ztcode;
    {
        Query q = m_sys.exec(QStringLiteral("select * from ztparam where ztcode=?"), {ztcode});
        if (q.next()) {
            AccountCodeLayout& l = s.CodeLayout;
            l.LevelCount = int(qBound(qint64(0), q.i("kmjs"), qint64(6)));
            l.MaxLength = int(q.i("kmc0"));
            for (int k = 1; k <= l.LevelCount; ++k)
                l.LevelLength[k] = int(q.i(QStringLiteral("kmc%1").arg(k)));
            l.compute();
            s.AccountSetName = q.str("ztname");
            s.AccountYear = int(q.i("xyear"));
            const QDate start = QDate::fromString(q.str("sdate").left(10), QStringLiteral("yyyy-MM-dd"));
            s.StartMonth = start.isValid() ? start.month() : 1;
            s.SupervisorName = q.str("master");
        }
    }
    if (businessDate.year() != s.AccountYear || !m_zt.isValid())
        return QStringLiteral("会计年份错误");

    result.session = s;
    result.zt = m_zt;
    result.mustChangePassword = outcome.mustChangePassword;
    return {};
}
