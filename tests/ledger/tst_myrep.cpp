#include <QtTest>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>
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
#include "ledger/customreports/forms/frmcellformat.h"
#include "ledger/customreports/forms/sheetdialogs.h"
#include "ledger/customreports/forms/sheetmodel.h"
#include "tests/support/testsupport.h"
#include "tests/support/modaldriver.h"

using namespace Reports;

// The "会计报表" window, the formula builder and the month dialog, driven by objectName.
class TstMyRep : public QObject {
    Q_OBJECT
private slots:
    void sheetsAndDeleteCaptions();
    void modifiedQuestions();
    void savingAsksBeforeLosing();
    void designGenerateSavePrint_data() { TestEnv::addEngineRows(); }
    void designGenerateSavePrint();
    void formulaBuilder();
    void monthDialog();
    void typingIsOneUndoStep();
    void formatCellsDialog();
    void sheetPageAndOptionDialogs();
    void previewSavesPdf();
    void insertAndDeleteCells();
    void findAndReplace();
    void narrowNumbers_data();
    void narrowNumbers();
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
    TfrmMyRep w(env.dm.Context());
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
        TfrmMyRep w(env.dm.Context());
        w.OpenFile(dir.filePath("r.xlsx"));
        QVERIFY(w.close());
        QVERIFY(rec.records.isEmpty()); // nothing changed: nothing asked
    }
    {
        TfrmMyRep w(env.dm.Context());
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
        TfrmMyRep w(env.dm.Context());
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
    {
        // "取消" stays: the window open, the file untouched, nothing opened or emptied.
        rec.clear();
        TfrmMyRep w(env.dm.Context());
        w.OpenFile(dir.filePath("r.xlsx"));
        w.ff->model()->setData(w.ff->model()->index(0, 0), QStringLiteral("取消前"), Qt::EditRole);
        bool asked = false;
        w.chooseOpenFile = [&] { asked = true; return QString(); };
        for (const char* command : {"mnuFileOpen", "mnuFileNew"}) {
            rec.answerSave(Messages::Answer::Cancel);
            child<QAction>(&w, command)->trigger();
        }
        QVERIFY(!asked);
        QCOMPARE(w.workbook().currentSheet().cell(1, 1).text, QStringLiteral("取消前"));
        rec.answerSave(Messages::Answer::Cancel);
        QVERIFY(!w.close());
        QCOMPARE(rec.records.size(), 3);
        for (const Messages::Record& r : rec.records)
            QCOMPARE(r.kind, Messages::Kind::SaveQuestion);
        QVERIFY(w.workbook().Modified);
        QCOMPARE(ReadWorkbook(dir.filePath("r.xlsx")).sheet(0).cell(1, 1).text, QStringLiteral("新标题"));
        rec.answerSave(Messages::Answer::No);
        QVERIFY(w.close());
    }
}

void TstMyRep::savingAsksBeforeLosing()
{
    Env env;
    Messages::Recorder rec;
    QTemporaryDir dir;
    const QString file = dir.filePath("r.xlsx");
    Workbook wb = Workbook::NewReportWorkbook();
    wb.sheet(0).at(1, 1) = Cell{Cell::Text, QStringLiteral("标题")};
    WriteWorkbook(wb, file);
    TfrmMyRep w(env.dm.Context());
    w.OpenFile(file);
    // As the reader leaves a file of another program that held a chart.
    w.workbook().notKept = QStringList{QStringLiteral("图表")};
    QAbstractItemModel* m = w.ff->model();
    m->setData(m->index(0, 0), QStringLiteral("新标题"), Qt::EditRole);

    // "否" keeps the file as it was, and the workbook modified.
    rec.answer(false);
    child<QAction>(&w, "mnuFileSave")->trigger();
    QCOMPARE(rec.records.size(), 1);
    QVERIFY2(rec.last().contains(QStringLiteral("图表")), qPrintable(rec.last()));
    QVERIFY(!rec.records.last().defaultYes);
    QCOMPARE(ReadWorkbook(file).sheet(0).cell(1, 1).text, QStringLiteral("标题"));
    QVERIFY(w.workbook().Modified);
    // Closing, "是" to saving and "否" to the loss: the window stays open.
    rec.clear();
    rec.answer(true);
    rec.answer(false);
    QVERIFY(!w.close());
    QCOMPARE(ReadWorkbook(file).sheet(0).cell(1, 1).text, QStringLiteral("标题"));
    // "是" saves; what was lost is not asked about again.
    rec.clear();
    rec.answer(true);
    child<QAction>(&w, "mnuFileSave")->trigger();
    QCOMPARE(ReadWorkbook(file).sheet(0).cell(1, 1).text, QStringLiteral("新标题"));
    rec.clear();
    m->setData(m->index(0, 0), QStringLiteral("三"), Qt::EditRole);
    child<QAction>(&w, "mnuFileSave")->trigger();
    QVERIFY2(rec.records.isEmpty(), qPrintable(rec.texts().join(';')));
    QCOMPARE(ReadWorkbook(file).sheet(0).cell(1, 1).text, QStringLiteral("三"));
}

