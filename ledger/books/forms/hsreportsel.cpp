#include "ledger/books/forms/hsreportsel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include "common/widgets/dialogrow.h"
#include "common/routines.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "ledger/basicdata/forms/enterastab.h"
#include "ledger/basicdata/forms/frmselhsxm.h"
#include "ledger/basicdata/forms/frmselkm.h"
#include "ledger/books/forms/accountfield.h"
#include "ledger/books/forms/selparts.h"

using namespace SelParts;

namespace {

// "[tpcode]tpname" of every item type, in code order.
void fillTypes(Database& zt, QComboBox* box)
{
    Query q = zt.exec(QStringLiteral("select tpcode,tpname from zz_hstype order by tpcode"));
    while (q.next())
        box->addItem(ListItem(q.str(0), q.str(1)));
    if (box->count() > 0)
        box->setCurrentIndex(0);
}

QComboBox* typeList(QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QStringLiteral("cboTp"));
    return c;
}

QLineEdit* itemEdit(QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QStringLiteral("edtHsxm"));
    e->setMinimumWidth(260);
    return e;
}

QCheckBox* unpostedBox(QWidget* parent)
{
    auto* c = new QCheckBox(QStringLiteral("包含未过账凭证"), parent);
    c->setObjectName(QStringLiteral("chkReg"));
    c->setChecked(true);
    return c;
}

} // namespace

// ---- ItemField ---------------------------------------------------------------------

ItemField::ItemField(QLineEdit* edit, Database zt, std::function<QString()> typeCode)
    : QObject(edit), m_edit(edit), m_zt(std::move(zt)), m_type(std::move(typeCode))
{
    Pick = [zt = m_zt](const QString& type, QWidget* parent) -> std::optional<QPair<QString, QString>> {
        QString code, name;
        if (!TfrmSelHsxm::Choose(zt, type, parent, code, name))
            return std::nullopt;
        return QPair<QString, QString>(code, name);
    };
    auto* button = m_edit->addAction(m_edit->style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    button->setObjectName(m_edit->objectName() + QStringLiteral("Button"));
    button->setToolTip(QStringLiteral("请选择核算项目"));
    connect(button, &QAction::triggered, m_edit, Guard::Slot(m_edit, [this] { ButtonClick(); }));
    m_edit->setReadOnly(true);
    m_edit->installEventFilter(this);
    // Emptied by a key or by the dialog (another type chosen): nothing is chosen.
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty())
            m_codes.clear();
    });
}

QString ItemField::code() const
{
    if (!m_codes.isEmpty())
        return m_codes.first();
    // Text put in by other means than the picker names one item.
    return m_edit->text().isEmpty() ? QString() : CodeOfListItem(m_edit->text());
}

QStringList ItemField::codes() const
{
    if (!m_codes.isEmpty() || m_edit->text().isEmpty())
        return m_codes;
    return {code()};
}

void ItemField::ButtonClick()
{
    const QString type = m_type();
    // Without a type there is nothing to pick from.
    if (type.isEmpty())
        return;
    const auto chosen = Pick(type, m_edit->window());
    if (!chosen)
        return;
    const QString text = ListItem(chosen->first, chosen->second);
    if (!Several || m_codes.isEmpty()) {
        m_edit->setText(text);
        m_codes = {chosen->first};
    } else if (!m_codes.contains(chosen->first)) {
        m_edit->setText(m_edit->text() + QStringLiteral("；") + text);
        m_codes << chosen->first;
    }
}

bool ItemField::eventFilter(QObject* watched, QEvent* e)
{
    if (watched != m_edit || e->type() != QEvent::KeyPress)
        return false;
    switch (static_cast<QKeyEvent*>(e)->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        m_edit->clear();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_edit->text().isEmpty()) {
            Guard::Run(m_edit, [this] { ButtonClick(); });
            if (Next)
                Next->setFocus();
        } else {
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QApplication::sendEvent(m_edit, &tab);
        }
        return true;
    default:
        return false;
    }
}

// ---- TfrmHsDetailSel ---------------------------------------------------------------

