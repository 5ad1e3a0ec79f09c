#include <QtTest>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "common/routines.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "ledger/basicdata/forms/frmkmye.h"
#include "ledger/shell/dmmain.h"
#include "ledger/shell/forms/frmmain.h"
#include "ledger/shell/forms/ledgercommands.h"
#include "ledger/vouchers/forms/frmpz.h"
#include "ledger/vouchers/forms/frmpz2.h"
#include "ledger/vouchers/forms/frmpzreg.h"
#include "ledger/vouchers/forms/pzlines.h"
#include "ledger/vouchers/voucher.h"
#include "tests/ledger/vouchertestdata.h"
#include "tests/support/ledgerfixture.h"
#include "tests/support/testsupport.h"

// A database that goes away while windows are open: every command shows the
// error, its window stays open with what was typed, the program goes on, and
// once the server is back the same command works.
class TstGuarded : public QObject {
    Q_OBJECT
private slots:
    void init() { Messages::SetSink(&rec); rec.clear(); rec.setDefaultAnswer(true); }
    void cleanup() { Messages::SetSink(nullptr); }

    void lastResortAtTheEventLoop();
    void messagesCarryNoControlCharacters_data();
    void messagesCarryNoControlCharacters();
    void slotPassesTheSignalsArguments();
    void windowCommands_data();
    void windowCommands();
    void voucherEntryKeepsTheTypedVoucher_data() { TestEnv::addEngineRows(); }
    void voucherEntryKeepsTheTypedVoucher();
    void mainWindowOpensNothingAndGoesOn_data() { TestEnv::addEngineRows(); }
    void mainWindowOpensNothingAndGoesOn();

private:
    Messages::Recorder rec;
};

namespace {

struct Env : LedgerFixture {
    explicit Env(const QString& engine) : LedgerFixture(engine, LedgerFixture::Empty)
    {
        VoucherTestData::seed(dm.conZt);
        dm.session.BusinessDate = QStringLiteral("2026-03-20");
        dm.conZt.exec("insert into zz_kmtype(tpcode,tpname) values('1','资产'),('5','损益'),('6','收入')");
        first = SaveVoucher(dm.conZt, nullptr, dm.session, VoucherTestData::draft(3), {2026, 12, 31}).pid;
        SaveVoucher(dm.conZt, nullptr, dm.session, VoucherTestData::draft(3), {2026, 12, 31});
    }
    void cut()
    {
        f.cutConnection(dm.conZt);
        f.cutConnection(dm.conSys);
    }
    void restore()
    {
        TestFixture::restoreConnection(dm.conZt);
        TestFixture::restoreConnection(dm.conSys);
    }
    qint64 first = 0;
};

// What the failing command said: its errors and refusals.
QStringList failures(const Messages::Recorder& rec)
{
    QStringList texts;
    for (const Messages::Record& r : rec.records)
        if (r.kind == Messages::Kind::Error || r.kind == Messages::Kind::Refusal)
            texts << r.text;
    return texts;
}
bool errorShown(const Messages::Recorder& rec)
{
    for (const Messages::Record& r : rec.records)
        if (r.kind == Messages::Kind::Error)
            return true;
    return false;
}

} // namespace

void TstGuarded::messagesCarryNoControlCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("old line ends") << QString("本期[记]类凭证号不连续，\r\r要自动更正为连续吗？")
                                   << QString("本期[记]类凭证号不连续，\n\n要自动更正为连续吗？");
    QTest::newRow("crlf is one break") << QString("a\r\nb") << QString("a\nb");
    QTest::newRow("a database's tab and bell") << QString("凭证保存失败(ERROR:\tdeadlock\a)") << QString("凭证保存失败(ERROR: deadlock)");
    QTest::newRow("plain text untouched") << QString("反结帐成功") << QString("反结帐成功");
}

