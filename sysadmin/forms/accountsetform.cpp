/*
 * Builds the dialog that collects a new or existing account set's settings. Its first tab holds
 * code, name, supervisor, subject levels and company, and its second holds voucher-type presets
 * plus a grid of custom names. The grid's delegate never writes names itself: it hands each edit
 * to PostName, which checks the name with SysAdmin::VoucherTypeRowRefusal and then stores it,
 * removes a blank new row, or reports the refusal once the editor has closed. Input reads every
 * widget into one AccountSetInput; the start date and accounting-system boxes exist only when
 * creating.
 */
#include "sysadmin/forms/accountsetform.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "common/widgets/fitcolumn.h"
#include "common/errors.h"
#include "common/routines.h"
#include "common/widgets/dialogrow.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "sysadmin/dmmain.h"

namespace {

// The cap on a voucher type name, enforced by the editor's maxLength and by the truncation in
// SetNames.
constexpr int VoucherTypeNameLength = 10;

// Posts a name through the grid, which may refuse it. Refusals are shown after
// the editor has closed, so that the message box does not close it a second time.
class VoucherTypeDelegate : public QStyledItemDelegate {
public:
    // Parented to the grid, so it is deleted together with it.
    explicit VoucherTypeDelegate(VoucherTypeGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* e = new QLineEdit(parent);
        e->setMaxLength(VoucherTypeNameLength);
        e->setFrame(false);
        return e;
    }

    // isModified tells PostName whether anything was typed, which is how an untouched new row is
    // told apart from a name cleared on purpose.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        auto* e = static_cast<QLineEdit*>(editor);
        m_grid->PostName(index.row(), e->text(), e->isModified());
    }

private:
    VoucherTypeGrid* m_grid;
};

} // namespace

// ---- VoucherTypeGrid ----

VoucherTypeGrid::VoucherTypeGrid(QWidget* parent) : QTableWidget(0, 1, parent)
{
    setHorizontalHeaderLabels({QStringLiteral("类型名称")});
    setColumnWidth(0, 90);
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->setDefaultSectionSize(22);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new VoucherTypeDelegate(this));
}

// Rows with no item or empty text are skipped, so a blank row just appended is neither counted nor
// saved.
QStringList VoucherTypeGrid::Names() const
{
    QStringList names;
    for (int r = 0; r < rowCount(); ++r) {
        const QString t = item(r, 0) ? item(r, 0)->text() : QString();
        if (!t.isEmpty())
            names << t;
    }
    return names;
}

// Replaces all rows; a 12-character name keeps only its first 10. The first row becomes current,
// so the grid opens with a selection.
void VoucherTypeGrid::SetNames(const QStringList& names)
{
    setRowCount(0);
    for (const QString& n : names) {
        const int r = rowCount();
        insertRow(r);
        setItem(r, 0, new QTableWidgetItem(n.left(VoucherTypeNameLength)));
    }
    if (rowCount() > 0)
        setCurrentCell(0, 0);
}

bool VoucherTypeGrid::AppendRow()
{
    // The refusal is judged on the count of named rows only, since Names drops blanks.
    const QString refusal = SysAdmin::VoucherTypeAppendRefusal(int(Names().size()));
    if (!refusal.isEmpty()) {
        Messages::Error(this, refusal);
        return false;
    }
    // A new row still unnamed is the one to fill in.
    for (int r = 0; r < rowCount(); ++r) {
        if (!item(r, 0) || item(r, 0)->text().isEmpty()) {
            setCurrentCell(r, 0);
            editItem(item(r, 0));
            return true;
        }
    }
    const int r = rowCount();
    insertRow(r);
    setItem(r, 0, new QTableWidgetItem);
    setCurrentCell(r, 0);
    editItem(item(r, 0));
    return true;
}

void VoucherTypeGrid::DeleteCurrentRow()
{
    if (currentRow() >= 0)
        removeRow(currentRow());
}

// Returns true only when the name was stored. A row without an item is left untouched and reports
// false.
bool VoucherTypeGrid::PostName(int row, const QString& name, bool edited)
{
    QTableWidgetItem* it = item(row, 0);
    if (!it)
        return false;
    const QString refusal = SysAdmin::VoucherTypeRowRefusal(name);
    if (refusal.isEmpty()) {
        it->setText(name);
        return true;
    }
    // The row may be gone by the time the event loop comes back here.
    const QPersistentModelIndex at(indexFromItem(it));
    if (!edited && it->text().isEmpty()) {
        // Added and left without a word: not a row at all.
        QTimer::singleShot(0, this, [this, at] {
            if (at.isValid() && at.data().toString().isEmpty())
                removeRow(at.row());
        });
        return false;
    }
    // After the message the same row is made current and reopened for editing, so the user
    // corrects it in place. A row removed meanwhile is skipped.
    QTimer::singleShot(0, this, [this, at, refusal] {
        Messages::Error(this, refusal);
        if (at.isValid()) {
            setCurrentIndex(at);
            edit(at);
        }
    });
    return false;
}

