/*
 * Drives the ledger's book windows through Qt Test, one slot per behaviour, most of them once for
 * each database engine. Each slot builds a fresh Env, which is an empty ledger with the books
 * fixture loaded on conZt, and then opens a dialog or window on it directly. Modal dialogs are
 * handled by a ModalDriver given a callback that fills in and closes the dialog; its seen()
 * reports the dialog's class name. Pickers are stubbed by assigning the Pick and PickHelpCode
 * hooks, and a Messages::Recorder catches each message so its text and caption can be read back.
 * Grids are checked only through their visible columns.
 */
#include <QtTest>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSettings>
#include <QTableView>

#include "common/config.h"
#include "common/widgets/gridprint.h"
#include "common/widgets/messages.h"
#include "common/widgets/vgrid.h"
#include "ledger/books/forms/accountfield.h"
#include "ledger/books/forms/bookmodels.h"
#include "ledger/books/forms/booksel.h"
#include "ledger/books/forms/frmbooks.h"
#include "ledger/books/forms/frmkmyerep.h"
#include "ledger/shell/dmmain.h"
#include "ledger/shell/forms/frmmain.h"
#include "ledger/shell/forms/ledgercommands.h"
#include "ledger/vouchers/forms/frmpz2.h"
#include "tests/ledger/booksfixture.h"
#include "tests/support/figurefit.h"
#include "tests/support/ledgerfixture.h"
#include "tests/support/modaldriver.h"
#include "tests/support/testsupport.h"

// The book windows as a book-keeper meets them: the selection dialogs, the
// ledgers' columns per style, the voucher behind a line, the balance report
// and the main window's commands.
class TstBooksForms : public QObject {
    Q_OBJECT
private slots:
    // A slot whose _data twin calls TestEnv::addEngineRows runs once per engine row and reads that
    // row through QFETCH of the "engine" column.
    void bookSelection_data() { TestEnv::addEngineRows(); }
    void bookSelection();
    void balanceSelection_data() { TestEnv::addEngineRows(); }
    void balanceSelection();
    void typedAccount_data();
    void typedAccount();
    void generalLedgerWindow_data() { TestEnv::addEngineRows(); }
    void generalLedgerWindow();
    void detailStyles_data();
    void detailStyles();
    void voucherOfALine_data() { TestEnv::addEngineRows(); }
    void voucherOfALine();
    void balanceReportWindow_data() { TestEnv::addEngineRows(); }
    void balanceReportWindow();
    void amountsFitTheirColumns_data() { TestEnv::addEngineRows(); }
    void amountsFitTheirColumns();
    // Needs no database, so it has no _data rows and runs once.
    void rowsHandedOutInBatches();
    void detailLedgerReadInBlocks_data() { TestEnv::addEngineRows(); }
    void detailLedgerReadInBlocks();
    void mainWindowCommands_data() { TestEnv::addEngineRows(); }
    void mainWindowCommands();
};

namespace {

// Each test gets its own ledger: an Empty LedgerFixture for the given engine, so no state from an
// earlier slot or row carries over.
struct Env : LedgerFixture {
    explicit Env(const QString& engine) : LedgerFixture(engine, LedgerFixture::Empty, {4, 2})
    {
        // The book fixture's accounts and vouchers go into conZt, the connection that the dialogs
        // and dm.Context() read from.
        BooksFixture::build(dm.conZt);
    }
};

void press(QWidget* w, Qt::Key key)
{
    // Focus is set first so that the key reaches the field as it would from a user typing there.
    w->setFocus();
    QTest::keyClick(w, key);
}

// The visible columns' titles, "组|列" as stored.
QStringList visibleTitles(const VGrid* grid)
{
    QStringList out;
    for (int c : grid->visibleColumns())
        out << grid->column(c).Title;
    return out;
}

// Reads display texts in visible-column order, so a hidden column never shifts the positions a
// test compares.
QStringList row(const VGrid* grid, int r)
{
    QStringList out;
    for (int c : grid->visibleColumns())
        out << grid->displayText(r, c);
    return out;
}

// Reaches window commands such as btnQuery and btnPz by their object name, the same way the
// toolbar triggers them.
QAction* action(QWidget* w, const char* name) { return w->findChild<QAction*>(QLatin1String(name)); }

} // namespace

