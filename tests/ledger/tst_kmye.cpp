#include <functional>
#include <QtTest>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QThread>
#include <QToolButton>

#include "common/errors.h"
#include "common/routines.h"
#include "common/widgets/messages.h"
#include "common/widgets/vgrid.h"
#include "ledger/basicdata/forms/frmkmye.h"
#include "ledger/basicdata/forms/frmkmyehs.h"
#include "ledger/basicdata/openingbalances.h"
#include "ledger/shell/dmmain.h"
#include "tests/support/ledgerfixture.h"
#include "tests/support/testsupport.h"

// Opening balances: leaf entry, the roll-up to every ancestor, item balances
// per combination, the trial balance and its confirmation.
class TstKmye : public QObject {
    Q_OBJECT
private slots:
    void rollUp_data();
    void rollUp();
    void refusesParentsAndUnknownAccounts_data() { TestEnv::addEngineRows(); }
    void refusesParentsAndUnknownAccounts();
    void rowsOfAType_data() { TestEnv::addEngineRows(); }
    void rowsOfAType();
    void trialBalance_data();
    void trialBalance();
    void itemBalances_data() { TestEnv::addEngineRows(); }
    void itemBalances();
    void confirmedRefusesSaves_data() { TestEnv::addEngineRows(); }
    void confirmedRefusesSaves();
    void storedItemRowsKeptOrNamed_data() { TestEnv::addEngineRows(); }
    void storedItemRowsKeptOrNamed();
    void itemRowCheck_data();
    void itemRowCheck();
    void concurrentSiblings_data() { TestEnv::addEngineRows(); }
    void concurrentSiblings();
    void window_data() { TestEnv::addEngineRows(); }
    void window();
    void itemDialog_data() { TestEnv::addEngineRows(); }
    void itemDialog();
};

namespace {
// 4-2-2: 1001; 1002 > 100201 > 10020101, 10020102; 1002 > 100202, 100210; 1122 with two item types; 2001.
void chart(Database& db)
{
    db.exec("insert into zz_kmtype(tpcode,tpname) values('1','资产'),('2','负债')");
    const QList<QStringList> accounts{{"1001", "库存现金", "J", ""},     {"1002", "银行存款", "J", ""},
                                      {"100201", "工行", "J", ""},       {"10020101", "基本户", "J", ""},
                                      {"10020102", "一般户", "J", ""},   {"100202", "建行", "J", ""},
                                      {"100210", "农行", "J", ""},       {"1122", "应收账款", "J", "02,01"},
                                      {"2001", "短期借款", "D", ""}};
    for (const QStringList& a : accounts)
        db.exec("insert into zz_kmzd(kmcode,kmname,kmtype,fx,hscode) values(?,?,?,?,?)", {a[0], a[1], a[0].left(1), a[2], a[3]});
    db.exec("insert into zz_hstype(tpcode,tpname) values('01','客户'),('02','部门')");
    db.exec("insert into zz_hsxm(tpcode,hscode,hsname) values('01','001','甲公司'),('01','002','乙公司'),('01','1_0','丙公司'),"
            "('02','01','销售部'),('02','02','财务部')");
}
double val(Database& db, const QString& code, const QString& col = "jje")
{
    return db.scalar("select " + col + " from zz_kmye where xyear=2026 and xmonth=0 and kmcode=?", {code}).toDouble();
}
int kmyeRows(Database& db) { return db.scalar("select count(*) from zz_kmye where xmonth=0").toInt(); }
OpeningValues debit(double amount, double qty = 0) { return {amount, qty, 0, 0}; }
} // namespace

