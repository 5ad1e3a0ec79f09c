#include <QtTest>

#include <QProcess>

#include "common/config.h"
#include "common/database.h"
#include "common/routines.h"
#include "ledger/assets/assets.h"
#include "tests/support/testsupport.h"

// The fixed-asset commands run as a user runs them, on the demonstration set,
// against figures worked by hand:
//   C01 小汽车 160103: 185000.00, 5 %, 120 months, 24 used, 35150.00 brought in
//       -> (175750 - 35150) / 96 = 1464.58 a month; 行政部 60 % 878.75, 销售部 40 % 585.83.
//   C02 电脑   160104:  46800.00, 5 %,  60 months, 30 used, 22230.00
//       -> (44460 - 22230) / 30 = 741.00; 行政部.
//   C03 复印机 160105:  32600.00, 5 %,  60 months, 41 used, 21160.00
//       -> (30970 - 21160) / 19 = 516.32; 销售部.
// The cards add up to the demonstration's opening balances: 1601 264400.00,
// 1602 78540.00. January: 2721.90; 560205 (行政部) 1619.75, 560106 (销售部) 1102.15.
class TstCliAssets : public QObject {
    Q_OBJECT
private slots:
    void cardEntry_data() { TestEnv::addEngineRows(); }
    void cardEntry();
    void cardRefusals_data();
    void cardRefusals();
    void monthOnTheCommandLine_data() { TestEnv::addEngineRows(); }
    void monthOnTheCommandLine();
    void changesOnTheCommandLine_data() { TestEnv::addEngineRows(); }
    void changesOnTheCommandLine();
};

