#include "ledger/customreports/forms/frmmyrep.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "common/widgets/gridprint.h"
#include "common/widgets/guarded.h"
#include "common/widgets/messages.h"
#include "ledger/customreports/forms/frmcellformat.h"
#include "ledger/customreports/forms/frmgssel.h"
#include "ledger/customreports/forms/frmmonthsel.h"
#include "ledger/customreports/forms/sheetdialogs.h"
#include "ledger/customreports/forms/sheetmodel.h"
#include "ledger/customreports/forms/sheetprint.h"
#include "ledger/customreports/monthreport.h"
#include "ledger/customreports/recalc.h"
#include "ledger/customreports/statements.h"
#include "ledger/shell/ledgercontext.h"

using namespace Reports;

namespace {
const QString Template = QStringLiteral("模版");
} // namespace

TfrmMyRep::TfrmMyRep(const LedgerContext& ctx, QWidget* parent) : QDialog(parent), m_dm(ctx), m_wb(Workbook::NewReportWorkbook())
{
    setObjectName(QStringLiteral("TfrmMyRep"));
    setWindowTitle(QStringLiteral("会计报表"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    XYear = ctx.session.AccountYear;

    m_model = new SheetModel(m_wb, this);
    ff = new QTableView(this);
    ff->setObjectName(QStringLiteral("ff"));
    ff->setModel(m_model);
    ff->setItemDelegate(new SheetDelegate(m_wb, m_model, ff));
    ff->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    ff->setSelectionMode(QAbstractItemView::ContiguousSelection);
    tabs = new QTabBar(this);
    tabs->setObjectName(QStringLiteral("tabs"));
    tabs->setShape(QTabBar::RoundedSouth);
    tabs->setExpanding(false);
    edtBar = new QLineEdit(this);
    edtBar->setObjectName(QStringLiteral("edtBar"));
    edtBar->setVisible(false);

    buildMenus();
    buildFormatBar();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(MainMenu1);
    layout->addWidget(tbCommon);
    layout->addWidget(tbFormat);
    layout->addWidget(edtBar);
    layout->addWidget(ff, 1);
    layout->addWidget(tabs);

    m_model->beforeEdit = [this] { beforeChange(); };
    m_model->onEdited = [this](int, int, const QString&) {
        RecalculateWorkbook(m_wb);
        ffSelChange();
    };
    connect(ff->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { ffSelChange(); });
    connect(ff->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { ffSelChange(); });
    connect(tabs, &QTabBar::currentChanged, this, [this](int i) {
        if (i >= 0 && i < m_wb.NumSheets() && i != m_wb.current)
            ShowSheet(i);
    });
    connect(tabs, &QTabBar::tabBarDoubleClicked, this, Guard::Slot(this, [this] {
                bool ok = false;
                const QString name = QInputDialog::getText(this, QStringLiteral("工作表名称"), QStringLiteral("名称"),
                                                           QLineEdit::Normal, m_wb.currentSheet().name, &ok);
                if (!ok || name.trimmed() == m_wb.currentSheet().name)
                    return;
                if (const QString problem = SheetNameProblem(m_wb, m_wb.current, name); !problem.isEmpty())
                    Messages::Refuse(this, problem);
                else {
                    beforeChange();
                    m_wb.renameSheet(m_wb.current, name.trimmed());
                    changed();
                }
            }));
    connect(edtBar, &QLineEdit::returnPressed, this, Guard::Slot(this, [this] {
                const QModelIndex i = ff->currentIndex();
                if (!i.isValid())
                    return;
                m_model->setData(i, edtBar->text(), Qt::EditRole);
                ff->setFocus();
            }));

    chooseOpenFile = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("打开"), reportFolder(),
                                            QStringLiteral("Excel 工作簿 (*.xlsx);;OpenDocument 电子表格 (*.ods);;文本文件 (*.csv *.txt)"));
    };
    chooseSaveFile = [this] {
        QString start = WorkbookPath.isEmpty() ? reportFolder() : WorkbookPath;
        return QFileDialog::getSaveFileName(this, QStringLiteral("保存"), start,
                                            QStringLiteral("Excel 工作簿 (*.xlsx);;制表符分隔的文本 (*.txt);;HTML (*.htm)"));
    };
    chooseMonth = [this] {
        TfrmMonthSel dlg(this);
        dlg.setMonth(FMonth);
        return dlg.exec() == QDialog::Accepted ? dlg.Month() : 0;
    };
    buildFormula = [this] {
        TfrmGsSel dlg(m_dm.conZt, m_dm.session.CodeLayout, this);
        return dlg.exec() == QDialog::Accepted ? dlg.Formula() : QString();
    };

    ShowSheet(0);
    m_wb.Modified = false;
    m_dm.Log(windowTitle());
    resize(1000, 700);
    setWindowState(windowState() | Qt::WindowMaximized);
}

namespace {

// The window's own command table. The shared one of the main windows has no
// nested menus, check marks or shortcuts and dispatches by permission code,
// none of which fits here; this one keeps the same idea — every command named
// once, the menus and tool bar built from the rows — with what the report
// window needs.
struct RepMenu {
    const char* key;
    const char* parent; // empty: on the menu bar
    QString caption;
    const char* name;   // objectName, for the menus that have one
};

struct RepCommand {
    const char* menu;
    QAction* TfrmMyRep::*action; // null: a separator
    const char* name;
    QString caption;
    void (*run)(TfrmMyRep&);     // null: a view switch, wired to its bar apart
    QKeySequence::StandardKey shortcut = QKeySequence::UnknownKey;
    bool checkable = false;
};

// A tool button runs the menu item's command and says the caption without its accelerator.
struct RepButton {
    QAction* TfrmMyRep::*action;
    const char* name;
    bool groupBefore = false;
};

} // namespace

