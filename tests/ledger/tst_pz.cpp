/*
 * Drives the voucher-entry window TfrmPz through simulated keys, clicks and buttons, and
 * separately checks its line model PzLineModel, its amount cell, the quantity, currency and locate
 * dialogs, and the template editor. Each window test builds an Env holding a fixture, a system
 * database and a seeded account set; open() creates a fresh window whose PzServices come from
 * scripted(), so every picker and dialog reads its answer from the Env's Script and writes back
 * what it was asked. Messages go to the Recorder installed by init(), which records each text and
 * caption and answers questions, so tests assert both what was said and what the window did next.
 * The helpers key, type and play turn short scripts into key events aimed at whatever has the
 * focus, and command turns Ctrl keys into clicks on the matching tool button.
 */
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include "common/routines.h"
#include "ledger/shell/dmmain.h"
#include "ledger/shell/forms/frmmain.h"
#include "ledger/shell/forms/ledgercommands.h"
#include "common/widgets/messages.h"
#include "ledger/vouchers/forms/currencyedit.h"
#include "ledger/vouchers/forms/frmpz.h"
#include "ledger/vouchers/forms/frmpzdesign.h"
#include "ledger/vouchers/forms/linedialogs.h"
#include "ledger/vouchers/forms/pzlines.h"
#include "ledger/vouchers/forms/voucherpage.h"
#include "tests/ledger/vouchertestdata.h"
#include "tests/support/modaldriver.h"
#include "tests/support/testsupport.h"

using namespace VoucherTestData;

// The voucher window driven by its keys and buttons, with scripted pickers and
// dialogs; the line rules of the in-memory lines; the three line dialogs.
class TstPz : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test: the recorder becomes the message sink, forgets earlier records and
    // answers yes by default, so a question the test does not script gets the affirmative answer
    // (as in the 是 rows of escapeKeepsTyping).
    void init() { Messages::SetSink(&rec); rec.clear(); rec.setDefaultAnswer(true); }
    // Detaches the recorder after each test; the next init installs it again with an empty record
    // list.
    void cleanup() { Messages::SetSink(nullptr); }

    // Adds one row per database engine; the test body fetches the engine name from the row.
    void keyboardVoucher_data() { TestEnv::addEngineRows(); }
    void keyboardVoucher();
    void accountEntry_data();
    void accountEntry();
    void lineCheckOnLeavingLine_data();
    void lineCheckOnLeavingLine();
    void escapeKeepsTyping_data();
    void escapeKeepsTyping();
    void abstractFollows_data();
    void abstractFollows();
    void unknownAccountOnLeaving_data();
    void unknownAccountOnLeaving();
    void balancingProposal_data();
    void balancingProposal();
    void lineRules();
    void itemsAndSettlement();
    // One row per engine, so the item rows are taken up the same way on each engine.
    void itemRowsLeftWithoutEnter_data() { TestEnv::addEngineRows(); }
    void itemRowsLeftWithoutEnter();
    void othersAndReviewed();
    // One row per engine; the test opens a second connection to the same database through the
    // engine.
    void reviewedMeanwhile_data() { TestEnv::addEngineRows(); }
    void reviewedMeanwhile();
    void moduleVoucherKeepsWhatWasTyped();
    void closeQuestion();
    void cancelAsksFirst();
    void amountCellKeys_data();
    void amountCellKeys();
    void digitsNeverVanish();
    void accountPickerKeys_data();
    void accountPickerKeys();
    void listsOnAKey();
    void locateAndPrint();
    void templateEditorAsksBeforeLeaving();
    void lineDialogMath_data();
    void lineDialogMath();
    void currencyDialogOpening_data();
    void currencyDialogOpening();
    void locateDialog();
    void openedByTheMainWindow();

private:
    // Shared by every test through init; its records are what tests compare, and its default
    // answer decides every question that is not scripted otherwise.
    Messages::Recorder rec;
};

namespace {

// Fixed business date handed to the window through PzServices::today and to SaveVoucher, so
// voucher numbers and periods do not depend on the clock.
const QDate kToday(2026, 12, 31);

// Scripted answers for the window's services plus counters of what they were asked. Env owns it
// and the lambdas hold a reference, so a test may change answers after the window has opened
// (listsOnAKey changes listChoice between two F7 presses).
struct Script {
    QString account;                   // the account picker's choice; empty: cancelled
    QString helpChoice;                // TfrmSelKm2's choice; empty: cancelled
    QList<QPair<QString, QString>> items; // item picker answers, in order
    double qty = 0, price = 0;         // quantity dialog answer (cancelled when qty is 0)
    // Call counters, compared after the keys to prove a dialog was or was not opened.
    int qtyAsked = 0, fcAsked = 0, helpAsked = 0;
    // Handed back unchanged by askLocate each time the locate button is pressed.
    int period = 0;
    QString type, number;
    // The last HTML handed to preview; othersAndReviewed looks for the clerk's name in it.
    QString previewed;
    int accountAsked = 0;
    QString accountTyped;   // what the account picker's search started with
    QString listChoice;     // the searchable list's row, its cells joined by "|"; empty: cancelled
    // Title of the last searchable list shown, used to tell which list F7 opened.
    QString listTitle;
};

// Builds services whose lambdas capture s by reference, so s must outlive the window that holds
// them; Env declares script before form, and members are destroyed in reverse order, so the window
// goes first.
PzServices scripted(Script& s)
{
    PzServices p;
    // Records the search text and counts the call; it succeeds only when an account is scripted,
    // so an empty account means the picker was cancelled and the code handed back is empty.
    p.pickAccount = [&s](QWidget*, const QString& typed, QString& code) {
        s.accountTyped = typed;
        ++s.accountAsked;
        code = s.account;
        return !code.isEmpty();
    };
    // Chooses the row whose cells, joined by '|', equal listChoice; with no matching row chosen is
    // left as it came in, yet a non-empty listChoice still reports success.
    p.pickFromList = [&s](QWidget*, const QString& title, const QStringList&, const QList<TfrmPickList::Row>& rows,
                          const QString&, int& chosen) {
        s.listTitle = title;
        // Cells are joined as listsOnAKey expects: a settlement row with cells "02" and "转账支票"
        // matches "02|转账支票".
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].cells.join('|') == s.listChoice)
                chosen = i;
        return !s.listChoice.isEmpty();
    };
    // Counted so accountEntry can prove the help-code picker opens only when several accounts
    // share a help code.
    p.pickHelpCode = [&s](QWidget*, const QString&, QString& code) {
        ++s.helpAsked;
        code = s.helpChoice;
        return !code.isEmpty();
    };
    // Answers are consumed in order, one per call; once the queue is empty every further call
    // reports a cancelled picker.
    p.pickItem = [&s](QWidget*, const QString&, QString& code, QString& name) {
        if (s.items.isEmpty())
            return false;
        // The code is read from the first pair before takeFirst removes it, so this order of the
        // two lines matters.
        code = s.items.first().first;
        name = s.items.takeFirst().second;
        return true;
    };
    // A quantity of zero means the dialog was cancelled; otherwise the amount is computed with the
    // dialog's own math, e.g. 4 at 50 gives 200, the debit keyboardVoucher expects on its second
    // line.
    p.askQuantity = [&s](QWidget*, const QString&, double& q, double& price, double& amount) {
        ++s.qtyAsked;
        if (s.qty == 0)
            return false;
        q = s.qty;
        price = s.price;
        amount = LineDialogMath::QuantityAmount(q, price);
        return true;
    };
    // Always declines, counting the call; no test here enters foreign amounts through the window.
    p.askCurrency = [&s](QWidget*, const QString&, double&, double&, double&) {
        ++s.fcAsked;
        return false;
    };
    // Always confirms, so pressing locate jumps to whatever period, type and number the script
    // holds at that moment.
    p.askLocate = [&s](QWidget*, int& period, QString& type, QString& number) {
        period = s.period;
        type = s.type;
        number = s.number;
        return true;
    };
    p.preview = [&s](QWidget*, const QString& html) { s.previewed = html; };
    // The template designer does nothing here; the editor itself is tested by
    // templateEditorAsksBeforeLeaving.
    p.design = [](QWidget*, const VoucherPrintData&) {};
    p.today = [] { return kToday; };
    return p;
}

// One account set, its kvtsys and an open voucher window.
struct Env {
    // The initialisers run in declaration order, fixture first, so both databases come from the
    // same fixture; the account set is seeded and the session's operator becomes the voucher's
    // clerk, which othersAndReviewed uses to own vouchers.
    explicit Env(const QString& engine, const QString& operatorName = "admin")
        : f(engine), sys(f.createSystem()), db(f.createAccountSet())
    {
        seed(db);
        session = TestFixture::session();
        session.OperatorName = operatorName;
    }
    // Each call replaces the previous window through reset, deleting it, so closeQuestion,
    // digitsNeverVanish and listsOnAKey get a fresh, empty voucher on their second open.
    TfrmPz* open()
    {
        form.reset(new TfrmPz(db, sys, session, nullptr, scripted(script)));
        form->show();
        form->activateWindow();
        // The key helpers rely on the focus widget and the active window, so the window is shown
        // and activated first; a failed activation only warns and the test goes on.
        if (!QTest::qWaitForWindowActive(form.get()))
            qWarning("window not active");
        return form.get();
    }
    TestFixture f;
    Database sys;
    Database db;
    SessionContext session;
    Script script;
    std::unique_ptr<TfrmPz> form;
};

// Key events go wherever the application's focus is, just as a user's keystrokes would.
QWidget* focused() { return QApplication::focusWidget(); }

// The window's commands answer to Ctrl keys (their buttons' shortcuts). The
// offscreen platform delivers no shortcuts, so a Ctrl key presses the button
// whose shortcut it is.
bool command(int k, Qt::KeyboardModifiers m)
{
    // Only Ctrl combinations count as commands; every other key goes to the focused widget.
    if (!(m & Qt::ControlModifier))
        return false;
    // Built from the same modifier and key so it compares equal to the button's QKeySequence
    // shortcut.
    const QKeySequence seq(QKeyCombination(m, Qt::Key(k)));
    // A disabled button is skipped, so a Ctrl key whose command is unavailable falls through to a
    // plain key click on the focused widget (Ctrl+End while entering in othersAndReviewed).
    for (QToolButton* b : QApplication::activeWindow()->findChildren<QToolButton*>())
        if (b->shortcut() == seq && b->isEnabled()) {
            b->click();
            return true;
        }
    return false;
}

