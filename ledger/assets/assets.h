#pragma once
#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

#include "common/procedureui.h"
#include "common/reportvalue.h"
#include "common/session.h"
#include "ledger/assets/depreciation.h"

class Database;

// Fixed assets (固定资产): the code lists, the asset cards, the monthly
// depreciation and its voucher, the changes of a card with their vouchers,
// the module's month end and its reports. The module keeps its own month
// (the first it has not closed); everything it books goes into that month.

// A voucher made by the depreciation run records this instead of a transfer
// definition (zz_pzmaster.jzpid).
constexpr int DepreciationVoucherMark = -2;
// A voucher of an asset added, disposed of or revalued.
constexpr int AssetVoucherMark = -3;

// ---- code lists ------------------------------------------------------------------

struct AssetCategory { // 资产类别
    QString code, name;
    int life = 0;      // months
    double rate = 0;   // residual rate, percent
    int method = 1;
    QString kmcode;    // the asset account (1601 or one below it)
    QString zjkmcode;  // accumulated depreciation (1602 or one below it)
};
struct AssetDepartment { // 使用部门
    QString code, name;
    QString hscode; // the department item, "type:item"; may be empty
    QString kmcode; // the expense account its depreciation goes to
};
struct AssetWay { // 增减方式
    QString code, name;
    int kind = 1; // 1 addition, 2 reduction
    QString kmcode; // the counter-account
};
struct AssetStatus { // 使用状况
    QString code, name;
    bool depreciates = true;
};

QList<AssetCategory> AssetCategories(Database& zt);
QList<AssetDepartment> AssetDepartments(Database& zt);
QList<AssetWay> AssetWays(Database& zt);
QList<AssetStatus> AssetStatuses(Database& zt);

// Each save checks the row (refusing with the text to show) and then inserts
// or replaces it by code. Each delete refuses a code still in use.
void SaveAssetCategory(Database& zt, const AssetCategory& c);
void SaveAssetDepartment(Database& zt, const AssetDepartment& d);
void SaveAssetWay(Database& zt, const AssetWay& w);
void SaveAssetStatus(Database& zt, const AssetStatus& s);
void DeleteAssetCategory(Database& zt, const QString& code);
void DeleteAssetDepartment(Database& zt, const QString& code);
void DeleteAssetWay(Database& zt, const QString& code);
void DeleteAssetStatus(Database& zt, const QString& code);

// ---- the module's month ------------------------------------------------------------

// The module is in use once it holds a card.
bool AssetsInUse(Database& zt);
// The module's open month in the account year: the first it has not closed.
int AssetMonth(Database& zt, const SessionContext& session);
// 启用期间: the month the module started in this account year, the one its
// opening cards' brought-in depreciation stands at.
int AssetStartMonth(Database& zt, const SessionContext& session);
// Whether the start may still move: no run, no month closed, nothing booked.
bool AssetStartMovable(Database& zt, const SessionContext& session);
// A set adopting the module part-way through the year starts it in a later
// month; the months before stay with what the ledger booked by hand.
// Refuses with the text to show.
void SetAssetStartMonth(Database& zt, const SessionContext& session, int month);

// ---- cards -------------------------------------------------------------------------

struct AssetShare {
    QString department;
    double share = 100; // percent
};

struct AssetCard {
    qint64 id = 0;
    QString code, name;
    QString category;
    QString status;
    QList<AssetShare> departments;
    QDate inUse;     // 开始使用日期
    QDate added;     // entered the books: depreciates from the next month
    QString addWay;
    double value = 0;           // 原值
    double accumulated0 = 0;    // 累计折旧 brought in
    int used0 = 0;              // months depreciated before
    int life = 0;               // months
    double rate = 0;            // residual rate, percent
    int method = 1;
    double totalUnits = 0;      // 工作量法
    double units0 = 0;          // work done before
    QDate disposed;
    QString outWay;
    qint64 addPid = 0, outPid = 0;
};

QList<AssetCard> AssetCards(Database& zt);
std::optional<AssetCard> LoadAssetCard(Database& zt, const QString& code);

// 资产卡片录入: a card of an asset already in use when the module starts
// (or a correction of one not yet depreciated by a run). Its accumulated
// depreciation is what the opening balance of 1602 holds for it; it books
// nothing. Refuses with the text to show.
qint64 SaveOpeningCard(Database& zt, const SessionContext& session, AssetCard card);
// Deletes a card that no run has depreciated and that was not disposed of,
// in one transaction with the vouchers of its addition and value changes;
// refused while one of those is reviewed or posted, or in a closed period.
void DeleteAssetCard(Database& zt, const QString& code);

// ---- depreciation ------------------------------------------------------------------

// One asset's depreciation in one month, as the 折旧清单 lists it.
struct DepreciationRow {
    qint64 cardId = 0;
    QString code, name, category;
    QString zjkmcode;
    int method = 1;
    double value = 0;
    double accumulatedBefore = 0;
    double amount = 0;
    double units = 0;
    QList<AssetShare> departments;
    double accumulated() const { return RoundMoney(accumulatedBefore + amount); }
};