void TstKmye::rollUp_data()
{
    TestEnv::addEngineColumn();
    // Entries "code=amount" in order; the expected debit amounts afterwards ("" = no row).
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("rows");
    for (const QString& e : TestEnv::engines()) {
        QTest::newRow(qPrintable(e + ": sibling adds up, change adds its difference"))
            << e << QStringList{"100202=50", "10020101=100", "10020101=80"}
            << QStringList{"1002=130", "100201=80", "100202=50", "10020101=80"} << 4;
        QTest::newRow(qPrintable(e + ": first entry creates every ancestor"))
            << e << QStringList{"10020102=12.34"} << QStringList{"10020102=12.34", "100201=12.34", "1002=12.34"} << 3;
        QTest::newRow(qPrintable(e + ": parents only, not codes that begin alike"))
            << e << QStringList{"100210=7", "10020101=1"}
            << QStringList{"1002=8", "100201=1", "100210=7", "10020102=", "100202=", "1001=", "10020101=1"} << 4;
        QTest::newRow(qPrintable(e + ": same value again writes nothing")) << e << QStringList{"1001=0", "1001=0.00001"}
                                                                           << QStringList{"1001="} << 0;
        QTest::newRow(qPrintable(e + ": back to zero keeps the rows")) << e << QStringList{"100202=5", "100202=0"}
                                                                        << QStringList{"1002=0", "100202=0"} << 2;
        QTest::newRow(qPrintable(e + ": half a cent is stored as a cent")) << e << QStringList{"10020101=0.005"}
                                                                          << QStringList{"10020101=0.01", "100201=0.01", "1002=0.01"} << 3;
        QTest::newRow(qPrintable(e + ": fractions of a cent are dropped, parents sum the cents"))
            << e << QStringList{"10020101=0.104", "10020102=0.2", "100202=100.004"}
            << QStringList{"10020101=0.1", "100201=0.3", "100202=100", "1002=100.3"} << 5;
    }
}

void TstKmye::rollUp()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, expected);
    QFETCH(int, rows);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    chart(db);
    for (const QString& entry : entries) {
        const QStringList kv = entry.split('=');
        SaveOpeningBalance(db, TestLayout(), 2026, kv[0], debit(kv[1].toDouble()));
    }
    for (const QString& exp : expected) {
        const QStringList kv = exp.split('=');
        const QVariant v = db.scalar("select jje from zz_kmye where xyear=2026 and xmonth=0 and kmcode=?", {kv[0]});
        if (kv[1].isEmpty())
            QVERIFY2(!v.isValid(), qPrintable(kv[0] + " has a row"));
        else
            QCOMPARE(v.toDouble(), kv[1].toDouble());
    }
    QCOMPARE(kmyeRows(db), rows);
}

void TstKmye::refusesParentsAndUnknownAccounts()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    chart(db);
    QVERIFY_THROWS_EXCEPTION(VelmarError, SaveOpeningBalance(db, TestLayout(), 2026, "100201", debit(5)));
    QVERIFY_THROWS_EXCEPTION(VelmarError, SaveOpeningBalance(db, TestLayout(), 2026, "1003", debit(5)));
    QCOMPARE(kmyeRows(db), 0);

    // A parent row that disagrees with its children is brought back to their sum.
    db.exec("insert into zz_kmye(xyear,xmonth,kmcode,jje,dsl) values(2026,0,'1002',999,4),(2026,0,'100202',10,0)");
    QVERIFY(SaveOpeningBalance(db, TestLayout(), 2026, "100210", {1, 0, 2, 3}));
    QCOMPARE(val(db, "1002"), 11.0);
    QCOMPARE(val(db, "1002", "dje"), 2.0);
    QCOMPARE(val(db, "1002", "dsl"), 3.0);
}

void TstKmye::rowsOfAType()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    chart(db);
    SaveOpeningBalance(db, TestLayout(), 2026, "10020101", {100, 2, 0, 0});
    db.exec("insert into zz_kmye(xyear,xmonth,kmcode,jje) values(2025,0,'1001',77)"); // another year
    const QList<OpeningRow> rows = LoadOpeningRows(db, 2026, "1", TestFixture::session().CodeLayout);
    QStringList got;
    for (const OpeningRow& r : rows)
        got << QString("%1 %2 %3 %4 %5 %6").arg(r.kmcode, r.fx).arg(r.v.jje).arg(r.v.jsl).arg(r.havechild).arg(r.hscode2);
    QCOMPARE(got, (QStringList{"1001 借 0 0 0 ", "1002 借 100 2 1 ", "100201 借 100 2 1 ", "10020101 借 100 2 0 ",
                               "10020102 借 0 0 0 ", "100202 借 0 0 0 ", "100210 借 0 0 0 ", "1122 借 0 0 0 Y"}));
    QCOMPARE(LoadOpeningRows(db, 2026, "2", TestFixture::session().CodeLayout).value(0).fx, QStringLiteral("贷"));
    const auto types = LoadKmTypes(db);
    QCOMPARE(types.size(), 2);
    QCOMPARE(types[0], qMakePair(QStringLiteral("1"), QStringLiteral("资产")));
}

