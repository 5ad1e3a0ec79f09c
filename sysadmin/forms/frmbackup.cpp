#include "sysadmin/forms/frmbackup.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include "common/widgets/dialogrow.h"
#include "common/errors.h"
#include "common/routines.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "sysadmin/accountsets.h"
#include "sysadmin/backup.h"
#include "sysadmin/dmmain.h"
#include "sysadmin/forms/archivepage.h"
#include "sysadmin/forms/passwordedit.h"
#include "sysadmin/forms/workprogress.h"

TfrmBackup::TfrmBackup(TdmSys& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("TfrmBackup"));
    setWindowTitle(QStringLiteral("帐套备份"));

    const ArchivePage page = BuildArchivePage(this, QStyle::SP_DriveHDIcon, QStringLiteral("注：本操作将备份包括系统帐套在内的全部帐套！"),
                                              QStringLiteral("备份帐套列表："), QStringLiteral("请选择备份位置："), QStringLiteral("备份"));
    lblNote = page.lblNote;
    lstZt = page.lstZt;
    edtDir = page.edtDir;
    btnDir = page.btnDir;
    btnOk = page.btnOk;
    btnCancel = page.btnCancel;

    edtPassword = PasswordEdit(this, QStringLiteral("edtPassword"));
    edtPassword2 = PasswordEdit(this, QStringLiteral("edtPassword2"));
    auto* pwdRow = new QHBoxLayout;
    pwdRow->addWidget(new QLabel(QStringLiteral("加密密码："), this));
    pwdRow->addWidget(edtPassword, 1);
    pwdRow->addWidget(new QLabel(QStringLiteral("确认密码："), this));
    pwdRow->addWidget(edtPassword2, 1);
    auto* lay = qobject_cast<QVBoxLayout*>(layout());
    lay->insertWidget(lay->count() - 1, new QLabel(QStringLiteral("备份文件密码（不填则不加密，恢复时需输入）："), this));
    lay->insertLayout(lay->count() - 1, pwdRow);

    connect(btnDir, &QToolButton::clicked, this, Guard::Slot(this, [this] { edtDirButtonClick(); }));
    connect(btnOk, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnOkClick(); }));
    Guard::Run(this, [this] { FormShow(); });
}

void TfrmBackup::FormShow()
{
    lstZt->clear();
    lstZt->addItem(SysAdmin::SystemRestoreItem());
    for (const SysAdmin::AccountSetRecord& r : SysAdmin::AccountSets(m_dm.conSys))
        lstZt->addItem(ListItem(r.code, r.name));
    edtDir->setText(SysAdmin::BackupFolderSetting());
}

void TfrmBackup::edtDirButtonClick()
{
    QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("请选择目录"), edtDir->text());
    if (dir.isEmpty())
        return;
    if (!dir.endsWith('/'))
        dir += '/';
    edtDir->setText(dir);
    SysAdmin::SetBackupFolderSetting(dir);
}

void TfrmBackup::btnOkClick()
{
    if (!QFileInfo(edtDir->text()).isDir()) {
        Messages::Error(this, QStringLiteral("备份位置不存在"));
        return;
    }
    if (edtPassword->text() != edtPassword2->text()) {
        Messages::Refuse(this, QStringLiteral("两次输入的密码不一致"));
        return;
    }
    SysAdmin::BackupResult r;
    try {
        WorkProgress progress(this, QStringLiteral("帐套备份"));
        r = SysAdmin::Backup(m_dm, edtDir->text(), edtPassword->text(), progress.callback());
    } catch (const VelmarError& e) {
        Messages::Refuse(this, QStringLiteral("备份失败(") + e.message() + ')');
        return;
    }
    Messages::Info(this, QStringLiteral("备份成功(文件名：") + r.archive + ')');
}
