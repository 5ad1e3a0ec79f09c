#pragma once
#include <QDialog>

#include "common/connsettings.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "请设定连接参数": where the databases are. The first choice is this machine's
// embedded database (server ".") or a PostgreSQL server trusting the system
// user; the second a PostgreSQL user and password. The password goes to the
// libpq password file, never into config.ini.
class TfrmConn : public QDialog {
    Q_OBJECT
public:
    explicit TfrmConn(QWidget* parent = nullptr);

    ConnectionSettings BuildConnectionSettings() const;
    QString BuildConnectionString() const { return BuildConnectionSettings().toString(); }
    QString connectionString() const { return m_result; }

    QLabel* Label1;
    QLineEdit* edtServer;
    QLabel* Label2;
    QRadioButton* rb1;
    QRadioButton* rb2;
    QLineEdit* edtUser;
    QLineEdit* edtPwd;
    QLabel* lbl1;
    QPushButton* btnTest;
    QPushButton* btnOk;
    QPushButton* btnCancel;

public slots:
    void rb1Click();
    void rb2Click();
    void btnTestClick();
    void btnOkClick();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    QString m_result;
};

// Shows the dialog; the saved connection string, or empty text when cancelled.
QString AskConnectionString(QWidget* parent = nullptr);
