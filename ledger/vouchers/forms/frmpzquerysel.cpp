#include "ledger/vouchers/forms/frmpzquerysel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "common/widgets/dialogrow.h"
#include "common/config.h"
#include "common/routines.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "ledger/basicdata/forms/enterastab.h"
#include "ledger/basicdata/forms/perioddatelink.h"
#include "ledger/shell/ledgercontext.h"
#include "ledger/vouchers/voucherlists.h"

namespace {

// The fields both filter dialogs share, made and read the same way.

QComboBox* listBox(QWidget* parent, const char* name, const QStringList& items)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItems(items);
    return c;
}

QDateEdit* dateBox(QWidget* parent, const char* name)
{
    auto* d = new QDateEdit(parent);
    d->setObjectName(QLatin1String(name));
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    return d;
}

QLineEdit* numberBox(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(9);
    // Only digits can be typed; what arrives otherwise is refused on OK.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    return e;
}

// "全部", then "[code]name" of every voucher type.
void fillTypes(QComboBox* c, Database& zt)
{
    c->clear();
    c->addItem(QStringLiteral("全部"));
    for (const auto& [code, name] : VoucherTypeList(zt))
        c->addItem(ListItem(code, name));
    c->setCurrentIndex(0);
}

QString typeCode(const QComboBox* c) { return c->currentIndex() <= 0 ? QString() : CodeOfListItem(c->currentText()); }

FlagFilter flagOf(const QComboBox* c) { return FlagFilter(qBound(0, c->currentIndex(), 2)); }

// The period's first and last day, or the calendar month when the period table has none.
QPair<QDate, QDate> periodDates(const LedgerContext& ctx, int month)
{
    QPair<QDate, QDate> d = PeriodDates(ctx.conZt, month);
    if (!d.first.isValid() || !d.second.isValid()) {
        const QDate first(ctx.session.AccountYear, qBound(1, month, 12), 1);
        d = {first, first.addMonths(1).addDays(-1)};
    }
    return d;
}

// A label and its fields on one row of the grid: "凭证日期" [from] "至" [to].
void addRow(QGridLayout* g, int row, const QString& label, QWidget* first, QWidget* second = nullptr)
{
    QWidget* parent = g->parentWidget();
    g->addWidget(new QLabel(label, parent), row, 0);
    if (!second) {
        g->addWidget(first, row, 1, 1, 3);
        return;
    }
    g->addWidget(first, row, 1);
    g->addWidget(new QLabel(QStringLiteral("至"), parent), row, 2, Qt::AlignCenter);
    g->addWidget(second, row, 3);
}

// The numbers are refused here, with the fields as typed, rather than by the list.
bool numbersAccepted(QDialog* dlg, QLineEdit* from, QLineEdit* to)
{
    const QString why = VoucherNumberRefusal(from->text(), to->text());
    if (why.isEmpty())
        return true;
    Messages::Refuse(dlg, why);
    QLineEdit* bad = VoucherNumberRefusal(from->text(), QString()).isEmpty() ? to : from;
    bad->setFocus();
    bad->selectAll();
    return false;
}

} // namespace

// ---- voucher list filter --------------------------------------------------------------

TfrmPzQuerySel::TfrmPzQuerySel(const LedgerContext& ctx, QWidget* parent) : QDialog(parent), m_dm(ctx)
{
    setObjectName(QStringLiteral("TfrmPzQuerySel"));
    setWindowTitle(QStringLiteral("请选择凭证过滤条件"));
    QStringList months;
    for (int m = 1; m <= 12; ++m)
        months << QString::number(m);
    cboMonth = listBox(this, "cboMonth", months);
    cboMonth2 = listBox(this, "cboMonth2", months);
    edtSDT = dateBox(this, "edtSDT");
    edtEDT = dateBox(this, "edtEDT");
    cboPztp = listBox(this, "cboPztp", {});
    edtPzno = numberBox(this, "edtPzno");
    edtPzno2 = numberBox(this, "edtPzno2");
    cboCheck = listBox(this, "cboCheck", {QStringLiteral("全部"), QStringLiteral("未审核"), QStringLiteral("已审核")});
    cboReg = listBox(this, "cboReg", {QStringLiteral("全部"), QStringLiteral("未过账"), QStringLiteral("已过账")});
    auto person = [this](const char* name) {
        QComboBox* c = listBox(this, name, {});
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        return c;
    };
    cboPsnDj = person("cboPsnDj");
    cboPsnCheck = person("cboPsnCheck");
    cboPsnReg = person("cboPsnReg");
    chkDetail = new QCheckBox(QStringLiteral("显示凭证分录"), this);
    chkDetail->setObjectName(QStringLiteral("chkDetail"));

    auto* fields = new QGridLayout;
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(fields);
    int row = 0;
    addRow(fields, row++, QStringLiteral("会计期间"), cboMonth, cboMonth2);
    addRow(fields, row++, QStringLiteral("凭证日期"), edtSDT, edtEDT);
    addRow(fields, row++, QStringLiteral("凭证字"), cboPztp);
    addRow(fields, row++, QStringLiteral("凭证号"), edtPzno, edtPzno2);
    addRow(fields, row++, QStringLiteral("审核状态"), cboCheck);
    addRow(fields, row++, QStringLiteral("过账状态"), cboReg);
    addRow(fields, row++, QStringLiteral("制证人"), cboPsnDj);
    addRow(fields, row++, QStringLiteral("审核人"), cboPsnCheck);
    addRow(fields, row++, QStringLiteral("过账人"), cboPsnReg);
    fields->addWidget(chkDetail, row, 1, 1, 3);
    lay->addLayout(OkCancelRow(this, btnOk, btnCancel));
    connect(btnOk, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnOkClick(); }));
    connect(chkDetail, &QCheckBox::clicked, this, Guard::Slot(this, [this] { chkDetailClick(); }));
    EnterAsTab(this);
    setFixedWidth(380);
    FormCreate();
}

