#include "common/widgets/frmsetup.h"

#include <QGroupBox>
#include <QListWidget>
#include <QVBoxLayout>

#include "common/config.h"
#include "common/errors.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "common/widgets/vgrid.h"

namespace {
QString columnKey(int c) { return QStringLiteral("col") + QString::number(c); }
} // namespace

void ApplyColumnSetup(const QString& setupKey, VGrid* grid)
{
    for (int c = 0; c < grid->columnCount(); ++c)
        grid->setColumnVisible(c, ReadIniString(setupKey, columnKey(c), QStringLiteral("1")) == QLatin1String("1"));
}

TfrmSetup::TfrmSetup(const QString& setupKey, VGrid* setupGrid, QWidget* parent)
    : QDialog(parent), SetupKey(setupKey), SetupGrid(setupGrid)
{
    setObjectName(QStringLiteral("TfrmSetup"));
    setWindowTitle(QStringLiteral("项目显示设置"));
    GroupBox1 = new QGroupBox(QStringLiteral("项目列表"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    list = new QListWidget(GroupBox1);
    list->setObjectName(QStringLiteral("list"));
    // Two columns of entries, filled top to bottom.
    list->setFlow(QListView::TopToBottom);
    list->setWrapping(true);
    list->setResizeMode(QListView::Adjust);
    list->setGridSize(QSize(180, 24));
    QFont f = list->font();
    f.setBold(true);
    list->setFont(f);
    QPalette pal = list->palette();
    pal.setColor(QPalette::Text, Qt::blue);
    list->setPalette(pal);
    auto* inner = new QVBoxLayout(GroupBox1);
    inner->addWidget(list);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(GroupBox1);
    resize(400, 360);
    connect(list, &QListWidget::itemChanged, this, Guard::Slot(this, &TfrmSetup::listClick));
}

void TfrmSetup::Run(const QString& setupKey, VGrid* grid, QWidget* parent)
{
    TfrmSetup dlg(setupKey, grid, parent);
    dlg.exec();
}

void TfrmSetup::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TfrmSetup::FormShow()
{
    const QSignalBlocker block(list);
    list->clear();
    for (int c = 0; c < SetupGrid->columnCount(); ++c) {
        auto* item = new QListWidgetItem(SetupGrid->column(c).Title, list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        const bool shown = ReadIniString(SetupKey, columnKey(c), QStringLiteral("1")) == QLatin1String("1");
        item->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
    }
}

void TfrmSetup::listClick()
{
    try {
        for (int c = 0; c < list->count(); ++c) {
            const bool shown = list->item(c)->checkState() == Qt::Checked;
            SetupGrid->setColumnVisible(c, shown);
            WriteIniString(SetupKey, columnKey(c), shown ? QStringLiteral("1") : QStringLiteral("0"));
        }
    } catch (const VelmarError& e) {
        Messages::Error(this, e.message());
    }
}
