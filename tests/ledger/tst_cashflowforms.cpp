/*
 * Drives the cash-flow item windows through their widgets against a test ledger, with every
 * message routed to a recorder that answers yes to any question. The assignment window must be
 * previewed before it can write, writes exactly the previewed items, and then lists only the lines
 * that got no item. Voucher entry enables the item box only on a bank line and fills in a proposed
 * item. The user can change that item from the keyboard, and the saved line keeps whichever item
 * was showing. A typed-in voucher shows the bank line's item before the line is left.
 */
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

#include "common/cashflowseed.h"
#include "common/widgets/messages.h"
#include "common/widgets/vgrid.h"
#include "ledger/cashflow/cashflow.h"
#include "ledger/cashflow/forms/frmxjfp.h"
#include "ledger/shell/dmmain.h"
#include "ledger/vouchers/forms/frmpz.h"
#include "ledger/vouchers/forms/pzlines.h"
#include "tests/ledger/vouchertestdata.h"
#include "tests/support/ledgerfixture.h"

// The windows of cash-flow items: the assignment window writes what it
// previewed; voucher entry proposes a cash line's item and takes the user's choice.
class TstCashFlowForms : public QObject {
    Q_OBJECT
private slots:
    // Each test starts with an empty recorder that answers yes, so a question raised by a window
    // cannot block the run.
    void init() { Messages::SetSink(&rec), rec.clear(), rec.setDefaultAnswer(true); }
    // Detached after each test so no later code writes into a recorder that belongs to a finished
    // test.
    void cleanup() { Messages::SetSink(nullptr); }
    void assignmentWindowWritesItsPreview();
    void voucherEntryProposesAndTakesChoice();
    void typedBankLineShowsItsItem();

private:
    // Collects every message and question the windows raise; tests compare its texts or require it
    // to stay empty.
    Messages::Recorder rec;
};

void TstCashFlowForms::assignmentWindowWritesItsPreview()
{
    LedgerFixture lf("sqlite", LedgerFixture::Demo);
    Database& db = lf.dm.conZt;
    // The demo ledger's earliest voucher year is used so that its vouchers fall in the session's
    // year.
    const int year = db.scalar("select min(xyear) from zz_pzmaster").toInt();
    lf.dm.session.AccountYear = year;
    // Without the catch-all rules some lines get no proposal: the window lists them all the same.
    db.exec("delete from zz_xjgz where kmcode=''");
    TfrmXjfp w(lf.dm.Context());
    // The range covers 1 to 3 and gives the preview more than ten lines to check.
    w.edtFrom->setValue(1);
    w.edtTo->setValue(3);
    // Nothing can be written before a preview has been made.
    QVERIFY(!w.btnAssign->isEnabled());
    w.btnPreview->click();
    const QList<CashFlow::Assignment> preview = w.preview();
    QVERIFY(preview.size() > 10);
    // The grid shows one row per previewed assignment, including those with an empty item.
    QCOMPARE(w.grid->rowCount(), int(preview.size()));
    QVERIFY(w.btnAssign->isEnabled());
    // A range changed after the preview must be previewed again before anything is written.
    w.edtTo->setValue(2);
    QVERIFY(!w.btnAssign->isEnabled());
    w.edtTo->setValue(3);
    w.btnPreview->click();
    // A fresh preview of the same range enables the button again before the write.
    w.btnAssign->click();
    QVERIFY2(rec.texts().join(';').contains(QStringLiteral("已分配现金流量项目")), qPrintable(rec.texts().join(';')));
    // Every previewed pair of voucher id and line number now holds its item in the database; an
    // empty proposal stays empty.
    for (const CashFlow::Assignment& a : preview)
        QCOMPARE(db.scalar("select xjxm from zz_pzdetail where pid=? and xh=?", {a.pid, a.xh}).toString(), a.xmcode);
    // What had no proposal is listed again, and nothing else.
    int unproposed = 0;
    for (const CashFlow::Assignment& a : preview)
        unproposed += a.xmcode.isEmpty() ? 1 : 0;
    QVERIFY(unproposed > 0);
    // After the write the grid keeps only the lines whose item is still empty, and the label
    // reports zero of them as assignable.
    QCOMPARE(w.grid->rowCount(), unproposed);
    QCOMPARE(w.lblCount->text(), QStringLiteral("未指定项目的现金银行分录 %1 条，可分配 0 条").arg(unproposed));
    QVERIFY(!w.btnAssign->isEnabled());
    // Lines without a proposal are left with no item rather than being given some default.
    for (const CashFlow::Assignment& a : preview)
        if (a.xmcode.isEmpty())
            QCOMPARE(db.scalar("select xjxm from zz_pzdetail where pid=? and xh=?", {a.pid, a.xh}).toString(), QString());
}

