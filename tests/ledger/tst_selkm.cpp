#include <QtTest>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>

#include "common/widgets/messages.h"
#include "common/widgets/vgrid.h"
#include "ledger/basicdata/accountpicker.h"
#include "ledger/basicdata/forms/frmselhsxm.h"
#include "ledger/basicdata/forms/frmselkm.h"
#include "common/widgets/picklist.h"
#include <QLineEdit>
#include "tests/support/testsupport.h"

// The account pickers: the tree of types and accounts, and the help-code list.
class TstSelKm : public QObject {
    Q_OBJECT
private slots:
    void treeFollowsTheLayout_data() { TestEnv::addEngineRows(); }
    void treeFollowsTheLayout();
    void choosing_data();
    void choosing();
    void keysAndDoubleClick_data() { TestEnv::addEngineRows(); }
    void keysAndDoubleClick();
    void treeIsNeverStale_data() { TestEnv::addEngineRows(); }
    void treeIsNeverStale();
    void helpCodePicker_data() { TestEnv::addEngineRows(); }
    void helpCodePicker();
    void searching_data();
    void searching();
    void itemPickerTakesEnter_data() { TestEnv::addEngineRows(); }
    void itemPickerTakesEnter();
    void pickList();
};

namespace {

// Types 1 资产 and 2 负债; 4-2-2 codes; 100301 has lost its parent 1003.
Database chart(TestFixture& f)
{
    Database db = f.createAccountSet();
    db.exec("delete from zz_kmtype");
    db.exec("insert into zz_kmtype(tpcode, tpname) values('1', '资产'), ('2', '负债'), ('5', '损益')");
    const QList<QStringList> accounts = {
        {"1001", "库存现金", "xjc", "1"},   {"1002", "银行存款", "yhck", "1"}, {"100201", "工商银行", "gsyh", "1"},
        {"10020101", "基本户", "jbh", "1"}, {"100202", "建设银行", "jsyh", "1"}, {"100301", "孤儿科目", "ge", "1"},
        {"1122", "应收账款", "YSZK", "1"},  {"2001", "短期借款", "dqjk", "2"},  {"9999", "无类别", "x_y", "9"},
        {"1123", "预付账款", "yfzk", "1"}};
    for (const QStringList& a : accounts)
        db.exec("insert into zz_kmzd(kmcode, kmname, hlpcode, kmtype) values(?,?,?,?)", {a[0], a[1], a[2], a[3]});
    return db;
}

AccountCodeLayout layout() { return AccountCodeLayout::fromLevels({4, 2, 2}); }

// "label(children...)" for a node and its subtree.
QString shape(QTreeWidgetItem* item)
{
    QString s = item->text(0);
    if (item->childCount() == 0)
        return s;
    QStringList kids;
    for (int i = 0; i < item->childCount(); ++i)
        kids << shape(item->child(i));
    return s + '(' + kids.join(',') + ')';
}

QTreeWidgetItem* find(QTreeWidget* tv, const QString& code)
{
    const QList<QTreeWidgetItem*> found = tv->findItems(code + '-', Qt::MatchStartsWith | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace

void TstSelKm::treeFollowsTheLayout()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = chart(f);
    TfrmSelKm dlg(db, layout());
    QCOMPARE(dlg.windowTitle(), QStringLiteral("请选择会计科目"));
    QCOMPARE(dlg.tv->topLevelItemCount(), 3);
    QCOMPARE(shape(dlg.tv->topLevelItem(0)),
             QStringLiteral("1-资产(1001-库存现金,1002-银行存款(100201-工商银行(10020101-基本户),100202-建设银行),"
                            "100301-孤儿科目,1122-应收账款,1123-预付账款)"));
    QCOMPARE(shape(dlg.tv->topLevelItem(1)), QStringLiteral("2-负债(2001-短期借款)"));
    QCOMPARE(shape(dlg.tv->topLevelItem(2)), QStringLiteral("5-损益"));
    // An account of no known type is not offered.
    QVERIFY(!find(dlg.tv, "9999"));

    const QList<PickerNode> nodes = ReadPickerTree(db, layout());
    QCOMPARE(nodes.size(), 12);
    QVERIFY(nodes[0].isType && nodes[0].hasChildren);
    QCOMPARE(nodes[3].key, QStringLiteral("100201"));
    QCOMPARE(nodes[nodes[3].parent].key, QStringLiteral("1002"));
}

void TstSelKm::choosing_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("leafOnly");
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("chosen"); // empty: "选中" does nothing
    for (const QString& e : TestEnv::engines()) {
        auto row = [&](const char* n) { return &QTest::newRow(qPrintable(QString("%1 [%2]").arg(n, e))); };
        *row("leaf only: a leaf") << e << true << "100202" << "100202建设银行";
        *row("leaf only: a parent refused") << e << true << "1002" << "";
        *row("any: a parent returned") << e << false << "1002" << "1002银行存款";
        *row("any: a leaf") << e << false << "1001" << "1001库存现金";
        *row("a type is never chosen") << e << false << "1" << "";
        *row("a type without accounts neither") << e << false << "5" << "";
        *row("nothing selected") << e << false << "" << "";
    }
}

void TstSelKm::choosing()
{
    QFETCH(QString, engine);
    QFETCH(bool, leafOnly);
    QFETCH(QString, node);
    QFETCH(QString, chosen);
    TestFixture f(engine);
    Database db = chart(f);
    TfrmSelKm dlg(db, layout());
    dlg.LeafOnly = leafOnly;
    dlg.show();
    dlg.tv->setCurrentItem(node.isEmpty() ? nullptr : find(dlg.tv, node));
    QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
    if (chosen.isEmpty()) {
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(dlg.ChosenCode.isEmpty());
    } else {
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.ChosenCode + dlg.ChosenName, chosen);
    }
}