void TstKmye::trialBalance_data()
{
    TestEnv::addEngineColumn();
    QTest::addColumn<double>("debit");
    QTest::addColumn<double>("credit");
    QTest::addColumn<double>("jsl");
    QTest::addColumn<double>("dsl");
    QTest::addColumn<bool>("balanced");
    for (const QString& e : TestEnv::engines()) {
        QTest::newRow(qPrintable(e + ": amounts and quantities agree")) << e << 1000.0 << 1000.0 << 5.0 << 5.0 << true;
        QTest::newRow(qPrintable(e + ": quantities differ")) << e << 1000.0 << 1000.0 << 5.0 << 0.0 << false;
        QTest::newRow(qPrintable(e + ": amounts differ by a cent")) << e << 1000.0 << 999.99 << 0.0 << 0.0 << false;
        QTest::newRow(qPrintable(e + ": nothing entered")) << e << 0.0 << 0.0 << 0.0 << 0.0 << true;
    }
}

void TstKmye::trialBalance()
{
    QFETCH(QString, engine);
    QFETCH(double, debit);
    QFETCH(double, credit);
    QFETCH(double, jsl);
    QFETCH(double, dsl);
    QFETCH(bool, balanced);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    chart(db);
    const SessionContext s = TestFixture::session();
    SaveOpeningBalance(db, TestLayout(), 2026, "10020101", {debit, jsl, 0, 0});
    SaveOpeningBalance(db, TestLayout(), 2026, "2001", {0, 0, credit, dsl});
    QVERIFY(OpeningEntryOpen(db));
    QCOMPARE(OpeningBalancesUnbalanced(db, s), !balanced);
    QCOMPARE(ConfirmOpeningBalances(db, s), balanced);
    QCOMPARE(ReadParam(db, 0), balanced ? QStringLiteral("1") : QStringLiteral("0"));
    QCOMPARE(OpeningEntryOpen(db), !balanced);
}

void TstKmye::itemBalances()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    chart(db);
    const QStringList types = SplitItemTypes("02,01");
    QCOMPARE(types, (QStringList{"02", "01"}));
    QList<ItemBalanceRow> rows{{{"[01]销售部", "[001]甲公司"}, {100, 1, 0, 0}},
                               {{"[02]财务部", "[002]乙公司"}, {0, 0, 30, 2}},
                               {{"[01]销售部", "[001]甲公司"}, {5, 0, 0, 0}}}; // same items twice: added together
    const OpeningValues total = SaveItemBalances(db, TestLayout(), 2026, "1122", types, rows);
    QCOMPARE(total.jje, 105.0);
    QCOMPARE(total.dsl, 2.0);
    QCOMPARE(db.scalar("select jje from zz_hsye where xmonth=0 and kmcode='1122' and hscode='02:01,01:001'").toDouble(), 105.0);
    QCOMPARE(db.scalar("select dje from zz_hsye where xmonth=0 and kmcode='1122' and hscode='02:02,01:002'").toDouble(), 30.0);
    QCOMPARE(val(db, "1122"), 105.0);
    QCOMPARE(val(db, "1122", "dje"), 30.0);

    const QList<ItemBalanceRow> loaded = LoadItemBalances(db, 2026, "1122", types);
    QCOMPARE(loaded.size(), 2);
    QCOMPARE(loaded[0].cells, (QStringList{"[01]销售部", "[001]甲公司"}));
    QCOMPARE(loaded[0].v.jje, 105.0);

    // Rows removed in the dialog leave the database too, and the account follows.
    SaveItemBalances(db, TestLayout(), 2026, "1122", types, {loaded[1]});
    QCOMPARE(db.scalar("select count(*) from zz_hsye where xmonth=0").toInt(), 1);
    QCOMPARE(val(db, "1122"), 0.0);
    QCOMPARE(val(db, "1122", "dje"), 30.0);
    SaveItemBalances(db, TestLayout(), 2026, "1122", types, {});
    QCOMPARE(db.scalar("select count(*) from zz_hsye where xmonth=0").toInt(), 0);
    QCOMPARE(val(db, "1122", "dje"), 0.0);

    // Each row's amounts go in at the cent before rows are added; quantities as entered.
    const OpeningValues cents = SaveItemBalances(db, TestLayout(), 2026, "1122", types,
                                                 {{{"[01]销售部", "[001]甲公司"}, {0.005, 1.2345, 0, 0}},
                                                  {{"[01]销售部", "[001]甲公司"}, {0.005, 0, 0.004, 0}}});
    QCOMPARE(cents.jje, 0.02);
    QCOMPARE(cents.dje, 0.0);
    QCOMPARE(db.scalar("select jje from zz_hsye where xmonth=0 and kmcode='1122'").toDouble(), 0.02);
    QCOMPARE(db.scalar("select jsl from zz_hsye where xmonth=0 and kmcode='1122'").toDouble(), 1.2345);
    QCOMPARE(val(db, "1122"), 0.02);
    QCOMPARE(val(db, "1122", "dje"), 0.0);
}