QString TfrmMyRep::reportFolder()
{
    return ReportFolder(m_dm.conZt, [this](const QString& text) { m_dm.Log(text); });
}

void TfrmMyRep::buildMenus()
{
    using W = TfrmMyRep;
    static const QList<RepMenu> menus = {
        {"file", "", QStringLiteral("文件(&F)"), nullptr},
        {"edit", "", QStringLiteral("编辑(&E)"), "mnuEdit"},
        {"view", "", QStringLiteral("视图(&V)"), nullptr},
        {"format", "", QStringLiteral("格式(&O)"), nullptr},
        {"rows", "format", QStringLiteral("行(&R)"), nullptr},
        {"cols", "format", QStringLiteral("列(&C)"), nullptr},
        {"table", "format", QStringLiteral("工作表(&H)"), nullptr},
        {"insert", "", QStringLiteral("插入(&I)"), nullptr},
        {"tools", "", QStringLiteral("工具(&T)"), nullptr},
        {"help", "", QStringLiteral("帮助(&H)"), nullptr},
    };
    static const QList<RepCommand> commands = {
        {"file", &W::mnuFileNew, "mnuFileNew", QStringLiteral("新建(&N)"), [](W& w) { w.mnuFileNewClick(); }},
        {"file", &W::mnuFileOpen, "mnuFileOpen", QStringLiteral("打开(&O)"), [](W& w) { w.mnuFileOpenClick(); }},
        {"file", &W::mnuFileSave, "mnuFileSave", QStringLiteral("保存(&S)"), [](W& w) { w.mnuFileSaveClick(); }},
        {"file", &W::mnuFileSaveAs, "mnuFileSaveAs", QStringLiteral("另存为(&L)..."), [](W& w) { w.mnuFileSaveAsClick(); }},
        {"file", nullptr, nullptr, {}, nullptr},
        {"file", &W::mnuFilePageSetup, "mnuFilePageSetup", QStringLiteral("页面设置(&U)"), [](W& w) { w.mnuFilePageSetupClick(); }},
        {"file", &W::mnuFilePrinter, "mnuFilePrinter", QStringLiteral("打印设置(&R)"), [](W& w) { w.mnuFilePrinterClick(); }},
        {"file", &W::mnuFilePreview, "mnuFilePreview", QStringLiteral("打印预览(&V)"), [](W& w) { w.mnuFilePreviewClick(); }},
        {"file", &W::mnuFilePrint, "mnuFilePrint", QStringLiteral("打印(&P)..."), [](W& w) { w.mnuFilePrintClick(); }},
        {"file", nullptr, nullptr, {}, nullptr},
        {"file", &W::mnuFileExit, "mnuFileExit", QStringLiteral("退出(&X)"), [](W& w) { w.close(); }},

        {"edit", &W::mnuEditUndo, "mnuEditUndo", QStringLiteral("撤消(&U)"), [](W& w) { w.mnuEditUndoClick(); }, QKeySequence::Undo},
        {"edit", &W::mnuEditRedo, "mnuEditRedo", QStringLiteral("重复(&R)"), [](W& w) { w.mnuEditRedoClick(); }, QKeySequence::Redo},
        {"edit", nullptr, nullptr, {}, nullptr},
        {"edit", &W::mnuEditCut, "mnuEditCut", QStringLiteral("剪切(&T)"), [](W& w) { w.copySelection(true); }},
        {"edit", &W::mnuEditCopy, "mnuEditCopy", QStringLiteral("复制(&C)"), [](W& w) { w.copySelection(false); }},
        {"edit", &W::mnuEditPaste, "mnuEditPaste", QStringLiteral("粘贴(&P)"), [](W& w) { w.paste(); }},
        {"edit", &W::mnuEditDel, "mnuEditDel", QStringLiteral("删除(&D)"), [](W& w) { w.mnuEditDelClick(); }},
        {"edit", &W::mnuEditDelSheet, "mnuEditDelSheet", QStringLiteral("删除工作表(&L)"), [](W& w) { w.mnuEditDelSheetClick(); }},
        {"edit", nullptr, nullptr, {}, nullptr},
        {"edit", &W::mnuEditFind, "mnuEditFind", QStringLiteral("查找(&F)"), [](W& w) { w.findOrReplace(false); }},
        {"edit", &W::mnuEditReplace, "mnuEditReplace", QStringLiteral("替换(&E)"), [](W& w) { w.findOrReplace(true); }},
        {"edit", &W::mnuEditLocate, "mnuEditLocate", QStringLiteral("定位(&G)"), [](W& w) { w.mnuEditLocateClick(); }},

        {"view", &W::mnuViewCommon, "mnuViewCommon", QStringLiteral("常用栏(&C)"), nullptr, QKeySequence::UnknownKey, true},
        {"view", &W::mnuViewFormat, "mnuViewFormat", QStringLiteral("格式栏(&G)"), nullptr, QKeySequence::UnknownKey, true},
        {"view", &W::mnuViewEdit, "mnuViewEdit", QStringLiteral("编辑栏(&E)"), nullptr, QKeySequence::UnknownKey, true},

        {"format", &W::mnuFormatCell, "mnuFormatCell", QStringLiteral("单元格(&E)"), [](W& w) { w.mnuFormatCellClick(); }},
        {"rows", &W::mnuFormatRowHeigth, "mnuFormatRowHeigth", QStringLiteral("行高(&E)"), [](W& w) { w.mnuFormatRowHeigthClick(); }},
        {"rows", &W::mnuFormatRowFit, "mnuFormatRowFit", QStringLiteral("最适合的行高(&A)"),
         [](W& w) { w.resizeSelection(true, [](Sheet& s, int i) { s.rowHeights.remove(i); }); }},
        {"rows", &W::mnuFormatRowHide, "mnuFormatRowHide", QStringLiteral("隐藏(&H)"),
         [](W& w) { w.resizeSelection(true, [](Sheet& s, int i) { s.hiddenRows.insert(i); }); }},
        {"rows", &W::mnuFormatRowUnHide, "mnuFormatRowUnHide", QStringLiteral("取消隐藏(&U)"),
         [](W& w) { w.resizeSelection(true, [](Sheet& s, int i) { s.hiddenRows.remove(i); }); }},
        {"rows", &W::mnuFormatRowDefault, "mnuFormatRowDefault", QStringLiteral("缺省行高(&D)"),
         [](W& w) { w.resizeSelection(true, [](Sheet& s, int i) { s.rowHeights.remove(i); }); }},
        {"cols", &W::mnuFormatColWidth, "mnuFormatColWidth", QStringLiteral("列宽(&W)"), [](W& w) { w.mnuFormatColWidthClick(); }},
        {"cols", &W::mnuFormatColFit, "mnuFormatColFit", QStringLiteral("最适合的列宽(&A)"), [](W& w) { w.mnuFormatColFitClick(); }},
        {"cols", &W::mnuFormatColHide, "mnuFormatColHide", QStringLiteral("隐藏(&H)"),
         [](W& w) { w.resizeSelection(false, [](Sheet& s, int i) { s.hiddenCols.insert(i); }); }},
        {"cols", &W::mnuFormatColUnHide, "mnuFormatColUnHide", QStringLiteral("取消隐藏(&U)"),
         [](W& w) { w.resizeSelection(false, [](Sheet& s, int i) { s.hiddenCols.remove(i); }); }},
        {"cols", &W::mnuFormatColDefault, "mnuFormatColDefault", QStringLiteral("默认列宽(&D)"),
         [](W& w) { w.resizeSelection(false, [](Sheet& s, int i) { s.colWidths.remove(i); }); }},
        {"table", &W::mnuFormatTableProp, "mnuFormatTableProp", QStringLiteral("属性(&P)"), [](W& w) { w.mnuFormatTablePropClick(); }},
        {"table", &W::mnuFormatTableProt, "mnuFormatTableProt", QStringLiteral("保护(&R)"), [](W& w) { w.mnuFormatTableProtClick(); },
         QKeySequence::UnknownKey, true},

        {"insert", &W::mnuInsertCell, "mnuInsertCell", QStringLiteral("单元格(&E)"), [](W& w) { w.shiftCells(true); }},
        {"insert", &W::mnuInsertRow, "mnuInsertRow", QStringLiteral("行(&R)"), [](W& w) { w.mnuInsertRowClick(); }},
        {"insert", &W::mnuInsertCol, "mnuInsertCol", QStringLiteral("列(&C)"), [](W& w) { w.mnuInsertColClick(); }},
        {"insert", &W::mnuInsertExpr, "mnuInsertExpr", QStringLiteral("公式(&F)"), [](W& w) { w.mnuInsertExprClick(); }},

        {"tools", &W::mnuToolRep, "mnuToolRep", QStringLiteral("生成报表(&C)"), [](W& w) { w.mnuToolRepClick(); }},
        {"tools", &W::mnuToolRecalc, "mnuToolRecalc", QStringLiteral("重新计算(&R)"), [](W& w) { w.mnuToolRecalcClick(); }},
        {"tools", &W::mnuToolOption, "mnuToolOption", QStringLiteral("选项(&O)"), [](W& w) { w.mnuToolOptionClick(); }},
        {"help", &W::A2, "A2", QStringLiteral("关于(&A)"), [](W& w) { w.aboutClick(); }},
    };
    static const QList<RepButton> buttons = {
        {&W::mnuFileNew, "btnNew"},       {&W::mnuFileOpen, "btnOpen"},   {&W::mnuFileSave, "btnSave"},
        {&W::mnuFilePreview, "btnPreview", true}, {&W::mnuFilePrint, "btnPrint"},
        {&W::mnuEditCut, "btnCut", true}, {&W::mnuEditCopy, "btnCopy"}, {&W::mnuEditPaste, "btnPaste"},
        {&W::mnuInsertExpr, "btnExpr", true}, {&W::mnuToolRep, "btnRep"},
    };

    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    tbCommon = new QToolBar(this);
    tbCommon->setObjectName(QStringLiteral("tbCommon"));

    // A submenu comes into being with its first item, so it sits among its
    // parent's items where the table places it.
    QHash<QString, QMenu*> built;
    std::function<QMenu*(const QString&)> menuFor = [&](const QString& key) -> QMenu* {
        if (QMenu* m = built.value(key))
            return m;
        const auto it = std::find_if(menus.begin(), menus.end(), [&](const RepMenu& m) { return key == QLatin1String(m.key); });
        Q_ASSERT(it != menus.end());
        QMenu* m = *it->parent ? menuFor(QLatin1String(it->parent))->addMenu(it->caption) : MainMenu1->addMenu(it->caption);
        if (it->name)
            m->setObjectName(QLatin1String(it->name));
        built.insert(key, m);
        return m;
    };
    for (const RepCommand& c : commands) {
        QMenu* menu = menuFor(QLatin1String(c.menu));
        if (!c.action) {
            menu->addSeparator();
            continue;
        }
        QAction* a = menu->addAction(c.caption);
        a->setObjectName(QLatin1String(c.name));
        a->setCheckable(c.checkable);
        if (c.shortcut != QKeySequence::UnknownKey)
            a->setShortcut(c.shortcut);
        if (c.run)
            connect(a, &QAction::triggered, this, Guard::Slot(this, [this, run = c.run] { run(*this); }));
        this->*c.action = a;
    }
    mnuEdit = built.value(QStringLiteral("edit"));
    connect(mnuEdit, &QMenu::aboutToShow, this, Guard::Slot(this, [this] { mnuEditClick(); }));

    mnuViewCommon->setChecked(true);
    mnuViewFormat->setChecked(true);
    connect(mnuViewCommon, &QAction::toggled, this, [this](bool on) { tbCommon->setVisible(on); });
    connect(mnuViewFormat, &QAction::toggled, this, [this](bool on) { tbFormat->setVisible(on); });
    connect(mnuViewEdit, &QAction::toggled, this, [this](bool on) { edtBar->setVisible(on); });

    for (const RepButton& b : buttons) {
        QAction* item = this->*b.action;
        if (b.groupBefore)
            tbCommon->addSeparator();
        QAction* button = tbCommon->addAction(item->text().section('(', 0, 0));
        button->setObjectName(QLatin1String(b.name));
        connect(button, &QAction::triggered, item, &QAction::trigger);
    }
}

