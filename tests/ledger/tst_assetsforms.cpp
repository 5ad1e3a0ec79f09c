/*
 * A Qt Test suite that drives the fixed-asset windows through their widgets, then checks what they
 * report and what they book. Each slot has a _data function that adds one row per database engine,
 * so every walk-through runs once per engine. The helpers type into widgets the way a user would.
 * AssetForms seeds a January 2026 set with one opening card. The tests follow the module's order:
 * codes, cards, the depreciation run, additions, disposals and changes, reports, then month end
 * and reopening. Messages::Recorder captures every message the windows show, and its answer() sets
 * the reply to confirmation questions.
 */
#include <QtTest>

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include "common/database.h"
#include "common/routines.h"
#include "common/widgets/messages.h"
#include "common/widgets/vgrid.h"
#include "ledger/assets/assets.h"
#include "ledger/assets/forms/frmfa.h"
#include "ledger/books/books.h"
#include "ledger/vouchers/review.h"
#include "ledger/vouchers/voucherprocedures.h"
#include "tests/support/ledgerfixture.h"

using Messages::Kind;

// The fixed-asset windows as a book-keeper uses them: a category typed into
// its list, a card entered, the month's depreciation run (asked again the
// second time), the list and the allocation table showing what the voucher
// booked, and the module's month end.
class TstAssetsForms : public QObject {
    Q_OBJECT
private slots:
    // Each slot's data rows name a database engine, which QFETCH(QString, engine) reads at the
    // start of the test.
    void categoryCardRunAndReports_data() { TestEnv::addEngineRows(); }
    void categoryCardRunAndReports();
    void additionTyped_data() { TestEnv::addEngineRows(); }
    void additionTyped();
    void disposalTyped_data() { TestEnv::addEngineRows(); }
    void disposalTyped();
    void changeTyped_data() { TestEnv::addEngineRows(); }
    void changeTyped();
    void reopenMonthCommand_data() { TestEnv::addEngineRows(); }
    void reopenMonthCommand();
    void demoAdoptsTheModuleInApril_data() { TestEnv::addEngineRows(); }
    void demoAdoptsTheModuleInApril();
};

namespace {

void typeInto(QLineEdit* e, const QString& text)
{
    // Selecting the whole text first makes the typed text replace whatever the field held rather
    // than being appended to it.
    e->selectAll();
    // One character at code 128 or above is enough to send the whole string as a single
    // input-method commit instead of key clicks.
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 128;
    if (ascii) {
        QTest::keyClicks(e, text);
        return;
    }
    // Chinese comes from an input method, committed as a whole.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(e, &commit);
}

void typeInto(QAbstractSpinBox* e, const QString& text)
{
    // Selecting first means the digits replace the current value. The Return key makes the box
    // take the typed text as its value before the next step reads value().
    e->selectAll();
    QTest::keyClicks(e, text);
    QTest::keyClick(e, Qt::Key_Return);
}

// VELMAR_SHOTS names a folder to keep a picture of each window the walk-through opens.
void shot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("VELMAR_SHOTS");
    // With the variable unset or empty, no picture is written, so ordinary runs leave no files.
    if (dir.isEmpty())
        return;
    // Grows the window to at least its size hint without ever shrinking it below its current size,
    // so the picture is not clipped.
    w->resize(w->sizeHint().expandedTo(w->size()));
    w->grab().save(dir + '/' + name + ".png");
}

void choose(QComboBox* box, const QString& code)
{
    // Matches by item data, the code, not by the text shown. A code that is not in the list fails
    // the test with that code as the message.
    const int at = box->findData(code);
    QVERIFY2(at >= 0, qPrintable(code));
    box->setCurrentIndex(at);
}

