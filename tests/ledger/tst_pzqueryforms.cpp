#include <QtTest>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QProcess>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include "common/config.h"
#include "common/posting.h"
#include "common/routines.h"
#include "common/widgets/gridexport.h"
#include "common/widgets/gridprint.h"
#include "common/widgets/messages.h"
#include "common/widgets/vgrid.h"
#include "ledger/shell/dmmain.h"
#include "ledger/shell/forms/frmmain.h"
#include "ledger/shell/forms/ledgercommands.h"
#include "ledger/vouchers/forms/frmpz2.h"
#include "ledger/vouchers/forms/frmpzquery.h"
#include "ledger/vouchers/forms/frmpzquerysel.h"
#include "ledger/vouchers/forms/frmpzsum.h"
#include "tests/support/ledgerfixture.h"
#include "tests/support/modaldriver.h"
#include "tests/support/testsupport.h"

// The voucher list and the summary as a book-keeper meets them on the
// demonstration set: through the main window's commands, the kept filter
// dialog, batch review, the voucher view and posting afterwards.
class TstPzQueryForms : public QObject {
    Q_OBJECT
private slots:
    void reviewRoad_data() { TestEnv::addEngineRows(); }
    void reviewRoad();
    void filterDialog_data() { TestEnv::addEngineRows(); }
    void filterDialog();
    void filterPeriodsMoveDates_data() { TestEnv::addEngineRows(); }
    void filterPeriodsMoveDates();
    void pagesAndColumns_data() { TestEnv::addEngineRows(); }
    void pagesAndColumns();
    void summary_data() { TestEnv::addEngineRows(); }
    void summary();
};

namespace {
using Messages::Kind;

struct Demo : LedgerFixture {
    explicit Demo(const QString& engine) : LedgerFixture(engine)
    {
        year = dm.conZt.scalar("select max(xyear) from zz_pzmaster").toInt();
        dm.session = TestFixture::session({4, 2, 2}, year);
        dm.session.BusinessDate = QString("%1-03-25").arg(year);
        dm.session.OperatorName = QStringLiteral("李主管");
    }
    int count(const QString& sql) { return dm.conZt.scalar(sql).toInt(); }
    int year = 0;
};

template <class W>
W* newest(TfrmMain& w)
{
    const QList<QMdiSubWindow*> subs = w.MDIClient->subWindowList(QMdiArea::CreationOrder);
    for (qsizetype i = subs.size() - 1; i >= 0; --i)
        if (auto* x = qobject_cast<W*>(subs[i]->widget()))
            return x;
    return nullptr;
}

// Runs the command with the filter dialog answered by setUp and OK.
template <class Sel>
void runWithFilter(TfrmMain& w, const char* command, const std::function<void(Sel&)>& setUp = {})
{
    ModalDriver ok([&](QWidget* dlg) {
        auto* sel = qobject_cast<Sel*>(dlg);
        QVERIFY(sel);
        if (setUp)
            setUp(*sel);
        sel->btnOk->click();
    });
    w.RunCommand(command);
    QVERIFY(!ok.seen().isEmpty());
}

// The window's "导出" with the file dialog answered by fileName; the sheet's XML as written.
QString exportedSheet(QAction* exportCommand, const QString& fileName)
{
    ModalDriver save([&](QWidget* dlg) {
        auto* fd = qobject_cast<QFileDialog*>(dlg);
        QVERIFY(fd);
        fd->selectFile(fileName);
        static_cast<QDialog*>(fd)->accept();
    });
    exportCommand->trigger();
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), fileName, QStringLiteral("xl/worksheets/sheet1.xml")});
    unzip.waitForFinished(30000);
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

// The title in A1 and the period line in A2, above the table, as a book's export has them.
bool headedBy(const QString& xml, const QString& title, const QString& periodLine)
{
    const auto cell = [&](const QString& ref, const QString& text) {
        return QRegularExpression(QStringLiteral("<c r=\"%1\"[^>]*><is><t>%2</t>").arg(ref, QRegularExpression::escape(text)))
            .match(xml)
            .hasMatch();
    };
    return cell("A1", title) && cell("A2", periodLine);
}
} // namespace

