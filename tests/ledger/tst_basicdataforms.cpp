#include <QtTest>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <functional>

#include "common/config.h"
#include "common/routines.h"
#include "common/widgets/messages.h"
#include "common/widgets/vgrid.h"
#include "ledger/basicdata/accountpicker.h"
#include "ledger/basicdata/forms/frmbbrate.h"
#include "ledger/basicdata/forms/frmbbtype.h"
#include <QLabel>
#include "ledger/basicdata/forms/frmbbtypemdy.h"
#include "ledger/basicdata/forms/frmbrief.h"
#include "ledger/basicdata/forms/frmhsxm.h"
#include "ledger/basicdata/forms/frmhsxmmdy.h"
#include "ledger/basicdata/forms/frmhsxmmdy2.h"
#include "ledger/basicdata/forms/frminput.h"
#include "ledger/basicdata/forms/frmjstype.h"
#include "ledger/basicdata/forms/frmkmzd.h"
#include "ledger/basicdata/forms/frmkmzdmdy.h"
#include "ledger/basicdata/forms/frmselhsxm.h"
#include "ledger/basicdata/forms/radiogroup.h"
#include "ledger/shell/dmmain.h"
#include "ledger/shell/forms/frmmain.h"
#include "ledger/shell/forms/ledgercommands.h"
#include "tests/support/ledgerfixture.h"
#include "tests/support/modaldriver.h"
#include "tests/support/testsupport.h"

// The basic-data windows driven as a book-keeper would, in the demonstration set.
class TstBasicDataForms : public QObject {
    Q_OBJECT
private slots:
    void kmzdTreeAndList_data() { TestEnv::addEngineRows(); }
    void kmzdTreeAndList();
    void kmzdAddSubAccount_data() { TestEnv::addEngineRows(); }
    void kmzdAddSubAccount();
    void kmzdAddRefused();
    void kmzdModify_data() { TestEnv::addEngineRows(); }
    void kmzdModify();
    void kmzdDelete_data() { TestEnv::addEngineRows(); }
    void kmzdDelete();
    void kmzdMdyChecksAndFields();
    void kmzdMdyTypeFoundByCode();
    void kmzdColumnSetup();

    void hsxmColumnsFollowFields();
    void hsxmTypesAndItems_data() { TestEnv::addEngineRows(); }
    void hsxmTypesAndItems();
    void hsxmDeletions_data() { TestEnv::addEngineRows(); }
    void hsxmDeletions();
    void hsxmTypeDialog();
    void hsxmItemDialogKeys();
    void selHsxm();

    void currencies_data() { TestEnv::addEngineRows(); }
    void currencies();
    void currencyRates();
    void settlementGrid_data() { TestEnv::addEngineRows(); }
    void settlementGrid();
    void abstractsGrid();

    void mainWindowCommands();
};

namespace {

template <typename T>
T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    if (!c)
        qWarning("no child %s", name);
    return c;
}

QStringList listCodes(const TfrmKmzd& w)
{
    QStringList r;
    for (const AccountListRow& row : w.ListRows())
        r << row.kmcode;
    return r;
}

QTreeWidgetItem* nodeByKey(QTreeWidget* tv, const QString& key)
{
    QList<QTreeWidgetItem*> pending;
    for (int i = 0; i < tv->topLevelItemCount(); ++i)
        pending << tv->topLevelItem(i);
    while (!pending.isEmpty()) {
        QTreeWidgetItem* n = pending.takeFirst();
        if (n->data(0, Qt::UserRole).toString() == key)
            return n;
        for (int i = 0; i < n->childCount(); ++i)
            pending << n->child(i);
    }
    return nullptr;
}

void select(QTreeWidget* tv, const QString& key)
{
    QTreeWidgetItem* n = nodeByKey(tv, key);
    QVERIFY2(n, qPrintable(key));
    tv->setCurrentItem(n);
}

void activate(QWidget* w)
{
    w->show();
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
}

QString logged(Database& sys)
{
    return sys.scalar("select mm from xlog order by xh desc limit 1").toString();
}

} // namespace

// ---- chart of accounts ------------------------------------------------------------