// Sends one key as the user would: a command key presses its button, anything else is clicked on
// the focus widget.
void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    if (command(k, m))
        return;
    QWidget* w = focused();
    QVERIFY2(w, "nothing has the focus");
    QTest::keyClick(w, Qt::Key(k), m);
}

// Typed as a keyboard would, Chinese too (an input method hands over whole characters).
void type(const QString& text)
{
    // The focus is read again for every character, since the first key typed into a closed cell
    // may open an editor that takes the focus.
    for (QChar c : text) {
        QWidget* w = focused();
        QVERIFY(w);
        // ASCII goes through keyClicks; any other character is sent as a press and release with
        // key code 0 carrying the character as text.
        if (c.unicode() < 128) {
            QTest::keyClicks(w, QString(c));
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        // The release goes to whatever holds the focus after the press, which may be a newly
        // opened editor.
        QApplication::sendEvent(focused(), &release);
    }
}

// Keys as a script: "<Enter>", "<Esc>", "<Tab>", "<Up>", "<Down>", "<Left>", "<Ins>"; anything else is typed.
void play(const QString& script)
{
    // Tokens map to Qt keys; "<Enter>" sends Key_Return, which the window treats as its move-on
    // key.
    static const QHash<QString, int> keys{{"<Enter>", Qt::Key_Return}, {"<Esc>", Qt::Key_Escape},
                                          {"<Tab>", Qt::Key_Tab},      {"<Up>", Qt::Key_Up},
                                          {"<Down>", Qt::Key_Down},    {"<Left>", Qt::Key_Left},
                                          {"<Ins>", Qt::Key_Insert},   {"<End>", Qt::Key_End},
                                          {"<Home>", Qt::Key_Home},    {"<BS>", Qt::Key_Backspace},
                                          {"<Del>", Qt::Key_Delete},   {"<F7>", Qt::Key_F7}};
    // Steps are separated by '|' and empty steps are dropped, so "摘要|<Enter>|1001" is three steps:
    // typed text, Return, typed text.
    for (const QString& step : script.split('|', Qt::SkipEmptyParts)) {
        if (keys.contains(step))
            key(keys[step]);
        else
            type(step);
    }
}

// Counts the rows of a table; only fixed table names from the tests reach this string.
int stored(Database& db, const QString& table)
{
    return db.scalar("select count(*) from " + table).toInt();
}

} // namespace

