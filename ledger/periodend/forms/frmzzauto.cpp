#include "ledger/periodend/forms/frmzzauto.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "common/errors.h"
#include "common/routines.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "common/widgets/procedureboxes.h"
#include "common/widgets/vgrid.h"
#include "ledger/periodend/forms/frminputdt.h"
#include "ledger/periodend/forms/frmzzautomdy.h"
#include "ledger/periodend/periodprocedures.h"
#include "ledger/shell/ledgercontext.h"

namespace {
constexpr int TypeColumn = 2;
constexpr int ProfitAndLossColumn = 3;
bool togglesOnSpace(int column) { return column == TypeColumn || column == ProfitAndLossColumn; }
}

TfrmZzAuto::TfrmZzAuto(const LedgerContext& ctx, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_dm(ctx)
{
    setObjectName(QStringLiteral("TfrmZzAuto"));
    setWindowTitle(QStringLiteral("自动转帐"));

    GroupBox1 = new QGroupBox(QStringLiteral("自动转帐项目定义"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    grid = new VGrid(GroupBox1);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setColumns({GridColumn::Text(QStringLiteral("序号"), 50), GridColumn::Text(QStringLiteral("摘  要"), 260),
                      GridColumn::Text(QStringLiteral("凭证类型"), 90), GridColumn::Text(QStringLiteral("结转损益"), 70)});
    grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->view()->installEventFilter(this);
    auto* gl = new QVBoxLayout(GroupBox1);
    gl->addWidget(grid);

    auto* buttons = new QVBoxLayout;
    auto button = [&](QPushButton*& b, const char* name, const QString& text) {
        b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
    };
    button(btnExec, "btnExec", QStringLiteral("转帐"));
    button(btnAppend, "btnAppend", QStringLiteral("添加"));
    button(btnMdy, "btnMdy", QStringLiteral("修改"));
    button(btnDel, "btnDel", QStringLiteral("删除"));
    button(btnClose, "btnClose", QStringLiteral("退出"));
    buttons->addStretch();
    auto* lay = new QHBoxLayout(this);
    lay->addWidget(GroupBox1, 1);
    lay->addLayout(buttons);
    resize(630, 360);

    AskDate = [this](QDate& date) {
        return InputDate(this, QStringLiteral("选择日期"), QStringLiteral("请选择凭证日期"), date);
    };
    EditLines = [this](int pid) {
        TfrmZzAutoMdy dlg(m_dm, pid, this);
        dlg.exec();
    };

    connect(btnExec, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnExecClick(); }));
    connect(btnAppend, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnAppendClick(); }));
    connect(btnMdy, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnMdyClick(); }));
    connect(btnDel, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnDelClick(); }));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(grid->view(), &QAbstractItemView::doubleClicked, this, Guard::Slot(this, [this] {
                if (togglesOnSpace(grid->view()->currentIndex().column()))
                    gridKeySpace();
                else
                    btnMdyClick();
            }));
    Guard::Run(this, [this] { FormCreate(); });
}

void TfrmZzAuto::FormCreate()
{
    OpenList();
    try {
        m_dm.Log(windowTitle());
    } catch (const VelmarError&) {
    }
}

void TfrmZzAuto::OpenList(int pid)
{
    m_defs = TransferDefinitions(m_dm.conZt);
    QList<QVariantList> rows;
    int at = 0;
    for (int i = 0; i < m_defs.size(); ++i) {
        const TransferDefinition& d = m_defs.at(i);
        rows << QVariantList{d.pid, d.brief, d.typeName, d.profitAndLoss ? QStringLiteral("是") : QString()};
        if (d.pid == pid)
            at = i;
    }
    const int column = qMax(0, grid->view()->currentIndex().column());
    grid->rowsModel()->setRows(rows);
    if (!rows.isEmpty())
        grid->view()->setCurrentIndex(grid->model()->index(at, column));
}

int TfrmZzAuto::CurrentPid() const
{
    const int r = grid->view()->currentIndex().row();
    return r >= 0 && r < m_defs.size() ? m_defs.at(r).pid : 0;
}

bool TfrmZzAuto::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == grid->view() && e->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space && togglesOnSpace(grid->view()->currentIndex().column())) {
        Guard::Run(this, [this] { gridKeySpace(); });
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

void TfrmZzAuto::gridKeySpace()
{
    const int pid = CurrentPid();
    if (pid == 0)
        return;
    if (grid->view()->currentIndex().column() == ProfitAndLossColumn)
        ToggleTransferProfitAndLoss(m_dm.conZt, pid);
    else
        CycleTransferType(m_dm.conZt, pid);
    OpenList(pid);
}

void TfrmZzAuto::btnAppendClick()
{
    const int pid = AppendTransferDefinition(m_dm.conZt);
    OpenList(pid);
    btnMdyClick();
}

void TfrmZzAuto::btnMdyClick()
{
    const int pid = CurrentPid();
    if (pid == 0)
        return;
    EditLines(pid);
    FinishTransferDefinition(m_dm.conZt, pid);
    OpenList(pid);
}

void TfrmZzAuto::btnDelClick()
{
    const int pid = CurrentPid();
    if (pid == 0)
        return;
    if (!Messages::AskBeforeLoss(this, QStringLiteral("确定要删除吗？")))
        return;
    try {
        DeleteTransferDefinition(m_dm.conZt, pid);
    } catch (const VelmarError&) {
        Messages::Refuse(this, QStringLiteral("删除失败，正在使用！"));
    }
    OpenList();
}

void TfrmZzAuto::btnExecClick()
{
    const int pid = CurrentPid();
    if (pid == 0)
        return;
    ProcedureUi ui = Messages::ProcedureQuestions(this);
    ui.askDate = AskDate;
    Messages::ShowOutcome(this, RunTransfer(m_dm.conZt, &m_dm.conSys, m_dm.session, pid, QDate::currentDate(), ui));
}