void TstBooksForms::bookSelection()
{
    QFETCH(QString, engine);
    Env env(engine);
    Messages::Recorder rec;
    TfrmBookSel dlg(env.dm.conZt, env.dm.session);
    dlg.show();
    // The fresh dialog starts at period 1, offers five book styles with the multi-column one last,
    // and has chkReg ticked.
    QCOMPARE(dlg.cboMonth->currentText(), QString("1"));
    QCOMPARE(dlg.cboZb->count(), 5);
    QCOMPARE(dlg.cboZb->itemText(4), QString("[4]多栏式"));
    QVERIFY(dlg.chkReg->isChecked());

    // Nothing chosen yet.
    dlg.btnOk->click();
    // OK with an empty account field is refused with a prompt and does not accept.
    QCOMPARE(rec.last(), QString("请选择科目"));
    QCOMPARE(rec.records.last().caption, QString("提示"));

    // Typed prefix: the first account in code order; the style stays.
    dlg.edtKm->setText("14");
    press(dlg.edtKm, Qt::Key_Return);
    QCOMPARE(dlg.edtKm->text(), QString("[1405]库存商品"));
    // Resolving a typed prefix leaves the style combo where it was; only the picker below changes
    // it.
    QCOMPARE(dlg.cboZb->currentIndex(), 0);
    // A prefix no account has: refused and emptied.
    dlg.edtKm->setText("9");
    press(dlg.edtKm, Qt::Key_Return);
    QCOMPARE(rec.last(), QString("科目代码不存在"));
    QCOMPARE(rec.records.last().caption, QString("错误"));
    QVERIFY(dlg.edtKm->text().isEmpty());
    // Enter on the empty field opens the picker; its account brings its own style.
    dlg.km->Pick = [](QWidget*) { return std::optional<QPair<QString, QString>>({"140501", "水壶"}); };
    press(dlg.edtKm, Qt::Key_Return);
    QCOMPARE(dlg.edtKm->text(), QString("[140501]水壶"));
    QCOMPARE(dlg.cboZb->currentText(), QString("[2]数量三栏式"));
    // Backspace empties the whole field.
    press(dlg.edtKm, Qt::Key_Backspace);
    QVERIFY(dlg.edtKm->text().isEmpty());

    // A code with a stray bracket fails the "[code]name" form, so OK reports an input error and
    // the dialog stays open.
    dlg.edtKm->setText("1122]");
    dlg.btnOk->click();
    QCOMPARE(rec.last(), QString("科目输入错误"));
    QVERIFY(dlg.isVisible());

    dlg.edtKm->setText("[1002]银行存款");
    // Combo indexes count from period 1: index 1 gives FromPeriod 2 and index 2 gives ToPeriod 3,
    // as checked below.
    dlg.cboMonth->setCurrentIndex(1);
    dlg.cboMonth2->setCurrentIndex(2);
    dlg.cboZb->setCurrentIndex(4);
    // Unticking chkReg is what comes back as IncludeUnposted false.
    dlg.chkReg->setChecked(false);
    dlg.btnOk->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    const Books::BookChoice c = dlg.Choice();
    QCOMPARE(c.AccountCode, QString("1002"));
    QCOMPARE(c.FromPeriod, 2);
    QCOMPARE(c.ToPeriod, 3);
    QCOMPARE(c.BookStyle, 4);
    QCOMPARE(c.IncludeUnposted, false);
}

void TstBooksForms::typedAccount_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("leaveBy"); // Tab, OK or Enter
    QTest::addColumn<QString>("expected"); // the field afterwards
    // An empty chosenCode marks a refused entry: the message is expected and the dialog stays
    // visible.
    QTest::addColumn<QString>("chosenCode"); // the dialog's account; empty: refused
    QTest::newRow("a code, Tab") << "1002" << "Tab" << "[1002]银行存款" << "1002";
    QTest::newRow("a code, straight to OK") << "1002" << "OK" << "[1002]银行存款" << "1002";
    QTest::newRow("a code of a leaf, OK") << "100202" << "OK" << "[100202]美元户" << "100202";
    QTest::newRow("a prefix: the first account") << "14" << "Tab" << "[1405]库存商品" << "1405";
    QTest::newRow("a help code in any case") << "yhck" << "OK" << "[1002]银行存款" << "1002";
    QTest::newRow("a help code several share: the picker, on Enter") << "KCS" << "Enter" << "[140501]水壶" << "140501";
    // KCS is the start of both KCSP and KCSH. Leaving by OK gives no picker, so the ambiguous text
    // stays and is refused.
    QTest::newRow("a help code several share, left: stays, refused") << "KCS" << "OK" << "KCS" << "";
    QTest::newRow("a help code of no account: refused") << "QQQ" << "Tab" << "QQQ" << "";
    QTest::newRow("a code of no account: refused") << "9" << "OK" << "9" << "";
}

