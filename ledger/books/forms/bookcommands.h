#pragma once
#include "ledger/shell/forms/ledgercommand.h"

// 【帐簿管理】: 总分类帐 and 明细帐 (from one kept 帐簿浏览), 帐龄分析; and the
// first commands of 【报表管理】: 核算项目明细表, 核算项目汇总表, 科目余额表.
LedgerCommandTable BookCommands();