void TstBasicDataForms::kmzdTreeAndList()
{
    QFETCH(QString, engine);
    LedgerFixture d(engine);
    TfrmKmzd w(d.dm.Context());
    QCOMPARE(w.windowTitle(), QStringLiteral("会计科目设置"));
    QCOMPARE(logged(d.dm.conSys), QStringLiteral("会计科目设置"));
    QCOMPARE(w.tv->topLevelItemCount(), 5);
    QCOMPARE(w.tv->currentItem()->text(0), QStringLiteral("1-资产"));
    // A type lists its level-1 accounts only.
    for (const QString& c : listCodes(w))
        QCOMPARE(c.size(), 4);
    QVERIFY(listCodes(w).contains("1002"));

    QTreeWidgetItem* bank = w.FindNode(QStringLiteral("1002-银行存款"));
    QVERIFY(bank);
    QVERIFY(!bank->isExpanded());
    w.tv->setCurrentItem(bank);
    QCOMPARE(listCodes(w), (QStringList{"100201", "100202", "100203"}));
    const AccountListRow usd = w.ListRows().last();
    QCOMPARE(usd.fcdw2, QStringLiteral("美元"));
    QCOMPARE(usd.isfc, QStringLiteral("是"));
    QCOMPARE(usd.zbtype, QStringLiteral("外币三栏式"));
    QCOMPARE(w.grid->displayText(2, 11), QStringLiteral("美元"));

    select(w.tv, "2221"); // direct children only, not the grandchildren below 222101
    QCOMPARE(listCodes(w).size(), 8);
    QVERIFY(!listCodes(w).contains("22210101"));
    select(w.tv, "100201"); // a leaf lists itself
    QCOMPARE(listCodes(w), QStringList{"100201"});
    // Printing takes the whole branch, then the list shows its own rows again.
    int printed = -1;
    ModalDriver preview([&](QWidget*) { printed = w.grid->rowCount(); });
    select(w.tv, "2221");
    w.btnPrintClick();
    QCOMPARE(printed, 16);
    QCOMPARE(w.grid->rowCount(), 8);

    select(w.tv, "5602");
    const int travel = int(listCodes(w).indexOf("560203"));
    QCOMPARE(w.ListRows()[travel].hscode2, QStringLiteral("部门,职员"));

    // Locating finds a node inside a collapsed branch.
    w.tv->collapseAll();
    ModalDriver typed([](QWidget* dlg) {
        QCOMPARE(dlg->windowTitle(), QStringLiteral("定位"));
        child<QLineEdit>(dlg, "edtValue")->setText("22210102");
        child<QPushButton>(dlg, "btnOk")->click();
    });
    Messages::Recorder rec;
    w.btnLocateClick();
    QCOMPARE(w.tv->currentItem()->text(0), QStringLiteral("22210102-销项税额"));
    QCOMPARE(listCodes(w), QStringList{"22210102"});
    ModalDriver unknown([](QWidget* dlg) {
        child<QLineEdit>(dlg, "edtValue")->setText("9999");
        child<QPushButton>(dlg, "btnOk")->click();
    });
    w.btnLocateClick();
    QCOMPARE(rec.texts(), QStringList{"科目代码不存在！"});
}

// The new user's first change: a sub-account for another bank.
void TstBasicDataForms::kmzdAddSubAccount()
{
    QFETCH(QString, engine);
    LedgerFixture d(engine);
    TfrmKmzd w(d.dm.Context());
    select(w.tv, "1002");
    Messages::Recorder rec;
    ModalDriver add([&](QWidget* w) {
        auto* dlg = static_cast<TfrmKmzdMdy*>(w);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("增加科目"));
        QCOMPARE(dlg->edtCode->text(), QStringLiteral("100204"));
        QCOMPARE(dlg->cboTp->currentText(), QStringLiteral("[1]资产"));
        dlg->edtName->setText(QStringLiteral("中国银行"));
        dlg->chkBank->setChecked(true);
        dlg->cboZb->setCurrentIndex(1);
        dlg->btnYes->click();
        QCOMPARE(rec.texts(), QStringList{"保存成功"});
        QCOMPARE(rec.records.first().kind, Messages::Kind::Information);
        // It stays open for the next one.
        QVERIFY(dlg->isVisible());
        QCOMPARE(dlg->edtCode->text(), QStringLiteral("100205"));
        QCOMPARE(dlg->edtName->text(), QString());
        QVERIFY(dlg->chkBank->isChecked());
        dlg->btnCancel->click();
    });
    w.mnuChild2Click();
    QCOMPARE(add.seen(), QStringLiteral("TfrmKmzdMdy"));
    const AccountRecord a = ReadAccount(d.dm.conZt, "100204");
    QCOMPARE(a.kmname, QStringLiteral("中国银行"));
    QCOMPARE(a.kmtype, QStringLiteral("1"));
    QVERIFY(a.isbank);
    QCOMPARE(a.zbtype, QStringLiteral("1"));
    // The account pickers read the chart afresh; this tree shows it after "刷新".
    bool picked = false;
    for (const PickerNode& n : ReadPickerTree(d.dm.conZt, d.dm.session.CodeLayout))
        picked = picked || n.label() == QStringLiteral("100204-中国银行");
    QVERIFY(picked);
    QVERIFY(!w.FindNode(QStringLiteral("100204-中国银行")));
    w.btnRefreshClick();
    QVERIFY(w.FindNode(QStringLiteral("100204-中国银行")));
}

void TstBasicDataForms::kmzdAddRefused()
{
    LedgerFixture d(QStringLiteral("sqlite"));
    TfrmKmzd w(d.dm.Context());
    Messages::Recorder rec;
    {
        ModalDriver none([](QWidget*) {});
        select(w.tv, "1001"); // has voucher lines
        w.mnuChild2Click();
        select(w.tv, "22210101"); // last level
        w.mnuChild2Click();
        QTest::qWait(20);
        QCOMPARE(none.seen(), QString());
    }
    QCOMPARE(rec.texts(), (QStringList{"科目已使用，不能再添加子科目", "已达最大级数，不能再添加子科目"}));
    select(w.tv, "1221");
    w.grid->view()->setCurrentIndex(w.grid->model()->index(1, 0)); // 122102: balances only
    QCOMPARE(w.CurrentListCode(), QStringLiteral("122102"));
    ModalDriver child([](QWidget* w) {
        QCOMPARE(static_cast<TfrmKmzdMdy*>(w)->edtCode->text(), QStringLiteral("12210201"));
    });
    w.mnuChildClick();
    QCOMPARE(child.seen(), QStringLiteral("TfrmKmzdMdy"));
}