// The book selection takes an account as voucher entry does: by code, the
// start of one or its help code, whether the field is left by Tab, by Enter
// or by going straight to OK.
void TstBooksForms::typedAccount()
{
    QFETCH(QString, typed);
    QFETCH(QString, leaveBy);
    QFETCH(QString, expected);
    QFETCH(QString, chosenCode);
    Env env(QStringLiteral("sqlite"));
    // Gives four accounts help codes so that prefixes and case can be tested. "yhck" matches YHCK
    // whatever its case, and "KCS" matches two codes.
    for (const auto& [code, help] : QList<std::pair<QString, QString>>{
             {"1002", "YHCK"}, {"100201", "GH"}, {"1405", "KCSP"}, {"140501", "KCSH"}})
        env.dm.conZt.exec("update zz_kmzd set hlpcode=? where kmcode=?", {help, code});
    Messages::Recorder rec;
    TfrmBookSel dlg(env.dm.conZt, env.dm.session);
    QString offered;
    // Records the text handed to the help-code picker. The checks below expect it to be called
    // only when the field is left by Enter, and with exactly what was typed.
    dlg.km->PickHelpCode = [&](QWidget*, const QString& t) {
        offered = t;
        return std::optional<QPair<QString, QString>>({"140501", "水壶"});
    };
    dlg.show();
    dlg.activateWindow();
    // Waits for the window to become active because Tab and hasFocus only behave as in use inside
    // an active window; without this wait the focus check below could fail.
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    dlg.edtKm->setFocus();
    QTest::keyClicks(dlg.edtKm, typed);
    if (leaveBy == QLatin1String("Tab"))
        QTest::keyClick(dlg.edtKm, Qt::Key_Tab);
    else if (leaveBy == QLatin1String("Enter"))
        QTest::keyClick(dlg.edtKm, Qt::Key_Return);
    // Leaving by Tab or Enter must move focus off the field. Leaving by OK clicks the button with
    // the text still in the field.
    if (leaveBy != QLatin1String("OK"))
        QVERIFY(!dlg.edtKm->hasFocus());
    // OK is clicked in every case, so an entry not yet resolved by a key must be resolved at OK
    // time.
    dlg.btnOk->click();
    QCOMPARE(dlg.edtKm->text(), expected);
    QCOMPARE(offered, leaveBy == QLatin1String("Enter") ? typed : QString());
    if (chosenCode.isEmpty()) {
        QCOMPARE(rec.last(), QString("科目输入错误"));
        QVERIFY(dlg.isVisible());
    } else {
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.Choice().AccountCode, chosenCode);
        // A typed account leaves the chosen book style alone; only the picker proposes one.
        QCOMPARE(dlg.Choice().BookStyle, 0);
    }
}

void TstBooksForms::balanceSelection()
{
    QFETCH(QString, engine);
    Env env(engine);
    Messages::Recorder rec;
    TfrmKmyeRepSel dlg(env.dm.conZt, env.dm.session);
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QString("请选择过滤条件"));
    // The upper bound takes no typing, only the picker.
    QVERIFY(dlg.edtKm2->isReadOnly());
    dlg.km2->Pick = [](QWidget*) { return std::optional<QPair<QString, QString>>({"2202", "应付账款"}); };
    press(dlg.edtKm2, Qt::Key_Return);
    QCOMPARE(dlg.edtKm2->text(), QString("[2202]应付账款"));
    dlg.edtKm->setText("11");
    press(dlg.edtKm, Qt::Key_Return);
    QCOMPARE(dlg.edtKm->text(), QString("[1122]应收账款"));
    // chkDetail maps to WithSubAccounts; the item flag stays off.
    dlg.chkDetail->setChecked(true);
    // Index 2 is period 3. FromMonth stays at the default 1.
    dlg.cboMonth2->setCurrentIndex(2);
    dlg.btnOk->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    Books::BalanceFilter f = dlg.Filter();
    QCOMPARE(f.FromCode, QString("1122"));
    QCOMPARE(f.ToCode, QString("2202"));
    QCOMPARE(f.FromMonth, 1);
    QCOMPARE(f.ToMonth, 3);
    QVERIFY(f.WithSubAccounts && !f.WithItems);

    // An emptied field means no bound, even after a run with a code.
    press(dlg.edtKm, Qt::Key_Delete);
    dlg.btnOk->click();
    QVERIFY(dlg.Filter().FromCode.isEmpty());
    // Text that neither matches an account nor has the bracket form is refused with the same
    // input-error message.
    dlg.edtKm->setText("abc");
    dlg.btnOk->click();
    QCOMPARE(rec.last(), QString("科目输入错误"));

    // A closed year stays readable: every period offered, the last one chosen, never period 0.
    env.dm.conZt.exec("update zz_kjq set ended=?", {1});
    TfrmKmyeRepSel closed(env.dm.conZt, env.dm.session);
    QCOMPARE(closed.cboMonth->count(), 12);
    QCOMPARE(closed.cboMonth->currentText(), QString("12"));
    QCOMPARE(closed.cboMonth2->currentText(), QString("12"));
    closed.btnOk->click();
    QCOMPARE(closed.result(), int(QDialog::Accepted));
    QCOMPARE(closed.Filter().FromMonth, 12);
    QCOMPARE(closed.Filter().ToMonth, 12);
}

