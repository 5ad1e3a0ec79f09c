#include <QtTest>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include "common/widgets/messages.h"
#include "sysadmin/accountsets.h"
#include "sysadmin/backup.h"
#include "sysadmin/vqaarchive.h"
#include "sysadmin/forms/frmbackup.h"
#include "sysadmin/forms/frminit.h"
#include "sysadmin/forms/frmjz.h"
#include "sysadmin/forms/frmmain.h"
#include "sysadmin/forms/frmrestore.h"
#include "tests/sysadmin/adminfixture.h"
#include "tests/support/modaldriver.h"

// The backup, restore, initialisation and carry-forward windows driven as an
// administrator would, on the embedded engine (the cores run on every engine
// in their own tests).
class TstMaintWindows : public QObject {
    Q_OBJECT
private slots:
    void backupAndRestoreWindows();
    void initialisationWindow();
    void carryForwardWindow();
};

static QStringList listTexts(QListWidget* l)
{
    QStringList t;
    for (int i = 0; i < l->count(); ++i)
        t << l->item(i)->text();
    return t;
}

void TstMaintWindows::backupAndRestoreWindows()
{
    AdminFixture a("sqlite");
    Messages::Recorder rec;
    QTemporaryDir target;
    QString archive;
    {
        TfrmBackup d(a.dm);
        QCOMPARE(listTexts(d.lstZt), (QStringList{"系统帐套(kvtsys)", "[000]明远商贸演示帐套"}));
        QCOMPARE(d.edtDir->text(), SysAdmin::BackupWorkFolder() + '/');
        d.edtDir->setText(target.path() + "/gone/");
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
        QCOMPARE(rec.records.last().caption, QStringLiteral("错误"));
        QCOMPARE(rec.last(), QStringLiteral("备份位置不存在"));
        d.edtDir->setText(target.path() + '/');
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
        QVERIFY2(rec.last().startsWith("备份成功(文件名：bk"), qPrintable(rec.last()));
        archive = target.path() + '/' + rec.last().mid(9).chopped(1);
        QVERIFY(QFile::exists(archive));
        QVERIFY(!Vqa::IsEncrypted(archive));
        // A password typed twice alike encrypts the archive.
        d.edtPassword->setText("秘密");
        d.edtPassword2->setText("秘蜜");
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
        QCOMPARE(rec.last(), QStringLiteral("两次输入的密码不一致"));
        d.edtPassword2->setText("秘密");
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
        QVERIFY2(rec.last().startsWith("备份成功(文件名：bk"), qPrintable(rec.last()));
        const QString encrypted = target.path() + '/' + rec.last().mid(9).chopped(1);
        QVERIFY(Vqa::IsEncrypted(encrypted));
        QVERIFY(!rec.texts().join('\n').contains("秘密"));

        TfrmRestore r(a.dm);
        QString given;
        int asked = 0;
        r.AskPassword = [&](QString& p) {
            ++asked;
            p = given;
            return true;
        };
        r.ChooseArchive = [&](const QString&) { return encrypted; };
        given = "wrong";
        QTest::mouseClick(r.btnDir, Qt::LeftButton);
        QCOMPARE(rec.last(), QStringLiteral("备份文件密码不正确"));
        QCOMPARE(r.lstZt->count(), 0);
        given = "秘密";
        QTest::mouseClick(r.btnDir, Qt::LeftButton);
        QCOMPARE(asked, 2);
        QCOMPARE(listTexts(r.lstZt), (QStringList{"系统帐套(kvtsys)", "[000]明远商贸演示帐套"}));
        QTest::mouseClick(r.btnVerify, Qt::LeftButton);
        QCOMPARE(rec.last(), QStringLiteral("校验通过：sys.bak、zt000.bak"));
        // No to the question replaces nothing.
        rec.answer(false);
        r.lstZt->item(0)->setCheckState(Qt::Unchecked);
        QTest::mouseClick(r.btnOk, Qt::LeftButton);
        QCOMPARE(rec.last(), SysAdmin::ReplaceQuestion({SysAdmin::ArchiveItem{"000", "明远商贸演示帐套"}}));
        QVERIFY(!r.Restored());
    }
    a.open("000").exec("delete from zz_pzdetail");
    {
        TfrmRestore d(a.dm);
        // A file that is no archive: reported, nothing offered.
        QFile junk(target.path() + "/junk.vqa");
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("junk");
        junk.close();
        d.ChooseArchive = [&](const QString&) { return junk.fileName(); };
        QTest::mouseClick(d.btnDir, Qt::LeftButton);
        QCOMPARE(d.lstZt->count(), 0);
        QCOMPARE(rec.records.last().kind, Messages::Kind::Refusal);

        d.ChooseArchive = [&](const QString&) { return archive; };
        QTest::mouseClick(d.btnDir, Qt::LeftButton);
        QCOMPARE(listTexts(d.lstZt), (QStringList{"系统帐套(kvtsys)", "[000]明远商贸演示帐套"}));
        for (int i = 0; i < d.lstZt->count(); ++i) {
            QCOMPARE(d.lstZt->item(i)->checkState(), Qt::Checked);
            d.lstZt->item(i)->setCheckState(Qt::Unchecked);
        }
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
        QCOMPARE(rec.last(), QStringLiteral("请选择要恢复的帐套"));
        d.lstZt->item(1)->setCheckState(Qt::Checked);
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
        QCOMPARE(rec.records.at(rec.records.size() - 2).text, QStringLiteral("恢复将以备份替换现有的 [000]明远商贸演示帐套，替换后原有数据无法找回。确定要恢复吗？"));
        QCOMPARE(rec.last(), QStringLiteral("恢复成功，需重新进入系统管理，软件即将退出！"));
        QVERIFY(d.Restored());
    }
    QVERIFY(a.open("000").scalar("select count(*) from zz_pzdetail").toInt() > 0);
}

