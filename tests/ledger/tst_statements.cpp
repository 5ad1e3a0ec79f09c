#include <QtTest>
#include <QCryptographicHash>
#include <QTemporaryDir>

#include "common/config.h"
#include "common/posting.h"
#include "common/routines.h"
#include "ledger/customreports/monthreport.h"
#include "ledger/customreports/statements.h"
#include "ledger/customreports/workbookfiles.h"
#include "tests/ledger/booksfixture.h"
#include "tests/support/testsupport.h"

using namespace Reports;

// The shipped statements: every line of the 小企业会计准则 statements on the
// demonstration set against figures worked from its seed, a 企业会计准则 set
// beside it in the same home, and the versions of the home's copies.
class TstStatements : public QObject {
    Q_OBJECT
private slots:
    void demoSetMarch_data() { TestEnv::addEngineRows(); }
    void demoSetMarch();
    void enterpriseSetBesideDemo_data() { TestEnv::addEngineRows(); }
    void enterpriseSetBesideDemo();
    void homeCopyVersions_data();
    void homeCopyVersions();
};

namespace {

// March of the demonstration set, worked out of common/seed/demo alone: the opening
// balances (month 0) plus every voucher line of January to March, rolled up to the
// level-1 accounts each line names. Balance sheet: 行次, 期末余额, 年初余额.
const double SmallBalanceSheet[][3] = {
    {1, 728470.02, 753748.55},   {2, 0, 0},         {3, 0, 0},           {4, 467559.80, 298100.00},
    {5, 0, 20000.00},            {6, 0, 0},         {7, 0, 0},           {8, 15640.00, 18000.00},
    {9, 106375.00, 0},           {10, 0, 0},        {11, 0, 0},          {12, 106375.00, 0},
    {13, 0, 0},                  {14, 0, 0},        {15, 1318044.82, 1089848.55},
    {16, 0, 0},                  {17, 0, 0},        {18, 264400.00, 264400.00},
    {19, 94777.89, 78540.00},    {20, 169622.11, 185860.00},
    {21, 0, 0},                  {22, 0, 0},        {23, 0, 0},          {24, 0, 0},
    {25, 0, 0},                  {26, 0, 0},        {27, 27000.00, 36000.00},
    {28, 0, 0},                  {29, 196622.11, 221860.00},            {30, 1514666.93, 1311708.55},
    {31, 300000.00, 300000.00},  {32, 0, 0},        {33, 307778.10, 154820.00},
    {34, 0, 12000.00},           {35, 60647.45, 57102.70},              {36, 24313.27, 33625.54},
    {37, 0, 0},                  {38, 0, 0},        {39, 0, 0},          {40, 0, 0},
    {41, 692738.82, 557548.24},  {42, 0, 0},        {43, 0, 0},          {44, 0, 0},
    {45, 0, 0},                  {46, 0, 0},        {47, 692738.82, 557548.24},
    {48, 500000.00, 500000.00},  {49, 0, 0},        {50, 38600.00, 38600.00},
    {51, 283328.11, 215560.31},  {52, 821928.11, 754160.31},            {53, 1514666.93, 1311708.55},
};
// Income statement: 行次, 本年累计金额 (January to March), 本月金额 (March). Lines
// without an account of their own in the chart read zero.
const double SmallIncomeStatement[][3] = {
    {1, 936670.00, 256010.00}, {2, 601645.00, 165485.00}, {3, 2555.15, 2176.04}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0},
    {7, 0, 0},    {8, 0, 0},   {9, 0, 0},   {10, 0, 0},  {11, 73040.29, 23479.65}, {12, 0, 0},
    {13, 8000.00, 0},          {14, 184640.53, 59340.43}, {15, 0, 0},   {16, 1860.00, 0},    {17, 0, 0},
    {18, 3454.50, 3554.50},    {19, 3262.50, 3262.50},    {20, 0, 0},   {21, 71334.53, 1974.38},
    {22, 0, 0},   {23, 0, 0},  {24, 0, 0},  {25, 0, 0},  {26, 0, 0},   {27, 0, 0},  {28, 0, 0},  {29, 0, 0},
    {30, 71334.53, 1974.38},   {31, 3566.73, 3566.73},    {32, 67767.80, -1592.35},
};

// The sheet row of a 行次 in the given column, 0 when it is missing.
int rowOfLine(const Sheet& s, int lineColumn, int line)
{
    for (int r = 4; r <= s.LastRow(); ++r)
        if (s.cell(r, lineColumn).kind == Cell::Number && int(s.cell(r, lineColumn).number) == line)
            return r;
    return 0;
}