void TstBooksForms::generalLedgerWindow()
{
    QFETCH(QString, engine);
    Env env(engine);
    TfrmBookTotal w(env.dm.Context());
    w.show();
    // Opens 2202 for periods 1 to 3 directly, without the selection dialog; the title line below
    // confirms that range.
    w.ShowBook({"2202", 1, 3, 0, false});
    QCOMPARE(w.pnlTitle->text(), QString("2202-应付账款 总分类账"));
    QCOMPARE(w.lblTitle->text(), QString("单位：明远商贸        会计期：2026年第1期～第3期"));
    QCOMPARE(visibleTitles(w.grid), (QStringList{"2026|月", "2026|日", "凭证|字", "凭证|号", "摘      要", "借方金额",
                                                 "贷方金额", "方向", "余  额"}));
    QCOMPARE(w.grid->rowCount(), 7);
    // Row 0 is the brought-forward 500 on the credit side. In row 1, month 2 debits 600, so the
    // balance becomes 500 − 600 = −100 while the direction still reads 贷.
    QCOMPARE(row(w.grid, 0), (QStringList{"", "", "", "", "上年结转......", "", "", "贷", "500.00"}));
    QCOMPARE(row(w.grid, 1), (QStringList{"2", "", "", "", "本期共有1笔发生", "600.00", "", "贷", "-100.00"}));
    // The year-to-date row nets 500 − 600 + 100 = 0, so the direction is 平 and the balance cell is
    // left blank.
    QCOMPARE(row(w.grid, 6), (QStringList{"", "", "", "", "本年累计", "600.00", "100.00", "平", ""}));

    // The print can be kept as a PDF.
    const QString pdf = QDir(env.f.home()).filePath("gl.pdf");
    SaveGridPdf(w.grid, {w.pnlTitle->text(), w.lblTitle->text(), QPageLayout::Landscape}, pdf);
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Only the file's first four bytes, the PDF signature, are checked, not its content.
    QVERIFY(file.read(4) == "%PDF");

    // "查询" shows the kept dialog with the style list fixed on its first item.
    TfrmBookSel sel(env.dm.conZt, env.dm.session, &w);
    // Style 3 is chosen beforehand so that the check inside the driver shows the query path resets
    // the combo to index 0 and disables it.
    sel.cboZb->setCurrentIndex(3);
    // The window reuses this dialog for its query command, which is why its earlier state can be
    // seen there.
    w.Selection = &sel;
    ModalDriver driver([](QWidget* d) {
        auto* s = static_cast<TfrmBookSel*>(d);
        QVERIFY(!s->cboZb->isEnabled());
        QCOMPARE(s->cboZb->currentIndex(), 0);
        s->edtKm->setText("[1122]应收账款");
        s->btnOk->click();
    });
    action(&w, "btnQuery")->trigger();
    QCOMPARE(driver.seen(), QString("TfrmBookSel"));
    // Accepting 1122 in the driven dialog reloads the same window with the new account.
    QCOMPARE(w.pnlTitle->text(), QString("1122-应收账款 总分类账"));
}

