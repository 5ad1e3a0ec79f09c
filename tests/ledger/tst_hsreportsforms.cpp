#include <QtTest>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>

#include "common/widgets/messages.h"
#include "common/widgets/vgrid.h"
#include "ledger/books/forms/accountfield.h"
#include "ledger/books/forms/frmhsreports.h"
#include "ledger/books/forms/hsreportsel.h"
#include "ledger/shell/dmmain.h"
#include "ledger/shell/forms/frmmain.h"
#include "ledger/shell/forms/ledgercommands.h"
#include "tests/ledger/booksfixture.h"
#include "tests/support/ledgerfixture.h"
#include "tests/support/testsupport.h"
#include "tests/support/modaldriver.h"

// The item detail, item summary and aging windows as a book-keeper meets
// them: their filter dialogs and checks, and the main window's commands over
// the books' posted set (1122 kept by 客户: 001 dr 300 and cr 100 in January,
// 002 dr 20 on 1 March and dr 60 on 3 March).
class TstHsReportsForms : public QObject {
    Q_OBJECT
private slots:
    void detailSelection_data() { TestEnv::addEngineRows(); }
    void detailSelection();
    void totalSelection_data() { TestEnv::addEngineRows(); }
    void totalSelection();
    void agingSelection_data() { TestEnv::addEngineRows(); }
    void agingSelection();
    void mainWindowCommands_data() { TestEnv::addEngineRows(); }
    void mainWindowCommands();
};

namespace {

struct Env : LedgerFixture {
    explicit Env(const QString& engine) : LedgerFixture(engine, LedgerFixture::Empty, {4, 2})
    {
        BooksFixture::build(dm.conZt);
        dm.conZt.exec("insert into zz_hstype(tpcode,tpname) values('04','部门')");
    }
};

std::optional<QPair<QString, QString>> firstCustomer(const QString& type, QWidget*)
{
    if (type != "03")
        return std::nullopt;
    return QPair<QString, QString>("001", "甲公司");
}

} // namespace

void TstHsReportsForms::detailSelection()
{
    QFETCH(QString, engine);
    Env env(engine);
    Messages::Recorder rec;
    TfrmHsDetailSel dlg(env.dm.conZt, env.dm.session);
    QCOMPARE(dlg.cboTp->count(), 2);
    dlg.cboTp->setCurrentIndex(0);
    dlg.hsxm->Pick = firstCustomer;
    dlg.btnOk->click();
    QCOMPARE(rec.last(), QString("请选择核算项目"));
    QCOMPARE(dlg.result(), int(QDialog::Rejected));

    dlg.edtHsxm->setFocus();
    QTest::keyClick(dlg.edtHsxm, Qt::Key_Return);
    QCOMPARE(dlg.edtHsxm->text(), QString("[001]甲公司"));
    // Another type empties the item; a type without the item picks nothing.
    dlg.cboTp->setCurrentIndex(1);
    QVERIFY(dlg.edtHsxm->text().isEmpty());
    dlg.hsxm->ButtonClick();
    QVERIFY(dlg.edtHsxm->text().isEmpty());
    dlg.cboTp->setCurrentIndex(0);
    dlg.hsxm->ButtonClick();
    // Each pick adds an item, once.
    dlg.hsxm->Pick = [](const QString&, QWidget*) -> std::optional<QPair<QString, QString>> {
        return QPair<QString, QString>("002", "乙公司");
    };
    dlg.hsxm->ButtonClick();
    dlg.hsxm->ButtonClick();
    QCOMPARE(dlg.edtHsxm->text(), QString("[001]甲公司；[002]乙公司"));

    dlg.edtKm->setText("1122]");
    rec.clear();
    dlg.btnOk->click();
    QCOMPARE(rec.last(), QString("科目输入错误"));
    dlg.edtKm->setText("[1122]应收账款");
    dlg.cboMonth->setCurrentIndex(0);
    dlg.cboMonth2->setCurrentIndex(2);
    dlg.chkReg->setChecked(false);
    dlg.btnOk->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    HsReports::DetailFilter f = dlg.Filter();
    QCOMPARE(QStringList({f.TypeCode, f.AccountCode}), QStringList({"03", "1122"}));
    QCOMPARE(f.ItemCodes, QStringList({"001", "002"}));
    QCOMPARE(f.FromMonth, 1);
    QCOMPARE(f.ToMonth, 3);
    QVERIFY(!f.IncludeUnposted);
    QCOMPARE(dlg.TitleText(), QString("单位：明远商贸        会计期：2026年第1期～第3期        核算项目：[001]甲公司；[002]乙公司"
                                      "        会计科目：[1122]应收账款"));

    // Every item of the type: the field is emptied and closed, the title says so.
    dlg.chkAllHs->setChecked(true);
    QVERIFY(dlg.edtHsxm->text().isEmpty() && !dlg.edtHsxm->isEnabled());
    dlg.edtKm->clear();
    dlg.btnOk->click();
    f = dlg.Filter();
    QVERIFY(f.ItemCodes.isEmpty());
    QVERIFY(f.AccountCode.isEmpty());
    QVERIFY(dlg.TitleText().endsWith("        核算项目：全部客户"));
    // Unticked, an item must be chosen again.
    dlg.chkAllHs->setChecked(false);
    rec.clear();
    dlg.setResult(0);
    dlg.btnOk->click();
    QCOMPARE(rec.last(), QString("请选择核算项目"));
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
}

