#include <QtTest>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "common/config.h"
#include "common/connsettings.h"
#include "common/widgets/frmconn.h"
#include "common/widgets/messages.h"

// The connection dialog, driven as a user would.
class TstFrmConn : public QObject {
    Q_OBJECT
private slots:
    void init();
    void defaultsAndSecurityChoice();
    void okChecks_data();
    void okChecks();
    void passwordNeverInConfig();
    void embeddedTestConnects();
    void unreachableServerReported();
    void cancelLeavesConfig();

private:
    QTemporaryDir m_home;
};

void TstFrmConn::init()
{
    VelmarHome::set(m_home.path());
    QFile::remove(VelmarHome::configFile());
    QFile::remove(PasswordFile::path());
}

void TstFrmConn::defaultsAndSecurityChoice()
{
    TfrmConn d;
    QCOMPARE(d.windowTitle(), QStringLiteral("请设定连接参数"));
    QCOMPARE(d.findChild<QLineEdit*>("edtServer")->text(), QStringLiteral("."));
    QVERIFY(d.rb2->isChecked());
    QTest::mouseClick(d.rb1, Qt::LeftButton);
    QVERIFY(!d.edtUser->isEnabled());
    QVERIFY(!d.edtPwd->isEnabled());
    QCOMPARE(d.BuildConnectionSettings().kind, ConnectionSettings::Kind::Embedded);
    d.edtServer->setText("db1:6000");
    ConnectionSettings s = d.BuildConnectionSettings();
    QCOMPARE(s.kind, ConnectionSettings::Kind::Postgres);
    QVERIFY(s.osAuth);
    QCOMPARE(s.host, QStringLiteral("db1"));
    QCOMPARE(s.port, 6000);
    QVERIFY(s.user.isEmpty());
    QTest::mouseClick(d.rb2, Qt::LeftButton);
    QVERIFY(d.edtUser->isEnabled());
}

void TstFrmConn::okChecks_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty server") << "" << "u" << "请填写服务器名！";
    QTest::newRow("empty user") << "db1" << "" << "请填写用户名！";
    QTest::newRow("blank server passes") << "  " << "u" << "";
}

void TstFrmConn::okChecks()
{
    QFETCH(QString, server);
    QFETCH(QString, user);
    QFETCH(QString, message);
    Messages::Recorder rec;
    TfrmConn d;
    d.edtServer->setText(server);
    d.edtUser->setText(user);
    QTest::mouseClick(d.btnOk, Qt::LeftButton);
    if (message.isEmpty()) {
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QVERIFY(rec.records.isEmpty());
    } else {
        QCOMPARE(rec.last(), message);
        QCOMPARE(rec.records.last().caption, QStringLiteral("提示"));
        QVERIFY(ReadIniString("System", "ConnStr").isEmpty());
    }
}

void TstFrmConn::passwordNeverInConfig()
{
    TfrmConn d;
    d.edtServer->setText("db1");
    d.edtUser->setText("velmar");
    d.edtPwd->setText("top;secret'pw");
    QTest::mouseClick(d.btnOk, Qt::LeftButton);
    const QString stored = ReadIniString("System", "ConnStr");
    QCOMPARE(stored, d.connectionString());
    QVERIFY(!stored.contains("secret"));
    const ConnectionSettings s = ConnectionSettings::parse(stored);
    QCOMPARE(s.user, QStringLiteral("velmar"));
    QFile pf(PasswordFile::path());
    QVERIFY(pf.open(QIODevice::ReadOnly));
    QVERIFY(pf.readAll().contains("top;secret'pw"));
    QCOMPARE(pf.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
}

void TstFrmConn::embeddedTestConnects()
{
    Messages::Recorder rec;
    TfrmConn d;
    QTest::mouseClick(d.rb1, Qt::LeftButton);
    QTest::mouseClick(d.btnTest, Qt::LeftButton);
    QCOMPARE(rec.last(), QStringLiteral("连接成功"));
    QVERIFY(ReadIniString("System", "ConnStr").isEmpty()); // testing saves nothing
}

void TstFrmConn::unreachableServerReported()
{
    Messages::Recorder rec;
    TfrmConn d;
    d.edtServer->setText("127.0.0.1:1");
    d.edtUser->setText("nobody");
    QTest::mouseClick(d.btnTest, Qt::LeftButton);
    QVERIFY(rec.last().startsWith("连接失败("));
    QCOMPARE(rec.records.last().caption, QStringLiteral("错误"));
}

void TstFrmConn::cancelLeavesConfig()
{
    WriteIniString("System", "ConnStr", "Engine=embedded;Database=master");
    TfrmConn d;
    d.edtServer->setText("db9");
    QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QCOMPARE(ReadIniString("System", "ConnStr"), QStringLiteral("Engine=embedded;Database=master"));
}

QTEST_MAIN(TstFrmConn)
#include "tst_frmconn.moc"
