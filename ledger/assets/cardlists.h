#pragma once
#include <QList>

#include "common/reportvalue.h"

class Database;

// The asset cards and the module's code lists as report values. The fields
// of the card list are named as the command line's card options are, so a
// list written to CSV reads back as the options of the cards it holds.

QList<ReportColumn> AssetCardListColumns();
ReportTable AssetCardListReport(Database& zt); // 资产卡片

enum class AssetCodeList { Categories, Departments, Ways, Statuses, Methods };
QList<ReportColumn> AssetCodeListColumns(AssetCodeList list);
ReportTable AssetCodeListReport(Database& zt, AssetCodeList list);
