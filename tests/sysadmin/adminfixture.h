#pragma once
#include "common/connsettings.h"
#include "common/initializer.h"
#include "common/posting.h"
#include "sysadmin/dmmain.h"
#include "tests/support/testsupport.h"

// A fresh system database and demonstration set, with an operator logged in to
// the administration program. Account sets the test creates are dropped again.
struct AdminFixture {
    explicit AdminFixture(const QString& engineName, const QString& operatorName = QStringLiteral("admin"))
        : f(engineName)
    {
        f.createSystemAndDemo();
        dm.UseEngine(Engine::create(f.engine().settings()));
        dm.ConnectSystem();
        dm.Session.OperatorNo = QStringLiteral("001");
        dm.Session.OperatorName = operatorName;
        dm.Session.LoginDate = QStringLiteral("2026-03-01");
    }
    ~AdminFixture()
    {
        dm.conZt = Database();
        dm.conSys = Database();
        for (int n = 1; n <= 20; ++n) {
            const QString name = AccountSetDatabaseName(QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')));
            try {
                if (f.engine().databaseExists(name))
                    f.engine().dropDatabase(name);
            } catch (...) {
            }
        }
    }
    Database& sys() { return dm.conSys; }
    Database open(const QString& code) { return f.engine().open(AccountSetDatabaseName(code)); }
    bool exists(const QString& code) { return f.engine().databaseExists(AccountSetDatabaseName(code)); }
    int count(const QString& sql, const QVariantList& params = {}) { return sys().scalar(sql, params).toInt(); }
    // Posts the demonstration set's reviewed vouchers, as a year carried forward needs.
    void postDemo()
    {
        Database demo = open(QStringLiteral("000"));
        const int year = sys().scalar(QStringLiteral("select xyear from ztparam where ztcode='000'")).toInt();
        for (int month = 1; month <= 12; ++month)
            Posting::PostPeriod(demo, TestLayout(), year, month, QStringLiteral("李主管"));
    }

    TestFixture f;
    TdmSys dm;
};
