#include <QtTest>

#include "common/config.h"
#include "common/connsettings.h"
#include "common/errors.h"

// config.ini, the connection setting and the password file.
class TstConfig : public QObject {
    Q_OBJECT
private slots:
    void init();
    void replaceFirst_data();
    void replaceFirst();
    void iniRoundTrip();
    void iniUnwritableReported();
    void connectionSettingSurvivesHostileValues_data();
    void connectionSettingSurvivesHostileValues();
    void unknownConnectionStringRefused();
    void incompleteConnectionStringRefused_data();
    void incompleteConnectionStringRefused();
    void connectionStringWrittenByHand_data();
    void connectionStringWrittenByHand();
    void passwordFileOwnerOnly();
    void homeFromArguments();

private:
    QTemporaryDir m_home;
};

void TstConfig::init() { VelmarHome::set(m_home.path()); QFile::remove(VelmarHome::configFile()); }

void TstConfig::replaceFirst_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("oldText");
    QTest::addColumn<QString>("result");
    QTest::newRow("absent: unchanged") << "Initial Catalog=x" << "master" << "Initial Catalog=x";
    QTest::newRow("only the first of two") << "master;master" << "master" << "kvtsys;master";
    QTest::newRow("case matters") << "Master;master" << "master" << "Master;kvtsys";
    QTest::newRow("empty old text") << "abc" << "" << "abc";
}

void TstConfig::replaceFirst()
{
    QFETCH(QString, source);
    QFETCH(QString, oldText);
    QFETCH(QString, result);
    QCOMPARE(ReplaceFirst(source, oldText, QStringLiteral("kvtsys")), result);
}

void TstConfig::iniRoundTrip()
{
    QCOMPARE(ReadIniString("System", "ConnStr", "dflt"), QStringLiteral("dflt")); // no file yet
    WriteIniString("System", "ConnStr", QStringLiteral("Engine=embedded;Database=master"));
    WriteIniString("Kmzd", "col3", "0");
    QCOMPARE(ReadIniString("System", "ConnStr"), QStringLiteral("Engine=embedded;Database=master"));
    QCOMPARE(ReadIniString("Kmzd", "col3", "1"), QStringLiteral("0"));
    QCOMPARE(ReadIniString("Kmzd", "col4", "1"), QStringLiteral("1"));
    WriteIniString("System", "Picture", QStringLiteral("/图片/背景.png"));
    QCOMPARE(ReadIniString("System", "Picture"), QStringLiteral("/图片/背景.png"));
}

void TstConfig::iniUnwritableReported()
{
    if (geteuid() == 0)
        QSKIP("root writes anywhere");
    QDir().mkpath(VelmarHome::configFile()); // a folder where the file should be
    QVERIFY_THROWS_EXCEPTION(VelmarError, WriteIniString("System", "ConnStr", "x"));
}

void TstConfig::connectionSettingSurvivesHostileValues_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("user");
    QTest::newRow("master inside host and user") << "master.example" << "mastermind";
    QTest::newRow("attribute injection") << "db;Database=kvtdemo" << "u=1;Engine=embedded";
    QTest::newRow("percent and quotes") << "h%41" << "o'neil\"x";
    QTest::newRow("chinese") << "服务器" << "会计";
}

void TstConfig::connectionSettingSurvivesHostileValues()
{
    QFETCH(QString, host);
    QFETCH(QString, user);
    ConnectionSettings s;
    s.kind = ConnectionSettings::Kind::Postgres;
    s.host = host;
    s.user = user;
    s.port = 6543;
    const ConnectionSettings back = ConnectionSettings::parse(s.toString());
    QCOMPARE(back.host, host);
    QCOMPARE(back.user, user);
    QCOMPARE(back.port, 6543);
    QCOMPARE(back.database, QStringLiteral("master"));
    const ConnectionSettings sys = ConnectionSettings::parse(back.forDatabase("kvtsys").toString());
    QCOMPARE(sys.database, QStringLiteral("kvtsys"));
    QCOMPARE(sys.host, host);
    QCOMPARE(sys.user, user);
    QVERIFY(!s.toString().contains("Password="));
}