void TstPzQueryForms::reviewRoad()
{
    QFETCH(QString, engine);
    Demo d(engine);
    Messages::Recorder rec;
    TfrmMain w(d.dm, LedgerMenus());
    w.show();
    const int march = d.count("select count(*) from zz_pzmaster where xmonth=3");
    QVERIFY(march > 0);

    // "凭证审核" opens on the business month: March.
    runWithFilter<TfrmPzQuerySel>(w, "mnuPzCheck");
    TfrmPzQuery* list = newest<TfrmPzQuery>(w);
    QVERIFY(list);
    QCOMPARE(list->windowTitle(), QStringLiteral("凭证列表"));
    QCOMPARE(list->pnlTitle->text(), QStringLiteral("凭证审核"));
    QCOMPARE(list->lblTitle->text(),
             QString("单位：%1        会计期：%2年第3期").arg(ReadParam(d.dm.conZt, 18)).arg(d.year));
    QVERIFY(list->btnCheckAll->isVisible() && list->btnUnCheckAll->isVisible());
    QCOMPARE(list->grid->rowCount(), march);
    QVERIFY(list->grid->displayText(0, VoucherListModel::Jhjje).contains('.'));

    // Every March voucher of the demonstration set is reviewed: "批弃" takes them back, "批审" again.
    list->grid->view()->setCurrentIndex(list->qryM->index(5, 0));
    const qint64 sixth = list->qryM->PidAt(5);
    rec.clear();
    list->btnUnCheckAll->trigger();
    QCOMPARE(rec.texts(), (QStringList{"确认要弃审吗？", QString("弃审完毕，共 %1 张凭证").arg(march)}));
    QCOMPARE(d.count("select count(*) from zz_pzmaster where xmonth=3 and checkflag=0 and checkpsn=''"), march);
    QCOMPARE(list->qryM->PidAt(list->grid->view()->currentIndex().row()), sixth); // back on the same voucher
    rec.clear();
    rec.answer(false);
    list->btnCheckAll->trigger();
    QCOMPARE(rec.texts(), QStringList{"确认要审核吗？"});
    QCOMPARE(d.count("select count(*) from zz_pzmaster where xmonth=3 and checkflag=1"), 0);
    rec.clear();
    list->btnCheckAll->trigger();
    QCOMPARE(rec.last(), QString("审核完毕，共 %1 张凭证").arg(march));
    QCOMPARE(d.count("select count(*) from zz_pzmaster where xmonth=3 and checkflag=1 and checkpsn='李主管'"), march);
    rec.clear();
    list->btnCheckAll->trigger();
    QCOMPARE(rec.last(), QStringLiteral("没有需要审核的凭证"));

    // "凭证" and a double click open the view window in review mode on the row's voucher.
    ModalDriver view([&](QWidget* dlg) {
        auto* pz2 = qobject_cast<TfrmPz2*>(dlg);
        QVERIFY(pz2);
        QCOMPARE(pz2->Mode, 1);
        QCOMPARE(pz2->currentPid(), sixth);
        QVERIFY(pz2->btnUnCheck->isEnabled());
    });
    list->btnPz->trigger();
    QCOMPARE(view.seen(), QStringLiteral("TfrmPz2"));

    // Posting then takes every voucher of March.
    QCOMPARE(Posting::PostPeriod(d.dm.conZt, TestLayout(), d.year, 3, "李主管"), march);

    // "凭证查询" starts from the kept dialog with its entries; posted vouchers stay reviewed on "批弃".
    runWithFilter<TfrmPzQuerySel>(w, "mnuPzQuery", [](TfrmPzQuerySel& sel) {
        QCOMPARE(sel.cboMonth->currentText(), QStringLiteral("3"));
        sel.cboReg->setCurrentIndex(2);
    });
    TfrmPzQuery* query = newest<TfrmPzQuery>(w);
    QVERIFY(query && query != list);
    QCOMPARE(query->pnlTitle->text(), QStringLiteral("凭证查询"));
    QVERIFY(!query->btnCheckAll->isVisible() && !query->btnUnCheckAll->isVisible());
    QCOMPARE(query->grid->rowCount(), march);
    rec.clear();
    list->btnUnCheckAll->trigger();
    QCOMPARE(rec.last(), QStringLiteral("没有需要弃审的凭证"));
    QCOMPARE(d.count("select count(*) from zz_pzmaster where xmonth=3 and checkflag=1"), march);

    // Its export carries the title and the period line above the vouchers.
    QTemporaryDir out;
    const QString xml = exportedSheet(query->btnExport, out.filePath("list.xlsx"));
    QVERIFY2(headedBy(xml, QStringLiteral("凭证查询"), query->lblTitle->text()), qPrintable(xml.left(1500)));
    QVERIFY(xml.contains(query->grid->displayText(0, VoucherListModel::Pzno)));
}

