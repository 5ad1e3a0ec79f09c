#include <QtTest>

#include "common/passwords.h"
#include <QProcess>
#include <iconv.h>

#include "common/about.h"
#include "common/config.h"
#include "common/database.h"
#include "common/routines.h"
#include "common/widgets/gridexport.h"
#include "common/widgets/vgrid.h"
#include "ledger/assets/assets.h"
#include "ledger/books/books.h"
#include "ledger/books/forms/bookmodels.h"
#include "ledger/books/forms/bookwindow.h"
#include "common/reportvalue.h"
#include "ledger/customreports/monthreport.h"
#include "ledger/customreports/workbook.h"
#include "ledger/customreports/workbookfiles.h"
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
    void periodCommands_data() { TestEnv::addEngineRows(); }
    void periodCommands();
    void cashFlowOnDemo_data() { TestEnv::addEngineRows(); }
    void cashFlowOnDemo();
    void yearEndCloseAsks_data() { TestEnv::addEngineRows(); }
    void yearEndCloseAsks();
    void importVouchers_data() { TestEnv::addEngineRows(); }
    void importVouchers();
    void importFaults_data();
    void importFaults();
    void importFromExcel_data() { TestEnv::addEngineRows(); }
    void importFromExcel();
    void outputsForPeopleAndSpreadsheets();
    void journalAgreesWithHledger_data() { TestEnv::addEngineRows(); }
    void journalAgreesWithHledger();
    void importedJournalAgreesWithHledger_data() { TestEnv::addEngineRows(); }
    void importedJournalAgreesWithHledger();
    void backupAndRestore_data() { TestEnv::addEngineRows(); }
    void backupAndRestore();
    void workbookAndPdf();
    void workbookFormulaErrors_data() { TestEnv::addEngineRows(); }
    void workbookFormulaErrors();
    void workbookFromAnotherProgram_data() { TestEnv::addEngineRows(); }
    void workbookFromAnotherProgram();
    void transferAndCsvText();
    void revalue();
    void windowAndCommandLineAgree_data() { TestEnv::addEngineRows(); }
    void windowAndCommandLineAgree();
    void bankStatementAndReconciliation_data() { TestEnv::addEngineRows(); }
    void bankStatementAndReconciliation();
    void assetMonthReopened_data() { TestEnv::addEngineRows(); }
    void assetMonthReopened();
};

namespace {

const QString Password = QStringLiteral("pw-1");

// The demonstration set's year is the current one: dates in the sheets and
// arguments are written "YYYY-" (and "PREV-" for the year before) and dated
// here, on the first of January so that none lies after the day the test runs.
QString dated(QString s)
{
    const int year = QDate::currentDate().year();
    return s.replace(QStringLiteral("YYYY-"), QString::number(year) + '-').replace(QStringLiteral("PREV-"), QString::number(year - 1) + '-');
}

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
        for (const QString& a : args)
            all << dated(a);
        p.start(QStringLiteral(VELMAR_EXE), all);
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

// The log entries written since the fixture was made, oldest first.
QStringList logTexts(Database& sys, const QString& operatorName)
{
    QStringList t;
    Query q = sys.exec("select mm from xlog where opername=? order by xh", {operatorName});
    while (q.next())
        t << q.str(0);
    return t;
}

void writeFile(const QString& path, const QString& text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(dated(text).toUtf8());
}

// The text as Excel on Chinese Windows saves a CSV: GBK.
QByteArray gbk(const QString& text)
{
    const QByteArray in = text.toUtf8();
    QByteArray out(in.size() * 2, Qt::Uninitialized);
    iconv_t cd = iconv_open("GBK", "UTF-8");
    char* from = const_cast<char*>(in.constData());
    char* to = out.data();
    size_t fromLeft = size_t(in.size()), toLeft = size_t(out.size());
    if (cd == iconv_t(-1) || iconv(cd, &from, &fromLeft, &to, &toLeft) == size_t(-1))
        qFatal("no GBK");
    iconv_close(cd);
    out.truncate(to - out.constData());
    return out;
}

QString cents(double v) { return QString::number(v, 'f', 2).replace(QStringLiteral("-0.00"), QStringLiteral("0.00")); }
// An amount as the report's window shows it: blank for zero.
QString shown(double v) { return cents(v) == QLatin1String("0.00") ? QString() : cents(v); }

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
        const QStringList want{e.kmcode, e.kmname, e.fx, shown(e.qcjje), shown(e.qcdje), shown(e.jje), shown(e.dje),
                               shown(e.njje), shown(e.ndje), shown(e.qmjje), shown(e.qmdje)};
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
    QCOMPARE(rows.last()[8], shown(book.rows.last().qmje));

