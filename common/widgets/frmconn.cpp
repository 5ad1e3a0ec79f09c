/*
 * Gathers where the databases are and how to log in, turns that into ConnectionSettings, and on OK
 * saves it. BuildConnectionSettings is shared by the test and OK buttons, so both see the same
 * host, port and authentication; the password field is read separately and never enters the
 * settings. On OK the password goes to PasswordFile and the settings text to the ini under
 * System/ConnStr, and only then is the dialog accepted. AskConnectionString runs it modally and
 * returns what was saved.
 */
#include "common/widgets/frmconn.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/config.h"
#include "common/engine.h"
#include "common/errors.h"
#include "common/widgets/dialogrow.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"

TfrmConn::TfrmConn(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmConn"));
    setWindowTitle(QStringLiteral("请设定连接参数"));
    auto* lay = new QVBoxLayout(this);

    Label1 = new QLabel(QStringLiteral("1、输入服务器名称"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    edtServer = new QLineEdit(QStringLiteral("."), this);
    edtServer->setObjectName(QStringLiteral("edtServer"));
    edtServer->setToolTip(QStringLiteral("“.”表示本机；也可填写 PostgreSQL 服务器名，如 db1 或 db1:5432"));
    Label2 = new QLabel(QStringLiteral("2、输入登陆服务器的信息"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    rb1 = new QRadioButton(QStringLiteral("使用操作系统集成安全设置（服务器为“.”时使用本机内嵌数据库）"), this);
    rb1->setObjectName(QStringLiteral("rb1"));
    rb2 = new QRadioButton(QStringLiteral("使用指定的用户名称和密码"), this);
    rb2->setObjectName(QStringLiteral("rb2"));
    // The radio slots only toggle the user and password fields, so this starting choice must match
    // those fields being enabled.
    rb2->setChecked(true);
    edtUser = new QLineEdit(QStringLiteral("postgres"), this);
    edtUser->setObjectName(QStringLiteral("edtUser"));
    edtPwd = new QLineEdit(this);
    edtPwd->setObjectName(QStringLiteral("edtPwd"));
    edtPwd->setEchoMode(QLineEdit::Password);

    lay->addWidget(Label1);
    lay->addWidget(edtServer);
    lay->addWidget(Label2);
    lay->addWidget(rb1);
    lay->addWidget(rb2);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("用户名称："), edtUser);
    form->addRow(QStringLiteral("密码："), edtPwd);
    lay->addLayout(form);

    auto* testRow = new QHBoxLayout;
    lbl1 = new QLabel(QStringLiteral("3、"), this);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    btnTest = new QPushButton(QStringLiteral("测试"), this);
    btnTest->setObjectName(QStringLiteral("btnTest"));
    testRow->addWidget(lbl1);
    testRow->addWidget(btnTest);
    testRow->addStretch();
    lay->addLayout(testRow);

    lay->addLayout(OkCancelRow(this, btnOk, btnCancel));
    // Like the ok and cancel buttons of the default MovesOn row, the test button is no
    // autoDefault; keyPressEvent decides what Enter does.
    btnTest->setAutoDefault(false);

    connect(rb1, &QRadioButton::clicked, this, &TfrmConn::rb1Click);
    connect(rb2, &QRadioButton::clicked, this, &TfrmConn::rb2Click);
    connect(btnTest, &QPushButton::clicked, this, Guard::Slot(this, &TfrmConn::btnTestClick));
    connect(btnOk, &QPushButton::clicked, this, Guard::Slot(this, &TfrmConn::btnOkClick));
}

void TfrmConn::rb1Click()
{
    if (rb1->isChecked()) {
        edtUser->setEnabled(false);
        edtPwd->setEnabled(false);
    }
}

void TfrmConn::rb2Click()
{
    if (rb2->isChecked()) {
        edtUser->setEnabled(true);
        edtPwd->setEnabled(true);
    }
}

void TfrmConn::keyPressEvent(QKeyEvent* e)
{
    // Plain Enter clicks a focused dialog button or moves focus on; Enter with a modifier, and
    // every other key, go to QDialog.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
        QWidget* w = focusWidget();
        if (w == btnOk || w == btnCancel || w == btnTest) {
            static_cast<QPushButton*>(w)->click();
            return;
        }
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(e);
}

ConnectionSettings TfrmConn::BuildConnectionSettings() const
{
    ConnectionSettings s;
    const QString server = edtServer->text();
    // Only integrated security with server "." means the embedded database; integrated security
    // with a named server is PostgreSQL with osAuth.
    if (rb1->isChecked() && server == QLatin1String(".")) {
        s.kind = ConnectionSettings::Kind::Embedded;
        return s;
    }
    s.kind = ConnectionSettings::Kind::Postgres;
    QString host = server == QLatin1String(".") ? QStringLiteral("localhost") : server;
    // Example: "db1:5432" gives host "db1" and port 5432. A colon at index 0, a non-number, or a
    // port outside 1..65535 leaves the whole text as host and s.port untouched.
    const int colon = host.lastIndexOf(':');
    if (colon > 0) {
        bool ok = false;
        const int port = host.mid(colon + 1).toInt(&ok);
        if (ok && port > 0 && port < 65536) {
            s.port = port;
            host = host.left(colon);
        }
    }
    s.host = host;
    if (rb1->isChecked()) {
        s.osAuth = true;
    } else {
        s.user = edtUser->text();
    }
    return s;
}

void TfrmConn::btnTestClick()
{
    const ConnectionSettings s = BuildConnectionSettings();
    try {
        // With a user name, the typed password goes straight to the engine, so a test works before
        // anything is stored.
        std::unique_ptr<Engine> engine = s.kind == ConnectionSettings::Kind::Postgres && !s.osAuth
            ? makePostgresWithPassword(s, edtPwd->text())
            : Engine::create(s);
        engine->testConnection();
        Messages::Info(this, QStringLiteral("连接成功"));
    } catch (const VelmarError& e) {
        Messages::Error(this, QStringLiteral("连接失败(") + e.message() + ')');
    }
}

void TfrmConn::btnOkClick()
{
    if (edtServer->text().isEmpty()) {
        Messages::Refuse(this, QStringLiteral("请填写服务器名！"));
        return;
    }
    // Under integrated security the user field is disabled and not needed.
    if (rb2->isChecked() && edtUser->text().isEmpty()) {
        Messages::Refuse(this, QStringLiteral("请填写用户名！"));
        return;
    }
    const ConnectionSettings s = BuildConnectionSettings();
    try {
        // An untouched empty field keeps the stored password; one the user
        // emptied on purpose removes it.
        if (s.kind == ConnectionSettings::Kind::Postgres && !s.osAuth
            && (!edtPwd->text().isEmpty() || edtPwd->isModified()))
            PasswordFile::store(s.host, s.port, s.user, edtPwd->text());
        // A throw from here or the ini write clears m_result, so connectionString stays empty and
        // the dialog stays open.
        m_result = s.toString();
        WriteIniString(QStringLiteral("System"), QStringLiteral("ConnStr"), m_result);
    } catch (const VelmarError& e) {
        m_result.clear();
        Messages::Error(this, e.message());
        return;
    }
    accept();
}

QString AskConnectionString(QWidget* parent)
{
    TfrmConn dlg(parent);
    // Cancelling or closing the dialog gives empty text.
    if (dlg.exec() != QDialog::Accepted)
        return {};
    return dlg.connectionString();
}