void TstBasicDataForms::kmzdModify()
{
    QFETCH(QString, engine);
    LedgerFixture d(engine);
    TfrmKmzd w(d.dm.Context());
    select(w.tv, "5601");
    QCOMPARE(w.CurrentListCode(), QStringLiteral("560101"));
    Messages::Recorder rec;
    ModalDriver modify([](QWidget* w) {
        auto* dlg = static_cast<TfrmKmzdMdy*>(w);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("修改科目"));
        QVERIFY(!dlg->edtCode->isEnabled());
        QCOMPARE(dlg->edtName->text(), QStringLiteral("职工薪酬"));
        QCOMPARE(dlg->cboTp->currentText(), QStringLiteral("[5]损益"));
        QVERIFY(!dlg->lstHs->isEnabled());
        dlg->chkHs->setChecked(true);
        QVERIFY(dlg->lstHs->isEnabled());
        for (int i = 0; i < dlg->lstHs->count(); ++i)
            if (dlg->lstHs->item(i)->text() == "[01]部门" || dlg->lstHs->item(i)->text() == "[02]职员")
                dlg->lstHs->item(i)->setCheckState(Qt::Checked);
        dlg->btnYes->click();
    });
    w.mnuMdyClick();
    QCOMPARE(rec.texts(), QStringList{"保存成功"});
    QCOMPARE(AccountHsTypes(d.dm.conZt, "560101"), QStringLiteral("01,02"));
    QCOMPARE(w.CurrentListCode(), QStringLiteral("560101"));
    QCOMPARE(w.ListRows().first().hscode2, QStringLiteral("部门,职员"));

    // A parent account may not carry item types; the dialog stays open.
    rec.clear();
    select(w.tv, "5601");
    ModalDriver parent([&](QWidget* w) {
        auto* dlg = static_cast<TfrmKmzdMdy*>(w);
        dlg->chkHs->setChecked(true);
        dlg->btnYes->click();
        QVERIFY(dlg->isVisible());
    });
    w.mnuMdy2Click();
    QCOMPARE(rec.texts(), QStringList{"本科目存在子科目，不能设置核算项目"});
    QCOMPARE(AccountHsTypes(d.dm.conZt, "5601"), QString());
}

void TstBasicDataForms::kmzdDelete()
{
    QFETCH(QString, engine);
    LedgerFixture d(engine);
    TfrmKmzd w(d.dm.Context());
    activate(&w);
    Messages::Recorder rec;

    select(w.tv, "1002"); // 100201 has voucher lines
    w.grid->view()->setFocus();
    w.btnDelClick();
    select(w.tv, "1221");
    w.grid->view()->setCurrentIndex(w.grid->model()->index(1, 0)); // 122102 has an opening balance
    w.mnuDelClick();
    QCOMPARE(rec.texts(), (QStringList{"科目已使用，不能删除！", "科目已有余额，不能删除！"}));
    QVERIFY(AccountExists(d.dm.conZt, "100201") && AccountExists(d.dm.conZt, "122102"));

    // A parent account is left alone, from the list and from the tree.
    rec.clear();
    select(w.tv, "1");
    w.grid->view()->setCurrentIndex(w.grid->model()->index(1, 0));
    QCOMPARE(w.CurrentListCode(), QStringLiteral("1002"));
    w.mnuDelClick();
    select(w.tv, "5601");
    w.PopupMenu2Popup();
    QVERIFY(!w.mnuDel2->isEnabled());
    QVERIFY(w.mnuMdy2->isEnabled());
    w.tv->setFocus();
    w.btnDelClick();
    QVERIFY(rec.records.isEmpty());
    select(w.tv, "5");
    w.PopupMenu2Popup();
    QVERIFY(!w.mnuSame2->isEnabled() && !w.mnuMdy2->isEnabled() && !w.mnuDel2->isEnabled());

    // A leaf without lines or balances goes from the tree once confirmed.
    select(w.tv, "560107");
    w.PopupMenu2Popup();
    QVERIFY(w.mnuDel2->isEnabled());
    rec.answer(false);
    w.tv->setFocus();
    w.btnDelClick();
    QVERIFY(AccountExists(d.dm.conZt, "560107"));
    w.btnDelClick();
    QCOMPARE(rec.texts(), (QStringList{"确认要删除科目：560107-其他吗？", "确认要删除科目：560107-其他吗？"}));
    QVERIFY(!rec.records[0].defaultYes); // Enter does not delete
    QCOMPARE(rec.records.last().caption, QStringLiteral("询问"));
    QVERIFY(!AccountExists(d.dm.conZt, "560107"));
    QVERIFY(!nodeByKey(w.tv, "560107"));
    QVERIFY(w.tv->currentItem());
}

void TstBasicDataForms::kmzdMdyChecksAndFields()
{
    LedgerFixture d(QStringLiteral("sqlite"));
    TfrmKmzdMdy dlg(d.dm.Context());
    dlg.Mode = 1;
    QCOMPARE(dlg.cboFx->currentText(), QStringLiteral("借"));
    QCOMPARE(dlg.cboZb->currentText(), QStringLiteral("[0]普通三栏式"));
    QCOMPARE(dlg.cboBb->itemText(0), QString());
    QVERIFY(!dlg.edtQty->isEnabled() && !dlg.cboBb->isEnabled() && !dlg.chkTh->isEnabled());
    dlg.chkQty->setChecked(true);
    QVERIFY(dlg.edtQty->isEnabled());
    dlg.chkQty->setChecked(false);

    Messages::Recorder rec;
    dlg.edtCode->setText("10020");
    dlg.edtName->setText("x");
    dlg.btnYesClick();
    QCOMPARE(rec.texts(), (QStringList{"科目代码长度非法", "未找到父级科目"}));
    QCOMPARE(rec.records.first().caption, QStringLiteral("错误"));
    rec.clear();
    dlg.edtCode->setText("1003");
    dlg.chkFc->setChecked(true);
    dlg.btnYesClick();
    QCOMPARE(rec.texts(), QStringList{"外币科目需选择币别"});
    QVERIFY(!AccountExists(d.dm.conZt, "1003"));

    // What is stored follows the boxes: a unit only with quantities.
    rec.clear();
    dlg.cboBb->setCurrentIndex(2);
    dlg.chkTh->setChecked(true);
    dlg.edtQty->setText(QStringLiteral("台"));
    dlg.cboFx->setCurrentIndex(1);
    dlg.cboZb->setCurrentIndex(3);
    dlg.edtHp->setText("WB");
    dlg.btnYesClick();
    QCOMPARE(rec.texts(), QStringList{"保存成功"});
    const AccountRecord a = ReadAccount(d.dm.conZt, "1003");
    QCOMPARE(a.fx, QStringLiteral("D"));
    QCOMPARE(a.zbtype, QStringLiteral("3"));
    QCOMPARE(a.qtydw, QString());
    QCOMPARE(a.fcdw, QStringLiteral("02"));
    QVERIFY(a.isfc && a.sfth);
    QCOMPARE(a.hlpcode, QStringLiteral("WB"));
    QCOMPARE(dlg.edtCode->text(), QStringLiteral("1004"));
    rec.clear();
    dlg.edtCode->setText("1003");
    dlg.edtName->setText("y");
    dlg.btnYesClick();
    QCOMPARE(rec.texts(), QStringList{"科目代码已存在"});

    // Enter moves on to the next field.
    activate(&dlg);
    dlg.edtName->setFocus();
    QTest::keyClick(dlg.edtName, Qt::Key_Return);
    QVERIFY(dlg.edtHp->hasFocus());
}