    // Each report runs and names its fields; an unknown account is the core's refusal.
    const QList<QPair<QStringList, QString>> cases = {
        {{"report", "detail", "--account", "1002", "--style", "4", "--from", "1"}, "xmonth,xday,pztp,pzno,brief,jje,dje,fx,qmje,100201"},
        {{"report", "detail", "--account", "1405", "--style", "2", "--from", "1"}, "xmonth,xday,pztp,pzno,brief,jsl,jprice,jje"},
        {{"report", "item-detail", "--type", "03", "--item", "001", "--from", "1", "--to", "3"}, "hscode,item,kmcode,km,xmonth,xday"},
        {{"report", "item-detail", "--type", "03", "--item", "001,002", "--from", "2"}, "hscode,item,kmcode,km,xmonth,xday"},
        {{"report", "item-detail", "--type", "03", "--from", "2"}, "hscode,item,kmcode,km,xmonth,xday"},
        {{"report", "item-summary", "--types", "03", "--from", "1", "--to", "2"}, "hscode_03,hsname_03,kmcode,kmname,qcjje"},
        {{"report", "aging", "--account", "1122", "--type", "03", "--width", "30", "--unit", "day", "--count", "3"}, "hscode,hsname,balance,30天以内"},
        {{"report", "vouchers", "--from", "1", "--to", "1", "--lines"}, "pid,xmonth,djdate,pztp,pzno"},
        {{"report", "summary", "--from", "1"}, "kmcode,kmname,jje,dje"},
        {{"report", "cashbook", "--account", "100201", "--from", "YYYY-01-01", "--to", "YYYY-03-31"},
         "xmonth,xday,pztp,pzno,brief,jstp,jsno,dfkm,jje,dje,fx,qmje"},
        {{"report", "cashbook", "--account", "1001"}, "xmonth,xday,pztp,pzno,brief,dfkm,jje,dje,fx,qmje"},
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

    // The summary of January balances, and an explicit date narrows the period's dates.
    const QStringList total = csvRows(h.run({"report", "summary", "--from", "1"}).out).last();
    QCOMPARE(total[0], QStringLiteral("合计"));
    QCOMPARE(total[2], total[3]);
    QVERIFY(total[2].toDouble() > 0);
    const QStringList early = csvRows(h.run({"report", "summary", "--from", "1", "--date-to", "YYYY-01-02"}).out).last();
    QCOMPARE(early[2], QStringLiteral("0.00"));

    const Run missing = h.run({"report", "general", "--account", "9999", "--from", "1"});
    QCOMPARE(missing.code, 1);
    QVERIFY(!missing.err.isEmpty());

    // Without --from a book opens where the windows' dialogs open it: the first open
    // period, the last one once every period is closed; not the business date's month.
    const int open = DefaultPeriod(s.zt, s.session);
    const QStringList general{"report", "general", "--account", "1122"};
    const auto at = [&](int period) { return h.run(general + QStringList{"--from", QString::number(period)}).out; };
    QVERIFY(open != 6);
    Run d = h.run(QStringList{"--date", "YYYY-06-15"} + general);
    QVERIFY2(d.code == 0, qPrintable(d.err));
    QCOMPARE(d.out, at(open));
    QVERIFY(d.out != at(6));
    s.zt.exec("update zz_kjq set ended=?", {1});
    d = h.run(QStringList{"--date", "YYYY-01-15"} + general);
    QVERIFY2(d.code == 0, qPrintable(d.err));
    QCOMPARE(d.out, at(12));
    QVERIFY(d.out != at(1));
}

void TstCli::loginAndRights()
{
    QFETCH(QString, engine);
    CliHome h(engine);
    const QStringList balance{"report", "balance", "--from", "1"};

    // A wrong password and a name nobody holds get the same answer, and both are logged.
    Run r = h.run(balance, QStringLiteral("wrong"));
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err.trimmed(), QStringLiteral("操作员或密码不正确"));
    QCOMPARE(r.out, QString());
    r = h.run(balance, Password, QStringLiteral("nobody"));
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err.trimmed(), QStringLiteral("操作员或密码不正确"));
    {
        Database sys = h.f.engine().open("kvtsys");
        QCOMPARE(logTexts(sys, "李主管"), QStringList{"登陆失败(velmar)：密码不正确"});
        QCOMPARE(logTexts(sys, "nobody"), QStringList{"登陆失败(velmar)：操作员不存在"});
    }

    // Set, even to the empty text, the variable is the password and nothing is asked.
    r = h.run(balance, QStringLiteral(""));
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err.trimmed(), QStringLiteral("操作员或密码不正确"));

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
    QCOMPARE(logTexts(sys, "张会计").last(), QStringLiteral("拒绝执行(velmar)：您没有使用该功能的权限“科目余额表”"));

    // An operator without a password of his own is sent to set one first.
    sys.exec("update operator set pwd=? where opername=?", {HashPassword(""), QStringLiteral("张会计")});
    r = h.run(balance, QStringLiteral(""), QStringLiteral("张会计"));
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("请先在“财务系统”或“系统管理”中登陆并设置新密码")), qPrintable(r.err));
    QCOMPARE(r.out, QString());
    // admin holds every right without rows.
    QCOMPARE(h.run(balance, Password, QStringLiteral("admin")).code, 0);

    // Each report is logged as the main window logs the report's window.
    QCOMPARE(logTexts(sys, "admin"), QStringList{"科目余额表"});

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
    QTest::newRow("post without month") << QStringList{"post"};
    QTest::newRow("close month 0") << QStringList{"close", "--month", "0"};
    QTest::newRow("transfer definition not a number") << QStringList{"transfer", "--definition", "x"};
    QTest::newRow("revalue without month") << QStringList{"revalue"};
    QTest::newRow("transfer bad date") << QStringList{"transfer", "--definition", "1", "--date", "31.3.2026"};
    QTest::newRow("backup without folder") << QStringList{"backup"};
    QTest::newRow("restore without archive") << QStringList{"restore"};
    QTest::newRow("import of a text file") << QStringList{"import", "vouchers", "v.txt"};
    QTest::newRow("import without file") << QStringList{"import", "vouchers"};
    QTest::newRow("journal to before from") << QStringList{"export", "journal", "--from", "5", "--to", "4"};
    QTest::newRow("workbook without output") << QStringList{"report", "workbook", "x.xlsx", "--month", "1"};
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
    QProcess v;
    v.start(QStringLiteral(VELMAR_EXE), {"--version"});
    QVERIFY(v.waitForFinished(60000));
    QCOMPARE(v.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(v.readAllStandardOutput()), QStringLiteral("velmar (Velmar) %1\n").arg(ProgramVersion()));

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
    QVERIFY(usage.contains("--version"));
    QVERIFY(commands.contains("report balance"));
    QVERIFY(commands.contains("sets"));
    for (const QString& c : commands) {
        QProcess h;
        h.start(QStringLiteral(VELMAR_EXE), c.split(' ') + QStringList{"--help"});
        QVERIFY(h.waitForFinished(60000));
        QVERIFY2(h.exitCode() == 0, qPrintable(c));
        const QString help = QString::fromUtf8(h.readAllStandardOutput());
        QVERIFY2(help.contains("--help"), qPrintable(c));
        // The usage line names the command, not the file it was started from; Qt's own options are no command's.
        QVERIFY2(help.section('\n', 1, 1).startsWith(QStringLiteral("用法：velmar ") + c + QStringLiteral(" [选项]")), qPrintable(help));
        QVERIFY2(!help.contains(QStringLiteral(VELMAR_EXE)) && !help.contains("--help-all"), qPrintable(help));
        // Every command with a CSV names its fields.
        QVERIFY2(!help.contains("--captions") || help.contains(QStringLiteral("CSV 的列")), qPrintable(c));
        if (c == QLatin1String("report balance"))
            QVERIFY2(help.contains(QRegularExpression(QStringLiteral("qcjje +期初余额借方"))), qPrintable(help));
    }
}

// The year's last close with the year-end transfers not run is the question's:
// unanswered it stays open and says so, --ignore-pnl closes.
void TstCli::yearEndCloseAsks()
{
    QFETCH(QString, engine);
    CliHome h(engine);
    Database zt = h.f.engine().open("kvtdemo");
    QCOMPARE(h.run({"post", "--month", "3"}).code, 0);
    zt.exec("update zz_kjq set ended=1 where kjq<12");
    Run r = h.run({"close", "--month", "12"});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("年末结帐前应先自动转帐：结转损益（损益类科目还有余额："))
                 && r.err.contains(QStringLiteral("。是否继续结帐？否（--ignore-pnl 则是）")),
             qPrintable(r.err));
    QCOMPARE(zt.scalar("select ended from zz_kjq where kjq=12").toInt(), 0);
    QCOMPARE(h.run({"close", "--month", "12", "--ignore-pnl"}).code, 0);
    QCOMPARE(zt.scalar("select ended from zz_kjq where kjq=12").toInt(), 1);
}

// The demonstration set kept without cash-flow items: assigned from the command
// line, the statement of January to March agrees with the balance sheet's 货币资金.
void TstCli::cashFlowOnDemo()
{
    QFETCH(QString, engine);
    CliHome h(engine);
    Database zt = h.f.engine().open("kvtdemo");
    QCOMPARE(h.run({"post", "--month", "3"}).code, 0);
    auto classed = [&] { return zt.scalar("select count(*) from zz_pzdetail where xjxm<>''").toInt(); };
    QCOMPARE(classed(), 0);

    Run r = h.run({"cashflow", "assign", "--from", "1", "--to", "3", "--dry-run", "--format", "csv"});
    QCOMPARE(r.code, 0);
    const QList<QStringList> listed = csvRows(r.out);
    QCOMPARE(listed.last().value(0), QStringLiteral("合计"));
    const int proposed = int(listed.size()) - 2; // the header and the footer
    QVERIFY(proposed > 10);
    QCOMPARE(classed(), 0);
    r = h.run({"cashflow", "assign", "--from", "1", "--to", "3"}, Password, "张会计");
    QCOMPARE(r.code, 0);
    QCOMPARE(classed(), proposed);
    r = h.run({"cashflow", "check", "--from", "1", "--to", "3", "--format", "csv"});
    const QList<QStringList> left = csvRows(r.out);
    QVERIFY2(left.size() == 1 || (left.size() == 2 && left.last().value(0) == QStringLiteral("合计")), qPrintable(r.out));

    r = h.run({"report", "cashflow", "--from", "3", "--to", "3", "--format", "csv"});
    QCOMPARE(r.code, 0);
    QHash<QString, QStringList> lines;
    for (const QStringList& row : csvRows(r.out))
        lines.insert(row.value(0), row);
    // 货币资金 of the balance sheet: 753 748.55 at the start of the year, 728 470.02 at the end of March.
    QCOMPARE(lines.value("加：期初现金及现金等价物余额").value(3), QStringLiteral("753748.55"));
    QCOMPARE(lines.value("期末现金及现金等价物余额").value(3), QStringLiteral("728470.02"));
    QCOMPARE(lines.value("现金及现金等价物净增加额").value(3), QStringLiteral("-25278.53"));
    QCOMPARE(lines.value("未指定项目").value(3), QString());
    QCOMPARE(lines.value("未指定项目").value(2), QString());
}

