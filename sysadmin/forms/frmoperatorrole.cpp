#include "sysadmin/forms/frmoperatorrole.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QVBoxLayout>

#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "sysadmin/dmmain.h"
#include "sysadmin/operators.h"

TfrmOperatorRole::TfrmOperatorRole(TdmSys& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("TfrmOperatorRole"));
    setWindowTitle(QStringLiteral("权限设定"));

    cboName = new QComboBox(this);
    cboName->setObjectName(QStringLiteral("cboName"));
    cboName->setEditable(false);
    cboName->setMinimumWidth(160);
    btnSelect = new QPushButton(QStringLiteral("全选"), this);
    btnSelect->setObjectName(QStringLiteral("btnSelect"));
    btnEmpty = new QPushButton(QStringLiteral("全清"), this);
    btnEmpty->setObjectName(QStringLiteral("btnEmpty"));
    btnSave = new QPushButton(QStringLiteral("保存"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnExit = new QPushButton(QStringLiteral("退出"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    for (QPushButton* b : {btnSelect, btnEmpty, btnSave, btnExit})
        b->setAutoDefault(false);

    GroupBox1 = new QGroupBox(QStringLiteral("权限列表"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    list = new QListWidget(GroupBox1);
    list->setObjectName(QStringLiteral("list"));
    // Three columns: items flow left to right and wrap at a third of the width.
    list->setFlow(QListView::LeftToRight);
    list->setWrapping(true);
    list->setResizeMode(QListView::Adjust);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    // Three columns of a fixed width; the names of the longest rights fit.
    const QSize cell(list->fontMetrics().horizontalAdvance(QStringLiteral("核算项目明细表")) + 60,
                     list->fontMetrics().height() + 8);
    list->setGridSize(cell);
    list->setFixedWidth(3 * cell.width() + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 12);
    list->setMinimumHeight(360);
    auto* gl = new QVBoxLayout(GroupBox1);
    gl->addWidget(list);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("操作员名称"), this));
    top->addWidget(cboName);
    top->addStretch();
    top->addWidget(btnSelect);
    top->addWidget(btnEmpty);
    top->addWidget(btnSave);
    top->addWidget(btnExit);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(GroupBox1, 1);

    connect(btnSelect, &QPushButton::clicked, this, &TfrmOperatorRole::btnSelectClick);
    connect(btnEmpty, &QPushButton::clicked, this, &TfrmOperatorRole::btnEmptyClick);
    connect(btnSave, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnSaveClick(); }));
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);

    Guard::Run(this, [this] {
        cboName->addItems(SysAdmin::RoleOperatorNames(m_dm.conSys));
        for (const SysAdmin::RoleItem& r : SysAdmin::GrantableRoles(m_dm.conSys)) {
            auto* it = new QListWidgetItem(r.name, list);
            // Not user-checkable: the whole item, text or box, is one click target (below).
            it->setFlags(Qt::ItemIsEnabled);
            it->setCheckState(Qt::Unchecked);
            it->setSizeHint(list->gridSize());
            m_roleIds << r.roleid;
            m_loaded << false;
        }
        if (cboName->count() > 0)
            cboName->setCurrentIndex(0);
        LoadChecks();
    });
    connect(cboName, &QComboBox::currentIndexChanged, this, Guard::Slot(this, [this] { LoadChecks(); }));
    connect(list, &QListWidget::itemClicked, this, [](QListWidgetItem* it) {
        it->setCheckState(it->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
}

void TfrmOperatorRole::LoadChecks()
{
    for (int i = 0; i < list->count(); ++i) {
        list->item(i)->setCheckState(Qt::Unchecked);
        m_loaded[i] = false;
    }
    if (cboName->currentIndex() < 0)
        return;
    // Granted codes that are not in the list stay unseen and untouched.
    const QSet<int> granted = SysAdmin::GrantedRoles(m_dm.conSys, cboName->currentText());
    for (int i = 0; i < list->count(); ++i) {
        if (granted.contains(m_roleIds[i])) {
            list->item(i)->setCheckState(Qt::Checked);
            m_loaded[i] = true;
        }
    }
}

void TfrmOperatorRole::btnSelectClick()
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(Qt::Checked);
}

void TfrmOperatorRole::btnEmptyClick()
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(Qt::Unchecked);
}

void TfrmOperatorRole::btnSaveClick()
{
    if (cboName->currentIndex() < 0)
        return;
    QSet<int> grant, withdraw;
    bool anyTicked = false;
    for (int i = 0; i < list->count(); ++i) {
        const bool ticked = list->item(i)->checkState() == Qt::Checked;
        anyTicked = anyTicked || ticked;
        if (ticked && !m_loaded[i])
            grant.insert(m_roleIds[i]);
        else if (!ticked && m_loaded[i])
            withdraw.insert(m_roleIds[i]);
    }
    const QString name = cboName->currentText();
    if (!anyTicked
        && !Messages::Ask(this, QStringLiteral("没有勾选任何权限，") + name + QStringLiteral("将不能使用任何功能。确认要保存吗？")))
        return;
    if (!SysAdmin::SaveRoles(m_dm, name, grant, withdraw)) {
        Messages::Info(this, QStringLiteral("权限没有改动"));
        return;
    }
    Messages::Info(this, QStringLiteral("权限保存成功"));
    accept();
}