void TstBooksForms::detailStyles_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("style");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("firstLine");
    // Engine comes last here because these rows are built in place of TestEnv::addEngineRows, one
    // per engine and style.
    QTest::addColumn<QString>("engine");
    const QStringList head{"2026|月", "2026|日", "凭证|字", "凭证|号", "摘      要"};
    const QList<std::tuple<const char*, QString, int, QStringList, QStringList>> cases{
        {"plain", "1122", 0, head + QStringList{"借方金额", "贷方金额", "方向", "余  额"},
         {"1", "5", "记", "1", "摘要1-1", "300.00", "", "借", "300.00"}},
        {"bank", "1002", 1, head + QStringList{"结算方式", "借方金额", "贷方金额", "方向", "余  额"},
         {"1", "5", "记", "2", "摘要2-1", "", "100.00", "", "借", "1100.00"}},
        {"quantity", "140501", 2,
         head + QStringList{"借      方|数量", "借      方|单价", "借      方|金额", "贷      方|数量", "贷      方|单价",
                            "贷      方|金额", "方向", "余      额|数量", "余      额|单价", "余      额|金额"},
         {"3", "3", "记", "2", "摘要7-2", "", "", "", "3.00", "20.00", "60.00", "借", "7.00", "20.00", "140.00"}},
        {"foreign", "100202", 3,
         head + QStringList{"借      方|外币金额", "借      方|汇率", "借      方|金额", "贷      方|外币金额", "贷      方|汇率",
                            "贷      方|金额", "方向", "余      额|外币金额", "余      额|汇率", "余      额|金额"},
         {"2", "10", "记", "1", "摘要3-1", "100.00", "6.50", "650.00", "", "", "", "借", "100.00", "6.50", "650.00"}},
        {"multi-column", "1002", 4, head + QStringList{"借方金额", "贷方金额", "方向", "余  额", "工行", "美元户"},
         {"1", "5", "记", "2", "摘要2-1", "100.00", "", "借", "1100.00", "100.00", ""}},
    };
    for (const QString& engine : TestEnv::engines())
        for (const auto& [name, code, style, titles, first] : cases)
            QTest::newRow(qPrintable(QString("%1 [%2]").arg(name, engine))) << code << style << titles << first << engine;
}

void TstBooksForms::detailStyles()
{
    QFETCH(QString, engine);
    QFETCH(QString, code);
    QFETCH(int, style);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, firstLine);
    Env env(engine);
    TfrmBookDetail w(env.dm.Context());
    w.show();
    // A multi-column book first, so that every other style shows its columns are rebuilt.
    w.ShowBook({"1002", 1, 3, 4, false});
    w.ShowBook({code, 1, 3, style, false});
    QVERIFY(w.pnlTitle->text().startsWith(code + "-"));
    QVERIFY(w.pnlTitle->text().endsWith(" 明细账"));
    QCOMPARE(visibleTitles(w.grid), titles);
    // Row 1 is compared because row 0 is the brought-forward line.
    QCOMPARE(row(w.grid, 1), firstLine);
}

void TstBooksForms::voucherOfALine()
{
    QFETCH(QString, engine);
    Env env(engine);
    TfrmBookDetail w(env.dm.Context());
    w.show();
    QList<qint64> opened;
    // Replacing OpenVoucher captures the pid instead of opening a voucher window, so non-voucher
    // rows can be shown to open nothing.
    w.OpenVoucher = [&](qint64 pid) { opened << pid; };
    // Account 140501 in the quantity style, period 3 only. Row 0 is brought forward, rows 1 and 2
    // are voucher lines, and row 3 is the period total.
    w.ShowBook({"140501", 3, 3, 2, false});
    QTableView* view = w.grid->view();
    view->setCurrentIndex(w.tmp->index(0, 4)); // brought forward
    action(&w, "btnPz")->trigger();
    view->setCurrentIndex(w.tmp->index(3, 4)); // 本期合计
    action(&w, "btnPz")->trigger();
    // Neither the brought-forward row nor the total row has a voucher behind it, so btnPz does
    // nothing on them.
    QVERIFY(opened.isEmpty());
    view->setCurrentIndex(w.tmp->index(2, 4)); // 记-10
    action(&w, "btnPz")->trigger();
    QCOMPARE(opened, (QList<qint64>{6}));

    // The real window: the voucher shown read-only.
    w.OpenVoucher = {};
    TfrmBookDetail real(env.dm.Context());
    real.ShowBook({"140501", 3, 3, 2, false});
    real.grid->view()->setCurrentIndex(real.tmp->index(1, 4)); // 记-2
    qint64 shown = 0;
    int mode = 0;
    ModalDriver driver([&](QWidget* d) {
        auto* pz = qobject_cast<TfrmPz2*>(d);
        QVERIFY(pz);
        shown = pz->currentPid();
        mode = pz->Mode;
        pz->close();
    });
    action(&real, "btnPz")->trigger();
    QCOMPARE(shown, qint64(7));
    QCOMPARE(mode, 2);
}