// A chart whose type codes are not 1, 2, 3, ... still gets the right type.
void TstBasicDataForms::kmzdMdyTypeFoundByCode()
{
    LedgerFixture l(QStringLiteral("sqlite"), LedgerFixture::Empty);
    TdmMain& dm = l.dm;
    dm.conZt.exec("insert into zz_kmtype(tpcode,tpname) values('2','负债'),('5','损益')");
    dm.conZt.exec("insert into zz_kmzd(kmcode,kmname,kmtype) values('5001','主营业务收入','5')");
    {
        TfrmKmzdMdy dlg(dm.Context());
        dlg.LoadAccount("5001");
        QCOMPARE(dlg.cboTp->currentText(), QStringLiteral("[5]损益"));
    }
    TfrmKmzd w(dm.Context());
    select(w.tv, "5");
    ModalDriver add([](QWidget* w) {
        auto* dlg = static_cast<TfrmKmzdMdy*>(w);
        QCOMPARE(dlg->edtCode->text(), QStringLiteral("5002"));
        QCOMPARE(dlg->cboTp->currentText(), QStringLiteral("[5]损益"));
    });
    w.mnuChild2Click();
    QCOMPARE(add.seen(), QStringLiteral("TfrmKmzdMdy"));
}

void TstBasicDataForms::kmzdColumnSetup()
{
    LedgerFixture d(QStringLiteral("sqlite"));
    WriteIniString(QStringLiteral("Kmzd"), QStringLiteral("col2"), QStringLiteral("0"));
    TfrmKmzd w(d.dm.Context());
    QCOMPARE(w.grid->SetupKey, QStringLiteral("Kmzd"));
    QVERIFY(!w.grid->isColumnVisible(2));
    QVERIFY(w.grid->isColumnVisible(12));
    QCOMPARE(w.grid->leafTitle(12), QStringLiteral("核算项目"));
}

// ---- auxiliary items ----------------------------------------------------------------

void TstBasicDataForms::hsxmColumnsFollowFields()
{
    LedgerFixture d(QStringLiteral("sqlite"));
    TfrmHsxm w(d.dm.Context());
    QCOMPARE(w.tv->topLevelItemCount(), 4);
    QCOMPARE(w.tv->currentItem()->text(0), QStringLiteral("01-部门"));
    QCOMPARE(w.grid->rowCount(), 5);
    QVERIFY(!w.grid->isColumnVisible(2));
    QVERIFY(w.grid->isColumnVisible(22)); // 备注
    select(w.tv, "02");
    QCOMPARE(w.grid->rowCount(), 7);
    QCOMPARE(w.grid->leafTitle(2), QStringLiteral("性别"));
    QCOMPARE(w.grid->leafTitle(4), QStringLiteral("职务"));
    QVERIFY(w.grid->isColumnVisible(2) && w.grid->isColumnVisible(4));
    QVERIFY(!w.grid->isColumnVisible(5));
    QCOMPARE(w.grid->displayText(0, 2), QStringLiteral("男"));
    select(w.tv, "01");
    QVERIFY(!w.grid->isColumnVisible(2));

    Messages::Recorder rec;
    ModalDriver found([](QWidget* dlg) {
        child<QLineEdit>(dlg, "edtValue")->setText("003");
        child<QPushButton>(dlg, "btnOk")->click();
    });
    w.btnLocateClick();
    QCOMPARE(w.CurrentItemCode(), QStringLiteral("003"));
    ModalDriver missing([](QWidget* dlg) {
        child<QLineEdit>(dlg, "edtValue")->setText("03");
        child<QPushButton>(dlg, "btnOk")->click();
    });
    w.btnLocateClick();
    QCOMPARE(rec.texts(), QStringList{"项目代码不存在！"});
}