void TstHsReportsForms::totalSelection()
{
    QFETCH(QString, engine);
    Env env(engine);
    Messages::Recorder rec;
    TfrmHsTotalSel dlg(env.dm.conZt, env.dm.session);
    QCOMPARE(dlg.list->count(), 2);
    dlg.btnOk->click();
    QCOMPARE(rec.last(), QString("请选择核算项目"));
    dlg.list->item(0)->setCheckState(Qt::Checked);
    dlg.list->item(1)->setCheckState(Qt::Checked);
    dlg.chkKm->setChecked(false);
    dlg.cboMonth2->setCurrentIndex(2);
    dlg.btnOk->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.Filter().TypeCodes, QStringList({"03", "04"}));
    QVERIFY(!dlg.Filter().ShowAccount);
    QVERIFY(dlg.TitleText().endsWith("        项目类别：客户/部门"));
}

void TstHsReportsForms::agingSelection()
{
    QFETCH(QString, engine);
    Env env(engine);
    Messages::Recorder rec;
    TfrmZlRepSel dlg(env.dm.conZt, env.dm.session);
    // The cut-off starts at the business date, as on the command line.
    QCOMPARE(dlg.edtDt->date(), QDate::fromString(env.dm.session.BusinessDate, Qt::ISODate));
    // Six one-month intervals at first.
    QCOMPARE(dlg.lstSeg->count(), 6);
    dlg.edtDt->setDate(QDate(2010, 7, 23));
    dlg.cboUnit->setCurrentIndex(0);
    dlg.edtCount->setValue(3);
    QStringList lines;
    for (int i = 0; i < dlg.lstSeg->count(); ++i)
        lines << dlg.lstSeg->item(i)->text();
    QCOMPARE(lines, QStringList({"1天以内(2010.07.23)", "2天(2010.07.22)", "3天以上(～2010.07.21)"}));

    const QList<std::pair<QString, QString>> refusals{
        {"", "请选择科目"}, {"1122]", "科目输入错误"}, {"[6001]主营业务收入", "本科目未核算项目"},
        // The analysis reads one account's lines: a typed parent is not taken.
        {"1002", "科目输入错误"}};
    for (const auto& [text, message] : refusals) {
        dlg.edtKm->setText(text);
        rec.clear();
        dlg.btnOk->click();
        QCOMPARE(rec.last(), message);
        QCOMPARE(rec.records.last().caption, QString("错误"));
    }
    dlg.edtKm->setText("[1122]应收账款");
    dlg.hsxm->Pick = firstCustomer;
    dlg.hsxm->ButtonClick();
    dlg.edtDt->setDate(QDate(2026, 3, 31));
    dlg.btnOk->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.IntervalCount(), 3);
    QCOMPARE(dlg.Filter().ItemCode, QString("001"));
    QCOMPARE(dlg.TitleText(), QString("单位：明远商贸        截至日期：2026-03-31        会计科目：[1122]应收账款        "
                                      "项目类别：[03]客户        核算项目：[001]甲公司"));
}

