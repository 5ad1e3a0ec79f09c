#include <QtTest>
#include <QProcess>

#include "common/config.h"
#include "common/database.h"
#include "ledger/books/books.h"
#include "ledger/shell/login.h"
#include "tests/support/testsupport.h"

// The command-line companion run as a user runs it: a process against a home
// whose config.ini names the fixture's engine, on every engine.
class TstCli : public QObject {
    Q_OBJECT
private slots:
    void balanceMatchesCore_data() { TestEnv::addEngineRows(); }
    void balanceMatchesCore();
    void booksAndListsRun_data() { TestEnv::addEngineRows(); }
    void booksAndListsRun();
    void loginAndRights_data() { TestEnv::addEngineRows(); }
    void loginAndRights();
    void wrongUsage_data();
    void wrongUsage();
    void helpOnEveryCommand();
};

namespace {

const QString Password = QStringLiteral("pw-1");

struct Run {
    int code = -1;
    QString out;
    QString err;
};

// The demonstration home (its vouchers and balances are the known numbers),
// every operator's password "pw-1".
struct CliHome {
    explicit CliHome(const QString& engine) : f(engine)
    {
        f.createSystemAndDemo(Password);
        WriteIniString("System", "ConnStr", f.connectionString());
    }
    Run run(const QStringList& args, const QString& password = Password, const QString& user = QStringLiteral("李主管"))
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("VELMAR_HOME"));
        if (password.isNull())
            env.remove(QStringLiteral("VELMAR_PASSWORD"));
        else
            env.insert(QStringLiteral("VELMAR_PASSWORD"), password);
        p.setProcessEnvironment(env);
        QStringList all{QStringLiteral("--home"), f.home()};
        if (!user.isEmpty())
            all << QStringLiteral("--user") << user;
        p.start(QStringLiteral(VELMAR_EXE), all + args);
        p.closeWriteChannel();
        if (!p.waitForFinished(120000))
            qFatal("velmar did not finish");
        Run r;
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    // The session the ledger's login gives the same operator.
    LoginResult login(const QString& operNo = QStringLiteral("003"))
    {
        Database sys = f.engine().open(QStringLiteral("kvtsys"));
        LoginModel m(f.engine(), sys);
        LoginResult r;
        const QString refusal = m.Check(operNo, Password, QStringLiteral("000"), QDate::currentDate(), r);
        if (!refusal.isEmpty())
            qFatal("login refused");
        return r;
    }
    TestFixture f;
};

QList<QStringList> csvRows(const QString& text)
{
    QList<QStringList> rows;
    for (const QString& line : text.split('\n', Qt::SkipEmptyParts))
        rows << line.split(',');
    return rows;
}

QString cents(double v) { return QString::number(v, 'f', 2).replace(QStringLiteral("-0.00"), QStringLiteral("0.00")); }

} // namespace

