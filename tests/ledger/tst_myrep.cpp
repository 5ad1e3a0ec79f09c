#include <QtTest>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>

#include "common/routines.h"
#include "common/widgets/messages.h"
#include "ledger/customreports/forms/frmgssel.h"
#include "ledger/customreports/forms/frmmonthsel.h"
#include "ledger/customreports/forms/frmmyrep.h"
#include "ledger/customreports/forms/sheetprint.h"
#include "ledger/customreports/workbookfiles.h"
#include "ledger/shell/dmmain.h"
#include "tests/support/testsupport.h"

using namespace Reports;

// The "会计报表" window, the formula builder and the month dialog, driven by objectName.
class TstMyRep : public QObject {
    Q_OBJECT
private slots:
    void sheetsAndDeleteCaptions();
    void modifiedQuestions();
    void designGenerateSavePrint_data() { TestEnv::addEngineRows(); }
    void designGenerateSavePrint();
    void formulaBuilder();
    void monthDialog();
};

namespace {

struct Env {
    explicit Env(const QString& engine = QStringLiteral("sqlite")) : f(engine)
    {
        dm.conSys = f.createSystem();
        dm.conZt = f.createAccountSet();
        dm.session = TestFixture::session({4, 2, 2}, 2026, 1);
        Database& db = dm.conZt;
        db.exec("insert into zz_kmtype(tpcode,tpname) values('1','资产')");
        for (const QStringList& a : QList<QStringList>{{"1001", "库存现金"}, {"1002", "银行存款"}, {"1122", "应收账款"}, {"1123", "预付账款"}})
            db.exec("insert into zz_kmzd(kmcode,kmname,kmtype,fx) values(?,?,'1','J')", {a[0], a[1]});
        db.exec("insert into zz_hstype(tpcode,tpname) values('01','客户')");
        db.exec("insert into zz_kmye(xyear,xmonth,kmcode,jje,dje) values(2026,0,'1001',100,0),(2026,3,'1001',20,5),(2026,0,'1002',1000,0)");
    }
    ~Env() { dm.conZt = Database(), dm.conSys = Database(); }
    TestFixture f;
    TdmMain dm;
};

template <class T>
T* child(QObject* parent, const char* name)
{
    T* c = parent->findChild<T*>(QLatin1String(name));
    if (!c)
        qWarning("no child %s", name);
    return c;
}

} // namespace

void TstMyRep::sheetsAndDeleteCaptions()
{
    Env env;
    Messages::Recorder rec;
    TfrmMyRep w(env.dm);
    QCOMPARE(w.windowTitle(), QStringLiteral("会计报表"));
    child<QAction>(&w, "mnuFileNew")->trigger();
    QCOMPARE(w.workbook().NumSheets(), 1);
    QCOMPARE(w.workbook().sheet(0).name, QStringLiteral("模版"));
    QCOMPARE(w.workbook().defaultFontName, QStringLiteral("宋体"));
    QVERIFY(!w.workbook().Modified);

    child<QAction>(&w, "mnuEditDelSheet")->trigger();
    QCOMPARE(rec.last(), QStringLiteral("模版不能删除"));
    QCOMPARE(rec.records.last().caption, QStringLiteral("错误"));
    QCOMPARE(w.workbook().NumSheets(), 1);

    w.workbook().insertSheet(1, QStringLiteral("Sheet2"));
    w.ShowSheet(1);
    rec.answer(false);
    child<QAction>(&w, "mnuEditDelSheet")->trigger();
    QCOMPARE(rec.last(), QStringLiteral("确认要删除Sheet2工作表吗？"));
    QCOMPARE(w.workbook().NumSheets(), 2);
    rec.answer(true);
    child<QAction>(&w, "mnuEditDelSheet")->trigger();
    QCOMPARE(w.workbook().NumSheets(), 1);

    // The delete command's caption follows the selection.
    QAction* del = child<QAction>(&w, "mnuEditDel");
    w.ff->selectColumn(1);
    w.mnuEditClick();
    QCOMPARE(del->text(), QStringLiteral("删除列(&D)"));
    w.ff->selectRow(2);
    w.mnuEditClick();
    QCOMPARE(del->text(), QStringLiteral("删除行(&D)"));
    w.ff->setCurrentIndex(w.ff->model()->index(1, 1));
    w.ff->selectionModel()->select(w.ff->model()->index(1, 1), QItemSelectionModel::ClearAndSelect);
    w.mnuEditClick();
    QCOMPARE(del->text(), QStringLiteral("删除(&D)"));
    QVERIFY(del->isEnabled());

    // Deleting whole rows moves the cells below up.
    Sheet& s = w.workbook().currentSheet();
    s.at(4, 1) = Cell{Cell::Text, QStringLiteral("第四行")};
    w.ShowSheet(0);
    w.ff->selectRow(2);
    del->trigger();
    QCOMPARE(w.workbook().currentSheet().cell(3, 1).text, QStringLiteral("第四行"));
    // And the undo brings it back.
    child<QAction>(&w, "mnuEditUndo")->trigger();
    QCOMPARE(w.workbook().currentSheet().cell(4, 1).text, QStringLiteral("第四行"));
}