void TstBasicDataForms::hsxmTypesAndItems()
{
    QFETCH(QString, engine);
    LedgerFixture d(engine);
    TfrmHsxm w(d.dm.Context());
    Messages::Recorder rec;
    ModalDriver addType([&](QWidget* w) {
        auto* dlg = static_cast<TfrmHsxmMdy2*>(w);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("增加核算项目类别"));
        QCOMPARE(dlg->edtCode->text(), QStringLiteral("05"));
        dlg->edtName->setText(QStringLiteral("项目"));
        dlg->memFields->setPlainText(QStringLiteral("阶段\n   \n负责人"));
        dlg->btnYes->click();
        QCOMPARE(rec.texts(), QStringList{"保存成功"});
        QCOMPARE(dlg->edtCode->text(), QStringLiteral("06"));
        QVERIFY(dlg->edtName->text().isEmpty() && dlg->memFields->toPlainText().isEmpty());
    });
    w.mnuAdd2Click();
    QCOMPARE(w.tv->topLevelItemCount(), 4); // shown after "刷新"
    w.btnRefreshClick();
    select(w.tv, "05");
    QCOMPARE(w.grid->leafTitle(2), QStringLiteral("阶段"));
    QCOMPARE(w.grid->leafTitle(3), QStringLiteral("负责人"));
    QVERIFY(!w.grid->isColumnVisible(4));

    rec.clear();
    ModalDriver addItem([&](QWidget* w) {
        auto* dlg = static_cast<TfrmHsxmMdy*>(w);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("增加核算项目"));
        QCOMPARE(dlg->grid->rowCount(), 5);
        QCOMPARE(dlg->grid->item(1, 0)->text(), QStringLiteral("项目项目名称"));
        QCOMPARE(dlg->grid->item(3, 0)->text(), QStringLiteral("负责人"));
        QCOMPARE(dlg->Value(0), QStringLiteral("001"));
        dlg->SetValue(1, QStringLiteral("新店开业"));
        dlg->SetValue(2, QStringLiteral("筹备"));
        dlg->SetValue(3, QStringLiteral("王明远"));
        dlg->btnYes->click();
        // The next code, the custom values kept for the next item.
        QCOMPARE(dlg->Value(0), QStringLiteral("002"));
        QCOMPARE(dlg->Value(1), QString());
        QCOMPARE(dlg->Value(2), QStringLiteral("筹备"));
        dlg->btnYes->click();
    });
    w.mnuAddClick();
    QCOMPARE(rec.texts(), (QStringList{"保存成功", "请填写项目名称"}));
    QCOMPARE(w.grid->rowCount(), 1);
    QCOMPARE(w.grid->displayText(0, 2), QStringLiteral("筹备"));

    rec.clear();
    ModalDriver modify([](QWidget* w) {
        auto* dlg = static_cast<TfrmHsxmMdy*>(w);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("修改核算项目"));
        QCOMPARE(dlg->Value(0), QStringLiteral("001"));
        QCOMPARE(dlg->Value(3), QStringLiteral("王明远"));
        dlg->SetValue(1, QStringLiteral("新店开业工程"));
        dlg->btnYes->click();
    });
    w.mnuMdyClick();
    QCOMPARE(w.grid->displayText(0, 1), QStringLiteral("新店开业工程"));

    // With items, the fields of the type are locked; the name may change.
    ModalDriver modifyType([](QWidget* w) {
        auto* dlg = static_cast<TfrmHsxmMdy2*>(w);
        QVERIFY(!dlg->edtCode->isEnabled());
        QVERIFY(!dlg->memFields->isEnabled());
        QCOMPARE(dlg->memFields->toPlainText(), QStringLiteral("阶段\n负责人"));
        dlg->edtName->setText(QStringLiteral("工程项目"));
        dlg->btnYes->click();
    });
    w.mnuMdy2Click();
    QCOMPARE(HsTypeName(d.dm.conZt, "05"), QStringLiteral("工程项目"));
    QCOMPARE(ReadHsFields(d.dm.conZt, "05").size(), 2);
    QCOMPARE(w.grid->leafTitle(3), QStringLiteral("负责人"));
}

void TstBasicDataForms::hsxmDeletions()
{
    QFETCH(QString, engine);
    LedgerFixture d(engine);
    TfrmHsxm w(d.dm.Context());
    activate(&w);
    Messages::Recorder rec;

    // Item 001 of 部门 is on vouchers; 006 of 职员 is on nothing.
    w.grid->view()->setFocus();
    w.btnDelClick();
    QCOMPARE(rec.texts(), QStringList{"项目已在凭证中使用，不能删除！"});
    select(w.tv, "02");
    w.grid->view()->setCurrentIndex(w.grid->model()->index(5, 0));
    rec.clear();
    w.mnuDelClick();
    QCOMPARE(rec.texts(), QStringList{"确认要删除项目：周婷吗？"});
    QVERIFY(!HsItemExists(d.dm.conZt, "02", "006"));
    QCOMPARE(w.grid->rowCount(), 6);

    // A type with items is left alone; its menu entry is off.
    rec.clear();
    w.PopupMenu2Popup();
    QVERIFY(!w.mnuDel2->isEnabled());
    w.tv->setFocus();
    w.btnDelClick();
    QVERIFY(rec.records.isEmpty());
    QVERIFY(HsTypeExists(d.dm.conZt, "02"));

    // An empty type listed by an account is in use; unlisted, it goes.
    SaveHsType(d.dm.conZt, true, QString(), HsTypeRecord{"05", "项目", "", {"阶段"}});
    d.dm.conZt.exec("update zz_kmzd set hscode='01,05' where kmcode='560206'");
    w.btnRefreshClick();
    select(w.tv, "05");
    w.PopupMenu2Popup();
    QVERIFY(w.mnuDel2->isEnabled());
    w.mnuDel2Click();
    QCOMPARE(rec.texts(), QStringList{"删除失败，正在使用！"});
    d.dm.conZt.exec("update zz_kmzd set hscode='01' where kmcode='560206'");
    rec.clear();
    w.mnuDel2Click();
    QCOMPARE(rec.texts(), QStringList{"确认要删除类别：05-项目吗？"});
    QVERIFY(!HsTypeExists(d.dm.conZt, "05"));
    QVERIFY(ReadHsFields(d.dm.conZt, "05").isEmpty());
    QCOMPARE(w.tv->topLevelItemCount(), 4);
}

