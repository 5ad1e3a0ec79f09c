#include <QtTest>

#include "common/passwords.h"
#include "common/routines.h"
#include "tests/support/testsupport.h"

// What the first run leaves behind must be a set a book-keeper can trust: both
// charts, a balanced opening, vouchers that balance and obey the line rules.
class TstSeed : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void demoSet_data() { TestEnv::addEngineRows(); }
    void demoSet();
};

void TstSeed::initTestCase() {}

static SessionContext demoSession(Database& sys)
{
    Query z = sys.exec("select * from ztparam where ztcode='000'");
    if (!z.next())
        return {};
    QList<int> levels;
    for (int k = 1; k <= z.i("kmjs"); ++k)
        levels << int(z.i(QStringLiteral("kmc%1").arg(k)));
    SessionContext s = TestFixture::session(levels, z.str("xyear").toInt(), QDate::fromString(z.str("sdate").left(10), Qt::ISODate).month());
    return s;
}

void TstSeed::demoSet()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    f.createSystemAndDemo("pw");
    Database sys = f.engine().open("kvtsys");
    Database demo = f.engine().open("kvtdemo");

    // Both accounting systems, every level-1 account in an existing category of its first digit.
    QCOMPARE(sys.scalar("select count(*) from kmclass").toInt(), 2);
    for (int cls : {1, 2}) {
        QVERIFY(sys.scalar("select count(*) from kmdata where clsid=? and length(kmcode)=4", {cls}).toInt() > 50);
        QCOMPARE(sys.scalar("select count(*) from kmdata d where clsid=? and (substr(kmcode,1,1)<>kmtype or hlpcode='' "
                            "or fx not in ('J','D') or not exists (select 1 from kmtype t where t.clsid=d.clsid and t.tpcode=d.kmtype))",
                            {cls}).toInt(), 0);
    }
    QCOMPARE(sys.scalar("select rolename from roles where roleid=1001").toString().isEmpty(), false);
    QCOMPARE(sys.scalar("select flag from roles where roleid=1701").toInt(), 0); // 期末调汇 may be granted
    QCOMPARE(sys.scalar("select flag from roles where roleid=3001").toInt(), 0);
    Query ops = sys.exec("select opername, pwd from operator");
    QSet<QString> hashes; // each hashed on its own: equal hashes would tell that the passwords are equal
    int operators = 0;
    while (ops.next()) {
        ++operators;
        QVERIFY2(VerifyPassword("pw", ops.str("pwd")), qPrintable(ops.str("opername")));
        hashes.insert(ops.str("pwd"));
    }
    QVERIFY(operators >= 3);
    QCOMPARE(int(hashes.size()), operators);

    const SessionContext s = demoSession(sys);
    QCOMPARE(s.CodeLayout.LevelCount, 3);
    QCOMPARE(ReadParam(demo, 0), QStringLiteral("1"));
    QVERIFY(!ReadParam(demo, 18).isEmpty());

    // Opening balances: level 1 balances, every parent row is the sum of its children,
    // item rows add up to their account.
    QVERIFY(!OpeningBalancesUnbalanced(demo, s));
    QVERIFY(demo.scalar("select count(*) from zz_kmye where xmonth=0").toInt() > 10);
    Query parents = demo.exec("select p.kmcode, p.jje-coalesce(sum(c.jje),0) dj, p.dje-coalesce(sum(c.dje),0) dd "
                              "from zz_kmye p join zz_kmye c on c.xyear=p.xyear and c.xmonth=p.xmonth "
                              "and c.kmcode like p.kmcode||'__' and length(c.kmcode)=length(p.kmcode)+2 "
                              "where p.xmonth=0 group by p.kmcode, p.jje, p.dje");
    while (parents.next())
        QVERIFY2(IsZeroAmount(parents.d("dj")) && IsZeroAmount(parents.d("dd")), qPrintable(parents.str("kmcode")));
    Query items = demo.exec("select k.kmcode, k.jje-sum(h.jje) dj, k.dje-sum(h.dje) dd from zz_kmye k join zz_hsye h "
                            "on h.xyear=k.xyear and h.xmonth=k.xmonth and h.kmcode=k.kmcode where k.xmonth=0 "
                            "group by k.kmcode, k.jje, k.dje");
    while (items.next())
        QVERIFY2(IsZeroAmount(items.d("dj")) && IsZeroAmount(items.d("dd")), qPrintable(items.str("kmcode")));

    // Vouchers: balanced, totals stored right, unposted, numbered without gaps.
    const int vouchers = demo.scalar("select count(*) from zz_pzmaster").toInt();
    QVERIFY(vouchers >= 50);
    Query v = demo.exec("select m.pid, m.jhjje, m.dhjje, sum(d.jje) j, sum(d.dje) dd, m.regflag from zz_pzmaster m "
                        "join zz_pzdetail d on d.pid=m.pid group by m.pid, m.jhjje, m.dhjje, m.regflag");
    int seen = 0;
    while (v.next()) {
        ++seen;
        const QString pid = v.str("pid");
        QVERIFY2(IsZeroAmount(v.d("j") - v.d("dd")), qPrintable("unbalanced voucher " + pid));
        QVERIFY2(IsZeroAmount(v.d("j") - v.d("jhjje")) && IsZeroAmount(v.d("dd") - v.d("dhjje")), qPrintable(pid));
    }
    QCOMPARE(seen, vouchers);
    Query numbers = demo.exec("select pztp, xmonth, count(*) n, max(cast(pzno as integer)) top from zz_pzmaster group by pztp, xmonth");
    while (numbers.next()) {
        QCOMPARE(numbers.i("n"), numbers.i("top"));
        QCOMPARE(demo.scalar("select pzno from zz_pzno where pztp=? and xmonth=?", {numbers.str("pztp"), numbers.i("xmonth")}).toLongLong(),
                 numbers.i("top"));
    }

    // The first two months are posted, the third is left to post; posted months balance.
    QCOMPARE(demo.scalar("select count(*) from zz_pzmaster where xmonth<=2 and regflag<>1").toInt(), 0);
    QVERIFY(demo.scalar("select count(*) from zz_pzmaster where xmonth=3 and regflag=0").toInt() > 0);
    for (int month : {1, 2}) {
        Query t = demo.exec("select sum(jje) j, sum(dje) d from zz_kmye where xmonth=? and length(kmcode)=4", {month});
        QVERIFY(t.next());
        QVERIFY(t.d("j") > 0);
        QVERIFY(IsZeroAmount(t.d("j") - t.d("d")));
    }

    // Lines: a leaf account of the chart, exactly the items its account requires, one side only.
    Query lines = demo.exec("select d.pid, d.kmcode, d.hscode, d.jje, d.dje, k.hscode types from zz_pzdetail d "
                            "left join zz_kmzd k on k.kmcode=d.kmcode");
    while (lines.next()) {
        const QString where = lines.str("pid") + "/" + lines.str("kmcode");
        QVERIFY2(AccountExists(demo, lines.str("kmcode")), qPrintable("no account " + where));
        QVERIFY2(!HasSubAccounts(demo, lines.str("kmcode")), qPrintable("not a leaf " + where));
        QVERIFY2(IsZeroAmount(lines.d("jje")) != IsZeroAmount(lines.d("dje")), qPrintable("one side " + where));
        QStringList types = lines.str("types").split(',', Qt::SkipEmptyParts);
        QStringList pairs = lines.str("hscode").split(',', Qt::SkipEmptyParts);
        QCOMPARE(pairs.size(), types.size());
        for (int i = 0; i < pairs.size(); ++i) {
            QCOMPARE(pairs[i].section(':', 0, 0), types[i]);
            QVERIFY2(HsItemExists(demo, types[i], pairs[i].section(':', 1)), qPrintable("no item " + where));
        }
    }
}

QTEST_GUILESS_MAIN(TstSeed)
#include "tst_seed.moc"
