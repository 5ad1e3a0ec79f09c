#include "ledger/periodend/forms/frmzzautomdy.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPalette>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include "common/routines.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "common/widgets/vgrid.h"
#include "ledger/basicdata/forms/frmselkm.h"
#include "ledger/shell/ledgercontext.h"

namespace {
bool isToggleColumn(int c)
{
    return c == TransferLinesModel::Dfx || c == TransferLinesModel::Sfx || c == TransferLinesModel::SType;
}
QString sideText(const QString& fx)
{
    return fx == QLatin1String("J") ? QStringLiteral("借") : fx == QLatin1String("D") ? QStringLiteral("贷") : QString();
}
} // namespace

// ---- TransferLinesModel ----------------------------------------------------------------

void TransferLinesModel::setRowsList(QList<TransferDefLine> r)
{
    beginResetModel();
    rows = std::move(r);
    EditRow = -1;
    Appended = false;
    endResetModel();
    emit editStateChanged();
}

int TransferLinesModel::appendLine(const TransferDefLine& line)
{
    const int row = int(rows.size());
    beginInsertRows({}, row, row);
    rows << line;
    endInsertRows();
    Appended = true;
    beginEdit(row);
    return row;
}

bool TransferLinesModel::beginEdit(int row)
{
    if (row < 0 || row >= rows.size())
        return false;
    if (EditRow == row)
        return true;
    if (EditRow >= 0)
        return false; // another line is being edited: it is saved or cancelled first
    EditRow = row;
    emit editStateChanged();
    return true;
}

bool TransferLinesModel::toggle(const QModelIndex& index)
{
    if (!index.isValid() || !isToggleColumn(index.column()) || !beginEdit(index.row()))
        return false;
    TransferDefLine& l = rows[index.row()];
    switch (index.column()) {
    case Dfx: l.dfx = ToggleTransferSide(l.dfx); break;
    case Sfx: l.sfx = ToggleTransferSide(l.sfx); break;
    default: l.stype = NextTransferLineType(l.stype); break;
    }
    emit dataChanged(index, index);
    return true;
}

QVariant TransferLinesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows.size())
        return {};
    const TransferDefLine& l = rows.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (index.column()) {
        case Brief: return l.brief;
        case KmCode: return l.kmcode;
        case HsCode: return l.hscode;
        case Dfx: return sideText(l.dfx);
        case SKmCode: return l.skmcode;
        case Sfx: return sideText(l.sfx);
        case SType: return TransferLineTypeName(l.stype);
        case SValue:
            if (role == Qt::EditRole)
                return QString::number(l.svalue, 'g', 12);
            return IsZeroQuantity(l.svalue) ? QString() : QString::number(l.svalue, 'g', 12);
        default: return {};
        }
    }
    if (role == Qt::BackgroundRole && isToggleColumn(index.column()))
        return QGuiApplication::palette().color(QPalette::ToolTipBase);
    if (role == Qt::TextAlignmentRole && index.column() == SValue)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

bool TransferLinesModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable) || !beginEdit(index.row()))
        return false;
    TransferDefLine& l = rows[index.row()];
    const QString text = value.toString().trimmed();
    switch (index.column()) {
    case Brief: l.brief = value.toString(); break;
    case KmCode: l.kmcode = text; break;
    case HsCode: l.hscode = text; break;
    case SKmCode: l.skmcode = text; break;
    case SValue: {
        bool ok = false;
        const double v = text.isEmpty() ? 0 : text.toDouble(&ok);
        if (!text.isEmpty() && !ok)
            return false;
        l.svalue = v;
        break;
    }
    default: return false;
    }
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags TransferLinesModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const bool otherLineEdited = EditRow >= 0 && EditRow != index.row();
    if (!isToggleColumn(index.column()) && !otherLineEdited)
        f |= Qt::ItemIsEditable;
    return f;
}

// ---- TfrmZzAutoMdy -----------------------------------------------------------------------

