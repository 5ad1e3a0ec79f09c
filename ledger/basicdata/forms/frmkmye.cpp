#include "ledger/basicdata/forms/frmkmye.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include "common/errors.h"
#include "common/routines.h"
#include "common/widgets/gridprint.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "common/widgets/vgrid.h"
#include "ledger/basicdata/forms/balancecells.h"
#include "ledger/basicdata/forms/frmkmyehs.h"
#include "ledger/shell/ledgercontext.h"

// ---- model ---------------------------------------------------------------------------

OpeningRowsModel::OpeningRowsModel(QObject* parent) : QAbstractTableModel(parent) {}

void OpeningRowsModel::setRowsList(QList<OpeningRow> r)
{
    bool sameAccounts = r.size() == rows.size();
    for (qsizetype i = 0; sameAccounts && i < r.size(); ++i)
        sameAccounts = r[i].kmcode == rows[i].kmcode;
    if (sameAccounts) {
        // The view keeps its current cell and any editor it is closing.
        rows = std::move(r);
        if (!rows.isEmpty())
            emit dataChanged(index(0, 0), index(int(rows.size()) - 1, ColumnCount - 1));
        return;
    }
    beginResetModel();
    rows = std::move(r);
    endResetModel();
}

namespace {
double valueOf(const OpeningValues& v, int column)
{
    switch (column) {
    case OpeningRowsModel::Jje: return v.jje;
    case OpeningRowsModel::Jsl: return v.jsl;
    case OpeningRowsModel::Dje: return v.dje;
    default: return v.dsl;
    }
}
} // namespace

QVariant OpeningRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const OpeningRow& r = rows.at(index.row());
    const int c = index.column();
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (c) {
        case KmCode: return r.kmcode;
        case KmName: return r.kmname;
        case Fx: return r.fx;
        case HsCode2: return r.hscode2;
        default: return valueOf(r.v, c);
        }
    }
    if (role == Qt::BackgroundRole) {
        const QPalette p = QGuiApplication::palette();
        if (c <= Fx)
            return p.color(QPalette::ToolTipBase);
        // Accounts with sub-accounts hold sums, not entries: they look like buttons, not paper.
        return r.havechild ? p.color(QPalette::Button) : p.color(QPalette::Base);
    }
    return {};
}

bool OpeningRowsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    OpeningValues v = rows.at(index.row()).v;
    double* field[] = {&v.jje, &v.jsl, &v.dje, &v.dsl};
    *field[index.column() - Jje] = value.toDouble();
    return commit && commit(index.row(), v);
}

Qt::ItemFlags OpeningRowsModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && !ReadOnly && index.column() >= Jje && index.column() <= Dsl && !rows.at(index.row()).havechild)
        f |= Qt::ItemIsEditable;
    return f;
}

// ---- window --------------------------------------------------------------------------

TfrmKmye::TfrmKmye(const LedgerContext& ctx, QWidget* parent) : MdiChildForm(parent), m_dm(ctx)
{
    setObjectName(QStringLiteral("TfrmKmye"));
    setWindowTitle(QStringLiteral("期初余额"));

    btnCheck = addToolAction("btnCheck", QStringLiteral("平衡校验"), QStyle::SP_DialogHelpButton);
    btnOk = addToolAction("btnOk", QStringLiteral("确定"), QStyle::SP_DialogApplyButton);
    btnPrint = addToolAction("btnPrint", QStringLiteral("打印"), QStyle::SP_FileDialogDetailedView);
    btnClose = addToolAction("btnClose", QStringLiteral("退出"), QStyle::SP_DialogCloseButton);
    connect(btnCheck, &QAction::triggered, this, Guard::Slot(this, [this] { btnCheckClick(); }));
    connect(btnOk, &QAction::triggered, this, Guard::Slot(this, [this] { btnOkClick(); }));
    connect(btnPrint, &QAction::triggered, this, Guard::Slot(this, [this] { btnPrintClick(); }));
    connect(btnClose, &QAction::triggered, this, [this] { CloseMdiChild(this); });

    auto* header = new QFrame(this);
    pnlHeader = header;
    header->setObjectName(QStringLiteral("pnlHeader"));
    header->setFrameShape(QFrame::StyledPanel);
    auto* title = new QLabel(QStringLiteral("科目余额"), header);
    QFont big = title->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.5);
    title->setFont(big);
    title->setAlignment(Qt::AlignCenter);
    cboType = new QComboBox(header);
    cboType->setObjectName(QStringLiteral("cboType"));
    cboType->setMinimumWidth(180);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(new QLabel(QStringLiteral("请选择科目类别："), header));
    typeRow->addWidget(cboType);
    typeRow->addStretch();
    auto* headerLay = new QVBoxLayout(header);
    headerLay->addWidget(title);
    headerLay->addLayout(typeRow);

    grid = new VGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    const QString format = QStringLiteral("0.00;;#");
    GridColumn hs = GridColumn::Text(QStringLiteral("核算项目"), 60);
    hs.Align = Qt::AlignCenter;
    grid->setColumns({GridColumn::Text(QStringLiteral("科        目|代  码"), 104),
                      GridColumn::Text(QStringLiteral("科        目|名      称"), 281),
                      GridColumn::Text(QStringLiteral("科        目|方向"), 55),
                      GridColumn::Number(QStringLiteral("借      方|金  额"), 100, format),
                      GridColumn::Number(QStringLiteral("借      方|数  量"), 100, format),
                      GridColumn::Number(QStringLiteral("贷      方|金  额"), 100, format),
                      GridColumn::Number(QStringLiteral("贷      方|数  量"), 100, format), hs});
    tmp = new OpeningRowsModel(this);
    tmp->setObjectName(QStringLiteral("tmp"));
    tmp->commit = [this](int row, const OpeningValues& v) { return storeRow(row, v); };
    grid->setModel(tmp);
    QTableView* view = grid->view();
    // The grid fills the window's width: the name column takes what is left.
    view->horizontalHeader()->setSectionResizeMode(OpeningRowsModel::KmName, QHeaderView::Stretch);
    view->setSelectionBehavior(QAbstractItemView::SelectItems);
    view->setItemDelegate(new BalanceCellDelegate(grid));
    EnterMovesToNextCell(view);
    connect(view, &QAbstractItemView::clicked, this, Guard::Slot(this, &TfrmKmye::gridCellClick));

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(header);
    lay->addWidget(grid, 1);

    EditItemBalances = [this](const QString& kmcode, const QString& hsTypes) {
        TfrmKmyeHs dlg(m_dm, this);
        dlg.AccountCode = kmcode;
        dlg.HsTypes = hsTypes;
        return dlg.exec() == QDialog::Accepted;
    };
    connect(cboType, &QComboBox::currentIndexChanged, this, Guard::Slot(this, [this] { cboTypeChange(); }));
    FormCreate();
    resize(980, 560);
}

