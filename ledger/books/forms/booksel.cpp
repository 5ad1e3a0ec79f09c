#include "ledger/books/forms/booksel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/widgets/dialogrow.h"
#include "common/routines.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "ledger/basicdata/forms/enterastab.h"
#include "ledger/books/forms/accountfield.h"
#include "ledger/books/forms/selparts.h"

namespace SelParts {

QComboBox* periodList(QWidget* parent, const char* name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    for (int m = 1; m <= 12; ++m)
        c->addItem(QString::number(m));
    return c;
}

QLineEdit* accountEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMinimumWidth(260);
    return e;
}

QHBoxLayout* monthRange(QWidget* parent, QComboBox* from, QComboBox* to)
{
    auto* months = new QHBoxLayout;
    months->addWidget(from, 1);
    months->addWidget(new QLabel(QStringLiteral("至"), parent));
    months->addWidget(to, 1);
    return months;
}

void tabOrder(const QList<QWidget*>& widgets)
{
    for (qsizetype i = 1; i < widgets.size(); ++i)
        QWidget::setTabOrder(widgets[i - 1], widgets[i]);
}

// The first period not closed, or the last one when every period is closed.
void selectOpenPeriod(Database& zt, const SessionContext& session, QComboBox* a, QComboBox* b)
{
    const int period = DefaultPeriod(zt, session);
    a->setCurrentIndex(period - 1);
    b->setCurrentIndex(period - 1);
}

// Completes what was typed, then "科目输入错误" for a field holding anything
// but "[code]name"; false then.
bool checkAccountText(QDialog* dialog, AccountField* field)
{
    if (field->Settle(false))
        return true;
    Messages::Error(dialog, QStringLiteral("科目输入错误"));
    field->edit()->setFocus();
    return false;
}

} // namespace SelParts

using namespace SelParts;

// ---- TfrmBookSel -------------------------------------------------------------------

TfrmBookSel::TfrmBookSel(Database zt, const SessionContext& session, QWidget* parent)
    : QDialog(parent), m_zt(std::move(zt)), m_session(session)
{
    setObjectName(QStringLiteral("TfrmBookSel"));
    setWindowTitle(QStringLiteral("帐簿浏览"));
    cboMonth = periodList(this, "cboMonth");
    cboMonth2 = periodList(this, "cboMonth2");
    edtKm = accountEdit(this, "edtKm");
    cboZb = new QComboBox(this);
    cboZb->setObjectName(QStringLiteral("cboZb"));
    chkReg = new QCheckBox(QStringLiteral("包含未过账凭证"), this);
    chkReg->setObjectName(QStringLiteral("chkReg"));
    chkReg->setChecked(true);

    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("会计期间"), this), 0, 0);
    form->addLayout(monthRange(this, cboMonth, cboMonth2), 0, 1);
    form->addWidget(new QLabel(QStringLiteral("会计科目"), this), 1, 0);
    form->addWidget(edtKm, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("帐簿类型"), this), 2, 0);
    form->addWidget(cboZb, 2, 1);
    form->addWidget(chkReg, 3, 1);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(OkCancelRow(this, btnOk, btnCancel));
    tabOrder({cboMonth, cboMonth2, edtKm, cboZb, chkReg, btnOk, btnCancel});

    EnterAsTab(this);
    // After EnterAsTab, so that the field sees Enter first.
    km = new AccountField(edtKm, m_zt, m_session.CodeLayout);
    // Choosing with the picker proposes the account's own book style.
    km->Picked = [this](const QString& code) { cboZb->setCurrentIndex(Books::AccountBookStyle(m_zt, code)); };
    connect(btnOk, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnOkClick(); }));
    Guard::Run(this, [this] { FormCreate(); });
}

void TfrmBookSel::FormCreate()
{
    selectOpenPeriod(m_zt, m_session, cboMonth, cboMonth2);
    for (int i = 0; i < int(BookStyleNames.size()); ++i)
        cboZb->addItem(ListItem(QString::number(i), BookStyleNames[i]));
    cboZb->setCurrentIndex(0);
}

void TfrmBookSel::btnOkClick()
{
    if (edtKm->text().isEmpty()) {
        Messages::Info(this, QStringLiteral("请选择科目"));
        edtKm->setFocus();
        return;
    }
    if (!checkAccountText(this, km))
        return;
    const QString text = edtKm->text();
    m_choice.FromPeriod = cboMonth->currentIndex() + 1;
    m_choice.ToPeriod = cboMonth2->currentIndex() + 1;
    m_choice.AccountCode = CodeOfListItem(text);
    m_choice.BookStyle = int(CodeOfListItem(cboZb->currentText()).toInt());
    m_choice.IncludeUnposted = chkReg->isChecked();
    accept();
}

// ---- TfrmKmyeRepSel ----------------------------------------------------------------

TfrmKmyeRepSel::TfrmKmyeRepSel(Database zt, const SessionContext& session, QWidget* parent)
    : QDialog(parent), m_zt(std::move(zt)), m_session(session)
{
    setObjectName(QStringLiteral("TfrmKmyeRepSel"));
    setWindowTitle(QStringLiteral("请选择过滤条件"));
    cboMonth = periodList(this, "cboMonth");
    cboMonth2 = periodList(this, "cboMonth2");
    edtKm = accountEdit(this, "edtKm");
    edtKm2 = accountEdit(this, "edtKm2");
    chkDetail = new QCheckBox(QStringLiteral("包括子科目"), this);
    chkDetail->setObjectName(QStringLiteral("chkDetail"));
    chkHs = new QCheckBox(QStringLiteral("包括核算项目"), this);
    chkHs->setObjectName(QStringLiteral("chkHs"));

    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("会计期间"), this), 0, 0);
    form->addWidget(cboMonth, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("至"), this), 0, 2);
    form->addWidget(cboMonth2, 0, 3);
    form->addWidget(new QLabel(QStringLiteral("会计科目"), this), 1, 0);
    form->addWidget(edtKm, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("至"), this), 1, 2);
    form->addWidget(edtKm2, 1, 3);
    auto* checks = new QHBoxLayout;
    checks->addWidget(chkDetail);
    checks->addWidget(chkHs);
    checks->addStretch();
    form->addLayout(checks, 2, 1, 1, 3);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(OkCancelRow(this, btnOk, btnCancel));
    tabOrder({cboMonth, cboMonth2, edtKm, edtKm2, chkDetail, chkHs, btnOk, btnCancel});

    EnterAsTab(this);
    km = new AccountField(edtKm, m_zt, m_session.CodeLayout);
    km2 = new AccountField(edtKm2, m_zt, m_session.CodeLayout, false);
    connect(btnOk, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnOkClick(); }));
    Guard::Run(this, [this] { selectOpenPeriod(m_zt, m_session, cboMonth, cboMonth2); });
}

void TfrmKmyeRepSel::btnOkClick()
{
    if (!checkAccountText(this, km) || !checkAccountText(this, km2))
        return;
    m_filter.FromCode = km->code();
    m_filter.ToCode = km2->code();
    m_filter.FromMonth = cboMonth->currentIndex() + 1;
    m_filter.ToMonth = cboMonth2->currentIndex() + 1;
    m_filter.WithSubAccounts = chkDetail->isChecked();
    m_filter.WithItems = chkHs->isChecked();
    accept();
}