void TstCli::periodCommands()
{
    QFETCH(QString, engine);
    CliHome h(engine);
    Database sys = h.f.engine().open("kvtsys");
    Database zt = h.f.engine().open("kvtdemo");
    const int march = zt.scalar("select count(*) from zz_pzmaster where xmonth=3 and regflag=0").toInt();
    QVERIFY(march > 0);

    // Posting is the chief accountant's: the book-keeper is refused and nothing moves.
    Run r = h.run({"post", "--month", "3"}, Password, "张会计");
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err.trimmed(), QStringLiteral("您没有使用该功能的权限"));
    QCOMPARE(zt.scalar("select count(*) from zz_pzmaster where xmonth=3 and regflag=1").toInt(), 0);

    r = h.run({"post", "--month", "3"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out.trimmed(), QStringLiteral("过账成功，共过账%1张凭证").arg(march));
    QCOMPARE(zt.scalar("select count(*) from zz_pzmaster where xmonth=3 and regflag=0").toInt(), 0);
    r = h.run({"post", "--month", "3"});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err.trimmed(), QStringLiteral("本期未发现要过账的凭证，过账终止"));

    // Closing takes the first open period only; a closed period cannot be reverse posted.
    r = h.run({"close", "--month", "2"});
    QCOMPARE(r.code, 1);
    QCOMPARE(h.run({"close", "--month", "1"}).code, 0);
    QCOMPARE(zt.scalar("select ended from zz_kjq where kjq=1").toInt(), 1);
    r = h.run({"unpost", "--month", "1"});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err.trimmed(), QStringLiteral("本期已结账"));
    r = h.run({"reopen"});
    QCOMPARE(r.code, 0);
    QCOMPARE(zt.scalar("select ended from zz_kjq where kjq=1").toInt(), 0);
    QCOMPARE(h.run({"unpost", "--month", "3"}).code, 0);
    QCOMPARE(zt.scalar("select count(*) from zz_pzmaster where xmonth=3 and regflag=1").toInt(), 0);

    // Each change is in the activity log as the windows write it.
    const QStringList log = logTexts(sys, "李主管");
    for (const QString& text : {QStringLiteral("第3期凭证过账"), QStringLiteral("第1期末结帐"), QStringLiteral("第1期末反结帐"), QStringLiteral("第3期凭证反过账")})
        QVERIFY2(log.contains(text), qPrintable(log.join('|')));

    // Review under the own-voucher rule: the maker's own voucher stays unreviewed.
    writeFile(h.f.home() + "/v.csv", "YYYY-01-01,转帐,,计提,560205,80,,,,,,\nYYYY-01-01,转帐,,计提,224101,,80,,,,,\n");
    QCOMPARE(h.run({"--date", QDate::currentDate().toString(Qt::ISODate), "import", "vouchers", h.f.home() + "/v.csv"}, Password, "张会计").code, 0);
    writeFile(h.f.home() + "/w.csv", "YYYY-01-01,转帐,,自制,560205,5,,,,,,\nYYYY-01-01,转帐,,自制,224101,,5,,,,,\n");
    QCOMPARE(h.run({"import", "vouchers", h.f.home() + "/w.csv"}).code, 0);
    QCOMPARE(h.run({"review", "--month", "1"}, Password, "张会计").code, 1);
    r = h.run({"review", "--month", "1"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out.trimmed(), QStringLiteral("审核完毕，共 1 张凭证"));
    QCOMPARE(zt.scalar("select count(*) from zz_pzmaster where xmonth=1 and checkflag=0 and djpsn=?", {QStringLiteral("李主管")}).toInt(), 1);
}

void TstCli::importVouchers()
{
    QFETCH(QString, engine);
    CliHome h(engine);
    Database zt = h.f.engine().open("kvtdemo");
    Database sys = h.f.engine().open("kvtsys");
    const int before = zt.scalar("select count(*) from zz_pzmaster").toInt();
    // A header, quoted thousands, an item pair, and a voucher without number that ends where it balances.
    const QString csv = QStringLiteral(
        "日期,类别,凭证号,摘要,科目,借方,贷方,核算项目,数量,外币,汇率,结算方式\n"
        "YYYY-01-01,收款,9,收到货款,100201,\"1,000.50\",,,,,,\n"
        "YYYY-01-01,收款,9,收到货款,1122,,1000.50,03:001,,,,\n"
        "YYYY-01-01,转帐,,计提,560205,50,,,,,,\n"
        "YYYY-01-01,转帐,,计提,224101,,50,,,,,\n"
        "YYYY-01-01,转帐,,计提,560205,7,,,,,,\n"
        "YYYY-01-01,转帐,,计提,224101,,7,,,,,\n");
    writeFile(h.f.home() + "/in.csv", csv);

    Run r = h.run({"import", "vouchers", h.f.home() + "/in.csv", "--dry-run"}, Password, "张会计");
    QCOMPARE(r.code, 0);
    QCOMPARE(zt.scalar("select count(*) from zz_pzmaster").toInt(), before);

    r = h.run({"import", "vouchers", h.f.home() + "/in.csv"}, Password, "张会计");
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out.trimmed(), QStringLiteral("导入成功，共 3 张凭证"));
    QCOMPARE(zt.scalar("select count(*) from zz_pzmaster").toInt(), before + 3);
    // Numbered as by hand: the sheet's "9" only groups the lines.
    {
        Query q = zt.exec("select m.pzno, m.jhjje, m.djpsn, m.checkflag, d.hscode from zz_pzmaster m join zz_pzdetail d on d.pid=m.pid "
                          "where d.kmcode='1122' and m.jhjje=1000.5");
        QVERIFY(q.next());
        QVERIFY(q.str(0) != "9" && q.str(0) != "0009");
        QCOMPARE(q.d(1), 1000.50);
        QCOMPARE(q.str(2), QStringLiteral("张会计"));
        QCOMPARE(q.i(3), 0);
        QCOMPARE(q.str(4), QStringLiteral("03:001"));
    }
    QCOMPARE(logTexts(sys, "张会计").filter(QStringLiteral("新增凭证")).size(), 3);

    // The same from a workbook, with dates as a spreadsheet keeps them.
    Reports::Workbook wb;
    Reports::Sheet& s = wb.sheet(0);
    auto text = [&](int row, int col, const QString& t) {
        s.at(row, col).kind = Reports::Cell::Text;
        s.at(row, col).text = t;
    };
    auto number = [&](int row, int col, double v) {
        s.at(row, col).kind = Reports::Cell::Number;
        s.at(row, col).number = v;
    };
    const double serial = QDate(1899, 12, 30).daysTo(QDate(QDate::currentDate().year(), 1, 1));
    for (int row : {1, 2}) {
        number(row, 1, serial);
        text(row, 2, "转帐");
        text(row, 4, "xlsx");
        number(row, 5, row == 1 ? 560205 : 224101);
        number(row, row == 1 ? 6 : 7, 12.34);
    }
    Reports::WriteWorkbook(wb, h.f.home() + "/in.xlsx");
    r = h.run({"import", "vouchers", h.f.home() + "/in.xlsx"}, Password, "张会计");
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(zt.scalar("select count(*) from zz_pzmaster where djdate=? and jhjje=12.34", {dated("YYYY-01-01")}).toInt(), 1);
}