void TstBooksForms::balanceReportWindow()
{
    QFETCH(QString, engine);
    Env env(engine);
    // Column setup "RepKmye": the third column hidden.
    {
        QSettings ini(QDir(env.f.home()).filePath("config.ini"), QSettings::IniFormat);
        ini.setValue("RepKmye/col2", "0");
    }
    TfrmKmyeRep w(env.dm.Context());
    w.show();
    QVERIFY(!w.grid->isColumnVisible(2));
    QVERIFY(w.grid->isColumnVisible(3));
    // Periods 1 to 3 with no code bounds; the two trailing flags ask for sub-accounts and items.
    w.RunBalanceReport({1, 3, "", "", true, true});
    QCOMPARE(w.lblTitle->text(), QString("单位：明远商贸        会计期：2026年第1期～第3期"));
    const int last = w.grid->rowCount() - 1;
    QCOMPARE(w.grid->displayText(last, 0), QString("合计"));
    // The total row shows the same 1670.00 in columns 8 and 9.
    QCOMPARE(w.grid->displayText(last, 8), QString("1670.00"));
    QCOMPARE(w.grid->displayText(last, 9), QString("1670.00"));
    // Parents and the total painted; zeros left blank.
    const QPalette p = QGuiApplication::palette();
    auto colour = [&](int r) { return w.tmp->data(w.tmp->index(r, 0), Qt::BackgroundRole).value<QColor>(); };
    QCOMPARE(w.grid->displayText(0, 0), QString("1002"));
    // Row 0 (1002, a parent) and the total row take the ToolTipBase colour; the child in row 1
    // keeps Base.
    QCOMPARE(colour(0), p.color(QPalette::ToolTipBase));
    QCOMPARE(colour(1), p.color(QPalette::Base));
    QCOMPARE(colour(last), p.color(QPalette::ToolTipBase));
    QCOMPARE(w.grid->displayText(0, 3), QString());
    // With items included, an item row combines the account code and item in column 0 and both
    // names in column 1.
    QCOMPARE(w.grid->displayText(4, 0), QString("1122/03:001"));
    QCOMPARE(w.grid->displayText(4, 1), QString("应收账款/甲公司"));
}

void TstBooksForms::amountsFitTheirColumns()
{
    QFETCH(QString, engine);
    Env env(engine);
    Database& db = env.dm.conZt;
    // January's 600 small lines fill the first block; April, read in a later
    // block, moves billions through 100201: its balance ends at -2,503,434,467.12
    // (513.00 before January's lines, which net to zero), April's debit total
    // is 9,876,543,218.99.
    {
        Transaction t(db);
        // The 300 January vouchers each debit and credit 1.25 on 100201, 600 lines that net to
        // zero and push April past the first block.
        for (int k = 1; k <= 300; ++k)
            BooksFixture::voucher(db, 1, 1 + k % 28, "1", QString::number(k), {{"100201", 1.25}, {"100201", 0, 1.25}}, false);
        t.commit();
    }
    BooksFixture::voucher(db, 4, 8, "0", "5", {{"100201", 9876543210.99}, {"4001", 0, 9876543210.99}});
    // 513 + 9,876,543,210.99 − 12,379,978,191.11 = −2,503,434,467.12, the closing balance checked
    // below.
    BooksFixture::voucher(db, 4, 9, "0", "6", {{"2202", 12379978191.11}, {"100201", 0, 12379978191.11}});
    // Posts April so the billion-sized vouchers count in the book and the report.
    Posting::PostPeriod(db, TestLayout(), 2026, 4, "李主管");
    const Books::BookChoice choice{"100201", 1, 4, 0, true};

    TfrmBookDetail detail(env.dm.Context());
    detail.show();
    detail.ShowBook(choice);
    QApplication::processEvents();
    // More rows remain after the first show, so the widths must still hold for rows that arrive
    // later.
    QVERIFY(detail.tmp->canFetchMore({}));
    // Scrolled through to the end as a reader would, a block at a time.
    while (detail.tmp->canFetchMore({})) {
        detail.grid->view()->scrollToBottom();
        QApplication::processEvents();
    }
    const int last = detail.grid->rowCount() - 1;
    QCOMPARE(detail.grid->displayText(last - 1, BookRowsModel::Jje), QStringLiteral("9876543218.99"));
    QCOMPARE(detail.grid->displayText(last, BookRowsModel::Qmje), QStringLiteral("-2503434467.12"));
    // ClippedFigures lists any figure cell whose text does not fit its column; an empty list means
    // every amount fits.
    QCOMPARE(ClippedFigures(detail.grid), QStringList());
    // The abstract gives up the room the figures took: the balance stays on the screen.
    QVERIFY(detail.grid->view()->horizontalHeader()->length() <= detail.grid->view()->viewport()->width());

    TfrmBookTotal total(env.dm.Context());
    total.show();
    total.ShowBook(choice);
    QApplication::processEvents();
    QCOMPARE(ClippedFigures(total.grid), QStringList());

    TfrmKmyeRep balance(env.dm.Context());
    balance.show();
    balance.RunBalanceReport({1, 4, "", "", true, true});
    QApplication::processEvents();
    // The report's debit total combines both April entries with the fixture's smaller amounts in a
    // single cell that must not clip.
    QCOMPARE(balance.grid->displayText(balance.grid->rowCount() - 1, BalanceRowsModel::Jje), QStringLiteral("22256523232.10"));
    QCOMPARE(ClippedFigures(balance.grid), QStringList());
    // The names are not squeezed out by the figures.
    const QFontMetrics fm = balance.grid->view()->fontMetrics();
    // The name column must stay wider than a long account name even when the figure columns are
    // this wide.
    QVERIFY(balance.grid->view()->columnWidth(BalanceRowsModel::KmName) > fm.horizontalAdvance(QStringLiteral("主营业务收入")));
}

