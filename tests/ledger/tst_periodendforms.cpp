#include <QtTest>
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTableView>

#include "common/routines.h"
#include "common/widgets/messages.h"
#include "common/widgets/vgrid.h"
#include "common/posting.h"
#include "ledger/periodend/forms/frmendacc.h"
#include "ledger/periodend/forms/frmthadjust.h"
#include "ledger/periodend/forms/frminputdt.h"
#include "ledger/periodend/forms/frmzzauto.h"
#include "ledger/periodend/forms/frmzzautomdy.h"
#include "ledger/shell/dmmain.h"
#include "ledger/shell/forms/frmmain.h"
#include "ledger/shell/forms/ledgercommands.h"
#include "ledger/vouchers/forms/frmpzreg.h"
#include "ledger/vouchers/review.h"
#include <QDateEdit>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include "tests/support/ledgerfixture.h"
#include "tests/support/modaldriver.h"
#include "tests/support/testsupport.h"

// The period-end windows driven as a book-keeper drives them: closing and
// reopening with the messages in their order, the definition list and its
// line editor from the keyboard, and "转帐" through to the stored voucher.
class TstPeriodEndForms : public QObject {
    Q_OBJECT
private slots:
    void endAcc_data() { TestEnv::addEngineRows(); }
    void endAcc();
    void definitionList_data() { TestEnv::addEngineRows(); }
    void definitionList();
    void lineEditor_data() { TestEnv::addEngineRows(); }
    void lineEditor();
    void fromMainWindow();
    void demoRoad();
    void exchangeAdjustment();
};

namespace {
using Messages::Kind;

struct Env : LedgerFixture {
    explicit Env(const QString& engine) : LedgerFixture(engine, LedgerFixture::Empty)
    {
        dm.session.OperatorName = QStringLiteral("张会计");
        dm.session.BusinessDate = QStringLiteral("2026-03-31");
        Database& db = dm.conZt;
        db.exec("insert into zz_kmzd(kmcode,kmname,fx) values('1002','银行存款','J'),('3103','本年利润','D'),"
                "('5001','主营业务收入','D'),('5602','管理费用','J'),('560201','办公费','J')");
        db.exec("insert into zz_kmye(xyear,xmonth,kmcode,jje,dje) values(2026,3,'5001',0,800),(2026,3,'5602',300,0),"
                "(2026,3,'560201',300,0)");
        WriteParam(db, 0, "1");
    }
    QStringList log() const
    {
        QStringList texts;
        Query q = dm.conSys.exec("select mm from xlog order by xh");
        while (q.next())
            texts << q.str(0);
        return texts;
    }
    void define()
    {
        Database& db = dm.conZt;
        db.exec("insert into zz_jzmaster(pid,brief,pztp) values(1,'结转损益','0')");
        db.exec("insert into zz_jzdetail(pid,xh,brief,kmcode,dfx,skmcode,sfx,stype) values"
                "(1,1,'结转损益','5001*','J','5001*','D','0'),(1,2,'','3103','D','5001','D','0'),"
                "(1,3,'','5602*','D','5602*','J','0'),(1,4,'','3103','J','5602','J','0')");
    }
};

QStringList column(VGrid* grid, int c)
{
    QStringList texts;
    for (int r = 0; r < grid->rowCount(); ++r)
        texts << grid->displayText(r, c);
    return texts;
}
} // namespace