void TstCashFlowForms::voucherEntryProposesAndTakesChoice()
{
    TestFixture f("sqlite");
    Database sys = f.createSystem();
    Database db = f.createAccountSet();
    VoucherTestData::seed(db);
    CashFlowSeed::LayItems(db, 1);
    // Adds the payroll and tax accounts the voucher lines need; 2211 is the non-cash side of the
    // voucher.
    db.exec("insert into zz_kmzd(kmcode,kmname,hlpcode,kmtype,fx) values('2211','应付职工薪酬','YFZGXC','2','D'),"
            "('2221','应交税费','YJSF','2','D')");
    SessionContext session = TestFixture::session();
    session.OperatorName = "admin";
    session.BusinessDate = "2026-01-20";

    // Builds a fresh window on each call, so the first run (proposal taken as is) and the second
    // run (next item chosen) do not share state.
    auto enter = [&](bool choose) {
        TfrmPz w(db, sys, session);
        w.show();
        QList<VoucherLine> lines{VoucherTestData::line(1, "发放工资", "2211", 3000, 0),
                                 VoucherTestData::line(2, "发放工资", "100201", 0, 3000)};
        lines[0].km = "[2211]应付职工薪酬";
        lines[1].km = "[100201]银行存款_工商银行";
        w.tmp->loadLines(lines);
        w.grid->setCurrentIndex(w.tmp->index(0, 0));
        QVERIFY(!w.cboXjxm->isEnabled()); // not a cash line
        w.grid->setCurrentIndex(w.tmp->index(1, 0));
        QVERIFY(w.cboXjxm->isEnabled());
        // On the bank line the box is enabled with item 04 proposed before the user touches it.
        QCOMPARE(w.cboXjxm->currentData().toString(), QStringLiteral("04"));
        if (choose) {
            // The keyboard: the next item down, Enter back to the lines.
            w.cboXjxm->setFocus();
            QTest::keyClick(w.cboXjxm, Qt::Key_Down);
            QCOMPARE(w.cboXjxm->currentData().toString(), QStringLiteral("05"));
            QTest::keyClick(w.cboXjxm, Qt::Key_Return);
            // Return moves focus out of the box, so the choice is committed without a mouse.
            QVERIFY(!w.cboXjxm->hasFocus());
        }
        w.btnSave->click();
        // Saving must raise no message; the recorder would otherwise hold the reason.
        QVERIFY2(rec.records.isEmpty(), qPrintable(rec.texts().join(';')));
    };
    enter(false);
    // Item 04 is saved on the bank line when nothing was chosen, and the 2211 line gets no item.
    QCOMPARE(db.scalar("select xjxm from zz_pzdetail where kmcode='100201'").toString(), QStringLiteral("04"));
    QCOMPARE(db.scalar("select xjxm from zz_pzdetail where kmcode='2211'").toString(), QString());
    // Only the detail lines are cleared, so the queries that follow see just the second voucher's
    // lines.
    db.exec("delete from zz_pzdetail");
    enter(true);
    // The keyboard choice, 05, replaces the proposal in the saved line.
    QCOMPARE(db.scalar("select xjxm from zz_pzdetail where kmcode='100201'").toString(), QStringLiteral("05"));
}

// Typed by keyboard as a book-keeper does: the bank line's item shows while its
// settlement is filled in, before the line is left.
void TstCashFlowForms::typedBankLineShowsItsItem()
{
    LedgerFixture lf("sqlite", LedgerFixture::Demo);
    SessionContext session = lf.dm.session;
    const int year = lf.dm.conZt.scalar("select min(xyear) from zz_pzmaster").toInt();
    session.AccountYear = year;
    session.OperatorName = QStringLiteral("张会计");
    session.BusinessDate = QStringLiteral("%1-04-20").arg(year);
    TfrmPz w(lf.dm.conZt, lf.dm.conSys, session);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Keys go to whatever widget has focus, as they would for a user typing.
    auto key = [](int k) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(k)); };
    auto type = [](const QString& text) {
        for (QChar c : text) {
            // ASCII characters are typed as ordinary key clicks.
            if (c.unicode() < 128) {
                QTest::keyClicks(QApplication::focusWidget(), QString(c));
                continue;
            }
            // An input method hands over whole characters.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(QApplication::focusWidget(), &press);
        }
    };
    // A new voucher opens with focus on the date; three Returns pass through the header fields
    // into the grid.
    QCOMPARE(QApplication::focusWidget(), w.edtDt);
    for (int i = 0; i < 3; ++i)
        key(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w.grid);
    type(QStringLiteral("发放工资"));
    key(Qt::Key_Return);
    type(QStringLiteral("221101"));
    key(Qt::Key_Return);
    type(QStringLiteral("45000"));
    key(Qt::Key_Return);
    // Two Returns pass the fields after the amount; the third starts the next line with the
    // abstract already filled in.
    key(Qt::Key_Return);
    key(Qt::Key_Return); // the abstract follows
    type(QStringLiteral("100201"));
    key(Qt::Key_Return);
    // Return accepts the proposed balancing credit of 45000 on the bank line.
    key(Qt::Key_Return); // the balancing credit is proposed
    key(Qt::Key_Return);
    // Focus reaching the settlement-method box means the line is still being edited, yet the item
    // box is already enabled and shows 04.
    QCOMPARE(QApplication::focusWidget(), w.cboJstp);
    QVERIFY(w.cboXjxm->isEnabled());
    QCOMPARE(w.cboXjxm->currentData().toString(), QStringLiteral("04"));
    QVERIFY2(rec.records.isEmpty(), qPrintable(rec.texts().join(';')));
}

QTEST_MAIN(TstCashFlowForms)
#include "tst_cashflowforms.moc"