void TstMyRep::designGenerateSavePrint()
{
    QFETCH(QString, engine);
    Env env(engine);
    Messages::Recorder rec;
    QTemporaryDir dir;
    TfrmMyRep w(env.dm.Context());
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

// Typed into the table or the edit bar: one undo step each, redo brings it back.
void TstMyRep::typingIsOneUndoStep()
{
    Env env;
    Messages::Recorder rec;
    TfrmMyRep w(env.dm.Context());
    w.chooseOpenFile = [] { return QString(); };
    w.show();
    QTest::qWait(20);
    QAbstractItemModel* m = w.ff->model();
    const QModelIndex b2 = m->index(1, 1);
    w.ff->setCurrentIndex(b2);
    w.ff->edit(b2);
    auto* editor = w.ff->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("123"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits on the next turn of the loop
    QCOMPARE(w.workbook().currentSheet().cell(2, 2).number, 123.0);
    QVERIFY(w.workbook().Modified);

    child<QAction>(&w, "mnuViewEdit")->setChecked(true);
    w.ff->setCurrentIndex(b2);
    w.edtBar->setText(QStringLiteral("=1+2"));
    QTest::keyClick(w.edtBar, Qt::Key_Return);
    QCOMPARE(w.workbook().currentSheet().cell(2, 2).number, 3.0);
    // The same content again changes nothing and keeps no step.
    w.edtBar->setText(QStringLiteral("=1+2"));
    QTest::keyClick(w.edtBar, Qt::Key_Return);

    QAction* undo = child<QAction>(&w, "mnuEditUndo");
    undo->trigger();
    QCOMPARE(w.workbook().currentSheet().cell(2, 2).kind, Cell::Number);
    QCOMPARE(w.workbook().currentSheet().cell(2, 2).number, 123.0);
    undo->trigger();
    QCOMPARE(w.workbook().currentSheet().cell(2, 2).kind, Cell::Empty);
    child<QAction>(&w, "mnuEditRedo")->trigger();
    QCOMPARE(w.workbook().currentSheet().cell(2, 2).number, 123.0);
    QCOMPARE(w.ff->model()->data(b2).toString(), QStringLiteral("123"));

    // Typed without Enter and closed: the entry counts, and the question is asked.
    rec.answer(false);
    child<QAction>(&w, "mnuFileNew")->trigger();
    rec.clear();
    w.ff->setCurrentIndex(m->index(0, 0));
    w.ff->edit(m->index(0, 0));
    QLineEdit* open = nullptr;
    for (QLineEdit* e : w.ff->viewport()->findChildren<QLineEdit*>())
        if (!e->isHidden())
            open = e; // closed editors linger hidden
    QVERIFY(open);
    open->setText(QStringLiteral("未按回车"));
    rec.answer(false);
    QVERIFY(w.close());
    QCOMPARE(rec.texts(), QStringList{"工作簿已修改，保存吗？"});
    QCOMPARE(w.workbook().currentSheet().cell(1, 1).text, QStringLiteral("未按回车"));
}

namespace {
// The window with B2:C3 selected on the template: numbers in B2, B3, C3, and C2 in 20 pt.
struct FormatEnv : Env {
    FormatEnv() : w(dm.Context())
    {
        Sheet& s = w.workbook().currentSheet();
        for (int r = 2; r <= 3; ++r)
            for (int c = 2; c <= 3; ++c)
                s.at(r, c) = Cell{Cell::Number, QString(), 1234.5 * r};
        CellStyle big;
        big.fontSize = 20;
        w.workbook().setCellStyle(s, 2, 3, big);
        CellStyle above;
        above.bottom = Border{BorderLine::Thick, NoColor};
        w.workbook().setCellStyle(s, 1, 2, above);
        w.ShowSheet(0);
        QAbstractItemModel* m = w.ff->model();
        w.ff->setCurrentIndex(m->index(1, 1));
        w.ff->selectionModel()->select(QItemSelection(m->index(1, 1), m->index(2, 2)), QItemSelectionModel::ClearAndSelect);
    }
    const CellStyle& style(int r, int c) { return w.workbook().cellStyle(w.workbook().currentSheet(), r, c); }
    TfrmMyRep w;
};
} // namespace

// Every page of the dialog reaches the selection in one undo step; what was
// left alone stays as each cell had it; the edges go where they belong.
void TstMyRep::formatCellsDialog()
{
    FormatEnv e;
    Messages::Recorder rec;
    ModalDriver drive([&](QWidget* w) {
        auto* d = qobject_cast<TfrmCellFormat*>(w);
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), QStringLiteral("单元格格式"));
        QStringList tabs;
        for (int i = 0; i < d->pages->count(); ++i)
            tabs << d->pages->tabText(i);
        QCOMPARE(tabs, (QStringList{"数字", "对齐", "字体", "边框", "填充", "保护"}));
        d->lstCategory->setCurrentRow(1); // 数值
        d->spnDecimals->setValue(1);
        QCOMPARE(d->edtFormat->text(), QStringLiteral("#,##0.0"));
        QCOMPARE(d->lblSample->text(), QStringLiteral("2,469.0"));
        d->cboHAlign->setCurrentIndex(2);
        d->chkMerge->click();
        d->chkBold->click();
        d->btnBorderOutline->click();
        d->chkTop->click(); // and the top taken away again
        QCOMPARE(d->chkTop->checkState(), Qt::Unchecked);
        d->cboFill->setCurrentIndex(d->cboFill->findText(QStringLiteral("浅黄")));
        emit d->cboFill->activated(d->cboFill->currentIndex());
        d->chkLocked->click();
        // A size that is no number is refused and the dialog stays.
        d->cboFontSize->setCurrentText(QStringLiteral("大"));
        d->btnOk->click();
        QCOMPARE(rec.last(), QStringLiteral("字号必须是1到409之间的数字"));
        QVERIFY(d->isVisible());
        d->cboFontSize->setCurrentText(QStringLiteral("14"));
        d->btnOk->click();
    });
    child<QAction>(&e.w, "mnuFormatCell")->trigger();
    QCOMPARE(drive.seen(), QStringLiteral("TfrmCellFormat"));

    for (int r = 2; r <= 3; ++r)
        for (int c = 2; c <= 3; ++c) {
            const CellStyle& st = e.style(r, c);
            QCOMPARE(st.numberFormat, QStringLiteral("#,##0.0"));
            QVERIFY(st.bold && !st.locked);
            QCOMPARE(st.fontSize, 14.0);
            QCOMPARE(st.hAlign, HAlign::Center);
            QCOMPARE(st.fill, 0xFFFFCC);
            QCOMPARE(st.top.line, BorderLine::None);
            QCOMPARE(st.bottom.line, r == 3 ? BorderLine::Thin : BorderLine::None);
            QCOMPARE(st.left.line, c == 2 ? BorderLine::Thin : BorderLine::None);
            QCOMPARE(st.right.line, c == 3 ? BorderLine::Thin : BorderLine::None);
        }
    QCOMPARE(e.style(1, 2).bottom.line, BorderLine::None); // the line above went with the top edge
    QCOMPARE(e.w.workbook().currentSheet().merges, (QList<CellRange>{{2, 2, 3, 3}}));
    QCOMPARE(e.w.ff->model()->data(e.w.ff->model()->index(1, 1)).toString(), QStringLiteral("2,469.0"));

    child<QAction>(&e.w, "mnuEditUndo")->trigger();
    QCOMPARE(e.style(2, 2), CellStyle{});
    QCOMPARE(e.style(2, 3).fontSize, 20.0);
    QCOMPARE(e.style(1, 2).bottom.line, BorderLine::Thick);
    QVERIFY(e.w.workbook().currentSheet().merges.isEmpty());

    // Only what was touched: bold alone keeps C2's own size.
    e.w.ff->selectionModel()->select(QItemSelection(e.w.ff->model()->index(1, 1), e.w.ff->model()->index(2, 2)),
                                     QItemSelectionModel::ClearAndSelect);
    ModalDriver bold([](QWidget* w) {
        auto* d = static_cast<TfrmCellFormat*>(w);
        QCOMPARE(d->chkTop->checkState(), Qt::PartiallyChecked); // a range starts with its edges as they are
        d->chkBold->click();
        d->btnOk->click();
    });
    child<QAction>(&e.w, "mnuFormatCell")->trigger();
    QVERIFY(e.style(2, 2).bold && e.style(2, 3).bold);
    QCOMPARE(e.style(2, 3).fontSize, 20.0);
    QCOMPARE(e.style(2, 2).fontSize, 0.0);
    QCOMPARE(e.style(1, 2).bottom.line, BorderLine::Thick);
}

