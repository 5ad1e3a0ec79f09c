#include "ledger/customreports/forms/frmcellformat.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/widgets/dialogrow.h"
#include "common/widgets/guarded.h"
#include "ledger/customreports/forms/sheetdialogs.h"

using namespace Reports;

namespace {

constexpr int OtherColor = -2;

QColor qcolor(Color c) { return QColor::fromRgb(QRgb(0xFF000000u | quint32(c))); }

QIcon swatch(Color c)
{
    QPixmap pm(16, 12);
    pm.fill(c == NoColor ? QColor(Qt::transparent) : qcolor(c));
    QPainter p(&pm);
    p.setPen(Qt::gray);
    p.drawRect(0, 0, 15, 11);
    if (c == NoColor)
        p.drawLine(0, 11, 15, 0);
    return QIcon(pm);
}

QString colorName(Color c) { return QStringLiteral("#%1").arg(c, 6, 16, QLatin1Char('0')).toUpper(); }

// Number format categories, in list order.
enum Category { General, Numeric, Currency, Percent, TextFormat, Custom };

QString decimalsPart(int decimals) { return decimals > 0 ? '.' + QString(decimals, '0') : QString(); }

QString composeFormat(int category, int decimals, bool thousands)
{
    switch (category) {
    case Numeric: return (thousands ? QStringLiteral("#,##0") : QStringLiteral("0")) + decimalsPart(decimals);
    case Currency: return QStringLiteral("\"¥\"#,##0") + decimalsPart(decimals);
    case Percent: return QStringLiteral("0") + decimalsPart(decimals) + '%';
    case TextFormat: return QStringLiteral("@");
    default: return QString();
    }
}

// The category a stored format belongs to, with its decimals and grouping.
int parseFormat(const QString& f, int& decimals, bool& thousands)
{
    static const QRegularExpression numeric(QStringLiteral("^(#,##)?0(?:\\.(0+))?$"));
    static const QRegularExpression currency(QStringLiteral("^\"¥\"#,##0(?:\\.(0+))?$"));
    static const QRegularExpression percent(QStringLiteral("^0(?:\\.(0+))?%$"));
    decimals = 2;
    thousands = true;
    if (f.isEmpty() || f.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return General;
    if (f == QLatin1String("@"))
        return TextFormat;
    if (const auto m = numeric.match(f); m.hasMatch()) {
        decimals = int(m.captured(2).size());
        thousands = m.capturedLength(1) > 0;
        return Numeric;
    }
    if (const auto m = currency.match(f); m.hasMatch()) {
        decimals = int(m.captured(1).size());
        return Currency;
    }
    if (const auto m = percent.match(f); m.hasMatch()) {
        decimals = int(m.captured(1).size());
        return Percent;
    }
    return Custom;
}

const QList<QPair<QString, BorderLine>>& lineKinds()
{
    static const QList<QPair<QString, BorderLine>> kinds{{"细线", BorderLine::Thin},     {"中粗线", BorderLine::Medium},
                                                         {"粗线", BorderLine::Thick},    {"虚线", BorderLine::Dashed},
                                                         {"点线", BorderLine::Dotted},   {"双线", BorderLine::Double}};
    return kinds;
}

} // namespace

// ---------------------------------------------------------------- colours

void FillColorCombo(QComboBox* box, const QString& noneText)
{
    const QList<QPair<QString, Color>> colors{
        {noneText, NoColor},  {"黑色", 0x000000},   {"白色", 0xFFFFFF},   {"红色", 0xFF0000},   {"深红", 0xC00000},
        {"橙色", 0xFFC000},   {"黄色", 0xFFFF00},   {"浅黄", 0xFFFFCC},   {"绿色", 0x008000},   {"浅绿", 0xE2EFDA},
        {"蓝色", 0x0000FF},   {"深蓝", 0x002060},   {"浅蓝", 0xDDEBF7},   {"紫色", 0x7030A0},   {"灰色", 0x808080},
        {"浅灰", 0xD9D9D9}};
    box->clear();
    for (const auto& [name, c] : colors)
        box->addItem(swatch(c), name, c);
    box->addItem(QStringLiteral("其他颜色..."), OtherColor);
    box->setCurrentIndex(0);
    box->setProperty("velmarColor", NoColor);
}

Color ComboColor(const QComboBox* box) { return box->property("velmarColor").toInt(); }

void SetComboColor(QComboBox* box, Color color)
{
    int i = box->findData(color);
    if (i < 0) { // a colour of its own, kept before "其他颜色..."
        i = box->count() - 1;
        box->insertItem(i, swatch(color), colorName(color), color);
    }
    box->setCurrentIndex(i);
    box->setProperty("velmarColor", color);
}

bool PickComboColor(QComboBox* box, int activated)
{
    const Color chosen = box->itemData(activated).toInt();
    if (chosen != OtherColor) {
        box->setProperty("velmarColor", chosen);
        return true;
    }
    const Color before = ComboColor(box);
    const QColor c = QColorDialog::getColor(before == NoColor ? QColor(Qt::black) : qcolor(before), box, QStringLiteral("颜色"));
    if (!c.isValid()) {
        SetComboColor(box, before);
        return false;
    }
    SetComboColor(box, Color(c.rgb() & 0xFFFFFF));
    return true;
}

// ---------------------------------------------------------------- applying

// ---------------------------------------------------------------- the dialog

TfrmCellFormat::TfrmCellFormat(const Workbook& wb, const Sheet& sheet, const CellRange& range, QWidget* parent)
    : QDialog(parent), m_wb(wb), m_sheet(sheet), m_range(range)
{
    setObjectName(QStringLiteral("TfrmCellFormat"));
    setWindowTitle(QStringLiteral("单元格格式"));
    m_first = wb.cellStyle(sheet, range.top, range.left);
    const Cell& first = sheet.cell(range.top, range.left);
    if (first.kind == Cell::Number || (first.kind == Cell::Formula && !first.cachedIsText))
        m_sampleValue = first.number;

    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    pages->addTab(numberPage(), QStringLiteral("数字"));
    pages->addTab(alignPage(), QStringLiteral("对齐"));
    pages->addTab(fontPage(), QStringLiteral("字体"));
    pages->addTab(borderPage(), QStringLiteral("边框"));
    pages->addTab(fillPage(), QStringLiteral("填充"));
    pages->addTab(protectPage(), QStringLiteral("保护"));

    DialogRow row;
    row.enter = DialogRow::Enter::Accepts;
    QHBoxLayout* buttons = OkCancelRow(this, btnOk, btnCancel, row);
    connect(btnOk, &QPushButton::clicked, this, Guard::Slot(this, [this] { accept(); }));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addLayout(buttons);

    load();
    track();
    showSamples();
}

QWidget* TfrmCellFormat::numberPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("pgNumber"));
    lstCategory = new QListWidget(page);
    lstCategory->setObjectName(QStringLiteral("lstCategory"));
    lstCategory->addItems({"常规", "数值", "货币", "百分比", "文本", "自定义"});
    lstCategory->setMaximumWidth(120);
    spnDecimals = new QSpinBox(page);
    spnDecimals->setObjectName(QStringLiteral("spnDecimals"));
    spnDecimals->setRange(0, 10);
    chkThousands = new QCheckBox(QStringLiteral("使用千位分隔符(,)"), page);
    chkThousands->setObjectName(QStringLiteral("chkThousands"));
    edtFormat = new QLineEdit(page);
    edtFormat->setObjectName(QStringLiteral("edtFormat"));
    lblSample = new QLabel(page);
    lblSample->setObjectName(QStringLiteral("lblSample"));
    lblSample->setFrameShape(QFrame::StyledPanel);
    auto* right = new QFormLayout;
    right->addRow(QStringLiteral("示例"), lblSample);
    right->addRow(QStringLiteral("小数位数"), spnDecimals);
    right->addRow(QString(), chkThousands);
    right->addRow(QStringLiteral("格式代码"), edtFormat);
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(lstCategory);
    layout->addLayout(right, 1);
    return page;
}