void TstConfig::unknownConnectionStringRefused()
{
    QVERIFY_THROWS_EXCEPTION(VelmarError, ConnectionSettings::parse(
        "Provider=SQLOLEDB.1;Integrated Security=SSPI;Initial Catalog=master;Data Source=."));
    QVERIFY_THROWS_EXCEPTION(VelmarError, ConnectionSettings::parse("Engine=oracle"));
    QVERIFY_THROWS_EXCEPTION(VelmarError, ConnectionSettings::parse("Engine=postgres;Prefix=x y"));
}

void TstConfig::incompleteConnectionStringRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("server without host or port") << "Engine=postgres";
    QTest::newRow("server without port") << "Engine=postgres;Host=db1;User=u";
    QTest::newRow("server with an empty host") << "Engine=postgres;Host=;Port=5432";
    QTest::newRow("port not a number") << "Engine=postgres;Host=db1;Port=54x32";
    QTest::newRow("port out of range") << "Engine=postgres;Host=db1;Port=70000";
    QTest::newRow("no engine") << "Host=db1;Port=5432;User=u";
}

void TstConfig::incompleteConnectionStringRefused()
{
    QFETCH(QString, text);
    try {
        ConnectionSettings::parse(text);
        QFAIL("accepted");
    } catch (const VelmarError& e) {
        // The message shows what was read.
        QVERIFY2(e.message().contains(text), qPrintable(e.message()));
    }
}

void TstConfig::connectionStringWrittenByHand_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::newRow("unquoted") << "ConnStr=Engine=postgres;Host=db9;Port=6543;User=u;Auth=password;Database=master"
                              << "db9" << 6543;
    QTest::newRow("unquoted, spaces around") << "ConnStr = Engine=postgres; Host=db9; Port=6543 " << "db9" << 6543;
    QTest::newRow("quoted") << "ConnStr=\"Engine=postgres;Host=db8;Port=5433\"" << "db8" << 5433;
}

void TstConfig::connectionStringWrittenByHand()
{
    QFETCH(QString, line);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFile ini(VelmarHome::configFile());
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(("[Other]\nConnStr=Engine=embedded\n[System]\nPicture=\n" + line + "\n").toUtf8());
    ini.close();
    const ConnectionSettings s = ConnectionSettings::parse(StoredConnectionString());
    QCOMPARE(s.kind, ConnectionSettings::Kind::Postgres);
    QCOMPARE(s.host, host);
    QCOMPARE(s.port, port);
}

void TstConfig::passwordFileOwnerOnly()
{
    PasswordFile::store("db1", 5432, "velmar", "pa:ss\\word");
    PasswordFile::store("db2", 5432, "velmar", "other");
    PasswordFile::store("db1", 5432, "velmar", "new:pw"); // replaces, does not add
    QFile f(PasswordFile::path());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.contains("db1:5432:*:velmar:new\\:pw"));
    QCOMPARE(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                                 | QFileDevice::WriteOther),
             QFileDevice::Permissions());
    QVERIFY(!QFile::exists(VelmarHome::configFile())
            || !QString::fromUtf8([] { QFile c(VelmarHome::configFile()); c.open(QIODevice::ReadOnly); return c.readAll(); }()).contains("new:pw"));
    QVERIFY_THROWS_EXCEPTION(VelmarError, PasswordFile::store("db1", 5432, "velmar", "two\nlines"));
}

void TstConfig::homeFromArguments()
{
    QStringList args{"ledger", "--home", m_home.path() + "/other", "--x"};
    VelmarHome::initFromArguments(args);
    QCOMPARE(args, QStringList({"ledger", "--x"}));
    QCOMPARE(VelmarHome::path(), m_home.path() + "/other");
    QVERIFY(QFileInfo(VelmarHome::dataDir()).isDir());
}

QTEST_GUILESS_MAIN(TstConfig)
#include "tst_config.moc"