// ---------------------------------------------------------------- menu commands

void TfrmMyRep::mnuFilePageSetupClick()
{
    TfrmPageSetup dlg(m_wb.currentSheet(), this);
    if (dlg.exec() != QDialog::Accepted || dlg.Page() == m_wb.currentSheet().settings.page)
        return;
    beforeChange();
    m_wb.currentSheet().settings.page = dlg.Page();
    changed();
}

void TfrmMyRep::mnuFilePrinterClick()
{
    QPrinter printer;
    preparePrinter(&printer);
    QPrintDialog dlg(&printer, this);
    dlg.setWindowTitle(QStringLiteral("打印设置"));
    if (dlg.exec() == QDialog::Accepted)
        m_printerName = printer.printerName(); // the printer for the prints that follow
}

void TfrmMyRep::mnuEditUndoClick()
{
    // The sheet the user looks at stays in front, as far as the older workbook has it.
    const int cur = m_wb.current;
    if (m_history.undo(m_wb))
        ShowSheet(qMin(cur, m_wb.NumSheets() - 1));
}

void TfrmMyRep::mnuEditRedoClick()
{
    if (m_history.redo(m_wb))
        ShowSheet(m_wb.current);
}

void TfrmMyRep::mnuEditLocateClick()
{
    bool ok = false;
    const QString where = QInputDialog::getText(this, QStringLiteral("定位"), QStringLiteral("引用位置（如 B7 或 A1:H40）"),
                                                QLineEdit::Normal, QString(), &ok);
    if (!ok || where.trimmed().isEmpty())
        return;
    CellRange r;
    if (!ParseRange(where, r)) {
        Messages::Refuse(this, QStringLiteral("引用位置输入错误"));
        return;
    }
    select(r);
    ff->scrollTo(m_model->index(r.top - 1, r.left - 1));
}