void TfrmPzQuerySel::FormCreate()
{
    chkDetail->setChecked(ReadIniString(QStringLiteral("PzQuerySel"), QStringLiteral("ShowDetail"), QStringLiteral("0"))
                          != QLatin1String("0"));
    const int month = qBound(1, BusinessMonth(m_dm.session), 12);
    cboMonth->setCurrentIndex(month - 1);
    cboMonth2->setCurrentIndex(month - 1);
    const QPair<QDate, QDate> dates = periodDates(m_dm, month);
    edtSDT->setDate(dates.first);
    edtEDT->setDate(dates.second);
    QList<QPair<QDate, QDate>> periods;
    for (int m = 1; m <= 12; ++m)
        periods << periodDates(m_dm, m);
    new PeriodDateLink(cboMonth, cboMonth2, edtSDT, edtEDT, periods);
    fillTypes(cboPztp, m_dm.conZt);
    const QStringList names = OperatorNames(m_dm.conSys);
    for (QComboBox* c : {cboPsnDj, cboPsnCheck, cboPsnReg}) {
        c->addItem(QString());
        c->addItems(names);
        c->setCurrentIndex(0);
    }
}

void TfrmPzQuerySel::chkDetailClick()
{
    WriteIniString(QStringLiteral("PzQuerySel"), QStringLiteral("ShowDetail"),
                   chkDetail->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

void TfrmPzQuerySel::btnOkClick()
{
    if (!numbersAccepted(this, edtPzno, edtPzno2))
        return;
    VoucherFilter f;
    f.monthFrom = cboMonth->currentIndex() + 1;
    f.monthTo = cboMonth2->currentIndex() + 1;
    f.dateFrom = edtSDT->date();
    f.dateTo = edtEDT->date();
    f.pztp = typeCode(cboPztp);
    f.pznoFrom = edtPzno->text().trimmed();
    f.pznoTo = edtPzno2->text().trimmed();
    f.checked = flagOf(cboCheck);
    f.posted = flagOf(cboReg);
    f.djpsn = cboPsnDj->currentText();
    f.checkpsn = cboPsnCheck->currentText();
    f.regpsn = cboPsnReg->currentText();
    f.showDetail = chkDetail->isChecked();
    TitleText = VoucherListTitle(ReadParam(m_dm.conZt, Param::Company), m_dm.session.AccountYear, f.monthFrom, f.monthTo);
    Filter = f;
    accept();
}

// ---- summary filter -------------------------------------------------------------------

TfrmPzSumSel::TfrmPzSumSel(const LedgerContext& ctx, QWidget* parent) : QDialog(parent), m_dm(ctx)
{
    setObjectName(QStringLiteral("TfrmPzSumSel"));
    setWindowTitle(QStringLiteral("请选择凭证汇总条件"));
    edtSDT = dateBox(this, "edtSDT");
    edtEDT = dateBox(this, "edtEDT");
    cboPztp = listBox(this, "cboPztp", {});
    edtPzno = numberBox(this, "edtPzno");
    edtPzno2 = numberBox(this, "edtPzno2");
    cboReg = listBox(this, "cboReg", {QStringLiteral("全部"), QStringLiteral("未过账"), QStringLiteral("已过账")});

    auto* fields = new QGridLayout;
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(fields);
    addRow(fields, 0, QStringLiteral("凭证日期"), edtSDT, edtEDT);
    addRow(fields, 1, QStringLiteral("凭证字"), cboPztp);
    addRow(fields, 2, QStringLiteral("凭证号"), edtPzno, edtPzno2);
    addRow(fields, 3, QStringLiteral("凭证范围"), cboReg);
    lay->addLayout(OkCancelRow(this, btnOk, btnCancel));
    connect(btnOk, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnOkClick(); }));
    EnterAsTab(this);
    setFixedWidth(380);
    FormCreate();
}

void TfrmPzSumSel::FormCreate()
{
    const QPair<QDate, QDate> dates = periodDates(m_dm, BusinessMonth(m_dm.session));
    edtSDT->setDate(dates.first);
    edtEDT->setDate(dates.second);
    fillTypes(cboPztp, m_dm.conZt);
}

void TfrmPzSumSel::btnOkClick()
{
    if (!numbersAccepted(this, edtPzno, edtPzno2))
        return;
    VoucherSumFilter f;
    f.dateFrom = edtSDT->date();
    f.dateTo = edtEDT->date();
    f.pztp = typeCode(cboPztp);
    f.pznoFrom = edtPzno->text().trimmed();
    f.pznoTo = edtPzno2->text().trimmed();
    f.posted = flagOf(cboReg);
    TitleText = VoucherSumTitle(ReadParam(m_dm.conZt, Param::Company), f.dateFrom, f.dateTo);
    Filter = f;
    accept();
}