void TstBasicDataForms::hsxmTypeDialog()
{
    LedgerFixture d(QStringLiteral("sqlite"));
    TfrmHsxmMdy2 dlg(d.dm.Context());
    dlg.Mode = 1;
    Messages::Recorder rec;
    dlg.edtCode->setText("01");
    dlg.edtName->setText("x");
    dlg.btnYesClick();
    dlg.edtCode->setText("");
    dlg.btnYesClick();
    QStringList lines;
    for (int i = 1; i <= 21; ++i)
        lines << QStringLiteral("字段%1").arg(i);
    dlg.edtCode->setText("05");
    dlg.memFields->setPlainText(lines.join('\n'));
    dlg.btnYesClick();
    QCOMPARE(rec.texts(), (QStringList{"类别代码已存在", "请填写类别代码和名称", "自定义数据项最多20个，请删除多余的行"}));
    QVERIFY(!HsTypeExists(d.dm.conZt, "05"));
}

void TstBasicDataForms::hsxmItemDialogKeys()
{
    LedgerFixture d(QStringLiteral("sqlite"));
    TfrmHsxmMdy dlg(d.dm.Context());
    dlg.TypeCode = "02";
    dlg.FillItemRows();
    QCOMPARE(dlg.grid->rowCount(), 6);
    activate(&dlg);
    dlg.grid->setFocus();
    dlg.grid->setCurrentCell(0, 1);
    dlg.grid->edit(dlg.grid->currentIndex());
    QWidget* editor = QApplication::focusWidget();
    QVERIFY(qobject_cast<QLineEdit*>(editor));
    QTest::keyClicks(editor, "0a7");
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(dlg.Value(0), QStringLiteral("07")); // the code takes digits only
    QCOMPARE(dlg.grid->currentRow(), 1);
    editor = QApplication::focusWidget();
    QVERIFY(qobject_cast<QLineEdit*>(editor));
    QTest::keyClicks(editor, "a1");
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(dlg.Value(1), QStringLiteral("a1"));
    QCOMPARE(dlg.grid->currentRow(), 2);
}

void TstBasicDataForms::selHsxm()
{
    LedgerFixture d(QStringLiteral("sqlite"));
    ModalDriver pick([](QWidget* w) {
        auto* dlg = static_cast<TfrmSelHsxm*>(w);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("请选择核算项目"));
        QCOMPARE(dlg->tv->topLevelItemCount(), 7);
        QCOMPARE(dlg->tv->topLevelItem(0)->text(0), QStringLiteral("[001]王明远"));
        QCOMPARE(dlg->tv->currentItem()->text(0), QStringLiteral("[003]刘建国")); // what the field held
        QTreeWidgetItem* n = dlg->tv->topLevelItem(4);
        dlg->tv->setCurrentItem(n);
        emit dlg->tv->itemDoubleClicked(n, 0);
    });
    QString code = "003", name;
    QVERIFY(TfrmSelHsxm::Choose(d.dm.conZt, "02", nullptr, code, name));
    QCOMPARE(code, QStringLiteral("005"));
    QCOMPARE(name, QStringLiteral("孙志强"));

    ModalDriver nothing([](QWidget* w) {
        auto* dlg = static_cast<TfrmSelHsxm*>(w);
        dlg->tv->clearSelection();
        dlg->tv->setCurrentItem(nullptr);
        dlg->btnOk->click();
        QVERIFY(dlg->isVisible()); // nothing chosen: it stays
        dlg->btnCancel->click();
    });
    code = "001";
    QVERIFY(!TfrmSelHsxm::Choose(d.dm.conZt, "02", nullptr, code, name));
    QCOMPARE(code, QStringLiteral("001"));
}

// ---- currencies, settlement methods, abstracts ------------------------------------