TfrmHsDetailSel::TfrmHsDetailSel(Database zt, const SessionContext& session, QWidget* parent)
    : QDialog(parent), m_zt(std::move(zt)), m_session(session)
{
    setObjectName(QStringLiteral("TfrmHsDetailSel"));
    setWindowTitle(QStringLiteral("请选择过滤条件"));
    cboMonth = periodList(this, "cboMonth");
    cboMonth2 = periodList(this, "cboMonth2");
    edtKm = accountEdit(this, "edtKm");
    cboTp = typeList(this);
    edtHsxm = itemEdit(this);
    chkAllHs = new QCheckBox(QStringLiteral("全部项目"), this);
    chkAllHs->setObjectName(QStringLiteral("chkAllHs"));
    chkReg = unpostedBox(this);

    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("会计期间"), this), 0, 0);
    form->addLayout(monthRange(this, cboMonth, cboMonth2), 0, 1);
    form->addWidget(new QLabel(QStringLiteral("会计科目"), this), 1, 0);
    form->addWidget(edtKm, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("项目类别"), this), 2, 0);
    form->addWidget(cboTp, 2, 1);
    form->addWidget(new QLabel(QStringLiteral("核算项目"), this), 3, 0);
    auto* items = new QHBoxLayout;
    items->addWidget(edtHsxm, 1);
    items->addWidget(chkAllHs);
    form->addLayout(items, 3, 1);
    form->addWidget(chkReg, 4, 1);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(OkCancelRow(this, btnOk, btnCancel));
    tabOrder({cboMonth, cboMonth2, edtKm, cboTp, edtHsxm, chkAllHs, chkReg, btnOk, btnCancel});

    EnterAsTab(this);
    km = new AccountField(edtKm, m_zt, m_session.CodeLayout);
    hsxm = new ItemField(edtHsxm, m_zt, [this] { return CodeOfListItem(cboTp->currentText()); });
    hsxm->Next = edtKm;
    hsxm->Several = true;
    connect(cboTp, &QComboBox::currentIndexChanged, edtHsxm, &QLineEdit::clear);
    // Every item of the type: the field has nothing to choose.
    connect(chkAllHs, &QCheckBox::toggled, this, [this](bool all) {
        if (all)
            edtHsxm->clear();
        edtHsxm->setEnabled(!all);
    });
    connect(btnOk, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnOkClick(); }));
    Guard::Run(this, [this] {
        selectOpenPeriod(m_zt, m_session, cboMonth, cboMonth2);
        fillTypes(m_zt, cboTp);
    });
}

void TfrmHsDetailSel::btnOkClick()
{
    const bool all = chkAllHs->isChecked();
    if (!all && hsxm->codes().isEmpty()) {
        Messages::Info(this, QStringLiteral("请选择核算项目"));
        edtHsxm->setFocus();
        return;
    }
    if (!checkAccountText(this, km))
        return;
    m_filter.FromMonth = cboMonth->currentIndex() + 1;
    m_filter.ToMonth = cboMonth2->currentIndex() + 1;
    m_filter.TypeCode = CodeOfListItem(cboTp->currentText());
    m_filter.ItemCodes = all ? QStringList() : hsxm->codes();
    m_filter.AccountCode = km->code();
    m_filter.IncludeUnposted = chkReg->isChecked();
    const QString items = all ? HsReports::ChosenItemsText({}, NameOfListItem(cboTp->currentText())) : edtHsxm->text();
    m_title = HsReports::DetailTitleLine(m_zt, m_session, m_filter, items, edtKm->text());
    accept();
}

// ---- TfrmHsTotalSel ----------------------------------------------------------------