void TfrmMyRep::resizeSelection(bool rows, const std::function<void(Sheet&, int)>& change)
{
    const CellRange r = Selection();
    if (r.isEmpty())
        return;
    beforeChange();
    for (int i = rows ? r.top : r.left; i <= (rows ? r.bottom : r.right); ++i)
        change(m_wb.currentSheet(), i);
    changed();
}

void TfrmMyRep::mnuFormatRowHeigthClick()
{
    bool ok = false;
    const double h = QInputDialog::getDouble(this, QStringLiteral("行高"), QStringLiteral("行高"),
                                             m_wb.currentSheet().rowHeights.value(Selection().top, 15), 0, 409, 2, &ok);
    if (ok)
        resizeSelection(true, [h](Sheet& s, int i) { s.rowHeights[i] = h; });
}

void TfrmMyRep::mnuFormatColWidthClick()
{
    bool ok = false;
    const double w = QInputDialog::getDouble(this, QStringLiteral("列宽"), QStringLiteral("列宽"),
                                             m_wb.currentSheet().colWidths.value(Selection().left, 8.43), 0, 255, 2, &ok);
    if (ok)
        resizeSelection(false, [w](Sheet& s, int i) { s.colWidths[i] = w; });
}

void TfrmMyRep::mnuFormatColFitClick()
{
    resizeSelection(false, [this](Sheet& s, int i) { s.colWidths[i] = FittingColumnWidth(m_wb, s, i); });
}

void TfrmMyRep::mnuFormatTablePropClick()
{
    TfrmSheetProp dlg(m_wb, m_wb.current, this);
    Sheet& s = m_wb.currentSheet();
    if (dlg.exec() != QDialog::Accepted || (dlg.Name() == s.name && dlg.Settings() == s.settings))
        return;
    beforeChange();
    if (dlg.Name() != s.name)
        m_wb.renameSheet(m_wb.current, dlg.Name());
    m_wb.currentSheet().settings = dlg.Settings();
    changed();
}

void TfrmMyRep::mnuFormatTableProtClick()
{
    beforeChange();
    bool& p = m_wb.currentSheet().settings.protectedSheet;
    p = !p;
    mnuFormatTableProt->setChecked(p);
    changed();
}

void TfrmMyRep::mnuInsertRowClick()
{
    const CellRange r = Selection();
    if (r.isEmpty())
        return;
    beforeChange();
    m_wb.currentSheet().insertRows(r.top, r.bottom - r.top + 1);
    changed();
}