void TstBasicDataForms::currencies()
{
    QFETCH(QString, engine);
    LedgerFixture d(engine);
    auto* w = new TfrmBbType(d.dm.Context());
    QPointer<TfrmBbType> guard(w);
    QCOMPARE(w->grid->rowCount(), 2);
    Messages::Recorder rec;
    ModalDriver add([&](QWidget* w) {
        auto* dlg = static_cast<TfrmBbTypeMdy*>(w);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("增加币别"));
        QCOMPARE(dlg->edtCode->text(), QStringLiteral("03"));
        QCOMPARE(dlg->rgHlfs->ItemIndex(), 1);
        QCOMPARE(dlg->rgZsfs->ItemIndex(), 0);
        dlg->edtName->setText(QStringLiteral("欧元"));
        dlg->edtHl->setText("7.8");
        dlg->rgZsfs->setItemIndex(1);
        dlg->btnYes->click();
        QCOMPARE(dlg->edtCode->text(), QStringLiteral("04"));
        QCOMPARE(dlg->edtHl->text(), QStringLiteral("7.8"));
        dlg->edtName->setText(QStringLiteral("日元"));
        dlg->edtHl->setText("0.05x");
        dlg->btnYes->click();
        QVERIFY(dlg->isVisible());
    });
    w->btnAppendClick();
    QCOMPARE(rec.records.size(), 2);
    QCOMPARE(rec.records[0].text, QStringLiteral("保存成功"));
    QVERIFY(rec.records[1].text.startsWith("保存失败("));
    QCOMPARE(rec.records[1].caption, QStringLiteral("错误"));
    QVERIFY(!CurrencyExists(d.dm.conZt, "04"));
    QCOMPARE(w->grid->rowCount(), 3);
    QCOMPARE(w->grid->displayText(2, 1), QStringLiteral("欧元"));
    QCOMPARE(w->grid->displayText(2, 2), QStringLiteral("7.8"));
    QCOMPARE(w->grid->displayText(2, 3), QStringLiteral("浮动汇率"));
    QCOMPARE(w->grid->displayText(2, 4), QStringLiteral("原币/汇率=本位币"));

    w->grid->view()->setCurrentIndex(w->grid->model()->index(1, 0));
    ModalDriver modify([](QWidget* w) {
        auto* dlg = static_cast<TfrmBbTypeMdy*>(w);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("修改币别"));
        QCOMPARE(dlg->edtName->text(), QStringLiteral("港币"));
        QCOMPARE(dlg->edtHl->text(), QStringLiteral("0.91"));
        QCOMPARE(dlg->rgHlfs->ItemIndex(), 0);
        dlg->edtName->setText(QStringLiteral("港元"));
        dlg->btnYes->click();
    });
    w->btnMdyClick();
    QCOMPARE(w->grid->displayText(1, 1), QStringLiteral("港元"));
    QCOMPARE(w->CurrentCode(), QStringLiteral("02"));

    rec.clear();
    w->grid->view()->setCurrentIndex(w->grid->model()->index(0, 0)); // 美元: 100203's currency
    w->btnDelClick();
    QCOMPARE(rec.texts(), (QStringList{"确定要删除吗？", "删除失败，正在使用！"}));
    QVERIFY(CurrencyExists(d.dm.conZt, "01"));
    w->grid->view()->setCurrentIndex(w->grid->model()->index(2, 0));
    w->btnDelClick();
    QVERIFY(!CurrencyExists(d.dm.conZt, "03"));
    QCOMPARE(w->grid->rowCount(), 2);
    delete guard.data();
}

// "期末汇率" of the demonstration's dollar: the periods with their rates, a
// rate that is not a positive number refused with its period, the rest saved.
void TstBasicDataForms::currencyRates()
{
    LedgerFixture d("sqlite");
    const int year = d.dm.conZt.scalar("select max(xyear) from zz_bbhl").toInt();
    d.dm.session.AccountYear = year;
    auto* w = new TfrmBbType(d.dm.Context());
    QPointer<TfrmBbType> guard(w);
    w->grid->view()->setCurrentIndex(w->grid->model()->index(0, 0));
    Messages::Recorder rec;
    ModalDriver rates([&](QWidget* dlg) {
        auto* r = static_cast<TfrmBbRate*>(dlg);
        QCOMPARE(r->windowTitle(), QStringLiteral("期末汇率"));
        QCOMPARE(r->lblBb->text(), QStringLiteral("币别：[01]美元"));
        QCOMPARE(r->grid->rowCount(), 12);
        QCOMPARE(r->grid->item(2, 0)->text(), QStringLiteral("%1年第3期").arg(year));
        QCOMPARE(r->grid->item(2, 1)->text(), QStringLiteral("7.12"));
        QCOMPARE(r->grid->item(3, 1)->text(), QString());
        r->setRateText(4, "7.15");
        r->setRateText(5, "7,2");
        r->btnYes->click();
        QCOMPARE(rec.last(), QStringLiteral("第5期的汇率必须是正数"));
        QCOMPARE(r->grid->currentRow(), 4);
        QVERIFY(r->isVisible());
        r->setRateText(5, "");
        r->setRateText(1, "");
        r->btnYes->click();
        QCOMPARE(rec.last(), QStringLiteral("保存成功"));
    });
    w->btnRateClick();
    QCOMPARE(rates.seen(), QStringLiteral("TfrmBbRate"));
    QStringList stored;
    Query q = d.dm.conZt.exec("select xmonth,hl from zz_bbhl where bbcode='01' and xyear=? order by xmonth", {year});
    while (q.next())
        stored << QString("%1:%2").arg(q.i(0)).arg(q.d(1));
    QCOMPARE(stored, (QStringList{"2:7.1", "3:7.12", "4:7.15"}));
    delete guard.data();
}