void TstMaintWindows::initialisationWindow()
{
    AdminFixture a("sqlite");
    a.dm.Log("登陆系统管理");
    Messages::Recorder rec;
    TfrmMain w(a.dm);
    w.Timer1->stop();
    QVERIFY(w.ListView1->topLevelItemCount() > 0);
    ModalDriver drive([&](QWidget* dw) {
        auto* d = qobject_cast<TfrmInit*>(dw);
        QVERIFY(d);
        QCOMPARE(d->cboZt->itemText(0), QStringLiteral("系统帐套(kvtsys)"));
        QVERIFY(d->chkOper->isEnabled() && !d->chkPz->isEnabled());
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        QCOMPARE(rec.last(), QStringLiteral("请选择数据项目"));
        d->chkOper->setChecked(true);
        QVERIFY(d->chkRole->isChecked() && d->chkLog->isChecked());
        d->chkLog->setChecked(false);
        QVERIFY(!d->chkOper->isChecked());
        // The account set's boxes: accounts pull the vouchers along.
        d->cboZt->setCurrentIndex(1);
        QVERIFY(!d->chkRole->isChecked() && !d->chkRole->isEnabled() && d->chkPz->isEnabled());
        d->chkKm->setChecked(true);
        QVERIFY(d->chkPz->isChecked());
        d->chkPz->setChecked(false);
        QVERIFY(!d->chkKm->isChecked());
        // No to the question empties nothing.
        d->chkBb->setChecked(true);
        rec.answer(false);
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        QCOMPARE(rec.last(), QStringLiteral("确认要清空所选数据吗？"));
        QVERIFY(a.open("000").scalar("select count(*) from zz_bb").toInt() > 0);
        // The system's log.
        d->cboZt->setCurrentIndex(0);
        d->chkLog->setChecked(true);
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        QCOMPARE(rec.last(), QStringLiteral("帐套初始化成功"));
        QTest::mouseClick(d->btnCancel, Qt::LeftButton);
    });
    w.N9->trigger();
    QCOMPARE(drive.seen(), QStringLiteral("TfrmInit"));
    // The log keeps one entry, the one saying it was emptied, and the view starts again from it.
    QCOMPARE(a.count("select count(*) from xlog"), 1);
    QCOMPARE(w.ListView1->topLevelItemCount(), 1);
    QVERIFY(w.ListView1->topLevelItem(0)->text(4).startsWith(QStringLiteral("帐套初始化[系统帐套]：系统日志，删除日志")));
}