void TstSelKm::keysAndDoubleClick()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = chart(f);
    TfrmSelKm dlg(db, layout());
    dlg.LeafOnly = true;
    dlg.show();
    // Enter on a parent opens it and moves to its first child, twice down.
    dlg.tv->setCurrentItem(find(dlg.tv, "1002"));
    QTest::keyClick(dlg.tv, Qt::Key_Return);
    QVERIFY(find(dlg.tv, "1002")->isExpanded());
    QCOMPARE(dlg.tv->currentItem(), find(dlg.tv, "100201"));
    QTest::keyClick(dlg.tv, Qt::Key_Enter);
    QCOMPARE(dlg.tv->currentItem(), find(dlg.tv, "10020101"));
    QVERIFY(dlg.isVisible());
    // A double click on a parent chooses nothing.
    dlg.tvDblClick(find(dlg.tv, "1002"));
    QVERIFY(dlg.isVisible());
    // Enter on a leaf chooses it.
    QTest::keyClick(dlg.tv, Qt::Key_Return);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.ChosenCode, QStringLiteral("10020101"));

    TfrmSelKm again(db, layout());
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    again.tv->expandAll();
    QTreeWidgetItem* leaf = find(again.tv, "2001");
    again.tv->scrollToItem(leaf);
    const QPoint at = again.tv->visualItemRect(leaf).center();
    QTest::mouseClick(again.tv->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(again.tv->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(again.result(), int(QDialog::Accepted));
    QCOMPARE(again.ChosenName, QStringLiteral("短期借款"));
    // Esc cancels.
    TfrmSelKm third(db, layout());
    third.show();
    QTest::keyClick(&third, Qt::Key_Escape);
    QCOMPARE(third.result(), int(QDialog::Rejected));
    QVERIFY(!third.isVisible());
}

void TstSelKm::treeIsNeverStale()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = chart(f);
    TfrmSelKm open(db, layout());
    db.exec("insert into zz_kmzd(kmcode, kmname, kmtype) values('112201', '甲公司', '1')");
    db.exec("delete from zz_kmzd where kmcode='2001'");
    // The open picker shows its tree until "刷新" ...
    QVERIFY(!find(open.tv, "112201"));
    QTest::mouseClick(open.btnRefresh, Qt::LeftButton);
    QCOMPARE(shape(find(open.tv, "1122")), QStringLiteral("1122-应收账款(112201-甲公司)"));
    QVERIFY(!find(open.tv, "2001"));
    // ... and the next picker, of this set or another, reads the chart as it is.
    Database other = f.createAccountSet("kvt002");
    other.exec("delete from zz_kmtype");
    other.exec("insert into zz_kmtype(tpcode, tpname) values('1', '资产')");
    other.exec("insert into zz_kmzd(kmcode, kmname, kmtype) values('1001', '现金', '1')");
    TfrmSelKm next(other, layout());
    QCOMPARE(shape(next.tv->topLevelItem(0)), QStringLiteral("1-资产(1001-现金)"));
    TfrmSelKm back(db, layout());
    QVERIFY(find(back.tv, "112201"));
}

