/*
 * Edits one account record through labelled fields, flag check boxes and an item type list, for
 * adding (Mode 1) or modifying (Mode 2) as the opener sets before exec. The constructor builds the
 * layout, and FormCreate fills the type, direction, book style, currency and item type choices
 * from the database; a modifying opener then calls LoadAccount. Record turns the widgets back into
 * an AccountRecord, and btnYesClick checks and saves it. Combo and list entries hold code and name
 * through ListItem, and CodeOfListItem recovers the code.
 */
#include "ledger/basicdata/forms/frmkmzdmdy.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "common/widgets/fitcolumn.h"
#include "common/errors.h"
#include "common/routines.h"
#include "common/widgets/dialogrow.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "ledger/basicdata/forms/enterastab.h"
#include "ledger/shell/ledgercontext.h"

// Sets the object name and returns the same widget, so creating, naming and assigning fit one
// expression.
template <typename W>
static W* named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

TfrmKmzdMdy::TfrmKmzdMdy(const LedgerContext& ctx, QWidget* parent) : QDialog(parent), m_dm(ctx)
{
    setObjectName(QStringLiteral("TfrmKmzdMdy"));
    setWindowTitle(QStringLiteral("会计科目修改"));

    auto* grid = new QGridLayout;
    // Label in column 0, field in column 1 of grid row r.
    auto row = [&](int r, QLabel*& lbl, const char* lblName, const QString& text, QWidget* field) {
        lbl = named(new QLabel(text, this), lblName);
        lbl->setBuddy(field);
        grid->addWidget(lbl, r, 0);
        grid->addWidget(field, r, 1);
    };
    edtCode = named(new QLineEdit(this), "edtCode");
    // Only digits: codes are compared and incremented as numbers.
    edtCode->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edtCode));
    FitToColumn(edtCode, "zz_kmzd", "kmcode");
    edtName = FitToColumn(named(new QLineEdit(this), "edtName"), "zz_kmzd", "kmname");
    edtHp = FitToColumn(named(new QLineEdit(this), "edtHp"), "zz_kmzd", "hlpcode");
    cboTp = named(new QComboBox(this), "cboTp");
    cboFx = named(new QComboBox(this), "cboFx");
    cboZb = named(new QComboBox(this), "cboZb");
    row(0, lblCode, "lblCode", QStringLiteral("科目代码"), edtCode);
    row(1, lblName, "lblName", QStringLiteral("科目名称"), edtName);
    row(2, lblHp, "lblHp", QStringLiteral("拼音简码"), edtHp);
    row(3, lblTp, "lblTp", QStringLiteral("科目类别"), cboTp);
    row(4, lblFx, "lblFx", QStringLiteral("余额方向"), cboFx);
    row(5, lblZb, "lblZb", QStringLiteral("帐簿类型"), cboZb);

    auto* flags = new QHBoxLayout;
    chkCash = named(new QCheckBox(QStringLiteral("现金科目"), this), "chkCash");
    chkBank = named(new QCheckBox(QStringLiteral("银行科目"), this), "chkBank");
    flags->addWidget(chkCash);
    flags->addWidget(chkBank);
    flags->addStretch();
    grid->addLayout(flags, 6, 0, 1, 2);

    // The flag sits in the frame's title line, as the frame's own switch.
    grpQty = named(new QGroupBox(this), "grpQty");
    auto* ql = new QVBoxLayout(grpQty);
    chkQty = named(new QCheckBox(QStringLiteral("  数量科目"), grpQty), "chkQty");
    auto* qrow = new QHBoxLayout;
    lblQty = named(new QLabel(QStringLiteral("数量单位"), grpQty), "lblQty");
    edtQty = FitToColumn(named(new QLineEdit(grpQty), "edtQty"), "zz_kmzd", "qtydw");
    qrow->addWidget(lblQty);
    qrow->addWidget(edtQty);
    ql->addWidget(chkQty);
    ql->addLayout(qrow);

    grpFc = named(new QGroupBox(this), "grpFc");
    auto* fl = new QVBoxLayout(grpFc);
    chkFc = named(new QCheckBox(QStringLiteral("  外币科目"), grpFc), "chkFc");
    auto* frow = new QHBoxLayout;
    lblFc = named(new QLabel(QStringLiteral("外币类别"), grpFc), "lblFc");
    cboBb = named(new QComboBox(grpFc), "cboBb");
    cboBb->setMinimumContentsLength(8);
    frow->addWidget(lblFc);
    frow->addWidget(cboBb, 1);
    // The period-end exchange adjustment flag belongs to the currency frame and is enabled only
    // together with chkFc.
    chkTh = named(new QCheckBox(QStringLiteral("是否期末调汇"), grpFc), "chkTh");
    fl->addWidget(chkFc);
    fl->addLayout(frow);
    fl->addWidget(chkTh);

    auto* left = new QVBoxLayout;
    left->addLayout(grid);
    left->addWidget(grpQty);
    left->addWidget(grpFc);
    left->addStretch();

    grpHs = named(new QGroupBox(this), "grpHs");
    auto* hl = new QVBoxLayout(grpHs);
    chkHs = named(new QCheckBox(QStringLiteral("核算项目"), grpHs), "chkHs");
    lstHs = named(new QListWidget(grpHs), "lstHs");
    hl->addWidget(chkHs);
    hl->addWidget(lstHs, 1);

    auto* body = new QHBoxLayout;
    body->addLayout(left, 3);
    body->addWidget(grpHs, 2);

    QHBoxLayout* buttons = OkCancelRow(this, btnYes, btnCancel, SaveRow());

    auto* lay = new QVBoxLayout(this);
    lay->addLayout(body, 1);
    lay->addLayout(buttons);

    // Tab order runs down the left column, then through the item list and the buttons.
    const QList<QWidget*> order{edtCode, edtName, edtHp, cboTp, cboFx, cboZb, chkCash, chkBank, chkQty,
                                edtQty, chkFc, cboBb, chkTh, chkHs, lstHs, btnYes, btnCancel};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(btnYes, &QPushButton::clicked, this, Guard::Slot(this, &TfrmKmzdMdy::btnYesClick));
    // toggled fires only when the state changes, so FormCreate and LoadAccount also call these
    // handlers directly.
    connect(chkQty, &QCheckBox::toggled, this, Guard::Slot(this, &TfrmKmzdMdy::chkQtyClick));
    connect(chkFc, &QCheckBox::toggled, this, Guard::Slot(this, &TfrmKmzdMdy::chkFcClick));
    connect(chkHs, &QCheckBox::toggled, this, Guard::Slot(this, &TfrmKmzdMdy::chkHsClick));

    FormCreate();
    EnterAsTab(this);
}