void TstCli::importFaults_data()
{
    QTest::addColumn<QString>("badRows");
    QTest::addColumn<QStringList>("expected");
    // Each case: a good voucher on rows 1-2, then the faulty rows from row 3 on.
    QTest::newRow("unbalanced") << "YYYY-01-01,转帐,5,x,560205,50,,,,,,\nYYYY-01-01,转帐,5,x,224101,,40,,,,,\n"
                                << QStringList{"第3行：借贷不平衡"};
    QTest::newRow("not a leaf, on every line") << "YYYY-01-01,转帐,5,x,5602,50,,,,,,\nYYYY-01-01,转帐,5,x,2241,,50,,,,,\n"
                                               << QStringList{"第3行：不是末级科目", "第4行：不是末级科目"};
    QTest::newRow("bad date") << "YYYY-02-30,转帐,5,x,560205,50,,,,,,\n" << QStringList{"第3行：日期无效：YYYY-02-30"};
    QTest::newRow("unknown type") << "YYYY-01-01,调整,5,x,560205,50,,,,,,\n" << QStringList{"第3行：凭证类别不存在：调整"};
    QTest::newRow("amount not a number") << "YYYY-01-01,转帐,5,x,560205,5o,,,,,,\n"
                                         << QStringList{"第3行：借方金额不是数字：5o"};
    QTest::newRow("item missing") << "YYYY-01-01,收款,5,x,100201,50,,,,,,\nYYYY-01-01,收款,5,x,1122,,50,,,,,\n"
                                  << QStringList{"第4行：请选择核算项目"};
    QTest::newRow("unknown item") << "YYYY-01-01,收款,5,x,100201,50,,,,,,\nYYYY-01-01,收款,5,x,1122,,50,03:999,,,,\n"
                                  << QStringList{"第4行：核算项目不存在：03:999"};
    QTest::newRow("another year") << "PREV-01-01,转帐,5,x,560205,50,,,,,,\nPREV-01-01,转帐,5,x,224101,,50,,,,,\n"
                                   << QStringList{"第3行：凭证日期年份错误"};
    // The voucher that lost its row is not refused a second time as unbalanced.
    QTest::newRow("a third decimal") << "YYYY-01-01,转帐,5,x,560205,50.005,,,,,,\nYYYY-01-01,转帐,5,x,224101,,50,,,,,\n"
                                     << QStringList{"第3行：金额最多两位小数"};
    QTest::newRow("both sides on a line") << "YYYY-01-01,转帐,5,x,560205,50,20,,,,,\nYYYY-01-01,转帐,5,x,224101,,30,,,,,\n"
                                          << QStringList{"第3行：一条分录不能同时有借方和贷方金额"};
}

void TstCli::importFaults()
{
    QFETCH(QString, badRows);
    QFETCH(QStringList, expected);
    for (QString& e : expected)
        e = dated(e);
    CliHome h(QStringLiteral("sqlite"));
    Database zt = h.f.engine().open("kvtdemo");
    const int before = zt.scalar("select count(*) from zz_pzmaster").toInt();
    writeFile(h.f.home() + "/in.csv", "YYYY-01-01,转帐,1,ok,560205,5,,,,,,\nYYYY-01-01,转帐,1,ok,224101,,5,,,,,\n" + badRows);
    const Run r = h.run({"import", "vouchers", h.f.home() + "/in.csv"}, Password, "张会计");
    QCOMPARE(r.code, 1);
    QStringList lines = r.err.trimmed().split('\n');
    QCOMPARE(lines.takeLast(), QStringLiteral("导入失败，未保存任何凭证"));
    QCOMPARE(lines, expected);
    // All or nothing: the good voucher is not kept either.
    QCOMPARE(zt.scalar("select count(*) from zz_pzmaster").toInt(), before);
}

// A sheet saved by Excel on Chinese Windows: GBK, CRLF, a Chinese header and a
// formatted row left empty. Imported once; the second time it is a likely
// repeat, listed by --dry-run and taken with --allow-repeat.
void TstCli::importFromExcel()
{
    QFETCH(QString, engine);
    CliHome h(engine);
    Database zt = h.f.engine().open("kvtdemo");
    const int before = zt.scalar("select count(*) from zz_pzmaster").toInt();
    const QString path = h.f.home() + "/excel.csv";
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(gbk(dated("日期,类别,凭证号,摘要,科目,借方,贷方,核算项目,数量,外币,汇率,结算方式\r\n"
                          "YYYY-01-02,转帐,1,计提工资,560205,80,,,,,,\r\n"
                          "YYYY-01-02,转帐,1,计提工资,224101,,80,,,,,\r\n"
                          ",,,,,,,,,,,\r\n")));
    }
    Run r = h.run({"import", "vouchers", path}, Password, "张会计");
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(zt.scalar("select count(*) from zz_pzdetail where brief=?", {QStringLiteral("计提工资")}).toInt(), 2);

    r = h.run({"import", "vouchers", path}, Password, "张会计");
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.startsWith(QStringLiteral("第2行：与已有凭证 转帐-")) && r.err.contains(QStringLiteral("可能是重复导入")),
             qPrintable(r.err));
    QVERIFY(r.err.contains(QStringLiteral("--allow-repeat")));
    const Run dry = h.run({"import", "vouchers", path, "--dry-run", "--allow-repeat"}, Password, "张会计");
    QCOMPARE(dry.code, 0);
    QVERIFY2(dry.out.startsWith(QStringLiteral("第2行：与已有凭证 转帐-")), qPrintable(dry.out));
    QCOMPARE(zt.scalar("select count(*) from zz_pzmaster").toInt(), before + 1);

    r = h.run({"import", "vouchers", path, "--allow-repeat"}, Password, "张会计");
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out.trimmed(), QStringLiteral("导入成功，共 1 张凭证（其中 1 张与已有凭证相同）"));
    QCOMPARE(zt.scalar("select count(*) from zz_pzmaster").toInt(), before + 2);

    // A file in neither encoding is named by its row, and nothing is saved.
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(dated("YYYY-01-03,转帐,1,x,560205,80,,,,,,\nYYYY-01-03,转帐,1,").toUtf8() + "caf\xe9,224101,,80,,,,,\n");
    }
    r = h.run({"import", "vouchers", path}, Password, "张会计");
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.startsWith(QStringLiteral("第2行：")), qPrintable(r.err));
    QCOMPARE(zt.scalar("select count(*) from zz_pzmaster").toInt(), before + 2);
}

