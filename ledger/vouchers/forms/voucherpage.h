#pragma once
#include <QStyle>
#include <QToolButton>
#include <QString>
#include <functional>
#include <initializer_list>
#include <utility>

#include "common/database.h"
#include "common/widgets/guarded.h"
#include "common/session.h"

class QComboBox;
class QDateEdit;
class QDialog;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QTableView;
class QWidget;
class PzFooter;
class PzGrid;
class PzHeader;
class PzItemModel;
class PzLineModel;
class TlvxDBCurrencyEdit;
struct PzServices;
struct VoucherHeader;
struct VoucherPrintHeader;

// The page the entry window and the review window share: the same tool bar
// buttons, header row, line grid with its digit cells and footer, item grid,
// settlement box and signatures, laid out the same way. Each window creates
// what it makes differently (editable or shown only) and wires its own commands.
namespace VoucherPage {

void SetUpWindow(QDialog* w, const char* objectName);

QToolButton* ToolButton(QWidget* parent, const char* name, const QString& caption, QStyle::StandardPixmap icon);
QHBoxLayout* ToolBar(std::initializer_list<QToolButton*> buttons);

// "开始" to "打印": the commands both windows browse the vouchers with, in
// their tool bar order, each on the window's own slot.
template <class Window>
void AddBrowseButtons(Window* w)
{
    w->btnFirst = ToolButton(w, "btnFirst", QStringLiteral("开始"), QStyle::SP_MediaSkipBackward);
    w->btnPrev = ToolButton(w, "btnPrev", QStringLiteral("向前"), QStyle::SP_MediaSeekBackward);
    w->btnNext = ToolButton(w, "btnNext", QStringLiteral("向后"), QStyle::SP_MediaSeekForward);
    w->btnLast = ToolButton(w, "btnLast", QStringLiteral("最后"), QStyle::SP_MediaSkipForward);
    w->btnLocate = ToolButton(w, "btnLocate", QStringLiteral("定位"), QStyle::SP_FileDialogContentsView);
    w->btnPrint = ToolButton(w, "btnPrint", QStringLiteral("打印"), QStyle::SP_ComputerIcon);
    QObject::connect(w->btnFirst, &QToolButton::clicked, w, Guard::Slot(w, &Window::btnFirstClick));
    QObject::connect(w->btnPrev, &QToolButton::clicked, w, Guard::Slot(w, &Window::btnPrevClick));
    QObject::connect(w->btnNext, &QToolButton::clicked, w, Guard::Slot(w, &Window::btnNextClick));
    QObject::connect(w->btnLast, &QToolButton::clicked, w, Guard::Slot(w, &Window::btnLastClick));
    QObject::connect(w->btnLocate, &QToolButton::clicked, w, Guard::Slot(w, &Window::btnLocateClick));
    QObject::connect(w->btnPrint, &QToolButton::clicked, w, Guard::Slot(w, &Window::btnPrintClick));
}
QLabel* Title(QWidget* parent, const QString& text);

QDateEdit* DateField(QWidget* parent);
// "单位", "日期", "凭证字", "凭证号" and the stretch; the window adds its own "附件" part.
QHBoxLayout* HeaderRow(QWidget* parent, QLineEdit* dw, QDateEdit* dt, QComboBox* pztp, QLineEdit* pzno);

// The line grid's header, model, delegate and fixed column widths; returns the header.
PzHeader* SetUpLineGrid(PzGrid* grid, PzLineModel* lines);
// An amount too wide for the cells widens the amount columns (and the window)
// rather than show as stars: the cells needed for the largest amount shown,
// twelve at least; true when the columns changed.
int AmountColumnWidth(int cells);
int AmountCellsFor(double largest);
bool FitAmountColumns(PzGrid* grid, PzFooter* footer, TlvxDBCurrencyEdit* cells, double largest);
// The money-cell editor that paints the amount cells, hidden until a window places it.
TlvxDBCurrencyEdit* AmountCells(QWidget* window, PzGrid* grid, PzHeader* header);
PzFooter* Footer(QWidget* window, PzGrid* grid, PzLineModel* lines, TlvxDBCurrencyEdit* cells);

struct NavButton {
    const char* hint;
    QStyle::StandardPixmap icon;
    std::function<void()> act;
};
QWidget* LineNavigator(QWidget* window, std::initializer_list<NavButton> buttons);

void LayOutSettlement(QGroupBox* box, QComboBox* jstp, QLineEdit* jsno);
void SetUpItemGrid(QTableView* items, PzItemModel* model);
// Caption and field pairs, perRow pairs to a row.
QGridLayout* SignatureGrid(QWidget* parent, std::initializer_list<std::pair<const char*, QLineEdit*>> fields, int perRow);

// Tool bar, title, header, lines with footer, navigator, then settlement, items
// and signatures side by side; hint (may be null) last.
void LayOutPage(QDialog* w, QLayout* bar, QLabel* title, QLayout* head, PzGrid* grid, PzFooter* footer, QWidget* nav,
                QGroupBox* js, QTableView* items, QLayout* sign, QWidget* hint);

// The header fields as both windows show and print them.
struct HeaderFields {
    QLineEdit* dw;
    QDateEdit* dt;
    QComboBox* pztp;
    QLineEdit *pzno, *fj, *dj, *check, *reg;
};
void ShowHeader(const HeaderFields& f, const VoucherHeader& h);
// No voucher: the business date, the first type, no attachments, the operator as maker.
void ShowEmptyHeader(const HeaderFields& f, const SessionContext& session);
VoucherPrintHeader PrintHeader(const HeaderFields& f);

// Asks for period, type and number; the voucher found, or 0 (said so when none is stored).
qint64 AskLocate(QWidget* window, const PzServices& services, Database& zt, const SessionContext& session);

} // namespace VoucherPage