void VoucherTypeGrid::keyPressEvent(QKeyEvent* e)
{
    // The shortcuts apply only outside editing, so Delete and Down keep their usual meaning inside
    // the line editor. Down on the last row appends a row instead of stopping.
    if (state() != QAbstractItemView::EditingState) {
        if (e->key() == Qt::Key_Insert || (e->key() == Qt::Key_Down && currentRow() == rowCount() - 1)) {
            AppendRow();
            return;
        }
        if (e->key() == Qt::Key_Delete && (e->modifiers() & Qt::ControlModifier)) {
            DeleteCurrentRow();
            return;
        }
    }
    QTableWidget::keyPressEvent(e);
}

void DropDownComboBox::showPopup()
{
    // Runs before the list opens, so the callback can refill the items shown.
    if (OnDropDown)
        OnDropDown();
    QComboBox::showPopup();
}

// ---- AccountSetForm ----

AccountSetForm::AccountSetForm(TdmSys& dm, bool creating, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    // A fixed dialog with title bar and close button only.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    // ---- 基本信息 ----
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    edtCode = new QLineEdit(TabSheet1);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    // Anything may be typed: a code that is not all digits is refused on saving
    // with the reason, rather than losing characters silently while typing.
    FitToColumn(edtCode, "ztparam", "ztcode");
    edtName = FitToColumn(new QLineEdit(TabSheet1), "ztparam", "ztname");
    edtName->setObjectName(QStringLiteral("edtName"));
    cboMaster = new QComboBox(TabSheet1);
    cboMaster->setObjectName(QStringLiteral("cboMaster"));
    edtKmjs = new QSpinBox(TabSheet1);
    edtKmjs->setObjectName(QStringLiteral("edtKmjs"));
    // Up to six levels, matching the six length boxes; the default of 3 pairs with the initial
    // lengths 3, 2, 2.
    edtKmjs->setRange(1, 6);
    edtKmjs->setValue(3);
    // When editing an existing set these two widgets are not created, and Input tests them before
    // reading.
    if (creating) {
        edtStart = new QDateEdit(QDate::currentDate(), TabSheet1);
        edtStart->setObjectName(QStringLiteral("edtStart"));
        edtStart->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edtStart->setCalendarPopup(true);
        cboClass = new DropDownComboBox(TabSheet1);
        cboClass->setObjectName(QStringLiteral("cboClass"));
    }
    // Lengths for levels one to three, with zero for the unused levels four to six.
    const int initial[6] = {3, 2, 2, 0, 0, 0};
    auto* levels = new QHBoxLayout;
    levels->setSpacing(4);
    for (int k = 0; k < 6; ++k) {
        edtLevel[k] = new QSpinBox(TabSheet1);
        edtLevel[k]->setObjectName(QStringLiteral("edt%1").arg(k + 1));
        edtLevel[k]->setRange(0, 10);
        edtLevel[k]->setValue(initial[k]);
        edtLevel[k]->setMinimumWidth(52);
        levels->addWidget(edtLevel[k]);
    }
    levels->addStretch();
    edtDw = FitToColumn(new QLineEdit(TabSheet1), "params", "pvalue");
    edtDw->setObjectName(QStringLiteral("edtDw"));
    chkSame = new QCheckBox(QStringLiteral("是否允许本人审核凭证"), TabSheet1);
    chkSame->setObjectName(QStringLiteral("chkSame"));

    auto* g = new QGridLayout(TabSheet1);
    g->setHorizontalSpacing(10);
    g->setVerticalSpacing(10);
    auto label = [&](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, TabSheet1);
        l->setBuddy(buddy);
        return l;
    };
    g->addWidget(label(QStringLiteral("帐套编号"), edtCode), 0, 0);
    g->addWidget(edtCode, 0, 1);
    g->addWidget(label(QStringLiteral("帐套名称"), edtName), 0, 2);
    g->addWidget(edtName, 0, 3);
    g->addWidget(label(QStringLiteral("帐套主管"), cboMaster), 1, 0);
    g->addWidget(cboMaster, 1, 1);
    if (creating) {
        g->addWidget(label(QStringLiteral("启用日期"), edtStart), 1, 2);
        g->addWidget(edtStart, 1, 3);
    }
    g->addWidget(label(QStringLiteral("科目分级"), edtKmjs), 2, 0);
    g->addWidget(edtKmjs, 2, 1);
    if (creating) {
        g->addWidget(label(QStringLiteral("会计制度"), cboClass), 2, 2);
        g->addWidget(cboClass, 2, 3);
    }
    g->addWidget(label(QStringLiteral("各级长度"), edtLevel[0]), 3, 0);
    g->addLayout(levels, 3, 1, 1, 3);
    g->addWidget(label(QStringLiteral("单位名称"), edtDw), 4, 0);
    g->addWidget(edtDw, 4, 1, 1, 3);
    g->addWidget(chkSame, 5, 1, 1, 3);
    g->setColumnMinimumWidth(1, 150);
    g->setColumnMinimumWidth(3, 190);
    g->setRowStretch(6, 1);
    PageControl1->addTab(TabSheet1, QStringLiteral("基本信息"));

    // ---- 凭证类型 ----
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    rgPzType = new QGroupBox(QStringLiteral("凭证类型"), TabSheet2);
    rgPzType->setObjectName(QStringLiteral("rgPzType"));
    rgPzTypeButtons = new QButtonGroup(this);
    auto* rl = new QVBoxLayout(rgPzType);
    const QStringList captions = SysAdmin::VoucherTypePresetCaptions();
    for (int i = 0; i < captions.size(); ++i) {
        auto* rb = new QRadioButton(captions[i], rgPzType);
        rb->setObjectName(QStringLiteral("rgPzType%1").arg(i));
        rgPzTypeButtons->addButton(rb, i);
        rl->addWidget(rb);
    }
    rl->addStretch();
    rgPz = new QGroupBox(QStringLiteral("凭证类型"), TabSheet2);
    rgPz->setObjectName(QStringLiteral("rgPz"));
    DBGridEh1 = new VoucherTypeGrid(rgPz);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    auto* pl = new QVBoxLayout(rgPz);
    pl->addWidget(DBGridEh1);
    auto* hint = new QLabel(QStringLiteral("↓ 或 Insert 增加，Ctrl+Delete 删除"), rgPz);
    hint->setStyleSheet(QStringLiteral("color: gray"));
    pl->addWidget(hint);
    auto* tl = new QHBoxLayout(TabSheet2);
    tl->addWidget(rgPzType, 1);
    tl->addWidget(rgPz, 1);
    PageControl1->addTab(TabSheet2, QStringLiteral("凭证类型"));

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(PageControl1);
    lay->addLayout(OkCancelRow(this, btnOk, btnCancel));
    // The dialog size follows its layout, so showing or hiding the custom grid resizes the window.
    lay->setSizeConstraint(QLayout::SetFixedSize);

    connect(rgPzTypeButtons, &QButtonGroup::idClicked, this, Guard::Slot(this, &AccountSetForm::rgPzTypeClick));
    connect(btnOk, &QPushButton::clicked, this, Guard::Slot(this, &AccountSetForm::btnOkClick));

    // Operators, from the system database.
    try {
        cboMaster->addItems(SysAdmin::OperatorNames(m_dm.conSys));
    } catch (const VelmarError& e) {
        Messages::Error(this, e.message());
    }
    // Preset 1 is chosen by default and the grid is seeded with one name; SetPzTypeIndex also sets
    // the grid's visibility.
    SetPzTypeIndex(1);
    DBGridEh1->SetNames({QStringLiteral("记帐")});
    PageControl1->setCurrentIndex(0);
}

