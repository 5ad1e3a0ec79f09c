#pragma once
#include <QString>

class QWidget;
class VGrid;

// The file name with ".xlsx" added unless it already ends so (any letter
// case); a name ending in ".xls" becomes ".xlsx".
QString XlsxFileName(const QString& chosen);

// Writes the grid into an .xlsx file: its visible columns in the order shown,
// their titles (groups merged over their columns), every row, and the footer
// row when the grid shows one. Numbers stay numbers, with the number format
// of their kind, as the command line writes them. An existing file is replaced. Throws VelmarError when it cannot be written.
void WriteGridXlsx(const VGrid* grid, const QString& fileName);

// The "导出" command: asks where to save, then writes. Nothing happens for a
// grid without rows to show (no model).
void ExportGridToXls(VGrid* grid, QWidget* parent = nullptr);