void TstPeriodEndForms::endAcc()
{
    QFETCH(QString, engine);
    Env env(engine);
    Database& db = env.dm.conZt;
    Messages::Recorder rec;

    {
        TfrmEndAcc dlg(env.dm.Context());
        dlg.Mode = 1;
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QStringLiteral("期末结帐"));
        QCOMPARE(dlg.btnOk->text(), QStringLiteral("结帐"));
        QCOMPARE(dlg.grid->rowCount(), 12);
        QCOMPARE(dlg.grid->displayText(2, 2), QStringLiteral("2026-03-31"));

        rec.answer(false);
        dlg.btnOk->click();
        QCOMPARE(rec.texts(), QStringList{"确认要对第 1 期进行结帐吗？"});
        QVERIFY(!IsPeriodEnded(db, 1));

        rec.clear();
        dlg.btnOk->click();
        QCOMPARE(rec.texts(), (QStringList{"确认要对第 1 期进行结帐吗？", "结帐成功"}));
        QCOMPARE(rec.records.last().kind, Kind::Information);
        QCOMPARE(column(dlg.grid, 3).mid(0, 3), (QStringList{"已结帐", "未结帐", "未结帐"}));
        QVERIFY(dlg.isVisible()); // the next period can follow at once

        db.exec("insert into zz_pzmaster(pid,xyear,xmonth,pztp,pzno,djdate) values(9,2026,2,'0','0001','2026-02-03')");
        rec.clear();
        dlg.btnOk->click();
        QCOMPARE(rec.texts(), QStringList{"第 2 期有未过账的凭证，请先过账"});
        QCOMPARE(rec.records.last().kind, Kind::Refusal);
        db.exec("update zz_pzmaster set regflag=1");
        rec.clear();
        dlg.btnOk->click();
        QCOMPARE(rec.last(), QStringLiteral("结帐成功"));

        WriteParam(db, 0, "0");
        rec.clear();
        dlg.btnOk->click();
        QCOMPARE(rec.texts(), QStringList{"期初余额尚未进行平衡确认"});
        QCOMPARE(rec.records.last().kind, Kind::Error);
        WriteParam(db, 0, "1");
    }
    {
        TfrmEndAcc dlg(env.dm.Context());
        dlg.Mode = 2;
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QStringLiteral("期末反结帐"));
        QCOMPARE(dlg.btnOk->text(), QStringLiteral("反结帐"));
        rec.clear();
        dlg.btnOk->click();
        QCOMPARE(rec.texts(), (QStringList{"确认要对第 2 期进行反结帐吗？", "反结帐成功"}));
        QCOMPARE(column(dlg.grid, 3).mid(0, 2), (QStringList{"已结帐", "未结帐"}));
        dlg.btnOk->click();
        rec.clear();
        dlg.btnOk->click(); // nothing closed any more: nothing happens
        QCOMPARE(rec.texts(), QStringList{});
    }
    QCOMPARE(env.log(), (QStringList{"第1期末结帐", "第2期末结帐", "第2期末反结帐", "第1期末反结帐"}));
}