// A set of January 2026 with the accounts the module books to, two
// categories, 行政部 and 销售部, the ways 购入 (1002) and 出售 (1606), and the
// car brought in: 120000.00, 5 %, 60 months with 12 used and 22800.00
// accumulated, so (114000 - 22800) / 48 = 1900.00 a month.
struct AssetForms {
    // zt binds to a member of env, so env must stay declared before zt for it to be built first.
    explicit AssetForms(const QString& engine) : env(engine, LedgerFixture::Empty), zt(env.dm.conZt)
    {
        env.dm.session.OperatorName = QStringLiteral("张会计");
        zt.exec("insert into zz_kmzd(kmcode,kmname,fx,isfc,sfth,fcdw,hscode) values"
                "('1002','银行存款','J',0,0,'',''),('1601','固定资产','J',0,0,'',''),"
                "('160103','运输设备','J',0,0,'',''),('160105','办公设备','J',0,0,'',''),"
                "('1602','累计折旧','D',0,0,'',''),('1606','固定资产清理','J',0,0,'',''),"
                "('5601','销售费用','J',0,0,'',''),('560106','折旧费','J',0,0,'',''),"
                "('5602','管理费用','J',0,0,'',''),('560205','折旧费','J',0,0,'','')");
        // Month 0 holds the opening balances. Cost of 120000 is on 1601 and 160103, and
        // accumulated depreciation of 22800 is on 1602, matching the car card below so that
        // reconciliation has nothing to report.
        zt.exec("insert into zz_kmye(xyear,xmonth,kmcode,jje,dje) values"
                "(2026,0,'1601',120000,0),(2026,0,'160103',120000,0),(2026,0,'1602',0,22800)");
        WriteParam(zt, Param::OpeningConfirmed, "1");
        SaveAssetCategory(zt, {"01", "运输设备", 60, 5, 1, "160103", "1602"});
        SaveAssetCategory(zt, {"02", "办公设备", 36, 5, 1, "160105", "1602"});
        SaveAssetDepartment(zt, {"1", "行政部", "", "560205"});
        SaveAssetDepartment(zt, {"3", "销售部", "", "560106"});
        SaveAssetWay(zt, {"01", "购入", 1, "1002"});
        SaveAssetWay(zt, {"11", "出售", 2, "1606"});
        SaveAssetStatus(zt, {"1", "在用", true});
        AssetCard car;
        car.code = "C001";
        car.name = "小汽车";
        car.category = "01";
        car.status = "1";
        car.departments = {{"1", 100}};
        car.inUse = QDate(2025, 1, 5);
        car.value = 120000;
        car.accumulated0 = 22800;
        car.used0 = 12;
        car.life = 60;
        car.rate = 5;
        // The opening card books no voucher: vouchers() is still 0 in additionTyped before
        // anything is saved.
        SaveOpeningCard(zt, env.dm.session, car);
    }
    LedgerContext ctx() { return env.dm.Context(); }
    // "kmcode J|D amount" of a voucher, in line order, and its abstract.
    QString lines(qint64 pid)
    {
        QStringList rows;
        // Each line prints J with the debit when the debit is non-zero, otherwise D with the
        // credit. A line with both amounts zero therefore prints as "D 0.00".
        Query q = zt.exec("select kmcode,jje,dje from zz_pzdetail where pid=? order by xh", {pid});
        while (q.next())
            rows << q.str(0)
                        + (q.d(1) != 0 ? QString(" J %1").arg(q.d(1), 0, 'f', 2) : QString(" D %1").arg(q.d(2), 0, 'f', 2));
        return rows.join("; ");
    }
    // Counts every voucher header in the set, whatever its month or origin.
    int vouchers() { return zt.scalar("select count(*) from zz_pzmaster").toInt(); }
    void run()
    {
        DepreciationRequest r;
        // Runs depreciation for the period ending 31 January 2026 with a default request. A
        // refused run fails the test with its message.
        const ProcedureOutcome o = RunDepreciation(zt, &env.dm.conSys, env.dm.session, r, QDate(2026, 1, 31), {});
        QVERIFY2(o.done(), qPrintable(o.message));
    }
    double amountOf(int month, const QString& code)
    {
        // Computes the month's figures rather than reading what was booked. A return of -1 means
        // the card has no row that month, and the tests use this to show that a card is not
        // depreciated.
        for (const DepreciationRow& r : ComputeDepreciation(zt, 2026, month).rows)
            if (r.code == code)
                return r.amount;
        return -1;
    }