void TfrmKmzdMdy::FormCreate()
{
    for (const auto& t : ReadAccountTypes(m_dm.conZt))
        cboTp->addItem(ListItem(t.first, t.second));
    // Index 0 is debit and 1 credit; LoadAccount maps J to 0, and Record maps the debit text back
    // to J and anything else to D.
    cboFx->addItems({QStringLiteral("借"), QStringLiteral("贷")});
    // Each book style's code is its index, so LoadAccount can select it by the stored number.
    for (int n = 0; n < int(BookStyleNames.size()); ++n)
        cboZb->addItem(ListItem(QString::number(n), BookStyleNames[n]));
    // The blank first entry means no currency; LoadAccount searches from index 1.
    cboBb->addItem(QString());
    for (const auto& c : ReadCurrencyNames(m_dm.conZt))
        cboBb->addItem(ListItem(c.first, c.second));
    for (const auto& t : ReadHsTypeNames(m_dm.conZt)) {
        auto* item = new QListWidgetItem(ListItem(t.first, t.second), lstHs);
        // Items are checkable and start unchecked; the checked ones form the hscode list.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // All three boxes start unchecked, so these calls disable their dependent fields.
    chkQtyClick();
    chkFcClick();
    chkHsClick();
}

void TfrmKmzdMdy::chkQtyClick()
{
    lblQty->setEnabled(chkQty->isChecked());
    edtQty->setEnabled(chkQty->isChecked());
}

void TfrmKmzdMdy::chkFcClick()
{
    lblFc->setEnabled(chkFc->isChecked());
    cboBb->setEnabled(chkFc->isChecked());
    chkTh->setEnabled(chkFc->isChecked());
}

void TfrmKmzdMdy::chkHsClick() { lstHs->setEnabled(chkHs->isChecked()); }

void TfrmKmzdMdy::SelectType(const QString& tpcode)
{
    for (int i = 0; i < cboTp->count(); ++i)
        if (CodeOfListItem(cboTp->itemText(i)) == tpcode) {
            cboTp->setCurrentIndex(i);
            return;
        }
}

void TfrmKmzdMdy::LoadAccount(const QString& code)
{
    const AccountRecord r = ReadAccount(m_dm.conZt, code);
    edtName->setText(r.kmname);
    edtHp->setText(r.hlpcode);
    SelectType(r.kmtype);
    // Any direction other than J shows as credit.
    cboFx->setCurrentIndex(r.fx == QLatin1String("J") ? 0 : 1);
    const int zb = r.zbtype.toInt();
    // A non-number or out-of-range book type falls back to the first style, e.g. 7 with three
    // styles selects index 0.
    cboZb->setCurrentIndex(zb >= 0 && zb < cboZb->count() ? zb : 0);
    chkCash->setChecked(r.iscash);
    chkBank->setChecked(r.isbank);
    chkQty->setChecked(r.isqty);
    chkFc->setChecked(r.isfc);
    chkTh->setChecked(r.sfth);
    edtQty->setText(r.qtydw);
    // An empty currency code keeps the current entry; otherwise the matching entry is selected,
    // and nothing changes if none matches.
    if (!r.fcdw.isEmpty()) {
        for (int i = 1; i < cboBb->count(); ++i)
            if (CodeOfListItem(cboBb->itemText(i)) == r.fcdw)
                cboBb->setCurrentIndex(i);
    }
    // Every item is cleared first so a reused dialog shows no leftover checks; then hscode, e.g.
    // 01,03, checks the items coded 01 and 03 and ignores unknown codes.
    chkHs->setChecked(false);
    for (int i = 0; i < lstHs->count(); ++i)
        lstHs->item(i)->setCheckState(Qt::Unchecked);
    if (!r.hscode.isEmpty()) {
        chkHs->setChecked(true);
        const QStringList codes = r.hscode.split(',');
        for (int i = 0; i < lstHs->count(); ++i)
            if (codes.contains(CodeOfListItem(lstHs->item(i)->text())))
                lstHs->item(i)->setCheckState(Qt::Checked);
    }
    // These calls cover flags whose setChecked changed nothing and so sent no signal.
    chkQtyClick();
    chkFcClick();
    chkHsClick();
}

QString TfrmKmzdMdy::CheckedHsTypes() const
{
    QStringList codes;
    for (int i = 0; i < lstHs->count(); ++i)
        if (lstHs->item(i)->checkState() == Qt::Checked)
            codes << CodeOfListItem(lstHs->item(i)->text());
    // Codes come in list order, comma-joined like the stored hscode; none checked gives an empty
    // string.
    return codes.join(',');
}

AccountRecord TfrmKmzdMdy::Record() const
{
    AccountRecord r;
    r.kmcode = edtCode->text();
    r.kmname = edtName->text();
    r.hlpcode = edtHp->text();
    r.kmtype = CodeOfListItem(cboTp->currentText());
    r.fx = cboFx->currentText() == QStringLiteral("借") ? QStringLiteral("J") : QStringLiteral("D");
    r.zbtype = CodeOfListItem(cboZb->currentText());
    r.iscash = chkCash->isChecked();
    r.isbank = chkBank->isChecked();
    r.isqty = chkQty->isChecked();
    r.isfc = chkFc->isChecked();
    r.sfth = chkTh->isChecked();
    // Fields behind an unchecked flag are saved empty, even if text was typed before unchecking.
    r.qtydw = r.isqty ? edtQty->text() : QString();
    r.fcdw = r.isfc ? CodeOfListItem(cboBb->currentText()) : QString();
    // With the item flag on but nothing ticked, hscode is also empty, which is why btnYesClick
    // passes the flag itself to the check.
    r.hscode = chkHs->isChecked() ? CheckedHsTypes() : QString();
    return r;
}

void TfrmKmzdMdy::btnYesClick()
{
    const bool adding = Mode == 1;
    const AccountRecord rec = Record();
    try {
        const QList<AccountMessage> refusals =
            CheckAccountSave(m_dm.conZt, m_dm.session.CodeLayout, adding, OrigCode, rec, chkHs->isChecked());
        // Every refusal is shown, each with its own caption, before returning without a save.
        if (!refusals.isEmpty()) {
            for (const AccountMessage& m : refusals)
                Messages::Refuse(this, m.text, m.caption);
            return;
        }
        SaveAccount(m_dm.conZt, m_dm.session.CodeLayout, adding, OrigCode, rec);
    } catch (const DbError& e) {
        // A database error shows its message inside the failure text; any other VelmarError is
        // shown as a refusal.
        Messages::Error(this, QStringLiteral("保存失败(") + e.message() + ')');
        return;
    } catch (const VelmarError& e) {
        Messages::Refuse(this, e.message()); // the parent came into use or has a balance
        return;
    }
    Messages::Info(this, QStringLiteral("保存成功"));
    // A modify closes with accept, which OpenModifyDialog reads as success.
    if (!adding) {
        accept();
        return;
    }
    // An add stays open for the next account: the code advances to the next sibling and the name
    // is cleared, while the other fields keep their values.
    edtCode->setText(NextSiblingCode(m_dm.session.CodeLayout, rec.kmcode));
    edtName->clear();
    edtCode->setFocus();
}
