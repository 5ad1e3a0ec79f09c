#include "ledger/vouchers/forms/voucherpage.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "common/widgets/guarded.h"
#include "common/routines.h"
#include "common/widgets/messages.h"
#include "ledger/vouchers/forms/currencyedit.h"
#include "ledger/vouchers/forms/frmpz.h"
#include "ledger/vouchers/forms/linedialogs.h"
#include "ledger/vouchers/forms/pzlines.h"
#include "ledger/vouchers/voucher.h"
#include "ledger/vouchers/voucherprint.h"

namespace VoucherPage {

void SetUpWindow(QDialog* w, const char* objectName)
{
    w->setObjectName(QLatin1String(objectName));
    w->setWindowTitle(QStringLiteral("填制凭证"));
    w->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                      | Qt::MSWindowsFixedSizeDialogHint);
    w->setFont(VoucherFont(14));
}

QToolButton* ToolButton(QWidget* parent, const char* name, const QString& caption, QStyle::StandardPixmap icon)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumWidth(52);
    return b;
}

QHBoxLayout* ToolBar(std::initializer_list<QToolButton*> buttons)
{
    auto* bar = new QHBoxLayout;
    bar->setSpacing(0);
    for (QToolButton* b : buttons)
        bar->addWidget(b);
    bar->addStretch();
    return bar;
}

QLabel* Title(QWidget* parent, const QString& text)
{
    auto* title = new QLabel(text, parent);
    title->setObjectName(QStringLiteral("pnlTitle"));
    QFont titleFont = VoucherFont(21, true);
    titleFont.setUnderline(true);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    return title;
}

QDateEdit* DateField(QWidget* parent)
{
    auto* dt = new QDateEdit(parent);
    dt->setObjectName(QStringLiteral("edtDt"));
    dt->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return dt;
}

QHBoxLayout* HeaderRow(QWidget* parent, QLineEdit* dw, QDateEdit* dt, QComboBox* pztp, QLineEdit* pzno)
{
    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("单位"), parent));
    head->addWidget(dw);
    head->addSpacing(12);
    head->addWidget(new QLabel(QStringLiteral("日期"), parent));
    head->addWidget(dt);
    head->addSpacing(12);
    head->addWidget(new QLabel(QStringLiteral("凭证字"), parent));
    head->addWidget(pztp);
    head->addWidget(new QLabel(QStringLiteral("凭证号"), parent));
    head->addWidget(pzno);
    head->addStretch();
    return head;
}

PzHeader* SetUpLineGrid(PzGrid* grid, PzLineModel* lines)
{
    grid->setObjectName(QStringLiteral("grid"));
    auto* header = new PzHeader(grid);
    grid->setHorizontalHeader(header);
    grid->setModel(lines);
    grid->setItemDelegate(new PzDelegate(grid));
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->setColumnWidth(PzLineModel::ColBrief, 200);
    grid->setColumnWidth(PzLineModel::ColKm, 337);
    // Twelve digit cells of 11 pixels each keep the digits apart.
    grid->setColumnWidth(PzLineModel::ColJje, AmountColumnWidth(12));
    grid->setColumnWidth(PzLineModel::ColDje, AmountColumnWidth(12));
    grid->setFixedWidth(200 + 337 + 2 * AmountColumnWidth(12) + 2 * grid->frameWidth()
                        + grid->verticalScrollBar()->sizeHint().width());
    grid->setMinimumHeight(30 * 5 + header->sizeHint().height() + 4);
    return header;
}

int AmountColumnWidth(int cells) { return 12 * cells; }

int AmountCellsFor(double largest)
{
    const int digits = int(QString::number(std::floor(std::fabs(largest)), 'f', 0).size());
    // The integer digits, the two decimals and the currency symbol.
    return qBound(12, digits + 3, 18);
}

bool FitAmountColumns(PzGrid* grid, PzFooter* footer, TlvxDBCurrencyEdit* cells, double largest)
{
    const int wanted = AmountCellsFor(largest);
    if (wanted == cells->DigitalNumber())
        return false;
    cells->setDigitalNumber(wanted);
    const int w = AmountColumnWidth(wanted);
    grid->setColumnWidth(PzLineModel::ColJje, w);
    grid->setColumnWidth(PzLineModel::ColDje, w);
    grid->setFixedWidth(200 + 337 + 2 * w + 2 * grid->frameWidth() + grid->verticalScrollBar()->sizeHint().width());
    footer->setFixedWidth(grid->width());
    grid->horizontalHeader()->viewport()->update();
    grid->viewport()->update();
    footer->update();
    return true;
}

TlvxDBCurrencyEdit* AmountCells(QWidget* window, PzGrid* grid, PzHeader* header)
{
    auto* lvx = new TlvxDBCurrencyEdit(grid->viewport());
    lvx->setObjectName(QStringLiteral("lvx"));
    lvx->setBorderStyle(TlvxCustomCurrencyEdit::Border::None);
    lvx->setCurrencySymbol(QStringLiteral("￥"));
    lvx->setDigitalNumber(12);
    // Thirteen integer digits are the most the books hold to the cent.
    lvx->setMaxLength(13);
    lvx->setGridLineColor(QColor(0, 128, 128));
    lvx->setColor(window->palette().color(QPalette::Base));
    lvx->setShowNegativeSign(false);
    lvx->setShowNegativeFont(true);
    lvx->setNegativeFont(lvx->font(), Qt::red);
    lvx->setFont(VoucherFont(13));
    lvx->hide();
    header->cells = lvx;
    grid->cells = lvx;
    return lvx;
}

