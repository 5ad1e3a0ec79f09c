#pragma once
#include <QString>

#include "ledger/customreports/sheettext.h"
#include "ledger/customreports/workbook.h"

// Report workbooks on disk. .xlsx is the native format; .ods, .csv and
// tab-separated text are read too; tab-separated text and HTML are written
// for other programs. This picks the format; the readers and writers of each
// live in xlsximport, xlsxexport and sheettext.
namespace Reports {

enum class FileType { Xlsx, Ods, Csv, TabText, Html };

// By the file's extension; .xlsx for anything unknown.
FileType FileTypeOf(const QString& path);

// Throws VelmarError naming the file and the reason when it cannot be read.
Workbook ReadWorkbook(const QString& path);
Workbook ReadWorkbook(const QString& path, FileType type);

// Writes through a temporary file renamed over the target, so a failed write
// leaves the previous file as it was. Formula results are written as the
// cells cache them (RecalculateWorkbook first). Throws VelmarError.
void WriteWorkbook(const Workbook& wb, const QString& path, FileType type = FileType::Xlsx);

} // namespace Reports
