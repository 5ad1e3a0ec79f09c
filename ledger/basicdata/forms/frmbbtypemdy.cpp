#include "ledger/basicdata/forms/frmbbtypemdy.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "common/widgets/fitcolumn.h"
#include "common/errors.h"
#include "common/widgets/dialogrow.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "common/widgets/savepath.h"
#include "ledger/basicdata/accounts.h"
#include "ledger/basicdata/codelists.h"
#include "ledger/basicdata/forms/enterastab.h"
#include "ledger/basicdata/forms/fieldrow.h"
#include "ledger/basicdata/forms/radiogroup.h"
#include "ledger/shell/ledgercontext.h"

TfrmBbTypeMdy::TfrmBbTypeMdy(const LedgerContext& ctx, QWidget* parent) : QDialog(parent), m_dm(ctx)
{
    setObjectName(QStringLiteral("TfrmBbTypeMdy"));
    setWindowTitle(QStringLiteral("币别"));
    auto* grid = new QGridLayout;
    edtCode = AddEditRow(this, grid, 0, lblCode, "lblCode", QStringLiteral("代码"), "edtCode");
    edtName = AddEditRow(this, grid, 1, lblName, "lblName", QStringLiteral("名称"), "edtName");
    edtHl = AddEditRow(this, grid, 2, lblHl, "lblHl", QStringLiteral("汇率"), "edtHl");
    edtCode->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edtCode));
    FitToColumn(edtCode, "zz_bb", "bbcode");
    FitToColumn(edtName, "zz_bb", "bbname");

    rgHlfs = new TRadioGroup(QStringLiteral("汇率方式"), {QStringLiteral("固定汇率"), QStringLiteral("浮动汇率")}, this);
    rgHlfs->setObjectName(QStringLiteral("rgHlfs"));
    rgHlfs->setItemIndex(1);
    rgZsfs = new TRadioGroup(QStringLiteral("折算方式"),
                             {QStringLiteral("原币*汇率=本位币"), QStringLiteral("原币/汇率=本位币")}, this);
    rgZsfs->setObjectName(QStringLiteral("rgZsfs"));
    rgZsfs->setItemIndex(0);
    auto* modes = new QHBoxLayout;
    modes->addWidget(rgHlfs);
    modes->addWidget(rgZsfs);

    QHBoxLayout* buttons = OkCancelRow(this, btnYes, btnCancel, SaveRow());

    auto* lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addLayout(modes);
    lay->addLayout(buttons);
    connect(btnYes, &QPushButton::clicked, this, Guard::Slot(this, &TfrmBbTypeMdy::btnYesClick));
    EnterAsTab(this);
}

void TfrmBbTypeMdy::btnYesClick()
{
    const bool adding = Mode == 1;
    const CurrencyRecord rec{edtCode->text(), edtName->text(), edtHl->text(), qMax(0, rgHlfs->ItemIndex()),
                             qMax(0, rgZsfs->ItemIndex())};
    SavePath::Save(
        this, adding, [&] { return SavePath::Refused(CheckCurrencySave(m_dm.conZt, adding, rec)); },
        [&] { SaveCurrency(m_dm.conZt, adding, OrigCode, rec); },
        [&] {
            edtCode->setText(IncrementCode(rec.bbcode));
            edtName->clear();
            edtCode->setFocus();
        });
}
