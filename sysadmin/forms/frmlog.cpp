#include "sysadmin/forms/frmlog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "common/widgets/gridexport.h"
#include "common/widgets/guarded.h"
#include "common/widgets/vgrid.h"
#include "sysadmin/dmmain.h"
#include "sysadmin/logview.h"

TfrmLog::TfrmLog(TdmSys& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("TfrmLog"));
    setWindowTitle(QStringLiteral("日志查询"));
    resize(900, 560);

    auto dateEdit = [this](const char* name, const QDate& d) {
        auto* e = new QDateEdit(d, this);
        e->setObjectName(QLatin1String(name));
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        e->setCalendarPopup(true);
        return e;
    };
    const QDate today = QDate::currentDate();
    edtFrom = dateEdit("edtFrom", today.addMonths(-1));
    edtTo = dateEdit("edtTo", today);
    cboOper = new QComboBox(this);
    cboOper->setObjectName(QStringLiteral("cboOper"));
    cboOper->setMinimumWidth(120);
    edtText = new QLineEdit(this);
    edtText->setObjectName(QStringLiteral("edtText"));
    edtText->setPlaceholderText(QStringLiteral("操作内容包含"));
    btnQuery = new QPushButton(QStringLiteral("查询"), this);
    btnQuery->setObjectName(QStringLiteral("btnQuery"));
    btnExport = new QPushButton(QStringLiteral("导出"), this);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnClose = new QPushButton(QStringLiteral("退出"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    for (QPushButton* b : {btnExport, btnClose})
        b->setAutoDefault(false);
    btnQuery->setDefault(true);

    grid = new VGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setColumns({GridColumn::Text(QStringLiteral("操作时间"), 150), GridColumn::Text(QStringLiteral("操作员"), 100),
                      GridColumn::Text(QStringLiteral("帐套"), 110), GridColumn::Text(QStringLiteral("会计期"), 60),
                      GridColumn::Text(QStringLiteral("操作内容"), 400)});
    grid->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("日期"), this));
    top->addWidget(edtFrom);
    top->addWidget(new QLabel(QStringLiteral("至"), this));
    top->addWidget(edtTo);
    top->addWidget(new QLabel(QStringLiteral("操作员"), this));
    top->addWidget(cboOper);
    top->addWidget(new QLabel(QStringLiteral("内容"), this));
    top->addWidget(edtText, 1);
    top->addWidget(btnQuery);
    top->addWidget(btnExport);
    top->addWidget(btnClose);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(grid, 1);

    connect(btnQuery, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnQueryClick(); }));
    connect(btnExport, &QPushButton::clicked, this, Guard::Slot(this, [this] { btnExportClick(); }));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    Guard::Run(this, [this] {
        cboOper->addItem(QStringLiteral("全部"), QString());
        for (const QString& name : SysAdmin::LogOperatorNames(m_dm.conSys))
            cboOper->addItem(name, name);
        btnQueryClick();
    });
}

void TfrmLog::btnQueryClick()
{
    const SysAdmin::LogFilter filter{edtFrom->date(), edtTo->date(), cboOper->currentData().toString(),
                                     edtText->text().trimmed()};
    QList<QVariantList> rows;
    for (const SysAdmin::LogEntry& e : SysAdmin::FindLogEntries(m_dm.conSys, filter))
        rows << QVariantList{e.dt, e.opername, e.ztname, e.kjq, e.mm};
    grid->rowsModel()->setRows(rows);
}

void TfrmLog::btnExportClick()
{
    ExportGridToXls(grid, this, QStringLiteral("操作日志"),
                    {QStringLiteral("日期：") + edtFrom->date().toString(Qt::ISODate) + QStringLiteral(" 至 ")
                     + edtTo->date().toString(Qt::ISODate)});
}