void TfrmMyRep::mnuInsertColClick()
{
    const CellRange r = Selection();
    if (r.isEmpty())
        return;
    beforeChange();
    m_wb.currentSheet().insertCols(r.left, r.right - r.left + 1);
    changed();
}

void TfrmMyRep::aboutClick()
{
    Messages::Info(this, QStringLiteral("会计报表\n\nVelmar 财务系统 %1\n报表工作簿：Excel 工作簿 (*.xlsx)、OpenDocument 电子表格 (*.ods)、文本文件 (*.csv *.txt)")
                             .arg(QStringLiteral(VELMAR_VERSION)),
                   QStringLiteral("关于"));
}

void TfrmMyRep::buildFormatBar()
{
    tbFormat = new QToolBar(this);
    tbFormat->setObjectName(QStringLiteral("tbFormat"));
    cboFont = new QFontComboBox(tbFormat);
    cboFont->setObjectName(QStringLiteral("cboFont"));
    cboSize = new QComboBox(tbFormat);
    cboSize->setObjectName(QStringLiteral("cboSize"));
    cboSize->setEditable(true);
    for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        cboSize->addItem(QString::number(s));
    cboSize->setCurrentText(QStringLiteral("10"));
    cboColor = new QComboBox(tbFormat);
    cboColor->setObjectName(QStringLiteral("cboColor"));
    FillColorCombo(cboColor, QStringLiteral("自动"));
    cboScale = new QComboBox(tbFormat);
    cboScale->setObjectName(QStringLiteral("cboScale"));
    cboScale->setEditable(true);
    cboScale->addItems({"200", "100", "75", "50", "25"});
    cboScale->setCurrentText(QStringLiteral("100"));
    tbFormat->addWidget(cboFont);
    tbFormat->addWidget(cboSize);
    tbFormat->addWidget(cboColor);
    auto toggle = [this](QAction*& a, const char* name, const QString& text, std::function<void(CellStyle&, bool)> f) {
        a = tbFormat->addAction(text);
        a->setObjectName(QLatin1String(name));
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, f](bool on) {
            if (!m_updatingBar)
                Guard::Run(this, [&] { applyStyle([&](CellStyle& s) { f(s, on); }); });
        });
    };
    toggle(btnBold, "btnBold", QStringLiteral("粗"), [](CellStyle& s, bool on) { s.bold = on; });
    toggle(btnItalic, "btnItalic", QStringLiteral("斜"), [](CellStyle& s, bool on) { s.italic = on; });
    toggle(btnUnderline, "btnUnderline", QStringLiteral("下"), [](CellStyle& s, bool on) { s.underline = on; });
    tbFormat->addSeparator();
    toggle(btnLeft, "btnLeft", QStringLiteral("左"), [](CellStyle& s, bool on) { s.hAlign = on ? HAlign::Left : HAlign::General; });
    toggle(btnCenter, "btnCenter", QStringLiteral("中"), [](CellStyle& s, bool on) { s.hAlign = on ? HAlign::Center : HAlign::General; });
    toggle(btnRight, "btnRight", QStringLiteral("右"), [](CellStyle& s, bool on) { s.hAlign = on ? HAlign::Right : HAlign::General; });
    tbFormat->addSeparator();
    tbFormat->addWidget(cboScale);

    connect(cboFont, &QFontComboBox::currentFontChanged, this, [this](const QFont& f) {
        if (!m_updatingBar)
            Guard::Run(this, [&] { applyStyle([&](CellStyle& s) { s.fontName = f.family(); }); });
    });
    connect(cboSize, &QComboBox::textActivated, this, [this](const QString& t) {
        bool ok = false;
        const double size = t.toDouble(&ok);
        Guard::Run(this, [&] { applyStyle([&](CellStyle& s) { s.fontSize = ok && size > 0 ? size : 12; }); });
    });
    connect(cboColor, &QComboBox::activated, this, [this](int i) {
        if (!PickComboColor(cboColor, i))
            return;
        const Color c = ComboColor(cboColor);
        Guard::Run(this, [&] { applyStyle([&](CellStyle& s) { s.fontColor = c; }); });
    });
    connect(cboScale, &QComboBox::textActivated, this, [this](const QString& t) {
        bool ok = false;
        const int z = t.toInt(&ok);
        // The scale is the sheet's own and is saved with it, as the sheet properties show.
        m_wb.currentSheet().settings.zoom = ok && z > 0 ? qBound(10, z, 400) : 100;
        ApplySheetLayout(ff, m_wb.currentSheet(), m_wb.currentSheet().settings.zoom);
        cboScale->setCurrentText(QString::number(m_wb.currentSheet().settings.zoom));
    });
}

// ---------------------------------------------------------------- state

CellRange TfrmMyRep::Selection() const
{
    const QModelIndexList sel = ff->selectionModel()->selectedIndexes();
    if (sel.isEmpty()) {
        const QModelIndex i = ff->currentIndex();
        return i.isValid() ? CellRange{i.row() + 1, i.column() + 1, i.row() + 1, i.column() + 1} : CellRange{};
    }
    CellRange r{INT_MAX, INT_MAX, 0, 0};
    for (const QModelIndex& i : sel) {
        r.top = qMin(r.top, i.row() + 1);
        r.left = qMin(r.left, i.column() + 1);
        r.bottom = qMax(r.bottom, i.row() + 1);
        r.right = qMax(r.right, i.column() + 1);
    }
    return r;
}