TfrmZzAutoMdy::TfrmZzAutoMdy(const LedgerContext& ctx, int pid, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                  | Qt::WindowMaximizeButtonHint)
    , m_dm(ctx)
    , m_pid(pid)
{
    setObjectName(QStringLiteral("TfrmZzAutoMdy"));
    setWindowTitle(QStringLiteral("转帐分录定义"));

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    auto action = [this](QAction*& a, const char* name, const QString& text, QStyle::StandardPixmap icon) {
        a = new QAction(style()->standardIcon(icon), text, this);
        a->setObjectName(QLatin1String(name));
        ToolBar1->addAction(a);
    };
    action(btnAppend, "btnAppend", QStringLiteral("增加"), QStyle::SP_FileDialogNewFolder);
    action(btnMdy, "btnMdy", QStringLiteral("修改"), QStyle::SP_FileDialogDetailedView);
    action(btnDel, "btnDel", QStringLiteral("删除"), QStyle::SP_TrashIcon);
    ToolBar1->addSeparator();
    action(btnSave, "btnSave", QStringLiteral("保存"), QStyle::SP_DialogSaveButton);
    action(btnCancel, "btnCancel", QStringLiteral("取消"), QStyle::SP_DialogCancelButton);
    ToolBar1->addSeparator();
    action(btnKm, "btnKm", QStringLiteral("科目"), QStyle::SP_FileDialogContentsView);
    action(btnClose, "btnClose", QStringLiteral("退出"), QStyle::SP_DialogCloseButton);

    grid = new VGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    const QString line = QStringLiteral("凭 证 分 录|"), source = QStringLiteral("来 源 科 目|");
    grid->setColumns({GridColumn::Text(line + QStringLiteral("摘要"), 150), GridColumn::Text(line + QStringLiteral("科目代码"), 90),
                      GridColumn::Text(line + QStringLiteral("核算项目代码"), 100), GridColumn::Text(line + QStringLiteral("方向"), 40),
                      GridColumn::Text(source + QStringLiteral("科目代码"), 90), GridColumn::Text(source + QStringLiteral("方向"), 40),
                      GridColumn::Text(source + QStringLiteral("转帐类型"), 64),
                      GridColumn::Number(source + QStringLiteral("数值"), 70, QString())});
    tmp = new TransferLinesModel(this);
    grid->setModel(tmp);
    grid->view()->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                  | QAbstractItemView::AnyKeyPressed);
    grid->view()->installEventFilter(this);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(ToolBar1);
    lay->addWidget(grid, 1);
    resize(760, 360);

    connect(btnAppend, &QAction::triggered, this, Guard::Slot(this, [this] { btnAppendClick(); }));
    connect(btnMdy, &QAction::triggered, this, Guard::Slot(this, [this] { btnMdyClick(); }));
    connect(btnDel, &QAction::triggered, this, Guard::Slot(this, [this] { btnDelClick(); }));
    connect(btnSave, &QAction::triggered, this, Guard::Slot(this, [this] { btnSaveClick(); }));
    connect(btnCancel, &QAction::triggered, this, Guard::Slot(this, [this] { btnCancelClick(); }));
    connect(btnKm, &QAction::triggered, this, Guard::Slot(this, [this] { btnKmClick(); }));
    connect(btnClose, &QAction::triggered, this, &QDialog::reject);
    connect(grid->view(), &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (isToggleColumn(index.column()))
            tmp->toggle(index);
    });
    connect(tmp, &TransferLinesModel::editStateChanged, this, &TfrmZzAutoMdy::UpdateButtons);
    Guard::Run(this, [this] { FormShow(); });
}

void TfrmZzAutoMdy::FormShow(int xh)
{
    const QList<TransferDefLine> lines = TransferDefinitionLines(m_dm.conZt, m_pid);
    int at = int(lines.size()) - 1;
    for (int i = 0; i < lines.size(); ++i)
        if (lines.at(i).xh == xh)
            at = i;
    tmp->setRowsList(lines);
    if (at >= 0)
        grid->view()->setCurrentIndex(tmp->index(at, 0));
}