void TstGuarded::messagesCarryNoControlCharacters()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    // Every kind of box shows the same clean text.
    Messages::Info(nullptr, text);
    Messages::Error(nullptr, text);
    Messages::Ask(nullptr, text);
    Messages::AskSave(nullptr, text);
    QCOMPARE(rec.texts(), QStringList(4, shown));
}

void TstGuarded::lastResortAtTheEventLoop()
{
    QPushButton b(QStringLiteral("x"));
    int runs = 0;
    // A command that nobody guarded: the application still catches it.
    connect(&b, &QPushButton::clicked, &b, [&runs] {
        ++runs;
        throw DbError(QStringLiteral("server closed the connection unexpectedly"));
    });
    b.show();
    QTest::mouseClick(&b, Qt::LeftButton);
    QCOMPARE(rec.texts(), QStringList{QStringLiteral("server closed the connection unexpectedly")});
    QCOMPARE(rec.records.last().caption, QStringLiteral("错误"));
    QTest::mouseClick(&b, Qt::LeftButton); // and the program goes on
    QCOMPARE(runs, 2);
    QCOMPARE(rec.records.size(), 2);
}

void TstGuarded::slotPassesTheSignalsArguments()
{
    QComboBox c;
    c.addItems({QStringLiteral("a"), QStringLiteral("b")});
    int seen = -1;
    bool plain = false;
    connect(&c, &QComboBox::currentIndexChanged, &c, Guard::Slot(&c, [&](int i) {
        seen = i;
        if (i == 0)
            throw std::runtime_error("boom");
    }));
    connect(&c, &QComboBox::currentIndexChanged, &c, Guard::Slot(&c, [&] { plain = true; }));
    c.setCurrentIndex(1);
    QCOMPARE(seen, 1);
    QVERIFY(plain);
    QVERIFY(rec.records.isEmpty());
    c.setCurrentIndex(0);
    QCOMPARE(rec.texts(), QStringList{QStringLiteral("boom")});
    QCOMPARE(Guard::Value(&c, 7, [] () -> int { throw VelmarError(QStringLiteral("不能")); }), 7);
    QCOMPARE(rec.last(), QStringLiteral("不能"));
}

void TstGuarded::windowCommands_data()
{
    TestEnv::addEngineColumn();
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("command");
    const QList<QPair<const char*, const char*>> rows = {
        {"TfrmKmye", "btnCheck"}, {"TfrmKmye", "btnOk"},    {"TfrmKmye", "cboType"},
        {"TfrmPzReg", "cboKjq"},  {"TfrmPzReg", "btnOk"},   {"TfrmPz2", "btnNext"},
        {"TfrmPz2", "btnCheck"},  {"TfrmPz", "btnDel"},     {"TfrmPz", "btnFirst"},
    };
    for (const QString& e : TestEnv::engines())
        for (const auto& [w, c] : rows)
            QTest::newRow(qPrintable(QStringLiteral("%1: %2.%3").arg(e, w, c))) << e << w << c;
}