void TfrmMyRep::ShowSheet(int index)
{
    m_wb.current = qBound(0, index, m_wb.NumSheets() - 1);
    m_model->setSheet(m_wb.current);
    {
        const QSignalBlocker block(tabs);
        while (tabs->count() > 0)
            tabs->removeTab(0);
        for (int i = 0; i < m_wb.NumSheets(); ++i)
            tabs->addTab(m_wb.sheet(i).name);
        tabs->setCurrentIndex(m_wb.current);
    }
    ApplySheetLayout(ff, m_wb.currentSheet(), m_wb.currentSheet().settings.zoom);
    cboScale->setCurrentText(QString::number(m_wb.currentSheet().settings.zoom));
    mnuFormatTableProt->setChecked(m_wb.currentSheet().settings.protectedSheet);
    ffSelChange();
}

void TfrmMyRep::beforeChange()
{
    m_history.record(m_wb);
}

void TfrmMyRep::changed()
{
    const CellRange selected = Selection();
    const int sheet = m_wb.current;
    m_wb.Modified = true;
    RecalculateWorkbook(m_wb);
    ShowSheet(m_wb.current);
    // Showing the sheet again resets the view; the user goes on where they were.
    if (m_wb.current == sheet)
        select(selected);
}

void TfrmMyRep::applyStyle(const std::function<void(CellStyle&)>& change)
{
    const CellRange r = Selection();
    if (r.isEmpty())
        return;
    beforeChange();
    Sheet& s = m_wb.currentSheet();
    for (int row = r.top; row <= r.bottom; ++row)
        for (int col = r.left; col <= r.right; ++col) {
            CellStyle st = m_wb.style(s.cell(row, col).style);
            change(st);
            m_wb.setCellStyle(s, row, col, st);
        }
    m_wb.Modified = true;
    m_model->refresh();
    ApplySheetLayout(ff, s, s.settings.zoom);
    select(r);
}

void TfrmMyRep::ffSelChange()
{
    const QModelIndex i = ff->currentIndex();
    const int row = i.isValid() ? i.row() + 1 : 1, col = i.isValid() ? i.column() + 1 : 1;
    const Cell& c = m_wb.currentSheet().cell(row, col);
    const CellStyle& st = m_wb.style(c.style);
    m_updatingBar = true;
    edtBar->setText(RawText(c));
    const QString font = st.fontName.isEmpty() ? m_wb.defaultFontName : st.fontName;
    cboFont->setCurrentFont(QFont(font));
    cboFont->setEditText(font); // the cell's own name, also of a font this machine lacks
    cboSize->setCurrentText(QString::number(st.fontSize > 0 ? st.fontSize : m_wb.defaultFontSize));
    SetComboColor(cboColor, st.fontColor);
    btnBold->setChecked(st.bold);
    btnItalic->setChecked(st.italic);
    btnUnderline->setChecked(st.underline);
    btnLeft->setChecked(st.hAlign == HAlign::Left);
    btnCenter->setChecked(st.hAlign == HAlign::Center);
    btnRight->setChecked(st.hAlign == HAlign::Right);
    m_updatingBar = false;
}

// ---------------------------------------------------------------- files

void TfrmMyRep::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    // The user first chooses a workbook; cancelling keeps the empty one.
    QTimer::singleShot(0, this, Guard::Slot(this, [this] { mnuFileOpenClick(); }));
}

void TfrmMyRep::OpenFile(const QString& path)
{
    Workbook wb = ReadWorkbook(path);
    WorkbookFileType = FileTypeOf(path) == FileType::Xlsx ? FileType::Xlsx : FileTypeOf(path);
    WorkbookPath = path;
    m_wb = std::move(wb);
    m_history.clear();
    ShowSheet(0);
    edtBar->setVisible(mnuViewEdit->isChecked());
    m_wb.Modified = false;
}

void TfrmMyRep::mnuFileOpenClick()
{
    if (!leaveWorkbook(QStringLiteral("工作簿%1已修改，保存吗？").arg(m_wb.TableName)))
        return;
    const QString path = chooseOpenFile ? chooseOpenFile() : QString();
    if (path.isEmpty())
        return;
    OpenFile(path);
}

void TfrmMyRep::mnuFileNewClick()
{
    if (!leaveWorkbook(QStringLiteral("保存对当前工作簿的修改吗？")))
        return;
    WorkbookPath.clear();
    m_wb = Workbook::NewReportWorkbook();
    m_history.clear();
    ShowSheet(0);
    m_wb.Modified = false;
}

bool TfrmMyRep::writeFile(const QString& path, FileType type)
{
    commitEditing();
    m_lossDeclined = false;
    const QStringList lost = WhatSavingLoses(m_wb, type);
    if (!lost.isEmpty()
        && !Messages::AskBeforeLoss(this, QStringLiteral("工作簿%1中的以下内容保存后将不再保留：\n%2\n是否仍然保存？")
                                              .arg(m_wb.TableName, lost.join('\n')))) {
        m_lossDeclined = true;
        return false;
    }
    RecalculateWorkbook(m_wb);
    WriteWorkbook(m_wb, path, type);
    // Only the native format keeps everything; the others are exports.
    if (type == FileType::Xlsx) {
        WorkbookPath = path;
        WorkbookFileType = type;
        m_wb.TableName = QFileInfo(path).fileName();
        m_wb.Modified = false;
        m_wb.notKept.clear(); // what is lost was lost by this save, and asked for
    }
    return true;
}

void TfrmMyRep::mnuFileSaveClick()
{
    if (WorkbookPath.isEmpty() || WorkbookFileType != FileType::Xlsx) {
        mnuFileSaveAsClick();
        return;
    }
    writeFile(WorkbookPath, WorkbookFileType);
}

bool TfrmMyRep::mnuFileSaveAsClick()
{
    QString path = chooseSaveFile ? chooseSaveFile() : QString();
    if (path.isEmpty())
        return false; // a cancelled dialog stays quiet
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".xlsx");
    // A failure is reported by the guarded entry and leaves Modified as it was.
    writeFile(path, FileTypeOf(path));
    return true;
}

