#include "ledger/customreports/forms/frmgssel.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/routines.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "ledger/basicdata/accounts.h"
#include "ledger/basicdata/forms/frmselhsxm.h"
#include "ledger/basicdata/forms/frmselkm.h"
#include "ledger/cashflow/cashflow.h"
#include "ledger/customreports/monthreport.h"
#include "ledger/vouchers/voucherlists.h"

namespace {
QPushButton* button(QWidget* parent, const QString& name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}
// A field with a "..." button at its end.
QLineEdit* pickerField(QWidget* parent, const QString& name, QAction*& trigger)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    trigger = e->addAction(QIcon(), QLineEdit::TrailingPosition);
    trigger->setText(QStringLiteral("..."));
    trigger->setObjectName(name + QStringLiteral("Button"));
    return e;
}
} // namespace

TfrmGsSel::TfrmGsSel(Database zt, const AccountCodeLayout& layout, QWidget* parent)
    : QDialog(parent), m_zt(std::move(zt)), m_layout(layout)
{
    setObjectName(QStringLiteral("TfrmGsSel"));
    setWindowTitle(QStringLiteral("公式编辑器"));
    edtGs = new QLineEdit(this);
    edtGs->setObjectName(QStringLiteral("edtGs"));
    btnPlus = button(this, "btnPlus", "+");
    btnMinus = button(this, "btnMinus", "-");
    btnCheng = button(this, "btnCheng", "*");
    btnDiv = button(this, "btnDiv", "/");
    btnLeft = button(this, "btnLeft", "(");
    btnRight = button(this, "btnRight", ")");
    for (QPushButton* b : {btnPlus, btnMinus, btnCheng, btnDiv, btnLeft, btnRight})
        connect(b, &QPushButton::clicked, this, [this, b] { append(b->text()); });

    lstData = new QListWidget(this);
    lstData->setObjectName(QStringLiteral("lstData"));
    lstData->addItems(Reports::FormulaDataNames());
    for (int i = 0; i < lstData->count(); ++i)
        lstData->item(i)->setToolTip(Reports::FormulaDataMeaning(i));
    lblMeaning = new QLabel(this);
    lblMeaning->setObjectName(QStringLiteral("lblMeaning"));
    lblMeaning->setWordWrap(true);
    connect(lstData, &QListWidget::currentRowChanged, this,
            [this](int row) { lblMeaning->setText(Reports::FormulaDataMeaning(row)); });
    lstData->setCurrentRow(0);

    QAction* kmButton = nullptr;
    QAction* hsButton = nullptr;
    edtKm = pickerField(this, QStringLiteral("edtKm"), kmButton);
    edtHsxm = pickerField(this, QStringLiteral("edtHsxm"), hsButton);
    edtHsxm->setReadOnly(true);
    cboTp = new QComboBox(this);
    cboTp->setObjectName(QStringLiteral("cboTp"));
    Guard::Run(this, [this] {
        for (const auto& [code, name] : ReadHsTypeNames(m_zt))
            cboTp->addItem(ListItem(code, name));
    });
    cboTp->setCurrentIndex(0);
    cboXjxm = new QComboBox(this);
    cboXjxm->setObjectName(QStringLiteral("cboXjxm"));
    Guard::Run(this, [this] {
        for (const CashFlow::Item& i : CashFlow::ReadItems(m_zt))
            cboXjxm->addItem(ListItem(i.code, i.name));
    });
    connect(kmButton, &QAction::triggered, this, Guard::Slot(this, [this] { edtKmButtonClick(); }));
    connect(hsButton, &QAction::triggered, this, Guard::Slot(this, [this] { edtHsxmButtonClick(); }));

    btnAdd = button(this, "btnAdd", QStringLiteral("添加公式"));
    btnClear = button(this, "btnClear", QStringLiteral("清除公式"));
    btnOk = button(this, "btnOk", QStringLiteral("确定"));
    btnCancel = button(this, "btnCancel", QStringLiteral("取消"));
    connect(btnAdd, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnAddClick(); }));
    connect(btnClear, &QPushButton::clicked, this, [this] { edtGs->clear(); });
    connect(btnOk, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnOkClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    for (QWidget* w : {static_cast<QWidget*>(edtGs), static_cast<QWidget*>(cboTp), static_cast<QWidget*>(lstData),
                       static_cast<QWidget*>(edtKm), static_cast<QWidget*>(edtHsxm)})
        w->installEventFilter(this);

    auto* signs = new QHBoxLayout;
    for (QPushButton* b : {btnPlus, btnMinus, btnCheng, btnDiv, btnLeft, btnRight})
        signs->addWidget(b);
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("会计科目"), edtKm);
    fields->addRow(QStringLiteral("项目类别"), cboTp);
    fields->addRow(QStringLiteral("核算项目"), edtHsxm);
    fields->addRow(QStringLiteral("现金流量项目"), cboXjxm);
    auto* right = new QVBoxLayout;
    right->addLayout(fields);
    right->addWidget(btnAdd);
    right->addWidget(btnClear);
    right->addStretch();
    auto* middle = new QHBoxLayout;
    auto* list = new QVBoxLayout;
    list->addWidget(new QLabel(QStringLiteral("数据名称"), this));
    list->addWidget(lstData);
    list->addWidget(lblMeaning);
    middle->addLayout(list);
    middle->addLayout(right);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("公式"), this));
    top->addWidget(edtGs);
    auto* layoutAll = new QVBoxLayout(this);
    layoutAll->addLayout(top);
    layoutAll->addLayout(signs);
    layoutAll->addLayout(middle);
    layoutAll->addLayout(buttons);
    setFixedSize(sizeHint());
}

