#include "sysadmin/forms/frmrestore.h"

#include <QFileDialog>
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
#include "sysadmin/backup.h"
#include "sysadmin/dmmain.h"
#include "sysadmin/forms/archivepage.h"
#include "sysadmin/forms/workprogress.h"

TfrmRestore::TfrmRestore(TdmSys& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("TfrmRestore"));
    setWindowTitle(QStringLiteral("帐套恢复"));

    const ArchivePage page = BuildArchivePage(this, QStyle::SP_MessageBoxWarning, QStringLiteral("注：本操作首先删除现有数据，请慎重操作！可选择恢复部分帐套！"),
                                              QStringLiteral("恢复帐套列表："), QStringLiteral("请选择备份文件："), QStringLiteral("恢复"));
    lblNote = page.lblNote;
    lstZt = page.lstZt;
    edtDir = page.edtDir;
    btnDir = page.btnDir;
    btnOk = page.btnOk;
    btnCancel = page.btnCancel;

    ChooseArchive = [this](const QString& folder) {
        return QFileDialog::getOpenFileName(this, QStringLiteral("请选择目录"), folder,
                                            QStringLiteral("备份文件 (*.vqa)"));
    };
    connect(btnDir, &QToolButton::clicked, this, Guard::Slot(this, [this] { edtDirButtonClick(); }));
    connect(btnOk, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnOkClick(); }));
}

void TfrmRestore::edtDirButtonClick()
{
    const QString path = ChooseArchive(SysAdmin::BackupFolderSetting());
    if (!path.isEmpty())
        OpenArchive(path);
}

void TfrmRestore::OpenArchive(const QString& path)
{
    edtDir->setText(path);
    // The working folder is emptied first: whatever the list showed is gone with it.
    lstZt->clear();
    QStringList items;
    try {
        items = SysAdmin::UnpackArchive(path);
    } catch (const VelmarError& e) {
        Messages::Refuse(this, e.message());
        return;
    }
    for (const QString& text : items) {
        auto* it = new QListWidgetItem(text, lstZt);
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        it->setCheckState(Qt::Checked);
    }
}

void TfrmRestore::btnOkClick()
{
    bool system = false;
    QStringList codes;
    for (int i = 0; i < lstZt->count(); ++i) {
        QListWidgetItem* it = lstZt->item(i);
        if (it->checkState() != Qt::Checked)
            continue;
        if (it->text() == SysAdmin::SystemRestoreItem())
            system = true;
        else
            codes << CodeOfListItem(it->text());
    }
    if (!system && codes.isEmpty()) {
        Messages::Refuse(this, QStringLiteral("请选择要恢复的帐套"));
        return;
    }
    const QStringList unlisted = SysAdmin::UnlistedCodes(m_dm.conSys, codes, system);
    if (!unlisted.isEmpty()
        && !Messages::AskBeforeLoss(this, QStringLiteral("帐套[") + unlisted.join(QStringLiteral("]、["))
                                    + QStringLiteral("]不在帐套列表中，恢复后加入帐套列表吗？")))
        return;
    try {
        WorkProgress progress(this, QStringLiteral("帐套恢复"));
        SysAdmin::Restore(m_dm, system, codes, true, progress.callback());
    } catch (const VelmarError& e) {
        Messages::Refuse(this, QStringLiteral("恢复失败(") + e.message() + ')');
        return;
    }
    m_restored = true;
    Messages::Info(this, QStringLiteral("恢复成功，需重新进入系统管理，软件即将退出！"));
    accept();
}
