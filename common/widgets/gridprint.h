#pragma once
#include <QPageLayout>
#include <QString>

#include <functional>

class QPrintPreviewDialog;
class QPrinter;
class QWidget;
class VGrid;

struct GridPrintOptions {
    // The centre of every page's header: the window's title (bold).
    QString PageTitle;
    // The line above the grid on the first page, such as the window's title line.
    QString TitleLine;
    // How the preview first shows the page; the user's turn of it there wins.
    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
};

// Draws the grid on the printer's pages (in the printer's orientation), narrowed
// to the page width when it is wider: page header, title line, column titles on every page, rows, the
// footer row at the end and the page number. Returns the number of pages.
int RenderGrid(const VGrid* grid, const GridPrintOptions& options, QPrinter* printer);

// The print as a PDF file, with the pages the preview shows. Throws
// VelmarError when the file cannot be written.
void SaveGridPdf(const VGrid* grid, const GridPrintOptions& options, const QString& fileName);

// The "打印" command: a print preview of the grid, portrait or landscape as
// asked; its tool bar can also save the pages as a PDF file.
void PrintGrid(VGrid* grid, const GridPrintOptions& options, QWidget* parent = nullptr);

// Adds "保存PDF" to a print preview's tool bar: asks for a file name (".pdf"
// added when missing) and hands it to save, which throws when it fails.
// chooseFile, when given, stands in for the file dialog (empty text: cancelled).
void AddSavePdfAction(QPrintPreviewDialog& preview, std::function<void(const QString& fileName)> save,
                      std::function<QString()> chooseFile = {});
