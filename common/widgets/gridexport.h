#pragma once
#include <QString>
#include <QStringList>

class QWidget;
class VGrid;

// The file name with ".xlsx" added unless it already ends so (any letter
// case); a name ending in ".xls" becomes ".xlsx".
QString XlsxFileName(const QString& chosen);

// Writes the grid into an .xlsx file: its visible columns in the order shown,
// their titles (groups merged over their columns), every row, and the footer
// row when the grid shows one. Numbers stay numbers, with the number format
// of their kind, as the command line writes them. The title and the head
// lines (a book's period line), when given, stand above the table. An
// existing file is replaced. Throws VelmarError when it cannot be written.
void WriteGridXlsx(const VGrid* grid, const QString& fileName, const QString& title = {}, const QStringList& headLines = {});

// The "导出" command: asks where to save, then writes. Nothing happens for a
// grid without rows to show (no model).
void ExportGridToXls(VGrid* grid, QWidget* parent = nullptr, const QString& title = {}, const QStringList& headLines = {});