void TfrmMyRep::commitEditing()
{
    // What is typed into a cell counts once the window closes or saves, as Enter would make it.
    // Closed editors linger hidden until they are deleted.
    for (QLineEdit* editor : ff->viewport()->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly)) {
        if (editor->isHidden())
            continue;
        emit ff->itemDelegate()->commitData(editor);
        emit ff->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

TfrmMyRep::~TfrmMyRep()
{
    // An open cell editor would otherwise write into the workbook after it is gone.
    commitEditing();
}

bool TfrmMyRep::askSaveOnClose()
{
    commitEditing();
    return leaveWorkbook(QStringLiteral("工作簿%1已修改，保存吗？").arg(m_wb.TableName));
}

bool TfrmMyRep::leaveWorkbook(const QString& question)
{
    if (!m_wb.Modified)
        return true;
    switch (Messages::AskSave(this, question)) {
    case Messages::Answer::Cancel: return false;
    case Messages::Answer::No: return true;
    case Messages::Answer::Yes: break;
    }
    // Only a save that happened lets the workbook go: a failed one, a
    // cancelled file dialog or a declined loss keep the user where he was.
    m_lossDeclined = false;
    bool chosen = true;
    const bool ran = Guard::Run(this, [this, &chosen] {
        if (WorkbookPath.isEmpty() || WorkbookFileType != FileType::Xlsx)
            chosen = mnuFileSaveAsClick();
        else
            writeFile(WorkbookPath, WorkbookFileType);
    });
    return ran && chosen && !m_lossDeclined;
}

void TfrmMyRep::closeEvent(QCloseEvent* e)
{
    if (askSaveOnClose())
        e->accept();
    else
        e->ignore();
}

void TfrmMyRep::reject()
{
    if (askSaveOnClose())
        QDialog::reject();
}

// ---------------------------------------------------------------- printing

void TfrmMyRep::preparePrinter(QPrinter* printer)
{
    if (!m_printerName.isEmpty())
        printer->setPrinterName(m_printerName);
    ApplyPageSetup(m_wb.currentSheet(), printer);
}

void TfrmMyRep::mnuFilePreviewClick()
{
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(&printer);
    QPrintPreviewDialog dlg(&printer, this);
    dlg.setObjectName(QStringLiteral("preview"));
    dlg.setWindowTitle(QStringLiteral("打印预览"));
    connect(&dlg, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { PrintSheet(m_wb, m_wb.current, p); });
    AddSavePdfAction(dlg, [this](const QString& name) { SaveSheetPdf(m_wb, m_wb.current, name); }, choosePdfFile);
    dlg.exec();
}

void TfrmMyRep::mnuFilePrintClick()
{
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(&printer);
    QPrintDialog dlg(&printer, this);
    if (dlg.exec() == QDialog::Accepted)
        PrintSheet(m_wb, m_wb.current, &printer);
}

// ---------------------------------------------------------------- editing

void TfrmMyRep::mnuEditClick()
{
    mnuEditPaste->setEnabled(!QApplication::clipboard()->text().isEmpty());
    mnuEditDelSheet->setEnabled(true);
    const CellRange r = Selection();
    const bool wholeCols = r.top == 1 && r.bottom >= m_model->rowCount();
    const bool wholeRows = r.left == 1 && r.right >= m_model->columnCount();
    mnuEditDel->setEnabled(!r.isEmpty() && !(wholeCols && wholeRows));
    mnuEditDel->setText(wholeCols && !wholeRows ? QStringLiteral("删除列(&D)")
                        : wholeRows && !wholeCols ? QStringLiteral("删除行(&D)")
                                                  : QStringLiteral("删除(&D)"));
}

void TfrmMyRep::mnuEditDelClick()
{
    mnuEditClick();
    if (!mnuEditDel->isEnabled())
        return;
    if (mnuEditDel->text() == QStringLiteral("删除(&D)")) {
        shiftCells(false); // the delete-cells dialog
        return;
    }
    const CellRange r = Selection();
    beforeChange();
    Sheet& s = m_wb.currentSheet();
    if (mnuEditDel->text() == QStringLiteral("删除列(&D)"))
        s.deleteCols(r.left, r.right - r.left + 1);
    else
        s.deleteRows(r.top, r.bottom - r.top + 1);
    changed();
}

void TfrmMyRep::findOrReplace(bool replacing)
{
    TfrmSheetFind dlg(replacing, this);
    dlg.findNext = [this](const QString& what, const FindOptions& options) {
        const QList<CellPos> found = m_wb.find(m_wb.current, what, options);
        if (found.isEmpty())
            return false;
        const QModelIndex cur = ff->currentIndex();
        const CellPos here{cur.isValid() ? cur.row() + 1 : 0, cur.isValid() ? cur.column() + 1 : 0};
        const CellPos next = NextFound(found, here);
        select({next.row, next.col, next.row, next.col});
        return true;
    };
    dlg.replaceAll = [this](const QString& what, const QString& with, const FindOptions& options) {
        if (m_wb.find(m_wb.current, what, options).isEmpty())
            return 0;
        beforeChange();
        const int n = m_wb.replace(m_wb.current, what, with, options);
        changed();
        return n;
    };
    dlg.exec();
}

void TfrmMyRep::shiftCells(bool inserting)
{
    const CellRange r = Selection();
    if (r.isEmpty())
        return;
    TfrmShiftCells dlg(inserting, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    beforeChange();
    Sheet& s = m_wb.currentSheet();
    switch (dlg.Choice()) {
    case TfrmShiftCells::Sideways:
    case TfrmShiftCells::UpDown: {
        const bool vertical = dlg.Choice() == TfrmShiftCells::UpDown;
        inserting ? s.insertCells(r, vertical) : s.deleteCells(r, vertical);
        break;
    }
    case TfrmShiftCells::WholeRows:
        inserting ? s.insertRows(r.top, r.bottom - r.top + 1) : s.deleteRows(r.top, r.bottom - r.top + 1);
        break;
    case TfrmShiftCells::WholeCols:
        inserting ? s.insertCols(r.left, r.right - r.left + 1) : s.deleteCols(r.left, r.right - r.left + 1);
        break;
    }
    changed();
}

void TfrmMyRep::mnuEditDelSheetClick()
{
    const QString name = m_wb.currentSheet().name;
    if (name.compare(Template, Qt::CaseInsensitive) == 0) {
        Messages::Error(this, QStringLiteral("模版不能删除"));
        return;
    }
    if (m_wb.NumSheets() == 1)
        return;
    if (!Messages::AskBeforeLoss(this, QStringLiteral("确认要删除") + name + QStringLiteral("工作表吗？")))
        return;
    beforeChange();
    m_wb.deleteSheet(m_wb.current);
    changed();
}

void TfrmMyRep::copySelection(bool cut)
{
    const CellRange r = Selection();
    if (r.isEmpty())
        return;
    QApplication::clipboard()->setText(RangeAsTabText(m_wb.currentSheet(), r));
    if (cut) {
        beforeChange();
        for (int row = r.top; row <= r.bottom; ++row)
            for (int col = r.left; col <= r.right; ++col)
                m_wb.currentSheet().clearCell(row, col);
        changed();
    }
}

void TfrmMyRep::paste()
{
    const CellRange r = Selection();
    const QString text = QApplication::clipboard()->text();
    if (r.isEmpty() || text.isEmpty())
        return;
    beforeChange();
    PasteTabText(m_wb.currentSheet(), r.top, r.left, text);
    changed();
}

void TfrmMyRep::mnuInsertExprClick()
{
    const CellRange r = Selection();
    if (r.isEmpty())
        return;
    const QString formula = buildFormula ? buildFormula() : QString();
    if (formula.isEmpty())
        return;
    beforeChange();
    Cell& c = m_wb.currentSheet().at(r.top, r.left);
    c.kind = Cell::Text;
    c.text = '?' + formula;
    changed();
}

// ---------------------------------------------------------------- month reports

namespace {
MonthReportCallbacks callbacksFor(QWidget* w)
{
    return {[w](const QString& q) { return Messages::Ask(w, q); }, [w](const QString& m) { Messages::Error(w, m); }};
}
} // namespace

void TfrmMyRep::mnuToolRepClick()
{
    const int month = chooseMonth ? chooseMonth() : 0;
    if (month < 1)
        return;
    FMonth = month;
    AccountingFunctions fn(m_dm.conZt, XYear, m_dm.session.CodeLayout);
    fn.month = FMonth;
    beforeChange();
    GenerateMonthReport(m_wb, fn, callbacksFor(this));
    ShowSheet(m_wb.current);
}

void TfrmMyRep::mnuToolRecalcClick()
{
    AccountingFunctions fn(m_dm.conZt, XYear, m_dm.session.CodeLayout);
    fn.month = FMonth;
    beforeChange();
    RecalculateSheet(m_wb, fn, callbacksFor(this));
    FMonth = fn.month;
    ShowSheet(m_wb.current);
}

// ---------------------------------------------------------------- dialogs

void TfrmMyRep::select(const CellRange& r)
{
    if (r.isEmpty() || r.top > m_model->rowCount() || r.left > m_model->columnCount())
        return;
    const QModelIndex first = m_model->index(r.top - 1, r.left - 1);
    const QModelIndex last = m_model->index(qMin(r.bottom, m_model->rowCount()) - 1, qMin(r.right, m_model->columnCount()) - 1);
    ff->setCurrentIndex(first);
    ff->selectionModel()->select(QItemSelection(first, last), QItemSelectionModel::ClearAndSelect);
}

void TfrmMyRep::mnuFormatCellClick()
{
    const CellRange r = Selection();
    if (r.isEmpty())
        return;
    TfrmCellFormat dlg(m_wb, m_wb.currentSheet(), r, this);
    if (dlg.exec() != QDialog::Accepted || dlg.Change().isEmpty())
        return;
    // All pages together are one step of the undo.
    beforeChange();
    ApplyFormatChange(m_wb, m_wb.currentSheet(), r, dlg.Change());
    changed();
}

void TfrmMyRep::mnuToolOptionClick()
{
    TfrmRepOptions dlg(this);
    dlg.chkCommon->setChecked(mnuViewCommon->isChecked());
    dlg.chkFormat->setChecked(mnuViewFormat->isChecked());
    dlg.chkEditBar->setChecked(mnuViewEdit->isChecked());
    dlg.setDefaultFont(m_wb.defaultFontName, m_wb.defaultFontSize);
    if (dlg.exec() != QDialog::Accepted)
        return;
    mnuViewCommon->setChecked(dlg.chkCommon->isChecked());
    mnuViewFormat->setChecked(dlg.chkFormat->isChecked());
    mnuViewEdit->setChecked(dlg.chkEditBar->isChecked());
    if (dlg.DefaultFontName() != m_wb.defaultFontName || dlg.DefaultFontSize() != m_wb.defaultFontSize) {
        beforeChange();
        m_wb.defaultFontName = dlg.DefaultFontName();
        m_wb.defaultFontSize = dlg.DefaultFontSize();
        changed();
    }
}