// The table, .xlsx and a CSV with --captions carry the window's captions; a
// plain CSV its field names. A text that a spreadsheet would take for a
// formula stays text; a CSV file starts with the byte-order mark, standard
// output does not.
void TstCli::outputsForPeopleAndSpreadsheets()
{
    CliHome h(QStringLiteral("sqlite"));
    Database zt = h.f.engine().open("kvtdemo");
    zt.exec("update zz_kmzd set kmname=? where kmcode='1001'", {QStringLiteral("=1+2")});
    zt.exec("update zz_kmzd set kmname=? where kmcode='1002'", {QStringLiteral("-12.50")});
    const QStringList args{"report", "balance", "--from", "1", "--code-from", "1001", "--code-to", "1002"};

    Run r = h.run(args + QStringList{"--format", "csv"});
    QCOMPARE(r.code, 0);
    QVERIFY(r.out.startsWith(QStringLiteral("kmcode,kmname,")));
    QList<QStringList> rows = csvRows(r.out);
    QCOMPARE(rows[1].mid(0, 4), (QStringList{"1001", "'=1+2", "J", "8652.30"}));
    // A text that is a plain number is no formula and stays as it is.
    QCOMPARE(rows[2][1], QStringLiteral("-12.50"));

    r = h.run(args + QStringList{"--format", "csv", "--captions"});
    QCOMPARE(csvRows(r.out).first(), (QStringList{"科目代码", "科目名称", "方向", "期初余额借方", "期初余额贷方", "本期发生额借方",
                                                  "本期发生额贷方", "本年累计发生额借方", "本年累计发生额贷方", "期末余额借方",
                                                  "期末余额贷方"}));

    const QString file = h.f.home() + "/balance.csv";
    QCOMPARE(h.run(args + QStringList{"-o", file}).code, 0);
    QFile csv(file);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QByteArray bytes = csv.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBFkmcode,"));
    QCOMPARE(QString::fromUtf8(bytes.mid(3)), h.run(args).out);

    // The table: the groups over their columns, then the columns' own captions.
    r = h.run(args + QStringList{"--format", "table"});
    const QStringList lines = r.out.split('\n');
    const int captions = int(lines.indexOf(QRegularExpression(QStringLiteral("^科目代码 .*"))));
    QVERIFY2(captions > 0, qPrintable(r.out));
    QVERIFY2(lines[captions - 1].contains(QRegularExpression(QStringLiteral("期初余额 .*本期发生额 .*本年累计发生额 .*期末余额"))),
             qPrintable(r.out));
    QVERIFY(lines[captions].contains(QRegularExpression(QStringLiteral("科目名称 +方向 +借方 +贷方"))));
    QVERIFY(!r.out.contains(QStringLiteral("qcjje")));
    QVERIFY(lines[captions + 1].startsWith(QStringLiteral("----")));

    const QString xlsx = h.f.home() + "/balance.xlsx";
    QCOMPARE(h.run(args + QStringList{"-o", xlsx}).code, 0);
    // The sheet as the file holds it (rows are written as inline strings,
    // which the workbook reader here does not take): captions, and the text a
    // text cell, with no formula anywhere.
    if (QStandardPaths::findExecutable("unzip").isEmpty())
        QSKIP("unzip is not installed");
    QProcess unzip;
    unzip.start("unzip", {"-p", xlsx, "xl/worksheets/sheet1.xml"});
    QVERIFY(unzip.waitForFinished(60000));
    const QString xml = QString::fromUtf8(unzip.readAllStandardOutput());
    QVERIFY2(xml.contains(QStringLiteral("<t>科目代码</t>")) && xml.contains(QStringLiteral("<t>期初余额</t>")), qPrintable(xml));
    QVERIFY(!xml.contains(QStringLiteral("qcjje")));
    // The title and the period line come first, then the two caption rows.
    QVERIFY(xml.contains(QRegularExpression(QStringLiteral("<c r=\"A1\"[^>]*><is><t>科目余额表</t>"))));
    QVERIFY(xml.contains(QRegularExpression(QStringLiteral("<c r=\"B5\"[^>]*t=\"inlineStr\"><is><t>=1\\+2</t>"))));
    QVERIFY(!xml.contains(QStringLiteral("<f>")));
}