namespace {

const QString Password = QStringLiteral("pw-1");

struct Run {
    int code = -1;
    QString out;
    QString err;
};

// The demonstration home with the module's code lists; every operator's password "pw-1".
struct AssetHome {
    explicit AssetHome(const QString& engine) : f(engine)
    {
        f.createSystemAndDemo(Password);
        WriteIniString("System", "ConnStr", f.connectionString());
        zt = f.engine().open("kvtdemo");
        sys = f.engine().open("kvtsys");
        year = zt.scalar("select max(xyear) from zz_kmye").toInt();
        SaveAssetCategory(zt, {"01", "运输设备", 120, 5, 1, "160103", "1602"});
        SaveAssetCategory(zt, {"02", "电子设备", 60, 5, 1, "160104", "1602"});
        SaveAssetCategory(zt, {"03", "办公设备", 60, 5, 1, "160105", "1602"});
        SaveAssetDepartment(zt, {"1", "行政部", "01:001", "560205"});
        SaveAssetDepartment(zt, {"3", "销售部", "01:003", "560106"});
        SaveAssetWay(zt, {"01", "购入", 1, "100201"});
        SaveAssetWay(zt, {"11", "出售", 2, "1606"});
        SaveAssetStatus(zt, {"1", "在用", true});
        SaveAssetStatus(zt, {"2", "停用", false});
        // The fixed-asset commands, 2101 to 2133, for both operators of the demonstration.
        for (const QString& name : {QStringLiteral("李主管"), QStringLiteral("张会计")})
            for (int right = 2101; right <= 2133; right += 2)
                sys.exec("insert into rolelist(opername,roleid) select ?,? where not exists "
                         "(select 1 from rolelist where opername=? and roleid=?)",
                         {name, right, name, right});
    }
    Run run(const QStringList& args, const QString& user = QStringLiteral("李主管"))
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("VELMAR_HOME"));
        env.insert(QStringLiteral("VELMAR_PASSWORD"), Password);
        p.setProcessEnvironment(env);
        QStringList all{"--home", f.home(), "--user", user};
        for (QString a : args)
            all << a.replace("YYYY", QString::number(year)).replace("PREV", QString::number(year - 2));
        p.start(QStringLiteral(VELMAR_EXE), all);
        p.closeWriteChannel();
        if (!p.waitForFinished(120000))
            qFatal("velmar did not finish");
        Run r;
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    // The report's CSV rows, the field names first.
    QList<QStringList> csv(const QStringList& args)
    {
        const Run r = run(args + QStringList{"--format", "csv"});
        if (r.code != 0)
            qWarning("%s", qPrintable(r.err));
        QList<QStringList> rows;
        for (const QString& line : r.out.split('\n', Qt::SkipEmptyParts))
            rows << line.split(',');
        return rows;
    }
    // The three cards of the header, through the command line.
    void addCards()
    {
        for (const QStringList& card :
             {QStringList{"--code", "C01", "--name", "小汽车", "--category", "01", "--departments", "1:60;3:40",
                          "--in-use", "PREV-01-05", "--value", "185000", "--depreciated", "35150", "--months-used", "24"},
              QStringList{"--code", "C02", "--name", "电脑", "--category", "02", "--departments", "1", "--in-use",
                          "PREV-03-10", "--value", "46800", "--depreciated", "22230", "--months-used", "30"},
              QStringList{"--code", "C03", "--name", "复印机", "--category", "03", "--departments", "3", "--in-use",
                          "PREV-01-20", "--value", "32600", "--depreciated", "21160", "--months-used", "41"}}) {
            const Run r = run(QStringList{"assets", "add"} + card, QStringLiteral("张会计"));
            QVERIFY2(r.code == 0, qPrintable(r.err));
            QCOMPARE(r.out.trimmed(), QStringLiteral("保存成功"));
        }
    }
    // "kmcode[/hscode] J|D amount" of a voucher, in line order.
    QString lines(qint64 pid)
    {
        QStringList rows;
        Query q = zt.exec("select kmcode,jje,dje from zz_pzdetail where pid=? order by xh", {pid});
        while (q.next())
            rows << q.str(0) + (q.d(1) != 0 ? QString(" J %1").arg(q.d(1), 0, 'f', 2) : QString(" D %1").arg(q.d(2), 0, 'f', 2));
        return rows.join("; ");
    }
    qint64 depreciationVoucher(int month = 1)
    {
        return zt.scalar("select pid from zz_pzmaster where jzpid=? and xmonth=?", {DepreciationVoucherMark, month})
            .toLongLong();
    }
    int depreciationVouchers()
    {
        return zt.scalar("select count(*) from zz_pzmaster where jzpid=?", {DepreciationVoucherMark}).toInt();
    }

    TestFixture f;
    Database zt, sys;
    int year = 0;
};

// The row of a CSV whose first cell is the key.
QStringList rowOf(const QList<QStringList>& rows, const QString& key)
{
    for (const QStringList& r : rows)
        if (!r.isEmpty() && r.first() == key)
            return r;
    return {};
}

} // namespace

void TstCliAssets::cardEntry()
{
    QFETCH(QString, engine);
    AssetHome h(engine);
    QList<QStringList> codes = h.csv({"assets", "codes", "categories"});
    QCOMPARE(codes.value(0).join(','), QString("code,name,life,residual-rate,method,account,depreciation-account"));
    QCOMPARE(codes.value(1).join(','), QString("01,运输设备,120,5.00,1,160103,1602"));
    QCOMPARE(h.csv({"assets", "codes", "statuses"}).value(2).join(','), QString("2,停用,否"));
    QCOMPARE(h.csv({"assets", "codes", "methods"}).size(), 5);

    h.addCards();
    // Life, rate and method come from the category; the state is the first that depreciates.
    std::optional<AssetCard> c = LoadAssetCard(h.zt, "C01");
    QVERIFY(c);
    QCOMPARE(c->life, 120);
    QCOMPARE(c->rate, 5.0);
    QCOMPARE(c->method, 1);
    QCOMPARE(c->status, QString("1"));
    QCOMPARE(c->departments.size(), 2);
    QCOMPARE(c->departments.at(1).share, 40.0);
    QCOMPARE(h.sys.scalar("select count(*) from xlog where mm like '资产卡片[%'").toInt(), 3);

    // A correction before the first run changes only what it names.
    Run r = h.run({"assets", "edit", "--code", "C03", "--name", "彩色复印机", "--life", "72"}, "张会计");
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QList<QStringList> cards = h.csv({"assets", "cards"});
    QCOMPARE(cards.value(0).mid(0, 8).join(','), QString("code,name,category,status,departments,in-use,added,value"));
    QCOMPARE(rowOf(cards, "C01").mid(4, 9),
             (QStringList{"1:60;3:40", QString("%1-01-05").arg(h.year - 2), QString("%1-01-05").arg(h.year - 2),
                          "185000.00", "35150.00", "24", "120", "5.00", "1"}));
    QCOMPARE(rowOf(cards, "C03").mid(0, 2), (QStringList{"C03", "彩色复印机"}));
    QCOMPARE(rowOf(cards, "C03").value(10), QString("72"));
    QCOMPARE(rowOf(cards, "C03").value(8), QString("21160.00"));
}