void TstBasicDataForms::settlementGrid()
{
    QFETCH(QString, engine);
    LedgerFixture d(engine);
    auto* w = new TfrmJsType(d.dm.Context());
    QPointer<TfrmJsType> guard(w);
    activate(w);
    RowEditModel* m = w->model();
    QCOMPARE(m->rowCount(), 8);
    QVERIFY(w->btnAppend->isEnabled() && w->btnMdy->isEnabled());
    QVERIFY(!w->btnSave->isEnabled() && !w->btnCancel->isEnabled());

    Messages::Recorder rec;
    w->btnAppendClick();
    QVERIFY(!w->btnAppend->isEnabled() && w->btnSave->isEnabled());
    const int r = m->rowCount() - 1;
    m->setData(m->index(r, 0), "");
    m->setData(m->index(r, 1), QStringLiteral("托收承付"));
    w->btnSaveClick();
    m->setData(m->index(r, 0), "01");
    w->btnSaveClick();
    m->setData(m->index(r, 0), "09");
    m->setData(m->index(r, 1), "");
    w->btnSaveClick();
    QCOMPARE(rec.texts(), (QStringList{"编码不能为空", "编码已存在", "名称不能为空"}));
    QVERIFY(w->btnSave->isEnabled());
    m->setData(m->index(r, 1), QStringLiteral("托收承付"));
    w->btnSaveClick();
    QVERIFY(w->btnAppend->isEnabled() && !w->btnSave->isEnabled());
    QCOMPARE(d.dm.conZt.scalar("select tpname from zz_jstype where tpcode='09'").toString(), QStringLiteral("托收承付"));

    // Saving a row unchanged is accepted; moving its code onto another is not.
    rec.clear();
    w->grid->view()->setCurrentIndex(m->index(1, 0));
    w->btnMdyClick();
    QVERIFY(w->btnSave->isEnabled());
    QVERIFY(w->Post());
    w->grid->view()->setCurrentIndex(m->index(1, 0));
    m->setData(m->index(1, 0), "03");
    w->btnSaveClick();
    QCOMPARE(rec.texts(), QStringList{"编码已存在"});
    w->btnCancelClick();
    QCOMPARE(m->row(1).values.first(), QStringLiteral("02"));

    // Typing into a cell starts editing the row.
    w->grid->view()->setFocus();
    QTest::keyClicks(w->grid->view(), "x");
    QVERIFY(w->btnSave->isEnabled());
    w->btnCancelClick();

    // Deleting a method on voucher lines is refused.
    rec.clear();
    w->grid->view()->setCurrentIndex(m->index(0, 0));
    w->btnDelClick();
    QCOMPARE(rec.texts(), (QStringList{"确定要删除吗？", "删除失败，正在使用！"}));

    // Closing with a pending change asks; Yes saves it first.
    rec.clear();
    w->grid->view()->setCurrentIndex(m->index(2, 0));
    m->setData(m->index(2, 1), QStringLiteral("电汇（加急）"));
    w->close();
    QCOMPARE(rec.texts(), QStringList{"数据已修改，是否保存？"});
    QCOMPARE(d.dm.conZt.scalar("select tpname from zz_jstype where tpcode='03'").toString(), QStringLiteral("电汇（加急）"));
    QTRY_VERIFY(guard.isNull());
}

void TstBasicDataForms::abstractsGrid()
{
    LedgerFixture d(QStringLiteral("sqlite"));
    auto* w = new TfrmBrief(d.dm.Context());
    QPointer<TfrmBrief> guard(w);
    RowEditModel* m = w->model();
    const int n = m->rowCount();
    QCOMPARE(m->row(0).values.first(), QStringLiteral("提取现金备用"));
    Messages::Recorder rec;
    w->grid->view()->setCurrentIndex(m->index(0, 0));
    m->setData(m->index(0, 0), QString());
    w->btnSaveClick();
    QCOMPARE(rec.texts(), QStringList{"名称不能为空"});
    m->setData(m->index(0, 0), QStringLiteral("提取现金备用金"));
    w->btnSaveClick();
    // Edited, it goes last.
    QCOMPARE(m->rowCount(), n);
    QCOMPARE(m->row(n - 1).values.first(), QStringLiteral("提取现金备用金"));
    QCOMPARE(m->row(0).values.first(), QStringLiteral("收到货款"));
    QCOMPARE(m->row(n - 1).key.toInt(), n + 1);

    // Closing with a pending change: 取消 stays with the row as typed, No discards it.
    rec.clear();
    rec.answerSave(Messages::Answer::Cancel);
    w->grid->view()->setCurrentIndex(m->index(0, 0));
    m->setData(m->index(0, 0), QStringLiteral("改过的"));
    QVERIFY(!w->close());
    QVERIFY(!guard.isNull());
    QCOMPARE(m->data(m->index(0, 0)).toString(), QStringLiteral("改过的"));
    QCOMPARE(rec.records.last().kind, Messages::Kind::SaveQuestion);
    rec.clear();
    rec.answer(false);
    w->close();
    QCOMPARE(rec.texts(), QStringList{"数据已修改，是否保存？"});
    QCOMPARE(d.dm.conZt.scalar("select count(*) from zz_brief where brief=?", {QStringLiteral("改过的")}).toInt(), 0);
    QTRY_VERIFY(guard.isNull());
}

// ---- the main window's commands -----------------------------------------------------

void TstBasicDataForms::mainWindowCommands()
{
    LedgerFixture d(QStringLiteral("sqlite"));
    TfrmMain w(d.dm, LedgerMenus());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    ModalDriver chart([](QWidget* dlg) { QVERIFY(dlg->isMaximized()); });
    w.RunCommand("mnuKmzd");
    QCOMPARE(chart.seen(), QStringLiteral("TfrmKmzd"));

    w.RunCommand("mnuHsxm");
    w.RunCommand("mnuJsType");
    w.RunCommand("mnuBbType");
    w.RunCommand("mnuBrief");
    w.RunCommand("mnuHsxm"); // brought to the front, not opened twice
    QStringList opened;
    for (QMdiSubWindow* sub : w.MDIClient->subWindowList())
        opened << sub->widget()->objectName();
    opened.sort();
    QCOMPARE(opened, (QStringList{"TfrmBbType", "TfrmBrief", "TfrmHsxm", "TfrmJsType"}));
    auto* items = w.findChild<TfrmHsxm*>();
    QVERIFY(items->parentWidget()->isMaximized());
    QVERIFY(items->toolBar()->isVisible()); // in the main window's tool area while active
    auto* currencies = w.findChild<TfrmBbType*>();
    w.MDIClient->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(currencies->parentWidget()));
    QVERIFY(!currencies->parentWidget()->isMaximized());
    QVERIFY(!items->toolBar()->isVisible());
    for (const char* caption : {"核算项目设置", "结算方式设置", "币别设置", "摘要设置"})
        QCOMPARE(d.dm.conSys.scalar("select count(*) from xlog where mm=?", {QString::fromUtf8(caption)}).toInt(), 1);
}

QTEST_MAIN(TstBasicDataForms)
#include "tst_basicdataforms.moc"
