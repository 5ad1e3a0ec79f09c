/*
 * Builds the window that previews and then writes cash-flow item assignments for a range of
 * account periods. Preview asks CashFlow::ProposeAssignments for the lines of the chosen months,
 * shows them through AssignmentTable and keeps the list in m_preview. Assign hands exactly that
 * list to WriteAssignments and then previews again. The assign button is enabled only after a
 * preview that proposes at least one item, and any change to either spin box disables it, so
 * writing follows a preview of the range now shown.
 */
#include "ledger/cashflow/forms/frmxjfp.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "common/routines.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "common/widgets/vgrid.h"

TfrmXjfp::TfrmXjfp(const LedgerContext& ctx, QWidget* parent) : MdiChildForm(parent), m_dm(ctx)
{
    setObjectName(QStringLiteral("TfrmXjfp"));
    setWindowTitle(QStringLiteral("现金流量项目分配"));
    auto spin = [this](const char* name) {
        auto* s = new QSpinBox(this);
        s->setObjectName(QLatin1String(name));
        // Both period boxes accept only 1 to 12.
        s->setRange(1, 12);
        return s;
    };
    edtFrom = spin("edtFrom");
    edtTo = spin("edtTo");
    int month = 1;
    // month starts at 1, so that value is kept unless DefaultPeriod sets it inside the guard.
    Guard::Run(this, [&] { month = DefaultPeriod(m_dm.conZt, m_dm.session); });
    edtFrom->setValue(1);
    // The end period is clamped into the spin range, e.g. a returned 0 gives 1 and 14 gives 12.
    edtTo->setValue(qBound(1, month, 12));
    auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    btnPreview = button("btnPreview", QStringLiteral("预览"));
    btnAssign = button("btnAssign", QStringLiteral("分配"));
    btnClose = button("btnClose", QStringLiteral("退出"));
    btnAssign->setEnabled(false);
    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    grid = new VGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    // The grid's columns come from a table built over an empty list, so the headers exist before
    // the first preview.
    grid->setColumns(CashFlow::AssignmentTable({}, 0, 1, 1).columns);
    grid->setFooterVisible(true);
    grid->setFooterText(0, QStringLiteral("合计"));

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("会计期间从"), this));
    top->addWidget(edtFrom);
    top->addWidget(new QLabel(QStringLiteral("至"), this));
    top->addWidget(edtTo);
    top->addWidget(btnPreview);
    top->addWidget(btnAssign);
    top->addStretch();
    top->addWidget(btnClose);
    auto* all = new QVBoxLayout(this);
    all->addWidget(TitlePanel(QStringLiteral("现金流量项目分配"), this));
    all->addLayout(top);
    all->addWidget(grid, 1);
    all->addWidget(lblCount);

    connect(btnPreview, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnPreviewClick(); }));
    connect(btnAssign, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnAssignClick(); }));
    connect(btnClose, &QPushButton::clicked, this, [this] { CloseMdiChild(this); });
    // A changed range makes the preview stale: it must be looked at again before writing.
    for (QSpinBox* s : {edtFrom, edtTo})
        connect(s, &QSpinBox::valueChanged, this, [this] { btnAssign->setEnabled(false); });
    resize(900, 520);
}

void TfrmXjfp::btnPreviewClick()
{
    // A reversed range is refused before any query, and m_preview keeps its previous contents.
    if (edtTo->value() < edtFrom->value()) {
        Messages::Refuse(this, QStringLiteral("截止期间不能早于起始期间"));
        return;
    }
    // m_preview is replaced as a whole, because it is the list btnAssignClick writes and must
    // match the rows shown.
    m_preview = CashFlow::ProposeAssignments(m_dm.conZt, m_dm.session.AccountYear, edtFrom->value(), edtTo->value());
    grid->rowsModel()->setRows(
        CashFlow::AssignmentTable(m_preview, m_dm.session.AccountYear, edtFrom->value(), edtTo->value()).rows);
    // Lines whose proposal has an empty xmcode matched no rule; they are listed but not counted,
    // e.g. 10 lines with 7 proposals report 10 and 7.
    int proposed = 0;
    for (const CashFlow::Assignment& a : m_preview)
        proposed += a.xmcode.isEmpty() ? 0 : 1;
    lblCount->setText(QStringLiteral("未指定项目的现金银行分录 %1 条，可分配 %2 条").arg(m_preview.size()).arg(proposed));
    btnAssign->setEnabled(proposed > 0);
}

void TfrmXjfp::btnAssignClick()
{
    // The list written is the one previewed, not a fresh proposal, so rules edited since the
    // preview do not change what is written.
    const int written = CashFlow::WriteAssignments(m_dm.conZt, m_preview);
    btnAssign->setEnabled(false);
    Messages::Info(this, QStringLiteral("已分配现金流量项目 %1 条").arg(written));
    // Previewing again reloads the grid and the count, and it re-enables the button only if
    // proposals remain.
    btnPreviewClick();
}