// A window opened before the confirmation must not rewrite month 0 after it.
void TstKmye::confirmedRefusesSaves()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    chart(db);
    SaveOpeningBalance(db, TestLayout(), 2026, "1001", debit(10));
    SaveItemBalances(db, TestLayout(), 2026, "1122", {"02", "01"}, {{{"[01]销售部", "[001]甲公司"}, {4, 0, 0, 0}}});
    WriteParam(db, 0, "1");
    for (const auto& save : QList<std::function<void()>>{
             [&] { SaveOpeningBalance(db, TestLayout(), 2026, "1001", debit(99)); },
             [&] { SaveItemBalances(db, TestLayout(), 2026, "1122", {"02", "01"}, {{{"[01]销售部", "[001]甲公司"}, {9, 0, 0, 0}}}); }}) {
        try {
            save();
            QFAIL("saved after the confirmation");
        } catch (const VelmarError& e) {
            QCOMPARE(e.message(), QStringLiteral("期初余额已确认，不能修改"));
        }
    }
    QCOMPARE(val(db, "1001"), 10.0);
    QCOMPARE(val(db, "1122"), 4.0);
    QCOMPARE(db.scalar("select jje from zz_hsye where xmonth=0 and kmcode='1122'").toDouble(), 4.0);
}

// Rows nobody edited are written back as stored; rows whose items no longer
// fit the account's types are named and nothing is saved.
void TstKmye::storedItemRowsKeptOrNamed()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    chart(db);
    db.exec("insert into zz_hsye(xyear,xmonth,kmcode,hscode,jje,jsl,dje,dsl) values"
            "(2026,0,'1122','02:01,01:009',3,0,0,0)," // an item since deleted: kept as it is
            "(2026,0,'1122','02:02',5,0,0,0)");       // written before the account gained type 01
    const QStringList types{"02", "01"};
    QList<ItemBalanceRow> rows = LoadItemBalances(db, 2026, "1122", types);
    QCOMPARE(rows.size(), 2);
    try {
        SaveItemBalances(db, TestLayout(), 2026, "1122", types, rows);
        QFAIL("saved a row without the account's second type");
    } catch (const VelmarError& e) {
        QCOMPARE(e.message(), QStringLiteral("核算项目与科目的核算类别不符：02:02"));
    }
    QCOMPARE(db.scalar("select count(*) from zz_hsye where hscode in ('02:01,01:009','02:02')").toInt(), 2);

    // The user fills the missing item: that row is built from its cells, the other stays as stored.
    rows[1].cells[1] = "[002]乙公司";
    rows[1].hscode.clear();
    SaveItemBalances(db, TestLayout(), 2026, "1122", types, rows);
    QCOMPARE(db.scalar("select jje from zz_hsye where xmonth=0 and hscode='02:01,01:009'").toDouble(), 3.0);
    QCOMPARE(db.scalar("select jje from zz_hsye where xmonth=0 and hscode='02:02,01:002'").toDouble(), 5.0);
    QCOMPARE(db.scalar("select count(*) from zz_hsye where xmonth=0").toInt(), 2);

    // The account loses type 01: its stored pairs are not dropped silently.
    db.exec("update zz_kmzd set hscode='02' where kmcode='1122'");
    rows = LoadItemBalances(db, 2026, "1122", {"02"});
    try {
        SaveItemBalances(db, TestLayout(), 2026, "1122", {"02"}, rows);
        QFAIL("dropped the pairs of a type the account no longer has");
    } catch (const VelmarError& e) {
        QCOMPARE(e.message(), QStringLiteral("核算项目与科目的核算类别不符：02:01,01:009；02:02,01:002"));
    }
    QCOMPARE(db.scalar("select count(*) from zz_hsye where xmonth=0 and hscode like '%01:%'").toInt(), 2);
}

