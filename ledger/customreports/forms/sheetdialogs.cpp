#include "ledger/customreports/forms/sheetdialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "common/widgets/dialogrow.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"

using namespace Reports;

namespace {

// 确定 and 取消; Enter accepts, as in the other small setting dialogs.
QHBoxLayout* okCancel(QDialog* dlg, QPushButton*& ok, QPushButton*& cancel)
{
    DialogRow row;
    row.enter = DialogRow::Enter::Accepts;
    QHBoxLayout* layout = OkCancelRow(dlg, ok, cancel, row);
    QObject::connect(ok, &QPushButton::clicked, dlg, Guard::Slot(dlg, [dlg] { dlg->accept(); }));
    return layout;
}

template <class T>
T* named(T* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

} // namespace

QString SheetNameProblem(const Workbook& wb, int sheet, const QString& name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("工作表名称不能为空");
    static const QString forbidden = QStringLiteral(":\\/?*[]");
    if (name.size() > 31 || std::any_of(name.begin(), name.end(), [](QChar c) { return forbidden.contains(c); }))
        return QStringLiteral("工作表名称不能超过31个字符，也不能含有 : \\ / ? * [ ]");
    const int other = wb.sheetIndex(name.trimmed());
    if (other >= 0 && other != sheet)
        return QStringLiteral("工作表%1已存在").arg(name.trimmed());
    return QString();
}

bool CheckFontSize(QWidget* parent, QComboBox* box, double& size)
{
    bool ok = false;
    size = box->currentText().trimmed().toDouble(&ok);
    if (ok && size >= 1 && size <= 409)
        return true;
    Messages::Refuse(parent, QStringLiteral("字号必须是1到409之间的数字"));
    box->setFocus();
    return false;
}

bool ParseRange(const QString& text, CellRange& range)
{
    const QStringList parts = text.trimmed().split(':');
    if (parts.size() > 2)
        return false;
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    if (!ParseCellName(parts[0], r1, c1))
        return false;
    r2 = r1, c2 = c1;
    if (parts.size() == 2 && !ParseCellName(parts[1], r2, c2))
        return false;
    range = {qMin(r1, r2), qMin(c1, c2), qMax(r1, r2), qMax(c1, c2)};
    return true;
}

QString RangeText(const CellRange& r)
{
    return r.isEmpty() ? QString() : CellName(r.top, r.left) + ':' + CellName(r.bottom, r.right);
}

// ---------------------------------------------------------------- 工作表属性

TfrmSheetProp::TfrmSheetProp(const Workbook& wb, int sheet, QWidget* parent) : QDialog(parent), m_wb(wb), m_sheet(sheet)
{
    setObjectName(QStringLiteral("TfrmSheetProp"));
    setWindowTitle(QStringLiteral("工作表属性"));
    setMinimumWidth(320);
    const Sheet& s = wb.sheet(sheet);
    edtName = named(new QLineEdit(s.name, this), "edtName");
    chkGridLines = named(new QCheckBox(QStringLiteral("显示网格线"), this), "chkGridLines");
    chkGridLines->setChecked(s.settings.showGridLines);
    chkZeroValues = named(new QCheckBox(QStringLiteral("显示零值"), this), "chkZeroValues");
    chkZeroValues->setChecked(s.settings.showZeroValues);
    spnZoom = named(new QSpinBox(this), "spnZoom");
    spnZoom->setRange(10, 400);
    spnZoom->setSuffix(QStringLiteral("%"));
    spnZoom->setValue(s.settings.zoom);
    chkProtect = named(new QCheckBox(QStringLiteral("保护工作表（锁定的单元格不能修改）"), this), "chkProtect");
    chkProtect->setChecked(s.settings.protectedSheet);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("名称"), edtName);
    form->addRow(QStringLiteral("显示比例"), spnZoom);
    form->addRow(QString(), chkGridLines);
    form->addRow(QString(), chkZeroValues);
    form->addRow(QString(), chkProtect);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(okCancel(this, btnOk, btnCancel));
}

QString TfrmSheetProp::Name() const { return edtName->text().trimmed(); }

SheetSettings TfrmSheetProp::Settings() const
{
    SheetSettings st = m_wb.sheet(m_sheet).settings;
    st.showGridLines = chkGridLines->isChecked();
    st.showZeroValues = chkZeroValues->isChecked();
    st.zoom = spnZoom->value();
    st.protectedSheet = chkProtect->isChecked();
    return st;
}

void TfrmSheetProp::accept()
{
    const QString problem = SheetNameProblem(m_wb, m_sheet, edtName->text());
    if (!problem.isEmpty()) {
        Messages::Refuse(this, problem);
        edtName->setFocus();
        return;
    }
    QDialog::accept();
}

// ---------------------------------------------------------------- 页面设置

namespace {
const QList<QPair<QString, int>>& papers()
{
    // The spreadsheet files' paper codes.
    static const QList<QPair<QString, int>> list{{"A4", 9}, {"A3", 8}, {"A5", 11}, {"B5", 13}, {"Letter", 1}, {"Legal", 5}};
    return list;
}
} // namespace