void TstCli::journalAgreesWithHledger()
{
    QFETCH(QString, engine);
    const QString hledger = QStandardPaths::findExecutable("hledger");
    if (hledger.isEmpty())
        QSKIP("hledger is not installed");
    CliHome h(engine);
    const Run j = h.run({"export", "journal", "--posted-only", "-o", h.f.home() + "/books.journal"});
    QCOMPARE(j.code, 0);
    QProcess p;
    p.start(hledger, {"-f", h.f.home() + "/books.journal", "bal", "--flat", "--no-total", "-O", "csv"});
    QVERIFY(p.waitForFinished(120000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    QMap<QString, QString> ledger; // leaf code -> "123.45"
    const QList<QStringList> hl = csvRows(QString::fromUtf8(p.readAllStandardOutput()).remove('"'));
    for (int i = 1; i < hl.size(); ++i) {
        const QString account = hl[i].value(0);
        const QString code = account.section(':', -1).section(' ', 0, 0);
        ledger.insert(code, hl[i].value(1).remove(QStringLiteral(" CNY")));
    }
    QVERIFY(ledger.size() > 10);

    // Every leaf account's closing balance in the report, debit less credit, to the cent.
    const QList<QStringList> report = csvRows(h.run({"report", "balance", "--from", "1", "--to", "12", "--all-levels"}).out);
    int compared = 0;
    for (int i = 1; i + 1 < report.size(); ++i) {
        const QStringList& row = report[i];
        const bool leaf = i + 2 >= report.size() || !report[i + 1][0].startsWith(row[0]);
        if (!leaf)
            continue;
        const double balance = row[9].toDouble() - row[10].toDouble();
        if (std::abs(balance) < 0.005) {
            QVERIFY2(!ledger.contains(row[0]), qPrintable(row[0]));
            continue;
        }
        QVERIFY2(ledger.contains(row[0]), qPrintable(row[0]));
        QCOMPARE(ledger.take(row[0]), cents(balance));
        ++compared;
    }
    QVERIFY(compared > 10);
    QVERIFY2(ledger.isEmpty(), qPrintable(ledger.keys().join(',')));
}

// Vouchers brought in from a sheet, reviewed and posted: the journal balances
// in hledger, and each level-1 account's total there is the balance report's closing.
void TstCli::importedJournalAgreesWithHledger()
{
    QFETCH(QString, engine);
    const QString hledger = QStandardPaths::findExecutable("hledger");
    if (hledger.isEmpty())
        QSKIP("hledger is not installed");
    CliHome h(engine);
    // A hundred split three ways, and cents that do not add up exactly in binary.
    writeFile(h.f.home() + "/in.csv", "YYYY-01-01,转帐,1,分摊,560205,33.33,,,,,,\n"
                                      "YYYY-01-01,转帐,1,分摊,560205,33.33,,,,,,\n"
                                      "YYYY-01-01,转帐,1,分摊,560205,33.34,,,,,,\n"
                                      "YYYY-01-01,转帐,1,分摊,224101,,100.00,,,,,\n"
                                      "YYYY-01-01,收款,2,收款,100201,0.10,,,,,,\n"
                                      "YYYY-01-01,收款,2,收款,1122,,0.10,03:001,,,,\n"
                                      "YYYY-01-01,收款,3,收款,100201,0.20,,,,,,\n"
                                      "YYYY-01-01,收款,3,收款,1122,,0.20,03:001,,,,\n");
    Run r = h.run({"import", "vouchers", h.f.home() + "/in.csv"}, Password, "张会计");
    QVERIFY2(r.code == 0, qPrintable(r.err));
    r = h.run({"review", "--month", "1"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    r = h.run({"post", "--month", "1"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    r = h.run({"export", "journal", "--posted-only", "-o", h.f.home() + "/books.journal"});
    QVERIFY2(r.code == 0, qPrintable(r.err));

    QProcess p;
    p.start(hledger, {"-f", h.f.home() + "/books.journal", "bal", "--depth", "1", "--no-total", "-O", "csv"});
    QVERIFY(p.waitForFinished(120000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    QMap<QString, QString> journal; // level-1 code -> "123.45"
    const QList<QStringList> hl = csvRows(QString::fromUtf8(p.readAllStandardOutput()).remove('"'));
    for (int i = 1; i < hl.size(); ++i)
        journal.insert(hl[i].value(0).section(' ', 0, 0), hl[i].value(1).remove(QStringLiteral(" CNY")));

    LoginResult s = h.login();
    Books::BalanceFilter bf;
    bf.FromMonth = 1;
    bf.ToMonth = 12;
    int compared = 0;
    for (const Books::BalanceRow& row : Books::AccountBalanceReport(s.zt, s.session, bf)) {
        if (row.kind != Books::BalanceRow::Account)
            continue;
        const double closing = row.qmjje - row.qmdje;
        if (std::abs(closing) < 0.005) {
            QVERIFY2(!journal.contains(row.kmcode), qPrintable(row.kmcode));
            continue;
        }
        QVERIFY2(journal.contains(row.kmcode), qPrintable(row.kmcode));
        QCOMPARE(journal.take(row.kmcode), cents(closing));
        ++compared;
    }
    QVERIFY(compared > 5);
    QVERIFY2(journal.isEmpty(), qPrintable(journal.keys().join(',')));
}

void TstCli::backupAndRestore()
{
    QFETCH(QString, engine);
    CliHome h(engine);
    Database sys = h.f.engine().open("kvtsys");
    const QString folder = h.f.home() + "/nightly/backups";

    // The book-keeper holds no administration right.
    Run r = h.run({"backup", "--to", folder}, Password, "张会计");
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err.trimmed(), QStringLiteral("您没有“备份帐套”的权限"));

    // From a password file and without a terminal, as cron runs it; the folder is made.
    writeFile(h.f.home() + "/pw", Password + "\n");
    r = h.run({"--password-file", h.f.home() + "/pw", "backup", "--to", folder}, QString(), "admin");
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QString archive = r.out.trimmed();
    QVERIFY(archive.startsWith(folder) && archive.endsWith(".vqa"));
    QVERIFY(QFile::exists(archive));
    QVERIFY(logTexts(sys, "admin").contains(QStringLiteral("备份帐套：") + QFileInfo(archive).fileName()));
    // A failed backup is logged as a failure, with its cause.
    writeFile(h.f.home() + "/plainfile", "x");
    r = h.run({"backup", "--to", h.f.home() + "/plainfile/sub"}, Password, "admin");
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err.trimmed(), QStringLiteral("备份失败(备份位置不存在)"));
    QCOMPARE(logTexts(sys, "admin").last(), QStringLiteral("备份帐套失败(备份位置不存在)"));

    // A voucher deleted after the backup is back after the set's restore.
    {
        Database zt = h.f.engine().open("kvtdemo");
        const int count = zt.scalar("select count(*) from zz_pzmaster").toInt();
        zt.exec("delete from zz_pzdetail where pid=(select max(pid) from zz_pzmaster)");
        zt.exec("delete from zz_pzmaster where pid=(select max(pid) from zz_pzmaster)");
        zt.close();
        r = h.run({"restore", archive, "--items", "001", "--yes"}, Password, "admin");
        QCOMPARE(r.code, 1);
        // Nothing is replaced without --yes; the refusal names what would be.
        r = h.run({"restore", archive, "--items", "000"}, Password, "admin");
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(QStringLiteral("[000]明远商贸演示帐套")) && r.err.contains("--yes"), qPrintable(r.err));
        QCOMPARE(h.f.engine().open("kvtdemo").scalar("select count(*) from zz_pzmaster").toInt(), count - 1);
        r = h.run({"restore", archive, "--items", "000", "--yes"}, Password, "admin");
        QVERIFY2(r.code == 0, qPrintable(r.err));
        Database again = h.f.engine().open("kvtdemo");
        QCOMPARE(again.scalar("select count(*) from zz_pzmaster").toInt(), count);
        QVERIFY(logTexts(sys, "admin").contains("从" + QFileInfo(archive).fileName() + "恢复[000]明远商贸演示帐套"));
    }
    QCOMPARE(h.run({"restore", h.f.home() + "/none.vqa", "--yes"}, Password, "admin").code, 1);

    // Three more backups, the newest two kept; files of other names stay.
    writeFile(folder + "/notes.txt", "x");
    QStringList made{archive};
    for (int i = 0; i < 3; ++i) {
        r = h.run(QStringList{"backup", "--to", folder} + (i == 2 ? QStringList{"--keep", "2"} : QStringList()), Password,
                  "admin");
        QVERIFY2(r.code == 0, qPrintable(r.err));
        made << r.out.trimmed();
    }
    QStringList left = QDir(folder).entryList(QDir::Files);
    QStringList expected{QFileInfo(made[2]).fileName(), QFileInfo(made[3]).fileName(), "notes.txt"};
    left.sort();
    expected.sort();
    QCOMPARE(left, expected);

    // Verified as a restore would check it; a damaged copy is named.
    r = h.run({"backup", "--verify", made[3]}, Password, "admin");
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out.split('\n', Qt::SkipEmptyParts), (QStringList{"sys.bak 正常", "zt000.bak 正常"}));
    {
        QFile f(made[3]);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const QByteArray all = f.readAll();
        f.seek(all.lastIndexOf("zt000.bak", all.indexOf("PK\x01\x02")) + 4096);
        f.write(QByteArray(64, '\xff'));
    }
    r = h.run({"backup", "--verify", made[3]}, Password, "admin");
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.startsWith(QStringLiteral("校验失败(zt000.bak")), qPrintable(r.err));

    // Encrypted: the password from a file, never from the command line; asked for again on restore.
    writeFile(h.f.home() + "/bkpw", "archive secret\n");
    writeFile(h.f.home() + "/badpw", "guess\n");
    r = h.run({"backup", "--to", folder, "--encrypt", "--archive-password-file", h.f.home() + "/bkpw"}, Password, "admin");
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QString locked = r.out.trimmed();
    {
        // Each entry carries the AES extra field (id 0x9901, "AE", strength 3 = 256 bits).
        QFile f(locked);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray all = f.readAll();
        QVERIFY(all.contains(QByteArray("\x01\x99\x07\x00\x02\x00" "AE\x03", 9)));
    }
    r = h.run({"restore", locked, "--items", "000", "--yes", "--archive-password-file", h.f.home() + "/badpw"}, Password,
              "admin");
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("备份文件密码不正确")), qPrintable(r.err));
    r = h.run({"restore", locked, "--items", "000", "--yes", "--archive-password-file", h.f.home() + "/bkpw"}, Password,
              "admin");
    QVERIFY2(r.code == 0, qPrintable(r.err));
}

void TstCli::workbookAndPdf()
{
    CliHome h(QStringLiteral("sqlite"));
    // The shipped balance sheet for February, by its name from the folder of the set's chart.
    const QString out = h.f.home() + "/zcfzb-2.xlsx";
    Run r = h.run({"report", "workbook", "资产负债表.xlsx", "--month", "2", "-o", out});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const Reports::Workbook wb = Reports::ReadWorkbook(out);
    QVERIFY(wb.sheetIndex(QStringLiteral("2月")) >= 0);
    // The same cells as the window's generation and .xlsx, every amount to the cent.
    {
        Database zt = h.f.engine().open("kvtdemo");
        Reports::Workbook own = Reports::ReadWorkbook(h.f.home() + "/rep/小企业会计准则/资产负债表.xlsx");
        Reports::AccountingFunctions fn(zt, zt.scalar("select min(xyear) from zz_pzmaster").toInt());
        fn.month = 2;
        QCOMPARE(Reports::GenerateMonthReport(own, fn, {}), Reports::MonthReportOutcome::Done);
        const Reports::Sheet& mine = own.sheet(own.sheetIndex(QStringLiteral("2月")));
        const Reports::Sheet& theirs = wb.sheet(wb.sheetIndex(QStringLiteral("2月")));
        int amounts = 0;
        for (auto it = mine.cells.constBegin(); it != mine.cells.constEnd(); ++it) {
            const Reports::Cell& c = it.value();
            if (c.kind != Reports::Cell::Number && !(c.kind == Reports::Cell::Formula && !c.cachedIsText))
                continue;
            const QString at = Reports::CellName(it.key().row, it.key().col);
            QVERIFY2(c.number == theirs.cell(it.key().row, it.key().col).number, qPrintable(at + QString(" %1 %2").arg(c.number, 0, 'g', 17).arg(theirs.cell(it.key().row, it.key().col).number, 0, 'g', 17)));
            QVERIFY2(c.number == RoundMoney(c.number), qPrintable(at));
            amounts += c.number != 0;
        }
        QVERIFY(amounts > 10);
    }
    QCOMPARE(h.run({"report", "workbook", "无此报表.xlsx", "--month", "2", "-o", out}).code, 1);
    QCOMPARE(h.run({"report", "workbook", "资产负债表.xlsx", "-o", out}).code, 2);

    // A PDF without a display.
    const QString pdf = h.f.home() + "/b.pdf";
    r = h.run({"report", "balance", "--from", "1", "--to", "2", "-o", pdf});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.read(5), QByteArray("%PDF-"));
}