void TstKmye::itemRowCheck_data()
{
    TestEnv::addEngineColumn();
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QString>("message");
    for (const QString& e : TestEnv::engines()) {
        QTest::newRow(qPrintable(e + ": complete")) << e << QStringList{"[01]销售部", "[001]甲公司"} << "";
        QTest::newRow(qPrintable(e + ": empty second cell")) << e << QStringList{"[01]销售部", ""} << "请输入客户";
        QTest::newRow(qPrintable(e + ": no brackets")) << e << QStringList{"01", "[001]甲公司"} << "输入错误";
        QTest::newRow(qPrintable(e + ": nothing between brackets")) << e << QStringList{"[]x", "[001]甲公司"} << "输入错误";
        QTest::newRow(qPrintable(e + ": code of the other type")) << e << QStringList{"[001]甲公司", "[001]甲公司"} << "代码不存在";
    }
}

void TstKmye::itemRowCheck()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, cells);
    QFETCH(QString, message);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    chart(db);
    QCOMPARE(CheckItemBalanceRow(db, {"02", "01"}, {"部门", "客户"}, cells), message);
    // Typed prefixes: the first item in code order; wildcards are plain characters.
    QCOMPARE(FindItemByPrefix(db, "01", "00"), QStringLiteral("[001]甲公司"));
    QCOMPARE(FindItemByPrefix(db, "01", "1_"), QStringLiteral("[1_0]丙公司"));
    QCOMPARE(FindItemByPrefix(db, "01", "%"), QString());
    QCOMPARE(FindItemByPrefix(db, "02", "001"), QString());
}

void TstKmye::concurrentSiblings()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    Database db = f.createAccountSet();
    chart(db);
    const QString name = db.name();
    QString errors[2];
    auto worker = [&](int k) {
        try {
            Database own = f.engine().open(name);
            const QString code = k ? "10020101" : "100202";
            for (int i = 1; i <= 15; ++i)
                SaveOpeningBalance(own, TestLayout(), 2026, code, debit(i * (k + 1)));
        } catch (const VelmarError& e) {
            errors[k] = e.message();
        }
    };
    std::unique_ptr<QThread> a(QThread::create(worker, 0)), b(QThread::create(worker, 1));
    a->start();
    b->start();
    QVERIFY(a->wait(120000) && b->wait(120000));
    QVERIFY2(errors[0].isEmpty() && errors[1].isEmpty(), qPrintable(errors[0] + errors[1]));
    QCOMPARE(val(db, "1002"), 45.0);
    QCOMPARE(val(db, "100201"), 30.0);
}

namespace {
struct WindowEnv : LedgerFixture {
    explicit WindowEnv(const QString& engine) : LedgerFixture(engine, LedgerFixture::Empty) { chart(dm.conZt); }
};

int rowOf(const OpeningRowsModel* m, const QString& code)
{
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->rows.at(r).kmcode == code)
            return r;
    return -1;
}

// Types into a cell as the user does: the editor opens, the text goes in, Enter leaves it.
QLineEdit* typeInto(QTableView* view, const QModelIndex& index, const QString& text, bool enter = true)
{
    view->setCurrentIndex(index);
    if (!view->indexWidget(index)) // Enter in the previous cell may have opened it already
        view->edit(index);
    auto* editor = qobject_cast<QLineEdit*>(view->indexWidget(index));
    if (!editor)
        return nullptr;
    editor->clear();
    QTest::keyClicks(editor, text);
    if (enter)
        QTest::keyClick(editor, Qt::Key_Return);
    return editor;
}
} // namespace