void TstPzQueryForms::filterDialog()
{
    QFETCH(QString, engine);
    Demo d(engine);
    Messages::Recorder rec;
    TfrmMain w(d.dm, LedgerMenus());
    w.show();
    WriteIniString("PzQuerySel", "ShowDetail", "0");
    {
        TfrmPzQuerySel sel(d.dm.Context());
        QVERIFY(!sel.chkDetail->isChecked());
        QCOMPARE(sel.edtSDT->text(), QString("%1-03-01").arg(d.year));
        QCOMPARE(sel.edtEDT->text(), QString("%1-03-31").arg(d.year));
        QCOMPARE(sel.cboPztp->itemText(0), QStringLiteral("全部"));
        QVERIFY(sel.cboPsnDj->findText(QStringLiteral("张会计")) > 0);
        sel.chkDetail->click();
        QCOMPARE(ReadIniString("PzQuerySel", "ShowDetail"), QStringLiteral("1"));
    }
    TfrmPzQuerySel sel(d.dm.Context());
    QVERIFY(sel.chkDetail->isChecked());

    // A number that is not digits is refused and the dialog stays as typed.
    sel.show();
    sel.edtPzno2->setText("5 or 1=1");
    sel.btnOk->click();
    QCOMPARE(rec.records.size(), 1);
    QCOMPARE(rec.records[0].kind, Kind::Refusal);
    QCOMPARE(sel.result(), int(QDialog::Rejected));
    QVERIFY(sel.isVisible());
    QCOMPARE(sel.edtPzno2->text(), QStringLiteral("5 or 1=1"));
    // The field itself takes digits only.
    sel.edtPzno->clear();
    QTest::keyClicks(sel.edtPzno, "1a2'");
    QCOMPARE(sel.edtPzno->text(), QStringLiteral("12"));

    // Periods 1 to 3, the preparer with a quote in the name, lines shown.
    d.dm.conZt.exec("update zz_pzmaster set djpsn='O''Neil' where pid=2");
    sel.edtPzno->clear();
    sel.edtPzno2->clear();
    sel.cboMonth->setCurrentIndex(0);
    sel.edtSDT->setDate(QDate(d.year, 1, 1));
    sel.cboPsnDj->setCurrentText("O'Neil");
    sel.btnOk->click();
    QCOMPARE(sel.result(), int(QDialog::Accepted));
    QCOMPARE(sel.TitleText, QString("单位：%1        会计期：%2年第1期～第3期").arg(ReadParam(d.dm.conZt, 18)).arg(d.year));
    TfrmPzQuery list(d.dm.Context());
    list.OpenFromSelection(sel);
    const int lines = d.count("select count(*) from zz_pzdetail where pid=2");
    QVERIFY(lines > 1);
    QCOMPARE(list.grid->rowCount(), lines);
    QCOMPARE(list.qryM->Vouchers(), QList<qint64>{2});
}