void TstCli::workbookFormulaErrors()
{
    QFETCH(QString, engine);
    CliHome h(engine);
    Reports::Workbook wb = Reports::Workbook::NewReportWorkbook();
    Reports::Sheet& t = wb.sheet(0);
    t.at(1, 1) = Reports::Cell{Reports::Cell::Text, QStringLiteral("?jqm(\"1001\")")};
    t.at(2, 1) = Reports::Cell{Reports::Cell::Text, QStringLiteral("?nosuch(\"1001\")")};
    t.at(3, 1) = Reports::Cell{Reports::Cell::Formula, QStringLiteral("NOSUCHFUNCTION(A1)")};
    const QString in = h.f.home() + "/errors.xlsx", out = h.f.home() + "/errors-2.xlsx";
    Reports::WriteWorkbook(wb, in);

    // Warned on standard error by sheet and cell; the report is still made.
    Run r = h.run({"report", "workbook", in, "--month", "2", "-o", out});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("警告：工作表“2月”A2：?nosuch(\"1001\")：错误的函数名(nosuch)")), qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("警告：工作表“2月”A3：=NOSUCHFUNCTION(A1)：#NAME?")), qPrintable(r.err));
    QVERIFY2(!r.err.contains(QStringLiteral("A1：")), qPrintable(r.err));
    QVERIFY(QFileInfo::exists(out));

    // --strict fails on them and writes nothing.
    QFile::remove(out);
    r = h.run({"report", "workbook", in, "--month", "2", "-o", out, "--strict"});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("错误的函数名(nosuch)")), qPrintable(r.err));
    QVERIFY(!QFileInfo::exists(out));

    // A clean workbook passes --strict silently, also with a total over "?"
    // cells, which only the month sheet can calculate (as in every shipped statement).
    t.at(2, 1) = Reports::Cell{Reports::Cell::Text, QStringLiteral("?jqm(\"1001\")")};
    t.at(3, 1) = Reports::Cell{Reports::Cell::Formula, QStringLiteral("A1-A2+A1")};
    Reports::WriteWorkbook(wb, in);
    r = h.run({"report", "workbook", in, "--month", "2", "-o", out, "--strict"});
    QVERIFY2(r.code == 0 && r.err.isEmpty(), qPrintable(r.err));
}

void TstCli::workbookFromAnotherProgram()
{
    QFETCH(QString, engine);
    CliHome h(engine);
    // A template made by another spreadsheet program, with a chart and data validation we cannot keep.
    const QString in = h.f.home() + "/other.xlsx", out = h.f.home() + "/other-2.xlsx";
    QVERIFY(ZipFolder(QFINDTESTDATA("../ledger/data/foreign-xlsx"), in));
    Run r = h.run({"report", "workbook", in, "--month", "2", "-o", out});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("警告：保存时不能保留：图表"))
                 && r.err.contains(QStringLiteral("警告：保存时不能保留：工作表“模版”：数据有效性")),
             qPrintable(r.err));
    // The month sheet keeps the template's dates, formats and comments; the names stay.
    const Reports::Workbook back = Reports::ReadWorkbook(out);
    const int feb = back.sheetIndex(QStringLiteral("2月"));
    QVERIFY(feb >= 0);
    const Reports::Sheet& s = back.sheet(feb);
    QCOMPARE(Reports::ShownText(back, s, 2, 1), QStringLiteral("2026/3/1"));
    QCOMPARE(Reports::ShownText(back, s, 3, 2), QStringLiteral("12.50%"));
    QCOMPARE(s.comments.value({2, 1}).author, QStringLiteral("张三"));
    QCOMPARE(s.conditionalFormats.size(), 2);
    QCOMPARE(back.names.size(), 2);
}

void TstCli::transferAndCsvText()
{
    CliHome h(QStringLiteral("sqlite"));
    Database zt = h.f.engine().open("kvtdemo");
    Database sys = h.f.engine().open("kvtsys");

    // The demonstration's "结转损益" saves an ordinary unreviewed voucher, logged as the window logs it.
    const int before = zt.scalar("select count(*) from zz_pzmaster").toInt();
    Run r = h.run({"transfer", "--definition", "1", "--date", "YYYY-01-01"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(r.out.startsWith(QStringLiteral("转帐成功！")));
    QCOMPARE(zt.scalar("select count(*) from zz_pzmaster").toInt(), before + 1);
    QCOMPARE(zt.scalar("select checkflag from zz_pzmaster where pid=(select max(pid) from zz_pzmaster)").toInt(), 0);
    const QStringList log = logTexts(sys, "李主管");
    QVERIFY(log.contains(QStringLiteral("自动转帐")));
    QVERIFY(!log.filter(QStringLiteral("新增凭证")).isEmpty());
    QCOMPARE(h.run({"transfer", "--definition", "99"}).code, 1);

    // A name holding the csv's separator and quotes comes back whole.
    zt.exec("update zz_kmzd set kmname=? where kmcode='1001'", {QStringLiteral("库存,\"现金\"")});
    r = h.run({"report", "balance", "--from", "1", "--code-from", "1001", "--code-to", "1001"});
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.contains(QStringLiteral("\n1001,\"库存,\"\"现金\"\"\",J,8652.30,")), qPrintable(r.out));

    // Without --set the only account set.
    sys.exec("update ztparam set ztcode='005' where ztcode='000'");
    r = h.run({"sets"});
    QCOMPARE(r.out, QStringLiteral("ztcode,ztname,xyear\n005,明远商贸演示帐套,%1\n").arg(QDate::currentDate().year()));
    // (005 has no database of its own, so the login names the failure.)
    r = h.run({"report", "balance", "--from", "1"});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("kvt005")), qPrintable(r.err));
}

// The demonstration's March dollars: 440.00 to 100203 against 汇兑损益, dated
// the period's last day; a second run only with --again, and then with
// --unposted while the first voucher waits for posting.
void TstCli::revalue()
{
    CliHome h(QStringLiteral("sqlite"));
    Database zt = h.f.engine().open("kvtdemo");
    QCOMPARE(h.run({"post", "--month", "3"}).code, 0);
    Run r = h.run({"revalue", "--month", "3", "--format", "csv"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(QStringLiteral("100203,中国银行美元户,,[01]美元,18000.00,7.12,127720.00,128160.00,440.00")),
             qPrintable(r.out));
    QVERIFY2(r.out.endsWith(QStringLiteral("调汇成功！ 0011\n")), qPrintable(r.out));
    {
        Query v = zt.exec("select djdate,pztp from zz_pzmaster where jzpid=-1");
        QVERIFY(v.next());
        QCOMPARE(v.str(0), dated("YYYY-03-31"));
        QCOMPARE(v.str(1), QStringLiteral("2"));
    }

    r = h.run({"revalue", "--month", "3"});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("第3期已做过期末调汇，是否再次调汇？否（--again 则是）")), qPrintable(r.err));
    r = h.run({"revalue", "--month", "3", "--again"});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("--unposted")), qPrintable(r.err));
    r = h.run({"revalue", "--month", "3", "--again", "--unposted"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY2(r.out.endsWith(QStringLiteral("调汇成功！ 0012\n")), qPrintable(r.out + r.err));
    QCOMPARE(zt.scalar("select count(*) from zz_pzmaster where jzpid=-1").toInt(), 2);

    r = h.run({"revalue", "--month", "4", "--account", "560303", "--unposted"});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("币别[01]美元第4期没有期末汇率")), qPrintable(r.err));
}