// Sheet properties, page setup (what printing takes) and options, each a real
// dialog; refusals keep the dialog open; the page setup is saved with the file.
void TstMyRep::sheetPageAndOptionDialogs()
{
    Env env;
    Messages::Recorder rec;
    QTemporaryDir dir;
    TfrmMyRep w(env.dm.Context());
    w.workbook().insertSheet(1, QStringLiteral("3月"));
    w.ShowSheet(0);

    ModalDriver prop([&](QWidget* dw) {
        auto* d = qobject_cast<TfrmSheetProp*>(dw);
        QVERIFY(d);
        QCOMPARE(d->edtName->text(), QStringLiteral("模版"));
        d->edtName->setText(QStringLiteral("3月"));
        d->btnOk->click();
        QCOMPARE(rec.last(), QStringLiteral("工作表3月已存在"));
        d->edtName->setText(QStringLiteral("a/b"));
        d->btnOk->click();
        QVERIFY(rec.last().startsWith(QStringLiteral("工作表名称不能超过31个字符")));
        QVERIFY(d->isVisible());
        d->edtName->setText(QStringLiteral("模版"));
        d->chkGridLines->setChecked(false);
        d->chkZeroValues->setChecked(false);
        d->spnZoom->setValue(75);
        d->btnOk->click();
    });
    child<QAction>(&w, "mnuFormatTableProp")->trigger();
    QCOMPARE(prop.seen(), QStringLiteral("TfrmSheetProp"));
    const SheetSettings& st = w.workbook().sheet(0).settings;
    QVERIFY(!st.showGridLines && !st.showZeroValues);
    QCOMPARE(st.zoom, 75);
    QVERIFY(!w.ff->showGrid());
    QCOMPARE(w.cboScale->currentText(), QStringLiteral("75"));

    ModalDriver page([&](QWidget* dw) {
        auto* d = qobject_cast<TfrmPageSetup*>(dw);
        QVERIFY(d);
        d->rbLandscape->setChecked(true);
        d->spnLeft->setValue(2.54);
        d->chkFitWidth->setChecked(true);
        d->edtPrintArea->setText(QStringLiteral("A1:Z"));
        d->btnOk->click();
        QCOMPARE(rec.last(), QStringLiteral("打印区域输入错误"));
        d->edtPrintArea->setText(QStringLiteral("$b$2:a10"));
        d->btnOk->click();
    });
    child<QAction>(&w, "mnuFilePageSetup")->trigger();
    QCOMPARE(page.seen(), QStringLiteral("TfrmPageSetup"));
    PageSetup p = w.workbook().sheet(0).settings.page;
    QVERIFY(p.landscape && p.fitToWidth);
    QCOMPARE(p.marginLeft, 1.0);
    QCOMPARE(p.marginRight, PageSetup{}.marginRight); // untouched: exactly as stored
    QCOMPARE(p.printArea, (CellRange{2, 1, 10, 2}));
    QPrinter printer;
    ApplyPageSetup(w.workbook().sheet(0), &printer);
    QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Landscape);
    QCOMPARE(qRound(printer.pageLayout().margins(QPageLayout::Millimeter).left()), 25);

    // One undo step for each dialog.
    child<QAction>(&w, "mnuEditUndo")->trigger();
    QVERIFY(!w.workbook().sheet(0).settings.page.landscape);
    QVERIFY(!w.workbook().sheet(0).settings.showGridLines);
    child<QAction>(&w, "mnuEditRedo")->trigger();
    w.chooseSaveFile = [&] { return dir.filePath("p.xlsx"); };
    child<QAction>(&w, "mnuFileSave")->trigger();
    const Workbook back = ReadWorkbook(dir.filePath("p.xlsx"));
    QCOMPARE(back.sheet(0).settings.page.printArea, (CellRange{2, 1, 10, 2}));
    QVERIFY(back.sheet(0).settings.page.landscape && back.sheet(0).settings.page.fitToWidth);
    QVERIFY(!back.sheet(0).settings.showZeroValues);

    ModalDriver options([&](QWidget* dw) {
        auto* d = qobject_cast<TfrmRepOptions*>(dw);
        QVERIFY(d);
        QVERIFY(d->chkCommon->isChecked() && !d->chkEditBar->isChecked());
        QCOMPARE(d->cboDefFont->currentText(), QStringLiteral("宋体"));
        d->chkEditBar->setChecked(true);
        d->chkFormat->setChecked(false);
        d->cboDefSize->setCurrentText(QStringLiteral("10.5"));
        d->btnOk->click();
    });
    child<QAction>(&w, "mnuToolOption")->trigger();
    QCOMPARE(options.seen(), QStringLiteral("TfrmRepOptions"));
    QVERIFY(child<QAction>(&w, "mnuViewEdit")->isChecked() && !child<QAction>(&w, "mnuViewFormat")->isChecked());
    QCOMPARE(w.workbook().defaultFontSize, 10.5);
    QVERIFY(w.workbook().Modified);

    rec.clear();
    child<QAction>(&w, "A2")->trigger();
    QCOMPARE(rec.records.last().caption, QStringLiteral("关于"));
    QVERIFY(rec.last().startsWith(QStringLiteral("会计报表")));
    QVERIFY(rec.last().contains(QStringLiteral("0.")));
    rec.answer(false);
    w.close();
}

