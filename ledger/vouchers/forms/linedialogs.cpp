#include "ledger/vouchers/forms/linedialogs.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/widgets/guarded.h"
#include "common/routines.h"
#include "common/widgets/dialogrow.h"
#include "ledger/vouchers/voucherlists.h"

QFont VoucherFont(int pixels, bool bold)
{
    QFont f;
    f.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("NSimSun"),
                   QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

void FocusNextControl(QWidget* from)
{
    for (QWidget* w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(from->window())
            && !from->isAncestorOf(w) && w->focusProxy() != from && !w->focusProxy()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
}

// ---- NumberEdit ---------------------------------------------------------------------------

NumberEdit::NumberEdit(QWidget* parent) : QLineEdit(parent)
{
    auto* v = new QDoubleValidator(this);
    v->setNotation(QDoubleValidator::StandardNotation);
    v->setLocale(QLocale::c());
    setValidator(v);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setText(QStringLiteral("0.00"));
    connect(this, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_value = QLocale::c().toDouble(t.trimmed());
        emit valueEdited(m_value);
    });
}

void NumberEdit::setValue(double v)
{
    m_value = v;
    setText(QString::number(v, 'f', 2));
}

namespace {

// Enter moves on in the dialogs; on a button it presses it.
bool enterMovesOn(QDialog* dlg, QObject* o, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter)
        return false;
    if (auto* b = qobject_cast<QPushButton*>(o)) {
        b->click();
        return true;
    }
    FocusNextControl(static_cast<QWidget*>(o));
    (void)dlg;
    return true;
}

} // namespace

// ---- quantity --------------------------------------------------------------------------------