    LedgerFixture env;
    Database& zt;
    // Declared after env, so it is built once the fixture exists and records every message the
    // windows show during the test.
    Messages::Recorder rec;
};

} // namespace

void TstAssetsForms::categoryCardRunAndReports()
{
    QFETCH(QString, engine);
    // Builds its own smaller set instead of using AssetForms. It has no category and no card, so
    // both are created through the windows. Its only cost balance is on 160103.
    LedgerFixture env(engine, LedgerFixture::Empty);
    Database& zt = env.dm.conZt;
    env.dm.session.OperatorName = QStringLiteral("张会计");
    zt.exec("insert into zz_kmzd(kmcode,kmname,fx,isfc,sfth,fcdw,hscode) values"
            "('1601','固定资产','J',0,0,'',''),('160103','运输设备','J',0,0,'',''),"
            "('1602','累计折旧','D',0,0,'',''),('5602','管理费用','J',0,0,'',''),('560205','折旧费','J',0,0,'','')");
    zt.exec("insert into zz_kmye(xyear,xmonth,kmcode,jje,dje) values(2026,0,'160103',120000,0),(2026,0,'1602',0,22800)");
    SaveAssetDepartment(zt, {"1", "行政部", "", "560205"});
    SaveAssetStatus(zt, {"1", "在用", true});
    Messages::Recorder rec;
    const LedgerContext ctx = env.dm.Context();

    {
        TfrmFaCodes w(ctx, TfrmFaCodes::List::Categories);
        w.btnNew->click();
        // Columns in grid order: code, name, life in months, rate, a flag, the asset account and
        // the accumulated-depreciation account.
        const QStringList cells{"01", "运输设备", "60", "5", "1", "1601", "1602"};
        for (int c = 0; c < cells.size(); ++c)
            w.grid->setItem(0, c, new QTableWidgetItem(cells.at(c)));
        w.btnSave->click();
        // 1601 has the child account 160103, so the first save is refused with the row named. The
        // second save, with 160103 in column 5, succeeds.
        QCOMPARE(rec.last(), QString("第1行：固定资产科目1601不是末级科目"));
        QCOMPARE(rec.records.last().kind, Kind::Refusal);
        w.grid->item(0, 5)->setText("160103");
        w.btnSave->click();
        QCOMPARE(rec.last(), QString("保存成功"));
        QCOMPARE(AssetCategories(zt).size(), 1);
    }
    {
        // Mode 1 enters an opening card, saved with a plain success message and no voucher. Mode 2
        // in additionTyped enters an addition that books a voucher.
        TfrmFaCard w(ctx, 1);
        w.edtCode->setText("C001");
        w.edtName->setText("小汽车");
        w.cboLb->setCurrentIndex(0);
        QCOMPARE(w.edtLife->value(), 60); // the category's defaults
        // "department:percent" pairs. "1:100" charges all of the card's depreciation to department
        // 1, as car.departments does in AssetForms.
        w.edtBm->setText("1:100");
        w.edtInDate->setDate(QDate(2025, 1, 5));
        w.edtValue->setValue(120000);
        w.edtLjzj->setValue(22800);
        w.edtUsed->setValue(12);
        w.btnSave->click();
        QCOMPARE(rec.last(), QString("保存成功"));
        QCOMPARE(LoadAssetCard(zt, "C001")->accumulated0, 22800.0);
    }
    {
        rec.clear();
        TfrmFaDepr w(ctx);
        QCOMPARE(w.lblMonth->text(), QString("2026年第1期"));
        w.btnOk->click();
        // (120000 × 0.95 − 22800) / (60 − 12) = 91200 / 48 = 1900.00.
        QVERIFY2(rec.last().startsWith("计提折旧完成，第1期折旧额 1900.00，凭证号 "), qPrintable(rec.last()));
        TfrmFaDepr again(ctx);
        rec.clear();
        // Declining the rerun question leaves the first run's voucher as the only one.
        rec.answer(false);
        again.btnOk->click();
        QCOMPARE(rec.texts(), QStringList{"第1期已计提折旧，是否重新计提？"});
        QCOMPARE(zt.scalar("select count(*) from zz_pzmaster").toInt(), 1);
    }
    {
        TfrmFaReport list(ctx, TfrmFaReport::Report::List);
        QCOMPARE(list.grid->rowCount(), 1);
        // Column 8 holds the month's depreciation, and its footer total is the 1900.00 just
        // booked.
        QCOMPARE(list.grid->footerSum(8), 1900.0);
        TfrmFaReport allocation(ctx, TfrmFaReport::Report::Allocation);
        QCOMPARE(allocation.grid->rowCount(), 1);
        // The allocation table's column 4 must equal what the voucher debited to the department's
        // expense account 560205.
        QCOMPARE(allocation.grid->value(0, 4).toDouble(),
                 zt.scalar("select sum(jje) from zz_pzdetail where kmcode='560205'").toDouble());
        TfrmFaReport general(ctx, TfrmFaReport::Report::General);
        // Column 4 of the reconciliation is the difference between the module and the ledger, and
        // it must be zero on every row.
        general.btnCheck->trigger();
        QCOMPARE(general.windowTitle(), QString("固定资产对帐"));
        for (int r = 0; r < general.grid->rowCount(); ++r)
            QCOMPARE(general.grid->value(r, 4).toDouble(), 0.0);
    }
    rec.clear();
    CloseAssetMonthCommand(ctx, nullptr);
    QCOMPARE(rec.texts(), (QStringList{"确认要对固定资产第 1 期进行结帐吗？", "固定资产第1期结帐成功"}));
    // Closing month 1 moves the module to month 2.
    QCOMPARE(AssetMonth(zt, env.dm.session), 2);
}

