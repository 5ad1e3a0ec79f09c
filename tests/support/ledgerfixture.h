#pragma once
#include "ledger/shell/dmmain.h"
#include "tests/support/testsupport.h"

// The ledger's data module open on databases of a fixture of its own, as after
// a login: the demonstration set, an empty account set, or nothing yet (the
// test makes its own and logs in).
struct LedgerFixture {
    enum Set { Demo, Empty, Nothing };

    explicit LedgerFixture(const QString& engine, Set set = Demo, const QList<int>& levels = {4, 2, 2}) : f(engine)
    {
        if (set == Demo) {
            f.createSystemAndDemo();
            dm.conZt = f.engine().open(QStringLiteral("kvtdemo"));
            dm.conSys = f.engine().open(QStringLiteral("kvtsys"));
            dm.session = TestFixture::session({4, 2, 2});
            dm.session.AccountSetName = QStringLiteral("明远商贸演示帐套");
        } else if (set == Empty) {
            dm.conSys = f.createSystem();
            dm.conZt = f.createAccountSet();
            dm.session = TestFixture::session(levels, 2026, 1);
        }
    }
    // The connections close before the fixture drops the databases.
    ~LedgerFixture() { dm.conZt = Database(), dm.conSys = Database(); }
    LedgerFixture(const LedgerFixture&) = delete;

    TestFixture f;
    TdmMain dm;
};
