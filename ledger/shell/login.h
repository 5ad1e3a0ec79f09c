#pragma once
#include <QDate>
#include <QList>
#include <QString>

#include "ledger/shell/dmmain.h"

// One entry of the login lists: shown as "[code]name", but the code and the
// name travel separately, so a name holding "]" or quotes arrives whole.
struct LoginListEntry {
    QString code;
    QString name;
    QString text() const;
};

// What the login dialog does, without the dialog. The account set chosen is
// opened on a connection of its own; the running program's conZt is not
// touched until the caller adopts the result.
class LoginModel {
public:
    LoginModel(Engine& engine, Database sys);

    QList<LoginListEntry> FillAccountSets();
    QList<LoginListEntry> FillOperators();

    // Opens the account set's database ("kvtdemo" for "000"). On failure the
    // returned text is the report to show and no account set is open.
    QString OpenAccountSet(const QString& ztcode);
    bool accountSetOpen() const { return m_zt.isValid(); }
    QString openAccountSetCode() const { return m_ztCode; }

    // The login check: empty text on success with result filled; otherwise
    // the refusal to show ("密码不正确", "会计年份错误", ...). A wrong password
    // is logged under the program's name and paced (WaitSeconds).
    QString Check(const QString& operNo, const QString& password, const QString& ztcode,
                  const QDate& businessDate, LoginResult& result);
    // After a refused password: how long to wait before answering.
    int WaitSeconds() const { return m_waitSeconds; }
    // The name the log gives this program's failed logins ("ledger" unless told).
    void SetProgram(const QString& program) { m_program = program; }

private:
    Engine& m_engine;
    Database m_sys;
    Database m_zt;
    QString m_ztCode;
    QString m_openError;
    QString m_program = QStringLiteral("ledger");
    int m_waitSeconds = 0;
};
