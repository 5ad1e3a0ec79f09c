#pragma once
#include <QString>
#include <QStringList>

#include "ledger/customreports/workbook.h"

// The ready statements shipped with the ledger (资产负债表, 利润表 in the
// 小企业会计准则 layout), kept as plain definitions and laid out as workbooks.
namespace Reports {

QStringList ShippedStatementNames();
// The workbook of a shipped statement: its template sheet "模版".
Workbook ShippedStatement(const QString& name);
// Lays a statement out from its definition (see rep/*.tsv).
Workbook StatementFromDefinition(const QString& definition);
// The home's rep/ folder, with each shipped statement written there as
// "<name>.xlsx" when it is missing. A file the user keeps there is never replaced.
QString ReportFolder();

} // namespace Reports