void TstPzQueryForms::filterPeriodsMoveDates()
{
    QFETCH(QString, engine);
    Demo d(engine);
    TfrmPzQuerySel sel(d.dm.Context());
    sel.show();
    const int y = d.year;
    // The periods carry their dates: the first period its first day, the last its last.
    sel.cboMonth2->setCurrentIndex(4);
    QCOMPARE(sel.edtEDT->date(), QDate(y, 5, 31));
    QCOMPARE(sel.edtSDT->date(), QDate(y, 3, 1));
    sel.cboMonth->setCurrentIndex(1);
    QCOMPARE(sel.edtSDT->date(), QDate(y, 2, 1));
    QCOMPARE(sel.edtEDT->date(), QDate(y, 5, 31));
    // A date chooses its period and stays as typed.
    sel.edtSDT->setDate(QDate(y, 1, 15));
    QCOMPARE(sel.cboMonth->currentIndex(), 0);
    QCOMPARE(sel.edtSDT->date(), QDate(y, 1, 15));
    sel.edtEDT->setDate(QDate(y, 4, 10));
    QCOMPARE(sel.cboMonth2->currentIndex(), 3);
    QCOMPARE(sel.edtEDT->date(), QDate(y, 4, 10));
    // A day of no period of the year leaves the period alone.
    sel.edtEDT->setDate(QDate(y + 1, 2, 1));
    QCOMPARE(sel.cboMonth2->currentIndex(), 3);
    // By keyboard as well: the list's arrow moves the date.
    sel.cboMonth->setFocus();
    QTest::keyClick(sel.cboMonth, Qt::Key_Down);
    QCOMPARE(sel.cboMonth->currentIndex(), 1);
    QCOMPARE(sel.edtSDT->date(), QDate(y, 2, 1));

    // What OK hands the list: the periods and dates as they now stand.
    sel.cboMonth2->setCurrentIndex(2);
    sel.btnOk->click();
    QCOMPARE(sel.result(), int(QDialog::Accepted));
    QCOMPARE(sel.Filter.monthFrom, 2);
    QCOMPARE(sel.Filter.monthTo, 3);
    QCOMPARE(sel.Filter.dateFrom, QDate(y, 2, 1));
    QCOMPARE(sel.Filter.dateTo, QDate(y, 3, 31));
}