void TstPeriodEndForms::definitionList()
{
    QFETCH(QString, engine);
    Env env(engine);
    Database& db = env.dm.conZt;
    db.exec("insert into zz_pztype(tpcode,tpname) values('1','转帐')");
    env.define();
    Messages::Recorder rec;

    TfrmZzAuto dlg(env.dm.Context());
    dlg.show();
    QCOMPARE(column(dlg.grid, 1), QStringList{"结转损益"});
    QCOMPARE(column(dlg.grid, 2), QStringList{"记帐"});
    QCOMPARE(env.log(), QStringList{"自动转帐"});

    // Space in the type column moves on to the next voucher type.
    QTableView* view = dlg.grid->view();
    view->setCurrentIndex(dlg.grid->model()->index(0, 2));
    QTest::keyClick(view, Qt::Key_Space);
    QCOMPARE(column(dlg.grid, 2), QStringList{"转帐"});
    QTest::keyClick(view, Qt::Key_Space);
    QCOMPARE(column(dlg.grid, 2), QStringList{"记帐"});
    // And in the 结转损益 column it marks the definition a profit-and-loss close, or no longer.
    QCOMPARE(column(dlg.grid, 3), QStringList{""});
    view->setCurrentIndex(dlg.grid->model()->index(0, 3));
    QTest::keyClick(view, Qt::Key_Space);
    QCOMPARE(column(dlg.grid, 3), QStringList{"是"});
    QCOMPARE(db.scalar("select jzsy from zz_jzmaster where pid=1").toInt(), 1);
    QTest::keyClick(view, Qt::Key_Space);
    QCOMPARE(column(dlg.grid, 3), QStringList{""});
    QCOMPARE(db.scalar("select jzsy from zz_jzmaster where pid=1").toInt(), 0);

    // "转帐": the date asked for, then the voucher.
    QDate asked;
    dlg.AskDate = [&](QDate& d) {
        asked = d;
        d = QDate(2026, 3, 31);
        return true;
    };
    dlg.btnExec->click();
    QCOMPARE(asked, QDate(2026, 3, 31));
    QCOMPARE(rec.texts(), QStringList{"转帐成功！"});
    QCOMPARE(rec.records.last().kind, Kind::Information);
    QCOMPARE(db.scalar("select jhjje from zz_pzmaster where xmonth=3").toDouble(), 1100.0);

    rec.clear();
    dlg.AskDate = [](QDate& d) {
        d = QDate(2025, 12, 31);
        return true;
    };
    dlg.btnExec->click();
    QCOMPARE(rec.texts(), QStringList{"年份错误"});
    QCOMPARE(rec.records.last().kind, Kind::Error);
    rec.clear();
    dlg.AskDate = [](QDate&) { return false; };
    dlg.btnExec->click();
    QCOMPARE(rec.texts(), QStringList{});

    // "添加" opens the editor on the new definition; left with one line it goes.
    int edited = 0;
    dlg.EditLines = [&](int pid) {
        edited = pid;
        db.exec("insert into zz_jzdetail(pid,xh,brief,kmcode,skmcode) values(?,1,'x','1002','1002')", {pid});
    };
    dlg.btnAppend->click();
    QCOMPARE(edited, 2);
    QCOMPARE(dlg.grid->rowCount(), 1);
    dlg.EditLines = [&](int pid) {
        db.exec("insert into zz_jzdetail(pid,xh,brief,kmcode,skmcode) values(?,1,'计提','1002','1002'),(?,2,'','1002','1002')",
                {pid, pid});
    };
    dlg.btnAppend->click();
    QCOMPARE(column(dlg.grid, 0), (QStringList{"1", "2"}));
    QCOMPARE(column(dlg.grid, 1), (QStringList{"结转损益", "计提"}));

    rec.clear();
    rec.answer(false);
    dlg.btnDel->click();
    QCOMPARE(dlg.grid->rowCount(), 2);
    rec.answer(true);
    dlg.btnDel->click();
    QCOMPARE(rec.texts(), (QStringList{"确定要删除吗？", "确定要删除吗？"}));
    QCOMPARE(column(dlg.grid, 1), QStringList{"结转损益"});
    QCOMPARE(db.scalar("select count(*) from zz_jzdetail where pid=2").toInt(), 0);
}