QWidget* TfrmCellFormat::alignPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("pgAlign"));
    cboHAlign = new QComboBox(page);
    cboHAlign->setObjectName(QStringLiteral("cboHAlign"));
    cboHAlign->addItems({"常规", "靠左", "居中", "靠右"}); // in HAlign's order
    cboVAlign = new QComboBox(page);
    cboVAlign->setObjectName(QStringLiteral("cboVAlign"));
    cboVAlign->addItems({"靠下", "居中", "靠上"}); // in VAlign's order
    chkWrap = new QCheckBox(QStringLiteral("自动换行"), page);
    chkWrap->setObjectName(QStringLiteral("chkWrap"));
    chkMerge = new QCheckBox(QStringLiteral("合并单元格"), page);
    chkMerge->setObjectName(QStringLiteral("chkMerge"));
    auto* layout = new QFormLayout(page);
    layout->addRow(QStringLiteral("水平对齐"), cboHAlign);
    layout->addRow(QStringLiteral("垂直对齐"), cboVAlign);
    layout->addRow(QString(), chkWrap);
    layout->addRow(QString(), chkMerge);
    return page;
}

QWidget* TfrmCellFormat::fontPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("pgFont"));
    cboFontName = new QComboBox(page);
    cboFontName->setObjectName(QStringLiteral("cboFontName"));
    cboFontName->setEditable(true);
    cboFontName->addItems(QFontDatabase::families());
    cboFontSize = new QComboBox(page);
    cboFontSize->setObjectName(QStringLiteral("cboFontSize"));
    cboFontSize->setEditable(true);
    for (double s : {8.0, 9.0, 10.0, 10.5, 11.0, 12.0, 14.0, 16.0, 18.0, 20.0, 22.0, 24.0, 26.0, 28.0, 36.0, 48.0, 72.0})
        cboFontSize->addItem(QString::number(s));
    chkBold = new QCheckBox(QStringLiteral("加粗"), page);
    chkBold->setObjectName(QStringLiteral("chkBold"));
    chkItalic = new QCheckBox(QStringLiteral("倾斜"), page);
    chkItalic->setObjectName(QStringLiteral("chkItalic"));
    chkUnderline = new QCheckBox(QStringLiteral("下划线"), page);
    chkUnderline->setObjectName(QStringLiteral("chkUnderline"));
    cboFontColor = new QComboBox(page);
    cboFontColor->setObjectName(QStringLiteral("cboFontColor"));
    FillColorCombo(cboFontColor, QStringLiteral("自动"));
    lblFontSample = new QLabel(QStringLiteral("会计报表 AaBbCc 123"), page);
    lblFontSample->setObjectName(QStringLiteral("lblFontSample"));
    lblFontSample->setFrameShape(QFrame::StyledPanel);
    lblFontSample->setMinimumHeight(48);
    lblFontSample->setAlignment(Qt::AlignCenter);
    auto* styles = new QHBoxLayout;
    styles->addWidget(chkBold);
    styles->addWidget(chkItalic);
    styles->addWidget(chkUnderline);
    styles->addStretch();
    auto* layout = new QFormLayout(page);
    layout->addRow(QStringLiteral("字体"), cboFontName);
    layout->addRow(QStringLiteral("字号"), cboFontSize);
    layout->addRow(QStringLiteral("字形"), styles);
    layout->addRow(QStringLiteral("颜色"), cboFontColor);
    layout->addRow(QStringLiteral("预览"), lblFontSample);
    return page;
}