void TstCliAssets::cardRefusals_data()
{
    TestEnv::addEngineColumn();
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("err");
    const QStringList card{"assets", "add", "--code", "C09", "--name", "叉车", "--category", "01", "--in-use",
                           "PREV-06-01", "--value", "30000"};
    for (const QString& e : TestEnv::engines()) {
        auto row = [&](const char* name) { return &QTest::newRow(qPrintable(QString("%1 [%2]").arg(name, e))); };
        *row("a code already on a card") << e << QStringList{"assets", "add", "--code", "C01", "--name", "叉车",
                                                             "--category", "01", "--departments", "1", "--in-use",
                                                             "PREV-06-01", "--value", "30000"}
                                         << 1 << QString("卡片编号C01已存在");
        *row("shares short of 100") << e << card + QStringList{"--departments", "1:60;3:30"} << 1
                                    << QString("使用部门的分摊比例合计必须为100%");
        *row("brought in past the residual") << e << card + QStringList{"--departments", "1", "--depreciated", "29000"}
                                             << 1 << QString("累计折旧不能大于原值减净残值");
        *row("in use after the module starts") << e << QStringList{"assets", "add", "--code", "C09", "--name", "叉车",
                                                                   "--category", "01", "--departments", "1",
                                                                   "--in-use", "YYYY-01-02", "--value", "30000"}
                                               << 1
                                               << QString("开始使用日期须在固定资产启用期间（第1期）之前，启用后新增的资产请用资产增加录入");
        *row("an addition outside the module's month")
            << e << card + QStringList{"--departments", "1", "--way", "01", "--date", "YYYY-02-01"} << 1
            << QString("日期必须在固定资产的当前期间（第1期）内");
        *row("a depreciated card is changed through 资产变动")
            << e << QStringList{"assets", "edit", "--code", "C01", "--life", "96"} << 1
            << QString("卡片C01已计提过折旧，请用资产变动修改");
        *row("an unknown card") << e << QStringList{"assets", "edit", "--code", "C77", "--life", "96"} << 1
                                << QString("卡片C77不存在");
        *row("nothing to change") << e << QStringList{"assets", "edit", "--code", "C01"} << 2
                                  << QString("没有要修改的内容");
        *row("a share that is no number") << e << card + QStringList{"--departments", "1:sixty"} << 2
                                          << QString("--departments 应为 部门代码:比例;部门代码:比例：1:sixty");
        *row("a value that is no number") << e << QStringList{"assets", "edit", "--code", "C01", "--value", "1e"}
                                          << 2 << QString("--value 应为数字：1e");
        *row("missing department") << e << card << 2 << QString("缺少 --departments");
        *row("a date without a way") << e << card + QStringList{"--departments", "1", "--date", "YYYY-01-08"} << 2
                                     << QString("--date 和 --type 只用于资产增加，请同时给出 --way");
        *row("an unknown code list") << e << QStringList{"assets", "codes", "colours"} << 2
                                     << QString("代码表应为 categories、departments、ways、statuses 或 methods：colours");
    }
}