TfrmPageSetup::TfrmPageSetup(const Sheet& sheet, QWidget* parent) : QDialog(parent), m_page(sheet.settings.page)
{
    setObjectName(QStringLiteral("TfrmPageSetup"));
    setWindowTitle(QStringLiteral("页面设置"));
    setMinimumWidth(360);
    const PageSetup& p = m_page;

    auto* orientation = new QGroupBox(QStringLiteral("方向"), this);
    rbPortrait = named(new QRadioButton(QStringLiteral("纵向"), orientation), "rbPortrait");
    rbLandscape = named(new QRadioButton(QStringLiteral("横向"), orientation), "rbLandscape");
    (p.landscape ? rbLandscape : rbPortrait)->setChecked(true);
    auto* ol = new QHBoxLayout(orientation);
    ol->addWidget(rbPortrait);
    ol->addWidget(rbLandscape);
    ol->addStretch();

    cboPaper = named(new QComboBox(this), "cboPaper");
    for (const auto& [name, code] : papers())
        cboPaper->addItem(name, code);
    cboPaper->setCurrentIndex(qMax(0, cboPaper->findData(p.paperSize)));

    auto* margins = new QGroupBox(QStringLiteral("页边距（厘米）"), this);
    auto spin = [margins](QDoubleSpinBox*& s, const char* name, double inches) {
        s = named(new QDoubleSpinBox(margins), name);
        s->setRange(0, 10);
        s->setSingleStep(0.1);
        s->setDecimals(2);
        s->setValue(inches * 2.54);
    };
    spin(spnTop, "spnTop", p.marginTop);
    spin(spnBottom, "spnBottom", p.marginBottom);
    spin(spnLeft, "spnLeft", p.marginLeft);
    spin(spnRight, "spnRight", p.marginRight);
    auto* ml = new QFormLayout(margins);
    ml->addRow(QStringLiteral("上"), spnTop);
    ml->addRow(QStringLiteral("下"), spnBottom);
    ml->addRow(QStringLiteral("左"), spnLeft);
    ml->addRow(QStringLiteral("右"), spnRight);

    chkFitWidth = named(new QCheckBox(QStringLiteral("缩放到一页宽"), this), "chkFitWidth");
    chkFitWidth->setChecked(p.fitToWidth);
    edtPrintArea = named(new QLineEdit(RangeText(p.printArea), this), "edtPrintArea");
    edtPrintArea->setPlaceholderText(QStringLiteral("例如 A1:H40；空白时打印用到的区域"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("纸张"), cboPaper);
    form->addRow(QString(), chkFitWidth);
    form->addRow(QStringLiteral("打印区域"), edtPrintArea);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(orientation);
    layout->addWidget(margins);
    layout->addLayout(form);
    layout->addLayout(okCancel(this, btnOk, btnCancel));
}

void TfrmPageSetup::accept()
{
    CellRange area;
    const QString text = edtPrintArea->text().trimmed();
    if (!text.isEmpty() && !ParseRange(text, area)) {
        Messages::Refuse(this, QStringLiteral("打印区域输入错误"));
        edtPrintArea->setFocus();
        return;
    }
    PageSetup& p = m_page;
    p.landscape = rbLandscape->isChecked();
    p.paperSize = cboPaper->currentData().toInt();
    // A margin the user left alone keeps its exact stored value: centimetres
    // shown with two decimals would otherwise move it a little on every visit.
    auto margin = [](double& inches, const QDoubleSpinBox* s) {
        if (qAbs(s->value() - QString::number(inches * 2.54, 'f', 2).toDouble()) > 0.001)
            inches = s->value() / 2.54;
    };
    margin(p.marginTop, spnTop);
    margin(p.marginBottom, spnBottom);
    margin(p.marginLeft, spnLeft);
    margin(p.marginRight, spnRight);
    p.fitToWidth = chkFitWidth->isChecked();
    p.printArea = area;
    QDialog::accept();
}

// ---------------------------------------------------------------- 插入 / 删除

TfrmShiftCells::TfrmShiftCells(bool inserting, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmShiftCells"));
    setWindowTitle(inserting ? QStringLiteral("插入") : QStringLiteral("删除"));
    setMinimumWidth(240);
    rbSideways = named(new QRadioButton(inserting ? QStringLiteral("活动单元格右移") : QStringLiteral("右侧单元格左移"), this), "rbSideways");
    rbUpDown = named(new QRadioButton(inserting ? QStringLiteral("活动单元格下移") : QStringLiteral("下方单元格上移"), this), "rbUpDown");
    rbRows = named(new QRadioButton(QStringLiteral("整行"), this), "rbRows");
    rbCols = named(new QRadioButton(QStringLiteral("整列"), this), "rbCols");
    rbUpDown->setChecked(true);
    auto* layout = new QVBoxLayout(this);
    for (QRadioButton* b : {rbSideways, rbUpDown, rbRows, rbCols})
        layout->addWidget(b);
    layout->addLayout(okCancel(this, btnOk, btnCancel));
}

TfrmShiftCells::Shift TfrmShiftCells::Choice() const
{
    return rbSideways->isChecked() ? Sideways : rbRows->isChecked() ? WholeRows : rbCols->isChecked() ? WholeCols : UpDown;
}

// ---------------------------------------------------------------- 查找 / 替换

TfrmSheetFind::TfrmSheetFind(bool replacing, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmSheetFind"));
    setWindowTitle(replacing ? QStringLiteral("替换") : QStringLiteral("查找"));
    setMinimumWidth(360);
    edtFind = named(new QLineEdit(this), "edtFind");
    edtReplace = named(new QLineEdit(this), "edtReplace");
    chkCase = named(new QCheckBox(QStringLiteral("区分大小写"), this), "chkCase");
    chkWhole = named(new QCheckBox(QStringLiteral("单元格匹配"), this), "chkWhole");
    btnNext = named(new QPushButton(QStringLiteral("查找下一个"), this), "btnNext");
    btnNext->setDefault(true);
    btnReplaceAll = named(new QPushButton(QStringLiteral("全部替换"), this), "btnReplaceAll");
    btnClose = named(new QPushButton(QStringLiteral("关闭"), this), "btnClose");
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("查找内容"), edtFind);
    if (replacing)
        form->addRow(QStringLiteral("替换为"), edtReplace);
    else
        edtReplace->hide();
    form->addRow(QString(), chkCase);
    form->addRow(QString(), chkWhole);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    if (replacing)
        buttons->addWidget(btnReplaceAll);
    else
        btnReplaceAll->hide();
    buttons->addWidget(btnNext);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnNext, &QPushButton::clicked, this, Guard::Slot(this, [this] {
                if (!edtFind->text().isEmpty() && findNext && !findNext(edtFind->text(), options()))
                    Messages::Info(this, QStringLiteral("找不到“%1”").arg(edtFind->text()));
            }));
    connect(btnReplaceAll, &QPushButton::clicked, this, Guard::Slot(this, [this] {
                if (edtFind->text().isEmpty() || !replaceAll)
                    return;
                const int n = replaceAll(edtFind->text(), edtReplace->text(), options());
                Messages::Info(this, n ? QStringLiteral("已替换%1个单元格").arg(n) : QStringLiteral("找不到“%1”").arg(edtFind->text()));
            }));
}