QWidget* TfrmCellFormat::borderPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("pgBorder"));
    cboLine = new QComboBox(page);
    cboLine->setObjectName(QStringLiteral("cboLine"));
    for (const auto& [name, line] : lineKinds())
        cboLine->addItem(name, int(line));
    cboLineColor = new QComboBox(page);
    cboLineColor->setObjectName(QStringLiteral("cboLineColor"));
    FillColorCombo(cboLineColor, QStringLiteral("自动"));
    auto button = [page](QPushButton*& b, const char* name, const QString& text) {
        b = new QPushButton(text, page);
        b->setObjectName(QLatin1String(name));
    };
    button(btnBorderNone, "btnBorderNone", QStringLiteral("无"));
    button(btnBorderOutline, "btnBorderOutline", QStringLiteral("外边框"));
    button(btnBorderInside, "btnBorderInside", QStringLiteral("内部"));
    auto check = [page](QCheckBox*& c, const char* name, const QString& text) {
        c = new QCheckBox(text, page);
        c->setObjectName(QLatin1String(name));
    };
    check(chkTop, "chkTop", QStringLiteral("上边框"));
    check(chkBottom, "chkBottom", QStringLiteral("下边框"));
    check(chkLeft, "chkLeft", QStringLiteral("左边框"));
    check(chkRight, "chkRight", QStringLiteral("右边框"));
    check(chkInsideH, "chkInsideH", QStringLiteral("内部横线"));
    check(chkInsideV, "chkInsideV", QStringLiteral("内部竖线"));

    auto* presets = new QHBoxLayout;
    presets->addWidget(btnBorderNone);
    presets->addWidget(btnBorderOutline);
    presets->addWidget(btnBorderInside);
    presets->addStretch();
    auto* edges = new QGridLayout;
    edges->addWidget(chkTop, 0, 0);
    edges->addWidget(chkBottom, 0, 1);
    edges->addWidget(chkLeft, 1, 0);
    edges->addWidget(chkRight, 1, 1);
    edges->addWidget(chkInsideH, 2, 0);
    edges->addWidget(chkInsideV, 2, 1);
    auto* layout = new QFormLayout(page);
    layout->addRow(QStringLiteral("线条样式"), cboLine);
    layout->addRow(QStringLiteral("线条颜色"), cboLineColor);
    layout->addRow(QStringLiteral("预置"), presets);
    layout->addRow(QStringLiteral("边框"), edges);
    layout->addRow(new QLabel(QStringLiteral("灰色的勾选框表示保持原样。"), page));
    return page;
}

