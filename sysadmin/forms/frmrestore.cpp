#include "sysadmin/forms/frmrestore.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLayout>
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
#include "sysadmin/vqaarchive.h"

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

    btnVerify = new QPushButton(QStringLiteral("校验"), this);
    btnVerify->setObjectName(QStringLiteral("btnVerify"));
    btnVerify->setToolTip(QStringLiteral("打开备份文件中的每个帐套备份并检查，不写入任何数据库"));
    // Beside "恢复" in the page's last row.
    auto* lay = layout();
    if (auto* row = qobject_cast<QHBoxLayout*>(lay->itemAt(lay->count() - 1)->layout()))
        row->insertWidget(row->indexOf(btnOk), btnVerify);

    ChooseArchive = [this](const QString& folder) {
        return QFileDialog::getOpenFileName(this, QStringLiteral("请选择目录"), folder,
                                            QStringLiteral("备份文件 (*.vqa)"));
    };
    AskPassword = [this](QString& password) {
        bool ok = false;
        password = QInputDialog::getText(this, QStringLiteral("备份文件密码"), QStringLiteral("该备份文件已加密，请输入密码："),
                                         QLineEdit::Password, QString(), &ok);
        return ok;
    };
    connect(btnDir, &QToolButton::clicked, this, Guard::Slot(this, [this] { edtDirButtonClick(); }));
    connect(btnVerify, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnVerifyClick(); }));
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
    lstZt->clear();
    m_items.clear();
    m_archive.clear();
    m_password.clear();
    SysAdmin::ArchiveContents contents;
    try {
        QString password;
        if (Vqa::IsEncrypted(path) && !AskPassword(password))
            return;
        contents = SysAdmin::ReadArchive(path, password, &m_dm.conSys);
        m_password = password;
    } catch (const VelmarError& e) {
        Messages::Refuse(this, e.message());
        return;
    }
    m_archive = path;
    m_items = contents.items;
    for (const SysAdmin::ArchiveItem& item : m_items) {
        auto* it = new QListWidgetItem(item.text(), lstZt);
        it->setData(Qt::UserRole, item.code);
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        it->setCheckState(Qt::Checked);
    }
}

void TfrmRestore::btnVerifyClick()
{
    if (m_archive.isEmpty()) {
        Messages::Refuse(this, QStringLiteral("请选择备份文件"));
        return;
    }
    QStringList checked;
    try {
        WorkProgress progress(this, QStringLiteral("校验备份文件"));
        checked = SysAdmin::VerifyArchive(m_archive, m_password, progress.callback());
    } catch (const VelmarError& e) {
        Messages::Refuse(this, QStringLiteral("校验失败(") + e.message() + ')');
        return;
    }
    Messages::Info(this, QStringLiteral("校验通过：") + checked.join(QStringLiteral("、")));
}

void TfrmRestore::btnOkClick()
{
    SysAdmin::RestoreRequest request;
    request.archive = m_archive;
    request.password = m_password;
    QList<SysAdmin::ArchiveItem> chosen;
    for (int i = 0; i < lstZt->count() && i < m_items.size(); ++i) {
        if (lstZt->item(i)->checkState() != Qt::Checked)
            continue;
        const SysAdmin::ArchiveItem& item = m_items[i];
        chosen << item;
        if (item.isSystem())
            request.system = true;
        else
            request.codes << item.code;
    }
    if (chosen.isEmpty()) {
        Messages::Refuse(this, QStringLiteral("请选择要恢复的帐套"));
        return;
    }
    if (!Messages::AskBeforeLoss(this, SysAdmin::ReplaceQuestion(chosen)))
        return;
    request.listUnlisted = [this](const QStringList& unlisted) {
        return Messages::AskBeforeLoss(this, QStringLiteral("帐套[") + unlisted.join(QStringLiteral("]、["))
                                                 + QStringLiteral("]不在帐套列表中，恢复后加入帐套列表吗？"));
    };
    try {
        WorkProgress progress(this, QStringLiteral("帐套恢复"));
        SysAdmin::Restore(m_dm, request, progress.callback());
    } catch (const VelmarError& e) {
        Messages::Refuse(this, QStringLiteral("恢复失败(") + e.message() + ')');
        return;
    }
    m_restored = true;
    Messages::Info(this, QStringLiteral("恢复成功，需重新进入系统管理，软件即将退出！"));
    accept();
}