// A line of the 折旧费用分配表: what one department charges to one account.
struct AllocationRow {
    QString department, departmentName;
    QString kmcode, kmname;
    QString hscode; // the department item on the voucher line, when the account keeps that item
    double amount = 0;
};

struct DepreciationPlan {
    int year = 0, month = 0;
    QList<DepreciationRow> rows;       // every asset that depreciates in the month, by code
    QList<AllocationRow> allocation;   // by account, then department
    QMap<QString, double> credits;     // accumulated-depreciation account -> amount
    double total = 0;
};

// Work units of the month for the 工作量法 cards (card code -> units).
void SaveMonthUnits(Database& zt, int year, int month, const QMap<QString, double>& units);
QMap<QString, double> MonthUnits(Database& zt, int year, int month);

// The month's depreciation worked out from the cards and their history, the
// changes taking effect in the month included; nothing is written. For a
// month already run, what was booked.
DepreciationPlan ComputeDepreciation(Database& zt, int year, int month);
bool DepreciationDone(Database& zt, int year, int month);

struct DepreciationRequest {
    int month = 0;
    QString pztp;       // empty: the type last used, else the 转 type
    bool again = false; // replace the month's run without asking
};

// 计提折旧 for the module's month: the month's rows written, the changes
// taking effect applied, and one voucher (借 each department's expense
// account, 贷 the accumulated depreciation accounts) through voucher entry's
// save. A month already run is asked about first and then replaced, its
// unposted, unreviewed voucher with it. reference is the voucher's number.
ProcedureOutcome RunDepreciation(Database& zt, Database* sys, const SessionContext& session,
                                 const DepreciationRequest& request, const QDate& today, const ProcedureUi& ui);

QString DepreciationVoucherType(Database& zt);

// ---- changes -----------------------------------------------------------------------

// 资产增加: a new card in the module's month, and its voucher (借 the asset
// account, 贷 the way's counter-account) through voucher entry's save.
ProcedureOutcome AddAsset(Database& zt, Database* sys, const SessionContext& session, AssetCard card,
                          const QDate& date, const QString& pztp, const QDate& today);

// 资产减少: sale or scrapping in the module's month, after the month's
// depreciation. The way's counter-account is the clearing account (1606
// 固定资产清理 when the way names none): 借 清理 the net value and 借 累计折旧,
// 贷 the asset account. The proceeds and costs of the sale, and clearing the
// account, are left to the sale's own vouchers.
ProcedureOutcome DisposeAsset(Database& zt, Database* sys, const SessionContext& session, const QString& code,
                              const QString& way, const QDate& date, const QString& pztp, const QDate& today);

// 资产变动, effective from the month after the module's month. kind: "bm"
// (value "dept:share;dept:share"), "life", "method", "rate", "yz" (a new
// value, booked at once against the way's counter-account: way and pztp).
ProcedureOutcome ChangeAsset(Database& zt, Database* sys, const SessionContext& session, const QString& code,
                             const QString& kind, const QString& value, const QDate& date, const QString& way,
                             const QString& pztp, const QDate& today);

// ---- month end ----------------------------------------------------------------------

// 固定资产月末结帐: refused before the month's depreciation has run.
ProcedureOutcome CloseAssetMonth(Database& zt, const SessionContext& session);
// 固定资产反结帐: reopens the last month the module closed, back to its start;
// refused once the ledger has closed that period, or while the month open
// now holds a run, an addition, a disposal or a change.
ProcedureOutcome ReopenAssetMonth(Database& zt, const SessionContext& session);
// What the ledger's closing of the period says when the module still has it
// open; empty when it may close.
QString AssetClosingRefusal(Database& zt, const SessionContext& session, int period);

// ---- reports ------------------------------------------------------------------------

// The columns of each report, for a front end that lists them before it has a set.
QList<ReportColumn> DepreciationListColumns();
QList<ReportColumn> AllocationColumns();
QList<ReportColumn> AssetLedgerColumns();
QList<ReportColumn> AssetGeneralLedgerColumns();
QList<ReportColumn> ReconciliationColumns();

ReportTable DepreciationListReport(Database& zt, int year, int month);      // 折旧清单
ReportTable AllocationReport(Database& zt, int year, int month);            // 折旧费用分配表
ReportTable AssetLedgerReport(Database& zt, const QString& code, int year); // 固定资产明细帐
ReportTable AssetGeneralLedgerReport(Database& zt, int year, int month);    // 固定资产总帐
// The cards against the books: each category account's cards (value, or
// accumulated depreciation) beside its balance through the month, vouchers
// posted or not.
struct ReconciliationRow {
    QString kmcode, kmname;
    double cards = 0, books = 0;
    double difference() const { return RoundMoney(cards - books); }
};
QList<ReconciliationRow> ReconcileAssets(Database& zt, int year, int month);
ReportTable ReconciliationReport(Database& zt, int year, int month);