void TstMyRep::modifiedQuestions()
{
    Env env;
    Messages::Recorder rec;
    QTemporaryDir dir;
    Workbook wb = Workbook::NewReportWorkbook();
    wb.sheet(0).at(1, 1) = Cell{Cell::Text, QStringLiteral("标题")};
    WriteWorkbook(wb, dir.filePath("r.xlsx"));
    {
        TfrmMyRep w(env.dm);
        w.OpenFile(dir.filePath("r.xlsx"));
        QVERIFY(w.close());
        QVERIFY(rec.records.isEmpty()); // nothing changed: nothing asked
    }
    {
        TfrmMyRep w(env.dm);
        w.OpenFile(dir.filePath("r.xlsx"));
        QVERIFY(w.ff->model()->setData(w.ff->model()->index(0, 0), QStringLiteral("新标题"), Qt::EditRole));
        rec.answer(false);
        QVERIFY(w.close());
        QCOMPARE(rec.texts(), QStringList{"工作簿r.xlsx已修改，保存吗？"});
        QCOMPARE(ReadWorkbook(dir.filePath("r.xlsx")).sheet(0).cell(1, 1).text, QStringLiteral("标题"));
    }
    {
        // Yes saves; a failed "另存为" is reported and leaves the workbook modified.
        rec.clear();
        TfrmMyRep w(env.dm);
        w.OpenFile(dir.filePath("r.xlsx"));
        w.ff->model()->setData(w.ff->model()->index(0, 0), QStringLiteral("新标题"), Qt::EditRole);
        w.chooseSaveFile = [&] { return dir.filePath("no/such/folder/x.xlsx"); };
        child<QAction>(&w, "mnuFileSaveAs")->trigger();
        QVERIFY(rec.last().contains(QStringLiteral("无法保存")));
        QVERIFY(w.workbook().Modified);
        w.chooseSaveFile = [] { return QString(); }; // cancelled: quiet
        rec.clear();
        child<QAction>(&w, "mnuFileSaveAs")->trigger();
        QVERIFY(rec.records.isEmpty());
        rec.answer(true);
        QVERIFY(w.close());
        QCOMPARE(ReadWorkbook(dir.filePath("r.xlsx")).sheet(0).cell(1, 1).text, QStringLiteral("新标题"));
    }
}

void TstMyRep::designGenerateSavePrint()
{
    QFETCH(QString, engine);
    Env env(engine);
    Messages::Recorder rec;
    QTemporaryDir dir;
    TfrmMyRep w(env.dm);
    w.chooseOpenFile = [] { return QString(); };
    w.show(); // opening on show: the open dialog, cancelled here
    QTest::qWait(50);
    QCOMPARE(w.workbook().sheet(0).name, QStringLiteral("模版"));

    // A small statement: a label, the builder's formula, a total.
    QAbstractItemModel* m = w.ff->model();
    m->setData(m->index(0, 0), QStringLiteral("货币资金"), Qt::EditRole);
    w.ff->setCurrentIndex(m->index(0, 1));
    w.buildFormula = [] { return QStringLiteral("jqm(\"1001\")+jqm(\"1002\")"); };
    child<QAction>(&w, "btnExpr")->trigger();
    QCOMPARE(w.workbook().sheet(0).cell(1, 2).text, QStringLiteral("?jqm(\"1001\")+jqm(\"1002\")"));
    m->setData(m->index(1, 1), QStringLiteral("=B1*2"), Qt::EditRole);
    // Bold label through the format bar.
    w.ff->setCurrentIndex(m->index(0, 0));
    w.ff->selectionModel()->select(m->index(0, 0), QItemSelectionModel::ClearAndSelect);
    child<QAction>(&w, "btnBold")->trigger();
    QVERIFY(w.workbook().style(w.workbook().sheet(0).cell(1, 1).style).bold);

    w.chooseMonth = [] { return 3; };
    child<QAction>(&w, "btnRep")->trigger();
    QCOMPARE(w.workbook().currentSheet().name, QStringLiteral("3月"));
    QCOMPARE(w.workbook().currentSheet().cell(1, 2).number, 1115.0);
    QCOMPARE(w.workbook().currentSheet().cell(2, 2).number, 2230.0);
    QCOMPARE(m->data(m->index(0, 1)).toString(), QStringLiteral("1115"));
    QVERIFY2(rec.records.isEmpty(), qPrintable(rec.texts().join(';')));

    w.chooseSaveFile = [&] { return dir.filePath("small.xlsx"); };
    child<QAction>(&w, "btnSave")->trigger();
    QVERIFY(!w.workbook().Modified);
    const Workbook back = ReadWorkbook(dir.filePath("small.xlsx"));
    QCOMPARE(back.sheet(1).name, QStringLiteral("3月"));
    QCOMPARE(back.sheet(1).cell(2, 2).number, 2230.0);

    // Printed to a PDF through Qt alone.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("small.pdf"));
    ApplyPageSetup(back.sheet(1), &printer);
    PrintSheet(back, 1, &printer);
    QVERIFY(QFileInfo(dir.filePath("small.pdf")).size() > 500);
    w.close();
}