// Each refusal is the core's text (or the command line's), with nothing saved.
void TstCliAssets::cardRefusals()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, err);
    AssetHome h(engine);
    h.addCards();
    // C01 has been through a run: its corrections go through 资产变动.
    if (QTest::currentDataTag() == QString("a depreciated card is changed through 资产变动 [%1]").arg(engine)) {
        const Run d = h.run({"depreciate", "--month", "1"}, "张会计");
        QVERIFY2(d.code == 0, qPrintable(d.err));
    }
    const int vouchers = h.zt.scalar("select count(*) from zz_pzmaster").toInt();
    const Run r = h.run(args, "张会计");
    QCOMPARE(r.code, code);
    QCOMPARE(r.err.trimmed().section('\n', 0, 0), err);
    QCOMPARE(h.zt.scalar("select count(*) from fa_card").toInt(), 3);
    QCOMPARE(LoadAssetCard(h.zt, "C01")->life, 120);
    QCOMPARE(h.zt.scalar("select count(*) from zz_pzmaster").toInt(), vouchers);
}

// The module's month as a script runs it: the check against the books, the
// run and its voucher, the reports, a run repeated and refused once
// reviewed, the month end, and an addition in the next month.
void TstCliAssets::monthOnTheCommandLine()
{
    QFETCH(QString, engine);
    AssetHome h(engine);
    h.addCards();

    // The demonstration still books January's depreciation by hand (voucher 22): the books are 5412.63 ahead.
    Run r = h.run({"report", "assets-check", "--month", "1", "--format", "csv"});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err.trimmed(), QStringLiteral("卡片与帐簿不符"));
    QVERIFY2(r.out.contains("1602,累计折旧,78540.00,83952.63,-5412.63"), qPrintable(r.out));
    // From now on the module books it.
    h.zt.exec("delete from zz_pzdetail where pid=22 and kmcode in ('560205','1602')");
    h.zt.exec("update zz_pzmaster set jhjje=3000,dhjje=3000 where pid=22");
    QList<QStringList> check = h.csv({"report", "assets-check", "--month", "1"});
    QCOMPARE(rowOf(check, "160103").mid(2), (QStringList{"185000.00", "185000.00", ""}));
    QCOMPARE(rowOf(check, "1602").mid(2), (QStringList{"78540.00", "78540.00", ""}));

    // The run: one voucher, 借 each department's expense account, 贷 1602.
    r = h.run({"depreciate", "--month", "1"}, "张会计");
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY2(r.out.startsWith(QStringLiteral("计提折旧完成，第1期折旧额 2721.90 ")), qPrintable(r.out));
    const qint64 pid = h.depreciationVoucher();
    QCOMPARE(h.lines(pid), QString("560106 J 1102.15; 560205 J 1619.75; 1602 D 2721.90"));
    const QString number = h.zt.scalar("select pzno from zz_pzmaster where pid=?", {pid}).toString();
    QVERIFY(r.out.trimmed().endsWith(number));
    QCOMPARE(h.sys.scalar("select count(*) from xlog where opername='张会计' and mm like '新增凭证%'").toInt(), 1);
    QCOMPARE(h.sys.scalar("select count(*) from xlog where opername='张会计' and mm='计提第1期折旧'").toInt(), 1);

    // 折旧清单 per card, and the 折旧费用分配表 equal to the voucher's debits.
    const QList<QStringList> list = h.csv({"report", "depreciation", "--month", "1"});
    QCOMPARE(rowOf(list, "C01").mid(5), (QStringList{"185000.00", "35150.00", "", "1464.58", "36614.58", "148385.42"}));
    QCOMPARE(rowOf(list, "C02").value(8), QString("741.00"));
    QCOMPARE(rowOf(list, "C03").value(8), QString("516.32"));
    QCOMPARE(list.last().value(0), QString("合计"));
    QCOMPARE(list.last().value(8), QString("2721.90"));
    const QList<QStringList> allocation = h.csv({"report", "depreciation-allocation", "--month", "1"});
    QCOMPARE(allocation.size(), 4);
    QCOMPARE(allocation.at(1), (QStringList{"3", "销售部", "560106", "销售费用_折旧费", "1102.15"}));
    QCOMPARE(allocation.at(2).mid(0, 3), (QStringList{"1", "行政部", "560205"}));
    QCOMPARE(allocation.at(2).value(4), QString("1619.75"));

    // A second run asks; a script says so with --again, which replaces the voucher.
    r = h.run({"depreciate"}, "张会计");
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("第1期已计提折旧")), qPrintable(r.err));
    QCOMPARE(h.depreciationVoucher(), pid);
    r = h.run({"depreciate", "--again"}, "张会计");
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const qint64 again = h.depreciationVoucher();
    QVERIFY2(r.out.startsWith(QStringLiteral("计提折旧完成，第1期折旧额 2721.90 ")), qPrintable(r.out));
    QCOMPARE(h.depreciationVouchers(), 1);
    QCOMPARE(h.lines(again), QString("560106 J 1102.15; 560205 J 1619.75; 1602 D 2721.90"));
    // Once reviewed, the voucher is no longer the run's to replace.
    QCOMPARE(h.run({"review", "--month", "1"}).code, 0);
    r = h.run({"depreciate", "--again"}, "张会计");
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err.trimmed(), QStringLiteral("第1期的折旧凭证已审核，请先取消审核"));
    QCOMPARE(h.depreciationVoucher(), again);

    // The cards and the books agree after the run; the month closes.
    check = h.csv({"report", "assets-check"});
    QCOMPARE(rowOf(check, "1602").mid(2), (QStringList{"81261.90", "81261.90", ""}));
    r = h.run({"assets", "close"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out.trimmed(), QStringLiteral("固定资产第1期结帐成功"));

    // 固定资产总帐 of January and 固定资产明细帐 of the car.
    const QList<QStringList> general = h.csv({"report", "assets", "--month", "1"});
    QCOMPARE(rowOf(general, "01").mid(2), (QStringList{"185000.00", "", "", "185000.00", "35150.00", "1464.58", "",
                                                       "36614.58", "148385.42"}));
    QCOMPARE(general.last().value(9), QString("81261.90"));
    const QList<QStringList> ledger = h.csv({"report", "asset", "--card", "C01"});
    QCOMPARE(ledger.size(), 3);
    QCOMPARE(ledger.at(1).mid(1), (QStringList{"期初", "185000.00", "", "", "35150.00", "185000.00", "35150.00", "149850.00"}));
    QCOMPARE(ledger.at(2), (QStringList{QString("%1-01-31").arg(h.year), "计提第1期折旧", "", "", "", "1464.58",
                                        "185000.00", "36614.58", "148385.42"}));
    QCOMPARE(h.run({"report", "asset"}).code, 2);

    // February: a van bought through 资产增加, booked 借 160103 贷 100201.
    r = h.run({"assets", "add", "--code", "C04", "--name", "货车", "--category", "01", "--departments", "3", "--in-use",
               "YYYY-02-10", "--value", "60000", "--way", "01", "--date", "YYYY-02-10"},
              "张会计");
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY2(r.out.startsWith(QStringLiteral("资产增加成功 ")), qPrintable(r.out));
    const qint64 added = LoadAssetCard(h.zt, "C04")->addPid;
    QCOMPARE(h.lines(added), QString("160103 J 60000.00; 100201 D 60000.00"));
    check = h.csv({"report", "assets-check", "--month", "2"});
    QCOMPARE(rowOf(check, "160103").mid(2), (QStringList{"245000.00", "245000.00", ""}));
}

