#pragma once
#include <QString>
#include <QStringList>
#include <functional>

#include "ledger/customreports/workbook.h"

class Database;

// The ready statements shipped with the ledger, per chart of accounts (资产负债表
// and 利润表 of 小企业会计准则 and of 企业会计准则), kept as plain definitions
// and laid out as workbooks.
namespace Reports {

// The charts a set is made from, numbered as the administration program's templates.
namespace Chart {
constexpr int Small = 1;      // 小企业会计准则
constexpr int Enterprise = 2; // 企业会计准则（一般企业）
} // namespace Chart

// The chart of an account set: the one it was made from, or, for a set made before
// that was recorded, the one its accounts show (本年利润 under 4103 is 企业会计准则).
int SetChart(Database& zt);
// The folder of a chart's statements under the home's rep/: "小企业会计准则".
QString ChartFolderName(int chart);

QStringList ShippedStatementNames(int chart);
int ShippedStatementVersion(int chart, const QString& name);
// The workbook of a shipped statement: its template sheet "模版".
Workbook ShippedStatement(int chart, const QString& name);
// Lays a statement out from its definition (see rep/*/*.tsv).
Workbook StatementFromDefinition(const QString& definition);

// Writes the chart's statements into dir as "<name>.xlsx". A missing one is written;
// an unchanged copy of an older version is replaced; a copy the user changed is kept
// and the new version written beside it as "<name>（新版）.xlsx". What was written
// and kept is remembered in the folder (".shipped"). Each replacement or kept copy
// is told to log. Returns the names of the files written.
QStringList LayShippedStatements(const QString& dir, int chart, const std::function<void(const QString&)>& log = {});
// The set's report folder, rep/<chart>/ in the home, with its statements laid there.
// A folder that cannot be written still opens; the statements are offered again next time.
QString ReportFolder(Database& zt, const std::function<void(const QString&)>& log = {});

// The workbooks of the set's report folder and of the home's rep/ whose report
// formulas ("?" cells) call one of functions (names in lower case) with code
// as its first argument, by file name. A file that cannot be read names nothing.
QStringList WorkbooksCalling(Database& zt, const QStringList& functions, const QString& code);

} // namespace Reports