// The row whose label column reads the text.
int rowOfLabel(const Sheet& s, int column, const QString& label)
{
    for (int r = 4; r <= s.LastRow(); ++r)
        if (s.cell(r, column).text == label)
            return r;
    return 0;
}

double value(const Sheet& s, int r, int c) { return s.cell(r, c).number; }

void generate(Workbook& wb, AccountingFunctions& fn)
{
    QStringList messages;
    const MonthReportCallbacks cb{[](const QString&) { return true; }, [&](const QString& m) { messages << m; }};
    QCOMPARE(GenerateMonthReport(wb, fn, cb), MonthReportOutcome::Done);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(';')));
}

} // namespace

void TstStatements::demoSetMarch()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    f.createSystemAndDemo();
    Database db = f.engine().open("kvtdemo");
    const int year = db.scalar("select min(xyear) from zz_pzmaster").toInt();
    QVERIFY(Posting::PostPeriod(db, TestLayout(), year, 3, QStringLiteral("李主管")) > 0);

    VelmarHome::set(f.home());
    QStringList log;
    const QString rep = ReportFolder(db, [&](const QString& t) { log << t; });
    QCOMPARE(QDir(rep).dirName(), QStringLiteral("小企业会计准则"));
    QVERIFY(log.isEmpty());
    Workbook bs = ReadWorkbook(rep + "/资产负债表.xlsx");
    Workbook is = ReadWorkbook(rep + "/利润表.xlsx");
    AccountingFunctions fn(db, year, TestLayout());
    fn.month = 3;
    generate(bs, fn);
    generate(is, fn);

    // The official columns: 资产 行次 期末余额 年初余额 | 负债和所有者权益 行次 期末余额 年初余额.
    const Sheet& b = bs.currentSheet();
    QCOMPARE(b.cell(1, 8).text, QStringLiteral("会小企01表"));
    QCOMPARE(b.cell(3, 3).text, QStringLiteral("期末余额"));
    QCOMPARE(b.cell(3, 8).text, QStringLiteral("年初余额"));
    for (const auto& line : SmallBalanceSheet) {
        const int n = int(line[0]);
        const int lineCol = n <= 30 ? 2 : 6;
        const int r = rowOfLine(b, lineCol, n);
        QVERIFY2(r > 0, qPrintable(QStringLiteral("行次 %1 missing").arg(n)));
        for (int k = 0; k < 2; ++k) {
            const double got = value(b, r, lineCol + 1 + k);
            QVERIFY2(qAbs(got - line[1 + k]) < 0.005,
                     qPrintable(QStringLiteral("行次 %1 (%2) column %3: %4, worked %5")
                                    .arg(n).arg(b.cell(r, lineCol - 1).text).arg(k).arg(got, 0, 'f', 2).arg(line[1 + k], 0, 'f', 2)));
        }
    }
    // 资产总计 and the claims' total share the last row, as on the form.
    QCOMPARE(rowOfLine(b, 2, 30), rowOfLine(b, 6, 53));
    QCOMPARE(rowOfLabel(b, 1, QStringLiteral("其中：原材料")), rowOfLine(b, 2, 10));

    // 利润表: 项目 行次 本年累计金额 本月金额.
    const Sheet& i = is.currentSheet();
    QCOMPARE(i.cell(1, 4).text, QStringLiteral("会小企02表"));
    QCOMPARE(i.cell(3, 3).text, QStringLiteral("本年累计金额"));
    QCOMPARE(i.cell(3, 4).text, QStringLiteral("本月金额"));
    for (const auto& line : SmallIncomeStatement) {
        const int n = int(line[0]);
        const int r = rowOfLine(i, 2, n);
        QVERIFY2(r > 0, qPrintable(QStringLiteral("行次 %1 missing").arg(n)));
        for (int k = 0; k < 2; ++k) {
            const double got = value(i, r, 3 + k);
            QVERIFY2(qAbs(got - line[1 + k]) < 0.005,
                     qPrintable(QStringLiteral("行次 %1 (%2) column %3: %4, worked %5")
                                    .arg(n).arg(i.cell(r, 1).text).arg(k).arg(got, 0, 'f', 2).arg(line[1 + k], 0, 'f', 2)));
        }
    }
}