void TfrmZzAutoMdy::UpdateButtons()
{
    const bool editing = tmp->EditRow >= 0;
    btnAppend->setEnabled(!editing);
    btnMdy->setEnabled(!editing);
    btnSave->setEnabled(editing);
    btnCancel->setEnabled(editing);
}

bool TfrmZzAutoMdy::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == grid->view() && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space) {
        const QModelIndex index = grid->view()->currentIndex();
        if (isToggleColumn(index.column())) {
            tmp->toggle(index);
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TfrmZzAutoMdy::commitEditor()
{
    // A cell still open in its editor hands over what was typed.
    QWidget* w = QApplication::focusWidget();
    if (w && grid->view()->viewport()->isAncestorOf(w))
        QMetaObject::invokeMethod(grid->view(), "commitData", Q_ARG(QWidget*, w));
    grid->view()->setFocus();
}

void TfrmZzAutoMdy::btnAppendClick()
{
    if (tmp->EditRow >= 0)
        return;
    TransferDefLine l;
    l.pid = m_pid;
    l.brief = m_lastBrief;
    const int row = tmp->appendLine(l);
    grid->view()->setCurrentIndex(tmp->index(row, TransferLinesModel::Brief));
    grid->view()->setFocus();
}

void TfrmZzAutoMdy::btnMdyClick()
{
    const int row = grid->view()->currentIndex().row();
    if (tmp->EditRow >= 0 || row < 0)
        return;
    tmp->beginEdit(row);
    grid->view()->edit(grid->view()->currentIndex());
}

void TfrmZzAutoMdy::btnDelClick()
{
    const int row = grid->view()->currentIndex().row();
    if (row < 0 || row >= tmp->rowCount())
        return;
    const bool unsaved = tmp->Appended && tmp->EditRow == row;
    const int xh = tmp->rows.at(row).xh;
    if (!unsaved)
        DeleteTransferLine(m_dm.conZt, m_pid, xh);
    FormShow();
}

bool TfrmZzAutoMdy::btnSaveClick()
{
    commitEditor();
    const int row = tmp->EditRow;
    if (row < 0)
        return true;
    TransferDefLine line = tmp->rows.at(row);
    const QString refusal = SaveTransferLine(m_dm.conZt, m_dm.session.CodeLayout, line, tmp->Appended ? 0 : line.xh);
    if (!refusal.isEmpty()) {
        tmp->rows[row].hscode = line.hscode;
        Messages::Error(this, refusal);
        grid->view()->setCurrentIndex(tmp->index(row, grid->view()->currentIndex().column()));
        return false;
    }
    m_lastBrief = line.brief;
    FormShow(line.xh);
    return true;
}

void TfrmZzAutoMdy::btnCancelClick()
{
    const int row = grid->view()->currentIndex().row();
    const int xh = row >= 0 && row < tmp->rowCount() ? tmp->rows.at(row).xh : 0;
    FormShow(xh);
}

void TfrmZzAutoMdy::btnKmClick()
{
    // For looking codes up only: nothing is taken from the picker.
    TfrmSelKm dlg(m_dm.conZt, m_dm.session.CodeLayout, this);
    dlg.exec();
}

bool TfrmZzAutoMdy::mayClose()
{
    if (tmp->EditRow >= 0 && !btnSaveClick())
        return false;
    if (tmp->rowCount() == 1)
        return Messages::AskBeforeLoss(this, QStringLiteral("至少要有两笔分录，退出后分录将被删除，继续吗？"));
    if (tmp->rowCount() > 1 && tmp->rows.first().brief.trimmed().isEmpty()) {
        Messages::Refuse(this, QStringLiteral("第一笔分录应有摘要"));
        return false;
    }
    return true;
}

void TfrmZzAutoMdy::done(int r)
{
    if (Guard::Value(this, false, [this] { return mayClose(); }))
        QDialog::done(r);
}