FindOptions TfrmSheetFind::options() const
{
    FindOptions o;
    o.matchCase = chkCase->isChecked();
    o.wholeCell = chkWhole->isChecked();
    return o;
}

// ---------------------------------------------------------------- 选项

TfrmRepOptions::TfrmRepOptions(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmRepOptions"));
    setWindowTitle(QStringLiteral("选项"));
    setMinimumWidth(320);
    auto* view = new QGroupBox(QStringLiteral("显示"), this);
    chkCommon = named(new QCheckBox(QStringLiteral("常用栏"), view), "chkCommon");
    chkFormat = named(new QCheckBox(QStringLiteral("格式栏"), view), "chkFormat");
    chkEditBar = named(new QCheckBox(QStringLiteral("编辑栏"), view), "chkEditBar");
    auto* vl = new QVBoxLayout(view);
    vl->addWidget(chkCommon);
    vl->addWidget(chkFormat);
    vl->addWidget(chkEditBar);

    auto* font = new QGroupBox(QStringLiteral("工作簿的标准字体"), this);
    cboDefFont = named(new QComboBox(font), "cboDefFont");
    cboDefFont->setEditable(true);
    cboDefFont->addItems(QFontDatabase::families());
    cboDefSize = named(new QComboBox(font), "cboDefSize");
    cboDefSize->setEditable(true);
    for (int s : {9, 10, 11, 12, 14, 16})
        cboDefSize->addItem(QString::number(s));
    auto* fl = new QFormLayout(font);
    fl->addRow(QStringLiteral("字体"), cboDefFont);
    fl->addRow(QStringLiteral("字号"), cboDefSize);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view);
    layout->addWidget(font);
    layout->addLayout(okCancel(this, btnOk, btnCancel));
}

void TfrmRepOptions::setDefaultFont(const QString& name, double size)
{
    if (cboDefFont->findText(name) < 0)
        cboDefFont->addItem(name);
    cboDefFont->setCurrentText(name);
    cboDefSize->setCurrentText(QString::number(size));
}

QString TfrmRepOptions::DefaultFontName() const { return cboDefFont->currentText().trimmed(); }

double TfrmRepOptions::DefaultFontSize() const { return cboDefSize->currentText().trimmed().toDouble(); }

void TfrmRepOptions::accept()
{
    double size = 0;
    if (!CheckFontSize(this, cboDefSize, size))
        return;
    if (DefaultFontName().isEmpty()) {
        Messages::Refuse(this, QStringLiteral("请选择字体"));
        cboDefFont->setFocus();
        return;
    }
    QDialog::accept();
}