void TstHsReportsForms::mainWindowCommands()
{
    QFETCH(QString, engine);
    Env env(engine);
    Messages::Recorder rec;
    TfrmMain main(env.dm, LedgerMenus());
    main.show();
    {
        ModalDriver driver([](QWidget* d) {
            auto* s = static_cast<TfrmHsDetailSel*>(d);
            s->hsxm->Pick = firstCustomer;
            s->hsxm->ButtonClick();
            s->cboMonth->setCurrentIndex(0);
            s->cboMonth2->setCurrentIndex(2);
            s->btnOk->click();
        });
        main.RunCommand("mnuHsDetail");
        QCOMPARE(driver.seen(), QString("TfrmHsDetailSel"));
    }
    {
        ModalDriver driver([](QWidget* d) {
            auto* s = static_cast<TfrmHsTotalSel*>(d);
            s->list->item(0)->setCheckState(Qt::Checked);
            s->cboMonth->setCurrentIndex(0);
            s->cboMonth2->setCurrentIndex(2);
            s->btnOk->click();
        });
        main.RunCommand("mnuHsTotal");
        QCOMPARE(driver.seen(), QString("TfrmHsTotalSel"));
    }
    {
        ModalDriver driver([](QWidget* d) {
            auto* s = static_cast<TfrmZlRepSel*>(d);
            s->edtKm->setText("[1122]应收账款");
            s->edtDt->setDate(QDate(2026, 3, 31));
            s->btnOk->click();
        });
        main.RunCommand("mnuZlRep");
        QCOMPARE(driver.seen(), QString("TfrmZlRepSel"));
    }
    QList<QWidget*> open;
    for (QMdiSubWindow* s : main.MDIClient->subWindowList())
        open << s->widget();
    QCOMPARE(open.size(), 3);
    auto* detail = qobject_cast<TfrmHsDetail*>(open[0]);
    auto* total = qobject_cast<TfrmHsTotal*>(open[1]);
    auto* aging = qobject_cast<TfrmZlRep*>(open[2]);
    QVERIFY(detail && total && aging);

    // The detail, shaped like a ledger: the item's brought-forward row, its
    // lines with the abstract and running balance, the period's totals.
    VGrid* g = detail->grid;
    auto row = [](VGrid* g, int r) {
        QStringList cells;
        for (int c = 0; c < g->columnCount(); ++c)
            cells << g->displayText(r, c);
        return cells.join('|');
    };
    QStringList titles;
    for (int c = 0; c < g->columnCount(); ++c)
        titles << g->column(c).Title;
    QCOMPARE(titles, QStringList({"核算项目", "会计科目", "2026|月", "2026|日", "凭证|字", "凭证|号", "摘      要", "借方金额",
                                  "贷方金额", "方向", "余  额"}));
    QCOMPARE(g->rowCount(), 5);
    const qint64 first = detail->rows().at(1).pid;
    QCOMPARE(row(g, 0), QString("[001]甲公司|[1122]应收账款|||||上年结转......|||平|"));
    QCOMPARE(row(g, 1), QString("||1|5|记|1|摘要%1-1|300.00||借|300.00").arg(first));
    QCOMPARE(row(g, 2), QString("||1|5|记|2|摘要%1-2||100.00|借|200.00").arg(first + 1));
    QCOMPARE(row(g, 3), QString("||||||本期合计|300.00|100.00|借|200.00"));
    QCOMPARE(row(g, 4), QString("||||||本年累计|300.00|100.00|借|200.00"));
    // The abstract is as wide as it needs: no line is cut short.
    const int briefColumn = 6;
    QVERIFY(g->column(briefColumn).Width >= g->fontMetrics().horizontalAdvance(g->displayText(0, briefColumn)));
    QCOMPARE(detail->lblTitle->text().contains("核算项目：[001]甲公司"), true);
    qint64 opened = 0;
    detail->OpenVoucher = [&](qint64 pid) { opened = pid; };
    g->view()->setCurrentIndex(g->model()->index(1, 0));
    detail->btnPz->trigger();
    QCOMPARE(opened, first);
    opened = 0;
    for (int r : {0, 3, 4}) {
        g->view()->setCurrentIndex(g->model()->index(r, 0));
        detail->btnPz->trigger();
        QCOMPARE(opened, qint64(0));
    }

    // The summary: a row per customer and account with opening, movement and
    // closing; the total adds the balances too.
    g = total->grid;
    titles.clear();
    for (int c = 0; c < g->columnCount(); ++c)
        titles << g->column(c).Title;
    QCOMPARE(titles, QStringList({"客户", "科目名称", "期初余额|借方", "期初余额|贷方", "本期发生额|借方", "本期发生额|贷方",
                                  "期末余额|借方", "期末余额|贷方"}));
    QCOMPARE(g->rowCount(), 3);
    QCOMPARE(row(g, 0), QString("[001]甲公司|[1122]应收账款|||300.00|100.00|200.00|"));
    QCOMPARE(row(g, 1), QString("[002]乙公司|[1122]应收账款|||80.00||80.00|"));
    QCOMPARE(row(g, 2), QString("合计||||380.00|100.00|280.00|"));

    // The aging: interval columns add up to "余额", in the rows and the footer.
    g = aging->grid;
    QCOMPARE(g->column(2).Title, QString("余额"));
    QCOMPARE(g->columnCount(), 3 + 6 + 1);
    QCOMPARE(g->column(g->columnCount() - 1).Title, QString("预收"));
    QCOMPARE(g->rowCount(), 2);
    QCOMPARE(QStringList({g->displayText(0, 0), g->displayText(0, 2), g->displayText(0, 5)}),
             QStringList({"001", "200.00", "200.00"}));
    QCOMPARE(QStringList({g->displayText(1, 0), g->displayText(1, 2), g->displayText(1, 3), g->displayText(1, 4)}),
             QStringList({"002", "80.00", "60.00", "20.00"}));
    double intervals = 0;
    for (int c = 3; c < g->columnCount() - 1; ++c)
        intervals += g->footerSum(c);
    QCOMPARE(g->footerSum(2), 280.0);
    QCOMPARE(intervals, 280.0);
    QCOMPARE(g->footerText(1), QString("合计："));
    QVERIFY(rec.records.isEmpty());
}

QTEST_MAIN(TstHsReportsForms)
#include "tst_hsreportsforms.moc"