void TstSelKm::helpCodePicker()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = chart(f);
    Messages::Recorder rec;

    QCOMPARE(AccountsByHelpCode(db, "y").size(), 3);     // yhck, YSZK, yfzk: letter case does not matter
    QCOMPARE(AccountsByHelpCode(db, "x_").size(), 1);    // "_" is a letter here, not a wildcard
    QCOMPARE(AccountsByHelpCode(db, "%").size(), 0);
    QCOMPARE(AccountsByHelpCode(db, "j")[0].kmcode, QStringLiteral("10020101")); // code order

    TfrmSelKm2 dlg;
    QCOMPARE(dlg.windowTitle(), QStringLiteral("请选择拼音简码重复的会计科目"));
    QCOMPARE(dlg.Open(db, "Y"), 3);
    QCOMPARE(dlg.grid->leafTitle(0), QStringLiteral("拼音简码"));
    QCOMPARE(dlg.grid->displayText(0, 1), QStringLiteral("1002"));
    dlg.show();
    // A parent account is refused.
    QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
    QCOMPARE(rec.last(), QStringLiteral("请选择末级科目"));
    QCOMPARE(rec.records.last().kind, Messages::Kind::Refusal);
    QCOMPARE(rec.records.last().caption, QStringLiteral("提示"));
    QVERIFY(dlg.isVisible());
    // A leaf is chosen, by double click too.
    QTableView* view = dlg.grid->view();
    view->setCurrentIndex(view->model()->index(2, 0));
    emit view->doubleClicked(view->currentIndex());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.ChosenCode, QStringLiteral("1123"));
    QCOMPARE(dlg.ChosenName, QStringLiteral("预付账款"));

    // With nothing listed, "选中" hands back nothing.
    TfrmSelKm2 none;
    QCOMPARE(none.Open(db, "zzz"), 0);
    none.show();
    QTest::mouseClick(none.btnOk, Qt::LeftButton);
    QVERIFY(none.isVisible());
    QVERIFY(none.ChosenCode.isEmpty());
}

void TstSelKm::searching_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("leafOnly");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chosen"); // what Enter takes; empty: nothing answers, nothing taken
    for (const QString& e : TestEnv::engines()) {
        auto row = [&](const char* n) { return &QTest::newRow(qPrintable(QString("%1 [%2]").arg(n, e))); };
        *row("a parent's help code offers its first leaf") << e << true << "YH" << "10020101";
        *row("help code, any account: the parent itself") << e << false << "yh" << "1002";
        *row("a leaf's help code") << e << true << "jsyh" << "100202";
        *row("a name's part") << e << true << "建设" << "100202";
        *row("a code's start") << e << true << "1001" << "1001";
        *row("a code's start, leaves under a parent") << e << true << "10020" << "10020101";
        *row("nothing answers") << e << true << "zzz" << "";
    }
}

