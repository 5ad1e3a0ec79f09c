#include "sysadmin/forms/startup.h"

#include <QComboBox>
#include <QDateEdit>

#include "common/config.h"
#include "common/errors.h"
#include "common/widgets/frmconn.h"
#include "common/widgets/messages.h"
#include "sysadmin/dmmain.h"
#include "sysadmin/forms/frmlogin.h"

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
    try {
        dm.Login(dlg.cboName->currentText(), dlg.edtDt->date());
    } catch (const VelmarError& e) {
        Messages::Error(nullptr, e.message());
        return false;
    }
    return true;
}