PzFooter* Footer(QWidget* window, PzGrid* grid, PzLineModel* lines, TlvxDBCurrencyEdit* cells)
{
    auto* footer = new PzFooter(grid, lines, window);
    footer->setObjectName(QStringLiteral("footer"));
    footer->cells = cells;
    footer->setFixedWidth(grid->width());
    return footer;
}

QWidget* LineNavigator(QWidget* window, std::initializer_list<NavButton> buttons)
{
    auto* nav = new QWidget(window);
    nav->setObjectName(QStringLiteral("nav"));
    auto* navRow = new QHBoxLayout(nav);
    navRow->setContentsMargins(0, 0, 0, 0);
    navRow->setSpacing(0);
    for (const NavButton& nb : buttons) {
        auto* b = new QToolButton(nav);
        b->setIcon(window->style()->standardIcon(nb.icon));
        b->setToolTip(QString::fromUtf8(nb.hint));
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRaise(true);
        QObject::connect(b, &QToolButton::clicked, window, Guard::Slot(window, nb.act));
        navRow->addWidget(b);
    }
    navRow->addStretch();
    return nav;
}

void LayOutSettlement(QGroupBox* box, QComboBox* jstp, QLineEdit* jsno)
{
    auto* js = new QGridLayout(box);
    js->addWidget(new QLabel(QStringLiteral("结算方式"), box), 0, 0);
    js->addWidget(jstp, 0, 1);
    js->addWidget(new QLabel(QStringLiteral("结 算 号"), box), 1, 0);
    js->addWidget(jsno, 1, 1);
}

void SetUpItemGrid(QTableView* items, PzItemModel* model)
{
    items->setObjectName(QStringLiteral("gridHs"));
    items->setModel(model);
    items->verticalHeader()->setDefaultSectionSize(26);
    items->setColumnWidth(0, 150);
    items->horizontalHeader()->setStretchLastSection(true);
    items->setFixedHeight(26 * 2 + items->horizontalHeader()->sizeHint().height() + 6);
}

QGridLayout* SignatureGrid(QWidget* parent, std::initializer_list<std::pair<const char*, QLineEdit*>> fields, int perRow)
{
    auto* sign = new QGridLayout;
    int i = 0;
    for (const auto& [caption, field] : fields) {
        const int row = i / perRow, column = (i % perRow) * 2;
        sign->addWidget(new QLabel(QString::fromUtf8(caption), parent), row, column);
        sign->addWidget(field, row, column + 1);
        ++i;
    }
    return sign;
}

void LayOutPage(QDialog* w, QLayout* bar, QLabel* title, QLayout* head, PzGrid* grid, PzFooter* footer, QWidget* nav,
                QGroupBox* js, QTableView* items, QLayout* sign, QWidget* hint)
{
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(js);
    bottom->addWidget(items, 1);
    bottom->addLayout(sign);

    auto* box = new QVBoxLayout(w);
    box->addLayout(bar);
    box->addWidget(title);
    box->addLayout(head);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(0);
    lines->addWidget(grid);
    lines->addWidget(footer);
    box->addLayout(lines);
    box->addWidget(nav);
    box->addLayout(bottom);
    if (hint)
        box->addWidget(hint);
    box->setSizeConstraint(QLayout::SetFixedSize);
}

void ShowHeader(const HeaderFields& f, const VoucherHeader& h)
{
    f.dt->setDate(QDate::fromString(h.djdate, Qt::ISODate));
    QStringList items;
    for (int i = 0; i < f.pztp->count(); ++i)
        items << f.pztp->itemText(i);
    // The list item is found by its code in brackets, so that type "1" is not taken for "[10]".
    f.pztp->setCurrentIndex(IndexOfContaining(items, '[' + h.pztp + ']'));
    f.pzno->setText(h.pzno);
    f.fj->setText(h.fj);
    f.dj->setText(h.djpsn);
    f.check->setText(h.checkpsn);
    f.reg->setText(h.regpsn);
}

void ShowEmptyHeader(const HeaderFields& f, const SessionContext& session)
{
    f.dt->setDate(QDate::fromString(session.BusinessDate, Qt::ISODate));
    f.pztp->setCurrentIndex(f.pztp->count() ? 0 : -1);
    f.fj->setText(QStringLiteral("0"));
    f.dj->setText(session.OperatorName);
    f.check->clear();
    f.reg->clear();
}

VoucherPrintHeader PrintHeader(const HeaderFields& f)
{
    VoucherPrintHeader h;
    h.dw = f.dw->text();
    h.date = f.dt->date().toString(QStringLiteral("yyyy-MM-dd"));
    h.pztp = NameOfListItem(f.pztp->currentText());
    h.pzno = f.pzno->text();
    h.fj = f.fj->text();
    h.djpsn = f.dj->text();
    h.checkpsn = f.check->text();
    h.regpsn = f.reg->text();
    return h;
}

qint64 AskLocate(QWidget* window, const PzServices& services, Database& zt, const SessionContext& session)
{
    int period = 0;
    QString type, number;
    if (!services.askLocate || !services.askLocate(window, period, type, number))
        return 0;
    const qint64 pid = LocateVoucher(zt, session.AccountYear, period, type, number);
    if (pid == 0)
        Messages::Info(window, QStringLiteral("凭证不存在"));
    return pid;
}

} // namespace VoucherPage