void TstMyRep::formulaBuilder()
{
    Env env;
    Messages::Recorder rec;
    TfrmGsSel d(env.dm.conZt, env.dm.session.CodeLayout);
    QCOMPARE(d.windowTitle(), QStringLiteral("公式编辑器"));
    QCOMPARE(d.lstData->currentRow(), 0);
    QCOMPARE(d.cboTp->currentText(), QStringLiteral("[01]客户"));

    d.edtKm->setText(QStringLiteral("[1001]库存现金"));
    d.btnAdd->click();
    d.btnPlus->click();
    d.lstData->setCurrentRow(1);
    d.btnAdd->click();
    QCOMPARE(d.edtGs->text(), QStringLiteral("jqc(\"1001\")+dqc(\"1001\")"));
    d.btnClear->click();
    QVERIFY(d.edtGs->text().isEmpty());

    // An item makes the second argument.
    d.lstData->setCurrentRow(4);
    d.edtHsxm->setText(QStringLiteral("[001]甲公司"));
    d.btnAdd->click();
    QCOMPARE(d.edtGs->text(), QStringLiteral("jqm(\"1001\",\"01:001\")"));
    d.btnClear->click();

    // Typed digits and Enter: the first account by code.
    d.edtHsxm->clear();
    d.edtKm->setFocus();
    d.edtKm->setText(QStringLiteral("11"));
    QTest::keyClick(d.edtKm, Qt::Key_Return);
    QCOMPARE(d.edtKm->text(), QStringLiteral("[1122]应收账款"));
    QTest::keyClick(d.edtKm, Qt::Key_Backspace);
    QVERIFY(d.edtKm->text().isEmpty()); // the whole field
    d.edtKm->setText(QStringLiteral("99"));
    QTest::keyClick(d.edtKm, Qt::Key_Return);
    QCOMPARE(rec.last(), QStringLiteral("科目代码不存在"));
    QVERIFY(d.edtKm->text().isEmpty());

    // A letter stays as typed and is refused on adding.
    d.edtKm->setText(QStringLiteral("x"));
    QTest::keyClick(d.edtKm, Qt::Key_Return);
    QCOMPARE(d.edtKm->text(), QStringLiteral("x"));
    d.lstData->setCurrentRow(0);
    d.btnAdd->click();
    QCOMPARE(rec.last(), QStringLiteral("科目输入错误"));
    d.edtKm->clear();
    d.btnAdd->click();
    QCOMPARE(rec.last(), QStringLiteral("请选择会计科目"));

    // "日期" and "单位" need no account.
    d.lstData->setCurrentRow(10);
    d.btnAdd->click();
    d.lstData->setCurrentRow(11);
    d.btnAdd->click();
    QCOMPARE(d.edtGs->text(), QStringLiteral("date()dw()"));

    d.btnClear->click();
    d.btnOk->click();
    QCOMPARE(rec.last(), QStringLiteral("未输入公式"));
    QCOMPARE(d.result(), int(QDialog::Rejected));
    d.edtGs->setText(QStringLiteral("dw()"));
    d.btnOk->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(d.Formula(), QStringLiteral("dw()"));
}

void TstMyRep::monthDialog()
{
    TfrmMonthSel d;
    QCOMPARE(d.windowTitle(), QStringLiteral("请选择月份"));
    QCOMPARE(d.rg->title(), QStringLiteral("月份列表"));
    QCOMPARE(d.Month(), 1);
    auto* march = d.findChild<QRadioButton*>(QStringLiteral("rgItem3"));
    QCOMPARE(march->text(), QStringLiteral("三月"));
    march->click();
    QCOMPARE(d.Month(), 3);
    QVERIFY(d.btnOk->isDefault());
}

QTEST_MAIN(TstMyRep)
#include "tst_myrep.moc"