void TstKmye::window()
{
    QFETCH(QString, engine);
    WindowEnv env(engine);
    Messages::Recorder rec;
    auto* w = new TfrmKmye(env.dm.Context());
    w->show();
    QTableView* view = w->grid->view();
    OpeningRowsModel* m = w->tmp;
    QCOMPARE(w->cboType->count(), 2);
    QCOMPARE(w->cboType->currentText(), QStringLiteral("[1]资产"));
    QCOMPARE(m->rowCount(), 8);
    QVERIFY(!(m->flags(m->index(rowOf(m, "1002"), OpeningRowsModel::Jje)) & Qt::ItemIsEditable));
    QVERIFY(m->flags(m->index(rowOf(m, "10020101"), OpeningRowsModel::Jje)) & Qt::ItemIsEditable);

    // A leaf typed into; the parents follow at once, the cursor moves on.
    QVERIFY(typeInto(view, m->index(rowOf(m, "10020101"), OpeningRowsModel::Jje), "1000"));
    QCOMPARE(view->currentIndex(), m->index(rowOf(m, "10020101"), OpeningRowsModel::Jsl));
    QCOMPARE(m->rows.at(rowOf(m, "1002")).v.jje, 1000.0);
    QCOMPARE(m->rows.at(rowOf(m, "100201")).v.jje, 1000.0);
    QCOMPARE(val(env.dm.conZt, "1002"), 1000.0);
    QCOMPARE(w->grid->displayText(rowOf(m, "1001"), OpeningRowsModel::Jje), QString()); // zero stays blank

    // The item cell opens the item dialog; what it saved shows on the row.
    QStringList asked;
    w->EditItemBalances = [&](const QString& code, const QString& types) {
        asked << code + "/" + types;
        SaveItemBalances(env.dm.conZt, TestLayout(), 2026, code, SplitItemTypes(types), {{{"[01]销售部", "[001]甲公司"}, {0, 0, 0, 3}}});
        return true;
    };
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(m->index(rowOf(m, "1001"), OpeningRowsModel::HsCode2)).center());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(m->index(rowOf(m, "1122"), OpeningRowsModel::HsCode2)).center());
    QCOMPARE(asked, QStringList{"1122/02,01"});
    QCOMPARE(m->rows.at(rowOf(m, "1122")).v.dsl, 3.0);

    // Unbalanced: the check says so and "确定" does nothing.
    w->btnCheck->trigger();
    QCOMPARE(rec.texts(), QStringList{"科目余额不平衡"});
    w->btnOk->trigger();
    QCOMPARE(rec.records.size(), 1);

    w->cboType->setCurrentIndex(1);
    QCOMPARE(m->rows.value(0).kmcode, QStringLiteral("2001"));
    QVERIFY(typeInto(view, m->index(0, OpeningRowsModel::Dje), "1000"));
    QVERIFY(typeInto(view, m->index(0, OpeningRowsModel::Jsl), "3"));
    rec.clear();
    w->btnCheck->trigger();
    QCOMPARE(rec.texts(), QStringList{"余额平衡"});
    rec.answer(true);
    w->btnOk->trigger();
    QCOMPARE(rec.last(), QStringLiteral("确认要结束期初余额录入吗？"));
    QCOMPARE(ReadParam(env.dm.conZt, 0), QStringLiteral("1"));
    QVERIFY(!w->btnOk->isEnabled());
    QVERIFY(!(m->flags(m->index(0, OpeningRowsModel::Jje)) & Qt::ItemIsEditable));
    delete w;

    // Opened again: read-only, and the item cell does nothing.
    TfrmKmye again(env.dm.Context());
    again.show();
    QVERIFY(!again.btnOk->isEnabled());
    QVERIFY(!(again.tmp->flags(again.tmp->index(rowOf(again.tmp, "10020101"), OpeningRowsModel::Jje)) & Qt::ItemIsEditable));
    bool opened = false;
    again.EditItemBalances = [&](const QString&, const QString&) { return opened = true; };
    again.gridCellClick(again.tmp->index(rowOf(again.tmp, "1122"), OpeningRowsModel::HsCode2));
    QVERIFY(!opened);
}

