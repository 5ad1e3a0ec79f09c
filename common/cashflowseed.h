#pragma once

class Database;

// The cash-flow items of a chart's 现金流量表 and the rules that propose them,
// as a new set (and the demonstration set) receive them.
namespace CashFlowSeed {
// The charts are numbered as the administration program's templates: 1
// 小企业会计准则, 2 企业会计准则; any other number takes the first.
// Replaces the set's items and rules; the caller holds the transaction.
void LayItems(Database& zt, int chart);
}