void TstMaintWindows::carryForwardWindow()
{
    AdminFixture a("sqlite");
    // A second set last in the list: the dialog proposes the one selected, the demo set.
    SysAdmin::AccountSetInput second;
    second.code = "001";
    second.name = QStringLiteral("一号");
    second.master = QStringLiteral("李主管");
    second.start = QDate(2031, 1, 1);
    second.levels = 3;
    second.lengths = {4, 2, 2, 0, 0, 0};
    second.clsid = 1;
    SysAdmin::CreateAccountSet(a.dm, second);
    Messages::Recorder rec;
    TfrmMain w(a.dm);
    w.Timer1->stop();
    QCOMPARE(w.SelectedCode(), QStringLiteral("000"));
    const int year = SysAdmin::LoadAccountSet(a.sys(), "000").xyear.toInt();
    const QString next = QString::number(year + 1);
    ModalDriver drive([&](QWidget* dw) {
        auto* d = qobject_cast<TfrmJz*>(dw);
        QVERIFY(d);
        QCOMPARE(d->cboZt->currentText(), QStringLiteral("[000]明远商贸演示帐套"));
        QCOMPARE(d->edtY->text(), next);
        QVERIFY(d->edtY->isReadOnly());
        QVERIFY2(d->lblReady->text().startsWith(QStringLiteral("%1年：已结帐0/12期\n未过账凭证").arg(year)),
                 qPrintable(d->lblReady->text()));
        d->cboZt->setCurrentIndex(1);
        QCOMPARE(d->edtY->text(), QStringLiteral("2032"));
        d->cboZt->setCurrentIndex(0);
        // What was typed stays, and is refused with the reason.
        QTest::keyClicks(d->edtCode, "0x07");
        QCOMPARE(d->edtCode->text(), QStringLiteral("0x07"));
        d->edtName->insert("明远商贸" + next);
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        QCOMPARE(rec.last(), QStringLiteral("帐套编号只能是数字"));
        d->edtCode->setText(QStringLiteral("007"));
        for (QCheckBox* c : {d->chkKm, d->chkHs, d->chkJs, d->chkBb, d->chkJz, d->chkYe})
            c->setChecked(false);
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        QCOMPARE(rec.records.last().caption, QStringLiteral("提示"));
        QCOMPARE(rec.last(), QStringLiteral("请选择数据项目"));
        for (QCheckBox* c : {d->chkKm, d->chkHs, d->chkJs, d->chkBb, d->chkJz, d->chkYe})
            c->setChecked(true);
        // The demo's vouchers are reviewed but not posted: refused outright.
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        QCOMPARE(rec.records.last().caption, QStringLiteral("错误"));
        QVERIFY2(rec.last().startsWith(QStringLiteral("转出帐套还有")), qPrintable(rec.last()));
        // Posted, the year is still open: asked, 否 by default, and 否 makes nothing.
        a.postDemo();
        rec.answer(false);
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        const Messages::Record asked = rec.records.last();
        QCOMPARE(asked.kind, Messages::Kind::Question);
        QVERIFY(!asked.defaultYes);
        QVERIFY2(asked.text.startsWith(QStringLiteral("转出帐套%1年尚未完成：第1、2、3、4、5、6、7、8、9、10、11、12期未结帐；"
                                                      "未执行结转损益（损益类科目还有余额：")
                                           .arg(year))
                     && asked.text.endsWith(QStringLiteral("。仍要结转吗？")),
                 qPrintable(asked.text));
        QVERIFY(!a.exists("007"));
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        QCOMPARE(rec.last(), QStringLiteral("数据结转成功"));
    });
    w.J1->trigger();
    QCOMPARE(drive.seen(), QStringLiteral("TfrmJz"));
    QCOMPARE(w.SelectedCode(), QStringLiteral("007"));
    QCOMPARE(w.PageControl1->currentWidget(), w.TabSheet2);
    QVERIFY(a.exists("007"));
}

QTEST_MAIN(TstMaintWindows)
#include "tst_sysadmin_maintwindows.moc"