void TstKmye::itemDialog()
{
    QFETCH(QString, engine);
    WindowEnv env(engine);
    Database& db = env.dm.conZt;
    Messages::Recorder rec;
    {
        // No stored rows: a row to type into, and "确定" on it untouched saves nothing.
        TfrmKmyeHs empty(env.dm.Context());
        empty.AccountCode = "1122";
        empty.HsTypes = "02,01";
        empty.show();
        QCOMPARE(empty.tmp->rowCount(), 1);
        empty.btnYes->click();
        QCOMPARE(empty.result(), int(QDialog::Rejected));
        QVERIFY(rec.records.isEmpty());
        QCOMPARE(kmyeRows(db), 0);
    }
    SaveItemBalances(db, TestLayout(), 2026, "1122", {"02", "01"}, {{{"[02]财务部", "[002]乙公司"}, {7, 0, 0, 0}}});
    TfrmKmyeHs dlg(env.dm.Context());
    dlg.AccountCode = "1122";
    dlg.HsTypes = "02,01";
    QStringList picked;
    dlg.PickItem = [&](const QString& type, QString& code, QString& name) {
        picked << type;
        code = "01";
        name = "销售部";
        return true;
    };
    dlg.show();
    QTableView* view = dlg.grid->view();
    ItemBalanceModel* m = dlg.tmp;
    QCOMPARE(dlg.grid->leafTitle(0), QStringLiteral("部门"));
    QCOMPARE(dlg.grid->leafTitle(1), QStringLiteral("客户"));
    QCOMPARE(dlg.grid->leafTitle(2), QStringLiteral("借方余额"));
    QCOMPARE(m->rowCount(), 1);
    QCOMPARE(m->rows[0].cells, (QStringList{"[02]财务部", "[002]乙公司"}));

    // Down on the last row appends; Enter on its empty item cell opens the picker.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(m->rowCount(), 2);
    QCOMPARE(view->currentIndex(), m->index(1, 0));
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(picked, QStringList{"02"});
    QCOMPARE(m->rows[1].cells[0], QStringLiteral("[01]销售部"));
    QCOMPARE(view->currentIndex(), m->index(1, 1));

    // A typed prefix: unknown codes are refused and the cell emptied, known ones fill the cell.
    QLineEdit* editor = typeInto(view, m->index(1, 1), "9");
    QCOMPARE(rec.records.value(0).text, QStringLiteral("项目代码错误"));
    QCOMPARE(rec.records.value(0).caption, QStringLiteral("错误"));
    QCOMPARE(editor->text(), QString());
    QTest::keyClicks(editor, "00");
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(m->rows[1].cells[1], QStringLiteral("[001]甲公司"));
    editor = typeInto(view, m->index(1, 2), "-12.5", false); // no sign in this dialog
    QCOMPARE(editor->text(), QStringLiteral("12.5"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(m->rows[1].v.jje, 12.5);

    // A row missing an item is refused when it is left.
    rec.clear();
    dlg.nbInsert->click();
    typeInto(view, m->index(1, 0), "01");
    view->setCurrentIndex(m->index(0, 0));
    QCOMPARE(rec.texts(), QStringList{"请输入客户"});
    QCOMPARE(view->currentIndex().row(), 1);
    dlg.nbCancel->click();
    QCOMPARE(m->rowCount(), 2);

    dlg.btnYes->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.TotalJje, 19.5);
    QCOMPARE(db.scalar("select jje from zz_hsye where xmonth=0 and kmcode='1122' and hscode='02:01,01:001'").toDouble(), 12.5);
    QCOMPARE(val(db, "1122"), 19.5);

    // Removing a row removes it from the database; a failed save says so and keeps the dialog open.
    TfrmKmyeHs again(env.dm.Context());
    again.AccountCode = "1122";
    again.HsTypes = "02,01";
    again.show();
    QCOMPARE(again.tmp->rowCount(), 2);
    again.grid->view()->setCurrentIndex(again.tmp->index(0, 0));
    again.nbDelete->click();
    db.exec("create table zz_hsye_keep as select * from zz_hsye");
    db.exec("drop table zz_hsye");
    rec.clear();
    again.btnYes->click();
    QVERIFY(rec.last().startsWith("保存失败("));
    QCOMPARE(again.result(), int(QDialog::Rejected));
    QCOMPARE(val(db, "1122"), 19.5);
    db.exec("create table zz_hsye as select * from zz_hsye_keep");
    again.btnYes->click();
    QCOMPARE(again.result(), int(QDialog::Accepted));
    QCOMPARE(db.scalar("select count(*) from zz_hsye where xmonth=0").toInt(), 1);
    QCOMPARE(val(db, "1122"), 7.0);
}

QTEST_MAIN(TstKmye)
#include "tst_kmye.moc"