// February's changes and disposal, and a 工作量法 card's units, from the command line:
//   C05 挖掘机 工作量法: 50000.00 less 4 % over 100000 units, 0.48 a unit; 3000 in February: 1440.00.
//   February: 1464.58 + 741.00 + 516.32 + 1440.00 = 4161.90.
//   C03 sold in February after the run: 21160.00 + 2 x 516.32 = 22192.64 written off,
//       借 1606 10407.36, 借 1602 22192.64, 贷 160105 32600.00.
//   C02's value 46800.00 -> 50000.00 (借 160104 3200.00 贷 100201): from March
//       (47500 - 23712) / 28 = 849.57; C01 split 50/50 from March: 732.29 each.
//   March: 560106 732.29, 560205 732.29 + 849.57 = 1581.86, 1602 2314.15.
void TstCliAssets::changesOnTheCommandLine()
{
    QFETCH(QString, engine);
    AssetHome h(engine);
    h.addCards();
    Run r = h.run({"assets", "add", "--code", "C05", "--name", "挖掘机", "--category", "01", "--departments", "1",
                   "--in-use", "PREV-05-01", "--value", "50000", "--method", "2", "--residual-rate", "4",
                   "--total-units", "100000"},
                  "张会计");
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(h.run({"depreciate"}, "张会计").code, 0);
    QCOMPARE(h.run({"assets", "close"}).code, 0);

    r = h.run({"assets", "change", "--code", "C01", "--departments", "1:50;3:50", "--date", "YYYY-02-15"}, "张会计");
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out.trimmed(), QStringLiteral("资产变动已保存，自下月起生效"));
    r = h.run({"assets", "change", "--code", "C02", "--value", "50000", "--way", "01", "--date", "YYYY-02-15"}, "张会计");
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const qint64 revalued = h.zt.scalar("select pid from fa_change where kind='yz'").toLongLong();
    QCOMPARE(h.lines(revalued), QString("160104 J 3200.00; 100201 D 3200.00"));
    r = h.run({"assets", "change", "--code", "C01", "--life", "96", "--status", "2"}, "张会计");
    QCOMPARE(r.code, 2);
    QCOMPARE(r.err.trimmed().section('\n', 0, 0), QStringLiteral("一次只能变动一项"));
    // A disposal waits for the month's run: the asset still depreciates in the month it goes.
    r = h.run({"assets", "dispose", "--code", "C03", "--way", "11", "--date", "YYYY-02-20"}, "张会计");
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err.trimmed(), QStringLiteral("第2期尚未计提折旧，请先计提折旧"));

    r = h.run({"depreciate", "--units", "C05:3000"}, "张会计");
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY2(r.out.startsWith(QStringLiteral("计提折旧完成，第2期折旧额 4161.90 ")), qPrintable(r.out));
    QCOMPARE(rowOf(h.csv({"report", "depreciation", "--month", "2"}), "C05").mid(7, 2),
             (QStringList{"3000.00", "1440.00"}));
    r = h.run({"assets", "dispose", "--code", "C03", "--way", "11", "--date", "YYYY-02-20"}, "张会计");
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY2(r.out.startsWith(QStringLiteral("资产减少成功 ")), qPrintable(r.out));
    QCOMPARE(h.lines(LoadAssetCard(h.zt, "C03")->outPid), QString("1606 J 10407.36; 1602 J 22192.64; 160105 D 32600.00"));
    QCOMPARE(h.run({"assets", "close"}).code, 0);

    r = h.run({"depreciate"}, "张会计");
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY2(r.out.startsWith(QStringLiteral("计提折旧完成，第3期折旧额 2314.15 ")), qPrintable(r.out));
    QCOMPARE(h.lines(h.depreciationVoucher(3)), QString("560106 J 732.29; 560205 J 1581.86; 1602 D 2314.15"));
}

QTEST_GUILESS_MAIN(TstCliAssets)
#include "tst_cliassets.moc"