void TstSelKm::searching()
{
    QFETCH(QString, engine);
    QFETCH(bool, leafOnly);
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    TestFixture f(engine);
    Database db = chart(f);
    TfrmSelKm dlg(db, layout());
    dlg.LeafOnly = leafOnly;
    dlg.show();
    dlg.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QCOMPARE(QApplication::focusWidget(), dlg.edtFind); // typing searches at once
    if (!typed.isEmpty() && typed[0].unicode() < 128)
        QTest::keyClicks(dlg.edtFind, typed.left(1));
    dlg.edtFind->setText(typed); // the rest as an input method hands it over
    if (!chosen.isEmpty()) {
        QVERIFY(dlg.tv->currentItem());
        QCOMPARE(dlg.tv->currentItem()->data(0, Qt::UserRole).toString(), chosen); // highlighted at every key
    }
    QVERIFY(find(dlg.tv, "2001")->isHidden()); // rows that do not answer go
    QTest::keyClick(dlg.edtFind, Qt::Key_Return);
    QCOMPARE(dlg.result(), int(chosen.isEmpty() ? QDialog::Rejected : QDialog::Accepted));
    QCOMPARE(dlg.ChosenCode, chosen);

    // Down in the search field moves the highlight; Enter takes that row.
    TfrmSelKm again(db, layout());
    again.LeafOnly = true;
    again.setFind("银行");
    again.show();
    QTest::keyClick(again.edtFind, Qt::Key_Up);
    QTest::keyClick(again.edtFind, Qt::Key_Return); // on a parent: it opens, as in the tree
    QTest::keyClick(again.edtFind, Qt::Key_Return);
    QCOMPARE(again.result(), int(QDialog::Accepted));
    QCOMPARE(again.ChosenCode, QStringLiteral("10020101"));
}

void TstSelKm::itemPickerTakesEnter()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    db.exec("insert into zz_hstype(tpcode,tpname) values('03','客户')");
    db.exec("insert into zz_hsxm(tpcode,hscode,hsname) values('03','001','华东商场'),('03','002','西湖贸易'),"
            "('03','003','东方百货')");
    // The first row is highlighted when the list opens: Enter takes it, no arrow key needed.
    TfrmSelHsxm dlg(db);
    dlg.TypeCode = "03";
    dlg.show();
    dlg.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QCOMPARE(QApplication::focusWidget(), dlg.edtFind);
    QTest::keyClick(dlg.edtFind, Qt::Key_Return);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.ItemCode, QStringLiteral("001"));
    // Typing narrows to the first that answers.
    TfrmSelHsxm typed(db);
    typed.TypeCode = "03";
    typed.show();
    typed.edtFind->setText(QStringLiteral("东"));
    QTest::keyClick(typed.edtFind, Qt::Key_Return);
    QCOMPARE(typed.ItemName, QStringLiteral("华东商场"));
    TfrmSelHsxm code(db);
    code.TypeCode = "03";
    code.show();
    QTest::keyClicks(code.edtFind, "003");
    QTest::keyClick(code.edtFind, Qt::Key_Enter);
    QCOMPARE(code.ItemName, QStringLiteral("东方百货"));
}

void TstSelKm::pickList()
{
    const QList<TfrmPickList::Row> rows = {{{"01", "现金支票"}, "xjzp"}, {{"02", "转账支票"}, "zzzp"}, {{"03", "汇兑"}, "hd"}};
    TfrmPickList dlg(QStringLiteral("请选择结算方式"), {QStringLiteral("代码"), QStringLiteral("结算方式")}, rows);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QTest::keyClicks(dlg.edtFind, "zz");
    QTest::keyClick(dlg.edtFind, Qt::Key_Return);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.Chosen, 1);
    // Nothing answers: Enter takes nothing.
    TfrmPickList none(QStringLiteral("请选择结算方式"), {QStringLiteral("代码"), QStringLiteral("结算方式")}, rows);
    none.show();
    QTest::keyClicks(none.edtFind, "q");
    QTest::keyClick(none.edtFind, Qt::Key_Return);
    QVERIFY(none.isVisible());
    QCOMPARE(none.Chosen, -1);
}

QTEST_MAIN(TstSelKm)
#include "tst_selkm.moc"