void TstAssetsForms::additionTyped()
{
    QFETCH(QString, engine);
    AssetForms s(engine);
    TfrmFaCard w(s.ctx(), 2);
    QCOMPARE(w.edtDate->date(), QDate(2026, 1, 15)); // the business date, in the module's month
    typeInto(w.edtCode, "C002");
    typeInto(w.edtName, "打印机");
    choose(w.cboLb, "02");
    QCOMPARE(w.edtLife->value(), 36);
    // Spin boxes go through the key-click overload, ending with Return so the value is taken.
    typeInto(w.edtValue, "6000");
    choose(w.cboFs, "01");

    // No department: refused, nothing booked, everything typed still there.
    w.btnSave->click();
    QCOMPARE(s.rec.last(), QString("请选择使用部门"));
    QCOMPARE(s.rec.records.last().kind, Kind::Refusal);
    // The refusal happens before any voucher or card is written, and the form keeps its entries so
    // the user can finish them.
    QCOMPARE(s.vouchers(), 0);
    QVERIFY(!LoadAssetCard(s.zt, "C002"));
    QCOMPARE(w.edtCode->text(), QString("C002"));
    QCOMPARE(w.edtValue->value(), 6000.0);

    typeInto(w.edtBm, "3:100");
    shot(&w, "addition");
    w.btnSave->click();
    QVERIFY2(s.rec.last().startsWith("资产增加成功，凭证号 "), qPrintable(s.rec.last()));
    const std::optional<AssetCard> card = LoadAssetCard(s.zt, "C002");
    QVERIFY(card);
    QCOMPARE(card->added, QDate(2026, 1, 15));
    QCOMPARE(card->value, 6000.0);
    // Debits the category's asset account 160105 and credits the way's account 1002 with the full
    // cost.
    QCOMPARE(s.lines(card->addPid), QString("160105 J 6000.00; 1002 D 6000.00"));
    QCOMPARE(s.zt.scalar("select brief from zz_pzdetail where pid=? and xh=1", {card->addPid}).toString(),
             QString("购入 打印机"));
    QCOMPARE(AssetLedgerReport(s.zt, "C002", 2026).rows.first().at(1).toString(), QString("资产增加"));
    // From February: 5700 / 36 = 158.33.
    QCOMPARE(s.amountOf(1, "C002"), -1.0);
    QCOMPARE(s.amountOf(2, "C002"), 158.33);

    // The same number again is refused before anything is booked.
    w.btnSave->click();
    QCOMPARE(s.rec.last(), QString("卡片编号C002已存在"));
    // Still only the addition's voucher: the duplicate code is refused before booking.
    QCOMPARE(s.vouchers(), 1);
}