void TfrmKmye::FormCreate()
{
    LoadKmTypes();
    cboTypeChange();
    const bool open = OpeningEntryOpen(m_dm.conZt);
    btnOk->setEnabled(open);
    setReadOnly(!open);
}

void TfrmKmye::LoadKmTypes()
{
    const QSignalBlocker block(cboType);
    cboType->clear();
    for (const auto& [code, name] : ::LoadKmTypes(m_dm.conZt))
        cboType->addItem(ListItem(code, name));
    if (cboType->count() > 0)
        cboType->setCurrentIndex(0);
}

void TfrmKmye::cboTypeChange()
{
    const QString type = CodeOfListItem(cboType->currentText());
    tmp->setRowsList(LoadOpeningRows(m_dm.conZt, m_dm.session.AccountYear, type, m_dm.session.CodeLayout));
    if (tmp->rowCount() > 0)
        grid->view()->setCurrentIndex(tmp->index(0, OpeningRowsModel::Jje));
}

void TfrmKmye::reload(const QString& kmcode, int column)
{
    const QString type = CodeOfListItem(cboType->currentText());
    tmp->setRowsList(LoadOpeningRows(m_dm.conZt, m_dm.session.AccountYear, type, m_dm.session.CodeLayout));
    for (int r = 0; r < tmp->rowCount(); ++r)
        if (tmp->rows.at(r).kmcode == kmcode) {
            if (grid->view()->currentIndex().row() != r)
                grid->view()->setCurrentIndex(tmp->index(r, column));
            break;
        }
}

bool TfrmKmye::storeRow(int row, const OpeningValues& values)
{
    const QString code = tmp->rows.at(row).kmcode;
    return Guard::Value(this, false, [&] {
        const bool written = SaveOpeningBalance(m_dm.conZt, m_dm.session.CodeLayout, m_dm.session.AccountYear, code, values);
        if (written)
            reload(code, grid->view()->currentIndex().column());
        return written;
    });
}

void TfrmKmye::setReadOnly(bool readOnly)
{
    tmp->ReadOnly = readOnly;
    grid->view()->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                                           : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                                 | QAbstractItemView::AnyKeyPressed);
}

void TfrmKmye::gridCellClick(const QModelIndex& index)
{
    if (!index.isValid() || index.column() != OpeningRowsModel::HsCode2 || tmp->ReadOnly)
        return;
    const OpeningRow r = tmp->rows.at(index.row());
    if (r.hscode2 != QLatin1String("Y") || r.havechild)
        return;
    if (EditItemBalances && EditItemBalances(r.kmcode, r.hscode))
        reload(r.kmcode, index.column());
}

void TfrmKmye::btnCheckClick()
{
    Messages::Info(this, OpeningBalancesUnbalanced(m_dm.conZt, m_dm.session) ? QStringLiteral("科目余额不平衡")
                                                                             : QStringLiteral("余额平衡"));
}

void TfrmKmye::btnOkClick()
{
    if (!btnOk->isEnabled() || OpeningBalancesUnbalanced(m_dm.conZt, m_dm.session))
        return;
    if (!Messages::Ask(this, QStringLiteral("确认要结束期初余额录入吗？")))
        return;
    if (!ConfirmOpeningBalances(m_dm.conZt, m_dm.session))
        return;
    btnOk->setEnabled(false);
    setReadOnly(true);
}

void TfrmKmye::btnPrintClick()
{
    GridPrintOptions o;
    o.PageTitle = QStringLiteral("科目余额表");
    o.TitleLine = QStringLiteral("科目类别：") + cboType->currentText();
    PrintGrid(grid, o, this);
}
