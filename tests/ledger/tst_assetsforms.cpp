#include <QtTest>

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include "common/routines.h"
#include "common/widgets/messages.h"
#include "common/widgets/vgrid.h"
#include "ledger/assets/assets.h"
#include "ledger/assets/forms/frmfa.h"
#include "tests/support/ledgerfixture.h"

using Messages::Kind;

// The fixed-asset windows as a book-keeper uses them: a category typed into
// its list, a card entered, the month's depreciation run (asked again the
// second time), the list and the allocation table showing what the voucher
// booked, and the module's month end.
class TstAssetsForms : public QObject {
    Q_OBJECT
private slots:
    void categoryCardRunAndReports_data() { TestEnv::addEngineRows(); }
    void categoryCardRunAndReports();
};

void TstAssetsForms::categoryCardRunAndReports()
{
    QFETCH(QString, engine);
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
        const QStringList cells{"01", "运输设备", "60", "5", "1", "1601", "1602"};
        for (int c = 0; c < cells.size(); ++c)
            w.grid->setItem(0, c, new QTableWidgetItem(cells.at(c)));
        w.btnSave->click();
        QCOMPARE(rec.last(), QString("第1行：固定资产科目1601不是末级科目"));
        QCOMPARE(rec.records.last().kind, Kind::Refusal);
        w.grid->item(0, 5)->setText("160103");
        w.btnSave->click();
        QCOMPARE(rec.last(), QString("保存成功"));
        QCOMPARE(AssetCategories(zt).size(), 1);
    }
    {
        TfrmFaCard w(ctx, 1);
        w.edtCode->setText("C001");
        w.edtName->setText("小汽车");
        w.cboLb->setCurrentIndex(0);
        QCOMPARE(w.edtLife->value(), 60); // the category's defaults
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
        QVERIFY2(rec.last().startsWith("计提折旧完成，第1期折旧额 1900.00，凭证号 "), qPrintable(rec.last()));
        TfrmFaDepr again(ctx);
        rec.clear();
        rec.answer(false);
        again.btnOk->click();
        QCOMPARE(rec.texts(), QStringList{"第1期已计提折旧，是否重新计提？"});
        QCOMPARE(zt.scalar("select count(*) from zz_pzmaster").toInt(), 1);
    }
    {
        TfrmFaReport list(ctx, TfrmFaReport::Report::List);
        QCOMPARE(list.grid->rowCount(), 1);
        QCOMPARE(list.grid->footerSum(8), 1900.0);
        TfrmFaReport allocation(ctx, TfrmFaReport::Report::Allocation);
        QCOMPARE(allocation.grid->rowCount(), 1);
        QCOMPARE(allocation.grid->value(0, 4).toDouble(),
                 zt.scalar("select sum(jje) from zz_pzdetail where kmcode='560205'").toDouble());
        TfrmFaReport general(ctx, TfrmFaReport::Report::General);
        general.btnCheck->trigger();
        QCOMPARE(general.windowTitle(), QString("固定资产对帐"));
        for (int r = 0; r < general.grid->rowCount(); ++r)
            QCOMPARE(general.grid->value(r, 4).toDouble(), 0.0);
    }
    rec.clear();
    CloseAssetMonthCommand(ctx, nullptr);
    QCOMPARE(rec.texts(), (QStringList{"确认要对固定资产第 1 期进行结帐吗？", "固定资产第1期结帐成功"}));
    QCOMPARE(AssetMonth(zt, env.dm.session), 2);
}

QTEST_MAIN(TstAssetsForms)
#include "tst_assetsforms.moc"