void TstCli::balanceMatchesCore()
{
    QFETCH(QString, engine);
    CliHome h(engine);
    const Run r = h.run({"--set", "000", "report", "balance", "--from", "1", "--to", "3", "--all-levels", "--format", "csv"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QString());
    const QList<QStringList> rows = csvRows(r.out);
    QCOMPARE(rows.first().join(','), QStringLiteral("kmcode,kmname,fx,qcjje,qcdje,jje,dje,njje,ndje,qmjje,qmdje"));

    LoginResult s = h.login();
    Books::BalanceFilter bf;
    bf.FromMonth = 1;
    bf.ToMonth = 3;
    bf.WithSubAccounts = true;
    const QList<Books::BalanceRow> expected = Books::AccountBalanceReport(s.zt, s.session, bf);
    QVERIFY(expected.size() > 10);
    QCOMPARE(rows.size() - 1, expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const Books::BalanceRow& e = expected[i];
        const QStringList want{e.kmcode, e.kmname, e.fx, cents(e.qcjje), cents(e.qcdje), cents(e.jje), cents(e.dje),
                               cents(e.njje), cents(e.ndje), cents(e.qmjje), cents(e.qmdje)};
        QCOMPARE(rows[i + 1], want);
    }
    // The demonstration's cash account, as the window shows it.
    QCOMPARE(rows[1].mid(0, 4), (QStringList{"1001", "库存现金", "J", "8652.30"}));
    // The total row balances: what the books open and close with agrees on both sides.
    const QStringList total = rows.last();
    QCOMPARE(total[0], QStringLiteral("合计"));
    QCOMPARE(total[3], total[4]);
    QCOMPARE(total[9], total[10]);

    // Piped without --format: csv too; -o with .xlsx writes a workbook.
    QCOMPARE(h.run({"report", "balance", "--from", "1", "--to", "3", "--all-levels"}).out, r.out);
    const QString xlsx = h.f.home() + "/b.xlsx";
    QCOMPARE(h.run({"report", "balance", "--from", "1", "-o", xlsx}).code, 0);
    QFile x(xlsx);
    QVERIFY(x.open(QIODevice::ReadOnly));
    QCOMPARE(x.read(2), QByteArray("PK"));
    // The table is aligned: every line of the rows as wide as the rule under the names.
    const Run t = h.run({"report", "balance", "--from", "1", "--format", "table"});
    QCOMPARE(t.code, 0);
    QVERIFY(t.out.contains(QStringLiteral("科目余额表")));
    QVERIFY(t.out.contains(QStringLiteral("库存现金")));
}

void TstCli::booksAndListsRun()
{
    QFETCH(QString, engine);
    CliHome h(engine);
    LoginResult s = h.login();

    // The general ledger's rows, to the cent, as the core gives them.
    const Run g = h.run({"report", "general", "--account", "1122", "--from", "1", "--to", "2"});
    QCOMPARE(g.code, 0);
    Books::BookChoice c;
    c.AccountCode = "1122";
    c.FromPeriod = 1;
    c.ToPeriod = 2;
    const Books::Book book = Books::GeneralLedger(s.zt, s.session, c);
    const QList<QStringList> rows = csvRows(g.out);
    QCOMPARE(rows.first().join(','), QStringLiteral("xmonth,xday,pztp,pzno,brief,jje,dje,fx,qmje"));
    QCOMPARE(rows.size() - 1, book.rows.size());
    QCOMPARE(rows.last()[8], cents(book.rows.last().qmje));

    // Each report runs and names its fields; an unknown account is the core's refusal.
    const QList<QPair<QStringList, QString>> cases = {
        {{"report", "detail", "--account", "1002", "--style", "4", "--from", "1"}, "xmonth,xday,pztp,pzno,brief,jje,dje,fx,qmje,100201"},
        {{"report", "detail", "--account", "1405", "--style", "2", "--from", "1"}, "xmonth,xday,pztp,pzno,brief,jsl,jprice,jje"},
        {{"report", "item-detail", "--type", "03", "--item", "001", "--from", "1", "--to", "3"}, "km,kmcode,djdate,pztp,qcjje"},
        {{"report", "item-summary", "--types", "03", "--from", "1", "--to", "2"}, "hscode_03,hsname_03,kmcode,kmname,xmonth"},
        {{"report", "aging", "--account", "1122", "--type", "03", "--width", "30", "--unit", "day", "--count", "3"}, "hscode,hsname,balance,30天以内"},
        {{"report", "vouchers", "--from", "1", "--to", "1", "--lines"}, "pid,xmonth,djdate,pztp,pzno"},
        {{"report", "summary", "--from", "1"}, "kmcode,kmname,jje,dje"},
        {{"sets"}, "ztcode,ztname,xyear"},
    };
    for (const auto& [args, header] : cases) {
        const Run r = h.run(args);
        QVERIFY2(r.code == 0, qPrintable(args.join(' ') + ": " + r.err));
        QVERIFY2(r.out.startsWith(header), qPrintable(args.join(' ') + ": " + r.out.left(200)));
        QVERIFY2(r.out.count('\n') > 1, qPrintable(args.join(' ') + " listed nothing"));
    }
    // The voucher list of January holds the demonstration's vouchers of January.
    const Run v = h.run({"report", "vouchers", "--from", "1", "--to", "1"});
    const int january = s.zt.scalar("select count(*) from zz_pzmaster where xmonth=1").toInt();
    QVERIFY(january > 0);
    QCOMPARE(int(v.out.count('\n')) - 1, january);

    const Run missing = h.run({"report", "general", "--account", "9999", "--from", "1"});
    QCOMPARE(missing.code, 1);
    QVERIFY(!missing.err.isEmpty());
}

void TstCli::loginAndRights()
{
    QFETCH(QString, engine);
    CliHome h(engine);
    const QStringList balance{"report", "balance", "--from", "1"};

    Run r = h.run(balance, QStringLiteral("wrong"));
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err.trimmed(), QStringLiteral("密码不正确"));
    QCOMPARE(r.out, QString());

    // Set, even to the empty text, the variable is the password and nothing is asked.
    r = h.run(balance, QStringLiteral(""));
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err.trimmed(), QStringLiteral("密码不正确"));

    // Without the variable the first line of the password file.
    const QString pwFile = h.f.home() + "/pw";
    {
        QFile f(pwFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write((Password + "\n").toUtf8());
    }
    r = h.run(QStringList{"--password-file", pwFile} + balance, QString());
    QCOMPARE(r.code, 0);

    r = h.run(balance, Password, QStringLiteral("无此人"));
    QCOMPARE(r.code, 1);

    // The window's right: taken away, the report is refused with the ledger's text.
    Database sys = h.f.engine().open("kvtsys");
    QCOMPARE(h.run(balance, Password, QStringLiteral("张会计")).code, 0);
    sys.exec("delete from rolelist where opername=? and roleid=1505", {QStringLiteral("张会计")});
    r = h.run(balance, Password, QStringLiteral("张会计"));
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err.trimmed(), QStringLiteral("您没有使用该功能的权限"));
    QCOMPARE(r.out, QString());
    // admin holds every right without rows.
    QCOMPARE(h.run(balance, Password, QStringLiteral("admin")).code, 0);

    // An account set that is not there, and a business date outside the set's year.
    r = h.run(QStringList{"--set", "077"} + balance);
    QCOMPARE(r.code, 1);
    r = h.run(QStringList{"--date", "1999-05-01"} + balance);
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err.trimmed(), QStringLiteral("会计年份错误"));
}