void TstPeriodEndForms::lineEditor()
{
    QFETCH(QString, engine);
    Env env(engine);
    Database& db = env.dm.conZt;
    db.exec("insert into zz_jzmaster(pid,brief,pztp) values(1,'','0')");
    Messages::Recorder rec;

    TfrmZzAutoMdy dlg(env.dm.Context(), 1);
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("转帐分录定义"));
    QCOMPARE(dlg.grid->groupTitle(4), QStringLiteral("来 源 科 目"));
    QVERIFY(dlg.btnAppend->isEnabled() && !dlg.btnSave->isEnabled());

    QTableView* view = dlg.grid->view();
    // Typing into a cell opens its editor with the first key; the rest goes to the editor.
    auto type = [&](int column, const QString& text) {
        view->setCurrentIndex(dlg.tmp->index(view->currentIndex().row(), column));
        QTest::keyClicks(view, text.left(1));
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(editor && editor != view);
        QTest::keyClicks(editor, text.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
    };
    dlg.btnAppend->trigger();
    QVERIFY(!dlg.btnAppend->isEnabled() && dlg.btnSave->isEnabled() && dlg.btnCancel->isEnabled());
    dlg.tmp->setData(dlg.tmp->index(0, TransferLinesModel::Brief), QStringLiteral("结转收入"));
    type(TransferLinesModel::KmCode, "5001");
    dlg.btnSave->trigger();
    QCOMPARE(rec.texts(), QStringList{"必须填写科目和来源科目"});
    QCOMPARE(rec.records.last().caption, QStringLiteral("错误"));
    QVERIFY(dlg.btnSave->isEnabled()); // still editing, nothing stored
    QCOMPARE(db.scalar("select count(*) from zz_jzdetail").toInt(), 0);
    type(TransferLinesModel::SKmCode, "5001");
    view->setCurrentIndex(dlg.tmp->index(0, TransferLinesModel::Sfx));
    QTest::keyClick(view, Qt::Key_Space);
    QCOMPARE(dlg.grid->displayText(0, TransferLinesModel::Sfx), QStringLiteral("贷"));
    view->setCurrentIndex(dlg.tmp->index(0, TransferLinesModel::SType));
    QTest::keyClick(view, Qt::Key_Space);
    QTest::keyClick(view, Qt::Key_Space);
    QCOMPARE(dlg.grid->displayText(0, TransferLinesModel::SType), QStringLiteral("比率"));
    rec.clear();
    dlg.btnSave->trigger();
    QCOMPARE(rec.texts(), QStringList{"请填写常数或比率的数值"});
    type(TransferLinesModel::SValue, "0.5");
    dlg.btnSave->trigger();
    QVERIFY(!dlg.btnSave->isEnabled());
    QCOMPARE(db.scalar("select kmcode||sfx||stype||cast(svalue as varchar(10)) from zz_jzdetail where pid=1 and xh=1").toString(),
             QStringLiteral("5001D20.5"));

    // One line: closing asks, and No keeps the editor open.
    rec.clear();
    rec.answer(false);
    dlg.btnClose->trigger();
    QCOMPARE(rec.texts(), QStringList{"至少要有两笔分录，退出后分录将被删除，继续吗？"});
    QVERIFY(dlg.isVisible());

    // A new line starts with the summary last saved.
    dlg.btnAppend->trigger();
    QCOMPARE(dlg.grid->displayText(1, TransferLinesModel::Brief), QStringLiteral("结转收入"));
    type(TransferLinesModel::KmCode, "3103");
    type(TransferLinesModel::SKmCode, "5001");
    dlg.btnSave->trigger();
    QCOMPARE(dlg.grid->rowCount(), 2);

    // "修改" on the first line: it moves to the end when saved.
    view->setCurrentIndex(dlg.tmp->index(0, TransferLinesModel::Brief));
    dlg.btnMdy->trigger();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    dlg.btnSave->trigger();
    QCOMPARE(dlg.grid->displayText(1, TransferLinesModel::KmCode), QStringLiteral("5001"));
    QCOMPARE(dlg.grid->displayText(1, TransferLinesModel::Brief), QString());

    // Two lines, the first with its summary: closing is allowed; "删除" needs no question.
    rec.clear();
    view->setCurrentIndex(dlg.tmp->index(1, 0));
    dlg.btnDel->trigger();
    QCOMPARE(dlg.grid->rowCount(), 1);
    QCOMPARE(rec.texts(), QStringList{});
    dlg.btnAppend->trigger();
    type(TransferLinesModel::KmCode, "5001");
    type(TransferLinesModel::SKmCode, "5001");
    dlg.btnSave->trigger();
    db.exec("update zz_jzdetail set brief='' where pid=1");
    dlg.FormShow();
    dlg.btnClose->trigger();
    QCOMPARE(rec.texts(), QStringList{"第一笔分录应有摘要"});
    QCOMPARE(rec.records.last().kind, Kind::Refusal);
    QVERIFY(dlg.isVisible());
    db.exec("update zz_jzdetail set brief='结转' where pid=1");
    dlg.FormShow();
    dlg.btnClose->trigger();
    QVERIFY(!dlg.isVisible());
}


void TstPeriodEndForms::fromMainWindow()
{
    Env env("sqlite");
    env.dm.session.OperatorName = QStringLiteral("admin");
    Messages::Recorder rec;
    {
        TfrmMain w(env.dm, LedgerMenus());
        w.show();
        ModalDriver close([](QWidget* dlg) {
            QCOMPARE(dlg->windowTitle(), QStringLiteral("期末结帐"));
            static_cast<TfrmEndAcc*>(dlg)->btnOk->click();
        });
        w.RunCommand("mnuEndAcc");
        QCOMPARE(close.seen(), QStringLiteral("TfrmEndAcc"));
        QVERIFY(IsPeriodEnded(env.dm.conZt, 1));

        ModalDriver reopen([](QWidget* dlg) { QCOMPARE(dlg->windowTitle(), QStringLiteral("期末反结帐")); });
        w.RunCommand("mnuEndAccUndo");
        QCOMPARE(reopen.seen(), QStringLiteral("TfrmEndAcc"));

        ModalDriver transfer([](QWidget* dlg) { QCOMPARE(dlg->windowTitle(), QStringLiteral("自动转帐")); });
        w.RunCommand("mnuZzAuto");
        QCOMPARE(transfer.seen(), QStringLiteral("TfrmZzAuto"));
    }
}

