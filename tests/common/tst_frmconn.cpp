#include <QtTest>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtEndian>
#include <optional>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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
    void testUsesTypedPasswordOnly_data();
    void testUsesTypedPasswordOnly();
    void okKeepsStoredPassword();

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

namespace {

// A server that asks for the password in clear and notes what it was given
// (nothing when the client had none to send), then refuses the login.
class PasswordCatcher {
public:
    PasswordCatcher()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_listen, 1);
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~PasswordCatcher()
    {
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listen);
    }
    int port() const { return m_port; }
    // Once the client has given up: the password it sent, or nothing.
    std::optional<QByteArray> password()
    {
        m_thread.join();
        return m_password;
    }

private:
    static bool readExactly(int fd, char* into, size_t n)
    {
        size_t got = 0;
        while (got < n) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0)
                return false;
            const ssize_t r = ::recv(fd, into + got, n - got, 0);
            if (r <= 0)
                return false;
            got += size_t(r);
        }
        return true;
    }
    static quint32 be32(const char* p) { return qFromBigEndian<quint32>(p); }
    static void send(int fd, const QByteArray& b) { (void)::send(fd, b.constData(), size_t(b.size()), MSG_NOSIGNAL); }
    void serve()
    {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0)
            return;
        const int fd = ::accept(m_listen, nullptr, nullptr);
        if (fd < 0)
            return;
        talk(fd);
        ::close(fd);
    }
    void talk(int fd)
    {
        char len[4];
        // SSL and GSS requests are declined; then comes the startup message.
        for (;;) {
            if (!readExactly(fd, len, 4))
                return;
            QByteArray body(int(be32(len)) - 4, '\0');
            if (!readExactly(fd, body.data(), size_t(body.size())))
                return;
            const quint32 code = be32(body.constData());
            if (code != 80877103 && code != 80877104)
                break;
            send(fd, "N");
        }
        send(fd, QByteArray("R\0\0\0\x08\0\0\0\x03", 9));
        char type;
        if (!readExactly(fd, &type, 1) || type != 'p' || !readExactly(fd, len, 4))
            return;
        QByteArray body(int(be32(len)) - 4, '\0');
        if (!readExactly(fd, body.data(), size_t(body.size())))
            return;
        m_password = body.left(body.indexOf('\0'));
        const QByteArray err("SFATAL\0C28P01\0Mwrong password\0\0", 33);
        char l[4];
        qToBigEndian<quint32>(quint32(err.size() + 4), l);
        send(fd, QByteArray("E") + QByteArray(l, 4) + err);
    }

    int m_listen = -1;
    int m_port = 0;
    std::thread m_thread;
    std::optional<QByteArray> m_password;
};

} // namespace

void TstFrmConn::testUsesTypedPasswordOnly_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("typed password is the one sent") << "typed-pw";
    QTest::newRow("empty field sends none, not the stored one") << "";
}

void TstFrmConn::testUsesTypedPasswordOnly()
{
    QFETCH(QString, typed);
    PasswordCatcher server;
    PasswordFile::store("127.0.0.1", server.port(), "velmar", "stored-pw");
    Messages::Recorder rec;
    TfrmConn d;
    d.edtServer->setText(QStringLiteral("127.0.0.1:%1").arg(server.port()));
    d.edtUser->setText("velmar");
    d.edtPwd->setText(typed);
    QTest::mouseClick(d.btnTest, Qt::LeftButton);
    QVERIFY(rec.last().startsWith("连接失败("));
    const std::optional<QByteArray> sent = server.password();
    if (typed.isEmpty())
        QVERIFY2(!sent, sent ? sent->constData() : "");
    else
        QCOMPARE(sent.value_or("(none)"), typed.toUtf8());
}

void TstFrmConn::okKeepsStoredPassword()
{
    PasswordFile::store("db1", 5432, "velmar", "stored-pw");
    auto stored = [] {
        QFile pf(PasswordFile::path());
        return pf.open(QIODevice::ReadOnly) ? QString::fromUtf8(pf.readAll()) : QString();
    };
    {
        TfrmConn d;
        d.edtServer->setText("db1");
        d.edtUser->setText("velmar");
        QTest::mouseClick(d.btnOk, Qt::LeftButton); // password field left alone
        QCOMPARE(d.result(), int(QDialog::Accepted));
    }
    QVERIFY2(stored().contains("db1:5432:*:velmar:stored-pw"), qPrintable(stored()));
    {
        TfrmConn d;
        d.edtServer->setText("db1");
        d.edtUser->setText("velmar");
        QTest::keyClicks(d.edtPwd, "x");
        QTest::keyClick(d.edtPwd, Qt::Key_Backspace); // emptied on purpose
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
    }
    QVERIFY2(!stored().contains("db1:5432"), qPrintable(stored()));
}

QTEST_MAIN(TstFrmConn)
#include "tst_frmconn.moc"
