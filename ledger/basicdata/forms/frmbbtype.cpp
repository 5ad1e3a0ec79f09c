#include "ledger/basicdata/forms/frmbbtype.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "common/errors.h"
#include "common/routines.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "common/widgets/vgrid.h"
#include "ledger/basicdata/forms/frmbbrate.h"
#include "ledger/basicdata/forms/frmbbtypemdy.h"
#include "ledger/basicdata/forms/radiogroup.h"
#include "ledger/shell/ledgercontext.h"

TfrmBbType::TfrmBbType(const LedgerContext& ctx, QWidget* parent)
    : CodeListForm(ctx, QStringLiteral("TfrmBbType"), QStringLiteral("币别设置"), QStringLiteral("币别列表"), parent)
{
    grid->setColumns({GridColumn::Text(QStringLiteral("代码"), 78), GridColumn::Text(QStringLiteral("名称"), 128),
                           GridColumn::Text(QStringLiteral("汇率"), 59), GridColumn::Text(QStringLiteral("汇率方式"), 115),
                           GridColumn::Text(QStringLiteral("折算方式"), 130)});
    grid->rowsModel();
    btnRate = addButton("btnRate", QStringLiteral("期末汇率"));
    connect(btnAppend, &QPushButton::clicked, this, Guard::Slot(this, &TfrmBbType::btnAppendClick));
    connect(btnMdy, &QPushButton::clicked, this, Guard::Slot(this, &TfrmBbType::btnMdyClick));
    connect(btnDel, &QPushButton::clicked, this, Guard::Slot(this, &TfrmBbType::btnDelClick));
    connect(btnRate, &QPushButton::clicked, this, Guard::Slot(this, &TfrmBbType::btnRateClick));
    connect(grid->view(), &QAbstractItemView::doubleClicked, this, Guard::Slot(this, &TfrmBbType::btnMdyClick));
    resize(680, 340);
    OpenList();
}

void TfrmBbType::OpenList(int row)
{
    try {
        m_rows = ReadCurrencies(m_dm.conZt);
    } catch (const VelmarError& e) {
        m_rows.clear();
        Messages::Error(this, e.message());
    }
    QList<QVariantList> values;
    for (const CurrencyRow& c : m_rows)
        values << QVariantList{c.bbcode, c.bbname, QString::number(c.hl, 'g', 12), c.hlfs2, c.zsfs2};
    grid->rowsModel()->setRows(values);
    if (!m_rows.isEmpty())
        grid->view()->setCurrentIndex(grid->model()->index(qBound(0, row, int(m_rows.size()) - 1), 0));
}

QString TfrmBbType::CurrentCode() const
{
    const int r = grid->view()->currentIndex().row();
    return r >= 0 && r < m_rows.size() ? m_rows[r].bbcode : QString();
}

void TfrmBbType::btnAppendClick()
{
    TfrmBbTypeMdy dlg(m_dm, this);
    dlg.Mode = 1;
    dlg.setWindowTitle(QStringLiteral("增加币别"));
    try {
        dlg.edtCode->setText(NextCurrencyCode(m_dm.conZt));
    } catch (const VelmarError& e) {
        Messages::Error(this, e.message());
    }
    dlg.exec();
    OpenList(grid->view()->currentIndex().row());
}

void TfrmBbType::btnMdyClick()
{
    const int r = grid->view()->currentIndex().row();
    if (r < 0 || r >= m_rows.size())
        return;
    const CurrencyRow c = m_rows[r];
    TfrmBbTypeMdy dlg(m_dm, this);
    dlg.Mode = 2;
    dlg.setWindowTitle(QStringLiteral("修改币别"));
    dlg.OrigCode = c.bbcode;
    dlg.edtCode->setText(c.bbcode);
    dlg.edtCode->setEnabled(false);
    dlg.edtName->setText(c.bbname);
    dlg.edtHl->setText(QString::number(c.hl, 'g', 12));
    dlg.rgHlfs->setItemIndex(c.hlfs);
    dlg.rgZsfs->setItemIndex(c.zsfs);
    if (dlg.exec() == QDialog::Accepted)
        OpenList(r);
}

void TfrmBbType::btnDelClick()
{
    const QString code = CurrentCode();
    if (code.isEmpty())
        return;
    if (!Messages::AskBeforeLoss(this, QStringLiteral("确定要删除吗？")))
        return;
    const int r = grid->view()->currentIndex().row();
    try {
        const QString refusal = CurrencyDeleteRefusal(m_dm.conZt, code);
        if (!refusal.isEmpty()) {
            Messages::Refuse(this, refusal);
            return;
        }
        DeleteCurrency(m_dm.conZt, code);
    } catch (const VelmarError&) {
        Messages::Refuse(this, InUseDeleteText());
        return;
    }
    OpenList(r);
}

void TfrmBbType::btnRateClick()
{
    const QString code = CurrentCode();
    if (code.isEmpty())
        return;
    TfrmBbRate dlg(m_dm, code, this);
    dlg.exec();
}
