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

// What saving the workbook as `type` cannot keep of the file it was read
// from, one entry a line ("图表", "工作表“Sheet1”：数据有效性"); empty when
// nothing is lost. The front end names it before the file is overwritten.
// The text and HTML exports are not counted: they keep the values alone.
QStringList WhatSavingLoses(const Workbook& wb, FileType type = FileType::Xlsx);

} // namespace Reports