QString TfrmGsSel::Formula() const { return edtGs->text(); }

void TfrmGsSel::append(const QString& text)
{
    edtGs->setText(edtGs->text() + text);
    edtGs->setCursorPosition(int(edtGs->text().size()));
}

void TfrmGsSel::btnAddClick()
{
    const int index = lstData->currentRow();
    if (index == 10 || index == 11) {
        append(Reports::FormulaCall(index, QString(), QString()));
        return;
    }
    if (index < 0)
        return;
    if (Reports::FormulaTakesCashFlowItem(index)) {
        if (cboXjxm->currentIndex() < 0) {
            Messages::Error(this, QStringLiteral("请选择现金流量项目"));
            cboXjxm->setFocus();
            return;
        }
        append(Reports::FormulaCall(index, CodeOfListItem(cboXjxm->currentText()), QString()));
        return;
    }
    const QString km = edtKm->text();
    if (km.isEmpty()) {
        Messages::Error(this, QStringLiteral("请选择会计科目"));
        edtKm->setFocus();
        return;
    }
    const int open = int(km.indexOf('[')), close = int(km.indexOf(']'));
    if (open < 0 || close < 0 || close <= open + 1) {
        Messages::Error(this, QStringLiteral("科目输入错误"));
        edtKm->setFocus();
        return;
    }
    QString item;
    if (!edtHsxm->text().isEmpty())
        item = CodeOfListItem(cboTp->currentText()) + ':' + CodeOfListItem(edtHsxm->text());
    append(Reports::FormulaCall(index, CodeOfListItem(km), item));
}

void TfrmGsSel::btnOkClick()
{
    if (edtGs->text().isEmpty()) {
        Messages::Error(this, QStringLiteral("未输入公式"));
        return;
    }
    accept();
}

void TfrmGsSel::edtKmButtonClick()
{
    TfrmSelKm dlg(m_zt, m_layout, this);
    dlg.LeafOnly = false;
    if (dlg.exec() == QDialog::Accepted)
        edtKm->setText(ListItem(dlg.ChosenCode, dlg.ChosenName));
}

void TfrmGsSel::edtHsxmButtonClick()
{
    if (cboTp->count() == 0)
        return;
    QString code, name;
    if (TfrmSelHsxm::Choose(m_zt, CodeOfListItem(cboTp->currentText()), this, code, name))
        edtHsxm->setText(ListItem(code, name));
}

void TfrmGsSel::edtKmEnter()
{
    const QString text = edtKm->text();
    if (text.isEmpty()) {
        edtKmButtonClick();
        focusNextChild();
        return;
    }
    if (!text[0].isDigit())
        return;
    // The first account, by code, whose code begins with what was typed.
    const QStringList codes = AccountsByCodePrefix(m_zt, text, 1);
    if (codes.isEmpty()) {
        Messages::Error(this, QStringLiteral("科目代码不存在"));
        edtKm->clear();
        edtKm->setFocus();
        return;
    }
    edtKm->setText(ListItem(codes[0], AccountName(m_zt, codes[0])));
    focusNextChild();
}

bool TfrmGsSel::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, e);
    const int key = static_cast<QKeyEvent*>(e)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (watched == edtKm || watched == edtHsxm) {
        if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
            static_cast<QLineEdit*>(watched)->clear(); // the whole field, not one character
            return true;
        }
        if (enter && watched == edtKm) {
            Guard::Run(this, [this] { edtKmEnter(); });
            return true;
        }
        if (enter && watched == edtHsxm) {
            Guard::Run(this, [this] {
                if (edtHsxm->text().isEmpty())
                    edtHsxmButtonClick();
                edtKm->setFocus();
            });
            return true;
        }
        return false;
    }
    if (enter) { // edtGs, cboTp, lstData: Enter moves on
        focusNextChild();
        return true;
    }
    return QDialog::eventFilter(watched, e);
}