// The preview draws the sheet and saves the same pages as a PDF.
void TstMyRep::previewSavesPdf()
{
    Env env;
    Messages::Recorder rec;
    QTemporaryDir dir;
    TfrmMyRep w(env.dm.Context());
    w.workbook().currentSheet().at(1, 1) = Cell{Cell::Text, QStringLiteral("资产负债表")};
    w.choosePdfFile = [&] { return dir.filePath("r.pdf"); };
    ModalDriver preview([](QWidget* dw) {
        auto* pdf = dw->findChild<QAction*>(QStringLiteral("btnPdf"));
        QVERIFY(pdf);
        pdf->trigger();
    });
    child<QAction>(&w, "btnPreview")->trigger();
    QCOMPARE(preview.seen(), QStringLiteral("preview"));
    QVERIFY(QFileInfo(dir.filePath("r.pdf")).size() > 500);
    QVERIFY(rec.records.isEmpty());
}

// The insert-cells and delete-cells dialogs: the chosen direction, and a cancel that changes nothing.
void TstMyRep::insertAndDeleteCells()
{
    Env env;
    Messages::Recorder rec;
    TfrmMyRep w(env.dm.Context());
    Sheet& s = w.workbook().currentSheet();
    s.at(2, 2) = Cell{Cell::Text, QStringLiteral("B2")};
    s.at(2, 3) = Cell{Cell::Text, QStringLiteral("C2")};
    w.ShowSheet(0);
    w.workbook().Modified = false;
    auto text = [&](int r, int c) { return w.workbook().currentSheet().cell(r, c).text; };
    QAbstractItemModel* m = w.ff->model();
    w.ff->setCurrentIndex(m->index(1, 1));

    ModalDriver cancel([](QWidget* d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("插入"));
        d->findChild<QRadioButton*>("rbCols")->click();
        d->findChild<QPushButton*>("btnCancel")->click();
    });
    child<QAction>(&w, "mnuInsertCell")->trigger();
    QCOMPARE(cancel.seen(), QStringLiteral("TfrmShiftCells"));
    QCOMPARE(text(2, 2), QStringLiteral("B2"));
    QVERIFY(!w.workbook().Modified);

    ModalDriver down([](QWidget* d) {
        QCOMPARE(d->findChild<QRadioButton*>("rbUpDown")->text(), QStringLiteral("活动单元格下移"));
        QVERIFY(d->findChild<QRadioButton*>("rbUpDown")->isChecked());
        d->findChild<QPushButton*>("btnOk")->click();
    });
    child<QAction>(&w, "mnuInsertCell")->trigger();
    QCOMPARE(text(3, 2), QStringLiteral("B2"));
    QCOMPARE(text(2, 3), QStringLiteral("C2"));

    // "删除(&D)" on one cell: the delete-cells dialog; the cells to the right move left.
    w.ff->setCurrentIndex(m->index(2, 1));
    w.ff->selectionModel()->select(m->index(2, 1), QItemSelectionModel::ClearAndSelect);
    ModalDriver left([](QWidget* d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("删除"));
        d->findChild<QRadioButton*>("rbSideways")->click();
        d->findChild<QPushButton*>("btnOk")->click();
    });
    child<QAction>(&w, "mnuEditDel")->trigger();
    QCOMPARE(left.seen(), QStringLiteral("TfrmShiftCells"));
    QVERIFY(text(3, 2).isEmpty());
    QCOMPARE(text(2, 3), QStringLiteral("C2"));
    child<QAction>(&w, "mnuEditUndo")->trigger();
    QCOMPARE(text(3, 2), QStringLiteral("B2"));
}