void TstBooksForms::rowsHandedOutInBatches()
{
    Books::Book book;
    // 1234 rows is more than one batch and more than two, so each step below shows a different
    // count.
    for (int i = 0; i < 1234; ++i) {
        Books::BookRow r;
        r.brief = QString::number(i);
        book.rows << r;
    }
    BookRowsModel m;
    m.setBook(book);
    // setBook hands out only the first Batch rows; fetchMore adds exactly one more batch.
    QCOMPARE(m.rowCount(), BookRowsModel::Batch);
    QVERIFY(m.canFetchMore({}));
    m.fetchMore({});
    QCOMPARE(m.rowCount(), 2 * BookRowsModel::Batch);
    // fetchAll hands out the remainder at once, up to the last row at index 1233.
    m.fetchAll();
    QCOMPARE(m.rowCount(), 1234);
    QCOMPARE(m.data(m.index(1233, BookRowsModel::Brief)).toString(), QString("1233"));
    QVERIFY(!m.canFetchMore({}));
}

void TstBooksForms::detailLedgerReadInBlocks()
{
    QFETCH(QString, engine);
    Env env(engine);
    Database& db = env.dm.conZt;
    // 550 vouchers with two lines on 100201 each, 300 in January and 250 in
    // February, beside the fixture's line in each month.
    {
        Transaction t(db);
        // Each voucher debits k and credits 0.5 on 100201 and credits the rest to 6001, so it adds
        // two ledger lines to 100201 that net k − 0.5.
        for (int k = 1; k <= 550; ++k)
            BooksFixture::voucher(db, k <= 300 ? 1 : 2, 1 + k % 28, "1", QString::number(k),
                                  {{"100201", double(k)}, {"100201", 0, 0.5}, {"6001", 0, k - 0.5}}, false);
        t.commit();
    }
    const Books::BookChoice choice{"100201", 1, 2, 0, true};
    Messages::Recorder rec;
    TfrmBookDetail w(env.dm.Context());
    w.resize(900, 500);
    w.show();
    w.ShowBook(choice);
    BookRowsModel* m = w.tmp;
    // The brought-forward row and the first block's lines, all of January.
    QCOMPARE(m->rowCount(), 1 + BookRowsModel::Batch);
    QVERIFY(m->canFetchMore({}));

    // Scrolled to the end, the view asks for the next block: the rest of
    // January, its totals, and February's first lines.
    w.grid->view()->scrollToBottom();
    QApplication::processEvents();
    // The second block adds Batch more lines plus two summary rows. January's period total lands
    // at row 1 + 601, right after its last line.
    QCOMPARE(m->rowCount(), 1 + 2 * BookRowsModel::Batch + 2);
    QCOMPARE(m->book().rows[1 + 601].kind, Books::BookRow::PeriodTotal);

    // Print and export read the rest at once; row for row the whole book.
    m->fetchAll();
    QVERIFY(!m->canFetchMore({}));
    // Reading the whole book directly gives the reference the block-by-block model must match
    // field for field.
    const Books::Book whole = Books::DetailLedger(db, env.dm.session, choice);
    QCOMPARE(m->rowCount(), int(whole.rows.size()));
    // 1102 lines are 550 × 2 plus the fixture's one per month; the four extra rows are the two
    // months' summary rows.
    QCOMPARE(m->rowCount(), 1 + 1102 + 4);
    for (int r = 0; r < m->rowCount(); ++r) {
        const Books::BookRow &a = m->book().rows[r], &b = whole.rows[r];
        QVERIFY2(a.pid == b.pid && a.brief == b.brief && a.jje == b.jje && a.dje == b.dje && a.qmje == b.qmje && a.fx == b.fx,
                 qPrintable(QString::number(r)));
    }
    // 1000 opened, +100 and -600 in the fixture, and the sum of k - 0.5 for k = 1..550.
    QCOMPARE(w.grid->displayText(m->rowCount() - 1, BookRowsModel::Qmje), QStringLiteral("151750.00"));
    QCOMPARE(m->book().rows.last().qmje, 151750.0);
    QVERIFY(rec.records.isEmpty());

    // A block that cannot be read: the error is shown, the rows read so far stay.
    w.ShowBook(choice);
    // Renaming the detail table makes the next block read fail; it is renamed back at the end so
    // the ledger stays usable for cleanup.
    db.exec("alter table zz_pzdetail rename to zz_pzdetail_away");
    m->fetchMore({});
    QApplication::processEvents();
    QCOMPARE(rec.records.size(), 1);
    QCOMPARE(rec.records.first().caption, QStringLiteral("错误"));
    // After the failure the first block stays on screen, exactly one error is shown, and the model
    // stops offering more rows.
    QCOMPARE(m->rowCount(), 1 + BookRowsModel::Batch);
    QVERIFY(!m->canFetchMore({}));
    db.exec("alter table zz_pzdetail_away rename to zz_pzdetail");
}