void TstGuarded::windowCommands()
{
    QFETCH(QString, engine);
    QFETCH(QString, window);
    QFETCH(QString, command);
    Env env(engine);
    std::unique_ptr<QWidget> w;
    if (window == "TfrmKmye") {
        w.reset(new TfrmKmye(env.dm.Context()));
    } else if (window == "TfrmPzReg") {
        auto* d = new TfrmPzReg(env.dm.Context());
        d->Mode = 1;
        w.reset(d);
    } else if (window == "TfrmPz2") {
        auto* d = new TfrmPz2(env.dm.conZt, env.dm.conSys, env.dm.session);
        d->Mode = 1;
        d->LoadVoucher(env.first);
        w.reset(d);
    } else {
        auto* d = new TfrmPz(env.dm.conZt, env.dm.conSys, env.dm.session);
        w.reset(d);
    }
    w->show();
    if (auto* pz = qobject_cast<TfrmPz*>(w.get()))
        pz->btnCancel->click(); // browsing the last voucher
    QVERIFY(rec.records.isEmpty());
    const QString before = window == "TfrmPz2" ? static_cast<TfrmPz2*>(w.get())->edtPzno->text() : QString();

    auto run = [&] {
        QObject* c = w->findChild<QObject*>(command);
        QVERIFY2(c, qPrintable(command));
        if (auto* a = qobject_cast<QAction*>(c))
            a->trigger();
        else if (auto* b = qobject_cast<QAbstractButton*>(c))
            b->click();
        else if (auto* cb = qobject_cast<QComboBox*>(c))
            cb->setCurrentIndex(cb->currentIndex() == 1 ? 2 : 1);
    };
    env.cut();
    run();
    const QStringList failed = failures(rec);
    QVERIFY2(!failed.isEmpty(), qPrintable(rec.texts().join(" | ")));
    QVERIFY(w->isVisible());
    if (auto* d = qobject_cast<QDialog*>(w.get()))
        QCOMPARE(d->result(), 0); // neither accepted nor rejected
    if (window == "TfrmPz2")
        QCOMPARE(static_cast<TfrmPz2*>(w.get())->edtPzno->text(), before);

    // The server is back: the same command runs without an error.
    env.restore();
    rec.clear();
    rec.setDefaultAnswer(false);
    run();
    for (const QString& t : rec.texts())
        QVERIFY2(!failed.contains(t), qPrintable(t));
}

void TstGuarded::voucherEntryKeepsTheTypedVoucher()
{
    QFETCH(QString, engine);
    Env env(engine);
    TfrmPz w(env.dm.conZt, env.dm.conSys, env.dm.session);
    w.show();
    QCOMPARE(w.EntryMode, 1);
    QList<VoucherLine> lines = VoucherTestData::draft(3).lines;
    w.tmp->loadLines(lines);
    env.cut();
    w.btnSave->click();
    QVERIFY2(errorShown(rec), qPrintable(rec.texts().join(" | ")));
    QVERIFY(w.isVisible());
    QCOMPARE(w.EntryMode, 1);
    QCOMPARE(w.tmp->line(0).kmcode, lines[0].kmcode);
    QCOMPARE(w.tmp->line(1).kmcode, lines[1].kmcode);
    // Closing asks to save; the save fails again and the window stays with the input.
    env.cut();
    rec.clear();
    w.close();
    QVERIFY(errorShown(rec));
    QVERIFY(w.isVisible());
    QCOMPARE(w.tmp->line(0).kmcode, lines[0].kmcode);

    env.restore();
    rec.clear();
    const int before = env.dm.conZt.scalar("select count(*) from zz_pzmaster").toInt();
    w.btnSave->click();
    QVERIFY2(!errorShown(rec), qPrintable(rec.texts().join(" | ")));
    QCOMPARE(env.dm.conZt.scalar("select count(*) from zz_pzmaster").toInt(), before + 1);
}

void TstGuarded::mainWindowOpensNothingAndGoesOn()
{
    QFETCH(QString, engine);
    Env env(engine);
    TfrmMain main(env.dm, LedgerMenus());
    main.show();
    // The commands that open windows in the main window (modal ones run exec()).
    for (const char* name : {"mnuKmye", "mnuHsxm", "mnuJsType", "mnuBrief"}) {
        env.cut(); // a server connection is made again by the command after the one that failed
        rec.clear();
        main.findChild<QAction*>(QLatin1String(name))->trigger();
        QVERIFY2(errorShown(rec), name);
        QVERIFY(main.isVisible());
    }
    env.restore();
    rec.clear();
    main.findChild<QAction*>(QStringLiteral("mnuKmye"))->trigger();
    QVERIFY2(!errorShown(rec), qPrintable(rec.texts().join(" | ")));
    QVERIFY(main.findChild<TfrmKmye*>());
}

int main(int argc, char** argv)
{
    GuardedApplication app(argc, argv);
    TstGuarded t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_guarded.moc"