// Find moves from cell to cell and wraps round; replace changes every match as one step.
void TstMyRep::findAndReplace()
{
    Env env;
    Messages::Recorder rec;
    TfrmMyRep w(env.dm.Context());
    Sheet& s = w.workbook().currentSheet();
    s.at(1, 1) = Cell{Cell::Text, QStringLiteral("现金")};
    s.at(2, 3) = Cell{Cell::Text, QStringLiteral("?jqm(\"1001\")+jqm(\"1001\")")};
    s.at(4, 2) = Cell{Cell::Text, QStringLiteral("jqm")};
    w.ShowSheet(0);
    w.ff->setCurrentIndex(w.ff->model()->index(0, 0));

    QStringList visited;
    ModalDriver find([&](QWidget* d) {
        auto* f = qobject_cast<TfrmSheetFind*>(d);
        QVERIFY(f && !f->btnReplaceAll->isVisibleTo(f));
        f->edtFind->setText(QStringLiteral("JQM"));
        for (int i = 0; i < 3; ++i) {
            f->btnNext->click();
            visited << CellName(w.ff->currentIndex().row() + 1, w.ff->currentIndex().column() + 1);
        }
        f->chkWhole->setChecked(true);
        f->btnNext->click();
        visited << CellName(w.ff->currentIndex().row() + 1, w.ff->currentIndex().column() + 1);
        f->edtFind->setText(QStringLiteral("1002"));
        f->btnNext->click();
        f->btnClose->click();
    });
    child<QAction>(&w, "mnuEditFind")->trigger();
    QCOMPARE(visited, (QStringList{"C2", "B4", "C2", "B4"}));
    QCOMPARE(rec.last(), QStringLiteral("找不到“1002”"));

    ModalDriver replace([&](QWidget* d) {
        auto* f = static_cast<TfrmSheetFind*>(d);
        f->edtFind->setText(QStringLiteral("1001"));
        f->edtReplace->setText(QStringLiteral("1002"));
        f->btnReplaceAll->click();
        f->btnClose->click();
    });
    child<QAction>(&w, "mnuEditReplace")->trigger();
    QCOMPARE(rec.last(), QStringLiteral("已替换1个单元格"));
    QCOMPARE(w.workbook().currentSheet().cell(2, 3).text, QStringLiteral("?jqm(\"1002\")+jqm(\"1002\")"));
    child<QAction>(&w, "mnuEditUndo")->trigger();
    QCOMPARE(w.workbook().currentSheet().cell(2, 3).text, QStringLiteral("?jqm(\"1001\")+jqm(\"1001\")"));

    // 定位: a cell or a range; anything else is refused.
    auto goTo = [&](const QString& where) {
        ModalDriver d([&](QWidget* dlg) {
            dlg->findChild<QLineEdit*>()->setText(where);
            static_cast<QDialog*>(dlg)->accept();
        });
        child<QAction>(&w, "mnuEditLocate")->trigger();
    };
    goTo(QStringLiteral("$d$3:b7"));
    QCOMPARE(w.Selection(), (CellRange{3, 2, 7, 4}));
    goTo(QStringLiteral("第三行"));
    QCOMPARE(rec.last(), QStringLiteral("引用位置输入错误"));
    QCOMPARE(w.Selection(), (CellRange{3, 2, 7, 4}));
}