// The demonstration set's month end from the main window: 结转损益 for March
// through the date prompt, the voucher reviewed and posted, January to March
// closed, reverse posting of March refused, and March reopened alone.
void TstPeriodEndForms::demoRoad()
{
    TestFixture f("sqlite");
    f.createSystemAndDemo();
    TdmMain dm;
    dm.conZt = f.engine().open("kvtdemo");
    dm.conSys = f.engine().open("kvtsys");
    Database& zt = dm.conZt;
    const int year = zt.scalar("select max(xyear) from zz_pzmaster").toInt();
    dm.session = TestFixture::session({4, 2, 2}, year);
    dm.session.BusinessDate = QString("%1-03-31").arg(year);
    SessionContext chief = dm.session;
    chief.OperatorName = "李主管";
    QVERIFY(Posting::PostPeriod(zt, TestLayout(), year, 3, chief.OperatorName) > 0);
    Messages::Recorder rec;
    {
        TfrmMain w(dm, LedgerMenus());
        w.show();

        ModalDriver transfer([&](QWidget* dlg) {
            auto* list = static_cast<TfrmZzAuto*>(dlg);
            QCOMPARE(list->grid->displayText(0, 1), QStringLiteral("结转损益"));
            list->grid->view()->setCurrentIndex(list->grid->model()->index(0, 0));
            ModalDriver prompt([&](QWidget* p) {
                auto* input = static_cast<TfrmInputDt*>(p);
                QCOMPARE(input->windowTitle(), QStringLiteral("选择日期"));
                QCOMPARE(input->lblPrompt->text(), QStringLiteral("请选择凭证日期"));
                QCOMPARE(input->edtDt->date(), QDate(year, 3, 31)); // the business date
                input->btnOk->click();
            });
            list->btnExec->click();
            QCOMPARE(prompt.seen(), QStringLiteral("TfrmInputDt"));
        });
        w.RunCommand("mnuZzAuto");
        QCOMPARE(transfer.seen(), QStringLiteral("TfrmZzAuto"));
        QCOMPARE(rec.last(), QStringLiteral("转帐成功！"));
        const qint64 pid = zt.scalar("select max(pid) from zz_pzmaster").toLongLong();
        QCOMPARE(zt.scalar("select djdate from zz_pzmaster where pid=?", {pid}).toString(), QString("%1-03-31").arg(year));
        QVERIFY(ReviewVoucher(zt, chief, pid, true).done);
        QCOMPARE(Posting::PostPeriod(zt, TestLayout(), year, 3, chief.OperatorName), 1);
        QCOMPARE(zt.scalar("select count(*) from (select kmcode from zz_kmye where xyear=? and kmcode like '5%' "
                           "group by kmcode having abs(sum(coalesce(jje,0))-sum(coalesce(dje,0)))>0.005) t",
                           {year}).toInt(),
                 0);

        rec.clear();
        ModalDriver close([](QWidget* dlg) {
            for (int i = 0; i < 3; ++i)
                static_cast<TfrmEndAcc*>(dlg)->btnOk->click();
        });
        w.RunCommand("mnuEndAcc");
        QCOMPARE(rec.texts().count(QStringLiteral("结帐成功")), 3);
        QVERIFY(IsPeriodEnded(zt, 3) && !IsPeriodEnded(zt, 4));

        rec.clear();
        ModalDriver unpost([](QWidget* dlg) { static_cast<TfrmPzReg*>(dlg)->btnOk->click(); });
        w.RunCommand("mnuPzUnReg");
        QCOMPARE(rec.texts(), QStringList{"本期已结账"});

        rec.clear();
        ModalDriver reopen([](QWidget* dlg) { static_cast<TfrmEndAcc*>(dlg)->btnOk->click(); });
        w.RunCommand("mnuEndAccUndo");
        QCOMPARE(rec.texts(), (QStringList{"确认要对第 3 期进行反结帐吗？", "反结帐成功"}));
        QVERIFY(!IsPeriodEnded(zt, 3) && IsPeriodEnded(zt, 2) && IsPeriodEnded(zt, 1));
    }
    dm.conZt = Database();
    dm.conSys = Database();
}

