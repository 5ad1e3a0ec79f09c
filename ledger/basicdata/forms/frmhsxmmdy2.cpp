#include "ledger/basicdata/forms/frmhsxmmdy2.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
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
#include "ledger/basicdata/forms/enterastab.h"
#include "ledger/basicdata/forms/fieldrow.h"
#include "ledger/basicdata/hsitems.h"
#include "ledger/shell/ledgercontext.h"

TfrmHsxmMdy2::TfrmHsxmMdy2(const LedgerContext& ctx, QWidget* parent) : QDialog(parent), m_dm(ctx)
{
    setObjectName(QStringLiteral("TfrmHsxmMdy2"));
    setWindowTitle(QStringLiteral("项目类别"));
    auto* grid = new QGridLayout;
    edtCode = AddEditRow(this, grid, 0, lblCode, "lblCode", QStringLiteral("类别代码"), "edtCode");
    edtName = AddEditRow(this, grid, 1, lblName, "lblName", QStringLiteral("类别名称"), "edtName");
    edtMm = AddEditRow(this, grid, 2, lblMm, "lblMm", QStringLiteral("备    注"), "edtMm");
    edtCode->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edtCode));
    FitToColumn(edtCode, "zz_hstype", "tpcode");
    FitToColumn(edtName, "zz_hstype", "tpname");
    FitToColumn(edtMm, "zz_hstype", "mm");

    grpFields = new QGroupBox(QStringLiteral("自定义数据项（每个数据项占一行）"), this);
    grpFields->setObjectName(QStringLiteral("grpFields"));
    auto* gl = new QVBoxLayout(grpFields);
    memFields = new QPlainTextEdit(grpFields);
    memFields->setObjectName(QStringLiteral("memFields"));
    memFields->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memFields->setTabChangesFocus(true);
    gl->addWidget(memFields);

    QHBoxLayout* buttons = OkCancelRow(this, btnYes, btnCancel, SaveRow());

    auto* lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addWidget(grpFields, 1);
    lay->addLayout(buttons);
    connect(btnYes, &QPushButton::clicked, this, Guard::Slot(this, &TfrmHsxmMdy2::btnYesClick));
    EnterAsTab(this);
    resize(360, 380);
}

void TfrmHsxmMdy2::LoadType(const QString& type)
{
    const HsTypeRecord r = ReadHsType(m_dm.conZt, type);
    edtName->setText(r.tpname);
    edtMm->setText(r.mm);
    memFields->setPlainText(r.fieldLines.join('\n'));
    memFields->setEnabled(!HsTypeHasItems(m_dm.conZt, type));
}

void TfrmHsxmMdy2::btnYesClick()
{
    const bool adding = Mode == 1;
    const HsTypeRecord rec{edtCode->text(), edtName->text(), edtMm->text(),
                           memFields->toPlainText().split('\n')};
    SavePath::Save(
        this, adding, [&] { return SavePath::Refused(CheckHsTypeSave(m_dm.conZt, adding, rec)); },
        [&] { SaveHsType(m_dm.conZt, adding, OrigTypeCode, rec); },
        [&] {
            edtCode->setText(IncrementCode(rec.tpcode));
            edtName->clear();
            edtMm->clear();
            memFields->clear();
            edtCode->setFocus();
        });
}