void TstAssetsForms::disposalTyped()
{
    QFETCH(QString, engine);
    AssetForms s(engine);
    // Mode 1 of the change dialog is a disposal; changeTyped uses mode 2 for a change of terms.
    TfrmFaChange w(s.ctx(), 1);
    choose(w.cboCard, "C001");
    choose(w.cboFs, "11");
    // The car still depreciates in the month it goes: the run comes first.
    s.rec.answer(true);
    w.btnOk->click();
    QCOMPARE(s.rec.texts(), (QStringList{"确认要减少资产C001 小汽车吗？", "第1期尚未计提折旧，请先计提折旧"}));
    QCOMPARE(w.result(), int(QDialog::Rejected));
    QCOMPARE(w.cboCard->currentData().toString(), QString("C001"));
    QCOMPARE(s.vouchers(), 0);

    // Booking January's run first lets the same dialog succeed on the second click.
    s.run();
    s.rec.clear();
    s.rec.answer(true);
    shot(&w, "disposal");
    w.btnOk->click();
    QVERIFY2(s.rec.last().startsWith("资产减少成功，凭证号 "), qPrintable(s.rec.last()));
    QCOMPARE(w.result(), int(QDialog::Accepted));
    // 22800 + 1900 = 24700 accumulated; 120000 - 24700 = 95300 to 清理.
    const std::optional<AssetCard> card = LoadAssetCard(s.zt, "C001");
    QCOMPARE(card->disposed, QDate(2026, 1, 15));
    QCOMPARE(s.lines(card->outPid), QString("1606 J 95300.00; 1602 J 24700.00; 160103 D 120000.00"));
    QCOMPARE(AssetLedgerReport(s.zt, "C001", 2026).rows.last().at(1).toString(), QString("资产减少"));
    // A card disposed in January has no depreciation row in February.
    QCOMPARE(s.amountOf(2, "C001"), -1.0);
    // A disposed card is no longer offered.
    TfrmFaChange again(s.ctx(), 1);
    // The card list is rebuilt from active cards only, so the disposed car has no entry.
    QCOMPARE(again.cboCard->findData("C001"), -1);
}

