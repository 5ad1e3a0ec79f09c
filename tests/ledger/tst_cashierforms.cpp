#include <QtTest>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

#include "common/widgets/messages.h"
#include "common/widgets/vgrid.h"
#include "ledger/cashier/forms/frmbankrecon.h"
#include "ledger/cashier/forms/frmcashjournal.h"
#include "tests/ledger/cashierfixture.h"
#include "tests/support/ledgerfixture.h"

// The cashier's windows over the hand-worked January: they show what the core
// computes and pass the user's choices to it.
class TstCashierForms : public QObject {
    Q_OBJECT
private slots:
    void journalWindow();
    void reconcileWindow();
    void statementNeedsItsRight();
};

namespace {

struct Env : LedgerFixture {
    explicit Env() : LedgerFixture("sqlite", LedgerFixture::Empty, {4, 2})
    {
        CashierFixture::build(dm.conZt);
        dm.session.BusinessDate = "2026-01-31";
    }
};

QStringList row(const VGrid* grid, int r)
{
    QStringList out;
    for (int c : grid->visibleColumns())
        out << grid->displayText(r, c);
    return out;
}

void select(VGrid* grid, const QList<int>& rows)
{
    QItemSelectionModel* s = grid->view()->selectionModel();
    s->clearSelection();
    for (int r : rows)
        s->select(grid->view()->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// The rows of the grid whose visible text contains the text.
QList<int> rowsWith(const VGrid* grid, const QString& text)
{
    QList<int> out;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (row(grid, r).join('|').contains(text))
            out << r;
    return out;
}

} // namespace

void TstCashierForms::journalWindow()
{
    Env env;
    TfrmCashJournal w(env.dm.Context(), true);
    w.ShowJournal({"100201", QDate(2026, 1, 1), QDate(2026, 1, 5), true});
    QCOMPARE(w.grid->rowCount(), 8);
    QCOMPARE(row(w.grid, 1), QStringList({"1", "3", "记", "1", "提取现金", "现金支票", "1001", "1001 库存现金", "", "5000.00", "借",
                                          "45000.00"}));
    QCOMPARE(row(w.grid, 5).mid(4), QStringList({"本日合计", "", "", "", "30000.00", "8000.00", "借", "67000.00"}));
    QCOMPARE(w.pnlTitle->text(), QString("100201-银行存款_工商银行 银行日记账"));
    // The cash journal leaves the settlement columns out.
    TfrmCashJournal cash(env.dm.Context(), false);
    cash.ShowJournal({"1001", QDate(2026, 1, 1), QDate(2026, 1, 31), true});
    QCOMPARE(cash.grid->visibleColumns().size(), 10);
}

void TstCashierForms::reconcileWindow()
{
    Env env;
    Messages::Recorder rec;
    Messages::SetSink(&rec);
    TfrmBankRecon w(env.dm.Context());
    w.cboKm->setCurrentIndex(w.cboKm->findData("100201"));
    w.Refresh();
    QCOMPARE(w.gridBook->rowCount(), 12);
    QCOMPARE(w.gridStmt->rowCount(), 0);

    // The statement from a file in the bank's layout, with the bank's year-start balance.
    QTemporaryDir dir;
    QFile f(dir.filePath("jan.csv"));
    f.open(QIODevice::WriteOnly);
    f.write("日期,结算方式,结算号,借方,贷方,摘要\n");
    for (const CashierFixture::S& l : CashierFixture::statement())
        f.write(QString("%1,,%2,%3,%4,%5\n").arg(l.date, l.jsno).arg(l.debit).arg(l.credit).arg(l.brief).toUtf8());
    f.close();
    w.ImportFile(f.fileName(), Cashier::StatementMapping());
    QCOMPARE(rec.last(), QString("导入成功，共 10 行"));
    QCOMPARE(w.gridStmt->rowCount(), 10);
    w.edtOpening->setText("50,000.00");
    w.SaveOpening();

    w.btnAuto->trigger();
    QCOMPARE(rec.last(), QString("自动对账完成，新对上 6 笔"));
    QCOMPARE(w.gridStmt->rowCount(), 4);
    QCOMPARE(w.gridBook->rowCount(), 6);

    // The deposit slip by hand: the statement's 4,300.00 with the three lines of 记-9.
    select(w.gridStmt, rowsWith(w.gridStmt, "4300.00"));
    select(w.gridBook, rowsWith(w.gridBook, "记-9"));
    w.btnMatch->trigger();
    QCOMPARE(w.gridStmt->rowCount(), 3);
    QCOMPARE(w.gridBook->rowCount(), 3);
    // Different amounts: asked, and answered no, nothing is matched.
    select(w.gridStmt, rowsWith(w.gridStmt, "4550.00"));
    select(w.gridBook, rowsWith(w.gridBook, "记-8"));
    rec.answer(false);
    w.btnMatch->trigger();
    QCOMPARE(rec.records.last().kind, Messages::Kind::Question);
    QCOMPARE(w.gridStmt->rowCount(), 3);

    // Every line with its match, and a match undone.
    w.chkAll->setChecked(true);
    QCOMPARE(w.gridStmt->rowCount(), 10);
    select(w.gridBook, rowsWith(w.gridBook, "记-9").mid(0, 1));
    select(w.gridStmt, {});
    w.btnUnmatch->trigger();
    w.chkAll->setChecked(false);
    QCOMPARE(w.gridBook->rowCount(), 6);

    // The statement at the month's end, as the core gives it.
    TfrmReconRep r(env.dm.Context());
    r.ShowStatement("100201", QDate(2026, 1, 31));
    QCOMPARE(row(r.grid, 0), QStringList({"银行存款日记账余额", "52800.00", "银行对账单余额", "46785.30"}));
    QCOMPARE(row(r.grid, r.grid->rowCount() - 1), QStringList({"调节后的存款余额", "61585.30", "调节后的存款余额", "61585.30"}));
    Messages::SetSink(nullptr);
}

// Reconciling is granted apart from changing the statement: without that
// right the window refuses the import and leaves the statement as it was.
void TstCashierForms::statementNeedsItsRight()
{
    Env env;
    env.dm.session.OperatorName = "王出纳";
    env.dm.conSys.exec("insert into operator(operno,opername,pwd) values('009','王出纳','')");
    env.dm.conSys.exec("insert into rolelist(opername,roleid) values('王出纳',1317)");
    Messages::Recorder rec;
    Messages::SetSink(&rec);
    TfrmBankRecon w(env.dm.Context());
    w.cboKm->setCurrentIndex(w.cboKm->findData("100201"));
    QTemporaryDir dir;
    QFile f(dir.filePath("s.csv"));
    f.open(QIODevice::WriteOnly);
    f.write("日期,结算方式,结算号,借方,贷方,摘要\n2026-01-31,,,150,,手续费\n");
    f.close();
    w.ImportFile(f.fileName(), Cashier::StatementMapping());
    QCOMPARE(rec.records.size(), 1);
    QCOMPARE(rec.records.first().kind, Messages::Kind::Refusal);
    QCOMPARE(Cashier::StatementLines(env.dm.conZt, "100201").size(), 0);
    env.dm.conSys.exec("insert into rolelist(opername,roleid) values('王出纳',1315)");
    w.ImportFile(f.fileName(), Cashier::StatementMapping());
    QCOMPARE(Cashier::StatementLines(env.dm.conZt, "100201").size(), 1);
    Messages::SetSink(nullptr);
}

QTEST_MAIN(TstCashierForms)
#include "tst_cashierforms.moc"
