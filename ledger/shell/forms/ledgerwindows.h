#pragma once
#include <QString>
#include <functional>

class QDialog;
class QWidget;
class TdmMain;

// Where the windows of the ledger's subsystems plug into the main window's
// commands. The main window knows which command opens which form class and in
// which way; a subsystem registers a factory for its class and the command
// starts working. A command whose form has no factory yet opens a placeholder.
//
//   modal form         LedgerWindows::RegisterModal("TfrmPz", [](TdmMain& dm, int mode, QWidget* p) {
//                          auto* f = new TfrmPz(dm, p); f->Mode = mode; return f; });
//   basic-data window  LedgerWindows::RegisterMdiChild("TfrmHsxm", [](TdmMain& dm, QWidget* p) {
//                          return new TfrmHsxm(dm, p); });
//   selection dialog   LedgerWindows::RegisterSelectionDialog("TfrmBookSel", [](TdmMain& dm, QWidget* p) {
//                          return new TfrmBookSel(dm, p); });
//   result window      LedgerWindows::RegisterResultWindow("mnuBookDetail",
//                          [](TdmMain& dm, QDialog& sel, QWidget* p) {
//                              auto* w = new TfrmBookDetail(dm, p);
//                              w->Load(static_cast<TfrmBookSel&>(sel).Choice()); return w; },
//                          [](QDialog& sel) { static_cast<TfrmBookSel&>(sel).cboZb->setEnabled(true); });
//
// Modal forms are shown with exec() and deleted afterwards. MDI windows are
// added to the main window's MDI area, which owns them; their caption is
// written to the activity log when they are created. A selection dialog is
// created at its first use and kept until the program ends (or the account
// set changes), so it shows the previous choices again. The result window's
// factory is called with the dialog after an OK result, once per OK; what a
// command does to its window before loading (its Mode, the caption of its
// title panel, which buttons it shows, the title line through SetTitleLine)
// is done there.
namespace LedgerWindows {

using ModalFactory = std::function<QDialog*(TdmMain& dm, int mode, QWidget* parent)>;
using MdiFactory = std::function<QWidget*(TdmMain& dm, QWidget* parent)>;
using SelectionFactory = std::function<QDialog*(TdmMain& dm, QWidget* parent)>;
using ResultFactory = std::function<QWidget*(TdmMain& dm, QDialog& selection, QWidget* parent)>;
using BeforeSelection = std::function<void(QDialog& selection)>;

// By form class name ("TfrmPz", "TfrmKmzd", "TfrmPzReg", ...).
void RegisterModal(const QString& formClass, ModalFactory factory);
// By form class name ("TfrmHsxm", "TfrmBbType", ...).
void RegisterMdiChild(const QString& formClass, MdiFactory factory);
// By dialog class name ("TfrmPzQuerySel", "TfrmBookSel", ...).
void RegisterSelectionDialog(const QString& dialogClass, SelectionFactory factory);
// By the command's menu item name ("mnuPzCheck", "mnuBookDetail", "N44", ...);
// before (optional) prepares the kept dialog each time before it is shown.
void RegisterResultWindow(const QString& command, ResultFactory factory, BeforeSelection before = {});

ModalFactory modalFactory(const QString& formClass);
MdiFactory mdiFactory(const QString& formClass);
SelectionFactory selectionFactory(const QString& dialogClass);
ResultFactory resultFactory(const QString& command);
BeforeSelection beforeSelection(const QString& command);

// Forgets every registration (tests).
void Clear();

} // namespace LedgerWindows

// Registers the windows of every subsystem built so far; called once by the program.
void RegisterLedgerWindows();