// The same book rendered by the detail ledger window's pieces (its model and
// columns on the shared grid) and by the command line: the .xlsx files hold the
// same cells, and the grid and the csv the same text for every figure.
void TstCli::windowAndCommandLineAgree()
{
    QFETCH(QString, engine);
    CliHome h(engine);
    LoginResult s = h.login();
    // Sub-account columns (zeros shown) and quantities (two places, as the window shows them).
    const QList<QPair<QString, int>> books{{QStringLiteral("1002"), Books::MultiColumnStyle},
                                           {QStringLiteral("1405"), Books::QuantityStyle}};
    for (const auto& [account, style] : books) {
        Books::BookChoice c;
        c.AccountCode = account;
        c.FromPeriod = 1;
        c.ToPeriod = 3;
        c.BookStyle = style;
        BookRowsModel model;
        model.setBook(Books::DetailLedger(s.zt, s.session, c));
        VGrid grid;
        grid.setModel(&model);
        ShowBookColumns(&grid, s.session.AccountYear, style, model.book());
        model.fetchAll();
        QVERIFY(grid.rowCount() > 3);
        const QString windowFile = h.f.home() + "/window-" + account + ".xlsx";
        // Above the table, the title and period line the command line gives the book.
        WriteGridXlsx(&grid, windowFile, Books::BookTitle(s.zt, account, BookStyleNames[size_t(style)]),
                      {Books::PeriodTitleLine(s.zt, s.session, 1, 3)});

        const QString cliFile = h.f.home() + "/cli-" + account + ".xlsx";
        const QStringList args{"report", "detail", "--account", account, "--style", QString::number(style), "--from", "1", "--to", "3"};
        const Run x = h.run(args + QStringList{"--format", "xlsx", "-o", cliFile});
        QVERIFY2(x.code == 0, qPrintable(x.err));

        const Reports::Workbook fromWindow = Reports::ReadWorkbook(windowFile);
        const Reports::Workbook fromCli = Reports::ReadWorkbook(cliFile);
        const QMap<Reports::CellPos, Reports::Cell>& w = fromWindow.sheet(0).cells;
        const QMap<Reports::CellPos, Reports::Cell>& l = fromCli.sheet(0).cells;
        QCOMPARE(l.keys(), w.keys());
        int numbers = 0;
        for (auto it = w.cbegin(); it != w.cend(); ++it) {
            const Reports::Cell& a = it.value();
            const Reports::Cell& b = l.value(it.key());
            const QString where = account + QStringLiteral(" r%1c%2").arg(it.key().row).arg(it.key().col);
            QVERIFY2(a.kind == b.kind && a.text == b.text && a.number == b.number, qPrintable(where));
            numbers += a.kind == Reports::Cell::Number;
        }
        QVERIFY(numbers > 10);

        // The csv's rows are the grid's text, column for column.
        const QList<QStringList> csv = csvRows(h.run(args + QStringList{"--format", "csv"}).out);
        const QList<int> shownColumns = grid.visibleColumns();
        QCOMPARE(csv.size() - 1, grid.rowCount());
        for (int r = 0; r < grid.rowCount(); ++r) {
            QStringList drawn;
            for (int col : shownColumns)
                drawn << grid.displayText(r, col);
            QCOMPARE(csv[r + 1], drawn);
        }
    }
}

// A grid is drawn by the test, hence a widget application.
// The cashier's month on the demonstration set's 工商银行: a statement
// imported once (not twice), matched, and the balance reconciliation statement.
void TstCli::bankStatementAndReconciliation()
{
    QFETCH(QString, engine);
    CliHome h(engine);
    const QString file = h.f.home() + "/jan.csv";
    writeFile(file, "交易日期,摘要,收入,支出,票据号\n"
                    "YYYY-01-03,现金支票,,\"10,000.00\",20451101\n"
                    "YYYY-01-31,手续费,,25.00,\n");
    const QStringList import{"bank", "import", file, "--account", "100201", "--map", "date=1,brief=2,credit=3,debit=4,number=5"};
    Run r = h.run(import, Password, "张会计");
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains("导入成功，共 2 行"), qPrintable(r.out));
    r = h.run(import);
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("该对账单已于"), qPrintable(r.err));

    r = h.run({"bank", "match", "--account", "100201"});
    QVERIFY2(r.code == 0 && r.out.contains("新对上 1 笔"), qPrintable(r.out + r.err));
    r = h.run({"bank", "unmatched", "--account", "100201", "--to", "YYYY-01-31"});
    QCOMPARE(r.code, 0);
    QVERIFY(r.out.contains("手续费"));
    QVERIFY(!r.out.contains("20451101"));

    // The bank's balance at the start of the year is the books' (reconciled then): the adjusted balances agree.
    LoginResult s = h.login();
    const double opening = s.zt.scalar("select coalesce(sum(jje),0)-coalesce(sum(dje),0) from zz_kmye where xmonth=0 and kmcode='100201'").toDouble();
    QCOMPARE(h.run({"bank", "opening", "--account", "100201", "--balance", QString::number(opening, 'f', 2)}).code, 0);
    r = h.run({"report", "reconciliation", "--account", "100201", "--date", "YYYY-01-31"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QList<QStringList> rows = csvRows(r.out);
    QCOMPARE(rows.first(), QStringList({"bookitem", "bookamount", "bankitem", "bankamount"}));
    QCOMPARE(rows.last()[0], QString("调节后的存款余额"));
    QCOMPARE(rows.last()[1], rows.last()[3]);

    // Without the right, refused.
    Database sys = h.f.engine().open("kvtsys");
    sys.exec("delete from rolelist where opername=? and roleid=1317", {QStringLiteral("张会计")});
    QCOMPARE(h.run({"bank", "match", "--account", "100201"}, Password, "张会计").code, 1);
}

// The module's month closed too early is reopened from the command line,
// as far back as the month the module started in.
void TstCli::assetMonthReopened()
{
    QFETCH(QString, engine);
    CliHome h(engine);
    Database sys = h.f.engine().open("kvtsys");
    Database zt = h.f.engine().open("kvtdemo");
    const SessionContext s = TestFixture::session({4, 2, 2}, QDate::currentDate().year(), 1);
    SaveAssetCategory(zt, {"01", "运输设备", 48, 5, 1, "160103", "1602"});
    SaveAssetDepartment(zt, {"1", "行政部", "", "560205"});
    SaveAssetStatus(zt, {"1", "在用", true});
    SetAssetStartMonth(zt, s, 4);
    AssetCard truck;
    truck.code = "Y001";
    truck.name = "货车";
    truck.category = "01";
    truck.status = "1";
    truck.departments = {{"1", 100}};
    truck.inUse = QDate(s.AccountYear - 2, 7, 20);
    truck.value = 185000;
    truck.accumulated0 = 73229;
    truck.used0 = 20;
    truck.life = 48;
    truck.rate = 5;
    SaveOpeningCard(zt, s, truck);

    Run r = h.run({"assets", "reopen"});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err.trimmed(), QStringLiteral("固定资产没有已结帐的期间"));
    QCOMPARE(h.run({"depreciate"}).code, 0);
    QCOMPARE(h.run({"assets", "close"}).code, 0);
    QCOMPARE(AssetMonth(zt, s), 5);
    r = h.run({"assets", "reopen"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out.trimmed(), QStringLiteral("固定资产第4期反结帐成功"));
    QCOMPARE(AssetMonth(zt, s), 4);
    QVERIFY(logTexts(sys, "李主管").contains(QStringLiteral("固定资产第4期月末反结帐")));
}

QTEST_MAIN(TstCli)
#include "tst_cli.moc"