TfrmHsTotalSel::TfrmHsTotalSel(Database zt, const SessionContext& session, QWidget* parent)
    : QDialog(parent), m_zt(std::move(zt)), m_session(session)
{
    setObjectName(QStringLiteral("TfrmHsTotalSel"));
    setWindowTitle(QStringLiteral("请选择过滤条件"));
    cboMonth = periodList(this, "cboMonth");
    cboMonth2 = periodList(this, "cboMonth2");
    edtKm = accountEdit(this, "edtKm");
    chkReg = unpostedBox(this);
    list = new QListWidget(this);
    list->setObjectName(QStringLiteral("list"));
    chkKm = new QCheckBox(QStringLiteral("是否显示科目列"), this);
    chkKm->setObjectName(QStringLiteral("chkKm"));
    chkKm->setChecked(true);

    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("会计期间"), this), 0, 0);
    form->addLayout(monthRange(this, cboMonth, cboMonth2), 0, 1);
    form->addWidget(new QLabel(QStringLiteral("会计科目"), this), 1, 0);
    form->addWidget(edtKm, 1, 1);
    form->addWidget(chkReg, 2, 1);
    form->addWidget(new QLabel(QStringLiteral("请选择项目类别："), this), 3, 0, 1, 2);
    form->addWidget(list, 4, 0, 1, 2);
    form->addWidget(chkKm, 5, 0, 1, 2);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(OkCancelRow(this, btnOk, btnCancel));
    tabOrder({cboMonth, cboMonth2, edtKm, chkReg, list, chkKm, btnOk, btnCancel});

    EnterAsTab(this);
    km = new AccountField(edtKm, m_zt, m_session.CodeLayout);
    connect(btnOk, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnOkClick(); }));
    Guard::Run(this, [this] {
        selectOpenPeriod(m_zt, m_session, cboMonth, cboMonth2);
        Query q = m_zt.exec(QStringLiteral("select tpcode,tpname from zz_hstype order by tpcode"));
        while (q.next()) {
            auto* item = new QListWidgetItem(ListItem(q.str(0), q.str(1)), list);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    });
}

void TfrmHsTotalSel::btnOkClick()
{
    QStringList codes, names;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked) {
            codes << CodeOfListItem(list->item(i)->text());
            names << NameOfListItem(list->item(i)->text());
        }
    if (codes.isEmpty()) {
        Messages::Info(this, QStringLiteral("请选择核算项目"));
        return;
    }
    if (!checkAccountText(this, km))
        return;
    m_filter.FromMonth = cboMonth->currentIndex() + 1;
    m_filter.ToMonth = cboMonth2->currentIndex() + 1;
    m_filter.TypeCodes = codes;
    m_filter.TypeNames = names;
    m_filter.AccountCode = km->code();
    m_filter.IncludeUnposted = chkReg->isChecked();
    m_filter.ShowAccount = chkKm->isChecked();
    m_title = HsReports::TotalTitleLine(m_zt, m_session, m_filter, edtKm->text());
    accept();
}

// ---- TfrmZlRepSel ------------------------------------------------------------------