void TstPzQueryForms::pagesAndColumns()
{
    QFETCH(QString, engine);
    Demo d(engine);
    Messages::Recorder rec;
    // 450 more vouchers of one line each in April, past two pages of rows.
    Transaction t(d.dm.conZt);
    for (int i = 1; i <= 450; ++i) {
        const qint64 pid = 1000 + i;
        d.dm.conZt.exec("insert into zz_pzmaster(pid,xyear,xmonth,pztp,pzno,djdate,djpsn) values(?,?,4,'1',?,?,'张会计')",
                        {pid, d.year, ZeroPad(i, 4), QString("%1-04-10").arg(d.year)});
        d.dm.conZt.exec("insert into zz_pzdetail(pid,xh,brief,kmcode,jje,dje) values(?,1,?,'1001',?,0)",
                        {pid, QString("第%1笔").arg(i), double(i)});
    }
    t.commit();
    WriteIniString("PzQuery", "col12", "0"); // 科目名称 switched off in the column setup

    TfrmPzQuery list(d.dm.Context());
    list.qryM->KeyChunk = 150;
    VoucherFilter f;
    f.monthFrom = f.monthTo = 4;
    f.dateFrom = QDate(d.year, 4, 1);
    f.dateTo = QDate(d.year, 4, 30);
    f.showDetail = true;
    list.OpenList(f);
    list.ShowDetailColumns(true);
    list.resize(900, 400);
    list.show();
    QApplication::processEvents();
    // The list opens on its first chunk of keys and grows as its last row is reached.
    QCOMPARE(list.grid->rowCount(), 150);
    QVERIFY(list.qryM->PagesHeld() <= 1); // only what is on the screen was read
    QCOMPARE(list.grid->displayText(149, VoucherListModel::Brief), QStringLiteral("第150笔"));
    list.grid->view()->scrollToBottom();
    QApplication::processEvents();
    QCOMPARE(list.grid->rowCount(), 300);
    // The first page was read short, at the chunk's end: its rows past it are read now.
    QCOMPARE(list.grid->displayText(160, VoucherListModel::Brief), QStringLiteral("第161笔"));
    QCOMPARE(list.grid->displayText(201, VoucherListModel::Brief), QStringLiteral("第202笔"));
    QVERIFY(list.grid->isColumnVisible(VoucherListModel::Brief));
    QVERIFY(!list.grid->isColumnVisible(VoucherListModel::Kmname));

    // Print and export render every row, the keys left read first.
    QTemporaryDir out;
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(out.filePath("list.pdf"));
    GridPrintOptions o;
    o.PageTitle = list.pnlTitle->text();
    QVERIFY(RenderGrid(list.grid, o, &printer) > 1);
    QCOMPARE(list.grid->rowCount(), 450);
    QCOMPARE(list.qryM->PagesHeld(), 3); // all 450 rows
    QCOMPARE(list.grid->displayText(449, VoucherListModel::Brief), QStringLiteral("第450笔"));
    QCOMPARE(list.grid->displayText(449, VoucherListModel::Pzno), QStringLiteral("0450"));
    QCOMPARE(list.grid->displayText(449, VoucherListModel::Jje), QStringLiteral("450.00"));
    list.OpenList(f);
    WriteGridXlsx(list.grid, out.filePath("list.xlsx"));
    QCOMPARE(list.grid->rowCount(), 450);
    QVERIFY(QFileInfo(out.filePath("list.xlsx")).size() > 5000);

    // Ctrl+End goes to the last row of the list, not of the keys read so far.
    list.OpenList(f);
    list.grid->view()->setCurrentIndex(list.qryM->index(0, VoucherListModel::Brief));
    QTest::keyClick(list.grid->view(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(list.grid->rowCount(), 450);
    QCOMPARE(list.grid->view()->currentIndex().row(), 449);

    // Going to a voucher past the keys read reads on to it.
    list.OpenList(f);
    QCOMPARE(list.qryM->RowOfVoucher(1440), 439);
    QCOMPARE(list.qryM->PidAt(439), qint64(1440));

    // A voucher deleted after its key was read keeps its row, empty, until the list is read again.
    QCOMPARE(list.qryM->PidAt(449), qint64(1450));
    DeleteVoucher(d.dm.conZt, 1300);
    QCOMPARE(list.grid->rowCount(), 450);
    QCOMPARE(list.grid->displayText(299, VoucherListModel::Brief), QString());
    QCOMPARE(list.grid->displayText(300, VoucherListModel::Brief), QStringLiteral("第301笔"));
    // One deleted before its key was read is simply not in the list.
    list.OpenList(f);
    QCOMPARE(list.grid->rowCount(), 150);
    DeleteVoucher(d.dm.conZt, 1400);
    list.qryM->FetchAll();
    QCOMPARE(list.grid->rowCount(), 448);
    QCOMPARE(list.grid->displayText(299, VoucherListModel::Brief), QStringLiteral("第301笔"));
    QCOMPARE(list.grid->displayText(398, VoucherListModel::Brief), QStringLiteral("第401笔"));
    QCOMPARE(list.grid->displayText(447, VoucherListModel::Brief), QStringLiteral("第450笔"));
    QVERIFY(rec.records.isEmpty());

    // A list of vouchers hides every line column, whatever the setup says.
    list.ShowDetailColumns(false);
    for (int c = VoucherListModel::FirstLineColumn; c < VoucherListModel::ColumnCount; ++c)
        QVERIFY(!list.grid->isColumnVisible(c));
    QVERIFY(list.grid->isColumnVisible(VoucherListModel::Djpsn));
    QVERIFY(rec.records.isEmpty());
}

void TstPzQueryForms::summary()
{
    QFETCH(QString, engine);
    Demo d(engine);
    Messages::Recorder rec;
    TfrmMain w(d.dm, LedgerMenus());
    w.show();
    Posting::PostPeriod(d.dm.conZt, TestLayout(), d.year, 1, "李主管");
    QCOMPARE(d.count("select count(*) from zz_pzmaster where xmonth=1 and regflag<>1"), 0);

    // January: its first-level rows are the posted month rows of those accounts, and they balance.
    runWithFilter<TfrmPzSumSel>(w, "mnuPzSum", [&](TfrmPzSumSel& sel) {
        sel.edtSDT->setDate(QDate(d.year, 1, 1));
        sel.edtEDT->setDate(QDate(d.year, 1, 31));
        sel.cboReg->setCurrentIndex(2);
    });
    TfrmPzSum* sum = newest<TfrmPzSum>(w);
    QVERIFY(sum);
    QCOMPARE(sum->windowTitle(), QStringLiteral("凭证汇总"));
    QCOMPARE(sum->pnlTitle->text(), QStringLiteral("凭证汇总表"));
    QCOMPARE(sum->lblTitle->text(), QString("单位：%1        凭证日期：%2-01-01～%2-01-31").arg(ReadParam(d.dm.conZt, 18)).arg(d.year));
    QVERIFY(sum->grid->rowCount() > 2);
    for (int r = 0; r < sum->grid->rowCount(); ++r) {
        const QString code = sum->grid->value(r, 0).toString();
        QCOMPARE(code.size(), 4);
        QVERIFY(!sum->grid->value(r, 1).toString().isEmpty());
        Query q = d.dm.conZt.exec("select jje,dje from zz_kmye where xyear=? and xmonth=1 and kmcode=?", {d.year, code});
        QVERIFY2(q.next(), qPrintable(code));
        QCOMPARE(sum->grid->displayText(r, 2), FormatFloat("0.00;;#", q.d(0)));
        QCOMPARE(sum->grid->displayText(r, 3), FormatFloat("0.00;;#", q.d(1)));
    }
    QCOMPARE(sum->grid->footerText(1), QStringLiteral("合计："));
    QVERIFY(sum->grid->footerText(2) != QStringLiteral("0.00"));
    QCOMPARE(sum->grid->footerText(2), sum->grid->footerText(3));
    QTemporaryDir out;
    const QString xml = exportedSheet(sum->btnExport, out.filePath("sum.xlsx"));
    QVERIFY2(headedBy(xml, QStringLiteral("凭证汇总表"), QString("单位：%1        凭证日期：%2-01-01～%2-01-31").arg(ReadParam(d.dm.conZt, 18)).arg(d.year)),
             qPrintable(xml.left(1500)));

    // "查询" with a range of no vouchers: an empty sheet whose totals read 0.00.
    ModalDriver again([&](QWidget* dlg) {
        auto* sel = qobject_cast<TfrmPzSumSel*>(dlg);
        sel->edtSDT->setDate(QDate(d.year, 6, 1));
        sel->edtEDT->setDate(QDate(d.year, 6, 30));
        sel->btnOk->click();
    });
    sum->btnQuery->trigger();
    QCOMPARE(sum->grid->rowCount(), 0);
    QCOMPARE(sum->grid->footerText(2), QStringLiteral("0.00"));
    QCOMPARE(sum->grid->footerText(3), QStringLiteral("0.00"));
    QVERIFY(rec.records.isEmpty());
}

QTEST_MAIN(TstPzQueryForms)
#include "tst_pzqueryforms.moc"