int AccountSetForm::PzTypeIndex() const { return rgPzTypeButtons->checkedId(); }

void AccountSetForm::SetPzTypeIndex(int index)
{
    // An index with no button falls back to the first preset.
    QAbstractButton* b = rgPzTypeButtons->button(index);
    if (!b)
        b = rgPzTypeButtons->button(0);
    b->setChecked(true);
    rgPzTypeClick();
}

// The custom-name grid is shown only while the custom preset is chosen.
void AccountSetForm::rgPzTypeClick() { rgPz->setVisible(PzTypeIndex() == SysAdmin::CustomVoucherTypePreset); }

SysAdmin::AccountSetInput AccountSetForm::Input() const
{
    SysAdmin::AccountSetInput in;
    in.code = edtCode->text();
    in.name = edtName->text();
    in.master = cboMaster->currentText();
    if (edtStart)
        in.start = edtStart->date();
    in.levels = edtKmjs->value();
    for (int k = 0; k < 6; ++k)
        in.lengths[k] = edtLevel[k]->value();
    if (cboClass)
        in.clsid = CodeOfListItem(cboClass->currentText()).toInt();
    in.company = edtDw->text();
    in.selfReview = chkSame->isChecked();
    in.pzType = PzTypeIndex();
    // The custom names are gathered whatever preset is chosen.
    in.customTypes = DBGridEh1->Names();
    return in;
}

void AccountSetForm::keyPressEvent(QKeyEvent* e)
{
    // Enter with no modifier clicks a focused button. Inside the voucher grid it is swallowed.
    // Anywhere else it moves focus to the next field, as Tab does, instead of reaching QDialog's
    // default handling.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
        QWidget* w = focusWidget();
        if (auto* b = qobject_cast<QPushButton*>(w)) {
            b->click();
            return;
        }
        if (w && DBGridEh1->isAncestorOf(w))
            return;
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(e);
}