void TstStatements::enterpriseSetBesideDemo()
{
    QFETCH(QString, engine);
    TestFixture f(engine);
    f.createSystemAndDemo();
    Database sys = f.engine().open("kvtsys");
    Database zt = f.createAccountSet("kvt001", 2026);
    // The 企业会计准则 template chart, as the administration program copies it; the set
    // was made before the chart was recorded, so its accounts tell which it is.
    Query k = sys.exec("select kmcode,kmname,hlpcode,kmtype,fx from kmdata where clsid=2");
    while (k.next())
        zt.exec("insert into zz_kmzd(kmcode,kmname,hlpcode,kmtype,fx) values(?,?,?,?,?)",
                {k.str(0), k.str(1), k.str(2), k.str(3), k.str(4)});
    QCOMPARE(SetChart(zt), Chart::Enterprise);
    zt.exec("update params set pvalue='明远科技' where pid=18");
    zt.exec("delete from zz_pztype");
    zt.exec("insert into zz_pztype(tpcode,tpname) values('0','记')");
    for (const char* code : {"1002", "100201"})
        zt.exec("insert into zz_kmye(xyear,xmonth,kmcode,jje,dje,jsl,dsl,jwje,dwje) values(2026,0,?,500000,0,0,0,0,0)", {code});
    zt.exec("insert into zz_kmye(xyear,xmonth,kmcode,jje,dje,jsl,dsl,jwje,dwje) values(2026,0,'4001',0,500000,0,0,0,0)");
    using BooksFixture::voucher;
    voucher(zt, 1, 3, "0", "1", {{"1405", 80000}, {"22210101", 10400}, {"100201", 0, 90400}});
    voucher(zt, 1, 8, "0", "2", {{"1122", 113000}, {"6001", 0, 100000}, {"22210102", 0, 13000}});
    voucher(zt, 1, 8, "0", "3", {{"6401", 60000}, {"1405", 0, 60000}});
    voucher(zt, 1, 20, "0", "4", {{"660202", 2000}, {"100201", 0, 2000}});
    voucher(zt, 1, 21, "0", "5", {{"100201", 150}, {"660302", 0, 150}});
    voucher(zt, 1, 31, "0", "6", {{"6801", 9000}, {"222103", 0, 9000}});
    QVERIFY(Posting::PostPeriod(zt, TestLayout(), 2026, 1, QStringLiteral("李主管")) > 0);

    // One home, two charts: each set finds its own statements.
    VelmarHome::set(f.home());
    Database demo = f.engine().open("kvtdemo");
    const QString small = ReportFolder(demo), big = ReportFolder(zt);
    QVERIFY(small != big);
    QCOMPARE(QDir(big).dirName(), QStringLiteral("企业会计准则"));
    QVERIFY(ReadWorkbook(big + "/资产负债表.xlsx") == ShippedStatement(Chart::Enterprise, "资产负债表"));
    QVERIFY(ReadWorkbook(small + "/资产负债表.xlsx") == ShippedStatement(Chart::Small, "资产负债表"));

    Workbook bs = ReadWorkbook(big + "/资产负债表.xlsx");
    Workbook is = ReadWorkbook(big + "/利润表.xlsx");
    AccountingFunctions fn(zt, 2026, TestLayout());
    fn.month = 1;
    generate(bs, fn);
    generate(is, fn);
    const Sheet& b = bs.currentSheet();
    QCOMPARE(b.cell(3, 3).text, QStringLiteral("上年年末余额"));
    const struct {
        int column;
        const char* label;
        double end;
    } lines[] = {
        {1, "货币资金", 407750},    {1, "应收账款", 113000}, {1, "存货", 20000},  {1, "资产总计", 540750},
        {4, "应交税费", 11600},     {4, "负债合计", 11600},  {4, "实收资本（或股本）", 500000},
        {4, "未分配利润", 29150},   {4, "负债和所有者权益（或股东权益）总计", 540750},
    };
    for (const auto& l : lines) {
        const int r = rowOfLabel(b, l.column, QString::fromUtf8(l.label));
        QVERIFY2(r > 0, l.label);
        QVERIFY2(qAbs(value(b, r, l.column + 1) - l.end) < 0.005,
                 qPrintable(QStringLiteral("%1: %2").arg(l.label).arg(value(b, r, l.column + 1), 0, 'f', 2)));
    }
    const int total = rowOfLabel(b, 1, "资产总计");
    QCOMPARE(total, rowOfLabel(b, 4, "负债和所有者权益（或股东权益）总计"));
    QVERIFY(qAbs(value(b, total, 3) - value(b, total, 6)) < 0.005); // the opening columns balance too
    QVERIFY(qAbs(value(b, total, 3) - 500000) < 0.005);

    const Sheet& i = is.currentSheet();
    QCOMPARE(i.cell(3, 2).text, QStringLiteral("本期金额"));
    const struct {
        const char* label;
        double amount;
    } income[] = {
        {"一、营业收入", 100000},   {"减：营业成本", 60000},     {"管理费用", 2000},
        {"财务费用", -150},         {"利息收入", 150},           {"二、营业利润（亏损以“-”号填列）", 38150},
        {"减：所得税费用", 9000},   {"四、净利润（净亏损以“-”号填列）", 29150},
        {"六、综合收益总额", 29150},
    };
    for (const auto& l : income) {
        const int r = rowOfLabel(i, 1, QString::fromUtf8(l.label));
        QVERIFY2(r > 0, l.label);
        QVERIFY2(qAbs(value(i, r, 2) - l.amount) < 0.005,
                 qPrintable(QStringLiteral("%1: %2").arg(l.label).arg(value(i, r, 2), 0, 'f', 2)));
    }
}

