#pragma once
#include <QString>

#include "ledger/customreports/workbook.h"

class QPrinter;

// Lays one sheet out on the printer's pages with its page setup: orientation,
// paper, margins, fit to width, print area; merges, borders, fills and fonts
// as the sheet shows them. No outside program is needed.
void PrintSheet(const Reports::Workbook& wb, int sheet, QPrinter* printer);
// Sets the printer's page layout from the sheet's page setup.
void ApplyPageSetup(const Reports::Sheet& sheet, QPrinter* printer);
// The sheet as a PDF file, laid out as PrintSheet lays it. Throws VelmarError
// when the file cannot be written.
void SaveSheetPdf(const Reports::Workbook& wb, int sheet, const QString& fileName);
