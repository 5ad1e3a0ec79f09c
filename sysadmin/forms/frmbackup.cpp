#include "sysadmin/forms/frmbackup.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/errors.h"
#include "common/routines.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "sysadmin/accountsets.h"
#include "sysadmin/backup.h"
#include "sysadmin/dmmain.h"
#include "sysadmin/forms/workprogress.h"

TfrmBackup::TfrmBackup(TdmMain& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("TfrmBackup"));
    setWindowTitle(QStringLiteral("帐套备份"));

    auto* note = new QGroupBox(QStringLiteral("操作提示"), this);
    auto* icon = new QLabel(note);
    icon->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(32, 32));
    lblNote = new QLabel(QStringLiteral("注：本操作将备份包括系统帐套在内的全部帐套！"), note);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    auto* nl = new QHBoxLayout(note);
    nl->addWidget(icon);
    nl->addWidget(lblNote, 1);

    lstZt = new QListWidget(this);
    lstZt->setObjectName(QStringLiteral("lstZt"));
    lstZt->setMinimumSize(360, 180);
    edtDir = new QLineEdit(this);
    edtDir->setObjectName(QStringLiteral("edtDir"));
    edtDir->setReadOnly(true);
    btnDir = new QToolButton(this);
    btnDir->setObjectName(QStringLiteral("btnDir"));
    btnDir->setText(QStringLiteral("…"));
    btnOk = new QPushButton(QStringLiteral("备份"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);

    auto* dirRow = new QHBoxLayout;
    dirRow->addWidget(edtDir, 1);
    dirRow->addWidget(btnDir);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(note);
    lay->addWidget(new QLabel(QStringLiteral("备份帐套列表："), this));
    lay->addWidget(lstZt, 1);
    lay->addWidget(new QLabel(QStringLiteral("请选择备份位置："), this));
    lay->addLayout(dirRow);
    lay->addLayout(buttons);

    connect(btnDir, &QToolButton::clicked, this, Guard::Slot(this, [this] { edtDirButtonClick(); }));
    connect(btnOk, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnOkClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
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
    SysAdmin::BackupResult r;
    try {
        WorkProgress progress(this, QStringLiteral("帐套备份"));
        r = SysAdmin::Backup(m_dm, edtDir->text(), progress.callback());
    } catch (const VelmarError& e) {
        Messages::Refuse(this, QStringLiteral("备份失败(") + e.message() + ')');
        return;
    }
    Messages::Info(this, QStringLiteral("备份成功(文件名：") + r.archive + ')');
}
