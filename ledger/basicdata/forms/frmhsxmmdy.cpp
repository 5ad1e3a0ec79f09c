#include "ledger/basicdata/forms/frmhsxmmdy.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/widgets/fitcolumn.h"
#include "common/errors.h"
#include "common/routines.h"
#include "common/widgets/dialogrow.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "common/widgets/savepath.h"
#include "ledger/basicdata/hsitems.h"
#include "ledger/shell/ledgercontext.h"

namespace {
// Values are typed in place; the code row takes digits only, and Enter in a
// value goes on to the next row.
class ValueDelegate : public QStyledItemDelegate {
public:
    ValueDelegate(TfrmHsxmMdy* form, QObject* parent) : QStyledItemDelegate(parent), m_form(form) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        auto* e = new QLineEdit(parent);
        e->setFrame(false);
        if (index.row() == 0)
            e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
        // Code, name, then the type's own fields and the note, all of one width.
        FitToColumn(e, "zz_hsxm", index.row() == 0 ? "hscode" : index.row() == 1 ? "hsname" : "mm");
        e->installEventFilter(m_form);
        return e;
    }

private:
    TfrmHsxmMdy* m_form;
};
} // namespace

TfrmHsxmMdy::TfrmHsxmMdy(const LedgerContext& ctx, QWidget* parent) : QDialog(parent), m_dm(ctx)
{
    setObjectName(QStringLiteral("TfrmHsxmMdy"));
    setWindowTitle(QStringLiteral("核算项目"));
    grid = new QTableWidget(0, 2, this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setHorizontalHeaderLabels({QStringLiteral("数据名称"), QStringLiteral("数据内容")});
    grid->verticalHeader()->hide();
    grid->setColumnWidth(0, 97);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked
                          | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    grid->setItemDelegateForColumn(1, new ValueDelegate(this, grid));
    grid->installEventFilter(this);

    QHBoxLayout* buttons = OkCancelRow(this, btnYes, btnCancel, SaveRow());

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(grid, 1);
    lay->addLayout(buttons);
    connect(btnYes, &QPushButton::clicked, this, Guard::Slot(this, &TfrmHsxmMdy::btnYesClick));
    resize(320, 360);
}

void TfrmHsxmMdy::FillItemRows()
{
    QStringList captions{QStringLiteral("项目代码"), QStringLiteral("项目项目名称")};
    for (const auto& f : ReadHsFields(m_dm.conZt, TypeCode))
        captions << f.second;
    captions << QStringLiteral("备注");
    grid->setRowCount(0);
    grid->setRowCount(int(captions.size()));
    const QBrush keyBackground = palette().brush(QPalette::ToolTipBase);
    for (int r = 0; r < captions.size(); ++r) {
        auto* key = new QTableWidgetItem(captions[r]);
        key->setFlags(Qt::ItemIsEnabled);
        key->setBackground(keyBackground);
        grid->setItem(r, 0, key);
        grid->setItem(r, 1, new QTableWidgetItem(QString()));
    }
    grid->setCurrentCell(0, 1);
}

void TfrmHsxmMdy::LoadItem(const QString& code)
{
    const HsItemRecord it = ReadHsItem(m_dm.conZt, TypeCode, code);
    const int n = grid->rowCount();
    if (n < 3)
        return;
    SetValue(0, it.hscode);
    SetValue(1, it.hsname);
    for (int i = 2; i < n - 1; ++i)
        SetValue(i, it.fields.value(i - 2));
    SetValue(n - 1, it.mm);
}

QString TfrmHsxmMdy::Value(int row) const
{
    const QTableWidgetItem* it = grid->item(row, 1);
    return it ? it->text() : QString();
}

void TfrmHsxmMdy::SetValue(int row, const QString& value)
{
    if (QTableWidgetItem* it = grid->item(row, 1))
        it->setText(value);
}

void TfrmHsxmMdy::PostPendingEdit()
{
    if (QWidget* editor = grid->indexWidget(grid->currentIndex())) {
        QAbstractItemDelegate* d = grid->itemDelegateForColumn(grid->currentColumn());
        emit d->commitData(editor);
        emit d->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void TfrmHsxmMdy::NextRow()
{
    PostPendingEdit();
    const int next = grid->currentRow() + 1;
    if (next < grid->rowCount())
        grid->setCurrentCell(next, 1);
}

bool TfrmHsxmMdy::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            NextRow();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TfrmHsxmMdy::btnYesClick()
{
    PostPendingEdit();
    const int n = grid->rowCount();
    const bool adding = Mode == 1;
    HsItemRecord rec;
    rec.tpcode = TypeCode;
    rec.hscode = Value(0);
    rec.hsname = Value(1);
    for (int i = 2; i < n - 1; ++i)
        rec.fields << Value(i);
    rec.mm = n >= 3 ? Value(n - 1) : QString();
    SavePath::Save(
        this, adding,
        [&] {
            return SavePath::Refused(
                CheckHsItemSave(m_dm.conZt, adding, TypeCode, OrigItemCode, rec.hscode, rec.hsname));
        },
        [&] { SaveHsItem(m_dm.conZt, adding, OrigItemCode, rec); },
        [&] {
            try {
                SetValue(0, NextHsItemCode(m_dm.conZt, TypeCode));
            } catch (const VelmarError&) {
                SetValue(0, QString());
            }
            SetValue(1, QString());
            grid->setCurrentCell(0, 1);
        });
}