TfrmZlRepSel::TfrmZlRepSel(Database zt, const SessionContext& session, QWidget* parent)
    : QDialog(parent), m_zt(std::move(zt)), m_session(session)
{
    setObjectName(QStringLiteral("TfrmZlRepSel"));
    setWindowTitle(QStringLiteral("帐龄分析条件"));
    edtDt = new QDateEdit(DefaultCutOff(m_session), this);
    edtDt->setObjectName(QStringLiteral("edtDt"));
    edtDt->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edtDt->setCalendarPopup(true);
    edtKm = accountEdit(this, "edtKm");
    cboTp = typeList(this);
    edtHsxm = itemEdit(this);
    edtSeg = new QSpinBox(this);
    edtSeg->setObjectName(QStringLiteral("edtSeg"));
    edtSeg->setRange(1, 9999);
    edtSeg->setValue(1);
    cboUnit = new QComboBox(this);
    cboUnit->setObjectName(QStringLiteral("cboUnit"));
    cboUnit->addItems({QStringLiteral("天"), QStringLiteral("月")});
    cboUnit->setCurrentIndex(1);
    edtCount = new QSpinBox(this);
    edtCount->setObjectName(QStringLiteral("edtCount"));
    edtCount->setRange(1, 24);
    edtCount->setValue(6);
    lstSeg = new QListWidget(this);
    lstSeg->setObjectName(QStringLiteral("lstSeg"));
    chkReg = unpostedBox(this);

    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("截止日期"), this), 0, 0);
    form->addWidget(edtDt, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("会计科目"), this), 1, 0);
    form->addWidget(edtKm, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("项目类别"), this), 2, 0);
    form->addWidget(cboTp, 2, 1);
    form->addWidget(new QLabel(QStringLiteral("核算项目"), this), 3, 0);
    form->addWidget(edtHsxm, 3, 1);
    auto* seg = new QHBoxLayout;
    seg->addWidget(new QLabel(QStringLiteral("帐龄区间 间隔"), this));
    seg->addWidget(edtSeg);
    seg->addWidget(cboUnit);
    seg->addWidget(new QLabel(QStringLiteral("共"), this));
    seg->addWidget(edtCount);
    seg->addWidget(new QLabel(QStringLiteral("段"), this));
    seg->addStretch();
    form->addLayout(seg, 4, 0, 1, 2);
    form->addWidget(lstSeg, 5, 0, 1, 2);
    form->addWidget(chkReg, 6, 1);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(OkCancelRow(this, btnOk, btnCancel));
    tabOrder({edtDt, edtKm, cboTp, edtHsxm, edtSeg, cboUnit, edtCount, lstSeg, chkReg, btnOk, btnCancel});

    EnterAsTab(this);
    // The analysis reads the lines of one account: the picker offers leaves only.
    km = new AccountField(edtKm, m_zt, m_session.CodeLayout);
    km->LeafOnly = true;
    km->Pick = [zt = m_zt, layout = m_session.CodeLayout](QWidget* parent) -> std::optional<QPair<QString, QString>> {
        TfrmSelKm dlg(zt, layout, parent);
        dlg.LeafOnly = true;
        if (dlg.exec() != QDialog::Accepted)
            return std::nullopt;
        return QPair<QString, QString>(dlg.ChosenCode, dlg.ChosenName);
    };
    hsxm = new ItemField(edtHsxm, m_zt, [this] { return CodeOfListItem(cboTp->currentText()); });
    hsxm->Next = edtSeg;
    connect(cboTp, &QComboBox::currentIndexChanged, edtHsxm, &QLineEdit::clear);
    connect(edtSeg, &QSpinBox::valueChanged, this, [this] { ComputeIntervals(); });
    connect(edtCount, &QSpinBox::valueChanged, this, [this] { ComputeIntervals(); });
    connect(cboUnit, &QComboBox::currentIndexChanged, this, [this] { ComputeIntervals(); });
    connect(edtDt, &QDateEdit::dateChanged, this, [this] { ComputeIntervals(); });
    connect(btnOk, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnOkClick(); }));
    Guard::Run(this, [this] { fillTypes(m_zt, cboTp); });
    ComputeIntervals();
}

void TfrmZlRepSel::ComputeIntervals()
{
    lstSeg->clear();
    for (const HsReports::Interval& i :
         HsReports::ComputeIntervals(edtDt->date(), edtSeg->value(), cboUnit->currentText(), edtCount->value()))
        lstSeg->addItem(i.listLine);
}

void TfrmZlRepSel::btnOkClick()
{
    const QString text = edtKm->text();
    if (text.isEmpty()) {
        Messages::Error(this, QStringLiteral("请选择科目"));
        edtKm->setFocus();
        return;
    }
    if (!km->Settle(false)) {
        Messages::Error(this, QStringLiteral("科目输入错误"));
        edtKm->setFocus();
        return;
    }
    if (AccountHsTypes(m_zt, km->code()).isEmpty()) {
        Messages::Error(this, QStringLiteral("本科目未核算项目"));
        edtKm->setFocus();
        return;
    }
    if (lstSeg->count() == 0) {
        Messages::Error(this, QStringLiteral("请设置帐龄区间"));
        return;
    }
    m_filter.CutOff = edtDt->date();
    m_filter.AccountCode = km->code();
    m_filter.TypeCode = CodeOfListItem(cboTp->currentText());
    m_filter.ItemCode = hsxm->code();
    m_filter.Width = edtSeg->value();
    m_filter.Unit = cboUnit->currentText();
    m_filter.Count = edtCount->value();
    m_filter.IncludeUnposted = chkReg->isChecked();
    m_title = HsReports::AgingTitleLine(m_zt, m_filter, cboTp->currentText(), edtHsxm->text());
    accept();
}