TfrmInputQty::TfrmInputQty(const QString& unit, double quantity, double price, double amount, QWidget* parent)
    : QDialog(parent), m_amount(amount)
{
    setWindowTitle(QStringLiteral("数量核算："));
    setFont(VoucherFont(14));
    lblDw = new QLabel(unit, this);
    lblDw->setObjectName(QStringLiteral("lblDw"));
    edtSl = new NumberEdit(this);
    edtSl->setObjectName(QStringLiteral("edtSl"));
    edtDj = new NumberEdit(this);
    edtDj->setObjectName(QStringLiteral("edtDj"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("单位："), lblDw);
    form->addRow(QStringLiteral("数量："), edtSl);
    form->addRow(QStringLiteral("单价："), edtDj);
    auto* box = new QVBoxLayout(this);
    box->addLayout(form);
    box->addLayout(OkCancelRow(this, btnOk, btnCancel));
    edtSl->setValue(quantity);
    edtDj->setValue(price);
    connect(edtSl, &NumberEdit::valueEdited, this, [this](double q) {
        if (q > 0)
            edtDj->setValue(LineDialogMath::UnitPrice(m_amount, q, edtDj->value()));
    });
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    for (QWidget* w : {static_cast<QWidget*>(edtSl), static_cast<QWidget*>(edtDj), static_cast<QWidget*>(btnOk),
                       static_cast<QWidget*>(btnCancel)})
        w->installEventFilter(this);
    setFixedSize(sizeHint().expandedTo(QSize(280, 0)));
    edtSl->setFocus();
    edtSl->selectAll();
}

bool TfrmInputQty::eventFilter(QObject* o, QEvent* e) { return enterMovesOn(this, o, e) || QDialog::eventFilter(o, e); }

bool AskQuantity(QWidget* parent, const QString& unit, double& quantity, double& price, double& amount)
{
    TfrmInputQty dlg(unit, quantity, price, amount, parent);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    quantity = dlg.edtSl->value();
    price = dlg.edtDj->value();
    amount = LineDialogMath::QuantityAmount(quantity, price);
    return true;
}

// ---- foreign currency -------------------------------------------------------------------------

TfrmInputFc::TfrmInputFc(Database zt, const QString& currency, double foreign, double rate, double amount,
                         QWidget* parent)
    : QDialog(parent), m_zt(zt), m_currency(currency), m_amount(amount)
{
    setWindowTitle(QStringLiteral("外币核算："));
    setFont(VoucherFont(14));
    lblDw = new QLabel(QStringLiteral("币别"), this);
    lblDw->setObjectName(QStringLiteral("lblDw"));
    edtHl = new NumberEdit(this);
    edtHl->setObjectName(QStringLiteral("edtHl"));
    edtWje = new NumberEdit(this);
    edtWje->setObjectName(QStringLiteral("edtWje"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("币  别："), lblDw);
    form->addRow(QStringLiteral("汇  率："), edtHl);
    form->addRow(QStringLiteral("外币金额："), edtWje);
    auto* box = new QVBoxLayout(this);
    box->addLayout(form);
    box->addLayout(OkCancelRow(this, btnOk, btnCancel));
    edtWje->setValue(foreign);
    edtHl->setValue(rate);
    connect(edtHl, &NumberEdit::valueEdited, this, Guard::Slot(this, &TfrmInputFc::edtHlChange));
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    for (QWidget* w : {static_cast<QWidget*>(edtHl), static_cast<QWidget*>(edtWje), static_cast<QWidget*>(btnOk),
                       static_cast<QWidget*>(btnCancel)})
        w->installEventFilter(this);
    FormShow();
    setFixedSize(sizeHint().expandedTo(QSize(280, 0)));
    edtHl->setFocus();
    edtHl->selectAll();
}

void TfrmInputFc::FormShow()
{
    const std::optional<LineCurrency> c = ReadLineCurrency(m_zt, m_currency);
    if (!c)
        return; // the divide method, no name, no default rate
    m_method = c->zsfs;
    lblDw->setText(c->bbname);
    if (edtHl->value() < MoneyEpsilon) {
        edtHl->setValue(c->hl);
        edtHlChange(edtHl->value());
    }
}

void TfrmInputFc::edtHlChange(double rate)
{
    edtWje->setValue(LineDialogMath::ForeignAmount(m_method, m_amount, rate, edtWje->value()));
}

bool TfrmInputFc::eventFilter(QObject* o, QEvent* e) { return enterMovesOn(this, o, e) || QDialog::eventFilter(o, e); }

bool AskForeignCurrency(QWidget* parent, Database zt, const QString& currency, double& foreign, double& rate,
                        double& amount)
{
    TfrmInputFc dlg(zt, currency, foreign, rate, amount, parent);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    foreign = dlg.edtWje->value();
    rate = dlg.edtHl->value();
    amount = LineDialogMath::CurrencyAmount(dlg.method(), foreign, rate, amount);
    return true;
}

// ---- locate -------------------------------------------------------------------------------------

TfrmPzLocate::TfrmPzLocate(Database zt, const SessionContext& session, QWidget* parent)
    : QDialog(parent), m_zt(zt), m_session(session)
{
    setWindowTitle(QStringLiteral("凭证定位"));
    setFont(VoucherFont(14));
    auto* group = new QGroupBox(QStringLiteral("请选择会计期间，凭证字、号"), this);
    cboMonth = new QComboBox(group);
    cboMonth->setObjectName(QStringLiteral("cboMonth"));
    for (int m = 1; m <= 12; ++m)
        cboMonth->addItem(QString::number(m));
    cboPztp = new QComboBox(group);
    cboPztp->setObjectName(QStringLiteral("cboPztp"));
    edtPzno = new QLineEdit(group);
    edtPzno->setObjectName(QStringLiteral("edtPzno"));
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("会计期间"), cboMonth);
    form->addRow(QStringLiteral("凭 证 字"), cboPztp);
    form->addRow(QStringLiteral("凭 证 号"), edtPzno);
    auto* box = new QVBoxLayout(this);
    box->addWidget(group);
    box->addLayout(OkCancelRow(this, btnOk, btnCancel));
    connect(btnOk, &QPushButton::clicked, this, Guard::Slot(this, &TfrmPzLocate::btnOkClick));
    for (QWidget* w : {static_cast<QWidget*>(cboMonth), static_cast<QWidget*>(cboPztp), static_cast<QWidget*>(edtPzno),
                       static_cast<QWidget*>(btnOk), static_cast<QWidget*>(btnCancel)})
        w->installEventFilter(this);
    connect(edtPzno, &QLineEdit::editingFinished, this, Guard::Slot(this, [this] {
        if (edtPzno->text().isEmpty())
            edtPzno->setText(firstNumber());
    }));
    FormShow();
    setFixedSize(sizeHint().expandedTo(QSize(300, 0)));
    cboMonth->setFocus();
}

QString TfrmPzLocate::firstNumber() const { return ZeroPad(1, int(TextToInt(ReadParam(const_cast<Database&>(m_zt), Param::VoucherNumberWidth)))); }

void TfrmPzLocate::FormShow()
{
    cboMonth->setCurrentIndex(DefaultPeriod(m_zt, m_session) - 1);
    for (const auto& [code, name] : VoucherTypeList(m_zt))
        cboPztp->addItem(ListItem(code, name));
    cboPztp->setCurrentIndex(cboPztp->count() > 0 ? 0 : -1);
    if (edtPzno->text().isEmpty())
        edtPzno->setText(firstNumber());
}

void TfrmPzLocate::btnOkClick()
{
    LocatePeriod = cboMonth->currentIndex() + 1;
    LocateTypeCode = CodeOfListItem(cboPztp->currentText());
    LocateNumber = edtPzno->text();
    accept();
}

bool TfrmPzLocate::eventFilter(QObject* o, QEvent* e) { return enterMovesOn(this, o, e) || QDialog::eventFilter(o, e); }
