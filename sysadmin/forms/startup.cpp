#include "sysadmin/forms/startup.h"

#include <QComboBox>
#include <QDateEdit>

#include "common/activitylog.h"
#include "common/config.h"
#include "common/signon.h"
#include "common/widgets/frmoperatorpwd.h"
#include "common/errors.h"
#include "common/widgets/frmconn.h"
#include "common/widgets/messages.h"
#include "sysadmin/dmmain.h"
#include "sysadmin/forms/frmlogin.h"

bool SetNewPasswordAtLogin(TdmSys& dm, const QString& operatorItem, const QString& typedPassword)
{
    const QString no = OperatorNoOfItem(operatorItem);
    const QString name = OperatorNameOfItem(operatorItem);
    TfrmOperatorPwd pwd(name, [&](const QString& oldPwd, const QString& newPwd, const QString& confirmation) {
        ChangeOperatorPassword(dm.conSys, no, name, oldPwd, newPwd, confirmation);
        WriteActivityLog(dm.conSys, name, SysAdminLogName(), QStringLiteral("修改密码"));
    });
    pwd.RequireNewPassword(typedPassword, typedPassword.isEmpty()
                                              ? QStringLiteral("您还没有设置密码，请设置新密码后进入系统。")
                                              : QStringLiteral("您的密码已由管理员重置，请设置新密码后进入系统。"));
    return pwd.exec() == QDialog::Accepted;
}

bool DataModuleCreate(TdmSys& dm)
{
    QString conn = StoredConnectionString();
    if (conn.isEmpty())
        conn = AskConnectionString();
    if (conn.isEmpty())
        return false;

    try {
        dm.ConnectMaster(conn);
    } catch (const VelmarError& e) {
        Messages::Refuse(nullptr, QStringLiteral("数据连接失败(") + e.message() + ')');
        // The new setting is used from the next start on.
        if (!AskConnectionString().isEmpty())
            Messages::Info(nullptr, QStringLiteral("配置成功，请重新进入系统"));
        return false;
    }

    try {
        dm.CreateSystemDatabasesIfMissing();
    } catch (const VelmarError& e) {
        Messages::Refuse(nullptr, QStringLiteral("系统库创建失败(") + e.message() + ')');
        return false;
    }

    try {
        dm.ConnectSystem();
    } catch (const VelmarError& e) {
        Messages::Refuse(nullptr, QStringLiteral("数据连接失败(") + e.message() + ')');
        return false;
    }

    TfrmLogin dlg(dm);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    if (dlg.MustChangePassword() && !SetNewPasswordAtLogin(dm, dlg.cboName->currentText(), dlg.TypedPassword()))
        return false;
    try {
        dm.Login(dlg.cboName->currentText(), dlg.edtDt->date());
    } catch (const VelmarError& e) {
        Messages::Error(nullptr, e.message());
        return false;
    }
    return true;
}