QWidget* TfrmCellFormat::fillPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("pgFill"));
    cboFill = new QComboBox(page);
    cboFill->setObjectName(QStringLiteral("cboFill"));
    FillColorCombo(cboFill, QStringLiteral("无颜色"));
    auto* layout = new QFormLayout(page);
    layout->addRow(QStringLiteral("背景色"), cboFill);
    return page;
}

QWidget* TfrmCellFormat::protectPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("pgProtect"));
    chkLocked = new QCheckBox(QStringLiteral("锁定"), page);
    chkLocked->setObjectName(QStringLiteral("chkLocked"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(chkLocked);
    layout->addWidget(new QLabel(QStringLiteral("只有在工作表受保护时，锁定单元格才有效。"), page));
    layout->addStretch();
    return page;
}

void TfrmCellFormat::load()
{
    const CellStyle& st = m_first;
    int decimals = 2;
    bool thousands = true;
    const int category = parseFormat(st.numberFormat, decimals, thousands);
    lstCategory->setCurrentRow(category);
    spnDecimals->setValue(decimals);
    chkThousands->setChecked(thousands);
    edtFormat->setText(st.numberFormat);
    enableNumberFields();

    cboHAlign->setCurrentIndex(int(st.hAlign));
    cboVAlign->setCurrentIndex(int(st.vAlign));
    chkWrap->setChecked(st.wrap);
    // Merged: the selection is exactly one merge; partly: it cuts into merges.
    Qt::CheckState merged = Qt::Unchecked;
    for (const CellRange& m : m_sheet.merges)
        if (m == m_range)
            merged = Qt::Checked;
        else if (m.intersects(m_range) && merged == Qt::Unchecked)
            merged = Qt::PartiallyChecked;
    chkMerge->setTristate(merged == Qt::PartiallyChecked);
    chkMerge->setCheckState(merged);

    const QString font = st.fontName.isEmpty() ? m_wb.defaultFontName : st.fontName;
    if (cboFontName->findText(font) < 0)
        cboFontName->addItem(font);
    cboFontName->setCurrentText(font);
    cboFontSize->setCurrentText(QString::number(st.fontSize > 0 ? st.fontSize : m_wb.defaultFontSize));
    chkBold->setChecked(st.bold);
    chkItalic->setChecked(st.italic);
    chkUnderline->setChecked(st.underline);
    SetComboColor(cboFontColor, st.fontColor);

    // One cell shows its own lines; a range starts with every edge left as it is.
    const bool single = m_range.top == m_range.bottom && m_range.left == m_range.right;
    auto show = [single](QCheckBox* c, const Border& b) { c->setCheckState(!single ? Qt::PartiallyChecked : b.line != BorderLine::None ? Qt::Checked : Qt::Unchecked); };
    show(chkTop, st.top);
    show(chkBottom, st.bottom);
    show(chkLeft, st.left);
    show(chkRight, st.right);
    chkInsideH->setCheckState(Qt::PartiallyChecked);
    chkInsideV->setCheckState(Qt::PartiallyChecked);
    chkInsideH->setEnabled(m_range.bottom > m_range.top);
    chkInsideV->setEnabled(m_range.right > m_range.left);
    for (const Border* b : {&st.top, &st.bottom, &st.left, &st.right})
        if (b->line != BorderLine::None) {
            cboLine->setCurrentIndex(qMax(0, cboLine->findData(int(b->line))));
            SetComboColor(cboLineColor, b->color);
            break;
        }

    SetComboColor(cboFill, st.fill);
    chkLocked->setChecked(st.locked);
}

// Connected after load(): from here on every change is the user's.
void TfrmCellFormat::track()
{
    auto touch = [this](int field) {
        return [this, field] {
            if (!m_loading) {
                m_change.fields |= field;
                showSamples();
            }
        };
    };
    connect(lstCategory, &QListWidget::currentRowChanged, this, [this] { numberChanged(); });
    connect(spnDecimals, &QSpinBox::valueChanged, this, [this] { numberChanged(); });
    connect(chkThousands, &QCheckBox::toggled, this, [this] { numberChanged(); });
    connect(edtFormat, &QLineEdit::textEdited, this, [this] {
        m_loading = true;
        lstCategory->setCurrentRow(Custom);
        m_loading = false;
        m_change.fields |= FormatChange::NumberFormat;
        showSamples();
    });
    connect(cboHAlign, &QComboBox::currentIndexChanged, this, touch(FormatChange::HAlignField));
    connect(cboVAlign, &QComboBox::currentIndexChanged, this, touch(FormatChange::VAlignField));
    connect(chkWrap, &QCheckBox::toggled, this, touch(FormatChange::Wrap));
    connect(chkMerge, &QCheckBox::stateChanged, this, [this] { m_change.merge = chkMerge->checkState(); });
    connect(cboFontName, &QComboBox::currentTextChanged, this, touch(FormatChange::FontName));
    connect(cboFontSize, &QComboBox::currentTextChanged, this, touch(FormatChange::FontSize));
    connect(chkBold, &QCheckBox::toggled, this, touch(FormatChange::Bold));
    connect(chkItalic, &QCheckBox::toggled, this, touch(FormatChange::Italic));
    connect(chkUnderline, &QCheckBox::toggled, this, touch(FormatChange::Underline));
    auto colorBox = [this](QComboBox* box, std::function<void()> then) {
        connect(box, &QComboBox::activated, this, [box, then](int i) {
            if (PickComboColor(box, i))
                then();
        });
    };
    colorBox(cboFontColor, touch(FormatChange::FontColor));
    colorBox(cboFill, touch(FormatChange::Fill));
    connect(chkLocked, &QCheckBox::toggled, this, touch(FormatChange::Locked));

    // Borders: the edges as the boxes stand once any border control was used.
    auto edgesTouched = [this] {
        const QCheckBox* boxes[FormatChange::EdgeCount] = {chkTop, chkBottom, chkLeft, chkRight, chkInsideH, chkInsideV};
        for (int e = 0; e < FormatChange::EdgeCount; ++e)
            m_change.edges[e] = boxes[e]->isEnabled() ? boxes[e]->checkState() : Qt::PartiallyChecked;
        m_change.line = {BorderLine(cboLine->currentData().toInt()), ComboColor(cboLineColor)};
    };
    for (QCheckBox* c : {chkTop, chkBottom, chkLeft, chkRight, chkInsideH, chkInsideV})
        connect(c, &QCheckBox::stateChanged, this, [c, edgesTouched](int state) {
            // Once set or cleared, a box goes on between the two; "as it is" was only the start.
            if (state != Qt::PartiallyChecked)
                c->setTristate(false);
            edgesTouched();
        });
    connect(cboLine, &QComboBox::currentIndexChanged, this, edgesTouched);
    colorBox(cboLineColor, edgesTouched);
    auto preset = [this, edgesTouched](std::initializer_list<QCheckBox*> on, std::initializer_list<QCheckBox*> off) {
        for (QCheckBox* c : on)
            c->setCheckState(Qt::Checked);
        for (QCheckBox* c : off)
            c->setCheckState(Qt::Unchecked);
        edgesTouched();
    };
    connect(btnBorderNone, &QPushButton::clicked, this,
            [this, preset] { preset({}, {chkTop, chkBottom, chkLeft, chkRight, chkInsideH, chkInsideV}); });
    connect(btnBorderOutline, &QPushButton::clicked, this, [this, preset] { preset({chkTop, chkBottom, chkLeft, chkRight}, {}); });
    connect(btnBorderInside, &QPushButton::clicked, this, [this, preset] { preset({chkInsideH, chkInsideV}, {}); });
}

void TfrmCellFormat::numberChanged()
{
    if (m_loading)
        return;
    const int category = lstCategory->currentRow();
    enableNumberFields();
    if (category != Custom) {
        m_loading = true;
        edtFormat->setText(composeFormat(category, spnDecimals->value(), chkThousands->isChecked()));
        m_loading = false;
    }
    m_change.fields |= FormatChange::NumberFormat;
    showSamples();
}

void TfrmCellFormat::enableNumberFields()
{
    const int category = lstCategory->currentRow();
    spnDecimals->setEnabled(category == Numeric || category == Currency || category == Percent);
    chkThousands->setEnabled(category == Numeric);
}

void TfrmCellFormat::showSamples()
{
    lblSample->setText(FormatNumber(m_sampleValue, edtFormat->text()));
    QFont f(cboFontName->currentText());
    bool ok = false;
    const double size = cboFontSize->currentText().toDouble(&ok);
    f.setPointSizeF(ok && size > 0 ? qMin(size, 36.0) : 12);
    f.setBold(chkBold->isChecked());
    f.setItalic(chkItalic->isChecked());
    f.setUnderline(chkUnderline->isChecked());
    lblFontSample->setFont(f);
    QPalette pal = lblFontSample->palette();
    const Color fc = ComboColor(cboFontColor);
    pal.setColor(QPalette::WindowText, fc == NoColor ? QColor(Qt::black) : qcolor(fc));
    const Color fill = ComboColor(cboFill);
    pal.setColor(QPalette::Window, fill == NoColor ? QColor(Qt::white) : qcolor(fill));
    lblFontSample->setAutoFillBackground(true);
    lblFontSample->setPalette(pal);
}

void TfrmCellFormat::accept()
{
    CellStyle& v = m_change.style;
    if (m_change.fields & FormatChange::FontSize) {
        pages->setCurrentIndex(2);
        if (!CheckFontSize(this, cboFontSize, v.fontSize))
            return;
    }
    if (m_change.fields & FormatChange::FontName) {
        v.fontName = cboFontName->currentText().trimmed();
        if (v.fontName.isEmpty())
            m_change.fields &= ~FormatChange::FontName;
    }
    v.numberFormat = lstCategory->currentRow() == General ? QString() : edtFormat->text();
    v.hAlign = HAlign(cboHAlign->currentIndex());
    v.vAlign = VAlign(cboVAlign->currentIndex());
    v.wrap = chkWrap->isChecked();
    v.bold = chkBold->isChecked();
    v.italic = chkItalic->isChecked();
    v.underline = chkUnderline->isChecked();
    v.fontColor = ComboColor(cboFontColor);
    v.fill = ComboColor(cboFill);
    v.locked = chkLocked->isChecked();
    QDialog::accept();
}