void TstAssetsForms::changeTyped()
{
    QFETCH(QString, engine);
    AssetForms s(engine);
    {
        TfrmFaChange w(s.ctx(), 2);
        choose(w.cboCard, "C001");
        choose(w.cboKind, "life");
        // Chinese numerals go in through the input method and are refused as a value. The text
        // stays in the field so it can be corrected.
        typeInto(w.edtValue, "四十八");
        w.btnOk->click();
        QCOMPARE(s.rec.last(), QString("变动后的值不正确"));
        QCOMPARE(w.result(), int(QDialog::Rejected));
        QCOMPARE(w.edtValue->text(), QString("四十八"));
        typeInto(w.edtValue, "48");
        w.btnOk->click();
        // A change of life books nothing, so its pid is 0 in the history below.
        QCOMPARE(s.rec.last(), QString("资产变动已保存，自下月起生效"));
    }
    {
        // A new value is booked at once against the way's account.
        TfrmFaChange w(s.ctx(), 2);
        choose(w.cboCard, "C001");
        // A change of value books the difference, 126000 − 120000 = 6000. It debits the category's
        // account 160103 and credits the way's account 1002.
        choose(w.cboKind, "yz");
        typeInto(w.edtValue, "126000");
        choose(w.cboFs, "01");
        shot(&w, "change");
        w.btnOk->click();
        QVERIFY2(s.rec.last().startsWith("资产变动已保存，自下月起生效，凭证号 "), qPrintable(s.rec.last()));
    }
    Query h = s.zt.exec("select kind,oldvalue,newvalue,xmonth,pid from fa_change order by chid");
    QVERIFY(h.next());
    // Both changes are recorded as effective from month 2, the month after the module's current
    // month.
    QCOMPARE(h.str(0) + ' ' + h.str(1) + ' ' + h.str(2) + ' ' + h.str(3), QString("life 60 48 2"));
    QCOMPARE(h.i(4), 0);
    QVERIFY(h.next());
    QCOMPARE(h.str(0) + ' ' + h.str(1) + ' ' + h.str(2) + ' ' + h.str(3), QString("yz 120000.00 126000.00 2"));
    QCOMPARE(s.lines(h.i(4)), QString("160103 J 6000.00; 1002 D 6000.00"));

    // January on the old terms, February on the new:
    // (126000 x 0.95 - 24700) / (48 - 13) = 95000 / 35 = 2714.29.
    QCOMPARE(s.amountOf(1, "C001"), 1900.0);
    // January's run raises accumulated depreciation to 24700, the figure February's formula uses.
    // Closing the month makes February current.
    s.run();
    QVERIFY(CloseAssetMonth(s.zt, s.env.dm.session).done());
    QCOMPARE(s.amountOf(2, "C001"), 2714.29);
}

void TstAssetsForms::reopenMonthCommand()
{
    QFETCH(QString, engine);
    AssetForms s(engine);
    // Nothing has been closed yet, so the command stops with that notice and asks nothing.
    ReopenAssetMonthCommand(s.ctx(), nullptr);
    QCOMPARE(s.rec.texts(), QStringList{"固定资产没有已结帐的期间"});
    s.run();
    QVERIFY(CloseAssetMonth(s.zt, s.env.dm.session).done());

    s.rec.clear();
    s.rec.answer(false);
    // Declining the question leaves the module in month 2.
    ReopenAssetMonthCommand(s.ctx(), nullptr);
    QCOMPARE(s.rec.texts(), QStringList{"确认要对固定资产第 1 期进行反结帐吗？"});
    QCOMPARE(AssetMonth(s.zt, s.env.dm.session), 2);
    s.rec.clear();
    // This time the question is answered yes, as the recorded texts show, and the module returns
    // to month 1.
    ReopenAssetMonthCommand(s.ctx(), nullptr);
    QCOMPARE(s.rec.texts(), (QStringList{"确认要对固定资产第 1 期进行反结帐吗？", "固定资产第1期反结帐成功"}));
    QCOMPARE(AssetMonth(s.zt, s.env.dm.session), 1);
    // The reopening is written to the xlog table of the system database.
    QVERIFY(s.env.dm.conSys.exec("select xh from xlog where mm=?", {"固定资产第1期月末反结帐"}).next());
}