void TstBooksForms::mainWindowCommands()
{
    QFETCH(QString, engine);
    Env env(engine);
    Messages::Recorder rec;
    TfrmMain main(env.dm, LedgerMenus());
    main.show();
    auto children = [&] {
        QList<QWidget*> out;
        for (QMdiSubWindow* s : main.MDIClient->subWindowList())
            out << s->widget();
        return out;
    };

    {
        // The general ledger's dialog has its style list disabled. Choosing 1122 up to period 3
        // here fixes the account the next command starts with.
        ModalDriver driver([](QWidget* d) {
            auto* s = static_cast<TfrmBookSel*>(d);
            QVERIFY(!s->cboZb->isEnabled());
            s->edtKm->setText("[1122]应收账款");
            s->cboMonth2->setCurrentIndex(2);
            s->btnOk->click();
        });
        main.RunCommand("mnuBookTotal");
        QCOMPARE(driver.seen(), QString("TfrmBookSel"));
    }
    {
        ModalDriver driver([](QWidget* d) {
            auto* s = static_cast<TfrmBookSel*>(d);
            // The detail ledger's dialog enables the style list and still shows the account chosen
            // for the general ledger, so the two commands share one selection.
            QVERIFY(s->cboZb->isEnabled());
            QCOMPARE(s->edtKm->text(), QString("[1122]应收账款")); // kept from the last use
            s->btnOk->click();
        });
        main.RunCommand("mnuBookDetail");
    }
    {
        ModalDriver driver([](QWidget* d) {
            auto* s = static_cast<TfrmKmyeRepSel*>(d);
            s->cboMonth2->setCurrentIndex(2);
            s->btnOk->click();
        });
        main.RunCommand("mnuKmyeRep");
        QCOMPARE(driver.seen(), QString("TfrmKmyeRepSel"));
    }
    const QList<QWidget*> open = children();
    // Each command leaves one MDI child, listed in the order the commands ran.
    QCOMPARE(open.size(), 3);
    auto* gl = qobject_cast<TfrmBookTotal*>(open[0]);
    auto* dl = qobject_cast<TfrmBookDetail*>(open[1]);
    auto* rep = qobject_cast<TfrmKmyeRep*>(open[2]);
    QVERIFY(gl && dl && rep);
    // The books of 1122 agree with the report.
    QCOMPARE(gl->grid->displayText(gl->grid->rowCount() - 1, BookRowsModel::Qmje), QString("280.00"));
    QCOMPARE(dl->grid->displayText(dl->grid->rowCount() - 1, BookRowsModel::Qmje), QString("280.00"));
    QCOMPARE(rep->grid->displayText(1, 0), QString("1122"));
    QCOMPARE(rep->grid->displayText(1, BalanceRowsModel::Qmjje), QString("280.00"));
    QVERIFY(rec.records.isEmpty());
}

// Creates the application and runs every slot, each _data row as its own case.
QTEST_MAIN(TstBooksForms)
#include "tst_booksforms.moc"