// The home's copy before a newer version ships: what the folder remembers of it
// (the version written and whether the file is still as written) decides.
void TstStatements::homeCopyVersions_data()
{
    QTest::addColumn<int>("knownVersion"); // 0: a copy the folder never wrote
    QTest::addColumn<bool>("asWritten");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<bool>("keptBeside");
    QTest::newRow("unchanged older copy") << 1 << true << true << false;
    QTest::newRow("changed older copy") << 1 << false << false << true;
    QTest::newRow("copy put there by hand") << 0 << false << false << true;
    QTest::newRow("current version, changed") << ShippedStatementVersion(Chart::Small, "利润表") << false << false << false;
}

void TstStatements::homeCopyVersions()
{
    QFETCH(int, knownVersion);
    QFETCH(bool, asWritten);
    QFETCH(bool, replaced);
    QFETCH(bool, keptBeside);
    QTemporaryDir dir;
    const QString path = dir.filePath("利润表.xlsx"), beside = dir.filePath("利润表（新版）.xlsx");
    QStringList log;
    auto lay = [&] { return LayShippedStatements(dir.path(), Chart::Small, [&](const QString& t) { log << t; }); };

    // A fresh folder gets every statement, once.
    QCOMPARE(lay(), (QStringList{"利润表.xlsx", "现金流量表.xlsx", "资产负债表.xlsx"}));
    QVERIFY(lay().isEmpty());
    QVERIFY(log.isEmpty());

    // The home's copy: an older statement, possibly edited since it was written.
    Workbook old = StatementFromDefinition("@name\t利润表\n@title\t利润表（旧）\n@header\t项目\t本月金额\n营业收入\t?dfs(\"5001\")\n");
    WriteWorkbook(old, path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray digest = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
    f.close();
    QFile list(dir.filePath(".shipped"));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write("资产负债表.xlsx\t99\tx\n现金流量表.xlsx\t99\tx\n");
    if (knownVersion > 0)
        list.write(QStringLiteral("利润表.xlsx\t%1\t%2\n").arg(knownVersion).arg(asWritten ? QString(digest) : "0000").toUtf8());
    list.close();

    const QStringList written = lay();
    const Workbook now = ShippedStatement(Chart::Small, "利润表");
    QCOMPARE(ReadWorkbook(path) == now, replaced);
    QCOMPARE(ReadWorkbook(path) == old, !replaced);
    QCOMPARE(QFileInfo::exists(beside), keptBeside);
    if (keptBeside) {
        QVERIFY(ReadWorkbook(beside) == now);
        QCOMPARE(written, QStringList{"利润表（新版）.xlsx"});
        QCOMPARE(log.size(), 1);
        QVERIFY2(log[0].contains("利润表.xlsx") && log[0].contains("利润表（新版）.xlsx"), qPrintable(log[0]));
    } else {
        QCOMPARE(written.isEmpty(), !replaced);
        QCOMPARE(log.size(), replaced ? 1 : 0);
    }
    // Once settled, the folder stays as it is, and a kept copy is never taken back.
    log.clear();
    QVERIFY(lay().isEmpty());
    QVERIFY(log.isEmpty());
    QCOMPARE(ReadWorkbook(path) == now, replaced);
}

QTEST_GUILESS_MAIN(TstStatements)
#include "tst_statements.moc"
