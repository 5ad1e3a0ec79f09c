#pragma once

// The book-keepers' commands that can be granted: their codes in the permission
// tables. The main window's command table and the command line check the same ones.
namespace LedgerRight {
constexpr int VoucherEntry = 1001;
constexpr int Review = 1003;
constexpr int Post = 1005;
constexpr int VoucherQuery = 1007;
constexpr int VoucherSummary = 1009;
constexpr int GeneralLedger = 1301;
constexpr int DetailLedger = 1303;
constexpr int Aging = 1305;
// The cashier's books (出纳管理).
constexpr int CashJournal = 1311;
constexpr int BankJournal = 1313;
constexpr int BankStatement = 1315;
constexpr int BankReconcile = 1317;
constexpr int ReconciliationStatement = 1319;
constexpr int ItemDetail = 1501;
constexpr int ItemSummary = 1503;
constexpr int AccountBalance = 1505;
constexpr int Reports = 1507;
constexpr int ExchangeAdjustment = 1701;
constexpr int Transfer = 1703;
constexpr int Close = 1705;
constexpr int Reopen = 1707;
constexpr int Unpost = 1709;
// 【固定资产】
constexpr int AssetCategories = 2101;
constexpr int AssetDepartments = 2103;
constexpr int AssetWays = 2105;
constexpr int AssetStatuses = 2107;
constexpr int DepreciationMethods = 2109;
constexpr int AssetCards = 2111;
constexpr int AssetAddition = 2113;
constexpr int AssetDisposal = 2115;
constexpr int AssetChange = 2117;
constexpr int Depreciate = 2119;
constexpr int DepreciationList = 2121;
constexpr int AssetLedger = 2123;
constexpr int AssetGeneralLedger = 2125;
constexpr int DepreciationAllocation = 2127;
constexpr int AssetCount = 2129;
constexpr int AssetVouchers = 2131;
constexpr int AssetMonthEnd = 2133;
constexpr int Accounts = 2301;
constexpr int Items = 2303;
constexpr int SettlementMethods = 2305;
constexpr int Currencies = 2307;
constexpr int Abstracts = 2308;
constexpr int OpeningBalances = 2309;
} // namespace LedgerRight