// A complete voucher by keyboard on each engine: header, three lines with items, quantity and
// settlement, saving, then reopening, modifying and deleting it.
void TstPz::keyboardVoucher()
{
    QFETCH(QString, engine);
    Env env(engine);
    // The quantity dialog will answer 4 at 50, so the quantity line's amount becomes 200 whatever
    // is typed.
    env.script.qty = 4;
    env.script.price = 50;
    // EntryMode values the tests rely on: 1 while entering a new voucher, 2 while modifying, 3
    // while viewing a stored one.
    TfrmPz* w = env.open();
    QCOMPARE(w->windowTitle(), QString("填制凭证"));
    QCOMPARE(w->edtDw->text(), QString("杭州明远商贸有限公司"));
    QCOMPARE(w->edtPzno->text(), QString("0001"));
    QCOMPARE(focused(), w->edtDt);
    // Lets queued events run before typing, so the date editor's month selection is in place.
    QTest::qWait(1);
    type("02"); // the month is selected: typing replaces it
    QCOMPARE(w->edtDt->date(), QDate(2026, 2, 15));

    // Header: Enter moves through date, type and attachments into the grid.
    key(Qt::Key_Return);
    QCOMPARE(focused(), w->cboPztp);
    key(Qt::Key_Return);
    QCOMPARE(focused(), w->edtFj);
    QTest::keyClick(w->edtFj, Qt::Key_Backspace);
    type("2");
    key(Qt::Key_Return);
    QCOMPARE(focused(), w->grid);

    // Line 1: an expense kept by department and employee.
    type("报销差旅费");
    key(Qt::Key_Return);
    type("560203");
    key(Qt::Key_Return);
    // The taken account is shown with its code in brackets, and the focus moves to the amount
    // editor lvx on the debit cell.
    QCOMPARE(w->tmp->line(0).km, QString("[560203]管理费用_差旅费"));
    QCOMPARE(focused(), w->lvx);
    type("300");
    key(Qt::Key_Return);
    // The first Return takes the debit of 300, the second leaves the credit cell.
    key(Qt::Key_Return); // from the credit cell on: the line lacks its items, so they take the focus
    QCOMPARE(focused(), w->gridHs);
    QVERIFY(rec.records.isEmpty());
    type("001");
    key(Qt::Key_Return);
    type("005");
    key(Qt::Key_Return);
    // An item row shows its item as the code in brackets followed by the name.
    QCOMPARE(w->tmpHs->rows()[1].hsname, QString("[005]孙志强"));
    QCOMPARE(focused(), w->lvx); // back in the line grid
    key(Qt::Key_Return);
    QCOMPARE(w->grid->currentIndex().row(), 1);
    // The line keeps its items as type:code pairs joined by commas: types 01 and 02 with items 001
    // and 005 give "01:001,02:005".
    QCOMPARE(w->tmp->line(0).hscode, QString("01:001,02:005"));

    // Line 2: a quantity account; the quantity dialog sets the amount.
    type("购入电热水壶");
    key(Qt::Key_Return);
    type("140501");
    key(Qt::Key_Return);
    // Any debit typed on a quantity account opens the quantity dialog, whose answer replaces the
    // amount: 4 × 50 = 200, and the line keeps quantity 4.
    type("1");
    key(Qt::Key_Return);
    QCOMPARE(env.script.qtyAsked, 1);
    QCOMPARE(w->tmp->line(1).jje, 200.0);
    QCOMPARE(w->tmp->line(1).sl, 4.0);
    key(Qt::Key_Return);

    // Line 3: the bank pays; the balancing credit is proposed as the line is taken up.
    type("付款");
    QCOMPARE(w->tmp->line(2).dje, 500.0);
    key(Qt::Key_Return);
    type("100201");
    key(Qt::Key_Return);
    // Return passes the account, the empty debit and the proposed credit; a bank account then
    // leads to its settlement fields.
    key(Qt::Key_Return);
    key(Qt::Key_Return);
    QCOMPARE(focused(), w->cboJstp); // a bank line goes on to its settlement
    // Two Downs in the settlement list pick the method the line then stores as "02".
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    QCOMPARE(focused(), w->edtJsno);
    type("XJ0415");
    QCOMPARE(w->edtJsno->text(), QString("XJ0415")); // a cheque number may hold letters
    key(Qt::Key_Return);
    QCOMPARE(w->tmp->line(2).jstp, QString("02"));
    // The footer totals both sides: 500.00 each, so the voucher balances and may be saved.
    QCOMPARE(w->footer->debitText(), QString("500.00"));
    QCOMPARE(w->footer->creditText(), QString("500.00"));

    // Ctrl+S presses the save button; with nothing recorded the save went through and the window
    // starts the next voucher in mode 1.
    key(Qt::Key_S, Qt::ControlModifier);
    QVERIFY2(rec.records.isEmpty(), qPrintable(rec.texts().join(";")));
    QCOMPARE(stored(env.db, "zz_pzmaster"), 1);
    QCOMPARE(w->EntryMode, 1);
    QCOMPARE(w->stbStatus->currentMessage(), QString("凭证已保存：记帐-0001"));
    QCOMPARE(focused(), w->edtDt); // the next voucher starts on the business date
    // The new voucher sits in the business date's period, which has no voucher yet, so it proposes
    // 0001; once its month changes to that of the saved voucher, the number becomes 0002.
    QCOMPARE(w->edtPzno->text(), QString("0001"));
    QTest::qWait(1);
    type("02");
    key(Qt::Key_Return); // leaving the date with another month proposes that month's number
    QCOMPARE(w->edtPzno->text(), QString("0002"));
    // Reads back the stored lines in order to compare account, items, settlement and amounts as
    // one string per line.
    Query q = env.db.exec("select xh,kmcode,hscode,jstp,jsno,jje,dje,sl,price from zz_pzdetail order by xh");
    QStringList got;
    while (q.next())
        got << QString("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                   .arg(q.i("xh"))
                   .arg(q.str("kmcode"), q.str("hscode"), q.str("jstp"), q.str("jsno"))
                   .arg(q.d("jje"))
                   .arg(q.d("dje"))
                   .arg(q.d("sl"))
                   .arg(q.d("price"));
    // Empty settlement fields leave spaces in the strings; the quantity line keeps its quantity 4
    // and price 50, the bank line its credit and cheque number.
    QCOMPARE(got, QStringList({"1 560203 01:001,02:005   300 0 0 0", "2 140501    200 0 4 50",
                               "3 100201  02 XJ0415 0 500 0 0"}));
    QCOMPARE(env.db.scalar("select fj from zz_pzmaster").toString(), QString("2"));
    // The system database logs one entry for the new voucher, keyed by voucher type and number.
    QCOMPARE(env.sys.scalar("select count(*) from xlog where mm='新增凭证[0]记帐-0001'").toInt(), 1);

    // Back to it, modify, save, delete.
    key(Qt::Key_Z, Qt::ControlModifier); // cancel the new voucher: the last one is shown
    // Viewing the last voucher, its line now shows the account followed by its item names.
    QCOMPARE(w->EntryMode, 3);
    QCOMPARE(w->edtPzno->text(), QString("0001"));
    QCOMPARE(w->tmp->line(0).km, QString("[560203]管理费用_差旅费/行政部/孙志强"));
    // Ctrl+E starts modifying it; the abstract of the first line is then retyped and saved.
    key(Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(w->EntryMode, 2);
    w->grid->setFocus();
    w->grid->setCurrentIndex(w->tmp->index(0, PzLineModel::ColBrief));
    type("出差");
    key(Qt::Key_Return);
    key(Qt::Key_S, Qt::ControlModifier);
    QVERIFY2(rec.records.isEmpty(), qPrintable(rec.texts().join(";")));
    QCOMPARE(w->EntryMode, 3);
    QCOMPARE(env.db.scalar("select brief from zz_pzdetail where xh=1").toString(), QString("出差"));
    // Modifying keeps the voucher's number and logs its own entry in the system database.
    QCOMPARE(env.db.scalar("select pzno from zz_pzmaster").toString(), QString("0001"));
    QCOMPARE(env.sys.scalar("select count(*) from xlog where mm='修改凭证[0]记帐-0001'").toInt(), 1);
    QCOMPARE(w->stbStatus->currentMessage(), QString("凭证已保存：记帐-0001"));

    // Deleting asks first; the recorder answers yes, and a confirmation follows.
    key(Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(rec.texts(), QStringList({"确认要删除吗？", "删除成功"}));
    QCOMPARE(stored(env.db, "zz_pzmaster"), 0);
    QCOMPARE(stored(env.db, "zz_pzdetail"), 0);
    QCOMPARE(env.db.scalar("select pzno from zz_pzno").toInt(), 1); // deleting leaves the counter
}

// Each row types one text into the first line's account cell and presses Return; columns give the
// help-picker answer, the expected account text, the expected message and a help-picker count.
void TstPz::accountEntry_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("helpChoice");
    QTest::addColumn<QString>("km");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("helpAsked");
    // A code prefix that fits exactly one leaf account is taken as that account.
    QTest::newRow("code prefix matching one account") << "14050" << "" << "[140501]库存商品_电热水壶" << "" << 0;
    QTest::newRow("full code of a leaf") << "100201" << "" << "[100201]银行存款_工商银行" << "" << 0;
    // A prefix shared by several accounts is refused with a hint (caption 提示) rather than an
    // error.
    QTest::newRow("prefix matching several") << "1002" << "" << "" << "不是末级科目" << 0;
    QTest::newRow("code not in the chart: reported, stays typed") << "9999" << "" << "" << "会计科目输入错误" << 0;
    QTest::newRow("help code of one leaf") << "kcxj" << "" << "[1001]库存现金" << "" << 0;
    // A help code that names a single parent account empties the cell without any message.
    QTest::newRow("help code of one parent: emptied, no message") << "YHCK" << "" << "" << "" << 0;
    // "ZY" matches 6001 and the account inserted below, so the help-code picker opens and its
    // scripted choice is taken.
    QTest::newRow("help code matching several: picker") << "ZY" << "6001" << "[6001]主营业务收入" << "" << 0;
    QTest::newRow("help code matching nothing: reported") << "QQQ" << "" << "" << "会计科目输入错误" << 0;
    // Return on an empty account cell opens the account picker, scripted here to answer 1001.
    QTest::newRow("empty: the account picker") << "" << "" << "[1001]库存现金" << "" << 0;
}

void TstPz::accountEntry()
{
    QFETCH(QString, typed);
    QFETCH(QString, helpChoice);
    QFETCH(QString, km);
    QFETCH(QString, message);
    QFETCH(int, helpAsked);
    Env env("sqlite");
    // A second account whose help code begins with ZY, so the help code ZY is ambiguous.
    env.db.exec("insert into zz_kmzd(kmcode,kmname,hlpcode) values('6051','其他业务收入','ZYSR')"); // ZY.. twice
    env.script.helpChoice = helpChoice;
    env.script.account = "1001";
    TfrmPz* w = env.open();
    w->grid->setFocus();
    w->grid->setCurrentIndex(w->tmp->index(0, PzLineModel::ColKm));
    if (!typed.isEmpty())
        type(typed);
    key(Qt::Key_Return);
    QCOMPARE(w->tmp->line(0).km, km);
    QCOMPARE(rec.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty()) {
        // A non-leaf code gets the caption 提示, every other refusal 错误.
        QCOMPARE(rec.records.first().caption, QString(message == "不是末级科目" ? "提示" : "错误"));
        // Refused: the cell stays open with what was typed, to be corrected.
        auto* editor = qobject_cast<QLineEdit*>(w->grid->openEditor());
        QVERIFY(editor);
        QCOMPARE(editor->text(), typed);
        QCOMPARE(focused(), editor);
    }
    // A taken account's display text starts with its bracketed code; the stored code must equal
    // the code read from that text, and a refused entry leaves the code empty.
    const bool taken = km.startsWith('[');
    QCOMPARE(w->tmp->line(0).kmcode, taken ? CodeOfListItem(km) : QString());
    // A taken account moves on to the debit cell.
    QCOMPARE(w->grid->currentIndex().column(), taken ? int(PzLineModel::ColJje) : int(PzLineModel::ColKm));
    // Only the ambiguous help code opens the help-code picker, exactly once.
    QCOMPARE(env.script.helpAsked, typed == "ZY" ? 1 : helpAsked);
}

// Each row leaves out one part of the first line: abstract, account or amount; the last row is
// complete.
void TstPz::lineCheckOnLeavingLine_data()
{
    QTest::addColumn<QString>("brief");
    QTest::addColumn<QString>("account"); // typed in the account cell
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("message");
    QTest::newRow("no account") << "摘要" << "" << "5" << "请选择会计科目";
    QTest::newRow("no abstract") << "" << "1001" << "5" << "请输入摘要";
    QTest::newRow("no amount") << "摘要" << "1001" << "" << "借方和贷方金额不能同时为0";
    QTest::newRow("complete") << "摘要" << "1001" << "5" << "";
}

// Fills the first line as the row says, then presses Down from the debit cell, which runs the line
// check.
void TstPz::lineCheckOnLeavingLine()
{
    QFETCH(QString, brief);
    QFETCH(QString, account);
    QFETCH(QString, amount);
    QFETCH(QString, message);
    Env env("sqlite");
    env.script.account.clear(); // Enter on an empty account cell: the picker is cancelled
    TfrmPz* w = env.open();
    w->grid->setFocus();
    w->grid->setCurrentIndex(w->tmp->index(0, PzLineModel::ColBrief));
    if (!brief.isEmpty())
        type(brief);
    key(Qt::Key_Return);
    if (!account.isEmpty()) {
        type(account);
        key(Qt::Key_Return);
    }
    // Jumps straight to the debit cell and focuses its editor lvx, so the amount is typed there.
    w->grid->setCurrentIndex(w->tmp->index(0, PzLineModel::ColJje));
    w->lvx->setFocus();
    if (!amount.isEmpty())
        type(amount);
    else
        type("1"), key(Qt::Key_Backspace);
    key(Qt::Key_Down);
    QCOMPARE(rec.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty())
        QCOMPARE(rec.records.first().caption, QString("错误"));
    // A refused line keeps the cursor on its row; a complete one lets Down move to the next row.
    QCOMPARE(w->grid->currentIndex().row(), message.isEmpty() ? 1 : 0);
    // LineAccounts holds an entry only for accepted lines, so a refused line's entry stays empty.
    QCOMPARE(w->tmp->LineAccounts.value(0).isEmpty(), !message.isEmpty());
    // Saving relies on the same check: nothing is stored.
    rec.clear();
    // The save button applies the same check, so nothing reaches the database.
    key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(stored(env.db, "zz_pzmaster"), 0);
}

void TstPz::escapeKeepsTyping_data()
{
    // Keys from the first line's abstract cell of a new voucher; the question
    // Escape asked ("" none) and its answer; the line then.
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("brief");
    QTest::addColumn<QString>("km");
    QTest::addColumn<double>("amount"); // debit + credit
    QTest::addColumn<bool>("editing");
    const QString cash = "[1001]库存现金";
    // Every case runs once per engine, each row named after the case and engine.
    for (const QString& e : TestEnv::engines()) {
        // Returns a pointer to the new test row so each row can be filled with *row(...) << ... in
        // one statement.
        auto row = [&](const char* name) { return &QTest::newRow(qPrintable(QString("%1 [%2]").arg(name, e))); };
        *row("amount being typed: only the cell") << e << "摘要|<Enter>|1001|<Enter>|300|<Esc>" << true << ""
                                                 << 0 << "摘要" << cash << 0.0 << true;
        *row("amount entered, Escape on the line, 否: kept")
            << e << "摘要|<Enter>|1001|<Enter>|300|<Enter>|<Esc>" << false << "放弃本行分录吗？" << 0 << "摘要" << cash
            << 300.0 << true;
        *row("amount entered, Escape on the line, 是: dropped")
            << e << "摘要|<Enter>|1001|<Enter>|300|<Enter>|<Esc>" << true << "放弃本行分录吗？" << 0 << "" << ""
            << 0.0 << false;
        *row("account but no amount: asked") << e << "摘要|<Enter>|1001|<Enter>|<Esc>" << false << "放弃本行分录吗？"
                                              << 0 << "摘要" << cash << 0.0 << true;
        *row("abstract being typed: only the cell") << e << "摘要|<Esc>" << true << "" << 0 << "" << "" << 0.0 << true;
        *row("empty line: dropped without asking") << e << "摘要|<Esc>|<Esc>" << true << "" << 0 << "" << "" << 0.0
                                                   << false;
        *row("account being retyped: only the cell")
            << e << "摘要|<Enter>|1001|<Enter>|<Left>|<Left>|1002|<Esc>" << true << "" << 0 << "摘要" << cash << 0.0
            << true;
        // The next line holds the abstract and the balancing proposal, nothing typed.
        *row("next line with its proposal only: without asking")
            << e << "摘要|<Enter>|1001|<Enter>|300|<Enter>|<Enter>|改|<Esc>|<Esc>" << true << "" << 1 << "摘要" << ""
            << 0.0 << false;
        *row("accepted line changed: asked, 是 restores it")
            << e << "摘要|<Enter>|1001|<Enter>|300|<Enter>|<Enter>|<Up>|改|<Enter>|<Esc>" << true << "放弃本行的修改吗？"
            << 0 << "摘要" << cash << 300.0 << false;
        *row("accepted line changed: 否 keeps the change")
            << e << "摘要|<Enter>|1001|<Enter>|300|<Enter>|<Enter>|<Up>|改|<Enter>|<Esc>" << false << "放弃本行的修改吗？"
            << 0 << "改" << cash << 300.0 << true;
    }
}

// Plays the keys with the recorder answering as the row says, then checks the question asked and
// the line's abstract, account, debit plus credit, and whether it is still being edited.
void TstPz::escapeKeepsTyping()
{
    QFETCH(QString, engine);
    QFETCH(QString, keys);
    QFETCH(bool, answer);
    QFETCH(QString, question);
    QFETCH(int, row);
    QFETCH(QString, brief);
    QFETCH(QString, km);
    QFETCH(double, amount);
    QFETCH(bool, editing);
    Env env(engine);
    TfrmPz* w = env.open();
    w->grid->setFocus();
    w->grid->setCurrentIndex(w->tmp->index(0, PzLineModel::ColBrief));
    rec.setDefaultAnswer(answer);
    play(keys);
    QCOMPARE(rec.texts(), question.isEmpty() ? QStringList() : QStringList{question});
    if (!question.isEmpty()) {
        QCOMPARE(rec.records.first().caption, QString("询问"));
        QVERIFY(!rec.records.first().defaultYes); // Enter keeps the line
    }
    // After Escape no cell editor stays open in any case.
    QCOMPARE(w->grid->openEditor(), nullptr);
    const VoucherLine& l = w->tmp->line(row);
    QCOMPARE(l.brief, brief);
    QCOMPARE(l.km, km);
    QCOMPARE(l.jje + l.dje, amount);
    // editingRow() is the line currently taken up, or -1 when none is.
    QCOMPARE(w->tmp->editingRow() == row, editing);
    QCOMPARE(w->EntryMode, 1); // Escape never leaves or closes the voucher
    QVERIFY(w->isVisible());
}

// Three ways of leaving the last line, each on every engine; the first route is tested on a new
// voucher, the other two on a stored one being modified.
void TstPz::abstractFollows_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("route");
    for (const QString& e : TestEnv::engines())
        for (const char* r : {"Enter at the end of a line", "new-line key", "Down on the last line"})
            QTest::newRow(qPrintable(QString("%1 [%2]").arg(r, e))) << e << QString(r);
}

void TstPz::abstractFollows()
{
    QFETCH(QString, engine);
    QFETCH(QString, route);
    Env env(engine);
    TfrmPz* w = env.open();
    w->grid->setFocus();
    w->grid->setCurrentIndex(w->tmp->index(0, PzLineModel::ColBrief));
    // The Enter route builds a voucher line by line on the keyboard; the other routes go to the
    // stored voucher below.
    if (route.startsWith("Enter")) {
        // Three lines of one abstract, typed once.
        play("收回货款|<Enter>|1001|<Enter>|100|<Enter>|<Enter>");
        QCOMPARE(w->grid->currentIndex(), w->tmp->index(1, PzLineModel::ColBrief));
        QCOMPARE(w->tmp->line(1).brief, QString("收回货款"));
        QCOMPARE(w->tmp->editingRow(), -1); // shown, not yet taken up: the line may be left as it is
        play("<Enter>|6001|<Enter>|<Enter>");
        QTest::keyClick(focused(), Qt::Key_Delete, Qt::ControlModifier);
        play("60|<Enter>");
        QCOMPARE(w->grid->currentIndex(), w->tmp->index(2, PzLineModel::ColBrief));
        play("<Enter>|6001|<Enter>|<Enter>|<Enter>");
        QVERIFY2(rec.records.isEmpty(), qPrintable(rec.texts().join(";")));
        // The third line was accepted with its proposed credit of 40, and the fourth line already
        // shows the copied abstract.
        QCOMPARE(w->tmp->line(2).dje, 40.0);
        // A line whose abstract is cleared is still refused.
        QCOMPARE(w->tmp->line(3).brief, QString("收回货款"));
        // F2 opens the copied abstract and Backspace erases it before the line is filled and left
        // by Down.
        QTest::keyClick(w->grid, Qt::Key_F2);
        QTest::keyClick(focused(), Qt::Key_Backspace);
        play("<Enter>|1001|<Enter>|5|<Down>");
        QCOMPARE(rec.texts(), QStringList{"请输入摘要"});
        QCOMPARE(w->grid->currentIndex().row(), 3);
        rec.clear();
        w->grid->setFocus();
        w->grid->setCurrentIndex(w->tmp->index(3, PzLineModel::ColBrief));
        key(Qt::Key_Escape); // "放弃本行分录吗？" 是
        // Saving stores the three lines with the abstract; the dropped fourth line is not among
        // them.
        key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(rec.texts(), QStringList{"放弃本行分录吗？"});
        QCOMPARE(env.db.scalar("select count(*) from zz_pzdetail where brief='收回货款'").toInt(), 3);
        return;
    }
    // A voucher of five lines, changed: the new line follows the last one.
    VoucherDraft d = draft(3);
    d.lines[3] = line(4, "结转", "1001", 10, 0);
    d.lines[4] = line(5, "结转尾差", "1001", 0, 10);
    // Stored directly, not through the window; Ctrl+Z then shows it as the last voucher, and
    // Ctrl+E starts modifying it.
    QVERIFY(SaveVoucher(env.db, nullptr, env.session, d, kToday).saved);
    key(Qt::Key_Z, Qt::ControlModifier);
    key(Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(w->EntryMode, 2);
    w->grid->setFocus();
    w->grid->setCurrentIndex(w->tmp->index(4, PzLineModel::ColBrief));
    // The new-line key or Down on the last line appends a sixth line carrying the last line's
    // abstract.
    key(route == "new-line key" ? Qt::Key_Insert : Qt::Key_Down);
    QCOMPARE(w->tmp->rowCount(), 6);
    QCOMPARE(w->grid->currentIndex(), w->tmp->index(5, PzLineModel::ColBrief));
    QCOMPARE(w->tmp->line(5).brief, QString("结转尾差"));
    // Selected: typing replaces it.
    play("付运费|<Enter>");
    QCOMPARE(w->tmp->line(5).brief, QString("付运费"));
    QVERIFY2(rec.records.isEmpty(), qPrintable(rec.texts().join(";")));
}

void TstPz::unknownAccountOnLeaving_data()
{
    // Typed into the first line's account cell, left by the route; the message
    // and whether the cell stays open with the text.
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("km");
    for (const QString& e : TestEnv::engines()) {
        auto row = [&](const char* name) { return &QTest::newRow(qPrintable(QString("%1 [%2]").arg(name, e))); };
        // The same unknown code is left by each of five routes and must be refused the same way.
        for (const char* route : {"Enter", "Tab", "Down", "click elsewhere", "save"})
            *row(qPrintable(QString("unknown code, %1").arg(route)))
                << e << "9999" << QString(route) << "会计科目输入错误" << "";
        *row("text that names no account, Tab") << e << "[1001]库存" << "Tab" << "会计科目输入错误" << "";
        *row("parent code, Tab: the save's message") << e << "1002" << "Tab" << "不是末级科目" << "";
        *row("leaf code, Tab: taken") << e << "100201" << "Tab" << "" << "[100201]银行存款_工商银行";
        *row("help code, click elsewhere: taken") << e << "kcxj" << "click elsewhere" << "" << "[1001]库存现金";
        *row("empty cell, Tab: no error") << e << "" << "Tab" << "" << "";
    }
}

void TstPz::unknownAccountOnLeaving()
{
    QFETCH(QString, engine);
    QFETCH(QString, typed);
    QFETCH(QString, route);
    QFETCH(QString, message);
    QFETCH(QString, km);
    Env env(engine);
    TfrmPz* w = env.open();
    w->grid->setFocus();
    w->grid->setCurrentIndex(w->tmp->index(0, PzLineModel::ColBrief));
    play("摘要|<Enter>");
    // F2 opens the account cell's editor after the abstract moved the cursor there.
    QTest::keyClick(w->grid, Qt::Key_F2);
    type(typed);
    if (route == "Enter")
        key(Qt::Key_Return);
    else if (route == "Tab")
        key(Qt::Key_Tab);
    else if (route == "Down")
        key(Qt::Key_Down);
    else if (route == "save")
        key(Qt::Key_S, Qt::ControlModifier);
    else
        w->edtFj->setFocus(Qt::MouseFocusReason);
    // Lets the focus change and any deferred check run before the messages are read.
    QCoreApplication::processEvents();
    QCOMPARE(rec.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(w->tmp->line(0).km, km);
    if (!message.isEmpty()) {
        QCOMPARE(rec.records.first().caption, QString(message == "不是末级科目" ? "提示" : "错误"));
        // The cell keeps the focus and what was typed.
        auto* editor = qobject_cast<QLineEdit*>(w->grid->openEditor());
        QVERIFY(editor);
        QCOMPARE(editor->text(), typed);
        QCOMPARE(focused(), editor);
        QCOMPARE(w->grid->currentIndex(), w->tmp->index(0, PzLineModel::ColKm));
        QCOMPARE(stored(env.db, "zz_pzmaster"), 0);
        // Told once: clicking about does not repeat it; Escape gives the cell back.
        w->grid->setCurrentIndex(w->tmp->index(0, PzLineModel::ColJje));
        QCOMPARE(rec.records.size(), 1);
        // Escape throws away the typed account but keeps the line's abstract.
        key(Qt::Key_Escape);
        QCOMPARE(w->grid->openEditor(), nullptr);
        QCOMPARE(w->tmp->line(0).km, QString());
        QCOMPARE(w->tmp->line(0).brief, QString("摘要"));
        // Typed again into a new edit of the cell, it is reported again.
        QTest::keyClick(w->grid, Qt::Key_F2);
        type(typed);
        key(Qt::Key_Down);
        QCOMPARE(rec.texts(), QStringList({message, message}));
        QCOMPARE(w->grid->currentIndex(), w->tmp->index(0, PzLineModel::ColKm));
    } else if (route == "Tab") {
        QCOMPARE(w->grid->currentIndex(), w->tmp->index(0, PzLineModel::ColJje));
    }
}

void TstPz::balancingProposal_data()
{
    // Lines as "debit/credit" (accepted accounts), the line taken up, the amounts it then has.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("row");
    QTest::addColumn<double>("jje");
    QTest::addColumn<double>("dje");
    // Credit 100 is proposed to balance the debit of 100.
    QTest::newRow("second line balances the first") << QStringList{"100/0"} << 1 << 0.0 << 100.0;
    QTest::newRow("balanced voucher: nothing proposed") << QStringList{"100/0", "0/100"} << 2 << 0.0 << 0.0;
    // Credits 70 against debits 20: the third line is proposed a debit of 70 − 20 = 50.
    QTest::newRow("credits exceed: a debit proposed") << QStringList{"0/70", "20/0"} << 2 << 50.0 << 0.0;
    // Taking up the last filled line re-proposes its credit from the other lines: 100 − 35 = 65
    // replaces its 25.
    QTest::newRow("last filled line: its credit replaced") << QStringList{"100/0", "0/35", "0/25"} << 2 << 0.0 << 65.0;
    QTest::newRow("last filled debit line of a balanced voucher kept") << QStringList{"0/100", "100/0"} << 1 << 100.0 << 0.0;
    QTest::newRow("a lone line keeps its amount") << QStringList{"100/0"} << 0 << 100.0 << 0.0;
    // A line with accepted lines after it keeps its own amount, here 30.
    QTest::newRow("a line followed by accepted lines is left") << QStringList{"100/0", "0/30", "0/20"} << 1 << 0.0 << 30.0;
}

// Builds stored lines numbered from 1 on account 1001, loads them into a model in entry mode and
// takes up one row with editRecord.
void TstPz::balancingProposal()
{
    QFETCH(QStringList, lines);
    QFETCH(int, row);
    QFETCH(double, jje);
    QFETCH(double, dje);
    QList<VoucherLine> stored;
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList a = lines[i].split('/');
        stored << line(i + 1, "x", "1001", a[0].toDouble(), a[1].toDouble());
    }
    PzLineModel m;
    m.EntryMode = 1;
    m.loadLines(stored);
    QVERIFY(m.editRecord(row));
    QCOMPARE(m.line(row).jje, jje);
    QCOMPARE(m.line(row).dje, dje);
}

// Exercises PzLineModel directly: the blank rows, the top-down filling rule, debit and credit
// exclusion, cancelling, deletion and numbering, and the viewing mode.
void TstPz::lineRules()
{
    PzLineModel m;
    // Counts amountEntered, the signal that asks for a follow-up when an amount is entered.
    QSignalSpy asked(&m, &PzLineModel::amountEntered);
    m.EntryMode = 1;
    m.loadLines({});
    QCOMPARE(m.rowCount(), 5);
    QCOMPARE(m.NextLineNo, 6);
    // Filled from the top: line 2 waits for line 1's account, and no line is added below an empty one.
    QVERIFY(!m.editRecord(1));
    QVERIFY(!(m.flags(m.index(1, 0)) & Qt::ItemIsEditable));
    QCOMPARE(m.appendLine(), -1);

    // A debit clears the credit; a negative amount leaves the other side and asks nothing.
    QVERIFY(m.updateLine(0, [](VoucherLine& l) {
        l.kmcode = "1001";
        l.km = "[1001]库存现金";
        l.brief = "x";
        l.jje = 50;
    }));
    // A credit of 100 clears the debit and emits amountEntered once.
    QVERIFY(m.setData(m.index(0, PzLineModel::ColDje), 100.0));
    QCOMPARE(m.line(0).jje, 0.0);
    QCOMPARE(asked.count(), 1);
    // A negative debit leaves the credit at 100 and emits nothing.
    QVERIFY(m.setData(m.index(0, PzLineModel::ColJje), -20.0));
    QCOMPARE(m.line(0).dje, 100.0);
    QCOMPARE(asked.count(), 1);
    // Cancelling restores row 0 to what it was before it was taken up, a blank line.
    m.cancelEdit();
    QCOMPARE(m.line(0).kmcode, QString());

    // Six lines that lose one still show six; seven show six; numbers never repeat.
    QList<VoucherLine> six;
    for (int i = 1; i <= 6; ++i)
        six << line(i, "x", "1001", i, 0);
    m.loadLines(six);
    // Deleting one of six lines still shows six rows; the added blank gets number 7, never a
    // reused one.
    m.deleteLine(0);
    QCOMPARE(m.rowCount(), 6);
    QCOMPARE(m.line(5).xh, 7);
    // Seven lines that lose one show six rows.
    six << line(7, "x", "1001", 7, 0);
    m.loadLines(six);
    m.deleteLine(6);
    QCOMPARE(m.rowCount(), 6);
    QList<VoucherLine> three{line(1, "x", "1001", 1, 0), line(2, "x", "1001", 2, 0), line(3, "x", "1001", 3, 0)};
    m.loadLines(three); // xh 1..3 and blanks 4, 5
    m.deleteLine(0);    // xh 2, 3, 4, 5 and a blank 6
    // After the delete only the two remaining stored lines carry an accepted account.
    QCOMPARE(m.LineAccounts, QStringList({"1001", "1001", "", "", ""}));
    // Gives rows 2 to 4 an account and commits each, so every row is filled and a line may be
    // appended.
    for (int r : {2, 3, 4}) {
        QVERIFY(m.updateLine(r, [](VoucherLine& l) { l.kmcode = "1001"; }));
        m.commitEdit({}, false, {}, false, {});
    }
    const int added = m.appendLine();
    QVERIFY(added > 0);
    QSet<int> numbers;
    for (const VoucherLine& l : m.lines())
        numbers << l.xh;
    // No two rows share a line number after deleting and appending.
    QCOMPARE(numbers.size(), m.rowCount());

    // Nothing is edited while viewing.
    m.EntryMode = 3;
    QVERIFY(!m.editRecord(0));
    QVERIFY(!m.setData(m.index(0, PzLineModel::ColBrief), "y"));
}

// An item row left by Down or by a click is taken up as Enter would take it:
// a typed code becomes its item, other text is refused; the line never keeps
// fewer items than its account's types.
void TstPz::itemRowsLeftWithoutEnter()
{
    // The expense account 560203 needs two items, so after its amount the focus goes to the item
    // grid.
    QFETCH(QString, engine);
    Env env(engine);
    TfrmPz* w = env.open();
    w->grid->setFocus();
    w->grid->setCurrentIndex(w->tmp->index(0, PzLineModel::ColBrief));
    type("报销差旅费");
    key(Qt::Key_Return);
    type("560203");
    key(Qt::Key_Return);
    type("300");
    key(Qt::Key_Return);
    key(Qt::Key_Return);
    QCOMPARE(focused(), w->gridHs);

    type("行政"); // not a code: refused on Down, the row keeps the focus
    key(Qt::Key_Down);
    QCOMPARE(rec.texts(), QStringList({"核算项目输入错误"}));
    QCOMPARE(w->gridHs->currentIndex().row(), 0);
    rec.clear();
    // F2 reopens the item cell and Ctrl+A selects its text, so the code typed next replaces the
    // refused text.
    QTest::keyClick(w->gridHs, Qt::Key_F2);
    QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
    type("001");
    key(Qt::Key_Down); // left by Down
    QVERIFY2(rec.records.isEmpty(), qPrintable(rec.texts().join(";")));
    QCOMPARE(w->tmpHs->rows()[0].hsname, QString("[001]行政部"));
    QCOMPARE(w->gridHs->currentIndex().row(), 1);
    type("005");

    // Left by a click on the next line.
    QTableView* lines = w->grid;
    // Clicking the next line's abstract leaves the item row; the typed code 005 is taken before
    // the line is accepted.
    QTest::mouseClick(lines->viewport(), Qt::LeftButton, {}, lines->visualRect(w->tmp->index(1, PzLineModel::ColBrief)).center());
    QVERIFY2(rec.records.isEmpty(), qPrintable(rec.texts().join(";")));
    QCOMPARE(w->tmp->line(0).hscode, QString("01:001,02:005"));
    QCOMPARE(w->grid->currentIndex().row(), 1);
}

// Checks the item grid's lookups on one engine, then a stored bank line's settlement fields.
void TstPz::itemsAndSettlement()
{
    Env env("sqlite");
    TfrmPz* w = env.open();
    w->grid->setFocus();
    w->grid->setCurrentIndex(w->tmp->index(0, PzLineModel::ColBrief));
    type("x");
    key(Qt::Key_Return);
    type("560203");
    key(Qt::Key_Return);
    // Each item row is labelled with one of the account's item types.
    QCOMPARE(w->tmpHs->rows()[0].hstype, QString("[01]部门"));
    QCOMPARE(w->tmpHs->rows()[1].hstype, QString("[02]职员"));
    QVERIFY(!w->cboJstp->isEnabled()); // not a bank account
    QVERIFY(w->edtJsno->isReadOnly());

    w->gridHs->setFocus();
    // Column 1 of the item grid holds the item itself.
    w->gridHs->setCurrentIndex(w->tmpHs->index(0, 1));
    type("9"); // no item of the type begins with it
    key(Qt::Key_Return);
    QCOMPARE(rec.texts(), QStringList({"项目代码错误"}));
    QVERIFY(w->tmpHs->rows()[0].hsname.isEmpty());
    rec.clear();
    type("行政"); // not a code: left as typed, and the row check refuses it
    key(Qt::Key_Return);
    QCOMPARE(rec.texts(), QStringList({"核算项目输入错误"}));
    rec.clear();
    QTest::keyClick(w->gridHs, Qt::Key_F2);
    QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
    type("0"); // several items: the first one returned
    key(Qt::Key_Return);
    QCOMPARE(w->tmpHs->rows()[0].hsname, QString("[001]行政部"));
    QCOMPARE(w->gridHs->currentIndex().row(), 1);
    // The picker's answer is queued before Return on the empty row opens it.
    env.script.items = {{"051", "周婷"}};
    key(Qt::Key_Return); // empty: the item picker
    QCOMPARE(w->tmpHs->rows()[1].hsname, QString("[051]周婷"));
    QVERIFY(rec.records.isEmpty());

    // A bank line: its settlement is stored; choosing the empty item later keeps it.
    QList<VoucherLine> lines{line(1, "a", "100201", 0, 10)};
    lines[0].km = "[100201]银行存款_工商银行";
    lines[0].jstp = "02";
    w->tmp->loadLines(lines);
    // Moving away and back shows the loaded line's settlement in the combo box.
    w->grid->setCurrentIndex(w->tmp->index(1, 0));
    w->grid->setCurrentIndex(w->tmp->index(0, 0));
    QCOMPARE(w->cboJstp->currentText(), QString("[02]转账支票"));
    QVERIFY(w->cboJstp->isEnabled());
    w->cboJstp->setCurrentIndex(0);
    QCOMPARE(w->tmp->editingRow(), 0);
    w->grid->setCurrentIndex(w->tmp->index(1, 0));
    QVERIFY2(rec.records.isEmpty(), qPrintable(rec.texts().join(";")));
    QCOMPARE(w->tmp->line(0).jstp, QString("02"));
}

// Two vouchers are stored, the first by the operator of this session and the second, the last, by
// another operator.
void TstPz::othersAndReviewed()
{
    Env env("sqlite", "张会计");
    VoucherDraft own = draft(3);
    own.djpsn = "张会计";
    const SaveOutcome mine = SaveVoucher(env.db, nullptr, env.session, own, kToday);
    SessionContext other = env.session;
    other.OperatorName = "李主管";
    VoucherDraft d = draft(3);
    d.djpsn = "李主管";
    const SaveOutcome theirs = SaveVoucher(env.db, nullptr, other, d, kToday);
    QVERIFY(mine.saved && theirs.saved);
    TfrmPz* w = env.open();
    QCOMPARE(w->EntryMode, 1);
    // Printing is unavailable while a new voucher is being entered.
    QVERIFY(!w->btnPrint->isEnabled());

    key(Qt::Key_End, Qt::ControlModifier); // navigation is not offered while entering
    QCOMPARE(w->EntryMode, 1);
    key(Qt::Key_Z, Qt::ControlModifier); // cancel: the last voucher, someone else's — viewed and printed, never changed
    QCOMPARE(w->edtDj->text(), QString("李主管"));
    QCOMPARE(w->EntryMode, 3);
    // Viewing someone else's voucher allows printing but not saving.
    QVERIFY(w->btnPrint->isEnabled() && !w->btnSave->isEnabled());
    w->btnMdy->click();
    w->btnDel->click();
    QCOMPARE(rec.texts(), QStringList({"不能修改别人做的凭证", "不能删除别人做的凭证"}));
    QCOMPARE(rec.records[0].caption, QString("错误"));
    w->btnPrint->click();
    QVERIFY(env.script.previewed.contains("李主管"));

    rec.clear();
    // Marks this operator's own voucher reviewed directly in the database; the previous button
    // then shows it.
    env.db.exec("update zz_pzmaster set checkflag=1,checkpsn='李主管' where pid=?", {mine.pid});
    w->btnPrev->click();
    QCOMPARE(w->edtCheck->text(), QString("李主管"));
    w->btnMdy->click();
    w->btnDel->click();
    // A reviewed voucher can be neither modified nor deleted, even by its own clerk.
    QCOMPARE(rec.texts(), QStringList({"不能修改已审核的凭证", "凭证已审核，不能删除"}));
    QCOMPARE(w->EntryMode, 3);
    QCOMPARE(stored(env.db, "zz_pzmaster"), 2);
}

// The voucher is reviewed through another connection while this window is modifying it, so the
// save must find out for itself.
void TstPz::reviewedMeanwhile()
{
    QFETCH(QString, engine);
    Env env(engine);
    const SaveOutcome saved = SaveVoucher(env.db, nullptr, env.session, draft(3), kToday);
    TfrmPz* w = env.open();
    // Cancelling the empty new voucher shows the last stored one.
    w->btnCancel->click();
    QCOMPARE(w->currentPid(), saved.pid);
    w->btnMdy->click();
    QCOMPARE(w->EntryMode, 2);
    // Another operator reviews it while it is open here.
    Database other = env.f.engine().open(env.db.name());
    other.exec("update zz_pzmaster set checkflag=1,checkpsn='李主管' where pid=?", {saved.pid});
    w->grid->setFocus();
    w->grid->setCurrentIndex(w->tmp->index(0, PzLineModel::ColBrief));
    type("改");
    key(Qt::Key_Return);
    // The save is refused and the stored abstract is left as it was.
    w->btnSave->click();
    QCOMPARE(rec.texts(), QStringList({"不能修改已审核的凭证"}));
    QCOMPARE(env.db.scalar("select brief from zz_pzdetail where xh=1").toString(), QString("出差报销"));
    // The window shows the voucher as it is stored now and is usable again.
    QCOMPARE(w->EntryMode, 3);
    QCOMPARE(w->currentPid(), saved.pid);
    QCOMPARE(w->tmp->line(0).brief, QString("出差报销"));
    QCOMPARE(w->edtCheck->text(), QString("李主管"));
    QVERIFY(w->btnAppend->isEnabled());
    QVERIFY(!w->btnSave->isEnabled());
    rec.clear();
    w->btnMdy->click();
    QCOMPARE(rec.texts(), QStringList({"不能修改已审核的凭证"}));
    QCOMPARE(w->EntryMode, 3);
    // Appending still works after the refusal and starts a new voucher in mode 1.
    w->btnAppend->click();
    QCOMPARE(w->EntryMode, 1);
}

// A voucher the fixed assets booked takes a new summary, but a new date is
// refused on saving and stays on screen to be taken back.
void TstPz::moduleVoucherKeepsWhatWasTyped()
{
    // A voucher linked to the fixed assets module through an fa_run row for period 3.
    Env env("sqlite");
    const SaveOutcome saved = SaveVoucher(env.db, nullptr, env.session, draft(3), kToday);
    QVERIFY(saved.saved);
    env.db.exec("insert into fa_run(xyear,xmonth,pid) values(2026,3,?)", {saved.pid});
    TfrmPz* w = env.open();
    w->btnCancel->click();
    QCOMPARE(w->currentPid(), saved.pid);
    w->btnMdy->click();
    w->grid->setFocus();
    w->grid->setCurrentIndex(w->tmp->index(0, PzLineModel::ColBrief));
    type("改");
    key(Qt::Key_Return);
    // Changing only the abstract saves without any message.
    w->btnSave->click();
    QVERIFY2(rec.records.isEmpty(), qPrintable(rec.texts().join(";")));
    QCOMPARE(w->EntryMode, 3);

    w->btnMdy->click();
    // Changing the date is refused with the module's message; the window stays in modify mode with
    // the new date, and the stored date is unchanged.
    w->edtDt->setDate(QDate(2026, 3, 9));
    w->btnSave->click();
    QCOMPARE(rec.texts(), QStringList({"该凭证由固定资产第3期计提折旧生成，只能修改摘要和附件数，"
                                       "折旧有误请在【固定资产】计提折旧中重新计提"}));
    QCOMPARE(w->EntryMode, 2);
    QCOMPARE(w->edtDt->date(), QDate(2026, 3, 9));
    QCOMPARE(env.db.scalar("select djdate from zz_pzmaster where pid=?", {saved.pid}).toString(),
             QString("2026-03-10"));
}

// Closing asks only when something was entered, and the three answers of the save question each
// behave differently.
void TstPz::closeQuestion()
{
    Env env("sqlite");
    TfrmPz* w = env.open();
    w->close(); // nothing entered: no question
    QVERIFY(rec.records.isEmpty());
    QVERIFY(!w->isVisible());

    w = env.open();
    w->grid->setFocus();
    w->grid->setCurrentIndex(w->tmp->index(0, PzLineModel::ColKm));
    type("1001");
    key(Qt::Key_Return);
    type("5");
    w->grid->setCurrentIndex(w->tmp->index(3, PzLineModel::ColBrief)); // refused: the line is incomplete
    rec.clear();
    rec.answerSave(Messages::Answer::Cancel); // back to the voucher, nothing lost
    w->close();
    QCOMPARE(rec.texts(), QStringList({"凭证已修改，保存吗？"}));
    // The question is the three-way save question, not a plain yes/no.
    QCOMPARE(rec.records.first().kind, Messages::Kind::SaveQuestion);
    QVERIFY(w->isVisible());
    QCOMPARE(w->EntryMode, 1);
    QCOMPARE(w->tmp->line(0).kmcode, QString("1001"));
    QCOMPARE(w->tmp->line(0).jje, 5.0);
    rec.clear();
    rec.answerSave(Messages::Answer::Yes); // save: refused, so the window stays with the input
    w->close();
    // Yes runs the save, whose line check refuses the line without an abstract, so the window
    // stays open.
    QCOMPARE(rec.texts(), QStringList({"凭证已修改，保存吗？", "请输入摘要"}));
    QVERIFY(w->isVisible());
    QCOMPARE(w->tmp->line(0).jje, 5.0);
    rec.clear();
    rec.answerSave(Messages::Answer::No); // do not save: it closes
    w->close();
    QVERIFY(!w->isVisible());
    QCOMPARE(stored(env.db, "zz_pzmaster"), 0);
}

// Ctrl+Z cancels the new voucher: silently when nothing was typed, otherwise after a question.
void TstPz::cancelAsksFirst()
{
    Env env("sqlite");
    TfrmPz* w = env.open();
    key(Qt::Key_Z, Qt::ControlModifier); // nothing typed: nothing to ask
    QVERIFY(rec.records.isEmpty());
    QCOMPARE(w->EntryMode, 3);

    // Ctrl+N starts another new voucher, which is then partly filled.
    key(Qt::Key_N, Qt::ControlModifier);
    w->grid->setFocus();
    w->grid->setCurrentIndex(w->tmp->index(0, PzLineModel::ColBrief));
    play("提现|<Enter>|1001|<Enter>|5");
    // The next question is answered no, so the voucher and its amount stay.
    rec.answer(false);
    key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(rec.texts(), QStringList{"凭证尚未保存，放弃本张凭证吗？"});
    QVERIFY(!rec.records.first().defaultYes); // a hurried Enter keeps the voucher
    QCOMPARE(w->EntryMode, 1);
    QCOMPARE(w->tmp->line(0).jje, 5.0);
    rec.clear();
    rec.answer(true);
    key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(rec.texts(), QStringList{"凭证尚未保存，放弃本张凭证吗？"});
    QCOMPARE(w->EntryMode, 3);
}

namespace {
// What the focused amount cell shows: its digits, the point, its decimals ("*" when they do not fit).
QString shownAmount(const TlvxCustomCurrencyEdit* e)
{
    // The cell options give the number of cells and where the decimals begin; AmountCellTexts
    // splits the value into one text per cell.
    const AmountCellOptions& o = e->cellStyle().cells;
    const AmountCellContent c = AmountCellTexts(e->value(), o, true);
    QString integer, decimals;
    // The sign cell is skipped; cells before the first decimal cell make the integer part, and
    // expected texts such as "30000.00" show that unused leading cells add nothing.
    for (int i = 0; i < o.digitalNumber; ++i) {
        if (i == c.symbolCell)
            continue;
        (i < o.firstDecimalCell() ? integer : decimals) += c.cells[i];
    }
    return integer + '.' + decimals;
}
} // namespace

void TstPz::amountCellKeys_data()
{
    // Line 1 is a debit of 1000.00; the cell is the credit of line 2, holding start as it is entered.
    QTest::addColumn<double>("start");
    QTest::addColumn<bool>("byMouse");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("debit");
    QTest::addColumn<double>("credit");
    // Entering the cell selects the whole amount, so typing replaces it.
    QTest::newRow("30000 typed over 33900.00") << 33900.0 << false << "30000" << "30000.00" << 0.0 << 30000.0;
    QTest::newRow("click into 0.00, type 2600") << 0.0 << true << "2600" << "2600.00" << 0.0 << 2600.0;
    QTest::newRow("click into 33900.00, type 5") << 33900.0 << true << "5" << "5.00" << 0.0 << 5.0;
    // End then Backspace removes the last integer digit: 2600 becomes 260.
    QTest::newRow("End BackSpace takes back a digit") << 2600.0 << false << "<End>|<BS>" << "260.00" << 0.0 << 260.0;
    // From 26000.2, three Backspaces remove the 2, the point and a zero, leaving 2600.00.
    QTest::newRow("End BackSpace leaves no stray decimals") << 26000.2 << false << "<End>|<BS>|<BS>|<BS>" << "2600.00"
                                                            << 0.0 << 2600.0;
    QTest::newRow("point and a cent") << 0.0 << false << "12.5" << "12.50" << 0.0 << 12.5;
    QTest::newRow("BackSpace over the point takes its decimals") << 0.0 << false << "12.5|<BS>|<BS>" << "12.00" << 0.0
                                                                 << 12.0;
    QTest::newRow("Delete empties the cell") << 500.0 << false << "<Del>" << "0.00" << 0.0 << 0.0;
    QTest::newRow("= takes the balance") << 33900.0 << false << "=" << "1000.00" << 0.0 << 1000.0;
    QTest::newRow("a digit after = replaces the balance") << 33900.0 << false << "=|7" << "7.00" << 0.0 << 7.0;
    // A space moves the amount to the other side, from credit to debit.
    QTest::newRow("space moves the amount to the debit") << 250.0 << false << " " << "250.00" << 250.0 << 0.0;
    // The fourteenth digit is ignored, leaving thirteen integer digits.
    QTest::newRow("a 14th integer digit is refused") << 0.0 << false << "12345678901234" << "1234567890123.00" << 0.0
                                                     << 1234567890123.0;
    // A minus typed over the amount makes it a negative credit of −5, shown as 5.00.
    QTest::newRow("minus over the amount: a red credit") << 500.0 << false << "-5" << "5.00" << 0.0 << -5.0;
}

void TstPz::amountCellKeys()
{
    QFETCH(double, start);
    QFETCH(bool, byMouse);
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(double, debit);
    QFETCH(double, credit);
    Env env("sqlite");
    TfrmPz* w = env.open();
    w->grid->setFocus();
    w->tmp->updateLine(0, [](VoucherLine& l) {
        l.brief = "收款";
        l.kmcode = "1001";
        l.km = "[1001]库存现金";
        l.jje = 1000;
    });
    w->tmp->commitEdit({}, false, {}, false, {});
    w->grid->setCurrentIndex(w->tmp->index(1, PzLineModel::ColBrief));
    w->tmp->updateLine(1, [&](VoucherLine& l) {
        l.kmcode = "6001";
        l.km = "[6001]主营业务收入";
        l.jje = 0;
        l.dje = start;
    });
    const QModelIndex cell = w->tmp->index(1, PzLineModel::ColDje);
    if (byMouse) {
        QTest::mouseClick(w->grid->viewport(), Qt::LeftButton, {}, w->grid->visualRect(cell).center());
    } else {
        w->grid->setCurrentIndex(cell);
    }
    QCOMPARE(focused(), w->lvx);
    QVERIFY(w->lvx->amountSelected()); // entered: the whole amount is selected
    play(keys);
    QCOMPARE(focused(), w->lvx);
    QCOMPARE(shownAmount(w->lvx), shown);
    QVERIFY(w->lvx->updateRecord()); // as leaving the cell hands the amount over
    QCOMPARE(w->tmp->line(1).jje, debit);
    QCOMPARE(w->tmp->line(1).dje, credit);
    QVERIFY2(rec.records.isEmpty(), qPrintable(rec.texts().join(";")));
    // The widest amount shown decides how many cells the columns have: never stars.
    QCOMPARE(w->lvx->DigitalNumber(), VoucherPage::AmountCellsFor(qMax(qAbs(credit), qMax(debit, 1000.0 + debit))));
    // The totals footer keeps the grid's width as the cell count changes.
    QCOMPARE(w->footer->width(), w->grid->width());
}

// Typed amounts are kept even when the line is refused, and a line below an unfinished one refuses
// digits with a message instead of dropping them silently.
void TstPz::digitsNeverVanish()
{
    Env env("sqlite");
    TfrmPz* w = env.open();
    // A line without an account keeps its amount; its check says what it lacks when it is left.
    w->grid->setFocus();
    // A debit typed on a line with neither abstract nor account is kept.
    w->grid->setCurrentIndex(w->tmp->index(0, PzLineModel::ColJje));
    play("500|<Enter>");
    QCOMPARE(w->tmp->line(0).jje, 500.0);
    QVERIFY(rec.records.isEmpty());
    key(Qt::Key_Return); // from the credit on to the next line: refused, and said why
    QCOMPARE(rec.texts(), QStringList{"请选择会计科目"});
    QCOMPARE(w->tmp->line(0).jje, 500.0);

    // A line below a line without an account cannot take digits: it says so.
    w = env.open();
    rec.clear();
    w->grid->setFocus();
    w->grid->setCurrentIndex(w->tmp->index(1, PzLineModel::ColJje));
    QCOMPARE(focused(), w->lvx);
    type("7");
    // The digit is refused with a message and the line's debit stays zero.
    QCOMPARE(rec.texts(), QStringList{"请先完成上一行分录"});
    QCOMPARE(w->tmp->line(1).jje, 0.0);
}

void TstPz::accountPickerKeys_data()
{
    QTest::addColumn<QString>("typed"); // in the account cell first
    QTest::addColumn<int>("key");       // 0: a double click
    QTest::addColumn<int>("modifiers");
    QTest::newRow("F7 with a help code typed: the search starts with it") << "ZY" << int(Qt::Key_F7) << 0;
    QTest::newRow("F7 on the closed cell") << "" << int(Qt::Key_F7) << 0;
    QTest::newRow("Alt+Down as the hint says") << "" << int(Qt::Key_Down) << int(Qt::AltModifier);
    QTest::newRow("Alt+Down with a code typed") << "60" << int(Qt::Key_Down) << int(Qt::AltModifier);
    QTest::newRow("double click") << "" << 0 << 0;
}

// Opens the account picker by each key or by a double click, then checks that it was asked once,
// with the typed text, and that its answer was taken.
void TstPz::accountPickerKeys()
{
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Env env("sqlite");
    env.script.account = "6001";
    TfrmPz* w = env.open();
    w->grid->setFocus();
    const QModelIndex cell = w->tmp->index(0, PzLineModel::ColKm);
    w->grid->setCurrentIndex(cell);
    if (!typed.isEmpty())
        type(typed);
    // Zero stands for a double click, preceded by a click that makes the cell current; the key
    // helper is called with :: because the fetched variable named key hides it.
    if (key == 0) {
        const QPoint at = w->grid->visualRect(cell).center();
        QTest::mouseClick(w->grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(w->grid->viewport(), Qt::LeftButton, {}, at);
    } else {
        ::key(key, Qt::KeyboardModifiers(modifiers));
    }
    // Exactly one picker call, its search text being what the cell held.
    QCOMPARE(env.script.accountAsked, 1);
    QCOMPARE(env.script.accountTyped, typed);
    QCOMPARE(w->tmp->line(0).km, QString("[6001]主营业务收入"));
    QVERIFY(rec.records.isEmpty());
    // Back in the cell that asked; Enter goes on to the debit.
    QCOMPARE(focused(), w->grid);
    QCOMPARE(w->grid->currentIndex(), cell);
    ::key(Qt::Key_Return);
    // After the picker, Return moves from the account to the debit cell.
    QCOMPARE(w->grid->currentIndex().column(), int(PzLineModel::ColJje));
}

// F7 opens the list belonging to the focused field: abstracts in the line grid, items in the item
// grid, settlement methods in the settlement combo.
void TstPz::listsOnAKey()
{
    Env env("sqlite");
    // The item picker's only answer, used by the second F7.
    env.script.items = {{"002", "财务部"}};
    TfrmPz* w = env.open();
    w->grid->setFocus();
    w->grid->setCurrentIndex(w->tmp->index(0, PzLineModel::ColBrief));
    // The abstract from its list, back in its cell.
    env.script.listChoice = "报销差旅费";
    key(Qt::Key_F7);
    QCOMPARE(env.script.listTitle, QString("请选择摘要"));
    QCOMPARE(w->tmp->line(0).brief, QString("报销差旅费"));
    QCOMPARE(focused(), w->grid);
    QCOMPARE(w->grid->currentIndex(), w->tmp->index(0, PzLineModel::ColBrief));

    // An item from the item picker; the focus stays with the item row.
    play("<Enter>|560202|<Enter>");
    // Account 560202 brings item rows, so the item grid can be focused next.
    QCOMPARE(w->tmp->line(0).kmcode, QString("560202"));
    w->gridHs->setFocus();
    w->gridHs->setCurrentIndex(w->tmpHs->index(0, 1));
    key(Qt::Key_F7);
    QCOMPARE(w->tmpHs->rows()[0].hsname, QString("[002]财务部"));
    QCOMPARE(focused(), w->gridHs);
    QCOMPARE(w->gridHs->currentIndex(), w->tmpHs->index(0, 1));

    // A bank line's settlement method from its list.
    w = env.open();
    w->grid->setFocus();
    w->grid->setCurrentIndex(w->tmp->index(0, PzLineModel::ColKm));
    play("100201|<Enter>");
    w->cboJstp->setFocus();
    // A list row matches when its cells, joined by '|', equal this text.
    env.script.listChoice = "02|转账支票";
    key(Qt::Key_F7);
    QCOMPARE(env.script.listTitle, QString("请选择结算方式"));
    QCOMPARE(w->cboJstp->currentText(), QString("[02]转账支票"));
    QCOMPARE(focused(), w->cboJstp);
    QVERIFY(rec.records.isEmpty());
}

// Five stored vouchers, then locating by period, type and number, a failed locate, the printed
// HTML and a PDF made from it.
void TstPz::locateAndPrint()
{
    Env env("sqlite");
    for (int i = 0; i < 5; ++i)
        SaveVoucher(env.db, nullptr, env.session, draft(3), kToday);
    TfrmPz* w = env.open();
    w->btnCancel->click();
    // Clears every earlier answer before scripting the locate dialog.
    env.script = {};
    env.script.period = 3;
    env.script.type = "0";
    env.script.number = "3";
    w->btnLocate->click();
    // Voucher 3 of period 3, type 0, is found and shown.
    QCOMPARE(w->edtPzno->text(), QString("0003"));
    env.script.number = "9";
    w->btnLocate->click();
    // A number with no voucher is reported as a hint, and the shown voucher stays.
    QCOMPARE(rec.texts(), QStringList({"凭证不存在"}));
    QCOMPARE(rec.records[0].caption, QString("提示"));
    QCOMPARE(w->edtPzno->text(), QString("0003"));

    // The HTML must hold the company, voucher type and number, the abstract, the account with its
    // items, the amount in figures and in words, and the clerk.
    const QString html = w->PrintHtml();
    for (const char* s : {"杭州明远商贸有限公司", "记帐", "0003", "2026", "出差报销", "管理费用", "差旅费/行政部/孙志强",
                          "300.00", "叁佰元整", "admin"})
        QVERIFY2(html.contains(QString::fromUtf8(s)), s);
    QVERIFY(QFile::exists(VoucherTemplatePath()));
    const QString pdf = QDir(env.f.home()).filePath("pz.pdf");
    QVERIFY(SaveVoucherPdf(html, pdf));
    // The PDF is written and is more than a kilobyte.
    QVERIFY(QFileInfo(pdf).size() > 1000);
}

// An edited voucher template is not lost by closing the editor: 取消 stays
// with the text, 是 saves it, 否 leaves the file as it was; unedited, no question.
void TstPz::templateEditorAsksBeforeLeaving()
{
    Env env("sqlite");
    // The template file's text before any edit, to prove which answers keep it.
    const QString stored = ReadVoucherTemplate();
    TfrmPzDesign w{VoucherPrintData{}};
    w.show();
    // Closing without an edit asks nothing.
    w.reject();
    QVERIFY(rec.records.isEmpty());
    QVERIFY(!w.isVisible());

    w.show();
    const QString edited = stored + "<p>审核</p>";
    w.edtTemplate->setPlainText(edited);
    rec.answerSave(Messages::Answer::Cancel);
    // Cancel keeps the editor open with the edited text, and the file is untouched.
    w.btnClose->click();
    QCOMPARE(rec.texts(), QStringList({"凭证格式已修改，保存吗？"}));
    QVERIFY(w.isVisible());
    QCOMPARE(w.edtTemplate->toPlainText(), edited);
    QCOMPARE(ReadVoucherTemplate(), stored);

    // No closes the editor and leaves the file as it was.
    rec.answerSave(Messages::Answer::No);
    w.reject();
    QVERIFY(!w.isVisible());
    QCOMPARE(ReadVoucherTemplate(), stored);

    w.show();
    // The editor still holds the edited text when shown again, so Yes writes it to the file.
    rec.answerSave(Messages::Answer::Yes);
    w.reject();
    QVERIFY(!w.isVisible());
    QCOMPARE(ReadVoucherTemplate(), edited);

    // 恢复默认 without saving is an edit like any other.
    rec.clear();
    w.show();
    // Restoring the default counts as an edit; No leaves the file with the text saved before.
    w.btnDefault->click();
    rec.answerSave(Messages::Answer::No);
    w.reject();
    QCOMPARE(rec.texts(), QStringList({"凭证格式已修改，保存吗？"}));
    QCOMPARE(ReadVoucherTemplate(), edited);
}

// Each row names the function to call and its three inputs; the method code "0" or "1" is the row
// name's last character.
void TstPz::lineDialogMath_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("c");
    QTest::addColumn<double>("result");
    QTest::newRow("3 x 12.5") << "qty amount" << 3.0 << 12.5 << 0.0 << 37.5;
    // 3 × 0.333 = 0.999, rounded to cents gives 1.00.
    QTest::newRow("3 x 0.333 in cents") << "qty amount" << 3.0 << 0.333 << 0.0 << 1.0;
    // Amount 100 over the new quantity 4 gives 25; a quantity of 0 keeps the old price 9.
    QTest::newRow("price from a new quantity") << "unit price" << 100.0 << 4.0 << 9.0 << 25.0;
    QTest::newRow("quantity 0 keeps the price") << "unit price" << 100.0 << 0.0 << 9.0 << 9.0;
    // Multiplying method: foreign = 680 ÷ 6.8 = 100; a rate of 0 keeps the foreign amount 7.
    QTest::newRow("multiply: foreign from rate") << "foreign 0" << 680.0 << 6.8 << 0.0 << 100.0;
    QTest::newRow("multiply: rate 0 keeps foreign") << "foreign 0" << 680.0 << 0.0 << 7.0 << 7.0;
    // Dividing method: foreign = 680 × 6.8 = 4624.
    QTest::newRow("divide: foreign from rate") << "foreign 1" << 680.0 << 6.8 << 0.0 << 4624.0;
    // Amount from foreign: 100 × 6.8 = 680 when multiplying, 4624 ÷ 6.8 = 680 when dividing; a
    // rate of 0 keeps the amount 12.
    QTest::newRow("multiply: amount") << "amount 0" << 100.0 << 6.8 << 1.0 << 680.0;
    QTest::newRow("divide: amount") << "amount 1" << 4624.0 << 6.8 << 1.0 << 680.0;
    QTest::newRow("divide, rate 0: amount kept") << "amount 1" << 4624.0 << 0.0 << 12.0 << 12.0;
}

// Dispatches to one LineDialogMath function by the row's name and compares its result exactly.
void TstPz::lineDialogMath()
{
    QFETCH(QString, what);
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(double, c);
    QFETCH(double, result);
    double r = 0;
    if (what == "qty amount")
        r = LineDialogMath::QuantityAmount(a, b);
    else if (what == "unit price")
        r = LineDialogMath::UnitPrice(a, b, c);
    else if (what.startsWith("foreign"))
        r = LineDialogMath::ForeignAmount(what.right(1), a, b, c);
    else
        r = LineDialogMath::CurrencyAmount(what.right(1), a, b, c);
    QCOMPARE(r, result);
}

void TstPz::currencyDialogOpening_data()
{
    QTest::addColumn<QString>("currency");
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("shownRate");
    QTest::addColumn<double>("foreign");
    // No rate given: the seeded rate is used and the foreign amount follows from 680, e.g. 680 ÷
    // 7.1 ≈ 95.77 when multiplying and 680 × 0.91 = 618.8 when dividing.
    QTest::newRow("multiply, default rate") << "01" << 0.0 << "美元" << 7.1 << 95.77;
    QTest::newRow("divide, default rate") << "02" << 0.0 << "港币" << 0.91 << 618.8;
    // A given rate is kept and so is the foreign amount 12.
    QTest::newRow("rate given is kept") << "01" << 6.8 << "美元" << 6.8 << 12.0;
    // An unknown currency shows a plain label and a zero rate, and the foreign amount 12 stays.
    QTest::newRow("unknown currency") << "09" << 0.0 << "币别" << 0.0 << 12.0;
}

void TstPz::currencyDialogOpening()
{
    QFETCH(QString, currency);
    QFETCH(double, rate);
    QFETCH(QString, name);
    QFETCH(double, shownRate);
    QFETCH(double, foreign);
    TestFixture f("sqlite");
    Database db = f.createAccountSet();
    seed(db);
    // Opened with a currency code, foreign amount 12, a rate and amount 680.
    TfrmInputFc dlg(db, currency, 12.0, rate, 680.0);
    QCOMPARE(dlg.windowTitle(), QString("外币核算："));
    QCOMPARE(dlg.lblDw->text(), name);
    QCOMPARE(dlg.edtHl->value(), shownRate);
    QCOMPARE(dlg.edtWje->value(), foreign);
    // The quantity dialog opens with unit, quantity 3, price 12.5 and amount 100.
    TfrmInputQty qty("件", 3, 12.5, 100);
    QCOMPARE(qty.windowTitle(), QString("数量核算："));
    QCOMPARE(qty.edtDj->text(), QString("12.50"));
    qty.edtSl->clear();
    QTest::keyClicks(qty.edtSl, "3");
    // Retyping the quantity recomputes the price from the amount: 100 ÷ 3, shown as 33.33.
    QCOMPARE(qty.edtDj->value(), 100.0 / 3);
    QCOMPARE(qty.edtDj->text(), QString("33.33"));
}

void TstPz::locateDialog()
{
    TestFixture f("sqlite");
    Database db = f.createAccountSet();
    seed(db);
    // Periods before 3 are closed, so the dialog should open on period 3.
    db.exec("update params set pvalue='3' where pid=23");
    db.exec("update zz_kjq set ended=1 where kjq<3");
    TfrmPzLocate dlg(db, TestFixture::session());
    QCOMPARE(dlg.windowTitle(), QString("凭证定位"));
    QCOMPARE(dlg.cboMonth->currentText(), QString("3"));
    QCOMPARE(dlg.cboPztp->currentText(), QString("[0]记帐"));
    QCOMPARE(dlg.edtPzno->text(), QString("001"));
    dlg.edtPzno->setText("5");
    dlg.cboPztp->setCurrentIndex(1);
    // OK copies the period, the chosen type's code and the typed number into the dialog's fields.
    dlg.btnOk->click();
    QCOMPARE(dlg.LocatePeriod, 3);
    QCOMPARE(dlg.LocateTypeCode, QString("1"));
    QCOMPARE(dlg.LocateNumber, QString("5"));

    // With every period closed the dialog opens on the last one.
    db.exec("update zz_kjq set ended=1");
    TfrmPzLocate closed(db, TestFixture::session());
    QCOMPARE(closed.cboMonth->currentText(), QString("12")); // a closed year: its last period, never 0
    closed.btnOk->click();
    QCOMPARE(closed.LocatePeriod, 12);
}

// The main window's voucher command opens the window as a modal dialog; ModalDriver hands that
// dialog to the callback, which records its title, mode and clerk before it is dismissed.
void TstPz::openedByTheMainWindow()
{
    Env env("sqlite");
    TdmMain dm;
    dm.conZt = env.db;
    dm.conSys = env.sys;
    dm.session = env.session;
    Messages::Recorder rec;
    {
        TfrmMain main(dm, LedgerMenus());
        QString title, clerk;
        int entryMode = 0;
        ModalDriver driver([&](QWidget* dlg) {
            auto* w = qobject_cast<TfrmPz*>(dlg);
            QVERIFY(w);
            title = w->windowTitle();
            entryMode = w->EntryMode;
            clerk = w->edtDj->text();
        });
        // Runs the new-voucher command by its menu name, exactly as the menu would.
        main.RunCommand("mnuPzNew");
        QCOMPARE(title, QString("填制凭证"));
        QCOMPARE(entryMode, 1);
        QCOMPARE(clerk, QString("admin"));
    }
    // Drops the data module's connections once the window that used them is gone.
    dm.conZt = Database();
    dm.conSys = Database();
}

// Creates the application the widget tests need and runs every private slot of TstPz in
// declaration order.
QTEST_MAIN(TstPz)
#include "tst_pz.moc"