void TstMyRep::narrowNumbers_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("fits as it is") << "" << 12.5 << "12.5";
    QTest::newRow("general form gives up decimals") << "" << 728470.02 << "728470";
    QTest::newRow("a format keeps its figures or shows ###") << "#,##0.00" << 728470.02 << "###";
    QTest::newRow("too many digits even without decimals") << "" << 123456789012.0 << "###";
}

// A number wider than its cell never shows cut off: fewer decimals or "###".
void TstMyRep::narrowNumbers()
{
    QFETCH(QString, format);
    QFETCH(double, value);
    QFETCH(QString, shown);
    Workbook wb;
    Sheet& s = wb.sheet(0);
    s.at(1, 1) = Cell{Cell::Number, QString(), value};
    CellStyle st;
    st.numberFormat = format;
    wb.setCellStyle(s, 1, 1, st);
    SheetModel model(wb);
    struct Probe : SheetDelegate {
        using SheetDelegate::SheetDelegate;
        using SheetDelegate::initStyleOption;
    } delegate(wb, &model);
    QStyleOptionViewItem option;
    option.font = QFont(QStringLiteral("DejaVu Sans"));
    option.font.setPixelSize(16);
    option.rect = QRect(0, 0, QFontMetrics(option.font).horizontalAdvance(QStringLiteral("7284700")) + 8, 20);
    option.features = QStyleOptionViewItem::WrapText; // as the table asks; the cell's format decides
    delegate.initStyleOption(&option, model.index(0, 0));
    QVERIFY(!(option.features & QStyleOptionViewItem::WrapText));
    QVERIFY2(option.text.startsWith(shown) && (shown != "###" || option.text.count('#') == option.text.size()), qPrintable(option.text));
}

QTEST_MAIN(TstMyRep)
#include "tst_myrep.moc"