// The demonstration's dollars through March from the main window: USD 18000
// booked at 127720.00, worth 128160.00 at March's 7.12, so 440.00 to the bank
// against 汇兑损益; a second run is asked about and refused by default.
void TstPeriodEndForms::exchangeAdjustment()
{
    TestFixture f("sqlite");
    f.createSystemAndDemo();
    TdmMain dm;
    dm.conZt = f.engine().open("kvtdemo");
    dm.conSys = f.engine().open("kvtsys");
    Database& zt = dm.conZt;
    const int year = zt.scalar("select max(xyear) from zz_pzmaster").toInt();
    dm.session = TestFixture::session({4, 2, 2}, year);
    dm.session.BusinessDate = QString("%1-03-31").arg(year);
    QVERIFY(Posting::PostPeriod(zt, TestLayout(), year, 3, "李主管") > 0); // January and February come posted
    Messages::Recorder rec;
    TfrmMain w(dm, LedgerMenus());
    w.show();
    ModalDriver adjust([&](QWidget* dlg) {
        auto* a = static_cast<TfrmThAdjust*>(dlg);
        QCOMPARE(a->windowTitle(), QStringLiteral("期末调汇"));
        QCOMPARE(a->edtDt->date(), QDate(year, 3, 31));
        QCOMPARE(a->edtKm->text(), QStringLiteral("[560304]汇兑损益"));
        QCOMPARE(a->cboPztp->currentText(), QStringLiteral("[2]转帐"));
        QCOMPARE(a->grid->rowCount(), 1);
        QStringList row;
        for (int c = 0; c < 9; ++c)
            row << a->grid->displayText(0, c);
        QCOMPARE(row.join('|'), QStringLiteral("100203|中国银行美元户||[01]美元|18000.00|7.12|127720.00|128160.00|440.00"));
        QCOMPARE(a->lblInfo->text(), QStringLiteral("汇兑收益：贷 [560304]汇兑损益 440.00"));
        // February's balance stood at its rate: nothing to book.
        a->edtDt->setDate(QDate(year, 2, 28));
        QCOMPARE(a->grid->displayText(0, 8), QString());
        a->edtDt->setDate(QDate(year, 3, 31));
        a->btnExec->click();
        QCOMPARE(rec.last(), QStringLiteral("调汇成功！凭证号：[2]转帐-0011"));
        // Again: asked, and Enter (否) leaves it at one voucher.
        rec.clear();
        rec.answer(false);
        a->btnExec->click();
        QCOMPARE(rec.records.size(), 1);
        QCOMPARE(rec.records[0].text, QStringLiteral("第3期已做过期末调汇，是否再次调汇？"));
        QVERIFY(!rec.records[0].defaultYes);
    });
    w.RunCommand("mnuFcAdjust");
    QCOMPARE(adjust.seen(), QStringLiteral("TfrmThAdjust"));
    QCOMPARE(zt.scalar("select count(*) from zz_pzmaster where jzpid=-1").toInt(), 1);
    Query l = zt.exec("select d.kmcode,d.jje,d.dje,d.brief from zz_pzdetail d join zz_pzmaster m on m.pid=d.pid "
                      "where m.jzpid=-1 order by d.xh");
    QStringList lines;
    while (l.next())
        lines << QString("%1 %2 %3 %4").arg(l.str(0)).arg(l.d(1), 0, 'f', 2).arg(l.d(2), 0, 'f', 2).arg(l.str(3));
    QCOMPARE(lines, (QStringList{"100203 440.00 0.00 期末调汇", "560304 0.00 440.00 期末调汇"}));
    Query log = dm.conSys.exec("select mm from xlog where mm=?", {QStringLiteral("期末调汇")});
    QVERIFY(log.next());
}

QTEST_MAIN(TstPeriodEndForms)
#include "tst_periodendforms.moc"