// The demonstration set books 5 412.63 of depreciation by hand in January to
// March. Its vehicles, computers and office furniture become cards from
// April, their depreciation to the end of March brought in, and April's run
// carries on with the same figure.
void TstAssetsForms::demoAdoptsTheModuleInApril()
{
    QFETCH(QString, engine);
    LedgerFixture env(engine, LedgerFixture::Demo);
    Database& zt = env.dm.conZt;
    // The demo set's year is taken from its earliest voucher instead of being fixed in the test.
    const int year = zt.scalar("select min(xyear) from zz_pzmaster").toInt();
    env.dm.session.AccountYear = year;
    env.dm.session.OperatorName = QStringLiteral("张会计");
    env.dm.session.BusinessDate = QStringLiteral("%1-04-30").arg(year);
    const LedgerContext ctx = env.dm.Context();
    Messages::Recorder rec;

    // Each click on New appends a row, and the cells go into that last row. A single save then
    // stores all rows and must report success.
    const auto fill = [&rec](TfrmFaCodes& w, const QList<QStringList>& rows) {
        for (const QStringList& cells : rows) {
            w.btnNew->click();
            for (int c = 0; c < cells.size(); ++c)
                w.grid->setItem(w.grid->rowCount() - 1, c, new QTableWidgetItem(cells.at(c)));
        }
        w.btnSave->click();
        QCOMPARE(rec.last(), QString("保存成功"));
    };
    {
        TfrmFaCodes w(ctx, TfrmFaCodes::List::Categories);
        fill(w, {{"01", "运输设备", "48", "5", "1", "160103", "1602"},
                 {"02", "电子设备", "36", "5", "1", "160104", "1602"},
                 {"03", "办公设备", "60", "5", "1", "160105", "1602"}});
        shot(&w, "categories");
    }
    {
        TfrmFaCodes w(ctx, TfrmFaCodes::List::Departments);
        // Columns: code, name, a further code and the department's expense account 560205.
        fill(w, {{"1", "行政部", "01:001", "560205"}});
    }
    {
        TfrmFaCodes w(ctx, TfrmFaCodes::List::Statuses);
        // The third column is the flag that SaveAssetStatus takes as a bool: 1 for 在用 and 0 for
        // 停用.
        fill(w, {{"1", "在用", "1"}, {"2", "停用", "0"}});
    }
    {
        TfrmFaCard w(ctx, 1);
        // January to March are open in the ledger, so the module would start
        // in January: the user moves it to April.
        QCOMPARE(w.edtStart->value(), 1);
        // Typing 4 into the start box moves the module to April at once, before any card is saved.
        typeInto(w.edtStart, "4");
        QCOMPARE(AssetMonth(zt, env.dm.session), 4);
        // Depreciated to the end of March: the truck since August 2024 (20
        // months), the computers since September 2025 (7), the furniture since
        // March 2024 (25); the three together the 78 540.00 of 1602 at the
        // start of the year and 3 x 5 412.63 since, 94 777.89.
        const QList<QStringList> cards{{"Y001", "货车", "01", "2024-07-20", "185000", "73229", "20"},
                                       {"D001", "电脑及服务器", "02", "2025-08-10", "46800", "8644.90", "7"},
                                       {"B001", "办公家具", "03", "2024-02-15", "32600", "12903.99", "25"}};
        for (const QStringList& c : cards) {
            typeInto(w.edtCode, c.at(0));
            typeInto(w.edtName, c.at(1));
            choose(w.cboLb, c.at(2));
            // Status 1 is the 在用 entry saved just above.
            choose(w.cboZk, "1");
            typeInto(w.edtBm, "1:100");
            w.edtInDate->setDate(QDate::fromString(c.at(3), Qt::ISODate));
            typeInto(w.edtValue, c.at(4));
            typeInto(w.edtLjzj, c.at(5));
            typeInto(w.edtUsed, c.at(6));
            w.btnSave->click();
            QCOMPARE(rec.last(), QString("保存成功"));
        }
        // The three saved cards are listed in the card window.
        QCOMPARE(w.lstCards->count(), 3);
        w.lstCards->setCurrentRow(0);
        shot(&w, "cards");
    }
    {
        TfrmFaReport check(ctx, TfrmFaReport::Report::General);
        check.btnCheck->trigger();
        // Four reconciliation rows, with accumulated depreciation 1602 in the last. Its column 2
        // holds the cards' total brought in.
        QCOMPARE(check.grid->rowCount(), 4);
        for (int r = 0; r < check.grid->rowCount(); ++r)
            QCOMPARE(check.grid->value(r, 4).toDouble(), 0.0);
        QCOMPARE(check.grid->value(3, 0).toString(), QString("1602"));
        QCOMPARE(check.grid->value(3, 2).toDouble(), 94777.89);
        shot(&check, "check");
    }
    qint64 pid = 0;
    {
        rec.clear();
        TfrmFaDepr w(ctx);
        QCOMPARE(w.lblMonth->text(), QString("%1年第4期").arg(year));
        shot(&w, "depreciate");
        w.btnOk->click();
        // The run books the demo's monthly figure of 5412.63 on the three cards.
        QVERIFY2(rec.last().startsWith("计提折旧完成，第4期折旧额 5412.63，凭证号 "), qPrintable(rec.last()));
        // Finds April's depreciation voucher by the DepreciationVoucherMark it carries in jzpid.
        pid = zt.scalar("select pid from zz_pzmaster where xmonth=4 and jzpid=?", {DepreciationVoucherMark}).toLongLong();
        QCOMPARE(zt.scalar("select sum(jje) from zz_pzdetail where pid=? and kmcode='560205'", {pid}).toDouble(), 5412.63);
        QCOMPARE(zt.scalar("select sum(dje) from zz_pzdetail where pid=? and kmcode='1602'", {pid}).toDouble(), 5412.63);
    }
    // 李主管 reviews it and posts March (January and February come posted) and April.
    SessionContext chief = env.dm.session;
    chief.OperatorName = QStringLiteral("李主管");
    // A second operator approves the voucher, then posts months 3 and 4 in order. ProcedureUi
    // answers yes to every confirm and ask.
    const ReviewOutcome reviewed = ReviewVoucher(zt, chief, pid, true);
    QVERIFY2(reviewed.done, qPrintable(reviewed.message));
    ProcedureUi yes;
    yes.confirm = [](const QString&) { return true; };
    yes.ask = [](const QString&) { return true; };
    for (int month = 3; month <= 4; ++month) {
        const ProcedureOutcome posted = RunPosting(zt, chief, month, yes);
        QVERIFY2(posted.done(), qPrintable(posted.message));
    }

    TfrmFaReport list(ctx, TfrmFaReport::Report::List);
    QCOMPARE(list.edtMonth->value(), 4);
    QCOMPARE(list.grid->rowCount(), 3);
    // Column 9 is accumulated depreciation: 94777.89 brought in plus 5412.63 for April gives
    // 100190.52.
    QCOMPARE(list.grid->footerSum(8), 5412.63);
    QCOMPARE(list.grid->footerSum(9), 100190.52);
    shot(&list, "list");
    Books::BalanceFilter filter;
    filter.FromMonth = filter.ToMonth = 4;
    filter.FromCode = filter.ToCode = QStringLiteral("1602");
    // After posting, the ledger's April credit on 1602 and its closing credit balance must equal
    // the list's two footer totals.
    const QList<Books::BalanceRow> books = Books::AccountBalanceReport(zt, env.dm.session, filter);
    QVERIFY(!books.isEmpty());
    QCOMPARE(books.first().kmcode, QString("1602"));
    QCOMPARE(books.first().dje, list.grid->footerSum(8));
    QCOMPARE(books.first().qmdje, list.grid->footerSum(9));

    rec.clear();
    CloseAssetMonthCommand(ctx, nullptr);
    // With April posted, the month-end close of period 4 succeeds.
    QCOMPARE(rec.last(), QString("固定资产第4期结帐成功"));
}

// QTEST_MAIN supplies main(), which runs every private slot once for each of its data rows.
QTEST_MAIN(TstAssetsForms)
#include "tst_assetsforms.moc"