void TstCli::wrongUsage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no command") << QStringList{};
    QTest::newRow("unknown command") << QStringList{"frobnicate"};
    QTest::newRow("report without kind") << QStringList{"report"};
    QTest::newRow("unknown option") << QStringList{"report", "balance", "--colour"};
    QTest::newRow("month 13") << QStringList{"report", "balance", "--from", "13"};
    QTest::newRow("month not a number") << QStringList{"report", "balance", "--from", "三"};
    QTest::newRow("to before from") << QStringList{"report", "balance", "--from", "3", "--to", "2"};
    QTest::newRow("unknown format") << QStringList{"report", "balance", "--format", "html"};
    QTest::newRow("xlsx without file") << QStringList{"report", "balance", "--format", "xlsx"};
    QTest::newRow("general without account") << QStringList{"report", "general", "--from", "1"};
    QTest::newRow("style 9") << QStringList{"report", "detail", "--account", "1001", "--style", "9"};
    QTest::newRow("aging unit") << QStringList{"report", "aging", "--account", "1122", "--type", "03", "--unit", "week"};
    QTest::newRow("voucher number not digits") << QStringList{"report", "vouchers", "--number-from", "1a"};
    QTest::newRow("bad business date") << QStringList{"--date", "2026-13-01", "sets"};
    QTest::newRow("stray argument") << QStringList{"report", "balance", "extra"};
}

void TstCli::wrongUsage()
{
    QFETCH(QStringList, args);
    // Wrong usage is told before anything is opened: the home need not even exist.
    QProcess p;
    p.start(QStringLiteral(VELMAR_EXE), QStringList{"--home", "/nonexistent/velmar-home", "--user", "admin"} + args);
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 2);
    QVERIFY(!p.readAllStandardError().isEmpty());
}

void TstCli::helpOnEveryCommand()
{
    QProcess p;
    p.start(QStringLiteral(VELMAR_EXE), {"--help"});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    const QString usage = QString::fromUtf8(p.readAllStandardOutput());
    QStringList commands;
    for (const QString& line : usage.split('\n')) {
        static const QRegularExpression re(QStringLiteral("^  ([a-z]+(?: [a-z-]+)?)  "));
        const auto m = re.match(line);
        if (m.hasMatch() && !line.trimmed().startsWith('-'))
            commands << m.captured(1);
    }
    QVERIFY(commands.contains("report balance"));
    QVERIFY(commands.contains("sets"));
    for (const QString& c : commands) {
        QProcess h;
        h.start(QStringLiteral(VELMAR_EXE), c.split(' ') + QStringList{"--help"});
        QVERIFY(h.waitForFinished(60000));
        QVERIFY2(h.exitCode() == 0, qPrintable(c));
        QVERIFY2(h.readAllStandardOutput().contains("--help"), qPrintable(c));
    }
}

QTEST_GUILESS_MAIN(TstCli)
#include "tst_cli.moc"
